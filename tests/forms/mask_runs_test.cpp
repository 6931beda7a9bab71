#include "forms/mask_runs.h"

#include <gtest/gtest.h>

#include <vector>

namespace kov::forms {
namespace {

struct Batch {
  std::vector<MaskRect> rects;
  MaskRect bounds;
};

struct Recorder {
  std::vector<Batch> batches;
  RectangleBatcher batcher{[this](std::span<const MaskRect> rects, const MaskRect& bounds) {
    batches.push_back({{rects.begin(), rects.end()}, bounds});
  }};
};

TEST(MaskRuns, TwoThousandAndOneRunsInOneRowMakeTwoBatches) {
  const int width = 4002;
  std::vector<std::uint32_t> row(width, 0);
  for (int x = 0; x < width; x += 2) row[x] = 0x00FFFFFF;
  Recorder recorder;
  scanMaskRuns(row.data(), width, width, 1, 0, 0, recorder.batcher);
  EXPECT_EQ(recorder.batches.size(), 1u) << "a full batch goes out before finish";
  recorder.batcher.finish();
  ASSERT_EQ(recorder.batches.size(), 2u);
  EXPECT_EQ(recorder.batches[0].rects.size(), 2000u);
  EXPECT_EQ(recorder.batches[1].rects.size(), 1u);
  EXPECT_EQ(recorder.batches[0].rects[1], (MaskRect{2, 0, 3, 1}));
  EXPECT_EQ(recorder.batches[0].bounds, (MaskRect{0, 0, 3999, 1}));
  EXPECT_EQ(recorder.batches[1].rects[0], (MaskRect{4000, 0, 4001, 1}));
  EXPECT_EQ(recorder.batches[1].bounds, (MaskRect{4000, 0, 4001, 1}));
  EXPECT_LE(recorder.batcher.capacity(), RectangleBatcher::kBatch);
  EXPECT_EQ(recorder.batcher.capacity() % RectangleBatcher::kGrowth, 0u);
}

TEST(MaskRuns, RunsPerRowTopDownFromABottomUpBitmap) {
  // Memory rows bottom-up: the last memory row is the image's top row.
  const std::uint32_t K = 0, W = 0xFF102030;
  const std::vector<std::uint32_t> memory = {
      W, W, W, W,  // image row 2
      K, K, K, K,  // image row 1: nothing
      W, K, W, W,  // image row 0
  };
  Recorder recorder;
  scanMaskRuns(memory.data() + 8, -4, 4, 3, 0, 0, recorder.batcher);
  recorder.batcher.finish();
  ASSERT_EQ(recorder.batches.size(), 1u);
  const std::vector<MaskRect> expected = {{0, 0, 1, 1}, {2, 0, 4, 1}, {0, 2, 4, 3}};
  EXPECT_EQ(recorder.batches[0].rects, expected);
  EXPECT_EQ(recorder.batches[0].bounds, (MaskRect{0, 0, 4, 3}));
}

TEST(MaskRuns, NothingVisibleHandsOnNothing) {
  const std::vector<std::uint32_t> memory(16, 0xFF000000);
  Recorder recorder;
  scanMaskRuns(memory.data(), 4, 4, 4, 0, 0, recorder.batcher);
  scanMaskRuns(nullptr, 4, 4, 4, 0, 0, recorder.batcher);
  recorder.batcher.finish();
  EXPECT_TRUE(recorder.batches.empty());
}

TEST(MaskRuns, KeyAndToleranceAreCheckedPerColourByte) {
  struct Row {
    std::uint32_t pixel, key;
    std::uint8_t tolerance;
    bool transparent;
  };
  const Row rows[] = {
      {0x00000000, 0, 0, true},          {0xFF000000, 0, 0, true},   {0x00000001, 0, 0, false},
      {0x00010000, 0, 0, false},         {0x00050505, 0, 5, true},   {0x00050605, 0, 5, false},
      {0x00FFFFFF, 0x00F0F0F0, 200, true}, {0x00EFF0F0, 0x00F0F0F0, 200, false},
      {0x00102030, 0x00102030, 0, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(isKeyPixel(row.pixel, row.key, row.tolerance), row.transparent)
        << std::hex << "pixel " << row.pixel << " key " << row.key << std::dec << " tolerance "
        << int(row.tolerance);
  }
}

}  // namespace
}  // namespace kov::forms
