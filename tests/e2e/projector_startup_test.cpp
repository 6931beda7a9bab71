// End-to-end start-up of projector.exe on titles packaged by kovpack.exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "e2e_support.h"
#include "package/package_reader.h"

namespace kov::e2e {
namespace {

// Exit code -1 as GetExitCodeProcess reports it, which is 0xFFFFFFFF.
constexpr DWORD kFailedStartup = static_cast<DWORD>(-1);

// Converted once and kept for the whole test program, like kovpackExe below.
const std::wstring& projectorExe() {
  static const std::wstring path = windowsPath(KOV_PROJECTOR_EXE);
  return path;
}

const std::wstring& kovpackExe() {
  static const std::wstring path = windowsPath(KOV_KOVPACK_EXE);
  return path;
}

// Keeps a path with spaces as one command-line argument.
std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// A one-frame Flash 8 movie.
const std::vector<unsigned char> kMovie = {0x46, 0x57, 0x53, 0x08, 0x1e, 0x00, 0x00, 0x00, 0x78, 0x00,
                                           0x05, 0x5f, 0x00, 0x00, 0x0f, 0xa0, 0x00, 0x00, 0x18, 0x01,
                                           0x00, 0x43, 0x02, 0x1d, 0x4e, 0x89, 0x40, 0x00, 0x00, 0x00};

// Builds the JSON by plain concatenation, so title and extra go in unescaped; extra must be
// ready-made JSON members. Example: ("Formless", "", false) gives {"title": "Formless"}, while
// ("Plain", "") adds the one visible main form playing main.swf.
std::string titleManifest(const std::string& title, const std::string& extra, bool withForm = true) {
  std::string manifest = "{\"title\": \"" + title + "\"";
  if (!extra.empty()) manifest += ", " + extra;
  if (withForm) manifest += ", \"forms\": [{\"name\": \"main\", \"visible\": true, \"movie\": \"main.swf\"}]";
  return manifest + "}";
}

// sources_ holds kovpack's inputs, titleDir_ holds the packaged executables and is the child's
// working directory, and runTemp_ is the child's TMP and TEMP, so anything the title leaves there
// can be listed afterwards.
class ProjectorStartup : public testing::Test {
 protected:
  // Packages the manifest with kovpack.exe into `output` (a projector copy, or a side file).
  void package(const std::string& manifest, const std::wstring& output, bool sideFile = false) {
    // main.swf and title.json are rewritten on each call, so a test that packages twice uses the
    // last manifest.
    writeBinaryFile(sources_.file(L"main.swf"), kMovie);
    writeTextFile(sources_.file(L"title.json"), manifest);
    std::wstring command =
        quoted(kovpackExe()) + L" build " + quoted(sources_.file(L"title.json")) + L" -o " + quoted(output);
    // Either appends the title to a projector copy at `output` or writes a separate side file
    // there.
    command += sideFile ? L" --side-file" : L" --projector " + quoted(projectorExe());
    const ProcessResult result = runProcess(command, {});
    // An ASSERT inside a helper only leaves the helper; the calling test keeps running and its own
    // checks then fail.
    ASSERT_EQ(result.exitCode, 0u) << result.output;
  }

  // Runs the title; a main form that comes up is closed as a user would.
  ProcessResult runTitle(const std::wstring& exe, std::function<void(HWND)> onFormShown = {},
                         std::function<void(DWORD)> onStarted = {}) {
    // Every run closes its form with WM_CLOSE once it appears. onFormShown runs first, so
    // callbacks can inspect the form while it is still open.
    RunOptions options;
    options.onStarted = std::move(onStarted);
    options.workingDirectory = titleDir_.path();
    options.tempDirectory = runTemp_.path();
    options.onFormShown = std::move(onFormShown);
    options.closeFormWhenShown = true;
    return runProcess(quoted(exe), options);
  }

  // Looks in runTemp_, the child's TEMP, for entries matching the pattern; any match fails the
  // test.
  void expectNoWorkingDirectoryLeft() {
    EXPECT_TRUE(listDirectory(runTemp_.path(), L"wrd*.~lk").empty()) << "a working directory was left behind";
  }

