#include "code_sources.h"

#include <stdexcept>

#include "bridge/event_record.h"
#include "bridge/kvx_text.h"
#include "bridge/movie_calls.h"
#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"
#include "forms/form_event_texts.h"
#include "modules/library_module.h"
#include "package/project.h"

namespace kov::kovref {
namespace {

ModuleMethods readModule(KvxModule& module) {
  if (module.init() == 0) throw std::runtime_error("a built-in module refused init");
  ModuleMethods read{bridge::fromKvx(module.name()), {}};
  for (std::int32_t i = 0; i < module.methodCount(); ++i) {
    read.methods.push_back(bridge::fromKvx(module.methodAt(i)->name()));
  }
  module.clear();
  return read;
}

RaisedEvent readEvent(const forms::FormEvent& raised) {
  const bridge::EventRecord record = bridge::parseEventRecord(raised.record);
  RaisedEvent read{record.objectPath, {record.type, raised.handler, {}, {}, {}}};
  std::vector<std::u16string> call =
      bridge::split(bridge::encodeCall(raised.handler, raised.arguments, raised.separator),
                    bridge::wire::kCallFieldSeparator);
  read.event.arguments.assign(call.begin() + 1, call.end());
  for (const bridge::EventParameter& parameter : record.parameters) {
    read.event.fields.push_back(parameter.key);
    read.event.arrayFields.push_back(parameter.value.starts_with(u"["));
  }
  return read;
}

}  // namespace

std::vector<ModuleMethods> builtinModuleMethods() {
  static const Project emptyProject;
  modules::LibraryModule library(emptyProject);
  return {readModule(library)};
}

std::vector<RaisedEvent> formEvents() {
  using namespace forms;
  const std::u16string name = u"main";
  const FormMetrics metrics{640, 480, 656, 519};
  const std::vector<FormEvent> raised = {
      formSizeEvent(SizeEventKind::Maximize, name, metrics),
      formSizeEvent(SizeEventKind::Minimize, name, metrics),
      formSizeEvent(SizeEventKind::Restore, name, metrics),
      formSizeEvent(SizeEventKind::Resize, name, metrics),
      formRepositionEvent(name, 120, 80),
      formChangeFocusEvent(name, true),
      formCloseEvent(),
      splashClosedEvent(),
      appExitEvent(),
      appMinimizeEvent(),
      appRestoreEvent(),
      appChangeFocusEvent(true),
      edgeHitEvent(ScreenEdge::Left),
      edgeHitEvent(ScreenEdge::Top),
      edgeHitEvent(ScreenEdge::Right),
      edgeHitEvent(ScreenEdge::Bottom),
      dragDropEvent({u"C:\\a.txt", u"C:\\b.txt"}),
  };
  std::vector<RaisedEvent> events;
  for (const FormEvent& event : raised) events.push_back(readEvent(event));
  return events;
}

}  // namespace kov::kovref
