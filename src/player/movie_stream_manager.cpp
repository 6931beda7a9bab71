#include "player/movie_stream_manager.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "player/fake_path.h"
#include "player/host_protocol.h"
#include "win/current_directory.h"

namespace kov::player {
namespace {

using win::ComPtr;

constexpr ULONG kCopyChunk = 0x100000;
// Longer Base texts than this are taken as a broken answer.
constexpr LONG kLongestBase = 0x8000;

std::wstring widen(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// The host's Base property through its G-block message: the length first, then the text.
template <typename Char>
std::basic_string<Char> movieBase(HWND host, UINT message) {
  StringOutBlock<Char> block = {nullptr, 0, E_FAIL};
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&block));
  if (FAILED(block.result) || block.length <= 1 || block.length > kLongestBase) return {};
  std::basic_string<Char> text(static_cast<std::size_t>(block.length), Char(0));
  block = {text.data(), 0, E_FAIL};
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&block));
  if (FAILED(block.result)) return {};
  text.resize(std::char_traits<Char>::length(text.c_str()));
  return text;
}

std::string currentDirectoryA() {
  char text[MAX_PATH];
  const DWORD written = ::GetCurrentDirectoryA(MAX_PATH, text);
  return written < MAX_PATH ? std::string(text, written) : std::string();
}

// Copies a handler's own stream, from its start, into the request's stream.
void copyStream(IStream* from, IStream* to) {
  LARGE_INTEGER start = {};
  from->Seek(start, STREAM_SEEK_SET, nullptr);
  std::vector<std::uint8_t> chunk(kCopyChunk);
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = from->Read(chunk.data(), kCopyChunk, &read);
    if (read > 0) {
      ULONG written = 0;
      if (FAILED(to->Write(chunk.data(), read, &written)) || written != read) return;
    }
    if (FAILED(hr) || read == 0) return;
  }
}

}  // namespace

MovieStreamManager::MovieStreamManager(PlayerLibrary& library) : library_(library) {
  urlmon_ = ::LoadLibraryW(L"urlmon.dll");
  if (urlmon_ != nullptr) {
    realCreateUrlMoniker_ = reinterpret_cast<CreateUrlMonikerFunction>(
        reinterpret_cast<void*>(::GetProcAddress(urlmon_, "CreateURLMoniker")));
    realRegisterBindStatusCallback_ = reinterpret_cast<RegisterBindStatusCallbackFunction>(
        reinterpret_cast<void*>(::GetProcAddress(urlmon_, "RegisterBindStatusCallback")));
  }
}

MovieStreamManager::~MovieStreamManager() {
  streams_.clear();
  if (urlmon_ != nullptr) ::FreeLibrary(urlmon_);
}

std::uint32_t MovieStreamManager::nextNumber() {
  const std::lock_guard<std::mutex> lock(lock_);
  return nextNumber_;
}

IStream* MovieStreamManager::openMovieStream(HWND host, std::optional<int> layer) {
  if (!::IsWindow(host)) return nullptr;
  ComPtr<MovieStream> stream;
  ComPtr<IStream> writer;
  if (FAILED(MovieStream::create(&stream, &writer))) return nullptr;
  std::wstring path;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    dropDestroyedWindowsLocked();
    const std::uint32_t number = nextNumber_++;
    path = widen(fakeMoviePath(number));
    streams_.push_back({path, number, host, stream});
    windows_[number] = host;
  }
  const std::wstring placeholder = widen(kPlaceholderUrl);
  const std::wstring* const urls[] = {&placeholder, &path};
  for (const std::wstring* url : urls) {
    if (layer) {
      LoadMovieBlock<wchar_t> block = {*layer, {url->c_str(), 0}, E_FAIL};
      ::SendMessageW(host, DEF_MSG_LOAD_MOVIE_W, 0, reinterpret_cast<LPARAM>(&block));
    } else {
      StringInBlock<wchar_t> block = {url->c_str(), E_FAIL};
      ::SendMessageW(host, DEF_MSG_PUT_MOVIE_W, 0, reinterpret_cast<LPARAM>(&block));
    }
  }
  return writer.Detach();
}