  TempDirectory sources_;
  TempDirectory titleDir_;
  TempDirectory runTemp_;
};

// A plain copy of the projector, with nothing packaged onto it and no side file in titleDir_.
TEST_F(ProjectorStartup, WithoutPackageOrSideFileEndsWithMinusOneAndShowsNothing) {
  const std::wstring exe = titleDir_.file(L"bare.exe");
  writeBinaryFile(exe, readBinaryFile(projectorExe()));
  const ProcessResult result = runTitle(exe);
  // Checked first because a timed-out run would report exit code 1 from TerminateProcess, which
  // would hide the real outcome.
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, kFailedStartup);
  EXPECT_FALSE(result.showedVisibleWindow);
  expectNoWorkingDirectoryLeft();
}

TEST_F(ProjectorStartup, TitleWithoutFormsIsAFailedStartup) {
  const std::wstring exe = titleDir_.file(L"formless.exe");
  package(titleManifest("Formless", "", /*withForm=*/false), exe);
  const ProcessResult result = runTitle(exe);
  EXPECT_EQ(result.exitCode, kFailedStartup);
  expectNoWorkingDirectoryLeft();
}

// The bogus module file makes the run go through module loading that fails, yet it must still end
// with 0.
TEST_F(ProjectorStartup, TitleThatPassesEveryStepEndsWithZeroAndRemovesItsWorkingDirectory) {
  const std::wstring exe = titleDir_.file(L"plain.exe");
  // A module file that is not a library: loading falls back to the current directory and
  // start-up goes on.
  writeTextFile(sources_.file(L"broken.kvx"), "not a library");
  package(titleManifest("Plain", "\"runtimeModuleFiles\": [\"broken.kvx\"]"), exe);
  const ProcessResult result = runTitle(exe);
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(result.showedForm);
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  expectNoWorkingDirectoryLeft();
}

// Reads a screen pixel until it has the expected colour or 10 s pass; the last colour read.
COLORREF screenPixelWhen(POINT at, COLORREF expected) {
  // Stays CLR_INVALID only if no read happened; GetPixel itself can also return CLR_INVALID for a
  // point off the screen.
  COLORREF seen = CLR_INVALID;
  // 200 attempts with 50 ms sleeps give the 10 s bound; the screen DC is fetched and released on
  // each attempt.
  for (int attempt = 0; attempt < 200; ++attempt) {
    HDC screen = ::GetDC(nullptr);
    seen = ::GetPixel(screen, at.x, at.y);
    ::ReleaseDC(nullptr, screen);
    if (seen == expected) break;
    ::Sleep(50);
  }
  return seen;
}

TEST_F(ProjectorStartup, MainFormShowsTheMovieAtThePackagedSizeAndCaptionAndClosingItEndsTheRun) {
  const std::wstring exe = titleDir_.file(L"shown.exe");
  package(R"({"title": "Shown", "forms": [{"name": "main", "caption": "Shown Caption", "visible": true,
             "x": 40, "y": 30, "width": 320, "height": 200, "systemMenu": true, "backgroundColour": "0x1d4e89",
             "movie": "main.swf"}]})",
          exe);
  std::wstring caption;
  RECT client = {};
  COLORREF centre = CLR_INVALID;
  // Runs before WM_CLOSE is posted, so the caption, size and pixel are read from the live form.
  const ProcessResult result = runTitle(exe, [&](HWND form) {
    wchar_t text[64] = {};
    ::GetWindowTextW(form, text, 64);
    caption = text;
    ::GetClientRect(form, &client);
    // For the packaged 320 x 200 client area, this is client point (160, 100), turned into screen
    // coordinates below.
    POINT middle = {client.right / 2, client.bottom / 2};
    ::ClientToScreen(form, &middle);
    centre = screenPixelWhen(middle, RGB(0x1d, 0x4e, 0x89));
  });
  // The run only ends by itself after WM_CLOSE, so a timeout here means closing the form did not
  // finish the title.
  ASSERT_FALSE(result.timedOut) << "closing the main form did not end the run";
  EXPECT_TRUE(result.showedForm);
  EXPECT_EQ(caption, L"Shown Caption");
  // GetClientRect puts left and top at 0, so right and bottom are the client width and height.
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(centre, RGB(0x1d, 0x4e, 0x89)) << "the movie's background is not on screen";
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  expectNoWorkingDirectoryLeft();
}

