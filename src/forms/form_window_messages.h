// The work of the form window's messages, shared with the control window's subclass. Each runs
// on the user-interface thread while the message is handled; events reach the movie before the
// handler returns.
#pragma once
#include <windows.h>
#include <shellapi.h>

namespace kov::forms {

class Form;

// WM_MOVE and WM_MOVING: a per-pixel host follows the form window; then FormReposition.
void onFormMoved(Form& form);
// WM_SIZE before default processing. True when size limits corrected the size: the message then
// ends with result 1 and nothing else happens for it.
bool onFormSized(Form& form, WPARAM kind);
// WM_CLOSE: with the exit handler, AppExit for the main form and FormClose for every form; without
// it, the main form's close path and a child form's hide.
void onFormCloseRequest(Form& form);
// Escape while Esc closes is on: the main form's close path, or a child form window hidden.
void onEscapeKey(Form& form);
// Alt+F4: AppExit with the exit handler on, else the close operation when Alt+F4 closes.
void onAltF4(Form& form);
// WM_WINDOWPOSCHANGED: LeftHit, RightHit, TopHit, BottomHit for the work-area edges the outer
// rectangle touches or crosses, in that order.
void raiseEdgeHits(Form& form);
// WM_DROPFILES: DragDrop with the dropped paths; ends the drop.
void onFilesDropped(Form& form, HDROP drop);
// WM_SYSCOMMAND before default processing.
void onSystemCommand(Form& form, WPARAM command);
// WM_SETFOCUS and WM_KILLFOCUS of the form window; `gaining` is the window gaining the focus.
void onFormFocus(Form& form, bool gained, HWND gaining);

}  // namespace kov::forms
