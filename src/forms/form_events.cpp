// Event delivery into the form's movie and the events that read the form window's sizes.
#include "bridge/kvx_text.h"
#include "bridge/movie_calls.h"
#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"
#include "forms/form.h"

namespace kov::forms {

int32_t Form::raiseEvent(std::u16string_view path, std::u16string_view arguments, std::u16string_view separator) {
  if (usesExternalInterface && path != bridge::wire::kDispatchEventPath) {
    const std::u16string request = bridge::encodeCallbackXml(path, arguments, separator);
    return callMovieXml(bridge::kvxText(request));
  }
  const std::u16string fullPath(path);
  const std::u16string joined = bridge::join(bridge::split(arguments, separator), bridge::wire::kCallFieldSeparator);
  return callMovieFunction(bridge::kvxText(fullPath), bridge::kvxText(joined));
}

void Form::raise(const FormEvent& event) {
  raiseEvent(event.handler, event.arguments, event.separator);
  raiseEvent(bridge::wire::kDispatchEventPath, event.record, bridge::wire::kRecordFieldSeparator);
}

FormMetrics Form::metrics() const {
  RECT client = {};
  RECT outer = {};
  if (window) {
    ::GetClientRect(window, &client);
    ::GetWindowRect(window, &outer);
  }
  return {client.right - client.left, client.bottom - client.top, outer.right - outer.left,
          outer.bottom - outer.top};
}

void Form::raiseSizeEvent(SizeEventKind kind) {
  raise(formSizeEvent(kind, nameText(),
                      metrics()));
  if (id != 0) return;
  if (kind == SizeEventKind::Minimize) raise(appMinimizeEvent());
  if (kind == SizeEventKind::Restore) raise(appRestoreEvent());
}

void Form::raiseReposition() {
  RECT outer = {};
  if (window) ::GetWindowRect(window, &outer);
  raise(formRepositionEvent(nameText(),
                            outer.left, outer.top));
}

}  // namespace kov::forms
