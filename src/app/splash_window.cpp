#include "app/splash_window.h"

#include <mmsystem.h>

#include <climits>
#include <cstring>
#include <optional>

#include "forms/form.h"
#include "package/project.h"
#include "win/message_pump.h"

namespace kov::app {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffsetField = 10;
// Larger images are refused; the limit also keeps the pixel-size arithmetic far from overflow.
constexpr LONG kMaxImageSide = 32767;

// A BMP file GDI can take with its 40-byte information header alone.
struct SplashImage {
  BITMAPINFOHEADER header = {};
  const std::uint8_t* pixels = nullptr;
};

std::uint32_t readU32(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Only uncompressed images of 16, 24 or 32 bits per pixel need neither a colour table nor colour
// masks; the header's palette fields are cleared, since GDI reads biClrUsed colours after the
// header even where the image does not use them.
std::optional<SplashImage> readSplashImage(const Bytes& bmp) {
  if (bmp.size() < kFileHeaderSize + kInfoHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
  SplashImage image;
  std::memcpy(&image.header, bmp.data() + kFileHeaderSize, kInfoHeaderSize);
  BITMAPINFOHEADER& header = image.header;
  const WORD bits = header.biBitCount;
  if (header.biSize < kInfoHeaderSize || header.biPlanes != 1 || header.biCompression != BI_RGB ||
      (bits != 16 && bits != 24 && bits != 32)) {
    return std::nullopt;
  }
  if (header.biWidth <= 0 || header.biWidth > kMaxImageSide || header.biHeight == 0 ||
      header.biHeight < -kMaxImageSide || header.biHeight > kMaxImageSide) {
    return std::nullopt;
  }
  const std::uint64_t stride = (static_cast<std::uint64_t>(header.biWidth) * bits + 31) / 32 * 4;
  const std::uint64_t rows = header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
  const std::uint64_t pixelOffset = readU32(bmp, kPixelOffsetField);
  if (pixelOffset < kFileHeaderSize + kInfoHeaderSize || pixelOffset + stride * rows > bmp.size()) {
    return std::nullopt;
  }
  header.biSize = kInfoHeaderSize;
  header.biClrUsed = 0;
  header.biClrImportant = 0;
  header.biSizeImage = 0;
  image.pixels = bmp.data() + pixelOffset;
  return image;
}

// A device-dependent bitmap for the screen from the image's pixels; null on failure.
HBITMAP createScreenBitmap(const SplashImage& image) {
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return nullptr;
  HBITMAP bitmap = ::CreateDIBitmap(screen, &image.header, CBM_INIT, image.pixels,
                                    reinterpret_cast<const BITMAPINFO*>(&image.header), DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}

// A class of this name that is already ours (an earlier splash of this process) is reused; one
// registered with another procedure is refused.
bool registerSplashWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(instance, kSplashWindowClass, &existing)) return existing.lpfnWndProc == procedure;
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kSplashWindowClass;
  return ::RegisterClassExW(&windowClass) != 0;
}

int clampedSize(std::uint32_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

bool SplashWindow::show(const Bytes& bmp, std::uint32_t duration, HWND owner, HINSTANCE instance, int x, int y,
                        int width, int height, forms::Form* form) {
  destroy();
  if (!registerSplashWindowClass(instance, &SplashWindow::procedure)) return false;
  const std::optional<SplashImage> image = readSplashImage(bmp);
  if (!image) return false;
  bitmap_.reset(createScreenBitmap(*image));
  if (!bitmap_) return false;
  window_.reset(::CreateWindowExW(0, kSplashWindowClass, L"", WS_POPUP, x, y, width, height, owner, nullptr,
                                  instance, this));
  if (!window_) {
    bitmap_.reset();
    return false;
  }
  ::SetWindowPos(window_.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  form_ = form;
  duration_ = duration;
  elapsed_ = 0;
  ::ShowWindow(window_.get(), SW_SHOW);
  ::SetTimer(window_.get(), kSplashTimerId, kSplashTimerPeriodMs, nullptr);
  lastTick_ = ::timeGetTime();
  return true;
}

void SplashWindow::destroy() {
  window_.reset();
  bitmap_.reset();
  closed_ = false;
}

LRESULT CALLBACK SplashWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* splash = reinterpret_cast<SplashWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (splash != nullptr) {
    switch (message) {
      case WM_PAINT:
        splash->paint(window);
        break;
      case WM_TIMER:
        splash->tick(window);
        break;
      case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        splash->windowGone();
        break;
      default:
        break;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// The whole bitmap is stretched over the whole client area. COLORONCOLOR: the DC's default
// BLACKONWHITE mode ANDs the dropped pixels of a shrunk colour image together.
void SplashWindow::paint(HWND window) {
  PAINTSTRUCT paintStruct;
  HDC dc = ::BeginPaint(window, &paintStruct);
  BITMAP size = {};
  if (dc != nullptr && bitmap_ && ::GetObjectW(bitmap_.get(), sizeof size, &size) != 0) {
    win::ScopedDc memory(::CreateCompatibleDC(dc));
    win::ScopedSelection selection(memory.get(), bitmap_.get());
    if (selection.selected()) {
      RECT client = {};
      ::GetClientRect(window, &client);
      ::SetStretchBltMode(dc, COLORONCOLOR);
      ::StretchBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    }
  }
  ::EndPaint(window, &paintStruct);
}

void SplashWindow::tick(HWND window) {
  if (closed_) return;
  const std::uint32_t now = ::timeGetTime();
  elapsed_ += now - lastTick_;
  lastTick_ = now;
  if (elapsed_ <= duration_) return;
  ::ShowWindow(window, SW_HIDE);
  ::KillTimer(window, kSplashTimerId);
  if (form_ != nullptr) form_->raise(forms::splashClosedEvent());
  closed_ = true;
}

void SplashWindow::windowGone() { window_.release(); }

bool showSplash(SplashWindow& splash, const Project& project, forms::Form& mainForm, HINSTANCE instance) {
  if (!project.showSplash) return true;
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  Bytes image;
  if (!project.getSplashImage(image)) return true;
  const int width = clampedSize(project.splashWidth);
  const int height = clampedSize(project.splashHeight);
  const SplashPlacement at = centredSplashPlacement(screenWidth, screenHeight, width, height);
  const bool shown =
      splash.show(image, project.splashDuration, mainForm.window, instance, at.x, at.y, width, height, &mainForm);
  Bytes().swap(image);
  while (shown && !splash.closed() && splash.window() != nullptr) {
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE) && !win::dispatchNextMessage()) break;
    ::Sleep(0);
  }
  ::Sleep(25);
  splash.destroy();
  ::Sleep(25);
  return true;
}

}  // namespace kov::app
