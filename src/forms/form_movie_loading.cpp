// A form's window and movie: placement and creation mode, the control window's subclass, and
// the movie either through the bridge movie (players up to 8) or from memory (9 and later).
#include <vector>

#include "forms/control_calls.h"
#include "forms/control_subclass.h"
#include "forms/form_manager.h"
#include "forms/form_movie_files.h"
#include "package/file_io.h"
#include "player/host_protocol.h"
#include "player/movie_streams.h"
#include "player/player_library.h"
#include "win/com_ptr.h"
#include "win/current_directory.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace kov::forms {
namespace {

constexpr DWORD kResourceChunk = 0x100000;
constexpr std::uint8_t kBridgeMovieVersion = 8;
constexpr std::uint8_t kExternalInterfaceVersion = 9;

std::wstring joinPath(const std::wstring& folder, const std::u16string& name) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
  return path + win::toWide(name);
}

HRESULT CALLBACK answerFromFile(LPCWSTR url, IStream** stream, player::PlayerLibrary*, void*) {
  if (url == nullptr || stream == nullptr) return E_FAIL;
  const std::wstring path =
      win::toWide(resourceFilePath(win::fromWide(url), win::fromWide(win::currentDirectory())));
  win::ScopedFile file(
      ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return E_FAIL;
  win::ComPtr<IStream> memory;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, memory.GetAddressOf()))) return E_FAIL;
  std::vector<std::uint8_t> chunk(kResourceChunk);
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), chunk.data(), kResourceChunk, &read, nullptr)) return E_FAIL;
    if (read == 0) break;
    ULONG written = 0;
    if (FAILED(memory->Write(chunk.data(), read, &written)) || written != read) return E_FAIL;
  }
  const LARGE_INTEGER start = {};
  memory->Seek(start, STREAM_SEEK_SET, nullptr);
  // The stream in the slot is lent by the caller, which releases ours after copying it.
  *stream = memory.Detach();
  return S_OK;
}

}  // namespace

std::int32_t FormManager::addFormResourceHandler(player::PlayerLibrary& library) {
  return static_cast<std::int32_t>(player::addResourceHandler(library, &answerFromFile, nullptr));
}

bool FormManager::createWindowAndLoad(Form& form, FormSettings& settings, const std::wstring& flashVars) {
  form.name.assign(settings.name.begin(), settings.name.end());
  const FormPlacement placement =
      placeForm(settings, ScreenSize{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)});
  int x = placement.x, y = placement.y, width = placement.width, height = placement.height;

  HWND owner = form.id != 0 && mainForm() ? mainForm()->window : nullptr;
  bool embedded = false;
  bool fullScreen = false;
  if (form.id == 0 && setup_.kind == TitleKind::ScreenSaver && form.embeddingParent != nullptr) {
    RECT parent = {};
    ::GetClientRect(form.embeddingParent, &parent);
    form.smallPreview = parent.right - parent.left != ::GetSystemMetrics(SM_CXSCREEN) ||
                        parent.bottom - parent.top != ::GetSystemMetrics(SM_CYSCREEN);
    x = y = 0;
    width = parent.right - parent.left;
    height = parent.bottom - parent.top;
    owner = form.embeddingParent;
    embedded = true;
  } else if (form.id == 0 && setup_.kind == TitleKind::Kiosk) {
    fullScreen = true;
  }

  const bool created = form.createWindow(setup_.instance, x, y, width, height, settings, owner, embedded, fullScreen);
  if (form.host != nullptr) installControlSubclass(form, findControlWindow(form));
  if (!created) return false;
  // The worker reads the fade settings createWindow has just taken.
  if (!form.startFadeWorker()) return false;

  form.paintReady = true;
  ::SendMessageW(form.host, player::DEF_MSG_PUT_CONTEXT_MENU, 0, 1);
  form.title.assign(settings.caption.begin(), settings.caption.end());
  ::SetWindowTextW(form.window, form.title.c_str());
  if (!flashVars.empty()) ControlCalls(form.host).putText(player::DEF_MSG_PUT_FLASH_VARS_W, flashVars.c_str());

  if (!loadMovie(form, settings)) return false;
  form.ready = true;
  return true;
}

bool FormManager::loadMovie(Form& form, FormSettings& settings) {
  if (settings.movieVersion() < kExternalInterfaceVersion) {
    if (settings.movieVersion() < kBridgeMovieVersion) settings.setMovieVersion(kBridgeMovieVersion);
    if (!form.smallPreview) return loadThroughBridge(form, settings);
    Bytes preview;
    return settings.previewMovieCopy(preview) && loadFromMemory(form, preview);
  }
  const std::wstring base = win::currentDirectory();
  if (base.empty() || FAILED(ControlCalls(form.host).putText(player::DEF_MSG_PUT_BASE_W, base.c_str()))) {
    return false;
  }
  Bytes movie;
  const bool copied = form.smallPreview ? settings.previewMovieCopy(movie) : settings.movieCopy(movie);
  return copied && loadFromMemory(form, movie);
}

bool FormManager::loadThroughBridge(Form& form, FormSettings& settings) {
  const std::wstring titleFile = joinPath(setup_.workingDirectory, temporaryMovieName(form.id, TemporaryMovie::Title));
  if (!settings.writeMovieToFile(std::filesystem::path(titleFile))) return false;
  Bytes bridge;
  if (!setup_.bridgeMovie || !setup_.bridgeMovie(bridge) || !patchFormId(bridge, form.id)) return false;
  const std::wstring bridgeFile =
      joinPath(setup_.workingDirectory, temporaryMovieName(form.id, TemporaryMovie::Bridge));
  if (!writeWholeFile(std::filesystem::path(bridgeFile), bridge)) return false;
  const ControlCalls control(form.host);
  if (FAILED(control.putText(player::DEF_MSG_PUT_MOVIE_W, bridgeFile.c_str()))) return false;
  control.putText(player::DEF_MSG_PUT_SCALE_W, win::asWide(std::u16string(scaleModeText(form.flags, true))));
  // The control takes the colour as 0xRRGGBB, the way it is stored.
  control.putValue(player::DEF_MSG_PUT_BACKGROUND_COLOR, static_cast<LONG>(settings.backgroundColour & 0xFFFFFF));
  return true;
}

bool FormManager::loadFromMemory(Form& form, const Bytes& movie) {
  player::MemoryMovieBlock block{movie.data(), static_cast<DWORD>(movie.size())};
  if (::SendMessageW(form.host, player::DEF_MSG_LOAD_MOVIE_FROM_MEMORY, 0, reinterpret_cast<LPARAM>(&block)) != 1) {
    return false;
  }
  ControlCalls(form.host).putText(player::DEF_MSG_PUT_SCALE_W,
                                  win::asWide(std::u16string(scaleModeText(form.flags, false))));
  return true;
}

}  // namespace kov::forms
