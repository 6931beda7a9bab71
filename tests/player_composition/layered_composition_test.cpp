// Per-pixel alpha from the white and black renderings: the composed values for empty, opaque
// and half-covered pixels, and the update rectangle as the only area written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "player/layered_composition.h"

namespace kov::player {
namespace {

// Bottom-up images as a DIB section stores them; (x, y) in top-down coordinates.
struct Images {
  Images(int w, int h, uint32_t whiteFill, uint32_t blackFill, uint32_t outputFill)
      : width(w), height(h), white(size_t(w) * h, whiteFill), black(size_t(w) * h, blackFill),
        output(size_t(w) * h, outputFill) {}
  size_t index(int x, int y) const { return size_t(height - 1 - y) * width + x; }
  void compose(PixelRect update) { composeLayered(white.data(), black.data(), output.data(), width, height, update); }

  int width, height;
  std::vector<uint32_t> white, black, output;
};

TEST(LayeredCompositionTest, PixelValuesFromTheTwoRenderings) {
  const struct {
    const char* what;
    uint32_t white, black, composed;
  } rows[] = {
      {"untouched", 0x00FFFFFF, 0x00000000, 0x00000000},
      {"opaque red", 0x00FF0000, 0x00FF0000, 0xFFFF0000},
      {"50 % white", 0x00FFFFFF, 0x00808080, 0x80808080},
      {"opaque white", 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF},
      {"alpha bytes of the renderings are ignored", 0xFF0000FF, 0x120000FF, 0xFF0000FF},
      {"quarter-covered blue", 0x00BFBFFF, 0x00000040, 0x40000040},
      {"black lower than white wraps mod 256", 0x00000010, 0x00000020, 0x0F000020},
  };
  for (const auto& row : rows) {
    // 9 pixels wide so the values pass through whole blocks and the row tail.
    Images images(9, 3, row.white, row.black, 0xDEADBEEF);
    images.compose({0, 0, 9, 3});
    for (size_t i = 0; i < images.output.size(); ++i) {
      ASSERT_EQ(images.output[i], row.composed) << row.what << ", pixel " << i << std::hex << " got 0x"
                                                << images.output[i];
    }
  }
}

// Distinct pixels in both renderings, so a wrong row or column shows.
uint32_t whitePixel(int x, int y) { return 0x01000000u * uint32_t(x + 1) | uint32_t(y * 31 + x * 7) << 8 | uint32_t(x * 13 + y * 5); }
uint32_t blackPixel(int x, int y) { return uint32_t(x * 17 + y) << 16 | uint32_t(y * 3) << 8 | uint32_t(x * 11 + y * 29); }
uint32_t expected(uint32_t white, uint32_t black) {
  return uint32_t((255 - (int(white & 0xFF) - int(black & 0xFF))) & 0xFF) << 24 | (black & 0x00FFFFFF);
}

TEST(LayeredCompositionTest, OnlyTheUpdateRectangleWithinTheImageIsWritten) {
  constexpr uint32_t kPrevious = 0x5A5A5A5A;
  const struct {
    const char* what;
    int width, height;
    PixelRect update;
    PixelRect written;  // right/bottom exclusive; empty when nothing changes
  } rows[] = {
      {"whole image", 8, 6, {0, 0, 8, 6}, {0, 0, 8, 6}},
      {"top rows only", 8, 6, {0, 0, 8, 2}, {0, 0, 8, 2}},
      {"inner rectangle", 8, 6, {2, 1, 7, 4}, {2, 1, 7, 4}},
      {"single pixel at the bottom right", 8, 6, {7, 5, 8, 6}, {7, 5, 8, 6}},
      {"reaching past every edge", 8, 6, {-3, -2, 20, 9}, {0, 0, 8, 6}},
      {"partly outside at the bottom right", 8, 6, {5, 4, 12, 10}, {5, 4, 8, 6}},
      {"entirely outside", 8, 6, {9, 0, 12, 6}, {}},
      {"above the image", 8, 6, {0, -4, 8, 0}, {}},
      {"zero width", 8, 6, {3, 0, 3, 6}, {}},
      {"inverted", 8, 6, {6, 4, 2, 1}, {}},
      {"odd width 1", 1, 5, {0, 1, 1, 4}, {0, 1, 1, 4}},
      {"odd width 7 from an odd column", 7, 3, {1, 0, 7, 3}, {1, 0, 7, 3}},
      {"odd width 13 minus the last column", 13, 4, {0, 1, 12, 3}, {0, 1, 12, 3}},
      {"width 11, columns 3 to 10", 11, 2, {3, 0, 10, 2}, {3, 0, 10, 2}},
  };
  for (const auto& row : rows) {
    Images images(row.width, row.height, 0, 0, kPrevious);
    for (int y = 0; y < row.height; ++y) {
      for (int x = 0; x < row.width; ++x) {
        images.white[images.index(x, y)] = whitePixel(x, y);
        images.black[images.index(x, y)] = blackPixel(x, y);
      }
    }
    images.compose(row.update);
    for (int y = 0; y < row.height; ++y) {
      for (int x = 0; x < row.width; ++x) {
        const bool inside = x >= row.written.left && x < row.written.right && y >= row.written.top &&
                            y < row.written.bottom;
        const uint32_t want = inside ? expected(whitePixel(x, y), blackPixel(x, y)) : kPrevious;
        ASSERT_EQ(images.output[images.index(x, y)], want) << row.what << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(LayeredCompositionTest, ComposesInPlaceOverEitherRendering) {
  for (const bool intoBlack : {false, true}) {
    Images images(10, 3, 0, 0, 0);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 10; ++x) {
        images.white[images.index(x, y)] = whitePixel(x, y);
        images.black[images.index(x, y)] = blackPixel(x, y);
      }
    }
    uint32_t* target = intoBlack ? images.black.data() : images.white.data();
    composeLayered(images.white.data(), images.black.data(), target, 10, 3, {0, 0, 10, 3});
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(target[images.index(x, y)], expected(whitePixel(x, y), blackPixel(x, y)))
            << (intoBlack ? "into black" : "into white") << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(LayeredCompositionTest, MissingBuffersOrEmptyImagesWriteNothing) {
  uint32_t pixel = 0x12345678;
  const uint32_t white = 0x00FFFFFF, black = 0;
  const struct {
    const char* what;
    const uint32_t* white;
    const uint32_t* black;
    int width, height;
  } rows[] = {
      {"no white image", nullptr, &black, 1, 1},
      {"no black image", &white, nullptr, 1, 1},
      {"zero width", &white, &black, 0, 1},
      {"negative height", &white, &black, 1, -1},
  };
  for (const auto& row : rows) {
    composeLayered(row.white, row.black, &pixel, row.width, row.height, {0, 0, 1, 1});
    EXPECT_EQ(pixel, 0x12345678u) << row.what;
  }
}

}  // namespace
}  // namespace kov::player
