#include "forms/form_event_texts.h"

#include "bridge/array_text.h"
#include "bridge/event_record.h"
#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"

namespace kov::forms {
namespace {

constexpr std::u16string_view kApplication = u"Application";
constexpr std::u16string_view kComma = u",";
constexpr std::u16string_view kTrue = u"true";
constexpr std::u16string_view kFalse = u"false";

std::u16string decimal(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string_view truth(bool value) { return value ? kTrue : kFalse; }

FormEvent event(std::u16string_view name, std::u16string arguments, std::u16string_view separator,
                std::vector<bridge::EventParameter> parameters) {
  bridge::EventRecord record{std::u16string(name), std::u16string(kApplication), {}, std::move(parameters)};
  return {u"on" + std::u16string(name), std::move(arguments), std::u16string(separator),
          bridge::formatEventRecord(record)};
}

FormEvent statusEvent(std::u16string_view name, std::u16string_view separator, bool status = true) {
  return event(name, std::u16string(truth(status)), separator, {{u"status", std::u16string(truth(status))}});
}

}  // namespace

FormEvent formSizeEvent(SizeEventKind kind, std::u16string_view formName, const FormMetrics& metrics) {
  static constexpr std::u16string_view kNames[] = {u"FormMaximize", u"FormMinimize", u"FormRestore", u"FormResize"};
  const std::vector<std::u16string> values = {decimal(metrics.clientWidth), decimal(metrics.clientHeight),
                                              decimal(metrics.width), decimal(metrics.height)};
  std::vector<std::u16string> arguments = {std::u16string(formName)};
  arguments.insert(arguments.end(), values.begin(), values.end());
  return event(kNames[static_cast<int>(kind)], bridge::join(arguments, kComma), kComma,
               {{u"formname", std::u16string(formName)},
                {u"clientWidth", values[0]},
                {u"clientHeight", values[1]},
                {u"width", values[2]},
                {u"height", values[3]}});
}

FormEvent formRepositionEvent(std::u16string_view formName, int x, int y) {
  return event(u"FormReposition", bridge::join({std::u16string(formName), decimal(x), decimal(y)}, kComma), kComma,
               {{u"formname", std::u16string(formName)}, {u"x", decimal(x)}, {u"y", decimal(y)}});
}

FormEvent formChangeFocusEvent(std::u16string_view formName, bool focused) {
  return event(u"FormChangeFocus", std::u16string(formName) + u"," + std::u16string(truth(focused)), kComma,
               {{u"status", std::u16string(truth(focused))}});
}

FormEvent formCloseEvent() { return statusEvent(u"FormClose", bridge::wire::kNoSplitAtBraces); }
FormEvent splashClosedEvent() {
  return event(u"SplashClosed", u"", bridge::wire::kNoSplitColonPairs, {{u"status", std::u16string(kTrue)}});
}

FormEvent appExitEvent() { return statusEvent(u"AppExit", bridge::wire::kNoSplitAtBraces); }
FormEvent appMinimizeEvent() { return statusEvent(u"AppMinimize", bridge::wire::kNoSplitAt); }
FormEvent appRestoreEvent() { return statusEvent(u"AppRestore", u""); }
FormEvent appChangeFocusEvent(bool active) { return statusEvent(u"AppChangeFocus", u"", active); }

FormEvent edgeHitEvent(ScreenEdge edge) {
  static constexpr std::u16string_view kNames[] = {u"LeftHit", u"TopHit", u"RightHit", u"BottomHit"};
  return event(kNames[static_cast<int>(edge)], u"0|1", u"|", {{u"status", std::u16string(kTrue)}});
}

FormEvent dragDropEvent(const std::vector<std::u16string>& paths) {
  std::u16string joined = bridge::join(paths, u"|");
  std::u16string files = bridge::arrayText(bridge::replaceAll(joined, u"\\", u"\\\\"), u"|");
  return event(u"DragDrop", std::move(joined), bridge::wire::kNoSplitColonBraces, {{u"files", std::move(files)}});
}

}  // namespace kov::forms
