#include <gtest/gtest.h>

#include <kov/format_settings.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>

#include "package/bytes.h"
#include "package/scrambling.h"

namespace kov {
namespace {

std::uint8_t low8(std::size_t value) { return static_cast<std::uint8_t>(value); }

// Index -> expected XOR mask of the text rule, written out for the sizes below.
std::uint8_t blockMask(std::size_t j) { return low8(format::kTextBlockSeed + j * format::kScrambleStep); }
std::uint8_t tailMask(std::size_t tail, std::size_t i) {
  return low8(tail + format::kTextTailSeed + i * format::kScrambleStep);
}

// Scrambles zeros inside a guarded buffer, so every changed byte shows its mask and a write
// past the text shows in the guard.
Bytes scrambledZeros(std::size_t size) {
  constexpr std::size_t kGuard = 4096;
  Bytes buffer(size + kGuard, 0xEE);
  std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size), 0);
  scrambleText(buffer.data(), size);
  for (std::size_t i = size; i < buffer.size(); ++i) {
    if (buffer[i] != 0xEE) ADD_FAILURE() << "size " << size << ": guard byte " << i - size << " changed";
  }
  buffer.resize(size);
  return buffer;
}

TEST(TextScrambling, ChangesExactlyTheBlockAndTailBytes) {
  struct Row {
    std::size_t size;
    std::set<std::size_t> blockIndexes;  // 513*j
    std::size_t tailStart;
  };
  const Row rows[] = {
      {1, {}, 0},
      {511, {}, 0},
      {512, {0}, 512},
      {1000, {0}, 512},
      {1100, {0, 513}, 1024},
  };
  for (const Row& row : rows) {
    const Bytes scrambled = scrambledZeros(row.size);
    const std::size_t tail = row.size - row.tailStart;
    for (std::size_t i = 0; i < row.size; ++i) {
      std::uint8_t expected = 0;
      if (row.blockIndexes.count(i)) expected ^= blockMask(i / 513);
      if (i >= row.tailStart) expected ^= tailMask(tail, i - row.tailStart);
      ASSERT_EQ(scrambled[i], expected) << "size " << row.size << ", index " << i;
    }
  }
}

// 513*j for j < n/512 passes the end of the text once n/512 >= 513 + n%512; those indexes are
// skipped and every index inside the text still follows the rule.
TEST(TextScrambling, HugeTextKeepsBlockIndexesInsideTheText) {
  for (const std::size_t size : {std::size_t{513} * 512, std::size_t{600} * 512, std::size_t{600} * 512 + 7}) {
    const Bytes scrambled = scrambledZeros(size);
    const std::size_t blocks = size / 512;
    const std::size_t tailStart = blocks * 512;
    for (std::size_t j = 0; j < blocks && 513 * j < tailStart; ++j) {
      ASSERT_EQ(scrambled[513 * j], blockMask(j)) << "size " << size << ", block " << j;
    }
    for (std::size_t i = 0; i < tailStart; ++i) {
      if (i % 513 != 0) {
        ASSERT_EQ(scrambled[i], 0) << "size " << size << ", index " << i;
      }
    }
  }
}

TEST(TextScrambling, IsItsOwnInverse) {
  for (const std::size_t size : {0, 1, 700, 1100, 5000}) {
    Bytes original(size);
    std::iota(original.begin(), original.end(), std::uint8_t{7});
    Bytes bytes = original;
    scrambleText(bytes.data(), bytes.size());
    if (size > 0) {
      EXPECT_NE(bytes, original) << "size " << size;
    }
    scrambleText(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original) << "size " << size;
  }
}

TEST(BlobScrambling, XorsEachByteWithStepSizeAndGroupOffset) {
  struct Row {
    BlobGroup group;
    std::uint8_t offset;
    const char* name;
  };
  const Row rows[] = {{BlobGroup::Files, format::kBlobOffsetFiles, "files"},
                      {BlobGroup::Form, format::kBlobOffsetForm, "form"},
                      {BlobGroup::Splash, format::kBlobOffsetSplash, "splash"},
                      {BlobGroup::TrayIcon, format::kBlobOffsetTrayIcon, "tray icon"}};
  for (const Row& row : rows) {
    for (const std::size_t size : {1, 300}) {
      Bytes bytes(size, 0);
      scrambleBlob(bytes.data(), bytes.size(), row.group);
      for (std::size_t i = 0; i < size; ++i) {
        ASSERT_EQ(bytes[i], low8(i * format::kScrambleStep + size + row.offset))
            << row.name << ", size " << size << ", index " << i;
      }
      scrambleBlob(bytes.data(), bytes.size(), row.group);
      EXPECT_EQ(bytes, Bytes(size, 0)) << row.name << " is not its own inverse";
    }
  }
}

}  // namespace
}  // namespace kov
