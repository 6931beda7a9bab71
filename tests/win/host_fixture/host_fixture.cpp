#include "host_fixture.h"

#include <oleauto.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "compiler.h"
#include "player/control_host.h"

namespace kov::test {
namespace {

using player::PlayerLibrary;

const wchar_t kParentClass[] = L"KovHostFixtureParent";

std::wstring widen(const char* text) {
  if (text == nullptr) return {};
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  wide.resize(static_cast<std::size_t>(size) - 1);
  return wide;
}

template <typename Char>
std::wstring textOf(const Char* text, bool& wasNull) {
  if (text == nullptr) {
    wasNull = true;
    return {};
  }
  if constexpr (sizeof(Char) == 1) {
    return widen(text);
  } else {
    return text;
  }
}

ATOM registerParentClass() {
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kParentClass;
    return ::RegisterClassExW(&windowClass);
  }();
  return atom;
}

std::wstring freshFolder() {
  static int counter = 0;
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"kov-host-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++counter);
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

}  // namespace

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > timeoutMs) return done();
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

void pumpFor(DWORD ms) {
  const DWORD start = ::GetTickCount();
  pumpUntil([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
}

std::vector<std::uint8_t> controlImage() {
#ifdef KOV_PLAYER_CONTROL_DLL
  std::ifstream file(KOV_PLAYER_CONTROL_DLL, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
#else
  return {};
#endif
}

PlayerLibrary* sharedPlayerLibrary() {
  static std::unique_ptr<PlayerLibrary> library = [] {
    const std::vector<std::uint8_t> image = controlImage();
    std::unique_ptr<PlayerLibrary> created =
        image.empty() ? nullptr : PlayerLibrary::create(image.data(), image.size());
    player::installControlHost();
    return created;
  }();
  return library.get();
}

std::vector<std::uint8_t> compileMovie(const MovieSource& source) {
  kovas::CompileOptions options;
  options.swfVersion = 8;
  options.width = source.width;
  options.height = source.height;
  options.frameRate = source.frameRate;
  options.background = source.background;
  return kovas::compileMovie({{"movie.as", source.script}}, options,
                             [](const std::string&) { return std::optional<std::string>(); });
}

std::string filledRectangle(int depth, int left, int top, int right, int bottom, std::uint32_t rgb) {
  char script[512];
  std::snprintf(script, sizeof script,
                "var r%d = _root.createEmptyMovieClip('r%d', %d);\n"
                "r%d.beginFill(%u); r%d.moveTo(%d, %d); r%d.lineTo(%d, %d); r%d.lineTo(%d, %d);"
                " r%d.lineTo(%d, %d); r%d.endFill();\n",
                depth, depth, depth, depth, rgb, depth, left, top, depth, right, top, depth, right, bottom, depth, left,
                bottom, depth);
  return script;
}

Notification decodeNotification(const NMHDR* record) {
  using namespace player;
  Notification n;
  n.code = record->code;
  n.from = record->hwndFrom;
  n.id = record->idFrom;
  switch (record->code) {
    case DEF_NOTIFY_FSCOMMAND_W: {
      const auto* r = reinterpret_cast<const FsCommandNotification<wchar_t>*>(record);
      n.text = textOf(r->command, n.textWasNull);
      n.text2 = textOf(r->args, n.textWasNull);
      break;
    }
    case DEF_NOTIFY_FSCOMMAND_A: {
      const auto* r = reinterpret_cast<const FsCommandNotification<char>*>(record);
      n.text = textOf(r->command, n.textWasNull);
      n.text2 = textOf(r->args, n.textWasNull);
      break;
    }
    case DEF_NOTIFY_FLASH_CALL_W:
      n.text = textOf(reinterpret_cast<const FlashCallNotification<wchar_t>*>(record)->request, n.textWasNull);
      break;
    case DEF_NOTIFY_FLASH_CALL_A:
      n.text = textOf(reinterpret_cast<const FlashCallNotification<char>*>(record)->request, n.textWasNull);
      break;
    case DEF_NOTIFY_PROGRESS:
    case DEF_NOTIFY_READY_STATE_CHANGE:
      n.value = reinterpret_cast<const ValueNotification*>(record)->value;
      break;
    case DEF_NOTIFY_PAINT_STAGE:
      n.value = static_cast<LONG>(reinterpret_cast<const PaintStageNotification*>(record)->stage);
      break;
    case DEF_NOTIFY_UPDATE_RECT:
      n.rect = reinterpret_cast<const UpdateRectNotification*>(record)->rect;
      break;
    case DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_A: {
      const auto* r = reinterpret_cast<const LoadResourceNotification<char>*>(record);
      n.text = textOf(r->url, n.textWasNull);
      n.stream = r->stream;
      break;
    }
    case DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_W: {
      const auto* r = reinterpret_cast<const LoadResourceNotification<wchar_t>*>(record);
      n.text = textOf(r->url, n.textWasNull);
      n.stream = r->stream;
      break;
    }
    case DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_A: {
      const auto* r = reinterpret_cast<const LoadResourceExNotification<char>*>(record);
      n.text = textOf(r->url, n.textWasNull);
      n.stream = r->stream;
      n.handled = r->handled;
      break;
    }
    case DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_W: {
      const auto* r = reinterpret_cast<const LoadResourceExNotification<wchar_t>*>(record);
      n.text = textOf(r->url, n.textWasNull);
      n.stream = r->stream;
      n.handled = r->handled;
      break;
    }
    default:
      break;
  }
  return n;
}

void CALLBACK ListenerRecorder::listener(HWND, void* user, NMHDR* record) {
  auto* recorder = static_cast<ListenerRecorder*>(user);
  recorder->received.push_back(decodeNotification(record));
  if (recorder->onRecord) recorder->onRecord(record);
}

HostWindow::HostWindow(const HostOptions& options) {
  PlayerLibrary* library = options.library ? options.library : sharedPlayerLibrary();
  if (library == nullptr) return;
  wantedParent_ = options.withParent;
  if (options.withParent) {
    registerParentClass();
    parent_ = ::CreateWindowExW(0, kParentClass, L"host fixture", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 20,
                                20, options.width + 40, options.height + 60, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    if (parent_ == nullptr) {
      creationError_ = ::GetLastError();
      return;
    }
    ::SetWindowLongPtrW(parent_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(parent_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HostWindow::parentProcedure));
  }
  const DWORD style = options.withParent ? options.style : (options.style & ~WS_CHILD) | WS_POPUP;
  const auto menu = options.withParent ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(options.id)) : nullptr;
  if (options.ansiClass) {
    host_ = ::CreateWindowExA(options.exStyle, reinterpret_cast<LPCSTR>(MAKEINTATOM(library->ansiClassAtom())), "",
                              style, 0, 0, options.width, options.height, parent_, menu,
                              ::GetModuleHandleW(nullptr), nullptr);
  } else {
    host_ = ::CreateWindowExW(options.exStyle, MAKEINTATOM(library->unicodeClassAtom()), L"", style,
                              options.withParent ? 0 : 40, options.withParent ? 0 : 40, options.width,
                              options.height, parent_, menu, ::GetModuleHandleW(nullptr), nullptr);
  }
  if (host_ == nullptr) creationError_ = ::GetLastError();
}

std::string HostWindow::problem() const {
  if (sharedPlayerLibrary() == nullptr) return "kovplayer.dll could not be mapped";
  if (wantedParent_ && parent_ == nullptr) {
    // Seen when the prefix's wineserver and desktop were started for an X display that has
    // since gone away (a Wine prefix shared with other test runs).
    return "no parent window, error " + std::to_string(creationError_) + " (is the Wine desktop's display alive?)";
  }
  if (host_ == nullptr) return "no host window, error " + std::to_string(creationError_);
  if (!control()) return "the host has no control";
  return {};
}

HostWindow::~HostWindow() {
  destroyHost();
  if (parent_) ::DestroyWindow(parent_);
  pumpFor(0);
  if (!folder_.empty()) {
    ::DeleteFileW((folder_ + L"\\movie.swf").c_str());
    ::RemoveDirectoryW(folder_.c_str());
  }
}

void HostWindow::destroyHost() {
  if (host_) ::DestroyWindow(host_);
  host_ = nullptr;
}

LRESULT CALLBACK HostWindow::parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<HostWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && message == WM_NOTIFY && lParam != 0) {
    auto* record = reinterpret_cast<NMHDR*>(lParam);
    self->notifications_.push_back(decodeNotification(record));
    if (self->onNotify) self->onNotify(record);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

HRESULT HostWindow::queryInterface(REFIID iid, void** out) const {
  player::QueryInterfaceBlock block = {iid, out, E_FAIL};
  ::SendMessageW(host_, player::DEF_MSG_QUERY_INTERFACE, 0, reinterpret_cast<LPARAM>(&block));
  return block.result;
}

win::ComPtr<control::IShockwaveFlash> HostWindow::control() const {
  win::ComPtr<control::IShockwaveFlash> flash;
  if (host_) queryInterface(control::kIidShockwaveFlash, reinterpret_cast<void**>(flash.GetAddressOf()));
  return flash;
}

bool HostWindow::playFile(const std::vector<std::uint8_t>& movie) {
  auto flash = control();
  if (!flash || movie.empty()) return false;
  if (folder_.empty()) folder_ = freshFolder();
  const std::wstring path = folder_ + L"\\movie.swf";
  {
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    if (!file) return false;
  }
  BSTR url = ::SysAllocString(path.c_str());
  const HRESULT hr = flash->put_Movie(url);
  ::SysFreeString(url);
  return SUCCEEDED(hr) && pumpUntil([&] { return sawReadyState(control::kReadyComplete); });
}

bool HostWindow::playMemory(const std::vector<std::uint8_t>& movie) {
  player::MemoryMovieBlock block = {movie.data(), static_cast<DWORD>(movie.size())};
  return ::SendMessageW(host_, player::DEF_MSG_LOAD_MOVIE_FROM_MEMORY, 0, reinterpret_cast<LPARAM>(&block)) == 1 &&
         pumpUntil([&] { return sawReadyState(control::kReadyComplete); });
}

bool HostWindow::sawReadyState(LONG state) const {
  for (const Notification& n : notifications_) {
    if (n.code == player::DEF_NOTIFY_READY_STATE_CHANGE && n.value == state) return true;
  }
  return false;
}

long screenPixel(HWND window, POINT client) {
  if (!::ClientToScreen(window, &client)) return -1;
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return -1;
  const COLORREF color = ::GetPixel(screen, client.x, client.y);
  ::ReleaseDC(nullptr, screen);
  if (color == CLR_INVALID) return -1;
  return static_cast<long>((GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color));
}

long screenPixelWhen(HWND window, POINT client, const std::function<bool(long)>& wanted, DWORD timeoutMs) {
  long pixel = -1;
  pumpUntil([&] { return wanted(pixel = screenPixel(window, client)); }, timeoutMs);
  return pixel;
}

}  // namespace kov::test
