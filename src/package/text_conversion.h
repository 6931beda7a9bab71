// Strict conversion between UTF-8 and UTF-16. Malformed input (invalid or truncated sequences,
// overlong forms, encoded surrogates, code points above U+10FFFF, unpaired UTF-16 surrogates)
// is refused rather than replaced.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kov {

std::optional<std::u16string> utf8ToUtf16(std::string_view utf8);
std::optional<std::string> utf16ToUtf8(std::u16string_view utf16);

}  // namespace kov
