// Transparent rendering of control hosts under Wine, with our player control mapped from memory:
// the per-pixel alpha frames of a layered top-level host (composed values, repaints limited to
// the update rectangle, images recreated on resize, opacity), the child-window windowless path,
// and the frame snapshots of windowed and transparent hosts.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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
  });
  ::DeleteFileW(path.c_str());
  return ready;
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
  FrameRecorder recorder(window.host());
  ASSERT_TRUE(play(window, recorder, stageMovie()));
  ASSERT_EQ(recorder.repaint(nullptr), 1u);
  const auto& frame = recorder.frames.back();
  ASSERT_EQ(frame.width, kWidth);
  for (const Probe& probe : kProbes) EXPECT_EQ(hex(frame.at(probe.at)), hex(probe.layered)) << probe.what;
  // The layered image reaches the screen: covered pixels show, empty ones are cut out (Xvfb
  // has no compositor, so nothing is blended with what lies below).
  EXPECT_EQ(hex(uint32_t(screenPixel(window.host(), kRed.at))), hex(0xFF0000)) << kRed.what;
}
// Other tests follow once the first one runs.

}  // namespace
}  // namespace kov::test
