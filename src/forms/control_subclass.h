// The subclass of a form's control window: drag moves, mouse-button modes, focus events, keys and
// the per-pixel form window following its host. Messages it does not consume go on to the
// control window's previous procedure.
#pragma once
#include <windows.h>

namespace kov::forms {

class Form;

// Installs the subclass on `form.host` and keeps the previous procedure in
// form.previousControlProcedure. False when the host is missing or already subclassed.
bool installControlSubclass(Form& form);
// Puts the previous procedure back; call before the form goes.
void removeControlSubclass(Form& form);

LRESULT CALLBACK controlSubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kov::forms
