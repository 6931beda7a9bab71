// Bridge text is UTF-16 in std::u16string; Win32 takes wchar_t, which is also UTF-16 here.
#pragma once
#include <string>
#include <string_view>

namespace kov::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wchar_t is UTF-16");

inline std::wstring toWide(std::u16string_view text) { return {text.begin(), text.end()}; }
inline std::u16string fromWide(std::wstring_view text) { return {text.begin(), text.end()}; }
inline const wchar_t* asWide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace kov::win
