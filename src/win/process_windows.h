// Finding another process's top-level windows: the visible window of a class that a process
// shows, and whether it shows any visible window at all.
#pragma once
#include <windows.h>

#include <cwchar>

namespace kov::win {

struct ProcessWindowSearch {
  DWORD processId = 0;
  const wchar_t* className = L"";
  bool anyVisible = false;  // the process has some visible top-level window
  HWND found = nullptr;     // its first visible window of `className`
};

inline BOOL CALLBACK visitProcessWindow(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<ProcessWindowSearch*>(parameter);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !::IsWindowVisible(window)) return TRUE;
  search->anyVisible = true;
  wchar_t className[64] = {};
  ::GetClassNameW(window, className, 64);
  if (std::wcscmp(className, search->className) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

inline ProcessWindowSearch searchProcessWindows(DWORD processId, const wchar_t* className) {
  ProcessWindowSearch search;
  search.processId = processId;
  search.className = className;
  ::EnumWindows(visitProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search;
}

}  // namespace kov::win
