// The imports of the player library that are redirected to replacements. Each replacement is
// entered through an 18-byte stub, so it receives the intercepted function and its library
// before the caller's arguments, and pops them together with the caller's (stdcall) arguments.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <objidl.h>

#include <string>

namespace kov::player {

class PlayerLibrary;

struct Interceptions {
  // The replacement for an import of this function name (compared without case, whatever DLL
  // it comes from), or null when the import is not redirected.
  static void* replacementFor(const std::string& functionName);

  static ATOM WINAPI registerClassA(FARPROC original, PlayerLibrary* library, const WNDCLASSA* windowClass);
  static ATOM WINAPI registerClassExA(FARPROC original, PlayerLibrary* library, const WNDCLASSEXA* windowClass);
  static HWND WINAPI createWindowExA(FARPROC original, PlayerLibrary* library, DWORD exStyle, LPCSTR className,
                                     LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
  static BOOL WINAPI unregisterClassA(FARPROC original, PlayerLibrary* library, LPCSTR className, HINSTANCE instance);
  static HMENU WINAPI loadMenuA(FARPROC original, PlayerLibrary* library, HINSTANCE instance, LPCSTR name);
  static HCURSOR WINAPI loadCursorA(FARPROC original, PlayerLibrary* library, HINSTANCE instance, LPCSTR name);
  static HMODULE WINAPI loadLibraryA(FARPROC original, PlayerLibrary* library, LPCSTR path);
  static BOOL WINAPI flushInstructionCache(FARPROC original, PlayerLibrary* library, HANDLE process,
                                           LPCVOID address, SIZE_T size);
  static MMRESULT WINAPI waveOutOpen(FARPROC original, PlayerLibrary* library, LPHWAVEOUT handle, UINT device,
                                     LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
  static MMRESULT WINAPI waveOutClose(FARPROC original, PlayerLibrary* library, HWAVEOUT handle);
  static MMRESULT WINAPI waveOutWrite(FARPROC original, PlayerLibrary* library, HWAVEOUT handle, LPWAVEHDR header,
                                      UINT headerSize);
  // Movies held in memory: CreateFileA and CreateURLMoniker are answered by the library's
  // movie stream manager; CreateFileW is passed through unchanged.
  static HANDLE WINAPI createFileA(FARPROC original, PlayerLibrary* library, LPCSTR path, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags, HANDLE templateFile);
  static HANDLE WINAPI createFileW(FARPROC original, PlayerLibrary* library, LPCWSTR path, DWORD access, DWORD share,
                                   LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags, HANDLE templateFile);
  static HRESULT WINAPI createUrlMoniker(FARPROC original, PlayerLibrary* library, IMoniker* context, LPCWSTR url,
                                         IMoniker** moniker);
};

}  // namespace kov::player
