// The search for the start marker. The scan reads large chunks and carries the last
// marker-length-minus-one bytes of each chunk into the next, so a marker split across a chunk
// border is still found and the first complete occurrence wins.
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "file_io.h"
#include "package_reader.h"

namespace kov {

namespace {
constexpr std::size_t kScanChunk = std::size_t{256} << 10;
constexpr std::size_t kCarry = kStartMarkerSize - 1;

bool matchesAt(const std::uint8_t* at, const std::uint8_t* marker) {
  return std::memcmp(at, marker, kStartMarkerSize) == 0;
}

// A position is a candidate when its byte equals the marker's first byte and the byte seven
// further on equals its last. Whole blocks of positions are tested at once; only candidates are
// compared in full, in order. True with `start` at the first match before `end`; false with
// `start` at the first position not yet tested (less than a block is left).
#if defined(__SSE2__)
// Compares the candidates of a mask (bit i: position at + i) in order.
bool firstMatchAmong(const std::uint8_t* data, std::size_t at, unsigned mask,
                     const std::uint8_t* marker, std::size_t& start) {
  for (; mask != 0; mask &= mask - 1) {
    const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(mask));
    if (matchesAt(data + position, marker)) {
      start = position;
      return true;
    }
  }
  return false;
}

__m128i candidates16(const std::uint8_t* at, __m128i first, __m128i last) {
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kStartMarkerSize - 1));
  return _mm_and_si128(_mm_cmpeq_epi8(head, first), _mm_cmpeq_epi8(tail, last));
}

bool findMarkerSse2(const std::uint8_t* data, std::size_t end, const std::uint8_t* marker,
                    std::size_t& start) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(marker[0]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(marker[kStartMarkerSize - 1]));
  for (; start + 64 <= end; start += 64) {
    const std::uint8_t* block = data + start;
    const __m128i any =
        _mm_or_si128(_mm_or_si128(candidates16(block, first, last), candidates16(block + 16, first, last)),
                     _mm_or_si128(candidates16(block + 32, first, last), candidates16(block + 48, first, last)));
    if (_mm_movemask_epi8(any) == 0) continue;
    for (std::size_t at = start; at < start + 64; at += 16) {
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates16(data + at, first, last)));
      if (firstMatchAmong(data, at, mask, marker, start)) return true;
    }
  }
  return false;
}

#define KOV_AVX2 __attribute__((target("avx2")))

KOV_AVX2 __m256i candidates32(const std::uint8_t* at, __m256i first, __m256i last) {
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kStartMarkerSize - 1));
  return _mm256_and_si256(_mm256_cmpeq_epi8(head, first), _mm256_cmpeq_epi8(tail, last));
}

KOV_AVX2 bool findMarkerAvx2(const std::uint8_t* data, std::size_t end, const std::uint8_t* marker,
                             std::size_t& start) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(marker[0]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(marker[kStartMarkerSize - 1]));
  for (; start + 128 <= end; start += 128) {
    const std::uint8_t* block = data + start;
    const __m256i any = _mm256_or_si256(
        _mm256_or_si256(candidates32(block, first, last), candidates32(block + 32, first, last)),
        _mm256_or_si256(candidates32(block + 64, first, last), candidates32(block + 96, first, last)));
    if (_mm256_testz_si256(any, any)) continue;
    for (std::size_t at = start; at < start + 128; at += 32) {
      const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(candidates32(data + at, first, last)));
      if (firstMatchAmong(data, at, mask, marker, start)) return true;
    }
  }
  return false;
}

bool findMarkerInBlocks(const std::uint8_t* data, std::size_t end, const std::uint8_t* marker,
                        std::size_t& start) {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2 && findMarkerAvx2(data, end, marker, start)) return true;
  return findMarkerSse2(data, end, marker, start);
}
#else
// Without SSE2: a branch-free loop per block that the compiler can vectorise.
bool findMarkerInBlocks(const std::uint8_t* data, std::size_t end, const std::uint8_t* marker,
                        std::size_t& start) {
  const std::uint8_t first = marker[0];
  const std::uint8_t last = marker[kStartMarkerSize - 1];
  for (; start + 64 <= end; start += 64) {
    bool candidate = false;
    for (std::size_t k = 0; k < 64; ++k) {
      candidate |= (data[start + k] == first) & (data[start + k + kStartMarkerSize - 1] == last);
    }
    if (!candidate) continue;
    for (std::size_t k = 0; k < 64; ++k) {
      if (matchesAt(data + start + k, marker)) {
        start += k;
        return true;
      }
    }
  }
  return false;
}
#endif

// Offset of the first complete marker in [data, data + size), or size when there is none.
std::size_t findMarker(const std::uint8_t* data, std::size_t size, const std::uint8_t* marker) {
  if (size < kStartMarkerSize) return size;
  const std::size_t starts = size - kStartMarkerSize + 1;
  std::size_t start = 0;
  if (findMarkerInBlocks(data, starts, marker, start)) return start;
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
