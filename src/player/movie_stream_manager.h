// The movie streams of one PlayerLibrary: the fake paths handed out (from 100), the streams
// registered under them until the player binds them, the control host window of each number
// (for relative requests), the resource handlers (ids from 1), and the answers to the player's
// intercepted CreateURLMoniker and CreateFileA. Bindings run on player threads and writers on
// any thread: the lists are guarded by one lock, never held while a binding callback, a
// handler or a window runs.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <urlmon.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "player/movie_stream.h"
#include "player/movie_streams.h"
#include "player/url_moniker_wrapper.h"
#include "win/com_ptr.h"

namespace kov::player {

class MovieStreamManager {
 public:
  explicit MovieStreamManager(PlayerLibrary& library);
  ~MovieStreamManager();
  MovieStreamManager(const MovieStreamManager&) = delete;
  MovieStreamManager& operator=(const MovieStreamManager&) = delete;

  // Registers a new stream under the next fake path, points the host's player at it, and
  // returns the writer (null when `host` is not a window or memory runs out).
  IStream* openMovieStream(HWND host, std::optional<int> layer);
  DWORD addResourceHandler(ResourceHandlerW handler, void* user);
  // Drops the host's numbers and the streams it never bound; for a host being destroyed.
  void forgetWindow(HWND host);
  // Cuts every stream off its player binding, for the player's unloading: writers that outlive
  // the player must not call into it.
  void detachAll();

  // The player's CreateURLMoniker: a wrapper around urlmon's moniker for the same URL.
  HRESULT createUrlMoniker(IMoniker* context, LPCWSTR url, IMoniker** moniker);
  // The player's CreateFileA: a fake path with a relative name opens that name under the
  // movie's Base (or the current directory) when such a file exists.
  HANDLE createFileA(FARPROC original, LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                     DWORD disposition, DWORD flags, HANDLE templateFile);
  // The wrapper moniker's BindToStorage for `url`; `real` is urlmon's moniker for it, if any.
  HRESULT bindToStorage(const std::wstring& url, IMoniker* real, IBindCtx* context, IMoniker* left, REFIID iid,
                        void** out);

  // The number the next movie will get.
  std::uint32_t nextNumber();

 private:
  struct Registration {
    std::wstring path;
    std::uint32_t number;
    HWND host;
    win::ComPtr<MovieStream> stream;
  };
  struct Handler {
    DWORD id;
    ResourceHandlerW function;
    void* user;
  };

  win::ComPtr<MovieStream> takeRegisteredStream(const std::wstring& url);
  // Attaches and remembers the stream until it finishes, for detachAll.
  void attach(MovieStream& stream, IBindStatusCallback* player);
  // The live host window of a number; null when none was registered or it is gone.
  HWND windowFor(std::uint32_t number);
  // Forgets hosts destroyed without forgetWindow, and the streams they never bound.
  void dropDestroyedWindowsLocked();
  bool answerFromHandlers(const std::wstring& url, IBindStatusCallback* player);
  HRESULT answerRelativeRequest(std::uint32_t number, const std::wstring& relativeName, IBindStatusCallback* player,
                                IBindCtx* context, IMoniker* left, REFIID iid, void** out);
  HRESULT bindThroughUrlmon(const std::wstring& url, IMoniker* real, IBindCtx* context, IMoniker* left, REFIID iid,
                            void** out);

  PlayerLibrary& library_;
  HMODULE urlmon_ = nullptr;
  using CreateUrlMonikerFunction = HRESULT(WINAPI*)(IMoniker*, LPCWSTR, IMoniker**);
  CreateUrlMonikerFunction realCreateUrlMoniker_ = nullptr;
  RegisterBindStatusCallbackFunction realRegisterBindStatusCallback_ = nullptr;

  std::mutex lock_;
  std::uint32_t nextNumber_ = 100;
  std::vector<Registration> streams_;
  std::map<std::uint32_t, HWND> windows_;
  std::vector<Handler> handlers_;
  std::vector<win::ComPtr<MovieStream>> attached_;
  DWORD nextHandlerId_ = 1;
};

}  // namespace kov::player