TEST_F(ProjectorStartup, BorderlessMainFormKeptOffTheTaskbarBecomesAToolWindow) {
  const std::wstring exe = titleDir_.file(L"tool.exe");
  package(R"({"title": "Tool", "showInTaskbar": false, "forms": [{"name": "main", "caption": "Tool Caption",
             "visible": true, "width": 200, "height": 120, "formStyle": 5, "movie": "main.swf"}]})",
          exe);
  bool toolWindow = false;
  const ProcessResult result = runTitle(exe, [&](HWND form) {
    // Polls for up to 100 x 50 ms = 5 s, because the extended style may be set only after the
    // window is first found.
    for (int attempt = 0; attempt < 100 && !toolWindow; ++attempt) {
      toolWindow = (::GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
      if (!toolWindow) ::Sleep(50);
    }
  });
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(toolWindow);
  EXPECT_EQ(result.exitCode, 0u) << result.output;
}

TEST_F(ProjectorStartup, MainFormThatFadesOutEndsTheRunOnceItIsHidden) {
  const std::wstring exe = titleDir_.file(L"fade.exe");
  package(R"({"title": "Fade", "forms": [{"name": "main", "caption": "Fade Caption", "visible": true,
             "width": 200, "height": 120, "transparencyMode": 1, "opacity": 200, "fadeOut": 1, "fadeStep": 2,
             "movie": "main.swf"}]})",
          exe);
  HWND shown = nullptr;
  // Recording the handle shows that the callback ran, so the form did appear before the fade ended
  // the run.
  const ProcessResult result = runTitle(exe, [&](HWND form) { shown = form; });
  ASSERT_FALSE(result.timedOut) << "the run went on after the fade had hidden the main form";
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(result.exitCode, 0u) << result.output;
}

// Wine shows tray icons in a window of its own, visible while it holds an icon.
bool wineTrayVisibleWithin(bool visible, int milliseconds) {
  // Checks at 0, 50, ... up to `milliseconds`, so 5000 gives 101 checks; it returns true as soon
  // as the tray's visibility matches `visible`.
  for (int waited = 0;; waited += 50) {
    HWND tray = ::FindWindowW(nullptr, L"Wine System Tray");
    if ((tray != nullptr && ::IsWindowVisible(tray)) == visible) return true;
    if (waited >= milliseconds) return false;
    ::Sleep(50);
  }
}

TEST_F(ProjectorStartup, TrayIconAskedForAtStartIsAddedAndRemovedAtTheEnd) {
  const std::wstring exe = titleDir_.file(L"tray.exe");
  package(R"({"title": "Tray", "trayIconAtStart": true, "forms": [{"name": "main", "caption": "Tray Caption",
             "visible": true, "width": 200, "height": 120, "movie": "main.swf"}]})",
          exe);
  // The tray window is shared with every program on the display, so the test needs it hidden
  // beforehand to credit the icon to this title.
  ASSERT_TRUE(wineTrayVisibleWithin(false, 5000)) << "another program's tray icon is showing";
  bool trayShown = false;
  // Checked while the form is still open, before WM_CLOSE is posted.
  const ProcessResult result = runTitle(exe, [&](HWND) { trayShown = wineTrayVisibleWithin(true, 5000); });
  ASSERT_FALSE(result.timedOut);
  EXPECT_TRUE(trayShown);
  // Checked after runProcess returned, when the title's process has already ended.
  EXPECT_TRUE(wineTrayVisibleWithin(false, 5000)) << "the icon outlived the title";
  EXPECT_EQ(result.exitCode, 0u) << result.output;
}

// A 24-bit bottom-up BMP of one colour.
std::vector<unsigned char> solidBitmap(int width, int height, COLORREF colour) {
  // Rows are padded to a multiple of 4 bytes: width 40 gives 120 bytes, while width 41 gives 123,
  // rounded up to 124.
  const int stride = (width * 3 + 3) & ~3;
  const int pixels = stride * height;
  // 54 bytes is the 14-byte file header plus the 40-byte info header. Zero filling leaves
  // compression, resolution, palette fields and row padding at 0.
  std::vector<unsigned char> bmp(54 + pixels, 0);
  // Writes a value little-endian, low byte first.
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // For 40 x 20, stride 120 gives 2400 pixel bytes and a file size of 2454.
  put32(2, static_cast<std::uint32_t>(bmp.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  // Planes (a 16-bit field) is 1 and bit count is 24; only their low bytes need writing.
  bmp[26] = 1;
  bmp[28] = 24;
  put32(34, static_cast<std::uint32_t>(pixels));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &bmp[54 + y * stride + x * 3];
      // Pixels are stored in blue, green, red order; a positive height puts the bottom row first.
      pixel[0] = GetBValue(colour);
      pixel[1] = GetGValue(colour);
      pixel[2] = GetRValue(colour);
    }
  }
  return bmp;
}

