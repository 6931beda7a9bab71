#include "bridge/plugin_host.h"

#include "bridge/kvx_text.h"

namespace kov::bridge {

// Result code of a message box that could not be shown.
constexpr std::int32_t kOtherOutcome = 128;

std::int32_t KVX_CALL PluginHost::abiVersion() { return KVX_ABI_VERSION; }

KvxForm* KVX_CALL PluginHost::findForm(std::int32_t id) { return registry_.findForm(id); }

KvxModule* KVX_CALL PluginHost::findModule(const kvx_char* name) {
  try {
    return registry_.findModule(fromKvx(name));
  } catch (...) {
    return nullptr;
  }
}

std::int32_t KVX_CALL PluginHost::showMessage(const kvx_char* text, const kvx_char* caption,
                                              std::uint32_t flags) {
  try {
    if (!services_.showMessage) return kOtherOutcome;
    return services_.showMessage(fromKvx(text), fromKvx(caption), flags);
  } catch (...) {
    return kOtherOutcome;
  }
}

void KVX_CALL PluginHost::debugOutput(const kvx_char* text) {
  try {
    if (services_.debugOutput) services_.debugOutput(fromKvx(text));
  } catch (...) {
  }
}

}  // namespace kov::bridge
