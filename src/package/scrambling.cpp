#include "scrambling.h"

#include <kov/format_settings.h>

namespace kov {

namespace {
constexpr std::size_t kTextBlock = 512;
constexpr std::size_t kTextBlockStride = 513;

std::uint8_t low8(std::size_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
}  // namespace

std::uint8_t blobGroupOffset(BlobGroup group) {
  switch (group) {
    case BlobGroup::Files: return format::kBlobOffsetFiles;
    case BlobGroup::Form: return format::kBlobOffsetForm;
    case BlobGroup::Splash: return format::kBlobOffsetSplash;
    case BlobGroup::TrayIcon: return format::kBlobOffsetTrayIcon;
  }
  return format::kBlobOffsetFiles;
}

// Block indexes 513*j that fall at or beyond the end of the text are skipped: for texts of
// 513*512 bytes and more they would lie outside the buffer.
void scrambleText(std::uint8_t* bytes, std::size_t size) {
  const std::size_t blocks = size / kTextBlock;
  const std::size_t tail = size % kTextBlock;
  for (std::size_t j = 0; j < blocks; ++j) {
    const std::size_t index = kTextBlockStride * j;
    if (index >= size) break;
    bytes[index] ^= low8(format::kTextBlockSeed + j * format::kScrambleStep);
  }
  std::uint8_t* tailBytes = bytes + kTextBlock * blocks;
  for (std::size_t i = 0; i < tail; ++i) {
    tailBytes[i] ^= low8(tail + format::kTextTailSeed + i * format::kScrambleStep);
  }
}

std::uint8_t blobMask(std::size_t index, std::size_t size, BlobGroup group) {
  return low8(index * format::kScrambleStep + size + blobGroupOffset(group));
}

void scrambleBlob(std::uint8_t* bytes, std::size_t size, BlobGroup group) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] ^= blobMask(i, size, group);
}

}  // namespace kov
