// The texts of the events a form raises to its movie. Each event is delivered twice: a direct
// call of "on" + the event name with `arguments` split on `separator`, then the event record
// through "kov.__dispatchEvent" with the separator "{}".
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kov::forms {

struct FormEvent {
  std::u16string handler;    // "onFormResize"
  std::u16string arguments;  // the direct call's argument text
  std::u16string separator;  // splits `arguments` into the call's arguments
  std::u16string record;     // "FormResize{}Application{}{}formname<{x}>main<{!x!}>..."
};

// Client size from GetClientRect, outer size from GetWindowRect of the form window.
struct FormMetrics {
  int clientWidth = 0;
  int clientHeight = 0;
  int width = 0;
  int height = 0;
};

enum class SizeEventKind { Maximize, Minimize, Restore, Resize };
enum class ScreenEdge { Left, Top, Right, Bottom };

FormEvent formSizeEvent(SizeEventKind kind, std::u16string_view formName, const FormMetrics& metrics);
// x, y: the outer rectangle's left and top.
FormEvent formRepositionEvent(std::u16string_view formName, int x, int y);
FormEvent formChangeFocusEvent(std::u16string_view formName, bool focused);
FormEvent formCloseEvent();
// The splash window closed: an empty direct call, status true in the record.
FormEvent splashClosedEvent();
FormEvent appExitEvent();
FormEvent appMinimizeEvent();
FormEvent appRestoreEvent();
FormEvent appChangeFocusEvent(bool active);
FormEvent edgeHitEvent(ScreenEdge edge);
// The direct call gets the paths joined with "|"; the record's files value is that text with
// every backslash doubled, as array text split on "|".
FormEvent dragDropEvent(const std::vector<std::u16string>& paths);

}  // namespace kov::forms
