// The XML that carries bridge text through the player: character entities and string elements.
#pragma once
#include <string>
#include <string_view>

namespace kov::bridge {

// "&", "<" and ">" as "&amp;", "&lt;" and "&gt;".
std::u16string escapeXmlMarkup(std::u16string_view text);

// As escapeXmlMarkup, and also the double quote as "&quot;" and the apostrophe as "&apos;" (what
// the player does to every ExternalInterface string).
std::u16string escapeXml(std::u16string_view text);

// "<string>", the text as given, "</string>".
std::u16string stringElement(std::u16string_view text);

}  // namespace kov::bridge
