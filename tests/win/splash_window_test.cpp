// The splash under Wine: placement, the image stretched over the window, the wait inside the
// per-pixel main form's creation ending with both closing events in its movie (read from the
// control's trace), and the inputs and situations that show no splash or end the wait early.
#include "app/splash_window.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "host_fixture.h"
#include "package/blob_packing.h"
#include "package/project.h"
#include "temp_directory.h"
#include "trace_reader.h"

namespace kov::test {
namespace {

using app::SplashWindow;

const std::string kSplashClosedCall = "onSplashClosed!}}v{}!";
const std::string kSplashClosedRecord =
    "kov.__dispatchEvent!}}v{}!SplashClosed!}}v{}!Application!}}v{}!!}}v{}!status<{x}>true";

void putU16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Colours 0xRRGGBB of the four quadrants of an image.
struct Quadrants {
  std::uint32_t topLeft = 0xFF0000, topRight = 0x00FF00, bottomLeft = 0x0000FF, bottomRight = 0xFFFF00;
};

// An uncompressed BMP file of 24 or 32 bits per pixel, its rows stored bottom-up unless `topDown`.
Bytes quadrantBmp(int width, int height, int bits, bool topDown, const Quadrants& colours = {}) {
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t pixelOffset = 54;
  Bytes bmp(pixelOffset + stride * height, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  putU32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
  putU32(bmp, 10, pixelOffset);
  putU32(bmp, 14, 40);
  putU32(bmp, 18, static_cast<std::uint32_t>(width));
  putU32(bmp, 22, static_cast<std::uint32_t>(topDown ? -height : height));
  putU16(bmp, 26, 1);
  putU16(bmp, 28, static_cast<std::uint16_t>(bits));
  for (int y = 0; y < height; ++y) {
    const std::size_t row = pixelOffset + stride * (topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const bool top = y < height / 2, left = x < width / 2;
      const std::uint32_t rgb = top ? (left ? colours.topLeft : colours.topRight)
                                    : (left ? colours.bottomLeft : colours.bottomRight);
      std::uint8_t* pixel = &bmp[row + static_cast<std::size_t>(x) * (bits / 8)];
      pixel[0] = static_cast<std::uint8_t>(rgb);
      pixel[1] = static_cast<std::uint8_t>(rgb >> 8);
      pixel[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  return bmp;
}

Project splashProject(const Bytes& image, std::uint32_t width, std::uint32_t height, std::uint32_t duration) {
  Project project;
  project.showSplash = true;
  project.splashWidth = width;
  project.splashHeight = height;
  project.splashDuration = duration;
  if (auto packed = makePackedBlob(image, BlobGroup::Splash)) project.splashImage = *packed;
  return project;
}

BOOL CALLBACK takeSplashWindow(HWND window, LPARAM result) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  if (std::wcscmp(name, app::kSplashWindowClass) != 0) return TRUE;
  *reinterpret_cast<HWND*>(result) = window;
  return FALSE;
}

// A splash window of this thread; other test programs may show splashes of their own meanwhile.
HWND findSplashWindow() {
  HWND found = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &takeSplashWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Thread timers with a callback run from any message pump of this thread, including the
// splash's own wait. One action at a time.
std::function<void()> gTimerAction;
void CALLBACK runTimerAction(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  const std::function<void()> action = gTimerAction;  // the action may arm the next one
  if (action) action();
}
UINT_PTR after(UINT ms, std::function<void()> action) {
  gTimerAction = std::move(action);
  return ::SetTimer(nullptr, 0, ms, &runTimerAction);
}

class SplashWindowTest : public FormTest {
 protected:
  void SetUp() override {
    ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", folder_.file(L"trace.jsonl").c_str());
    FormTest::SetUp();
  }
  void TearDown() override {
    gTimerAction = nullptr;
    ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", nullptr);
  }

  // The main form created on the per-pixel path, whose creation runs the splash phase.
  std::unique_ptr<forms::Form> mainFormWithSplash(const Project& project) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    auto form = std::make_unique<forms::Form>(*sharedPlayerLibrary(), instance, 0);
    form->showSplash = [this, &project, instance](forms::Form& f) {
      hostVisibleDuringSplash_ = ::IsWindowVisible(f.host) != FALSE;
      app::showSplash(splash_, project, f, instance);
    };
    if (!form->createWindow(instance, 60, 80, 400, 300, formSettings(3), nullptr, false, false)) {
      ADD_FAILURE() << "createWindow failed, error " << ::GetLastError();
      return nullptr;
    }
    return form;
  }

  // Every text the movie received (call-variable values and CallFunction requests) except focus
  // events: showing and hiding the splash moves activation, which the form reports on its own.
  std::vector<std::string> events() {
    std::vector<std::string> texts;
    for (const TraceEntry& entry : readTrace(folder_.file(L"trace.jsonl"))) {
      if (entry.kind != "call") continue;
      std::string text;
      if (entry.name == "SetVariable" && entry.args.size() == 2 && entry.args[0] == "kov.__callFunction") {
        text = entry.args[1];
      } else if (entry.name == "CallFunction" && entry.args.size() == 1) {
        text = entry.args[0];
      }
      if (!text.empty() && text.find("ChangeFocus") == std::string::npos) texts.push_back(text);
    }
    return texts;
  }

  SplashWindow splash_;
  bool hostVisibleDuringSplash_ = true;

 private:
  TempDirectory folder_{L"kov-splash"};
};

TEST(SplashPlacement, CentresWithEachHalfTruncatedBeforeTheSubtraction) {
  struct Row {
    int screenWidth, screenHeight, width, height, x, y;
  };
  const Row rows[] = {
      {1024, 768, 300, 200, 362, 284},
      {1024, 768, 301, 201, 362, 284},   // (1024 - 301) / 2 would give 361
      {1023, 767, 300, 200, 361, 283},
      {1024, 768, 1024, 768, 0, 0},
      {800, 600, 1001, 701, -100, -50},  // larger than the screen: off its top-left
  };
  for (const Row& row : rows) {
    const app::SplashPlacement at =
        app::centredSplashPlacement(row.screenWidth, row.screenHeight, row.width, row.height);
    EXPECT_EQ(at.x, row.x) << row.width << "x" << row.height << " on " << row.screenWidth << "x" << row.screenHeight;
    EXPECT_EQ(at.y, row.y) << row.width << "x" << row.height << " on " << row.screenWidth << "x" << row.screenHeight;
  }
}

TEST_F(SplashWindowTest, TheWholeImageIsStretchedOverTheWholeWindow) {
  struct Row {
    const char* name;
    int width, height, bits;
    bool topDown;
  };
  // Rows after the first also show that a later splash of the process reuses the window class.
  const Row rows[] = {
      {"24-bit, larger than the window", 600, 400, 24, false},
      {"24-bit top-down, larger than the window", 600, 400, 24, true},
      {"32-bit, larger than the window", 601, 399, 32, false},
      {"24-bit, smaller than the window", 30, 20, 24, false},
  };
  const Quadrants colours;
  const struct {
    POINT at;
    long rgb;
  } probes[] = {{{75, 50}, static_cast<long>(colours.topLeft)},
                {{225, 50}, static_cast<long>(colours.topRight)},
                {{75, 150}, static_cast<long>(colours.bottomLeft)},
                {{225, 150}, static_cast<long>(colours.bottomRight)}};
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (const Row& row : rows) {
    SplashWindow splash;
    ASSERT_TRUE(splash.show(quadrantBmp(row.width, row.height, row.bits, row.topDown), 60000, nullptr, instance, 362,
                            284, 300, 200, nullptr))
        << row.name << ", error " << ::GetLastError();
    const HWND window = splash.window();
    ASSERT_NE(window, nullptr) << row.name;
    EXPECT_EQ(windowRect(window).left, 362) << row.name;
    EXPECT_EQ(clientRect(window).right, 300) << row.name;
    EXPECT_EQ(clientRect(window).bottom, 200) << row.name;
    for (const auto& probe : probes) {
      EXPECT_EQ(screenPixelWhen(window, probe.at, probe.rgb), probe.rgb)
          << row.name << " at " << probe.at.x << "," << probe.at.y;
    }
    splash.destroy();
    EXPECT_FALSE(::IsWindow(window)) << row.name;
    EXPECT_EQ(splash.window(), nullptr) << row.name;
  }
}

TEST_F(SplashWindowTest, ImagesGdiCannotTakeWithTheBareHeaderShowNothing) {
  struct Row {
    const char* name;
    std::function<void(Bytes&)> spoil;
  };
  const Row rows[] = {
      {"not a BMP", [](Bytes& b) { b[0] = 'X'; }},
      {"shorter than its headers", [](Bytes& b) { b.resize(50); }},
      {"pixel data cut short", [](Bytes& b) { b.pop_back(); }},
      {"pixel offset past the end", [](Bytes& b) { putU32(b, 10, 0xFFFFFFF0u); }},
      {"pixel offset inside the headers", [](Bytes& b) { putU32(b, 10, 20); }},
      {"core header", [](Bytes& b) { putU32(b, 14, 12); }},
      {"8 bits per pixel needs a colour table", [](Bytes& b) { putU16(b, 28, 8); }},
      {"bit-field masks", [](Bytes& b) { putU32(b, 30, BI_BITFIELDS); }},
      {"run-length compressed", [](Bytes& b) { putU32(b, 30, BI_RLE8); }},
      {"zero width", [](Bytes& b) { putU32(b, 18, 0); }},
      {"zero height", [](Bytes& b) { putU32(b, 22, 0); }},
      {"width that overflows the row size", [](Bytes& b) { putU32(b, 18, 0x7FFFFFFF); }},
      {"height of INT_MIN", [](Bytes& b) { putU32(b, 22, 0x80000000u); }},
  };
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  for (const Row& row : rows) {
    Bytes bmp = quadrantBmp(8, 8, 24, false);
    row.spoil(bmp);
    SplashWindow splash;
    EXPECT_FALSE(splash.show(bmp, 0, nullptr, instance, 10, 10, 50, 50, nullptr)) << row.name;
    EXPECT_EQ(splash.window(), nullptr) << row.name;
    EXPECT_EQ(findSplashWindow(), nullptr) << row.name;
  }
  SplashWindow splash;
  EXPECT_TRUE(splash.show(quadrantBmp(8, 8, 24, false), 0, nullptr, instance, 10, 10, 50, 50, nullptr))
      << "the unspoilt image";
}

TEST_F(SplashWindowTest, MainFormCreationWaitsForTheSplashCentredOverItAndItsMovieHearsItClose) {
  const std::uint32_t duration = 300;
  const Project project = splashProject(quadrantBmp(64, 48, 24, false), 300, 200, duration);
  struct Seen {
    HWND window = nullptr, owner = nullptr;
    RECT rect = {};
    bool visible = false, topmost = false;
    LONG_PTR style = 0;
  } seen;
  std::function<void()> look;
  look = [&] {
    seen.window = findSplashWindow();
    if (seen.window == nullptr) {
      after(10, look);
      return;
    }
    seen.owner = ::GetWindow(seen.window, GW_OWNER);
    seen.rect = windowRect(seen.window);
    seen.visible = ::IsWindowVisible(seen.window);
    seen.topmost = ::GetWindowLongPtrW(seen.window, GWL_EXSTYLE) & WS_EX_TOPMOST;
    seen.style = ::GetWindowLongPtrW(seen.window, GWL_STYLE);
  };
  after(60, look);
  const DWORD start = ::timeGetTime();
  auto form = mainFormWithSplash(project);
  const DWORD waited = ::timeGetTime() - start;
  ASSERT_TRUE(form);

  ASSERT_NE(seen.window, nullptr) << "no splash window while the form was being created";
  const app::SplashPlacement at = app::centredSplashPlacement(::GetSystemMetrics(SM_CXSCREEN),
                                                              ::GetSystemMetrics(SM_CYSCREEN), 300, 200);
  EXPECT_EQ(seen.rect.left, at.x);
  EXPECT_EQ(seen.rect.top, at.y);
  EXPECT_EQ(seen.rect.right - seen.rect.left, 300);
  EXPECT_EQ(seen.rect.bottom - seen.rect.top, 200);
  EXPECT_EQ(seen.owner, form->window);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.topmost);
  EXPECT_EQ(seen.style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
  EXPECT_FALSE(hostVisibleDuringSplash_) << "the splash comes before the movie's host is shown";

  EXPECT_GT(waited, duration) << "creation returned before the splash's duration had passed";
  EXPECT_EQ(events(), (std::vector<std::string>{kSplashClosedCall, kSplashClosedRecord}));
  EXPECT_FALSE(::IsWindow(seen.window)) << "the splash is destroyed before creation goes on";
  EXPECT_EQ(splash_.window(), nullptr);
  EXPECT_FALSE(splash_.closed()) << "destroy clears closed";
  EXPECT_TRUE(::IsWindowVisible(form->host));
}

TEST_F(SplashWindowTest, DurationZeroClosesAtTheFirstTickWithBothEventsInOrder) {
  auto form = createForm(formSettings(), 0);
  ASSERT_TRUE(form);
  const std::size_t before = events().size();
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  ASSERT_TRUE(splash_.show(quadrantBmp(16, 16, 24, false), 0, form->window, instance, 100, 100, 64, 64, form.get()));
  EXPECT_FALSE(splash_.closed()) << "nothing closes before the first tick";
  EXPECT_TRUE(::IsWindowVisible(splash_.window()));
  ASSERT_TRUE(pumpUntil([&] { return splash_.closed(); }, 2000));
  EXPECT_FALSE(::IsWindowVisible(splash_.window())) << "hidden once closed";
  const std::vector<std::string> all = events();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
            (std::vector<std::string>{kSplashClosedCall, kSplashClosedRecord}));
  pumpFor(100);
  EXPECT_EQ(events().size(), all.size()) << "the timer stopped: no second closing";
}

TEST_F(SplashWindowTest, ProjectsWithoutAUsableSplashImageShowNoSplashAndReturnAtOnce) {
  struct Row {
    const char* name;
    std::function<void(Project&)> change;
  };
  const Row rows[] = {
      {"showSplash false", [](Project& p) { p.showSplash = false; }},
      {"no image", [](Project& p) { p.splashImage = PackedBlob{}; }},
      {"image that does not inflate", [](Project& p) { p.splashImage.stored.assign(40, 0x5A); }},
      {"inflates past its stated size", [](Project& p) { p.splashImage.unpackedSize /= 2; }},
      {"not a BMP", [](Project& p) { p.splashImage = *makePackedBlob(Bytes(200, 'X'), BlobGroup::Splash); }},
  };
  auto form = createForm(formSettings(), 0);
  ASSERT_TRUE(form);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const std::size_t before = events().size();
  for (const Row& row : rows) {
    // A splash shown by mistake would hold showSplash for its 2 s and then raise its events.
    Project project = splashProject(quadrantBmp(16, 16, 24, false), 64, 64, 2000);
    row.change(project);
    HWND created = nullptr;
    after(1, [&] { created = findSplashWindow(); });
    EXPECT_TRUE(app::showSplash(splash_, project, *form, instance)) << row.name;
    pumpFor(30);
    EXPECT_EQ(created, nullptr) << row.name;
    EXPECT_EQ(events().size(), before) << row.name;
  }
}

TEST_F(SplashWindowTest, TheWaitEndsWhenTheProcessQuitsOrTheSplashWindowIsDestroyed) {
  auto form = createForm(formSettings(), 0);
  ASSERT_TRUE(form);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const Project project = splashProject(quadrantBmp(16, 16, 24, false), 64, 64, 3000);
  const std::size_t before = events().size();
  MSG message;

  after(40, [] { ::PostQuitMessage(7); });
  EXPECT_TRUE(app::showSplash(splash_, project, *form, instance));
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT is posted again";
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(findSplashWindow(), nullptr);

  // Destroyed from outside, the splash can never close; a late WM_QUIT would end a wait that
  // missed it.
  UINT_PTR lateQuit = 0;
  after(40, [&lateQuit] {
    ::DestroyWindow(findSplashWindow());
    lateQuit = after(2500, [] { ::PostQuitMessage(8); });
  });
  EXPECT_TRUE(app::showSplash(splash_, project, *form, instance));
  EXPECT_FALSE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
      << "the wait went on after the splash window was gone";
  EXPECT_EQ(events().size(), before) << "a splash that did not close raises nothing";
  ::KillTimer(nullptr, lateQuit);
}

}  // namespace
}  // namespace kov::test
