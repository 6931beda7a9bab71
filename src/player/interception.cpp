#include "player/interception.h"

#include <urlmon.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "player/movie_stream_manager.h"
#include "player/player_library.h"
#include "player/resource_checks.h"

namespace kov::player {
namespace {

constexpr WORD kGroupCursorType = 12;
constexpr WORD kCursorType = 1;
constexpr WORD kMenuType = 4;
constexpr DWORD kCursorFormatVersion = 0x00030000;

HINSTANCE processInstance() { return ::GetModuleHandleW(nullptr); }

template <typename Function>
Function as(FARPROC original) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(original));
}

bool equalsIgnoringCase(const std::string& a, const char* b) {
  const std::size_t length = std::strlen(b);
  if (a.size() != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// A resource name given to an ANSI function: an id, "#123", or a string.
PeResourceKey resourceKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return PeResourceKey::id(static_cast<std::uint16_t>(reinterpret_cast<ULONG_PTR>(name)));
  if (name[0] == '#' && name[1] != '\0') {
    unsigned long value = 0;
    const char* digit = name + 1;
    for (; *digit >= '0' && *digit <= '9' && value <= 0xFFFF; ++digit) value = value * 10 + (*digit - '0');
    if (*digit == '\0' && value <= 0xFFFF) return PeResourceKey::id(static_cast<std::uint16_t>(value));
  }
  std::u16string text;
  const int length = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length > 1) {
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
    text.assign(wide.begin(), wide.begin() + (length - 1));
  }
  return PeResourceKey::named(std::move(text));
}

std::wstring cacheKey(const PeResourceKey& key) {
  if (key.isId) return L"#" + std::to_wstring(key.number);
  return std::wstring(key.text.begin(), key.text.end());
}

// The player's own support library, given with a path, is never loaded: "\swsupport.dll" or
// "\swsupport" (any case) after the last path separator.
bool isSupportLibraryPath(const char* path) {
  if (path == nullptr) return false;
  const char* separator = nullptr;
  for (const char* c = path; *c; ++c) {
    if (*c == '\\' || *c == '/') separator = c;
  }
  if (separator == nullptr) return false;
  const std::string last(separator + 1);
  return equalsIgnoringCase(last, "swsupport.dll") || equalsIgnoringCase(last, "swsupport");
}

void scaleSamples(WAVEHDR& header, unsigned bytesPerSample, unsigned volume) {
  if (header.lpData == nullptr) return;
  if (bytesPerSample == 2) {
    auto* samples = reinterpret_cast<std::int16_t*>(header.lpData);
    for (DWORD i = 0; i < header.dwBufferLength / 2; ++i) {
      samples[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(samples[i]) * static_cast<std::int32_t>(volume) / 65535);
    }
  } else if (bytesPerSample == 1) {
    auto* samples = reinterpret_cast<std::uint8_t*>(header.lpData);
    for (DWORD i = 0; i < header.dwBufferLength; ++i) {
      samples[i] = static_cast<std::uint8_t>(128 + (static_cast<int>(samples[i]) - 128) * static_cast<int>(volume) / 65535);
    }
  }
}

struct Replacement {
  const char* name;
  void* function;
};

}  // namespace

void* Interceptions::replacementFor(const std::string& functionName) {
  static const Replacement table[] = {
      {"RegisterClassA", reinterpret_cast<void*>(&Interceptions::registerClassA)},
      {"RegisterClassExA", reinterpret_cast<void*>(&Interceptions::registerClassExA)},
      {"CreateWindowExA", reinterpret_cast<void*>(&Interceptions::createWindowExA)},
      {"UnregisterClassA", reinterpret_cast<void*>(&Interceptions::unregisterClassA)},
      {"LoadMenuA", reinterpret_cast<void*>(&Interceptions::loadMenuA)},
      {"LoadCursorA", reinterpret_cast<void*>(&Interceptions::loadCursorA)},
      {"LoadLibraryA", reinterpret_cast<void*>(&Interceptions::loadLibraryA)},
      {"FlushInstructionCache", reinterpret_cast<void*>(&Interceptions::flushInstructionCache)},
      {"waveOutOpen", reinterpret_cast<void*>(&Interceptions::waveOutOpen)},
      {"waveOutClose", reinterpret_cast<void*>(&Interceptions::waveOutClose)},
      {"waveOutWrite", reinterpret_cast<void*>(&Interceptions::waveOutWrite)},
      {"CreateFileA", reinterpret_cast<void*>(&Interceptions::createFileA)},
      {"CreateFileW", reinterpret_cast<void*>(&Interceptions::createFileW)},
      {"CreateURLMoniker", reinterpret_cast<void*>(&Interceptions::createUrlMoniker)},
  };
  for (const Replacement& replacement : table) {
    if (equalsIgnoringCase(functionName, replacement.name)) return replacement.function;
  }
  return nullptr;
}

