// Decimal integers in bridge text: form ids and the integer arguments of module methods.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kov::bridge {

using FormId = std::int32_t;

// Base-10 parse: skips leading white space, takes an optional sign, stops at the first non-digit.
// Text without digits gives 0; values beyond the 32-bit range saturate.
std::int32_t parseInteger(std::u16string_view text);

// Decimal text with at least `minimumDigits` digits (zero-padded) and never fewer than one.
std::u16string formatInteger(std::int32_t value, int minimumDigits = 1);

inline FormId parseFormId(std::u16string_view text) { return parseInteger(text); }

// Six digits, zero-padded ("%.6d").
inline std::u16string formatFormId(FormId id) { return formatInteger(id, 6); }

}  // namespace kov::bridge