TEST_F(ProjectorStartup, PerPixelMainFormShowsTheSplashCentred) {
  const std::wstring exe = titleDir_.file(L"splash.exe");
  writeBinaryFile(sources_.file(L"splash.bmp"), solidBitmap(40, 20, RGB(0xC0, 0x30, 0x20)));
  package(R"({"title": "Splash", "showSplash": true, "splashWidth": 200, "splashHeight": 100,
             "splashDuration": 800, "splashImage": "splash.bmp",
             "forms": [{"name": "main", "caption": "Splash Caption", "visible": true, "width": 300, "height": 200,
                        "transparencyMode": 3, "movie": "main.swf"}]})",
          exe);
  RECT splash = {};
  COLORREF shown = CLR_INVALID;
  // Atomic because it is written in onStarted on the calling thread and read on the watcher
  // thread.
  std::atomic<DWORD> title{0};
  Watcher watcher([&] {
    // Up to 400 x 25 ms = 10 s of searching, plus the pixel wait once the splash is found; it
    // finds nothing until onStarted has stored the process id.
    for (int attempt = 0; attempt < 400; ++attempt) {
      // Only the title's own splash: other test programs show splashes too.
      HWND window = title != 0 ? findProcessWindow(title, L"KOVBREL3SPLASHWINDOW") : nullptr;
      if (window != nullptr) {
        ::GetWindowRect(window, &splash);
        // Samples (100, 50) from the splash's top-left, the middle of the 200 x 100 splash, where
        // the 40 x 20 bitmap must appear stretched.
        shown = screenPixelWhen({splash.left + 100, splash.top + 50}, RGB(0xC0, 0x30, 0x20));
        return;
      }
      ::Sleep(25);
    }
  });
  // The per-pixel form window (the frame, at opacity 0) exists before the splash; that the movie
  // comes after it is checked in process, where the order can be seen.
  const ProcessResult result = runTitle(exe, {}, [&](DWORD processId) { title = processId; });
  // splash and shown are plain variables written by the watcher, so they are read only after the
  // join.
  watcher.join();
  ASSERT_FALSE(result.timedOut);
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  // Centred means left = screenWidth / 2 - 200 / 2 and top = screenHeight / 2 - 100 / 2.
  EXPECT_EQ(splash.left, screenWidth / 2 - 100);
  EXPECT_EQ(splash.top, screenHeight / 2 - 50);
  EXPECT_EQ(splash.right - splash.left, 200);
  EXPECT_EQ(splash.bottom - splash.top, 100);
  EXPECT_EQ(shown, RGB(0xC0, 0x30, 0x20)) << "the splash bitmap, stretched, is on screen";
  EXPECT_EQ(result.exitCode, 0u) << result.output;
}

TEST_F(ProjectorStartup, LoadedModuleLibrariesAreUnloadedBeforeTheWorkingDirectoryGoes) {
  const std::wstring exe = titleDir_.file(L"modules.exe");
  writeBinaryFile(sources_.file(L"clipboard.kvx"), readBinaryFile(windowsPath(KOV_CLIPBOARD_KVX)));
  package(titleManifest("Modules", "\"runtimeModuleFiles\": [\"clipboard.kvx\", \"clipboard.kvx\"]"), exe);
  const ProcessResult result = runTitle(exe);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  expectNoWorkingDirectoryLeft();
}

