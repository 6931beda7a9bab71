// The reply text of a command, as the movie's call gets it back.
#pragma once
#include <string>
#include <string_view>

namespace kov::bridge {

// Escapes a method's result for the player's return-value XML: "&", "<" and ">" as entities; a
// leading and a trailing double quote as "&quot;"; the other double quotes as "@q@", except in a
// text that begins with "[" or ends with "]" (an array keeps its quotes, sent as "&quot;"); every
// backslash doubled. The transport wraps the reply in a string element.
std::u16string encodeResult(std::u16string_view result);

}  // namespace kov::bridge
