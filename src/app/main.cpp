// Entry point of projector.exe.
#include <windows.h>
#include <commctrl.h>

#include "app/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  ::InitCommonControls();
  auto& application = kov::app::Application::instance();
  if (!application.initialise(instance, 0)) {
    application.shutdown();
    return -1;
  }
  application.runMessageLoop();
  application.shutdown();
  application.releaseDisplayModes();
  return application.exitCode();
}
