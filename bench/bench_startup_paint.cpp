// Start-up to the first painted frame, under Wine: the time from CreateProcess to the moment the
// screen shows, at the centre of the main form, the colour the first frame of a packaged title
// paints there (projector.exe with a title made by kovpack.exe), against a program that only
// opens a plain window and paints the same colour, started and watched the same way in the same
// run. Each run is closed with WM_CLOSE on its window and waited for.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "crash_guard.h"
#include "host_fixture.h"
#include "win/process_windows.h"
#include "win_bench_timing.h"

namespace {

using kov::bench::median;
using kov::bench::nowNanoseconds;

constexpr int kRuns = 11;
constexpr COLORREF kCentre = RGB(0xe0, 0xa0, 0x20);
constexpr DWORD kPaintTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 15000;

// A Unix path of the build tree as Wine's drive Z: sees it.
std::wstring windowsPath(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* c = unixPath; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  return path;
}

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

bool writeFile(const std::wstring& path, const void* data, std::size_t size) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == size;
}

COLORREF screenPixel(POINT at) {
  HDC screen = ::GetDC(nullptr);
  const COLORREF pixel = ::GetPixel(screen, at.x, at.y);
  ::ReleaseDC(nullptr, screen);
  return pixel;
}

struct Run {
  double windowMs = 0;  // until the window was visible
  double paintMs = 0;
  std::string problem;
};

// Starts the command line, waits for a visible window of `className` of that process to show
// kCentre at its client centre, closes it with WM_CLOSE and waits for the process to end.
Run timeFirstPaint(const std::wstring& commandLine, const wchar_t* className, const std::wstring& directory) {
  Run run;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring mutableCommand = commandLine;
  const double start = nowNanoseconds();
  if (!::CreateProcessW(nullptr, mutableCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &process)) {
    run.problem = "cannot start the process";
    return run;
  }
  HWND window = nullptr;
  const ULONGLONG deadline = ::GetTickCount64() + kPaintTimeoutMs;
  for (;;) {
    if (window == nullptr) {
      window = kov::win::searchProcessWindows(process.dwProcessId, className).found;
      if (window != nullptr) run.windowMs = (nowNanoseconds() - start) / 1e6;
    }
    if (window != nullptr) {
      RECT client{};
      ::GetClientRect(window, &client);
      POINT centre = {client.right / 2, client.bottom / 2};
      ::ClientToScreen(window, &centre);
      if (screenPixel(centre) == kCentre) {
        run.paintMs = (nowNanoseconds() - start) / 1e6;
        break;
      }
    }
    if (::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
      run.problem = "the process ended before its window was painted";
      break;
    }
    if (::GetTickCount64() > deadline) {
      run.problem = window ? "the window never showed the first frame's colour" : "no window appeared";
      break;
    }
    ::Sleep(1);
  }
  if (window != nullptr) ::PostMessageW(window, WM_CLOSE, 0, 0);
  if (::WaitForSingleObject(process.hProcess, kExitTimeoutMs) != WAIT_OBJECT_0) {
    if (run.problem.empty()) run.problem = "the process did not end after WM_CLOSE";
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process.hProcess, &exitCode);
  if (run.problem.empty() && exitCode != 0) run.problem = "the process ended with " + std::to_string(exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return run;
}

// Makes the title with kovpack.exe in `folder`; its path, or empty after printing why not.
std::wstring packageTitle(const std::wstring& folder) {
  kov::test::MovieSource source;
  source.width = 320;
  source.height = 200;
  source.background = 0x1d4e89;
  source.script = kov::test::filledRectangle(1, 100, 60, 220, 140, 0xe0a020) + "stop();\n";
  const std::vector<std::uint8_t> movie = kov::test::compileMovie(source);
  const std::string manifest =
      R"({"title": "Startup", "forms": [{"name": "main", "caption": "Startup", "visible": true, "x": 40, "y": 30,
          "width": 320, "height": 200, "systemMenu": true, "backgroundColour": "0x1d4e89", "movie": "main.swf"}]})";
  const std::wstring title = folder + L"startup-title.exe";
  if (movie.empty() || !writeFile(folder + L"main.swf", movie.data(), movie.size()) ||
      !writeFile(folder + L"title.json", manifest.data(), manifest.size())) {
    std::fprintf(stderr, "cannot write the title's sources\n");
    return {};
  }
  std::wstring command = quoted(windowsPath(KOV_KOVPACK_EXE)) + L" build " + quoted(folder + L"title.json") + L" -o " +
                         quoted(title) + L" --projector " + quoted(windowsPath(KOV_PROJECTOR_EXE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
    std::fprintf(stderr, "cannot start kovpack.exe\n");
    return {};
  }
  DWORD exitCode = 1;
  if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &exitCode);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (exitCode != 0) {
    std::fprintf(stderr, "kovpack.exe failed with %lu\n", exitCode);
    return {};
  }
  return title;
}

std::wstring scratchFolder() {
  wchar_t temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(temp) + L"kov-bench-startup-" + std::to_wstring(::GetCurrentProcessId()) + L"\\";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

void removeFolder(const std::wstring& folder) {
  for (const wchar_t* name : {L"main.swf", L"title.json", L"startup-title.exe"}) ::DeleteFileW((folder + name).c_str());
  ::RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main() {
  kov::test::installCrashGuard();
  const std::wstring folder = scratchFolder();
  const std::wstring title = packageTitle(folder);
  if (title.empty()) {
    removeFolder(folder);
    return 1;
  }
  const std::wstring plain = quoted(windowsPath(KOV_PLAIN_WINDOW_EXE)) + L" 40 30";

  struct Program {
    const char* name;
    std::wstring commandLine;
    const wchar_t* className;
    std::vector<double> windowMs, paintMs;
  };
  Program programs[] = {{"plain window", plain, L"KovPlainPaintWindow", {}, {}},
                        {"packaged title", quoted(title), L"KOVBREL3WINDOW", {}, {}}};
  // One unmeasured run of each first (files into the cache), then the two alternate.
  for (int run = -1; run < kRuns; ++run) {
    for (Program& program : programs) {
      const Run result = timeFirstPaint(program.commandLine, program.className, folder);
      if (!result.problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name, result.problem.c_str());
        removeFolder(folder);
        return 1;
      }
      if (run >= 0) {
        program.windowMs.push_back(result.windowMs);
        program.paintMs.push_back(result.paintMs);
      }
    }
  }
  removeFolder(folder);

  std::printf("Start-up to the first painted frame (%d runs each, alternating, after one unmeasured run):\n", kRuns);
  for (const Program& program : programs) {
    std::printf("  %-16s first frame painted: median %7.1f ms  (window visible: median %7.1f ms)\n    runs:",
                program.name, median(program.paintMs), median(program.windowMs));
    for (double ms : program.paintMs) std::printf(" %.1f", ms);
    std::printf("\n");
  }
  const double plainMs = median(programs[0].paintMs), titleMs = median(programs[1].paintMs);
  std::printf("\nStart-up to first painted frame: packaged title %.1f ms, plain window %.1f ms; title / plain = %.2f "
              "(medians)\n",
              titleMs, plainMs, titleMs / plainMs);
  return 0;
}
