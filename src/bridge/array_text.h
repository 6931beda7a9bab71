// Array text: a list of strings in the value grammar, as the movie deserialises it.
#pragma once
#include <string>
#include <string_view>

namespace kov::bridge {

// "[]" for empty text. Otherwise the outer double quotes (when the text has both) are dropped,
// the text is split on `separator`, and each field becomes a quoted string with its double quotes
// written as "@q@": "a|b" with "|" gives ["a","b"].
std::u16string arrayText(std::u16string_view text, std::u16string_view separator);

}  // namespace kov::bridge
