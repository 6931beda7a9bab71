/*
 * Runs a packaged title as a Windows program. The process-wide Application finds the project,
 * loads the embedded player library, writes a working directory with runtime module files,
 * registers modules with the shared bridge registry, creates the startup forms and then pumps
 * messages until the main form closes. initialise must run first and its steps run in a fixed
 * order; a failing step returns false and leaves the cleanup to shutdown, which the destructor
 * also calls. registryInUse_ records that the registry must be shut down, either when the main
 * form's window is destroyed or in shutdown. Forms call back into the application through the
 * callbacks set in createStartupForms and prepareForm.
 */
#include "app/application.h"

#include <FreeImage.h>

#include "app/password_prompt.h"
#include "app/working_directory.h"
#include "bridge/bridge_registry.h"
#include "kvx.h"
#include "modules/library_module.h"
#include "package/package_reader.h"
#include "player/control_host.h"
#include "resource_ids.h"
#include "win/current_directory.h"
#include "win/wide_text.h"

namespace kov::app {
namespace {

// Name of the side file that carries a package when the executable itself has none.
constexpr wchar_t kSideFileName[] = L"~~~~,~b3.exe";
// Capacity in characters for the executable's path; a path that fills it is treated as unknown.
constexpr DWORD kModulePathCapacity = 1024;
// The tray icon's id and the message its notifications arrive with at the main form.
constexpr UINT kTrayIconId = 1;
constexpr UINT kTrayIconMessage = WM_USER + 1;

// Returns the running executable's full path, or empty on failure: GetModuleFileNameW returns the
// full capacity when it truncates, so length >= capacity rejects a cut-off path.
std::wstring executablePath() {
  wchar_t path[kModulePathCapacity] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, kModulePathCapacity);
  if (length == 0 || length >= kModulePathCapacity) return {};
  return std::wstring(path, length);
}

// Deleter for the built-in modules: it frees through the module's own destroy and ignores null.
void destroyModule(KvxModule* module) {
  if (module) module->destroy(KVX_DESTROY_FREE);
}

}  // namespace

// Constructed on the first call and destroyed at process exit, when the destructor runs shutdown.
Application& Application::instance() {
  static Application application;
  return application;
}

// The taskbar list is optional; if creation fails taskbarList_ stays null, and
// removeMainFormTaskbarButton then skips its DeleteTab branch.
Application::Application() {
  if (SUCCEEDED(::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                   reinterpret_cast<void**>(taskbarList_.GetAddressOf())))) {
    taskbarList_->HrInit();
  }
  FreeImage_Initialise(FALSE);
  imageLibraryInitialised_ = true;
}

Application::~Application() {
  shutdown();
  if (imageLibraryInitialised_) FreeImage_DeInitialise();
  taskbarList_.Reset();
}

// Tries the package in the executable first, then the side file in the current directory; after a
// miss project_ is reset, so a failed lookup leaves an empty project.
bool Application::locateProject() {
  const std::wstring executable = executablePath();
  if (!executable.empty() && locatePackage(std::filesystem::path(executable), project_)) return true;
  // A package that decoded in part must not leak into the side file's project.
  project_ = Project();
  std::wstring sideFile = win::currentDirectory();
  if (!sideFile.empty() && sideFile.back() != L'\\') sideFile.push_back(L'\\');
  sideFile += kSideFileName;
  if (locatePackage(std::filesystem::path(sideFile), project_)) return true;
  project_ = Project();
  return false;
}

// The player control is a BIN resource inside the executable; create receives the locked resource
// bytes and their size, and the control host is installed only once the library exists.
bool Application::loadPlayerLibrary() {
  HRSRC resource = ::FindResourceW(moduleInstance_, MAKEINTRESOURCEW(KOV_IDR_PLAYER_CONTROL), L"BIN");
  HGLOBAL loaded = resource ? ::LoadResource(moduleInstance_, resource) : nullptr;
  const void* image = loaded ? ::LockResource(loaded) : nullptr;
  if (image == nullptr) return false;
  playerLibrary_ = player::PlayerLibrary::create(image, ::SizeofResource(moduleInstance_, resource));
  if (playerLibrary_ == nullptr) return false;
  player::installControlHost();
  return true;
}

