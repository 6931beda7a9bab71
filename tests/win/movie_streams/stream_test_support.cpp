#include "stream_test_support.h"

#include <gtest/gtest.h>

#include "player/host_protocol.h"
#include "player/movie_stream_manager.h"
#include "player/movie_streams.h"
#include "temp_directory.h"

namespace kov::test {

std::unique_ptr<player::PlayerLibrary> mapPlayerControl() {
  static const std::vector<std::uint8_t> image = controlImage();
  std::string error;
  auto library = player::PlayerLibrary::create(image.data(), image.size(), &error);
  EXPECT_TRUE(library) << error;
  return library;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

win::ComPtr<RecordingCallback> RecordingCallback::create() {
  return player::adoptReference(new RecordingCallback());
}

std::vector<std::string> RecordingCallback::events() {
  const std::lock_guard<std::mutex> lock(lock_);
  return events_;
}

std::vector<std::uint8_t> RecordingCallback::bytes() {
  const std::lock_guard<std::mutex> lock(lock_);
  return bytes_;
}

std::vector<win::ComPtr<IStream>> RecordingCallback::streams() {
  const std::lock_guard<std::mutex> lock(lock_);
  return streams_;
}

bool RecordingCallback::stopped() {
  const std::lock_guard<std::mutex> lock(lock_);
  return stopped_;
}

HRESULT RecordingCallback::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
    *out = static_cast<IBindStatusCallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG RecordingCallback::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG RecordingCallback::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT RecordingCallback::OnStartBinding(DWORD, IBinding*) {
  const std::lock_guard<std::mutex> lock(lock_);
  events_.push_back("start");
  return S_OK;
}

HRESULT RecordingCallback::GetPriority(LONG* priority) {
  if (priority == nullptr) return E_POINTER;
  *priority = THREAD_PRIORITY_NORMAL;
  return S_OK;
}

HRESULT RecordingCallback::OnStopBinding(HRESULT result, LPCWSTR) {
  const std::lock_guard<std::mutex> lock(lock_);
  char text[32];
  std::snprintf(text, sizeof text, "stop %08lx", static_cast<unsigned long>(result));
  events_.push_back(text);
  stopped_ = true;
  return S_OK;
}

HRESULT RecordingCallback::GetBindInfo(DWORD* flags, BINDINFO* info) {
  if (flags == nullptr || info == nullptr) return E_POINTER;
  *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION;
  const DWORD size = info->cbSize;
  ::ZeroMemory(info, size);
  info->cbSize = size;
  info->dwBindVerb = BINDVERB_GET;
  return S_OK;
}

// Reads on from the count already received, as a player does with a stream that may be the
// same object each time or a fresh one positioned at the start.
HRESULT RecordingCallback::OnDataAvailable(DWORD, DWORD total, FORMATETC*, STGMEDIUM* medium) {
  const std::lock_guard<std::mutex> lock(lock_);
  events_.push_back("data " + std::to_string(total));
  if (medium == nullptr || medium->tymed != TYMED_ISTREAM || medium->pstm == nullptr) return S_OK;
  streams_.emplace_back(medium->pstm);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(bytes_.size());
  medium->pstm->Seek(at, STREAM_SEEK_SET, nullptr);
  std::uint8_t chunk[4096];
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = medium->pstm->Read(chunk, sizeof chunk, &read);
    bytes_.insert(bytes_.end(), chunk, chunk + read);
    if (hr != S_OK || read == 0) break;
  }
  return S_OK;
}

Binding bindUrl(player::PlayerLibrary& library, const std::wstring& url) {
  Binding binding;
  binding.callback = RecordingCallback::create();
  binding.result = library.movieStreams().createUrlMoniker(nullptr, url.c_str(), &binding.moniker);
  if (FAILED(binding.result)) return binding;
  binding.result = ::CreateBindCtx(0, &binding.context);
  if (FAILED(binding.result)) return binding;
  binding.result = ::RegisterBindStatusCallback(binding.context.Get(), binding.callback.Get(), nullptr, 0);
  if (FAILED(binding.result)) return binding;
  binding.result = binding.moniker->BindToStorage(binding.context.Get(), nullptr, IID_IStream,
                                                  reinterpret_cast<void**>(binding.stream.GetAddressOf()));
  return binding;
}

namespace {

constexpr wchar_t kStandInClass[] = L"kov_movie_stream_stand_in_host";

template <typename Char>
void answerText(LPARAM lParam, const std::basic_string<Char>& text) {
  auto* block = reinterpret_cast<player::StringOutBlock<Char>*>(lParam);
  block->length = static_cast<LONG>(text.size() + 1);
  if (block->buffer != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, block->buffer);
  block->result = S_OK;
}

std::string toAnsi(const std::wstring& text) {
  const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

StandInHost::StandInHost() {
  static const ATOM atom = [] {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &StandInHost::procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kStandInClass;
    return ::RegisterClassW(&windowClass);
  }();
  window_ = ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(MAKEINTATOM(atom)), L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

StandInHost::~StandInHost() { ::DestroyWindow(window_); }

LRESULT CALLBACK StandInHost::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT loadResource = ::RegisterWindowMessageA(player::kCallLoadExternalResourceMessage);
  auto* host = reinterpret_cast<StandInHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  if (message == player::DEF_MSG_PUT_MOVIE_W) {
    auto* block = reinterpret_cast<player::StringInBlock<wchar_t>*>(lParam);
    host->messages.push_back({message, block->text, -1});
    block->result = S_OK;
    return 1;
  }
  if (message == player::DEF_MSG_LOAD_MOVIE_W) {
    auto* block = reinterpret_cast<player::LoadMovieBlock<wchar_t>*>(lParam);
    host->messages.push_back({message, block->url.text, block->layer});
    block->result = S_OK;
    return 1;
  }
  if (message == player::DEF_MSG_GET_BASE_W) {
    answerText(lParam, host->base);
    return 1;
  }
  if (message == player::DEF_MSG_GET_BASE_A) {
    answerText(lParam, toAnsi(host->base));
    return 1;
  }
  if (message == loadResource) {
    auto* request = reinterpret_cast<player::ResourceRequest*>(lParam);
    const std::wstring url(request->url, ::SysStringLen(request->url));
    host->resourceRequests.push_back(url);
    // The ANSI copy is made on first use and freed with the request.
    EXPECT_STREQ(player::requestAnsiUrl(*request), toAnsi(url).c_str());
    if (host->onResource) request->handled = host->onResource(url, request->stream);
    return 1;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kov::test
