// The bridge registry of the process: runtime modules by name (built in or loaded from ".kvx"
// libraries), forms by id, the command thread that ticks the modules, and the dispatcher that
// answers movies' commands.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_services.h"
#include "bridge/command_dispatcher.h"
#include "bridge/command_thread.h"
#include "bridge/display_modes.h"
#include "bridge/module_library.h"
#include "bridge/module_registry.h"
#include "bridge/plugin_host.h"
#include "kvx.h"

namespace kov::bridge {

// Everything runs on the user-interface thread except module ticks, which run on the command
// thread. Forms and built-in modules are referred to, not owned; loaded libraries and their
// modules are owned until shutdown.
class BridgeRegistry {
 public:
  // The process's registry, created on first use, shut down and destroyed at process exit.
  static BridgeRegistry& instance();

  // Shows boxes with showMessage and writes diagnostics with OutputDebugStringW.
  BridgeRegistry();
  ~BridgeRegistry();
  BridgeRegistry(const BridgeRegistry&) = delete;
  BridgeRegistry& operator=(const BridgeRegistry&) = delete;

  // Loads every "*.kvx" file of the folder, in listing order, and registers their modules.
  // True when there was at least one and all loaded; the first such folder starts the command
  // thread, which is never restarted. Stops at the first library that fails: libraries loaded
  // before it stay, the failing one's modules are unregistered and cleared before it is
  // unloaded. For start-up only: false once setTickEnabled was called.
  bool loadModuleFolder(const std::wstring& folder);

  // First registration of a name wins; false when the name was taken (or the module is null or
  // nameless).
  bool registerModule(KvxModule* module);
  KvxModule* findModule(const std::u16string& name);

  bool registerForm(std::int32_t id, KvxForm* form);
  bool unregisterForm(std::int32_t id);
  KvxForm* findForm(std::int32_t id);

  // A built-in module: init, then register (a name already taken by a loaded module stays
  // with it). False only when init fails. The caller keeps ownership; shutdown never clears it.
  bool initialiseAndRegister(KvxModule* builtIn);

  void setDisplayModes(DisplayModeList modes);
  const DisplayModeList& displayModes() const { return displayModes_; }

  // Start-up has completed: the command thread begins ticking modules. Never reset.
  void setTickEnabled();

  // The reply text to one command (see CommandDispatcher::handleCommand).
  std::u16string handleCommand(const std::u16string& name, const std::u16string& formIdText,
                               const std::u16string& payload);

  // Stops the command thread (terminating it after the stop timeout), clears every module of
  // the loaded libraries, unloads the libraries in load order and forgets every module and form.
  // Safe to call more than once.
  void shutdown();

  // Hooks for what the dispatcher cannot do itself: ExternalInterface switch, class table,
  // forms list; also the message box and debug output. Set them before commands arrive.
  BridgeServices& services() { return services_; }
  KvxHost* host() { return &host_; }
  void setCommandThreadStopTimeout(DWORD milliseconds) { stopTimeoutMs_ = milliseconds; }

 private:
  bool loadLibrary(const std::wstring& path);

  BridgeServices services_;
  ModuleRegistry modules_;
  PluginHost host_{modules_, services_};
  CommandDispatcher dispatcher_{modules_, services_};
  std::vector<std::unique_ptr<ModuleLibrary>> libraries_;
  DisplayModeList displayModes_;
  CommandThread commandThread_;
  bool commandThreadStarted_ = false;  // never restarted
  std::atomic<bool> tickEnabled_{false};
  DWORD stopTimeoutMs_ = CommandThread::kStopTimeoutMs;
};

}  // namespace kov::bridge