// Each bar gets a single popup submenu; if appending fails the popup is destroyed, because the bar
// does not own it yet.
bool Application::createMenuBars() {
  for (win::ScopedMenu* bar : {&trayMenuBar_, &contextMenuBar_}) {
    bar->reset(::CreateMenu());
    if (!*bar) return false;
    HMENU popup = ::CreatePopupMenu();
    if (!popup || !::AppendMenuW(bar->get(), MF_POPUP, reinterpret_cast<UINT_PTR>(popup), nullptr)) {
      if (popup) ::DestroyMenu(popup);
      return false;
    }
  }
  return true;
}

bool Application::registerBuiltInModules() {
  // Registration order: Application, Kiosk (kiosk titles), Library, Screensaver (screen-saver
  // titles), Timer. The first registration of a name wins, so a loaded module can replace one.
  builtInModules_.emplace_back(new modules::LibraryModule(project_), destroyModule);
  auto& registry = bridge::BridgeRegistry::instance();
  // Modules are initialised and registered in list order; the first failure stops the loop and
  // fails initialise.
  for (const auto& module : builtInModules_) {
    if (!registry.initialiseAndRegister(module.get())) return false;
  }
  return true;
}

// Copies the bridge movie's resource bytes into out, so the caller owns the copy; returns false
// when the resource is absent.
bool Application::bridgeMovie(Bytes& out) const {
  HRSRC resource = ::FindResourceW(moduleInstance_, MAKEINTRESOURCEW(KOV_IDR_BRIDGE_MOVIE), L"BIN");
  HGLOBAL loaded = resource ? ::LoadResource(moduleInstance_, resource) : nullptr;
  const auto* bytes = static_cast<const std::uint8_t*>(loaded ? ::LockResource(loaded) : nullptr);
  if (bytes == nullptr) return false;
  out.assign(bytes, bytes + ::SizeofResource(moduleInstance_, resource));
  return true;
}

void Application::prepareForm(forms::Form& form) {
  // Only the form with id 0 gets the splash and window-destroyed callbacks; every other form
  // passes through unchanged.
  if (form.id != 0) return;
  form.showSplash = [this](forms::Form& main) { showSplash(splash_, project_, main, moduleInstance_); };
  // The runtime modules end with the main form's window.
  form.mainFormDestroyed = [this](forms::Form&) {
    if (registryInUse_) bridge::BridgeRegistry::instance().shutdown();
  };
}

bool Application::createStartupForms(int /*showCommand*/) {
  // A title without a form could never end its message loop.
  if (project_.forms.empty()) return false;
  forms::FormManagerSetup setup;
  setup.library = playerLibrary_.get();
  setup.instance = moduleInstance_;
  setup.workingDirectory = workingDirectory_;
  // Chosen from the flags set in initialise; the screen-saver check comes before the kiosk check.
  setup.kind = screenSaverMode_ ? forms::TitleKind::ScreenSaver
               : kioskMode_     ? forms::TitleKind::Kiosk
                                : forms::TitleKind::Application;
  setup.bridgeMovie = [this](Bytes& out) { return bridgeMovie(out); };
  setup.prepareForm = [this](forms::Form& form) { prepareForm(form); };
  auto& registry = bridge::BridgeRegistry::instance();
  formManager_ = std::make_unique<forms::FormManager>(std::move(setup), registry);
  // These callbacks capture this and test formManager_, so once shutdown resets the manager they
  // return an empty list or do nothing.
  registry.services().formsList = [this](bridge::FormId id) {
    return formManager_ ? formManager_->formsList(id) : std::u16string();
  };
  registry.services().enableExternalInterface = [this](KvxForm& form) {
    if (formManager_) formManager_->enableExternalInterface(form);
  };
  if (!formManager_->createStartupForms(project_.forms, globalVariablesFlashVars())) return false;
  if (mainForm() == nullptr) return false;
  if (!project_.showInTaskbar) removeMainFormTaskbarButton();
  if (project_.trayIconAtStart) addStartupTrayIcon();
  return true;
}

