#include "forms/form_mask.h"

#include <FreeImage.h>

#include <cstring>
#include <vector>

#include "forms/mask_runs.h"
#include "win/scoped_handle.h"

namespace kov::forms {
namespace {

BITMAPINFO dibInfo(int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

HRGN regionOf(std::span<const MaskRect> rects, const MaskRect& bounds, int dx, int dy) {
  std::vector<BYTE> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  auto* out = reinterpret_cast<RECT*>(data->Buffer);
  for (std::size_t i = 0; i < rects.size(); ++i) out[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
  XFORM shift = {1.0f, 0.0f, 0.0f, 1.0f, static_cast<FLOAT>(dx), static_cast<FLOAT>(dy)};
  const bool shifted = dx != 0 || dy != 0;
  return ::ExtCreateRegion(shifted ? &shift : nullptr, static_cast<DWORD>(buffer.size()), data);
}

}  // namespace

HRGN maskRegion(HBITMAP bitmap, int dx, int dy) {
  BITMAP description = {};
  if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof(description), &description) == 0) return nullptr;
  const int width = description.bmWidth;
  const int height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
  if (width <= 0 || height <= 0) return nullptr;

  BITMAPINFO info = dibInfo(width, height);
  void* bits = nullptr;
  win::ScopedGdiObject copy(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  win::ScopedDc source(::CreateCompatibleDC(nullptr));
  win::ScopedDc target(::CreateCompatibleDC(nullptr));
  if (!copy || bits == nullptr || !source || !target) return nullptr;
  {
    win::ScopedSelection fromSelection(source.get(), bitmap);
    win::ScopedSelection toSelection(target.get(), copy.get());
    if (!::BitBlt(target.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY)) return nullptr;
    ::GdiFlush();
  }

  HRGN result = nullptr;
  RectangleBatcher batcher([&](std::span<const MaskRect> rects, const MaskRect& bounds) {
    HRGN part = regionOf(rects, bounds, dx, dy);
    if (part == nullptr) return;
    if (result == nullptr) {
      result = part;
    } else {
      ::CombineRgn(result, result, part, RGN_OR);
      ::DeleteObject(part);
    }
  });
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  scanMaskRuns(pixels + static_cast<std::ptrdiff_t>(height - 1) * width, -static_cast<std::ptrdiff_t>(width), width,
               height, 0, 0, batcher);
  batcher.finish();
  return result;
}

HBITMAP decodeMaskImage(const void* data, std::size_t size) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
  FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(data)), static_cast<DWORD>(size));
  if (memory == nullptr) return nullptr;
  const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
  FIBITMAP* image = format == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(format, memory, 0);
  FreeImage_CloseMemory(memory);
  if (image == nullptr) return nullptr;
  FIBITMAP* image32 = FreeImage_ConvertTo32Bits(image);
  FreeImage_Unload(image);
  if (image32 == nullptr) return nullptr;

  HBITMAP bitmap = nullptr;
  const int width = static_cast<int>(FreeImage_GetWidth(image32));
  const int height = static_cast<int>(FreeImage_GetHeight(image32));
  if (width > 0 && height > 0) {
    BITMAPINFO info = dibInfo(width, height);
    void* bits = nullptr;
    bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
      // Both are bottom-up rows of width * 4 bytes.
      for (int y = 0; y < height; ++y) {
        std::memcpy(static_cast<BYTE*>(bits) + static_cast<std::size_t>(y) * width * 4, FreeImage_GetScanLine(image32, y),
                    static_cast<std::size_t>(width) * 4);
      }
    }
  }
  FreeImage_Unload(image32);
  return bitmap;
}

}  // namespace kov::forms
