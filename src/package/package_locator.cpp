// The search for the start marker. The scan reads large chunks and carries the last
// marker-length-minus-one bytes of each chunk into the next, so a marker split across a chunk
// border is still found and the first complete occurrence wins.
#include <cstring>
#include <new>

#include "file_io.h"
#include "package_reader.h"

namespace kov {

namespace {
constexpr std::size_t kScanChunk = std::size_t{256} << 10;
constexpr std::size_t kCarry = kStartMarkerSize - 1;

// Positions are tested a block at a time on their first and last byte only, a branch-free loop
// the compiler vectorises; only blocks with a candidate are compared in full, in order.
constexpr std::size_t kBlock = 64;

bool matchesAt(const std::uint8_t* at, const std::uint8_t* marker) {
  return std::memcmp(at, marker, kStartMarkerSize) == 0;
}

bool blockHasCandidate(const std::uint8_t* block, std::uint8_t first, std::uint8_t last) {
  bool candidate = false;
  for (std::size_t k = 0; k < kBlock; ++k) {
    candidate |= (block[k] == first) & (block[k + kStartMarkerSize - 1] == last);
  }
  return candidate;
}

// Offset of the first complete marker in [data, data + size), or size when there is none.
std::size_t findMarker(const std::uint8_t* data, std::size_t size, const std::uint8_t* marker) {
  if (size < kStartMarkerSize) return size;
  const std::size_t starts = size - kStartMarkerSize + 1;
  std::size_t start = 0;
  for (; start + kBlock <= starts; start += kBlock) {
    if (!blockHasCandidate(data + start, marker[0], marker[kStartMarkerSize - 1])) continue;
    for (std::size_t k = 0; k < kBlock; ++k) {
      if (matchesAt(data + start + k, marker)) return start + k;
    }
  }
  for (; start < starts; ++start) {
    if (matchesAt(data + start, marker)) return start;
  }
  return size;
}
}  // namespace

// Volatile stores keep the compiler from fusing the bytes into one 8-byte constant.
void startMarker(std::uint8_t out[kStartMarkerSize]) {
  volatile std::uint8_t* bytes = out;
  bytes[0] = 0x14;
  bytes[1] = 0x09;
  bytes[2] = 0x13;
  bytes[3] = 0x49;
  bytes[4] = 0x49;
  bytes[5] = 0x13;
  bytes[6] = 0x09;
  bytes[7] = 0x14;
}

bool skipToStartMarker(PackageReader& reader) {
  if (!reader.good()) return false;
  std::FILE* file = reader.file();
  std::int64_t bufferStart = filePosition(file);
  if (bufferStart < 0) return false;
  std::uint8_t marker[kStartMarkerSize];
  startMarker(marker);
  Bytes buffer;
  try {
    buffer.resize(kCarry + kScanChunk);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t filled = 0;  // bytes at the front of buffer carried from the previous chunk
  for (;;) {
    const std::size_t read = std::fread(buffer.data() + filled, 1, kScanChunk, file);
    const std::size_t size = filled + read;
    const std::size_t found = findMarker(buffer.data(), size, marker);
    if (found < size) {
      return seekFile(file, bufferStart + static_cast<std::int64_t>(found + kStartMarkerSize),
                      SEEK_SET);
    }
    if (read < kScanChunk) return false;
    const std::size_t keep = size < kCarry ? size : kCarry;
    std::memmove(buffer.data(), buffer.data() + size - keep, keep);
    bufferStart += static_cast<std::int64_t>(size - keep);
    filled = keep;
  }
}

bool locatePackage(const std::filesystem::path& path, Project& project) {
  PackageReader reader;
  if (!reader.open(path, "rb")) return false;
  return skipToStartMarker(reader) && decodePackage(reader, project);
}

}  // namespace kov
