#include "player/windowless_painting.h"

#include "player/control_notifications.h"
#include "player/host_protocol.h"
#include "player/layered_composition.h"

namespace kov::player {
namespace {

using win::ScopedDc;
using win::ScopedGdiObject;
using win::ScopedSelection;

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kBlack = 0x00000000;

// The movie's background 0xRRGGBB as a brush colour: lowest and third bytes swapped, top byte
// kept.
COLORREF backgroundColour(HWND host) {
  ValueBlock block{0, E_FAIL};
  ::SendMessageW(host, DEF_MSG_GET_BACKGROUND_COLOR, 0, reinterpret_cast<LPARAM>(&block));
  const DWORD rgb = static_cast<DWORD>(block.value);
  return (rgb & 0xFF00FF00u) | ((rgb & 0xFFu) << 16) | ((rgb >> 16) & 0xFFu);
}

bool fill(HDC dc, const RECT& area, COLORREF colour) {
  ScopedGdiObject brush(::CreateSolidBrush(colour));
  if (!brush) return false;
  ::FillRect(dc, &area, static_cast<HBRUSH>(brush.get()));
  return true;
}

void draw(IViewObject* view, HDC dc, const RECT& bounds) {
  const RECTL rect{bounds.left, bounds.top, bounds.right, bounds.bottom};
  view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &rect, nullptr, nullptr, 0);
  ::GdiFlush();
}

int widthOf(const RECT& r) { return r.right - r.left; }
int heightOf(const RECT& r) { return r.bottom - r.top; }

// BeginPaint/EndPaint for one WM_PAINT.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
  ~PaintScope() {
    if (dc_) ::EndPaint(window_, &paint_);
  }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

}  // namespace

WindowlessPainter::WindowlessPainter() {
  if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
    // Through void (*)() so the cast from FARPROC does not warn.
    updateLayeredWindow_ = reinterpret_cast<UpdateLayeredWindowFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(user32, "UpdateLayeredWindow")));
  }
}

WindowlessPainter::WindowlessPainter(UpdateLayeredWindowFunction updateLayeredWindow)
    : updateLayeredWindow_(updateLayeredWindow) {}

WindowlessPainter::~WindowlessPainter() = default;

WindowlessPainter::FrameImage WindowlessPainter::createFrameImage(int width, int height) {
  FrameImage image;
  if (width <= 0 || height <= 0) return image;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  image.bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (image.bitmap && bits) image.bits = static_cast<std::uint32_t*>(bits);
  else image.bitmap.reset();
  return image;
}

void WindowlessPainter::dropFrameCache() {
  output_ = {};
  white_ = {};
  black_ = {};
  cacheWidth_ = cacheHeight_ = 0;
}

bool WindowlessPainter::prepareFrameCache(int width, int height, bool layered) {
  if (width != cacheWidth_ || height != cacheHeight_) {
    dropFrameCache();
    cacheWidth_ = width;
    cacheHeight_ = height;
  }
  FrameImage* needed[] = {&output_, &white_, &black_};
  for (FrameImage* image : needed) {
    if (image != &output_ && !layered) break;
    if (!*image) *image = createFrameImage(width, height);
    if (!*image) {
      dropFrameCache();
      return false;
    }
  }
  return true;
}

LRESULT WindowlessPainter::paint(HWND host, IViewObject* view, const RECT& position, BYTE opacity,
                                 ControlNotifications& notifications) {
  if (!view) {
    PaintScope validate(host);
    return 0;
  }
  if (::GetWindowLongW(host, GWL_STYLE) & WS_CHILD) return paintChild(host, view, position, notifications);
  if (!updateLayeredWindow_) return paintOpaqueTopLevel(host, view, position, notifications);
  return paintLayered(host, view, opacity, notifications);
}

LRESULT WindowlessPainter::paintChild(HWND host, IViewObject* view, const RECT& position,
                                      ControlNotifications& notifications) {
  PaintScope paint(host);
  if (!paint.dc()) return 0;
  RECT client{};
  ::GetClientRect(host, &client);
  if (!prepareFrameCache(widthOf(client), heightOf(client), false)) return 0;
  ScopedDc memory(::CreateCompatibleDC(paint.dc()));
  if (!memory) return 0;
  ScopedSelection selection(memory.get(), output_.bitmap.get());
  fill(memory.get(), client, backgroundColour(host));
  notifications.paintStage(memory.get(), 0);
  draw(view, memory.get(), position);
  notifications.frameBits(output_.bits);
  notifications.paintStage(memory.get(), 1);
  ::BitBlt(paint.dc(), 0, 0, widthOf(client), heightOf(client), memory.get(), 0, 0, SRCCOPY);
  return 0;
}

