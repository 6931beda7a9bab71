// Finding dialog boxes (window class "#32770") that another thread or process shows, for tests
// that answer them.
#pragma once
#include <windows.h>

#include <string>

namespace kov::test {

struct DialogQuery {
  const wchar_t* caption = nullptr;    // exact window text; any when null
  const wchar_t* childText = nullptr;  // a child window with exactly this text; none needed when null
  DWORD processId = 0;                 // only windows of this process; any when 0
};

// The first top-level dialog box that matches, or null.
HWND findDialog(const DialogQuery& query);

}  // namespace kov::test