void Application::removeMainFormTaskbarButton() {
  forms::Form& main = *mainForm();
  // Transparent windows and this form style lose their button by gaining WS_EX_TOOLWINDOW, hidden
  // and shown again around the style change; other windows are removed through the taskbar list,
  // when it exists.
  if (main.perPixelTransparent || project_.forms.front()->formStyle == 5) {
    ::ShowWindow(main.window, SW_HIDE);
    ::SetWindowLongPtrW(main.window, GWL_EXSTYLE, ::GetWindowLongPtrW(main.window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    ::ShowWindow(main.window, SW_SHOW);
  } else if (taskbarList_) {
    taskbarList_->DeleteTab(main.window);
  }
}

void Application::addStartupTrayIcon() {
  // Adds the icon only once; trayIconData_ is kept so that removeTrayIcon can later delete the
  // same id from the main window.
  if (trayIcon_) return;
  trayIcon_.reset(::LoadIconW(moduleInstance_, MAKEINTRESOURCEW(KOV_IDI_MAIN)));
  trayIconData_ = {};
  trayIconData_.cbSize = sizeof(trayIconData_);
  trayIconData_.hWnd = mainForm()->window;
  trayIconData_.uID = kTrayIconId;
  trayIconData_.uCallbackMessage = kTrayIconMessage;
  trayIconData_.uFlags = NIF_MESSAGE | NIF_ICON;
  trayIconData_.hIcon = trayIcon_.get();
  ::Shell_NotifyIconW(NIM_ADD, &trayIconData_);
}

// Speech is optional: on failure the pointer is reset and startup goes on without a voice.
void Application::createSpeechVoice() {
  if (FAILED(::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                reinterpret_cast<void**>(speechVoice_.ReleaseAndGetAddressOf())))) {
    speechVoice_.Reset();
  }
}

// Joins the global variables as name=value pairs separated by '&', in the container's iteration
// order; for example a=1 and b=2 give a=1&b=2.
std::wstring Application::globalVariablesFlashVars() const {
  std::wstring text;
  for (const auto& [name, value] : project_.globalVariables) {
    if (!text.empty()) text.push_back(L'&');
    text += win::toWide(name);
    text.push_back(L'=');
    text += win::toWide(value.text());
  }
  return text;
}

bool Application::initialise(HINSTANCE moduleInstance, int showCommand) {
  moduleInstance_ = moduleInstance;
  if (!locateProject()) return false;
  screenSaverMode_ = project_.projectKind() == ProjectKind::ScreenSaver;
  kioskMode_ = project_.projectKind() == ProjectKind::Kiosk;
  if (!forms::registerFormWindowClass(moduleInstance_)) return false;
  if (!loadPlayerLibrary()) return false;

  if (project_.passwordRequired &&
      !checkStartupPassword(moduleInstance_, win::toWide(project_.title), win::toWide(project_.password))) {
    return false;
  }
  if (!createWorkingDirectory(workingDirectory_)) return false;
  // The module files are written into the working directory before the registry loads that folder.
  if (!writeRuntimeModuleFiles(project_, workingDirectory_, runtimeModuleFileNames_)) return false;

  auto& registry = bridge::BridgeRegistry::instance();
  // Set before loading, so that the registry is shut down even when a later step fails.
  registryInUse_ = true;
  // Falls back to the current directory only when loading from the working directory fails.
  if (!registry.loadModuleFolder(workingDirectory_)) registry.loadModuleFolder(win::currentDirectory());

  if (!createMenuBars()) return false;
  title_ = win::toWide(project_.title);
  // Built-in modules register after the module folder is loaded, so a loaded module with the same
  // name takes precedence under the first-wins rule.
  if (!registerBuiltInModules()) return false;
  if (!createStartupForms(showCommand)) return false;
  createSpeechVoice();
  if (!displayModes_.create(nullptr)) return false;
  registry.setDisplayModes(displayModes_.modes());
  // Ticks start last, once the forms and display modes exist.
  registry.setTickEnabled();
  return true;
}

// Runs until WM_QUIT or until the main form's closed flag is set; the flag is checked after each
// dispatched message, and the window is hidden before the loop exits.
void Application::runMessageLoop() {
  forms::Form* main = mainForm();
  if (main == nullptr) return;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    if (main->closed) {
      ::ShowWindow(main->window, SW_HIDE);
      break;
    }
  }
}

void Application::removeTrayIcon() {
  // cbSize is nonzero only after addStartupTrayIcon has filled trayIconData_.
  if (trayIconData_.cbSize != 0) ::Shell_NotifyIconW(NIM_DELETE, &trayIconData_);
}

void Application::shutdown() {
  removeTrayIcon();
  speechVoice_.Reset();
  // Forms are destroyed before the registry shuts down, and the player library is released only
  // after the form manager is gone.
  if (formManager_) formManager_->destroyAll();
  kioskLibrary_.reset();
  removeTrayIcon();
  // Loaded module libraries go before the directory that holds their files.
  if (registryInUse_) bridge::BridgeRegistry::instance().shutdown();
  registryInUse_ = false;
  formManager_.reset();
  splash_.destroy();
  playerLibrary_.reset();
  removeWorkingDirectory(workingDirectory_);
}

}  // namespace kov::app
