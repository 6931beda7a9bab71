#include "bridge/bridge_registry.h"

#include <cwctype>
#include <utility>

#include "bridge/handshake_desktop.h"
#include "bridge/message_box.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace kov::bridge {
namespace {

std::wstring withSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
  return folder;
}

// "*.kvx" also matches longer extensions through short names; keep exactly ".kvx".
bool hasModuleExtension(const std::wstring& name) {
  constexpr std::wstring_view kExtension = L".kvx";
  if (name.size() <= kExtension.size()) return false;
  const std::wstring_view tail = std::wstring_view(name).substr(name.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    if (std::towlower(tail[i]) != kExtension[i]) return false;
  }
  return true;
}

// File names (not directories) matching "*.kvx", in the order the file system lists them.
std::vector<std::wstring> listModuleFiles(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  win::ScopedFind find(::FindFirstFileW((folder + L"*.kvx").c_str(), &entry));
  if (!find) return names;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        hasModuleExtension(entry.cFileName)) {
      names.emplace_back(entry.cFileName);
    }
  } while (::FindNextFileW(find.get(), &entry));
  return names;
}

}  // namespace

BridgeRegistry& BridgeRegistry::instance() {
  static BridgeRegistry registry;
  return registry;
}

BridgeRegistry::BridgeRegistry() {
  services_.showMessage = [](const std::u16string& text, const std::u16string& caption,
                             std::uint32_t flags) {
    return showMessage(win::toWide(text), win::toWide(caption), flags, nullptr);
  };
  services_.debugOutput = [](const std::u16string& line) {
    ::OutputDebugStringW(win::asWide(line));
  };
  services_.classTable = [this](FormId) { return handshakeClassTable(gatherHandshakeDesktop(modules_)); };
}

BridgeRegistry::~BridgeRegistry() { shutdown(); }

bool BridgeRegistry::loadModuleFolder(const std::wstring& folder) {
  try {
    if (tickEnabled_.load()) return false;
    const std::wstring prefix = withSeparator(folder);
    const std::vector<std::wstring> files = listModuleFiles(prefix);
    if (files.empty()) return false;
    for (const std::wstring& file : files) {
      if (!loadLibrary(prefix + file)) return false;
    }
    if (commandThreadStarted_) return true;
    commandThreadStarted_ = true;
    return commandThread_.start([this] {
      if (tickEnabled_.load()) modules_.tickAll();
    });
  } catch (...) {
    return false;
  }
}

bool BridgeRegistry::loadLibrary(const std::wstring& path) {
  std::unique_ptr<ModuleLibrary> library = ModuleLibrary::open(path);
  if (!library) return false;
  const std::vector<KvxModule*>& modules = library->modules();
  std::size_t initialised = 0;
  try {
    for (KvxModule* module : modules) {
      if (!module->init()) break;
      ++initialised;
      module->setHost(&host_);
      modules_.registerModule(module);
    }
    if (initialised == modules.size()) {
      libraries_.push_back(std::move(library));
      return true;
    }
  } catch (...) {
  }
  // Nothing may reach the library's modules once it is gone.
  for (std::size_t i = 0; i < initialised; ++i) {
    modules_.unregisterModule(modules[i]);
    modules[i]->clear();
  }
  library->unload();
  return false;
}

bool BridgeRegistry::registerModule(KvxModule* module) { return modules_.registerModule(module); }

KvxModule* BridgeRegistry::findModule(const std::u16string& name) {
  return modules_.findModule(name);
}

bool BridgeRegistry::registerForm(std::int32_t id, KvxForm* form) {
  return modules_.registerForm(id, form);
}

bool BridgeRegistry::unregisterForm(std::int32_t id) { return modules_.unregisterForm(id); }

KvxForm* BridgeRegistry::findForm(std::int32_t id) { return modules_.findForm(id); }

bool BridgeRegistry::initialiseAndRegister(KvxModule* builtIn) {
  if (builtIn == nullptr || !builtIn->init()) return false;
  builtIn->setHost(&host_);
  modules_.registerModule(builtIn);
  return true;
}

void BridgeRegistry::setDisplayModes(DisplayModeList modes) { displayModes_ = std::move(modes); }

void BridgeRegistry::setTickEnabled() { tickEnabled_.store(true); }

std::u16string BridgeRegistry::handleCommand(const std::u16string& name,
                                             const std::u16string& formIdText,
                                             const std::u16string& payload) {
  return dispatcher_.handleCommand(name, formIdText, payload);
}

void BridgeRegistry::shutdown() {
  commandThread_.stop(stopTimeoutMs_);
  // Unreachable first, then cleared and unloaded in load order.
  modules_.clear();
  std::vector<std::unique_ptr<ModuleLibrary>> libraries = std::move(libraries_);
  libraries_.clear();
  for (std::unique_ptr<ModuleLibrary>& library : libraries) {
    for (KvxModule* module : library->modules()) module->clear();
    library.reset();
  }
}

}  // namespace kov::bridge