DWORD MovieStreamManager::addResourceHandler(ResourceHandlerW handler, void* user) {
  if (handler == nullptr) return 0;
  const std::lock_guard<std::mutex> lock(lock_);
  const DWORD id = nextHandlerId_++;
  handlers_.push_back({id, handler, user});
  return id;
}

void MovieStreamManager::forgetWindow(HWND host) {
  // Unbound streams were never attached: releasing them calls no binding.
  const std::lock_guard<std::mutex> lock(lock_);
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = it->second == host ? windows_.erase(it) : std::next(it);
  }
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                [host](const Registration& entry) { return entry.host == host; }),
                 streams_.end());
}

HRESULT MovieStreamManager::createUrlMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker) {
  if (moniker == nullptr) return E_POINTER;
  *moniker = nullptr;
  if (url == nullptr || realCreateUrlMoniker_ == nullptr) return E_INVALIDARG;
  ComPtr<IMoniker> real;
  const HRESULT hr = realCreateUrlMoniker_(context, url, &real);
  const std::wstring_view text(url);
  if (FAILED(hr) && !isPlaceholderUrl(text) && !parseFakePath(text)) return hr;
  *moniker = makeUrlMonikerWrapper(*this, std::wstring(text), SUCCEEDED(hr) ? std::move(real) : nullptr).Detach();
  return S_OK;
}

HRESULT MovieStreamManager::bindToStorage(const std::wstring& url, IMoniker* real, IBindCtx* context, IMoniker* left,
                                          REFIID iid, void** out) {
  if (out != nullptr) *out = nullptr;
  const ComPtr<IBindStatusCallback> player = placeBindCallbackWrapper(realRegisterBindStatusCallback_, context);
  const std::wstring_view text(url);
  if (isPlaceholderUrl(text)) return MK_E_NOSTORAGE;
  if (player) {
    if (const ComPtr<MovieStream> stream = takeRegisteredStream(url)) {
      attach(*stream.Get(), player.Get());
      return MK_S_ASYNCHRONOUS;
    }
  }
  const auto fake = parseFakePath(text);
  if (!fake) {
    if (player && answerFromHandlers(url, player.Get())) return MK_S_ASYNCHRONOUS;
    return bindThroughUrlmon(url, real, context, left, iid, out);
  }
  if (fake->relativeName.empty()) return E_FAIL;
  return answerRelativeRequest(fake->number, fake->relativeName, player.Get(), context, left, iid, out);
}

ComPtr<MovieStream> MovieStreamManager::takeRegisteredStream(const std::wstring& url) {
  const std::lock_guard<std::mutex> lock(lock_);
  const auto found = std::find_if(streams_.begin(), streams_.end(), [&url](const Registration& entry) {
    return sameMovieUrl<wchar_t>(entry.path, url);
  });
  if (found == streams_.end()) return nullptr;
  ComPtr<MovieStream> stream = std::move(found->stream);
  streams_.erase(found);
  return stream;
}

void MovieStreamManager::attach(MovieStream& stream, IBindStatusCallback* player) {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    attached_.erase(std::remove_if(attached_.begin(), attached_.end(),
                                   [](const ComPtr<MovieStream>& entry) { return !entry->delivering(); }),
                    attached_.end());
    attached_.emplace_back(&stream);
  }
  stream.attach(player);
}

void MovieStreamManager::detachAll() {
  std::vector<ComPtr<MovieStream>> attached;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    attached.swap(attached_);
    streams_.clear();
  }
  for (const ComPtr<MovieStream>& stream : attached) stream->detach();
}

HWND MovieStreamManager::windowFor(std::uint32_t number) {
  const std::lock_guard<std::mutex> lock(lock_);
  const auto found = windows_.find(number);
  return found != windows_.end() && ::IsWindow(found->second) ? found->second : nullptr;
}

