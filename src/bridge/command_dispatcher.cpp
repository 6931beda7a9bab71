/*
 * Answers one command from a movie. handleCommand writes the debug line, gets the reply text from
 * reply and result-encodes it. reply answers the handshake names from the dispatcher's own counter
 * or from the injected services, and passes every other name to dispatch. dispatch splits the name
 * at its last dot, looks up the module, the method and the form, decodes the payload's arguments
 * and invokes the method. A missing module or method is reported through showMessage before the
 * empty reply.
 */
#include "bridge/command_dispatcher.h"

#include <vector>

#include "bridge/command_decoding.h"
#include "bridge/kvx_text.h"
#include "bridge/result_encoding.h"

namespace kov::bridge {

std::u16string missingModuleMessage(std::u16string_view module) {
  std::u16string text = u"Error: couldn't locate runtime module: ";
  text.append(module);
  return text;
}

// For module Foo and method bar this gives "Error: couldn't locate method 'bar' in runtime module:
// Foo".
std::u16string missingMethodMessage(std::u16string_view module, std::u16string_view method) {
  std::u16string text = u"Error: couldn't locate method '";
  text.append(method);
  text.append(u"' in runtime module: ");
  text.append(module);
  return text;
}

std::u16string CommandDispatcher::handleCommand(std::u16string_view name,
                                                std::u16string_view formIdText,
                                                std::u16string_view payload) {
  // The try covers the debug callback, the reply and its encoding. An exception from a service, a
  // module method or the encoding therefore gives a plain empty string, which is not
  // result-encoded.
  try {
    if (services_.debugOutput) {
      std::u16string line(name);
      line.append(u" - ");
      line.append(payload);
      line.push_back(u'\n');
      services_.debugOutput(line);
    }
    return encodeResult(reply(name, formIdText, payload));
  } catch (...) {
    return {};
  }
}

std::u16string CommandDispatcher::reply(std::u16string_view name, std::u16string_view formIdText,
                                        std::u16string_view payload) {
  if (name == u"kov.hasEI") {
    // Wraps to 0 rather than overflowing.
    const auto counter = static_cast<FormId>(handshakeCounter_ & 0x7FFFFFFFu);
    // The counter itself keeps counting as an unsigned value and only the masked copy is sent.
    // Past 0x7FFFFFFF the reply returns to 0 while the counter goes on to 0x80000000.
    ++handshakeCounter_;
    return formatFormId(counter);
  }
  if (name == u"kov.initialise") {
    // The form id text is parsed before the service is called. Without a service the reply is
    // empty text, which is still result-encoded.
    return services_.classTable ? services_.classTable(parseFormId(formIdText)) : u"";
  }
  if (name == u"kov.initforms") {
    return services_.formsList ? services_.formsList(parseFormId(formIdText)) : u"";
  }
  // The reply is always the fixed text "invalid", whatever the form id and payload.
  if (name == u"kov.initppsv") return u"invalid";
  // The reply is empty either way. The switch happens only when the form is registered and the
  // service is set.
  if (name == u"kov.flash9ready") {
    KvxForm* form = registry_.findForm(parseFormId(formIdText));
    if (form != nullptr && services_.enableExternalInterface) {
      services_.enableExternalInterface(*form);
    }
    return {};
  }
  return dispatch(name, formIdText, payload);
}

std::u16string CommandDispatcher::dispatch(std::u16string_view name,
                                           std::u16string_view formIdText,
                                           std::u16string_view payload) {
  const std::optional<CommandTarget> target = splitCommandName(name);
  // A name without a dot fails silently, with no message box.
  if (!target) return {};
  KvxModule* module = registry_.findModule(target->module);
  if (module == nullptr) {
    showRuntimeError(missingModuleMessage(target->module));
    return {};
  }
  KvxMethod* method = module->findMethod(kvxText(target->method));
  if (method == nullptr) {
    showRuntimeError(missingMethodMessage(target->module, target->method));
    return {};
  }
  // An unregistered form gives empty text and, unlike a missing module or method, shows no message
  // box.
  const std::vector<std::u16string> arguments = decodeArguments(payload);
  KvxForm* form = registry_.findForm(parseFormId(formIdText));
  if (form == nullptr) return {};

  // The method receives the arguments as an array of kvx_char pointers plus a count. With no
  // arguments the array is empty, and its data() may be null.
  std::vector<const kvx_char*> argumentTexts;
  argumentTexts.reserve(arguments.size());
  for (const std::u16string& argument : arguments) argumentTexts.push_back(kvxText(argument));
  return fromKvx(method->invoke(form, argumentTexts.data(),
                                static_cast<std::int32_t>(argumentTexts.size())));
}

// Without a showMessage service, dispatch errors show nothing and produce only the empty reply.
void CommandDispatcher::showRuntimeError(const std::u16string& text) const {
  if (services_.showMessage) {
    services_.showMessage(text, std::u16string(kRuntimeErrorCaption), kRuntimeErrorFlags);
  }
}

}  // namespace kov::bridge
