#include "player/movie_streams.h"

#include <oleauto.h>

#include "player/movie_stream_manager.h"
#include "player/player_library.h"

namespace kov::player {

bool loadMovieFromMemory(PlayerLibrary& library, HWND host, const void* data, DWORD size, std::optional<int> layer) {
  if (data == nullptr && size != 0) return false;
  IStream* writer = library.movieStreams().openMovieStream(host, layer);
  if (writer == nullptr) return false;
  ULONG written = 0;
  const HRESULT hr = writer->Write(data, size, &written);
  writer->Release();
  return SUCCEEDED(hr) && written == size;
}

IStream* openMovieStream(PlayerLibrary& library, HWND host, std::optional<int> layer) {
  return library.movieStreams().openMovieStream(host, layer);
}

DWORD addResourceHandler(PlayerLibrary& library, ResourceHandlerW handler, void* user) {
  return library.movieStreams().addResourceHandler(handler, user);
}

BOOL callLoadExternalResource(HWND host, LPCWSTR relativeName, IStream* stream) {
  static const UINT message = ::RegisterWindowMessageA(kCallLoadExternalResourceMessage);
  ResourceRequest request = {::SysAllocString(relativeName ? relativeName : L""), nullptr, stream, FALSE};
  if (request.url == nullptr) return FALSE;
  if (stream) stream->AddRef();
  ::SendMessageW(host, message, 0, reinterpret_cast<LPARAM>(&request));
  if (stream) stream->Release();
  ::SysFreeString(request.url);
  ::CoTaskMemFree(request.ansiUrl);
  return request.handled;
}

const char* requestAnsiUrl(ResourceRequest& request) {
  if (request.ansiUrl != nullptr) return request.ansiUrl;
  const UINT length = ::SysStringLen(request.url);
  const int size = ::WideCharToMultiByte(CP_ACP, 0, request.url ? request.url : L"", static_cast<int>(length) + 1,
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return nullptr;
  auto* text = static_cast<char*>(::CoTaskMemAlloc(static_cast<SIZE_T>(size)));
  if (text == nullptr) return nullptr;
  ::WideCharToMultiByte(CP_ACP, 0, request.url ? request.url : L"", static_cast<int>(length) + 1, text, size, nullptr,
                        nullptr);
  request.ansiUrl = text;
  return text;
}

}  // namespace kov::player
