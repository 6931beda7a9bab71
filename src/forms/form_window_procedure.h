// The form window class's procedure.
#pragma once
#include <windows.h>

namespace kov::forms {

LRESULT CALLBACK formWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kov::forms