// The side file goes into titleDir_, the child's working directory, next to a bare projector copy
// that has nothing packaged onto it.
TEST_F(ProjectorStartup, SideFileInTheCurrentDirectoryIsRead) {
  package(titleManifest("Side Title", "\"passwordRequired\": true, \"password\": \"x\""),
          titleDir_.file(L"~~~~,~b3.exe"), /*sideFile=*/true);
  const std::wstring exe = titleDir_.file(L"bare.exe");
  writeBinaryFile(exe, readBinaryFile(projectorExe()));

  std::atomic<bool> promptSeen{false};
  // Cancelling the prompt ends start-up with -1, which is the exit code expected below.
  Watcher watcher([&] {
    HWND prompt = waitForDialog(L"Side Title", L"Password:");
    if (!prompt) return;
    promptSeen = true;
    ::PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
  });
  const ProcessResult result = runTitle(exe);
  watcher.join();
  EXPECT_TRUE(promptSeen) << "no password prompt captioned with the side file's title";
  EXPECT_EQ(result.exitCode, kFailedStartup);
}

// Resource 135 replaced by damaged copies of the player library: start-up fails cleanly where the
// same title with the intact projector ends with 0.
TEST_F(ProjectorStartup, DamagedPlayerLibraryResourceFailsStartup) {
  package(titleManifest("Damaged Player", ""), titleDir_.file(L"~~~~,~b3.exe"), /*sideFile=*/true);
  const std::vector<unsigned char> player = readBinaryFile(windowsPath(KOV_PLAYER_CONTROL_FILE));
  // The size check keeps the 1024-byte slice below within the file.
  ASSERT_GT(player.size(), 4096u);
  std::vector<unsigned char> lyingHeader = player;
  lyingHeader[0x3C] = 0xF0;  // e_lfanew past the end
  lyingHeader[0x3F] = 0x7F;
  struct Row {
    const char* name;
    std::vector<unsigned char> resource;
  };
  const Row rows[] = {
      {"first kilobyte", {player.begin(), player.begin() + 1024}},
      {"first half", {player.begin(), player.begin() + player.size() / 2}},
      {"lying header", lyingHeader},
  };
  // Each row starts from a fresh projector copy at the same path, so no earlier row's resource
  // carries over; every run reads the one side file packaged above.
  for (const Row& row : rows) {
    const std::wstring exe = titleDir_.file(L"damaged.exe");
    ASSERT_TRUE(writeBinaryFile(exe, readBinaryFile(projectorExe()))) << row.name;
    // FALSE keeps the copy's other resources; only the named resource is replaced.
    HANDLE update = ::BeginUpdateResourceW(exe.c_str(), FALSE);
    ASSERT_NE(update, nullptr) << row.name;
    ASSERT_TRUE(::UpdateResourceW(update, L"BIN", MAKEINTRESOURCEW(135), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                  const_cast<unsigned char*>(row.resource.data()),
                                  static_cast<DWORD>(row.resource.size())))
        << row.name;
    ASSERT_TRUE(::EndUpdateResourceW(update, FALSE)) << row.name;
    const ProcessResult result = runTitle(exe);
    ASSERT_FALSE(result.timedOut) << row.name;
    EXPECT_EQ(result.exitCode, kFailedStartup) << row.name << "\n" << result.output;
  }
  // Same side file, same working directory: only the unmodified resource differs, so the damaged
  // resource alone explains the -1 results.
  const std::wstring intact = titleDir_.file(L"intact.exe");
  ASSERT_TRUE(writeBinaryFile(intact, readBinaryFile(projectorExe())));
  const ProcessResult result = runTitle(intact);
  EXPECT_EQ(result.exitCode, 0u) << "intact projector\n" << result.output;
}

struct PasswordCase {
  const char* name;
  // Expected exit code, and whether the password-incorrect message must appear.
  const wchar_t* typed;  // null: cancel the prompt
  DWORD exitCode;
  bool incorrectMessage;
};

// Used by googletest to print the parameter in failure messages, by name instead of raw bytes.
void PrintTo(const PasswordCase& row, std::ostream* out) { *out << row.name; }

class PasswordPrompt : public ProjectorStartup, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordPrompt, DecidesTheRun) {
  const PasswordCase& row = GetParam();
  const std::wstring exe = titleDir_.file(L"locked.exe");
  // Test programs run in parallel: each case's dialogs carry a caption of their own.
  const std::string title = std::string("Locked Title ") + row.name;
  // Widened byte by byte, which matches only because the case names are ASCII.
  const std::wstring caption(title.begin(), title.end());
  package(titleManifest(title, "\"passwordRequired\": true, \"password\": \"Open Sesame\""), exe);

