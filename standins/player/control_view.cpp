// Drawing: the engine renders premultiplied BGRA; windowed modes paint the stage colour first,
// and the windowless Transparent mode composites the movie over what the target already holds,
// so pixels the movie does not cover stay as they were and edges blend.
#include <algorithm>
#include <cstring>
#include <vector>

#include "control.h"

namespace kov::control {

using kov::win::ComPtr;

namespace {

// A top-down 32-bit DIB section selected into a memory DC.
class Surface {
 public:
  Surface(HDC reference, int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = ::CreateCompatibleDC(reference);
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (bitmap_) old_ = ::SelectObject(dc_, bitmap_);
  }
  ~Surface() {
    if (old_) ::SelectObject(dc_, old_);
    if (bitmap_) ::DeleteObject(bitmap_);
    if (dc_) ::DeleteDC(dc_);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool valid() const { return bits_ != nullptr; }
  HDC dc() const { return dc_; }
  uint8_t* bits() const { return static_cast<uint8_t*>(bits_); }
  int stride() const { return width_ * 4; }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

// The 32-bit DIB section selected into `dc`, if any, with the rectangle in its pixels.
struct DibTarget {
  uint8_t* bits = nullptr;
  int width = 0, height = 0, stride = 0;
  bool bottomUp = false;
};

bool dibTargetOf(HDC dc, DibTarget* target) {
  HGDIOBJ bitmap = ::GetCurrentObject(dc, OBJ_BITMAP);
  DIBSECTION section{};
  if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof section, &section) != sizeof section)
    return false;
  if (section.dsBm.bmBitsPixel != 32 || section.dsBm.bmBits == nullptr) return false;
  target->bits = static_cast<uint8_t*>(section.dsBm.bmBits);
  target->width = section.dsBm.bmWidth;
  target->height = section.dsBm.bmHeight;
  target->stride = section.dsBm.bmWidthBytes;
  target->bottomUp = section.dsBmih.biHeight > 0;
  return true;
}

uint8_t* rowOf(const DibTarget& target, int y) {
  int row = target.bottomUp ? target.height - 1 - y : y;
  return target.bits + static_cast<ptrdiff_t>(row) * target.stride;
}

}  // namespace

void Control::applyViewport() {
  int width = position_.right - position_.left;
  int height = position_.bottom - position_.top;
  if (width > 0 && height > 0) player_->setViewport(width, height);
}

void Control::invalidateView() {
  coverageStale_ = true;
  if (childWindow_) {
    ::InvalidateRect(childWindow_, nullptr, FALSE);
  } else if (windowless_ && windowlessSite_) {
    windowlessSite_->InvalidateRect(nullptr, FALSE);
  }
  if (viewSink_) viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
}

void Control::onPaint(HWND window, HDC into) {
  if (into) {
    RECT client;
    ::GetClientRect(window, &client);
    render(into, client, true);
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(window, &paint);
  RECT client;
  ::GetClientRect(window, &client);
  render(dc, client, true);
  ::EndPaint(window, &paint);
}

void Control::onSize(int width, int height) {
  if (width > 0 && height > 0) player_->setViewport(width, height);
}

void Control::render(HDC dc, const RECT& bounds, bool paintBackground) {
  int width = bounds.right - bounds.left;
  int height = bounds.bottom - bounds.top;
  if (width <= 0 || height <= 0) return;
  player_->setViewport(width, height);

  if (paintBackground) {
    Surface surface(dc, width, height);
    if (!surface.valid()) return;
    player_->render(surface.bits(), width, height, surface.stride(), true);
    ::BitBlt(dc, bounds.left, bounds.top, width, height, surface.dc(), 0, 0, SRCCOPY);
    return;
  }

  // Composite over the target's own pixels, alpha included, when it is a 32-bit DIB section.
  DibTarget target;
  POINT corners[2] = {{bounds.left, bounds.top}, {bounds.right, bounds.bottom}};
  ::LPtoDP(dc, corners, 2);
  if (dibTargetOf(dc, &target)) {
    ::GdiFlush();
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4, 0);
    int x0 = corners[0].x, y0 = corners[0].y;
    auto forEachRow = [&](auto&& copy) {
      for (int y = 0; y < height; ++y) {
        int ty = y0 + y;
        if (ty < 0 || ty >= target.height) continue;
        int from = std::max(0, -x0);
        int to = std::min(width, target.width - x0);
        if (to <= from) continue;
        copy(rowOf(target, ty) + static_cast<ptrdiff_t>(x0 + from) * 4,
             buffer.data() + (static_cast<size_t>(y) * width + from) * 4,
             static_cast<size_t>(to - from) * 4);
      }
    };
    forEachRow([](uint8_t* dib, uint8_t* mine, size_t bytes) { std::memcpy(mine, dib, bytes); });
    player_->render(buffer.data(), width, height, width * 4, false);
    forEachRow([](uint8_t* dib, uint8_t* mine, size_t bytes) { std::memcpy(dib, mine, bytes); });
    return;
  }

  // Any other DC: its pixels are opaque; read them, draw over them, write them back.
  Surface surface(dc, width, height);
  if (!surface.valid()) return;
  ::BitBlt(surface.dc(), 0, 0, width, height, dc, bounds.left, bounds.top, SRCCOPY);
  ::GdiFlush();
  uint8_t* bits = surface.bits();
  for (size_t i = 3; i < static_cast<size_t>(width) * height * 4; i += 4) bits[i] = 0xFF;
  player_->render(bits, width, height, surface.stride(), false);
  ::BitBlt(dc, bounds.left, bounds.top, width, height, surface.dc(), 0, 0, SRCCOPY);
}

// --- IViewObject, IViewObject2, IViewObjectEx ---

HRESULT Control::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDc,
                      LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_OPAQUE && aspect != DVASPECT_TRANSPARENT)
    return DV_E_DVASPECT;
  if (drawDc == nullptr) return E_INVALIDARG;
  RECT rect = position_;
  if (bounds) rect = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
  if (bounds == nullptr && !windowless_) return E_INVALIDARG;
  render(drawDc, rect, windowMode_ != WindowMode::Transparent);
  return S_OK;
}

