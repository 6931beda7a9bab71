// The windowless painter in a window of the test's own, drawing the view of a control hosted by
// a control host: the call it makes to UpdateLayeredWindow, and the opaque path of top-level
// windows on a system without UpdateLayeredWindow.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "player/control_notifications.h"
#include "player/host_protocol.h"
#include "player/windowless_painting.h"
#include "win/com_ptr.h"
#include "win/scoped_handle.h"

namespace kov::test {
namespace {

namespace protocol = kov::player;
using player::WindowlessPainter;

constexpr int kWidth = 200, kHeight = 160;

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::vector<uint8_t> redSquareMovie() {
  MovieSource source;
  source.width = kWidth;
  source.height = kHeight;
  source.script = filledRectangle(1, 10, 10, 90, 90, 0xFF0000);
  return compileMovie(source);
}

// A window whose WM_PAINT is the painter's, drawing `view`; it answers the background-colour
// message from the control host that owns the view.
struct PaintedWindow {
  PaintedWindow(WindowlessPainter& painter, IViewObject* view, HWND controlHost, DWORD style, DWORD exStyle)
      : painter(painter), view(view), controlHost(controlHost) {
    static const ATOM atom = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = &PaintedWindow::procedure;
      windowClass.hInstance = ::GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"KovPainterTestWindow";
      return ::RegisterClassExW(&windowClass);
    }();
    window.reset(::CreateWindowExW(exStyle | WS_EX_TOPMOST, MAKEINTATOM(atom), L"", style, 700, 480, kWidth, kHeight,
                                   nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    if (!window) return;
    ::SetWindowLongPtrW(window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    notifications = std::make_unique<protocol::ControlNotifications>(window.get());
    notifications->setListener(&ListenerRecorder::listener, &recorder);
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PaintedWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
      if (message == WM_PAINT) {
        const RECT position{0, 0, kWidth, kHeight};
        return self->painter.paint(window, self->view, position, self->opacity, *self->notifications);
      }
      if (message == WM_ERASEBKGND) return 1;
      if (message == protocol::DEF_MSG_GET_BACKGROUND_COLOR) return ::SendMessageW(self->controlHost, message, wParam, lParam);
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }

  void repaint() {
    ::InvalidateRect(window.get(), nullptr, FALSE);
    ::UpdateWindow(window.get());
  }

  WindowlessPainter& painter;
  IViewObject* view;
  HWND controlHost;
  BYTE opacity = 255;
  ListenerRecorder recorder;
  std::unique_ptr<protocol::ControlNotifications> notifications;
  win::ScopedWindow window;
};

// What the painter passed to UpdateLayeredWindow, read while the call runs.
struct LayeredCall {
  int calls = 0;
  HWND window = nullptr;
  bool screenDc = false;  // the destination is a display DC
  POINT position{-1, -1};
  SIZE size{-1, -1};
  POINT source{-1, -1};
  COLORREF key = 0xFFFFFFFF;
  BLENDFUNCTION blend{};
  DWORD flags = 0;
  const void* sourceBits = nullptr;  // pixels of the bitmap selected into the source DC
  BOOL result = FALSE;
};
LayeredCall g_layered;

BOOL WINAPI recordUpdateLayeredWindow(HWND window, HDC destination, POINT* position, SIZE* size, HDC source,
                                      POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
  LayeredCall& call = g_layered;
  ++call.calls;
  call.window = window;
  call.screenDc = destination && ::GetDeviceCaps(destination, TECHNOLOGY) == DT_RASDISPLAY &&
                  ::GetObjectType(destination) == OBJ_DC;
  if (position) call.position = *position;
  if (size) call.size = *size;
  if (sourcePoint) call.source = *sourcePoint;
  call.key = key;
  if (blend) call.blend = *blend;
  call.flags = flags;
  DIBSECTION section{};
  if (source && ::GetObjectW(::GetCurrentObject(source, OBJ_BITMAP), sizeof section, &section) == sizeof section) {
    call.sourceBits = section.dsBm.bmBits;
  }
  call.result = ::UpdateLayeredWindow(window, destination, position, size, source, sourcePoint, key, blend, flags);
  return call.result;
}

class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sharedPlayerLibrary() == nullptr) GTEST_FAIL() << "kovplayer.dll could not be mapped";
    HostOptions options;
    options.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | protocol::kHostStyleTransparent;
    options.width = kWidth;
    options.height = kHeight;
    host_ = std::make_unique<HostWindow>(options);
    ASSERT_TRUE(host_->host());
    ASSERT_TRUE(host_->playFile(redSquareMovie()));
    ASSERT_EQ(host_->queryInterface(IID_IViewObject, reinterpret_cast<void**>(view_.GetAddressOf())), S_OK);
  }
  void TearDown() override {
    view_.Reset();
    host_.reset();
  }