  std::atomic<bool> promptSeen{false};
  std::atomic<bool> fieldMasked{false};
  std::atomic<bool> messageSeen{false};
  Watcher watcher([&] {
    HWND prompt = waitForDialog(caption, L"Password:");
    if (!prompt) return;
    promptSeen = true;
    // The dialog control with id 1000 is the field whose style is checked here and whose text is
    // set below.
    HWND field = ::GetDlgItem(prompt, 1000);
    fieldMasked = (::GetWindowLongW(field, GWL_STYLE) & ES_PASSWORD) != 0;
    if (row.typed == nullptr) {
      ::PostMessageW(prompt, WM_COMMAND, IDCANCEL, 0);
    } else {
      ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.typed));
      ::PostMessageW(prompt, WM_COMMAND, IDOK, 0);
    }
    // A short wait when no message is expected keeps the quiet cases from waiting the full 20 s,
    // while 1.5 s still gives a wrongly shown message a chance to be caught.
    HWND message = waitForDialog(caption, L"Password is incorrect!",
                                 std::chrono::milliseconds(row.incorrectMessage ? 20000 : 1500));
    if (message) {
      messageSeen = true;
      ::PostMessageW(message, WM_COMMAND, IDOK, 0);
    }
  });
  const ProcessResult result = runTitle(exe);
  watcher.join();
  ASSERT_FALSE(result.timedOut) << row.name;
  EXPECT_TRUE(promptSeen) << row.name;
  EXPECT_TRUE(fieldMasked) << row.name << ": the password field shows what is typed";
  EXPECT_EQ(messageSeen.load(), row.incorrectMessage) << row.name;
  EXPECT_EQ(result.exitCode, row.exitCode) << row.name;
  expectNoWorkingDirectoryLeft();
}

// The "wrong" case differs from the password only in letter case. The name generator turns each
// case name into the test name, so the names must stay plain identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordPrompt,
    testing::Values(PasswordCase{"cancelled", nullptr, kFailedStartup, false},
                    PasswordCase{"wrong", L"open sesame", kFailedStartup, true},
                    PasswordCase{"empty", L"", kFailedStartup, true},
                    PasswordCase{"correct", L"Open Sesame", 0, false}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// startMarker fills 8 bytes; the check only fails if those bytes appear contiguously somewhere in
// the projector image.
TEST(ProjectorImage, NeverHoldsTheStartMarkerInOnePiece) {
  const std::vector<unsigned char> image = readBinaryFile(projectorExe());
  ASSERT_GT(image.size(), 10000u);
  std::uint8_t marker[8];
  startMarker(marker);
  EXPECT_EQ(std::search(image.begin(), image.end(), marker, marker + 8), image.end());
}

// The resources the projector needs at run time, with the embedded files the build names.
TEST(ProjectorImage, CarriesItsIconDialogAndEmbeddedBinaries) {
  // Loaded as a data file, so resources can be looked up without running any of the image's code.
  HMODULE image = ::LoadLibraryExW(projectorExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(::FindResourceW(image, MAKEINTRESOURCEW(107), RT_GROUP_ICON), nullptr) << "icon 107";
  EXPECT_NE(::FindResourceW(image, MAKEINTRESOURCEW(150), RT_DIALOG), nullptr) << "dialog 150";
  const struct {
    int id;
    const char* file;
  } binaries[] = {{135, KOV_PLAYER_CONTROL_FILE}, {137, KOV_BRIDGE_MOVIE_FILE}, {140, KOV_KIOSK_LIBRARY_FILE}};
  for (const auto& binary : binaries) {
    HRSRC resource = ::FindResourceW(image, MAKEINTRESOURCEW(binary.id), L"BIN");
    ASSERT_NE(resource, nullptr) << "BIN " << binary.id;
    // Each embedded resource must match, byte for byte, the file the build names for its id.
    const auto* bytes = static_cast<const unsigned char*>(::LockResource(::LoadResource(image, resource)));
    const std::vector<unsigned char> embedded(bytes, bytes + ::SizeofResource(image, resource));
    EXPECT_EQ(embedded, readBinaryFile(windowsPath(binary.file))) << "BIN " << binary.id;
  }
  ::FreeLibrary(image);
}

}  // namespace
}  // namespace kov::e2e
