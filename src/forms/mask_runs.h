// Runs of visible pixels in 32-bit image rows, collected into rectangles for a window region.
// Portable: the Win32 side turns each batch into a region and OR-combines the batches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kov::forms {

struct MaskRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const MaskRect&, const MaskRect&) = default;
};

// Collects rectangles in a buffer that grows 100 at a time and hands them on in batches: a
// full batch of 2000 as soon as it is complete, the rest on finish(). Each batch comes with its
// bounding rectangle.
class RectangleBatcher {
 public:
  static constexpr std::size_t kGrowth = 100;
  static constexpr std::size_t kBatch = 2000;
  using Sink = std::function<void(std::span<const MaskRect> rects, const MaskRect& bounds)>;

  explicit RectangleBatcher(Sink sink) : sink_(std::move(sink)) {}
  void add(const MaskRect& rect);
  // Hands on the remaining rectangles, if any.
  void finish();
  std::size_t capacity() const { return rects_.capacity(); }

 private:
  void flush();

  Sink sink_;
  std::vector<MaskRect> rects_;
  MaskRect bounds_;
};

// A pixel (0x??RRGGBB) is transparent when each colour byte lies between the key's byte and
// that byte + tolerance (capped at 255); the top byte is ignored.
bool isKeyPixel(std::uint32_t pixel, std::uint32_t key, std::uint8_t tolerance);

// Scans rows from the top image row down; `topRow` is the top row's first pixel and `stride`
// the signed distance in pixels to the next row down (negative for bottom-up bitmaps). Every
// run of non-transparent pixels of row y becomes (x0, y, x1, y + 1).
void scanMaskRuns(const std::uint32_t* topRow, std::ptrdiff_t stride, int width, int height,
                  std::uint32_t key, std::uint8_t tolerance, RectangleBatcher& batcher);

}  // namespace kov::forms
