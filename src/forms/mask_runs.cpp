#include "forms/mask_runs.h"

#include <algorithm>

namespace kov::forms {

void RectangleBatcher::add(const MaskRect& rect) {
  if (rects_.empty()) {
    bounds_ = rect;
  } else {
    bounds_.left = std::min(bounds_.left, rect.left);
    bounds_.top = std::min(bounds_.top, rect.top);
    bounds_.right = std::max(bounds_.right, rect.right);
    bounds_.bottom = std::max(bounds_.bottom, rect.bottom);
  }
  if (rects_.size() == rects_.capacity()) rects_.reserve(rects_.capacity() + kGrowth);
  rects_.push_back(rect);
  if (rects_.size() == kBatch) flush();
}

void RectangleBatcher::finish() {
  if (!rects_.empty()) flush();
}

void RectangleBatcher::flush() {
  sink_(std::span<const MaskRect>(rects_.data(), rects_.size()), bounds_);
  rects_.clear();
}

bool isKeyPixel(std::uint32_t pixel, std::uint32_t key, std::uint8_t tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned value = (pixel >> shift) & 0xFF;
    const unsigned low = (key >> shift) & 0xFF;
    const unsigned high = std::min(255u, low + tolerance);
    if (value < low || value > high) return false;
  }
  return true;
}

void scanMaskRuns(const std::uint32_t* topRow, std::ptrdiff_t stride, int width, int height,
                  std::uint32_t key, std::uint8_t tolerance, RectangleBatcher& batcher) {
  if (topRow == nullptr || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = topRow + stride * y;
    int x = 0;
    while (x < width) {
      while (x < width && isKeyPixel(row[x], key, tolerance)) ++x;
      const int start = x;
      while (x < width && !isKeyPixel(row[x], key, tolerance)) ++x;
      if (x > start) batcher.add({start, y, x, y + 1});
    }
  }
}

}  // namespace kov::forms
