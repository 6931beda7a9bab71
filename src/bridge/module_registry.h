// The runtime modules by name and the forms by id that commands are dispatched to. Refers to
// modules and forms without owning them.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/integer_text.h"
#include "kvx.h"

namespace kov::bridge {

// Thread-safe: the command thread ticks modules while the user-interface thread dispatches
// commands. No lock is held while a module or form runs.
class ModuleRegistry {
 public:
  // Registers the module under its own name. The first module of a name keeps it: false for a
  // later one, for null and for a module without a name.
  bool registerModule(KvxModule* module);
  // Forgets the module under every name it holds.
  void unregisterModule(const KvxModule* module);
  KvxModule* findModule(std::u16string_view name) const;
  // Every registered name, in name order.
  std::vector<std::u16string> moduleNames() const;

  // The first form of an id keeps it: false for a later one and for null.
  bool registerForm(FormId id, KvxForm* form);
  // False when no form was registered under the id.
  bool unregisterForm(FormId id);
  KvxForm* findForm(FormId id) const;

  // Calls tick on every registered module, in name order.
  void tickAll() const;

  // Forgets every module and form.
  void clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::u16string, KvxModule*, std::less<>> modules_;
  std::map<FormId, KvxForm*> forms_;
};

}  // namespace kov::bridge
