// Transparent rendering of control hosts under Wine, with our player control mapped from memory:
// the per-pixel alpha frames of a layered top-level host (composed values, repaints limited to
// the update rectangle, images recreated on resize, opacity), the child-window windowless path,
// and the frame snapshots of windowed and transparent hosts.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "player/host_protocol.h"
#include "win/scoped_handle.h"

namespace kov::test {
namespace {

namespace protocol = kov::player;

constexpr int kWidth = 200, kHeight = 160;

// Stage of kWidth x kHeight: an opaque red square, a 50 % white square, the rest left empty.
struct Probe {
  const char* what;
  POINT at;
  uint32_t layered;  // composed premultiplied pixel
};
const Probe kRed{"opaque red", {50, 50}, 0xFFFF0000};
const Probe kHalfWhite{"50 % white", {150, 50}, 0x80808080};
const Probe kEmpty{"untouched", {100, 130}, 0x00000000};
const Probe kProbes[] = {kRed, kHalfWhite, kEmpty};

std::string halfWhiteSquare() {
  return "var w = _root.createEmptyMovieClip('w', 2);\n"
         "w.beginFill(0xFFFFFF, 50); w.moveTo(110, 10); w.lineTo(190, 10); w.lineTo(190, 90);"
         " w.lineTo(110, 90); w.endFill();\n";
}

std::vector<uint8_t> stageMovie() {
  MovieSource source;
  source.width = kWidth;
  source.height = kHeight;
  source.script = filledRectangle(1, 10, 10, 90, 90, 0xFF0000) + halfWhiteSquare();
  return compileMovie(source);
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The frames a host reports through DEF_NOTIFY_FRAME_BITS, copied while they are delivered.
struct FrameRecorder {
  struct Frame {
    const uint32_t* bits = nullptr;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // bottom-up, as in the image
    uint32_t at(POINT p) const { return pixels[size_t(height - 1 - p.y) * width + p.x]; }
  };

  explicit FrameRecorder(HWND host) : host_(host) {
    listener_.onRecord = [this](NMHDR* record) {
      if (record->code != protocol::DEF_NOTIFY_FRAME_BITS) return;
      RECT client{};
      ::GetClientRect(host_, &client);
      Frame frame;
      frame.bits = static_cast<const uint32_t*>(reinterpret_cast<protocol::FrameBitsNotification*>(record)->bits);
      frame.width = client.right;
      frame.height = client.bottom;
      if (frame.bits) frame.pixels.assign(frame.bits, frame.bits + size_t(frame.width) * frame.height);
      frames.push_back(std::move(frame));
    };
    auto block = listener_.block();
    ::SendMessageW(host_, ::RegisterWindowMessageA(protocol::kSetEventListenerMessage), 0,
                   reinterpret_cast<LPARAM>(&block));
  }
  ~FrameRecorder() {
    protocol::EventListenerBlock none{nullptr, nullptr};
    ::SendMessageW(host_, ::RegisterWindowMessageA(protocol::kSetEventListenerMessage), 0,
                   reinterpret_cast<LPARAM>(&none));
  }
  FrameRecorder(const FrameRecorder&) = delete;
  FrameRecorder& operator=(const FrameRecorder&) = delete;

  // Repaints `area` (the whole client when null) alone, now, and returns how many frames that
  // reported.
  size_t repaint(const RECT* area) {
    const size_t before = frames.size();
    ::ValidateRect(host_, nullptr);
    ::InvalidateRect(host_, area, FALSE);
    ::UpdateWindow(host_);
    return frames.size() - before;
  }

  std::vector<Frame> frames;
  std::vector<Notification>& notifications() { return listener_.received; }

 private:
  HWND host_;
  ListenerRecorder listener_;
};

// Plays `movie` from a temporary file and waits for ready state 4 among the listener's
// notifications (a top-level host has no parent to tell).
bool play(const HostWindow& window, FrameRecorder& recorder, const std::vector<uint8_t>& movie) {
  auto flash = window.control();
  if (!flash) return false;
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  static int counter = 0;
  const std::wstring path = std::wstring(folder) + L"kov-transparency-" + std::to_wstring(::GetCurrentProcessId()) +
                            L"-" + std::to_wstring(++counter) + L".swf";
  win::ScopedFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (!file || !::WriteFile(file.get(), movie.data(), DWORD(movie.size()), &written, nullptr)) return false;
  file.reset();
  BSTR url = ::SysAllocString(path.c_str());
  const HRESULT hr = flash->put_Movie(url);
  ::SysFreeString(url);
  const bool ready = SUCCEEDED(hr) && pumpUntil([&] {
    for (const Notification& n : recorder.notifications()) {
      if (n.code == protocol::DEF_NOTIFY_READY_STATE_CHANGE && n.value == 4) return true;
    }
    return false;
  }, 20000);
  ::DeleteFileW(path.c_str());
  return ready;
}

// Moves a top-level window above the others and away from where other test programs sharing
// the display put theirs, so screen reads see it.
void placeApart(HWND window) {
  ::SetWindowPos(window, HWND_TOPMOST, 700, 480, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

HostOptions layeredHost() {
  HostOptions options;
  options.style = WS_VISIBLE;
  options.exStyle = WS_EX_LAYERED;
  options.withParent = false;
  options.width = kWidth;
  options.height = kHeight;
  return options;
}

HostOptions transparentChildHost() {
  HostOptions options;
  options.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | protocol::kHostStyleTransparent;
  options.width = kWidth;
  options.height = kHeight;
  return options;
}

// The movie keeps its pixel positions whatever the host's size.
void pinStage(const HostWindow& window) {
  auto flash = window.control();
  ASSERT_TRUE(flash);
  flash->put_ScaleMode(3);  // no scale
  flash->put_AlignMode(1 | 4);  // top left
}

// Pixels of a bitmap as 32-bit 0xAARRGGBB words, rows top-down.
std::vector<uint32_t> bitmapPixels(HBITMAP bitmap, int& width, int& height) {
  BITMAP info{};
  if (!::GetObjectW(bitmap, sizeof info, &info)) return {};
  width = info.bmWidth;
  height = info.bmHeight;
  BITMAPINFO request{};
  request.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> pixels(size_t(width) * height);
  HDC screen = ::GetDC(nullptr);
  const int rows = ::GetDIBits(screen, bitmap, 0, height, pixels.data(), &request, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  if (rows != height) return {};
  return pixels;
}

class TransparencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sharedPlayerLibrary() == nullptr) GTEST_FAIL() << "kovplayer.dll could not be mapped";
  }
  win::ScopedComInit com_;
};

TEST_F(TransparencyTest, LayeredHostComposesPremultipliedAlphaFromTheMovie) {
  HostWindow window(layeredHost());
  ASSERT_TRUE(window.host());
  placeApart(window.host());
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(play(window, recorder, stageMovie()));
  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  const auto& frame = recorder.frames.back();
  ASSERT_EQ(frame.width, kWidth);
  for (const Probe& probe : kProbes) EXPECT_EQ(hex(frame.at(probe.at)), hex(probe.layered)) << probe.what;
  // The layered image reaches the screen: covered pixels show, empty ones are cut out (Xvfb
  // has no compositor, so nothing is blended with what lies below).
  EXPECT_EQ(hex(uint32_t(screenPixelWhen(window.host(), kRed.at, 0xFF0000))), hex(0xFF0000)) << kRed.what;
}
// Wine applies SourceConstantAlpha when it puts the layered image on its window surface, and
// Xvfb shows that surface unblended: an opaque pixel appears with its colour scaled by the
// opacity.
TEST_F(TransparencyTest, OpacityIsTheConstantAlphaOfTheLayeredWindow) {
  HostWindow window(layeredHost());
  ASSERT_TRUE(window.host());
  placeApart(window.host());
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(play(window, recorder, stageMovie()));
  const struct {
    BYTE opacity;
    uint32_t red, halfWhite;  // on the screen
  } rows[] = {{255, 0xFF0000, 0x808080}, {128, 0x800000, 0x404040}, {64, 0x400000, 0x202020},
              {0, 0x000000, 0x000000}, {255, 0xFF0000, 0x808080}};
  for (const auto& row : rows) {
    ::SendMessageW(window.host(), protocol::DEF_MSG_PUT_OPACITY, 0, row.opacity);
    const size_t before = recorder.frames.size();
    ASSERT_TRUE(pumpUntil([&] { return recorder.frames.size() > before; }, 10000))
        << "opacity " << int(row.opacity) << " repaints the host";
    const struct {
      const Probe& probe;
      uint32_t rgb;
    } pixels[] = {{kRed, row.red}, {kHalfWhite, row.halfWhite}};
    for (const auto& pixel : pixels) {
      const auto matches = [&](long seen) {
        for (int shift : {0, 8, 16}) {
          if (std::abs(int((uint32_t(seen) >> shift) & 0xFF) - int((pixel.rgb >> shift) & 0xFF)) > 1) return false;
        }
        return seen >= 0;
      };
      const long got = screenPixelWhen(window.host(), pixel.probe.at, matches);
      ASSERT_GE(got, 0) << "opacity " << int(row.opacity) << ", " << pixel.probe.what;
      for (int shift : {0, 8, 16}) {
        EXPECT_NEAR(int((uint32_t(got) >> shift) & 0xFF), int((pixel.rgb >> shift) & 0xFF), 1)
            << "opacity " << int(row.opacity) << ", " << pixel.probe.what << ": screen " << hex(uint32_t(got));
      }
    }
  }
}

TEST_F(TransparencyTest, AClientTooLargeForItsImagesPaintsNothingUntilItShrinks) {
  HostWindow window(layeredHost());
  ASSERT_TRUE(window.host());
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(play(window, recorder, stageMovie()));
  pinStage(window);
  // Three 32-bit images of 20000 x 20000 do not fit in a 32-bit process.
  ASSERT_TRUE(::SetWindowPos(window.host(), nullptr, 0, 0, 20000, 20000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  RECT client{};
  ::GetClientRect(window.host(), &client);
  if (client.right < 20000) GTEST_SKIP() << "the window system limited the size to " << client.right;
  EXPECT_EQ(recorder.repaint(nullptr), 0u) << "no frame without images";
  ASSERT_TRUE(::SetWindowPos(window.host(), nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  for (const Probe& probe : kProbes) EXPECT_EQ(hex(recorder.frames.back().at(probe.at)), hex(probe.layered)) << probe.what;
}

TEST_F(TransparencyTest, RepaintOfASmallRectangleLeavesTheRestOfTheLayeredImage) {
  HostWindow window(layeredHost());
  ASSERT_TRUE(window.host());
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(play(window, recorder, stageMovie()));
  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  const std::vector<uint32_t> before = recorder.frames.back().pixels;
  ASSERT_EQ(hex(recorder.frames.back().at(kRed.at)), hex(kRed.layered));

  // The red square goes; only a small part of it is repainted.
  auto flash = window.control();
  BSTR target = ::SysAllocString(L"/r1");
  ASSERT_EQ(flash->TSetPropertyNum(target, 7, 0.0), S_OK);  // _visible
  ::SysFreeString(target);
  const RECT small{20, 20, 40, 30};
  ASSERT_EQ(recorder.repaint(&small), 1u);
  const auto& frame = recorder.frames.back();
  EXPECT_EQ(frame.bits, recorder.frames.front().bits) << "same cached output image";
  size_t changedOutside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const POINT p{x, y};
      const bool inside = ::PtInRect(&small, p);
      const uint32_t now = frame.at(p);
      if (inside) {
        ASSERT_EQ(hex(now), hex(0)) << "repainted pixel (" << x << ", " << y << ") shows the square gone";
      } else if (now != before[size_t(kHeight - 1 - y) * kWidth + x]) {
        ++changedOutside;
      }
    }
  }
  EXPECT_EQ(changedOutside, 0u) << "pixels outside the update rectangle keep the previous frame";
  EXPECT_EQ(hex(frame.at(kRed.at)), hex(kRed.layered)) << "outside the small rectangle";

  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  EXPECT_EQ(hex(recorder.frames.back().at(kRed.at)), hex(0)) << "a full repaint shows the square gone";
}

TEST_F(TransparencyTest, ResizingRecreatesTheImagesAndOtherwiseTheyAreKept) {
  HostWindow window(layeredHost());
  ASSERT_TRUE(window.host());
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(play(window, recorder, stageMovie()));
  pinStage(window);
  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  const uint32_t* first = recorder.frames[recorder.frames.size() - 2].bits;
  EXPECT_EQ(recorder.frames.back().bits, first) << "repaints at one size reuse the cached images";

  const struct {
    const char* what;
    int width, height;
  } rows[] = {{"larger", 260, 210}, {"smaller", 150, 100}, {"back to the first size", kWidth, kHeight}};
  for (const auto& row : rows) {
    ASSERT_TRUE(::SetWindowPos(window.host(), nullptr, 0, 0, row.width, row.height,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        << row.what;
    ASSERT_EQ(recorder.repaint(nullptr), 1u) << row.what;
    const auto& frame = recorder.frames.back();
    ASSERT_EQ(frame.width, row.width) << row.what;
    // The output image holds a frame of the new size.
    MEMORY_BASIC_INFORMATION memory{};
    ASSERT_NE(::VirtualQuery(frame.bits, &memory, sizeof memory), 0u) << row.what;
    const size_t available = size_t(static_cast<const char*>(memory.BaseAddress) + memory.RegionSize -
                                    reinterpret_cast<const char*>(frame.bits));
    EXPECT_GE(available, size_t(row.width) * row.height * 4) << row.what;
    // Both renderings were drawn at the new size: every probe inside the client composes right,
    // and so does the far corner.
    for (const Probe& probe : kProbes) {
      if (probe.at.x < row.width && probe.at.y < row.height) {
        EXPECT_EQ(hex(frame.at(probe.at)), hex(probe.layered)) << row.what << ", " << probe.what;
      }
    }
    EXPECT_EQ(hex(frame.at({row.width - 1, row.height - 1})), hex(0)) << row.what << ", far corner";
  }
}

TEST_F(TransparencyTest, ChildHostPaintsOverTheMovieBackgroundBetweenThePaintStages) {
  HostWindow window(transparentChildHost());
  ASSERT_TRUE(window.host());
  placeApart(window.parent());
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(window.playFile(stageMovie()));
  window.notifications().clear();
  ASSERT_EQ(recorder.repaint(nullptr), 1u);

  std::vector<std::pair<UINT, LONG>> paintEvents;
  for (const Notification& n : window.notifications()) {
    if (n.code == protocol::DEF_NOTIFY_PAINT_STAGE || n.code == protocol::DEF_NOTIFY_FRAME_BITS) {
      paintEvents.emplace_back(n.code, n.value);
    }
  }
  const std::vector<std::pair<UINT, LONG>> expected{{protocol::DEF_NOTIFY_PAINT_STAGE, 0},
                                                    {protocol::DEF_NOTIFY_FRAME_BITS, 0},
                                                    {protocol::DEF_NOTIFY_PAINT_STAGE, 1}};
  EXPECT_EQ(paintEvents, expected) << "parent notifications of one paint";

  const auto& frame = recorder.frames.back();
  const struct {
    const Probe& probe;
    uint32_t rgb;
  } rows[] = {{kEmpty, 0x3366CC}, {kRed, 0xFF0000}, {kHalfWhite, 0x99B2E5}};
  for (const auto& row : rows) {
    const uint32_t pixel = frame.at(row.probe.at);
    for (int shift : {0, 8, 16}) {
      const int got = int((pixel >> shift) & 0xFF), want = int((row.rgb >> shift) & 0xFF);
      EXPECT_NEAR(got, want, 2) << row.probe.what << ": frame pixel " << hex(pixel) << ", channel at bit " << shift;
    }
    EXPECT_EQ(hex(uint32_t(screenPixelWhen(window.host(), row.probe.at, long(pixel & 0xFFFFFF)))), hex(pixel & 0xFFFFFF))
        << row.probe.what << " on the screen";
  }
}

TEST_F(TransparencyTest, FrameSnapshotsOfWindowedAndTransparentHosts) {
  HostOptions windowed;
  windowed.width = kWidth;
  windowed.height = kHeight;
  const struct {
    const char* what;
    HostOptions options;
    bool premultiplied;
  } rows[] = {
      {"windowed child", windowed, false},
      {"transparent child", transparentChildHost(), true},
      {"layered top-level", layeredHost(), true},
  };
  for (const auto& row : rows) {
    HostWindow window(row.options);
    ASSERT_TRUE(window.host()) << row.what;
    FrameRecorder recorder(window.host());
    ASSERT_TRUE(play(window, recorder, stageMovie())) << row.what;
    pumpFor(50);
    HBITMAP bitmap = nullptr;
    ASSERT_NE(::SendMessageW(window.host(), protocol::DEF_MSG_GET_FRAME_BITMAP, 0, reinterpret_cast<LPARAM>(&bitmap)),
              0)
        << row.what;
    ASSERT_NE(bitmap, nullptr) << row.what;
    win::ScopedGdiObject owned(bitmap);
    BITMAP info{};
    ASSERT_NE(::GetObjectW(bitmap, sizeof info, &info), 0) << row.what;
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = bitmapPixels(bitmap, width, height);
    ASSERT_EQ(width, kWidth) << row.what;
    ASSERT_EQ(height, kHeight) << row.what;
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight) << row.what;
    auto at = [&](POINT p) { return pixels[size_t(p.y) * width + p.x]; };
    if (row.premultiplied) {
      EXPECT_EQ(info.bmBitsPixel, 32) << row.what;
      for (const Probe& probe : kProbes) EXPECT_EQ(hex(at(probe.at)), hex(probe.layered)) << row.what << ", " << probe.what;
    } else {
      EXPECT_EQ(hex(at(kRed.at) & 0xFFFFFF), hex(0xFF0000)) << row.what << ", " << kRed.what;
      EXPECT_EQ(hex(at(kEmpty.at) & 0xFFFFFF), hex(0x3366CC)) << row.what << ", the stage background";
    }
  }
}

}  // namespace
}  // namespace kov::test
