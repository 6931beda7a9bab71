// Per-pixel alpha from two renderings of the same frame: one drawn over white, one over black.
// Where the movie leaves a pixel empty the two differ by 255 in every channel; where it is
// opaque they are equal; the black rendering is the premultiplied colour. Portable: no Win32.
#pragma once
#include <cstdint>

namespace kov::player {

// A rectangle in top-down pixel coordinates, right and bottom exclusive.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Three images of `width` x `height` 32-bit pixels (0xAARRGGBB words), rows stored bottom-up
// with no padding, as in a bottom-up 32-bit DIB section. For every pixel of `update` (clipped to
// the image) writes
//   output = ((255 - ((white & 0xFF) - (black & 0xFF))) mod 256) << 24 | (black & 0x00FFFFFF);
// every other output pixel keeps its value. The output may be the same buffer as either input.
void composeLayered(const std::uint32_t* white, const std::uint32_t* black, std::uint32_t* output, int width,
                    int height, PixelRect update);

// `update` limited to the image; empty (all zero) when nothing is left.
PixelRect clipToImage(PixelRect update, int width, int height);

}  // namespace kov::player
