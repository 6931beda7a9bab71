// handleCommand: the reply to one command from a movie, from the bridge's own handshake replies
// or from a runtime module's method.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/bridge_services.h"
#include "bridge/module_registry.h"

namespace kov::bridge {

inline constexpr std::u16string_view kRuntimeErrorCaption = u"RUNTIME ERROR";
// Exclamation icon, one OK button.
inline constexpr std::uint32_t kRuntimeErrorFlags = 0x108;

std::u16string missingModuleMessage(std::u16string_view module);
std::u16string missingMethodMessage(std::u16string_view module, std::u16string_view method);

class CommandDispatcher {
 public:
  CommandDispatcher(const ModuleRegistry& registry, const BridgeServices& services)
      : registry_(registry), services_(services) {}

  // Writes the debug line, then answers the handshake names itself and dispatches any other
  // "<module>.<method>" to the module's method for the form named by `formIdText`. An unknown
  // module or method shows a "RUNTIME ERROR" box; it, a name without "." and an unregistered
  // form give empty text. Every reply is result-encoded. Never throws.
  std::u16string handleCommand(std::u16string_view name, std::u16string_view formIdText,
                               std::u16string_view payload);

 private:
  std::u16string reply(std::u16string_view name, std::u16string_view formIdText,
                       std::u16string_view payload);
  std::u16string dispatch(std::u16string_view name, std::u16string_view formIdText,
                          std::u16string_view payload);
  void showRuntimeError(const std::u16string& text) const;

  const ModuleRegistry& registry_;
  const BridgeServices& services_;
  std::uint32_t handshakeCounter_ = 0;  // "kov.hasEI": 0, 1, 2, ... per dispatcher
};

}  // namespace kov::bridge
