#include "player/layered_composition.h"

#include <algorithm>
#include <cstddef>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <emmintrin.h>
#define KOV_COMPOSE_SSE2 1
#endif

namespace kov::player {
namespace {

// 255 - d (mod 256) is the low byte of ~d, and the low byte of a 32-bit difference is the
// difference of the low bytes (mod 256).
inline std::uint32_t composePixel(std::uint32_t white, std::uint32_t black) {
  return (~(white - black) << 24) | (black & 0x00FFFFFFu);
}

void composeRowPlain(const std::uint32_t* white, const std::uint32_t* black, std::uint32_t* output, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) output[i] = composePixel(white[i], black[i]);
}

#ifdef KOV_COMPOSE_SSE2
__attribute__((target("sse2"))) void composeRowSse2(const std::uint32_t* white, const std::uint32_t* black,
                                                    std::uint32_t* output, std::size_t count) {
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i ones = _mm_set1_epi32(-1);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(white + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(black + i));
    __m128i alpha = _mm_slli_epi32(_mm_xor_si128(_mm_sub_epi32(w, b), ones), 24);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + i), _mm_or_si128(alpha, _mm_and_si128(b, colour)));
  }
  composeRowPlain(white + i, black + i, output + i, count - i);
}

using RowFunction = void (*)(const std::uint32_t*, const std::uint32_t*, std::uint32_t*, std::size_t);

// The i686 baseline has no SSE2; x86-64 always has it.
RowFunction chooseRowFunction() {
#if defined(__x86_64__)
  return composeRowSse2;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") ? composeRowSse2 : composeRowPlain;
#endif
}
#endif

}  // namespace

PixelRect clipToImage(PixelRect update, int width, int height) {
  PixelRect clipped{std::max(update.left, 0), std::max(update.top, 0), std::min(update.right, width),
                    std::min(update.bottom, height)};
  if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return {};
  return clipped;
}

void composeLayered(const std::uint32_t* white, const std::uint32_t* black, std::uint32_t* output, int width,
                    int height, PixelRect update) {
  if (!white || !black || !output || width <= 0 || height <= 0) return;
  const PixelRect area = clipToImage(update, width, height);
  if (area.right <= area.left) return;
  const std::size_t count = std::size_t(area.right - area.left);
#ifdef KOV_COMPOSE_SSE2
  static const RowFunction composeRow = chooseRowFunction();
#else
  constexpr auto composeRow = composeRowPlain;
#endif
  // Memory order (bottom row first): descending rows defeat the hardware prefetcher.
  const std::size_t stride = std::size_t(width);
  const std::size_t first = std::size_t(height - area.bottom) * stride + std::size_t(area.left);
  const int rows = area.bottom - area.top;
  if (count == stride) {
    composeRow(white + first, black + first, output + first, count * std::size_t(rows));
    return;
  }
  for (int row = 0; row < rows; ++row) {
    const std::size_t start = first + std::size_t(row) * stride;
    composeRow(white + start, black + start, output + start, count);
  }
}

}  // namespace kov::player
