// The KvxHost that registered modules call back into.
#pragma once
#include "bridge/bridge_services.h"
#include "bridge/module_registry.h"
#include "kvx.h"

namespace kov::bridge {

class PluginHost final : public KvxHost {
 public:
  PluginHost(const ModuleRegistry& registry, const BridgeServices& services)
      : registry_(registry), services_(services) {}

  std::int32_t KVX_CALL abiVersion() override;
  KvxForm* KVX_CALL findForm(std::int32_t id) override;
  KvxModule* KVX_CALL findModule(const kvx_char* name) override;
  std::int32_t KVX_CALL showMessage(const kvx_char* text, const kvx_char* caption,
                                    std::uint32_t flags) override;
  void KVX_CALL debugOutput(const kvx_char* text) override;

 private:
  const ModuleRegistry& registry_;
  const BridgeServices& services_;
};

}  // namespace kov::bridge
