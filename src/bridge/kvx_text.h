// Text at the plug-in boundary: kvx_char strings (UTF-16 code units) to and from bridge text.
#pragma once
#include <string>

#include "kvx.h"

namespace kov::bridge {

static_assert(sizeof(kvx_char) == sizeof(char16_t), "kvx_char holds UTF-16 code units");

// Valid as long as `text` is neither changed nor destroyed.
inline const kvx_char* kvxText(const std::u16string& text) {
  return reinterpret_cast<const kvx_char*>(text.c_str());
}

// A copy of a zero-terminated kvx_char string; null gives empty text.
inline std::u16string fromKvx(const kvx_char* text) {
  std::u16string copy;
  if (text == nullptr) return copy;
  for (; *text != 0; ++text) copy.push_back(static_cast<char16_t>(*text));
  return copy;
}

}  // namespace kov::bridge