LRESULT WindowlessPainter::paintOpaqueTopLevel(HWND host, IViewObject* view, const RECT& position,
                                               ControlNotifications& notifications) {
  PaintScope paint(host);
  if (!paint.dc()) return 0;
  RECT client{};
  ::GetClientRect(host, &client);
  ScopedGdiObject bitmap(::CreateCompatibleBitmap(paint.dc(), widthOf(client), heightOf(client)));
  ScopedDc memory(bitmap ? ::CreateCompatibleDC(paint.dc()) : nullptr);
  if (!memory) return 0;
  ScopedSelection selection(memory.get(), bitmap.get());
  if (!fill(memory.get(), client, backgroundColour(host))) return 0;
  notifications.paintStage(memory.get(), 0);
  draw(view, memory.get(), position);
  notifications.paintStage(memory.get(), 1);
  ::BitBlt(paint.dc(), 0, 0, widthOf(client), heightOf(client), memory.get(), 0, 0, SRCCOPY);
  return 0;
}

LRESULT WindowlessPainter::paintLayered(HWND host, IViewObject* view, BYTE opacity,
                                        ControlNotifications& notifications) {
  RECT client{};
  ::GetClientRect(host, &client);
  // The update area is only known before BeginPaint validates it.
  RECT update{};
  if (!::GetUpdateRect(host, &update, FALSE) || widthOf(update) <= 0 || heightOf(update) <= 0) update = client;
  PaintScope paint(host);
  if (!paint.dc()) return 0;
  ScopedDc display(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
  ScopedDc memory(display ? ::CreateCompatibleDC(display.get()) : nullptr);
  if (!memory) return 0;
  ScopedGdiObject clip(::CreateRectRgnIndirect(&update));
  if (clip) ::SelectClipRgn(memory.get(), static_cast<HRGN>(clip.get()));

  const int width = widthOf(client), height = heightOf(client);
  if (!prepareFrameCache(width, height, true)) return 0;
  {
    ScopedSelection selection(memory.get(), white_.bitmap.get());
    fill(memory.get(), client, kWhite);
    draw(view, memory.get(), client);
  }
  {
    ScopedSelection selection(memory.get(), black_.bitmap.get());
    fill(memory.get(), client, kBlack);
    draw(view, memory.get(), client);
  }
  composeLayered(white_.bits, black_.bits, output_.bits, width, height,
                 {int(update.left), int(update.top), int(update.right), int(update.bottom)});
  notifications.frameBits(output_.bits);

  ScopedSelection selection(memory.get(), output_.bitmap.get());
  RECT window{};
  ::GetWindowRect(host, &window);
  POINT windowPosition{window.left, window.top};
  SIZE size{width, height};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
  updateLayeredWindow_(host, display.get(), &windowPosition, &size, memory.get(), &source, 0, &blend, ULW_ALPHA);
  return 0;
}

HBITMAP WindowlessPainter::snapshot(HWND host, IViewObject* view) {
  if (!view) return nullptr;
  RECT client{};
  ::GetClientRect(host, &client);
  const int width = widthOf(client), height = heightOf(client);
  FrameImage output = createFrameImage(width, height);
  FrameImage white = createFrameImage(width, height);
  FrameImage black = createFrameImage(width, height);
  if (!output || !white || !black) return nullptr;
  ScopedDc memory(::CreateCompatibleDC(nullptr));
  if (!memory) return nullptr;
  {
    ScopedSelection selection(memory.get(), white.bitmap.get());
    fill(memory.get(), client, kWhite);
    draw(view, memory.get(), client);
  }
  {
    ScopedSelection selection(memory.get(), black.bitmap.get());
    fill(memory.get(), client, kBlack);
    draw(view, memory.get(), client);
  }
  composeLayered(white.bits, black.bits, output.bits, width, height, {0, 0, width, height});
  return static_cast<HBITMAP>(output.bitmap.release());
}

HBITMAP WindowlessPainter::snapshotWindowed(HWND host) {
  HWND player = ::GetWindow(host, GW_CHILD);
  if (!player) return nullptr;
  RECT client{};
  ::GetClientRect(player, &client);
  ScopedDc display(::CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
  if (!display) return nullptr;
  ScopedGdiObject bitmap(::CreateCompatibleBitmap(display.get(), widthOf(client), heightOf(client)));
  ScopedDc memory(bitmap ? ::CreateCompatibleDC(display.get()) : nullptr);
  if (!memory) return nullptr;
  {
    ScopedSelection selection(memory.get(), bitmap.get());
    ::SendMessageW(player, WM_PAINT, reinterpret_cast<WPARAM>(memory.get()), 0);
    ::GdiFlush();
  }
  return static_cast<HBITMAP>(bitmap.release());
}

}  // namespace kov::player