ATOM WINAPI Interceptions::registerClassA(FARPROC original, PlayerLibrary* library, const WNDCLASSA* windowClass) {
  const auto call = as<decltype(&::RegisterClassA)>(original);
  if (windowClass == nullptr || IS_INTRESOURCE(windowClass->lpszClassName)) return call(windowClass);
  WNDCLASSA copy = *windowClass;
  std::string unique = PlayerLibrary::uniqueClassName();
  copy.lpszClassName = unique.c_str();
  copy.hInstance = processInstance();
  const ATOM atom = call(&copy);
  if (atom != 0) library->classNames_[windowClass->lpszClassName] = std::move(unique);
  return atom;
}

ATOM WINAPI Interceptions::registerClassExA(FARPROC original, PlayerLibrary* library, const WNDCLASSEXA* windowClass) {
  const auto call = as<decltype(&::RegisterClassExA)>(original);
  if (windowClass == nullptr || IS_INTRESOURCE(windowClass->lpszClassName)) return call(windowClass);
  WNDCLASSEXA copy = *windowClass;
  std::string unique = PlayerLibrary::uniqueClassName();
  copy.lpszClassName = unique.c_str();
  copy.hInstance = processInstance();
  const ATOM atom = call(&copy);
  if (atom != 0) library->classNames_[windowClass->lpszClassName] = std::move(unique);
  return atom;
}

HWND WINAPI Interceptions::createWindowExA(FARPROC original, PlayerLibrary* library, DWORD exStyle, LPCSTR className,
                                           LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                                           HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  if (className != nullptr && !IS_INTRESOURCE(className)) {
    const auto found = library->classNames_.find(className);
    if (found != library->classNames_.end()) className = found->second.c_str();
  }
  if (instance != nullptr) instance = processInstance();
  return as<decltype(&::CreateWindowExA)>(original)(exStyle, className, windowName, style, x, y, width, height, parent,
                                                    menu, instance, parameter);
}

BOOL WINAPI Interceptions::unregisterClassA(FARPROC original, PlayerLibrary* library, LPCSTR className,
                                            HINSTANCE instance) {
  const auto call = as<decltype(&::UnregisterClassA)>(original);
  if (className == nullptr || IS_INTRESOURCE(className)) return call(className, instance);
  const auto found = library->classNames_.find(className);
  if (found == library->classNames_.end()) return call(className, instance);
  const BOOL done = call(found->second.c_str(), processInstance());
  if (done) library->classNames_.erase(found);
  return done;
}

HMENU WINAPI Interceptions::loadMenuA(FARPROC original, PlayerLibrary* library, HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr || instance != library->imageBase()) {
    return as<decltype(&::LoadMenuA)>(original)(instance, name);
  }
  const auto menu = library->findResource(PeResourceKey::id(kMenuType), resourceKey(name));
  if (!menu || !isWellFormedMenuTemplate({static_cast<const std::uint8_t*>(menu->data), menu->size})) return nullptr;
  return ::LoadMenuIndirectA(menu->data);
}

HCURSOR WINAPI Interceptions::loadCursorA(FARPROC original, PlayerLibrary* library, HINSTANCE instance, LPCSTR name) {
  if (instance == nullptr || instance != library->imageBase()) {
    return as<decltype(&::LoadCursorA)>(original)(instance, name);
  }
  const PeResourceKey key = resourceKey(name);
  const std::wstring cached = cacheKey(key);
  if (const auto found = library->cursors_.find(cached); found != library->cursors_.end()) return found->second;
  const auto group = library->findResource(PeResourceKey::id(kGroupCursorType), key);
  if (!group || !isWellFormedIconDirectory({static_cast<const std::uint8_t*>(group->data), group->size})) {
    return nullptr;
  }
  const int id = ::LookupIconIdFromDirectory(static_cast<PBYTE>(const_cast<void*>(group->data)), FALSE);
  if (id <= 0 || id > 0xFFFF) return nullptr;
  const auto cursor = library->findResource(PeResourceKey::id(kCursorType), PeResourceKey::id(static_cast<std::uint16_t>(id)));
  if (!cursor || !isPlausibleCursorImage({static_cast<const std::uint8_t*>(cursor->data), cursor->size})) return nullptr;
  HCURSOR handle = reinterpret_cast<HCURSOR>(::CreateIconFromResource(
      static_cast<PBYTE>(const_cast<void*>(cursor->data)), cursor->size, FALSE, kCursorFormatVersion));
  if (handle != nullptr) library->cursors_[cached] = handle;
  return handle;
}

