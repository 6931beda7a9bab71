// The one process-wide object of the projector: the title package, the run's working directory,
// the forms, tray, taskbar and speech objects, and the exit code.
#pragma once
#include <windows.h>
#include <sapi.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/display_mode_object.h"
#include "app/splash_window.h"
#include "forms/form_manager.h"
#include "package/project.h"
#include "player/player_library.h"
#include "win/com_ptr.h"
#include "win/scoped_handle.h"

struct KvxForm;
struct KvxModule;

namespace kov::app {

class Application {
 public:
  static Application& instance();

  // The start-up sequence; true when the message loop may run. Every failing step ends
  // start-up silently except a wrong password.
  bool initialise(HINSTANCE moduleInstance, int showCommand);
  // Runs until the main form's closed flag is set or WM_QUIT arrives.
  void runMessageLoop();
  // Releases the run's resources; safe to call more than once.
  void shutdown();
  // Releases the DirectDraw interfaces of the display-mode object (after shutdown).
  void releaseDisplayModes() { displayModes_.release(); }

  int exitCode() const { return exitCode_; }
  void setExitCode(int code) { exitCode_ = code; }
  HINSTANCE moduleInstance() const { return moduleInstance_; }
  const Project& project() const { return project_; }
  Project& project() { return project_; }
  const std::wstring& title() const { return title_; }
  void setTitle(std::wstring title) { title_ = std::move(title); }
  const std::wstring& workingDirectory() const { return workingDirectory_; }
  const std::vector<std::wstring>& runtimeModuleFileNames() const { return runtimeModuleFileNames_; }
  bool screenSaverMode() const { return screenSaverMode_; }
  bool kioskMode() const { return kioskMode_; }
  ISpVoice* speechVoice() const { return speechVoice_.Get(); }
  ITaskbarList* taskbarList() const { return taskbarList_.Get(); }
  HMENU trayMenuBar() const { return trayMenuBar_.get(); }
  HMENU contextMenuBar() const { return contextMenuBar_.get(); }
  void setKioskLibrary(HMODULE library) { kioskLibrary_.reset(library); }
  HMODULE kioskLibrary() const { return kioskLibrary_.get(); }
  // The player control mapped from resource 135; null before start-up step 6 and after shutdown.
  player::PlayerLibrary* playerLibrary() const { return playerLibrary_.get(); }

  // The forms of the run; null before start-up creates them and after shutdown.
  forms::FormManager* formManager() const { return formManager_.get(); }
  forms::Form* mainForm() const { return formManager_ ? formManager_->mainForm() : nullptr; }

  // FlashVars text of the title's global variables: name=value pairs joined by "&", unescaped.
  std::wstring globalVariablesFlashVars() const;

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  Application();
  ~Application();

  bool locateProject();
  bool loadPlayerLibrary();
  bool createMenuBars();
  bool registerBuiltInModules();
  bool createStartupForms(int showCommand);
  void prepareForm(forms::Form& form);
  bool bridgeMovie(Bytes& out) const;
  void removeMainFormTaskbarButton();
  void addStartupTrayIcon();
  void createSpeechVoice();
  void removeTrayIcon();

  // Declared first: COM is initialised before, and uninitialised after, every other member.
  win::ScopedComInit com_;
  HINSTANCE moduleInstance_ = nullptr;
  Project project_;
  std::wstring title_;
  std::wstring workingDirectory_;
  std::vector<std::wstring> runtimeModuleFileNames_;
  bool screenSaverMode_ = false;
  bool kioskMode_ = false;
  int exitCode_ = 0;
  win::ScopedMenu trayMenuBar_;
  win::ScopedMenu contextMenuBar_;
  NOTIFYICONDATAW trayIconData_ = {};
  win::ScopedIcon trayIcon_;
  bool contextMenuEnabled_ = true;
  std::wstring contextMenuDelivery_ = L"normal";
  std::wstring secondMenuDelivery_ = L"normal";
  win::ComPtr<ISpVoice> speechVoice_;
  win::ComPtr<ITaskbarList> taskbarList_;
  win::ScopedModule kioskLibrary_;
  std::unique_ptr<player::PlayerLibrary> playerLibrary_;
  DisplayModeObject displayModes_;
  SplashWindow splash_;
  // After the player library: forms go before the control they host.
  std::unique_ptr<forms::FormManager> formManager_;
  // Built-in modules live until process exit; the bridge registry refers to them by name.
  std::vector<std::unique_ptr<KvxModule, void (*)(KvxModule*)>> builtInModules_;
  bool imageLibraryInitialised_ = false;
  bool registryInUse_ = false;
};

}  // namespace kov::app
