/*
 * Helpers that start test programs as child processes and watch them from outside. runProcess
 * starts a command line with its standard output and error joined into one pipe, which a reader
 * thread drains. It can swap TMP and TEMP for the moment of the start, then polls every 20 ms for
 * the process's form window until the process ends or the timeout kills it. windowsPath turns a
 * build-tree path into its drive Z: form for command lines. waitForDialog and findProcessWindow
 * poll for windows that the tests then drive with posted messages.
 */
#include "e2e_support.h"

#include <optional>
#include <stdexcept>

#include "dialog_search.h"
#include "package/text_conversion.h"
#include "win/process_windows.h"

namespace kov::e2e {

HWND findProcessWindow(DWORD processId, const wchar_t* className) {
  return win::searchProcessWindows(processId, className).found;
}

std::wstring windowsPath(const std::string& unixPath) {
  const std::optional<std::u16string> wide = utf8ToUtf16(unixPath);
  // A path that fails UTF-8 conversion yields just "Z:"; otherwise "/tmp/a b" becomes "Z:\tmp\a b"
  // once the loop below flips the slashes.
  std::wstring path = L"Z:" + (wide ? std::wstring(wide->begin(), wide->end()) : std::wstring());
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

ProcessResult runProcess(const std::wstring& commandLine, const RunOptions& options) {
  ProcessResult result;
  // The pipe is created inheritable so the child can take the write end as its stdout and stderr;
  // the read end is made non-inheritable right after, so only this process holds it.
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE readPipe = nullptr;
  HANDLE writePipe = nullptr;
  ::CreatePipe(&readPipe, &writePipe, &inherit, 0);
  ::SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);

  // The child inherits TMP/TEMP from this process for the duration of the start.
  wchar_t savedTmp[MAX_PATH] = {};
  wchar_t savedTemp[MAX_PATH] = {};
  ::GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH);
  ::GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH);
  // An empty tempDirectory leaves the inherited values alone; either way, the saved values are
  // written back right after CreateProcessW.
  if (!options.tempDirectory.empty()) {
    ::SetEnvironmentVariableW(L"TMP", options.tempDirectory.c_str());
    ::SetEnvironmentVariableW(L"TEMP", options.tempDirectory.c_str());
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writePipe;
  startup.hStdError = writePipe;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command-line buffer, so it gets a modifiable copy.
  std::wstring mutableCommand = commandLine;
  const BOOL started = ::CreateProcessW(nullptr, mutableCommand.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str(),
                                        &startup, &process);
  ::SetEnvironmentVariableW(L"TMP", savedTmp);
  ::SetEnvironmentVariableW(L"TEMP", savedTemp);
  ::CloseHandle(writePipe);
  if (!started) {
    ::CloseHandle(readPipe);
    throw std::runtime_error("cannot start a process");
  }

  if (options.onStarted) options.onStarted(process.dwProcessId);
  // Drains the pipe while the loop below polls, so a child with much output does not block on a
  // full pipe. Because the parent's write end was closed above, ReadFile stops once the child's
  // write handles close.
  std::thread reader([&] {
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(readPipe, buffer, sizeof buffer, &read, nullptr) && read > 0) result.output.append(buffer, read);
  });

  const ULONGLONG deadline = ::GetTickCount64() + options.timeoutMs;
  // onFormShown runs inside this loop on the calling thread, so a slow callback delays both the
  // next wait and the deadline check.
  for (;;) {
    const win::ProcessWindowSearch search = win::searchProcessWindows(process.dwProcessId, L"KOVBREL3WINDOW");
    if (search.anyVisible) result.showedVisibleWindow = true;
    // showedForm makes sure the callback and WM_CLOSE each happen once, even when the form is
    // still found on later polls.
    if (search.found != nullptr && !result.showedForm) {
      result.showedForm = true;
      if (options.onFormShown) options.onFormShown(search.found);
      if (options.closeFormWhenShown) ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    if (::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
    // After a timeout, the exit code read below is the 1 passed to TerminateProcess.
    if (::GetTickCount64() > deadline) {
      result.timedOut = true;
      ::TerminateProcess(process.hProcess, 1);
      ::WaitForSingleObject(process.hProcess, INFINITE);
      break;
    }
  }
  ::GetExitCodeProcess(process.hProcess, &result.exitCode);
  // Joined only after the process has ended, so result.output is complete and no longer being
  // written when it is returned.
  reader.join();
  ::CloseHandle(readPipe);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return result;
}

HWND waitForDialog(const std::wstring& caption, const std::wstring& childText, std::chrono::milliseconds timeout) {
  test::DialogQuery query;
  query.caption = caption.c_str();
  // The query holds pointers into the caller's strings, which outlive the polling loop.
  query.childText = childText.empty() ? nullptr : childText.c_str();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A zero timeout returns null without a single search.
  while (std::chrono::steady_clock::now() < deadline) {
    if (HWND found = test::findDialog(query)) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return nullptr;
}

}  // namespace kov::e2e
