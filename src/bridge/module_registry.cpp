#include "bridge/module_registry.h"

#include "bridge/kvx_text.h"

namespace kov::bridge {

bool ModuleRegistry::registerModule(KvxModule* module) {
  if (module == nullptr) return false;
  std::u16string name = fromKvx(module->name());
  if (name.empty()) return false;
  std::lock_guard lock(mutex_);
  return modules_.emplace(std::move(name), module).second;
}

void ModuleRegistry::unregisterModule(const KvxModule* module) {
  std::lock_guard lock(mutex_);
  std::erase_if(modules_, [module](const auto& entry) { return entry.second == module; });
}

KvxModule* ModuleRegistry::findModule(std::u16string_view name) const {
  std::lock_guard lock(mutex_);
  auto found = modules_.find(name);
  return found == modules_.end() ? nullptr : found->second;
}

std::vector<std::u16string> ModuleRegistry::moduleNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::u16string> names;
  names.reserve(modules_.size());
  for (const auto& entry : modules_) names.push_back(entry.first);
  return names;
}

bool ModuleRegistry::registerForm(FormId id, KvxForm* form) {
  if (form == nullptr) return false;
  std::lock_guard lock(mutex_);
  return forms_.emplace(id, form).second;
}

bool ModuleRegistry::unregisterForm(FormId id) {
  std::lock_guard lock(mutex_);
  return forms_.erase(id) != 0;
}

KvxForm* ModuleRegistry::findForm(FormId id) const {
  std::lock_guard lock(mutex_);
  auto found = forms_.find(id);
  return found == forms_.end() ? nullptr : found->second;
}

void ModuleRegistry::tickAll() const {
  std::vector<KvxModule*> inNameOrder;
  {
    std::lock_guard lock(mutex_);
    inNameOrder.reserve(modules_.size());
    for (const auto& [name, module] : modules_) inNameOrder.push_back(module);
  }
  for (KvxModule* module : inNameOrder) module->tick();
}

void ModuleRegistry::clear() {
  std::lock_guard lock(mutex_);
  modules_.clear();
  forms_.clear();
}

}  // namespace kov::bridge
