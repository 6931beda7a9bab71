// The subclass of a form's control window: drag moves, mouse-button modes, focus events, keys and
// the per-pixel form window following its host. Messages it does not consume go on to the
// control window's previous procedure.
#pragma once
#include <windows.h>

namespace kov::forms {

class Form;

// The window that receives the control's input: the host itself for a per-pixel transparent
// form, else the control's own window (the host when the control reports none).
HWND findControlWindow(const Form& form);

// Installs the subclass on `controlWindow` (the host when null), keeps it in form.controlWindow
// and the previous procedure in form.previousControlProcedure. False when there is no window or
// the form is already subclassed.
bool installControlSubclass(Form& form, HWND controlWindow = nullptr);
// Puts the previous procedure back; call before the form goes.
void removeControlSubclass(Form& form);

LRESULT CALLBACK controlSubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kov::forms