HRESULT Control::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) {
  if (colors == nullptr) return E_POINTER;
  *colors = nullptr;
  return S_FALSE;
}

HRESULT Control::Freeze(DWORD, LONG, void*, DWORD* freeze) {
  if (freeze == nullptr) return E_POINTER;
  *freeze = 0;
  return E_NOTIMPL;
}

HRESULT Control::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT Control::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  viewAspects_ = aspects;
  viewAdviseFlags_ = flags;
  viewSink_ = sink;
  return S_OK;
}

HRESULT Control::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  if (aspects) *aspects = viewAspects_;
  if (flags) *flags = viewAdviseFlags_;
  if (sink) {
    *sink = viewSink_.Get();
    if (*sink) (*sink)->AddRef();
  }
  return S_OK;
}

HRESULT Control::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = extent_;
  return S_OK;
}

HRESULT Control::GetRect(DWORD aspect, LPRECTL rect) {
  if (rect == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *rect = RECTL{position_.left, position_.top, position_.right, position_.bottom};
  return S_OK;
}

HRESULT Control::GetViewStatus(DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = windowMode_ == WindowMode::Transparent ? 0
                                                    : (VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND);
  return S_OK;
}

bool Control::coversPixel(int width, int height, int x, int y) {
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height) return false;
  if (coverageStale_ || width != coverageWidth_ || height != coverageHeight_) {
    coverage_.assign(static_cast<size_t>(width) * height * 4, 0);
    player_->setViewport(width, height);
    player_->render(coverage_.data(), width, height, width * 4, false);
    coverageWidth_ = width;
    coverageHeight_ = height;
    coverageStale_ = false;
  }
  return coverage_[(static_cast<size_t>(y) * width + x) * 4 + 3] != 0;
}

HRESULT Control::QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT point, LONG, DWORD* hit) {
  if (bounds == nullptr || hit == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  bool inside = ::PtInRect(bounds, point) != FALSE;
  // Transparent: only where the movie paints; the stage colour is not painted there.
  if (inside && windowMode_ == WindowMode::Transparent) {
    inside = coversPixel(bounds->right - bounds->left, bounds->bottom - bounds->top,
                         point.x - bounds->left, point.y - bounds->top);
  }
  *hit = inside ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

HRESULT Control::QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT rect, LONG, DWORD* hit) {
  if (bounds == nullptr || rect == nullptr || hit == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  RECT overlap;
  *hit = ::IntersectRect(&overlap, bounds, rect) ? HITRESULT_HIT : HITRESULT_OUTSIDE;
  return S_OK;
}

HRESULT Control::GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*,
                                  LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  return E_NOTIMPL;
}

}  // namespace kov::control
