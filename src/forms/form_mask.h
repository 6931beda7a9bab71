// Window regions from mask images: the image's non-black pixels are the window.
#pragma once
#include <windows.h>

#include <cstddef>

namespace kov::forms {

// The region of the bitmap's pixels that are not the key colour (black, tolerance 0), shifted
// by dx, dy; null for a missing bitmap or one without such pixels. Built from runs per row,
// 2000 rectangles per ExtCreateRegion, OR-combined. The caller owns the region.
HRGN maskRegion(HBITMAP bitmap, int dx = 0, int dy = 0);

// A 32-bit DIB section of an image file's bytes (any format the image library reads); null when
// the bytes are not an image. The caller owns the bitmap.
HBITMAP decodeMaskImage(const void* data, std::size_t size);

}  // namespace kov::forms
