// Support for end-to-end tests that build titles with kovpack.exe and run projector.exe as a
// separate process, driving its dialogs from a watcher thread.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "temp_directory.h"

namespace kov::e2e {

// A Unix path of the build tree as Wine's drive Z: sees it.
std::wstring windowsPath(const std::string& unixPath);

using test::listDirectory;
using test::readBinaryFile;
using test::TempDirectory;
using test::writeBinaryFile;
using test::writeTextFile;

struct ProcessResult {
  DWORD exitCode = 0;
  bool timedOut = false;
  bool showedVisibleWindow = false;
  bool showedForm = false;
  std::string output;  // standard output and error, for failure messages
};

struct RunOptions {
  std::wstring workingDirectory;
  std::wstring tempDirectory;  // TMP and TEMP of the child when not empty
  DWORD timeoutMs = 30000;
  // Called once, on the calling thread, right after the process started.
  std::function<void(DWORD processId)> onStarted;
  // Called once, on the polling thread, when a visible form window ("KOVBREL3WINDOW") of the
  // process first appears.
  std::function<void(HWND form)> onFormShown;
  // Posts WM_CLOSE to that form after onFormShown.
  bool closeFormWhenShown = false;
};

// Runs a command line and waits for it; notes whether the process ever showed a visible
// top-level window.
ProcessResult runProcess(const std::wstring& commandLine, const RunOptions& options);

// A visible top-level window of the process with this class; null when there is none.
HWND findProcessWindow(DWORD processId, const wchar_t* className);

// Polls for a top-level dialog (class "#32770") with this caption that has a child window whose
// text is `childText` (any child when empty). Null after the timeout.
HWND waitForDialog(const std::wstring& caption, const std::wstring& childText,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Runs `action` on its own thread; join() waits for it.
class Watcher {
 public:
  explicit Watcher(std::function<void()> action) : thread_(std::move(action)) {}
  ~Watcher() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace kov::e2e
