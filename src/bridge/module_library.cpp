#include "bridge/module_library.h"

namespace kov::bridge {
namespace {

constexpr std::int32_t kFailedCount = -1;

template <typename Function>
Function entryPoint(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// Suppresses the system's error boxes (missing dependency, bad image) while it lives.
class QuietErrors {
 public:
  QuietErrors() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
  ~QuietErrors() { ::SetThreadErrorMode(previous_, nullptr); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  DWORD previous_ = 0;
};

}  // namespace

std::unique_ptr<ModuleLibrary> ModuleLibrary::open(const std::wstring& path) {
  win::ScopedModule handle;
  {
    QuietErrors quiet;
    // The library's own dependencies are searched for next to it first.
    handle.reset(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  }
  if (!handle) return nullptr;

  std::unique_ptr<ModuleLibrary> library(new ModuleLibrary(std::move(handle)));
  const HMODULE module = library->handle_.get();
  auto getNumPlugins = entryPoint<KvxGetNumPluginsFn>(module, "GetNumPlugins");
  if (getNumPlugins == nullptr) return nullptr;
  const std::int32_t count = getNumPlugins();
  if (count == kFailedCount) return nullptr;
  if (count < 1) return library;

  auto getPluginInstance = entryPoint<KvxGetPluginInstanceFn>(module, "GetPluginInstance");
  if (getPluginInstance == nullptr) return nullptr;
  for (std::int32_t index = 0; index < count; ++index) {
    KvxModule* instance = getPluginInstance(index);
    if (instance == nullptr) return nullptr;
    library->modules_.push_back(instance);
  }
  return library;
}

}  // namespace kov::bridge
