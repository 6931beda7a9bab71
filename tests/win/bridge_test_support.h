// Helpers of the bridge's Windows tests: scratch folders of test plug-ins, commands sent the way
// a movie sends them, and a watcher that reads and answers message boxes.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dialog_search.h"
#include "temp_directory.h"
#include "bridge/bridge_registry.h"
#include "bridge/command_decoding.h"
#include "bridge/command_encoding.h"

namespace kov::test {

// The folder of the running test program, with a trailing backslash.
inline std::wstring programFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// A plug-in built for the tests (and the SDK sample), copied next to the test program.
inline std::wstring pluginFile(const std::wstring& name) {
  return programFolder() + L"plugins\\" + name;
}

// An empty folder of its own under the temporary directory, removed with what it holds.
class ScratchFolder {
 public:
  ScratchFolder() : folder_(L"kov-bridge-test"), path_(folder_.path() + L"\\") {}

  // With a trailing backslash.
  const std::wstring& path() const { return path_; }

  // Copies a test plug-in in, under `as` when given.
  bool addPlugin(const std::wstring& plugin, const std::wstring& as = L"") {
    return ::CopyFileW(pluginFile(plugin).c_str(), (path_ + (as.empty() ? plugin : as)).c_str(),
                       FALSE) != FALSE;
  }

  bool writeFile(const std::wstring& name, const std::string& content) {
    return writeTextFile(path_ + name, content);
  }

  // The names FindFirstFileW lists for "*.kvx", in its order.
  std::vector<std::wstring> listing() const { return listDirectory(folder_.path(), L"*.kvx"); }

 private:
  TempDirectory folder_;
  std::wstring path_;
};

// A command as a movie sends it: arguments escaped by the bridge movie, the request escaped by
// the player, then taken apart by the host's decoder.
inline std::u16string sendCommand(bridge::BridgeRegistry& registry, std::u16string_view name,
                                  const std::vector<std::u16string>& arguments = {},
                                  std::u16string_view formId = u"000000") {
  const bridge::CommandRequest request = bridge::decodeCommandRequest(
      bridge::encodeCommandRequest(name, formId, bridge::encodeCommandPayload(arguments)));
  return registry.handleCommand(request.name, request.formIdText, request.payload);
}

// What a watcher saw of a message box.
struct SeenBox {
  bool found = false;
  std::wstring text;                   // the message
  std::map<int, std::wstring> buttons;  // control id -> label, for the buttons present
  HICON icon = nullptr;                // the icon shown, null for none
};

// Watches for a dialog-class window with the caption on its own thread; when it is visible,
// records it and posts WM_COMMAND `answer`. If none appears in time, any dialog box of the
// process is cancelled so that the test cannot hang in a modal loop.
class BoxWatcher {
 public:
  BoxWatcher(std::wstring caption, int answer, int timeoutMs = 10000)
      : caption_(std::move(caption)), answer_(answer), timeoutMs_(timeoutMs),
        thread_([this] { watch(); }) {}
  ~BoxWatcher() { wait(); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  const SeenBox& wait() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void watch() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    while (std::chrono::steady_clock::now() < deadline) {
      HWND box = findOwnDialog(caption_.c_str());
      if (box != nullptr && ::IsWindowVisible(box)) {
        waitUntilActive(box);  // the relabelling happens on activation
        inspect(box);
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), 0);
        return;
      }
      ::Sleep(10);
    }
    if (HWND stray = findOwnDialog(nullptr)) {
      ::PostMessageW(stray, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }

  // A dialog box of this process with the caption (any caption when null). Test programs run in
  // parallel, so boxes of other processes are never touched.
  static HWND findOwnDialog(const wchar_t* caption) {
    DialogQuery query;
    query.caption = caption;
    query.processId = ::GetCurrentProcessId();
    return findDialog(query);
  }

  // Until the box is its thread's active window (at most a second), then a little longer for
  // its activation messages to finish.
  static void waitUntilActive(HWND box) {
    const DWORD thread = ::GetWindowThreadProcessId(box, nullptr);
    for (int i = 0; i < 100; ++i) {
      GUITHREADINFO info{};
      info.cbSize = sizeof(info);
      if (::GetGUIThreadInfo(thread, &info) && info.hwndActive == box) break;
      ::Sleep(10);
    }
    ::Sleep(50);
  }

  void inspect(HWND box) {
    seen_.found = true;
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
      if (HWND button = ::GetDlgItem(box, id)) {
        wchar_t label[64] = {};
        ::GetWindowTextW(button, label, 64);
        seen_.buttons[id] = label;
      }
    }
    ::EnumChildWindows(box, &BoxWatcher::readStatic, reinterpret_cast<LPARAM>(&seen_));
  }

  static BOOL CALLBACK readStatic(HWND child, LPARAM context) {
    auto* seen = reinterpret_cast<SeenBox*>(context);
    wchar_t className[32] = {};
    ::GetClassNameW(child, className, 32);
    if (::lstrcmpiW(className, L"Static") != 0) return TRUE;
    const LONG style = ::GetWindowLongW(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      if (::IsWindowVisible(child)) {
        seen->icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
      }
    } else {
      wchar_t text[512] = {};
      ::GetWindowTextW(child, text, 512);
      if (text[0] != L'\0') seen->text = text;
    }
    return TRUE;
  }

  std::wstring caption_;
  int answer_;
  int timeoutMs_;
  SeenBox seen_;
  std::thread thread_;
};

}  // namespace kov::test
