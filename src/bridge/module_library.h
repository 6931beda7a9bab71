// One loaded ".kvx" library and the module objects it handed out.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "kvx.h"
#include "win/scoped_handle.h"

namespace kov::bridge {

class ModuleLibrary {
 public:
  // Loads the library and obtains its modules through GetNumPlugins and GetPluginInstance.
  // Null when it cannot be loaded, lacks an entry point it needs, reports -1 modules or hands
  // out a null module; the library is unloaded again then. Fewer than one module is no failure.
  static std::unique_ptr<ModuleLibrary> open(const std::wstring& path);

  // In index order. Owned by the library: valid until it is unloaded.
  const std::vector<KvxModule*>& modules() const { return modules_; }

  // Unloads the library (the destructor does the same).
  void unload() { handle_.reset(); }

 private:
  explicit ModuleLibrary(win::ScopedModule handle) : handle_(std::move(handle)) {}

  win::ScopedModule handle_;
  std::vector<KvxModule*> modules_;
};

}  // namespace kov::bridge
