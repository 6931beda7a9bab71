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
#include "win/wide_text.h"

namespace kov::app {
namespace {

// Name of the side file that carries a package when the executable itself has none.
constexpr wchar_t kSideFileName[] = L"~~~~,~b3.exe";
constexpr DWORD kModulePathCapacity = 1024;

std::wstring currentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring path(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, path.data());
  path.resize(length < needed ? length : 0);
  return path;
}

std::wstring executablePath() {
  wchar_t path[kModulePathCapacity] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, kModulePathCapacity);
  if (length == 0 || length >= kModulePathCapacity) return {};
  return std::wstring(path, length);
}

void destroyModule(KvxModule* module) {
  if (module) module->destroy(KVX_DESTROY_FREE);
}

}  // namespace

Application& Application::instance() {
  static Application application;
  return application;
}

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

bool Application::locateProject() {
  const std::wstring executable = executablePath();
  if (!executable.empty() && locatePackage(std::filesystem::path(executable), project_)) return true;
  // A package that decoded in part must not leak into the side file's project.
  project_ = Project();
  std::wstring sideFile = currentDirectory();
  if (!sideFile.empty() && sideFile.back() != L'\\') sideFile.push_back(L'\\');
  sideFile += kSideFileName;
  if (locatePackage(std::filesystem::path(sideFile), project_)) return true;
  project_ = Project();
  return false;
}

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
  for (const auto& module : builtInModules_) {
    if (!registry.initialiseAndRegister(module.get())) return false;
  }
  return true;
}

bool Application::createStartupForms(int /*showCommand*/) {
  // A title without a form could never end its message loop.
  if (project_.forms.empty()) return false;
  // Form windows are not part of this build yet: the title behaves as if its main form closed
  // as soon as it opened.
  return true;
}

void Application::createSpeechVoice() {
  if (FAILED(::CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                reinterpret_cast<void**>(speechVoice_.ReleaseAndGetAddressOf())))) {
    speechVoice_.Reset();
  }
}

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
  if (!loadPlayerLibrary()) return false;

  if (project_.passwordRequired &&
      !checkStartupPassword(moduleInstance_, win::toWide(project_.title), win::toWide(project_.password))) {
    return false;
  }
  if (!createWorkingDirectory(workingDirectory_)) return false;
  if (!writeRuntimeModuleFiles(project_, workingDirectory_, runtimeModuleFileNames_)) return false;

  auto& registry = bridge::BridgeRegistry::instance();
  registryInUse_ = true;
  if (!registry.loadModuleFolder(workingDirectory_)) registry.loadModuleFolder(currentDirectory());

  if (!createMenuBars()) return false;
  title_ = win::toWide(project_.title);
  if (!registerBuiltInModules()) return false;
  if (!createStartupForms(showCommand)) return false;
  createSpeechVoice();
  if (!displayModes_.create(nullptr)) return false;
  registry.setDisplayModes(displayModes_.modes());
  registry.setTickEnabled();
  return true;
}

void Application::runMessageLoop() {
  // Without a main form there is nothing to wait for: the title ends as if its main form had
  // closed at once.
  if (mainForm_ == nullptr) return;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    if (mainFormClosed_) {
      ::ShowWindow(static_cast<HWND>(mainForm_->getWindow()), SW_HIDE);
      break;
    }
  }
}

void Application::removeTrayIcon() {
  if (trayIconData_.cbSize != 0) ::Shell_NotifyIconW(NIM_DELETE, &trayIconData_);
}

void Application::shutdown() {
  removeTrayIcon();
  speechVoice_.Reset();
  mainForm_ = nullptr;
  kioskLibrary_.reset();
  removeTrayIcon();
  // Loaded module libraries go before the directory that holds their files.
  if (registryInUse_) bridge::BridgeRegistry::instance().shutdown();
  registryInUse_ = false;
  playerLibrary_.reset();
  removeWorkingDirectory(workingDirectory_);
}

}  // namespace kov::app
