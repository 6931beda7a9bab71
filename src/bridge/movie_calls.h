// Texts of the host's calls into a movie: the call string written into the movie's call variable,
// and the invoke XML sent with CallFunction in ExternalInterface mode.
#pragma once
#include <string>
#include <string_view>

namespace kov::bridge {

// The path, then the fields of `split(argumentText, separator)`, all joined by "!}}v{}!". An
// empty argument text still gives one empty argument. The separator picks between several
// arguments and exactly one (a separator the text never contains).
std::u16string encodeCall(std::u16string_view path, std::u16string_view argumentText,
                          std::u16string_view separator);

// A call of the named movie function with the fields of `split(argumentText, separator)` as its
// string arguments. Field and name texts are XML-escaped; the movie receives them unchanged.
std::u16string encodeInvokeXml(std::u16string_view name, std::u16string_view argumentText,
                               std::u16string_view separator);

// A call of the movie's event callback with one string argument: the call string of encodeCall,
// XML-escaped.
std::u16string encodeCallbackXml(std::u16string_view path, std::u16string_view argumentText,
                                 std::u16string_view separator);

}  // namespace kov::bridge