  win::ScopedComInit com_;
  std::unique_ptr<HostWindow> host_;
  win::ComPtr<IViewObject> view_;
};

TEST_F(PainterTest, LayeredFramesReachUpdateLayeredWindowWithPositionSizeAndOpacity) {
  WindowlessPainter painter(&recordUpdateLayeredWindow);
  PaintedWindow painted(painter, view_.Get(), host_->host(), WS_POPUP | WS_VISIBLE, WS_EX_LAYERED);
  ASSERT_TRUE(painted.window);
  const struct {
    BYTE opacity;
    POINT at;
  } rows[] = {{255, {700, 480}}, {77, {650, 420}}, {0, {710, 500}}};
  for (const auto& row : rows) {
    ::SetWindowPos(painted.window.get(), nullptr, row.at.x, row.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    painted.opacity = row.opacity;
    painted.recorder.received.clear();
    const void* frameBits = nullptr;
    painted.recorder.onRecord = [&](NMHDR* record) {
      if (record->code == protocol::DEF_NOTIFY_FRAME_BITS) {
        frameBits = reinterpret_cast<protocol::FrameBitsNotification*>(record)->bits;
      }
    };
    g_layered = {};
    painted.repaint();
    painted.recorder.onRecord = nullptr;
    const std::string what = "opacity " + std::to_string(row.opacity);
    ASSERT_EQ(g_layered.calls, 1) << what;
    EXPECT_EQ(g_layered.window, painted.window.get()) << what;
    EXPECT_TRUE(g_layered.screenDc) << what;
    EXPECT_EQ(g_layered.position.x, row.at.x) << what;
    EXPECT_EQ(g_layered.position.y, row.at.y) << what;
    EXPECT_EQ(g_layered.size.cx, kWidth) << what;
    EXPECT_EQ(g_layered.size.cy, kHeight) << what;
    EXPECT_EQ(g_layered.source.x, 0) << what;
    EXPECT_EQ(g_layered.source.y, 0) << what;
    EXPECT_EQ(g_layered.key, 0u) << what;
    EXPECT_EQ(g_layered.blend.BlendOp, AC_SRC_OVER) << what;
    EXPECT_EQ(g_layered.blend.BlendFlags, 0) << what;
    EXPECT_EQ(g_layered.blend.SourceConstantAlpha, row.opacity) << what;
    EXPECT_EQ(g_layered.blend.AlphaFormat, AC_SRC_ALPHA) << what;
    EXPECT_EQ(g_layered.flags, DWORD(ULW_ALPHA)) << what;
    EXPECT_TRUE(g_layered.result) << what;
    // The source is the composed image the frame notification announced.
    ASSERT_NE(frameBits, nullptr) << what;
    EXPECT_EQ(g_layered.sourceBits, frameBits) << what;
    for (const Notification& n : painted.recorder.received) {
      EXPECT_NE(n.code, UINT(protocol::DEF_NOTIFY_PAINT_STAGE)) << what << ": layered frames have no paint stages";
    }
  }
}

TEST_F(PainterTest, WithoutUpdateLayeredWindowATopLevelWindowPaintsOverTheBackground) {
  WindowlessPainter painter(nullptr);
  PaintedWindow painted(painter, view_.Get(), host_->host(), WS_POPUP | WS_VISIBLE, 0);
  ASSERT_TRUE(painted.window);
  painted.repaint();
  std::vector<std::pair<UINT, LONG>> events;
  for (const Notification& n : painted.recorder.received) events.emplace_back(n.code, n.value);
  const std::vector<std::pair<UINT, LONG>> expected{{protocol::DEF_NOTIFY_PAINT_STAGE, 0},
                                                    {protocol::DEF_NOTIFY_PAINT_STAGE, 1}};
  EXPECT_EQ(events, expected);
  const struct {
    const char* what;
    POINT at;
    long rgb;
  } rows[] = {{"the movie's background", {150, 130}, 0x3366CC}, {"the red square", {50, 50}, 0xFF0000}};
  for (const auto& row : rows) {
    EXPECT_EQ(hex(uint32_t(screenPixelWhen(painted.window.get(), row.at, row.rgb))), hex(uint32_t(row.rgb))) << row.what;
  }
}

}  // namespace
}  // namespace kov::test
