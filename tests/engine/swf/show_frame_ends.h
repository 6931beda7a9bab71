// Offsets in an uncompressed SWF file just past each ShowFrame tag of its main timeline: where
// a movie fed in pieces gets its next playable frame. Header-only, for native and Windows tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kov::test {

inline std::vector<std::size_t> showFrameEnds(const std::vector<std::uint8_t>& uncompressedFile) {
  std::vector<std::size_t> ends;
  if (uncompressedFile.size() < 9) return ends;
  const std::size_t rectBits = 5 + 4 * (uncompressedFile[8] >> 3);
  std::size_t pos = 8 + (rectBits + 7) / 8 + 4;
  while (pos + 2 <= uncompressedFile.size()) {
    const auto codeAndLength = std::uint16_t(uncompressedFile[pos] | (uncompressedFile[pos + 1] << 8));
    std::size_t length = codeAndLength & 0x3F, header = 2;
    if (length == 0x3F) {
      if (pos + 6 > uncompressedFile.size()) break;
      length = uncompressedFile[pos + 2] | (uncompressedFile[pos + 3] << 8) | (uncompressedFile[pos + 4] << 16) |
               (std::size_t(uncompressedFile[pos + 5]) << 24);
      header = 6;
    }
    pos += header + length;
    if ((codeAndLength >> 6) == 1) ends.push_back(pos);
  }
  return ends;
}

}  // namespace kov::test