HMODULE WINAPI Interceptions::loadLibraryA(FARPROC original, PlayerLibrary*, LPCSTR path) {
  if (isSupportLibraryPath(path)) return nullptr;
  return as<decltype(&::LoadLibraryA)>(original)(path);
}

BOOL WINAPI Interceptions::flushInstructionCache(FARPROC original, PlayerLibrary*, HANDLE process, LPCVOID address,
                                                 SIZE_T size) {
  if (address != nullptr && size != 0) {
    DWORD previous = 0;
    ::VirtualProtect(const_cast<LPVOID>(address), size, PAGE_EXECUTE_READWRITE, &previous);
  }
  return as<decltype(&::FlushInstructionCache)>(original)(process, address, size);
}

MMRESULT WINAPI Interceptions::waveOutOpen(FARPROC original, PlayerLibrary* library, LPHWAVEOUT handle, UINT device,
                                           LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                                           DWORD flags) {
  const MMRESULT result =
      as<decltype(&::waveOutOpen)>(original)(handle, device, format, callback, instance, flags);
  if (result != MMSYSERR_NOERROR || handle == nullptr || format == nullptr || (flags & WAVE_FORMAT_QUERY)) {
    return result;
  }
  PlayerLibrary::AudioRecord record;
  record.bytesPerSample = format->wBitsPerSample / 8;
  // A PCM format may be the 16-byte PCMWAVEFORMAT, whose cbSize is not there to read.
  const std::size_t formatSize = format->wFormatTag == WAVE_FORMAT_PCM ? 16 : sizeof(WAVEFORMATEX) + format->cbSize;
  record.format.assign(reinterpret_cast<const std::uint8_t*>(format),
                       reinterpret_cast<const std::uint8_t*>(format) + formatSize);
  if (format->wFormatTag == WAVE_FORMAT_PCM) record.format.resize(sizeof(WAVEFORMATEX), 0);
  const std::lock_guard<std::mutex> lock(library->audioLock_);
  library->audio_[*handle] = std::move(record);
  return result;
}

MMRESULT WINAPI Interceptions::waveOutClose(FARPROC original, PlayerLibrary* library, HWAVEOUT handle) {
  const MMRESULT result = as<decltype(&::waveOutClose)>(original)(handle);
  if (result == MMSYSERR_NOERROR) {
    const std::lock_guard<std::mutex> lock(library->audioLock_);
    library->audio_.erase(handle);
  }
  return result;
}

MMRESULT WINAPI Interceptions::waveOutWrite(FARPROC original, PlayerLibrary* library, HWAVEOUT handle,
                                            LPWAVEHDR header, UINT headerSize) {
  if (header != nullptr && headerSize >= sizeof(WAVEHDR) && header->lpData != nullptr) {
    const std::lock_guard<std::mutex> lock(library->audioLock_);
    if (!library->audioEnabled_) {
      std::memset(header->lpData, 0, header->dwBufferLength);
    } else if (library->volume_ != 65535) {
      const auto found = library->audio_.find(handle);
      if (found != library->audio_.end()) scaleSamples(*header, found->second.bytesPerSample, library->volume_);
    }
  }
  return as<decltype(&::waveOutWrite)>(original)(handle, header, headerSize);
}

HANDLE WINAPI Interceptions::createFileA(FARPROC original, PlayerLibrary* library, LPCSTR path, DWORD access,
                                         DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                         HANDLE templateFile) {
  return library->movieStreams().createFileA(original, path, access, share, security, disposition, flags,
                                             templateFile);
}

HANDLE WINAPI Interceptions::createFileW(FARPROC original, PlayerLibrary*, LPCWSTR path, DWORD access, DWORD share,
                                         LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                         HANDLE templateFile) {
  return as<decltype(&::CreateFileW)>(original)(path, access, share, security, disposition, flags, templateFile);
}

HRESULT WINAPI Interceptions::createUrlMoniker(FARPROC, PlayerLibrary* library, IMoniker* context, LPCWSTR url,
                                               IMoniker** moniker) {
  return library->movieStreams().createUrlMoniker(context, url, moniker);
}

}  // namespace kov::player