void MovieStreamManager::dropDestroyedWindowsLocked() {
  for (auto it = windows_.begin(); it != windows_.end();) {
    it = ::IsWindow(it->second) ? std::next(it) : windows_.erase(it);
  }
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                [](const Registration& entry) { return !::IsWindow(entry.host); }),
                 streams_.end());
}

bool MovieStreamManager::answerFromHandlers(const std::wstring& url, IBindStatusCallback* player) {
  std::vector<Handler> handlers;
  {
    const std::lock_guard<std::mutex> lock(lock_);
    handlers = handlers_;
  }
  for (const Handler& handler : handlers) {
    ComPtr<MovieStream> stream;
    ComPtr<IStream> writer;
    if (FAILED(MovieStream::create(&stream, &writer))) return false;
    // The handler borrows the writer; a stream it puts in its place is the caller's to release.
    IStream* given = writer.Get();
    const HRESULT hr = handler.function(url.c_str(), &given, &library_, handler.user);
    const bool replaced = given != nullptr && given != writer.Get();
    if (replaced) {
      copyStream(given, writer.Get());
      given->Release();
    }
    if (replaced || hr == S_OK || hr == MK_S_ASYNCHRONOUS) {
      attach(*stream.Get(), player);
      return true;
    }
  }
  return false;
}

HRESULT MovieStreamManager::answerRelativeRequest(std::uint32_t number, const std::wstring& relativeName,
                                                  IBindStatusCallback* player, IBindCtx* context, IMoniker* left,
                                                  REFIID iid, void** out) {
  const HWND host = windowFor(number);
  if (host == nullptr) return E_FAIL;
  if (player) {
    ComPtr<MovieStream> stream;
    ComPtr<IStream> writer;
    if (SUCCEEDED(MovieStream::create(&stream, &writer)) &&
        callLoadExternalResource(host, relativeName.c_str(), writer.Get())) {
      attach(*stream.Get(), player);
      return MK_S_ASYNCHRONOUS;
    }
  }
  std::wstring base = movieBase<wchar_t>(host, DEF_MSG_GET_BASE_W);
  if (base.empty()) base = win::currentDirectory();
  return bindThroughUrlmon(base + L"/" + relativeName, nullptr, context, left, iid, out);
}

HRESULT MovieStreamManager::bindThroughUrlmon(const std::wstring& url, IMoniker* real, IBindCtx* context,
                                              IMoniker* left, REFIID iid, void** out) {
  ComPtr<IMoniker> moniker(real);
  if (!moniker) {
    if (realCreateUrlMoniker_ == nullptr) return E_FAIL;
    const HRESULT hr = realCreateUrlMoniker_(nullptr, url.c_str(), &moniker);
    if (FAILED(hr)) return hr;
  }
  return moniker->BindToStorage(context, left, iid, out);
}

HANDLE MovieStreamManager::createFileA(FARPROC original, LPCSTR path, DWORD access, DWORD share,
                                       LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                       HANDLE templateFile) {
  const auto call = reinterpret_cast<decltype(&::CreateFileA)>(reinterpret_cast<void*>(original));
  const auto fake = path != nullptr ? parseFakePath(std::string_view(path)) : std::nullopt;
  if (fake && !fake->relativeName.empty()) {
    const HWND host = windowFor(fake->number);
    std::string base = host ? movieBase<char>(host, DEF_MSG_GET_BASE_A) : std::string();
    if (base.empty()) base = currentDirectoryA();
    std::string disk = base + "/" + fake->relativeName;
    std::replace(disk.begin(), disk.end(), '/', '\\');
    const HANDLE file = call(disk.c_str(), access, share, security, disposition, flags, templateFile);
    if (file != INVALID_HANDLE_VALUE) return file;
  }
  return call(path, access, share, security, disposition, flags, templateFile);
}

}  // namespace kov::player
