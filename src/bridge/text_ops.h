// String primitives in which the bridge and every module handle bridge text.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kov::bridge {

// All fields, empty ones included: each occurrence of the separator ends a field and the search
// resumes just after it. An empty text gives one empty field; an empty separator gives the whole
// text as the only field.
std::vector<std::u16string> split(std::u16string_view text, std::u16string_view separator);

// The fields with the separator between them, none at the ends.
std::u16string join(const std::vector<std::u16string>& fields, std::u16string_view separator);

// Left to right; the search resumes after each inserted text, which is never rescanned. An empty
// `what` leaves the text unchanged.
std::u16string replaceAll(std::u16string_view text, std::u16string_view what,
                          std::u16string_view with);

// True when the text begins and ends with a double quote (a single double quote counts).
bool isQuoted(std::u16string_view text);

// The text between the outer double quotes of a quoted text; any other text unchanged.
std::u16string stripQuotes(std::u16string_view text);

// In a quoted text, every double quote, the outer ones included, becomes "@q@"; any other text
// unchanged.
std::u16string protectQuotes(std::u16string_view text);

struct Replacement {
  std::u16string_view what;
  std::u16string_view with;
};

// replaceAll with each replacement in turn, in the order given.
std::u16string replaceInOrder(std::u16string_view text,
                              std::initializer_list<Replacement> replacements);

// A double quote, the text, a double quote.
std::u16string quote(std::u16string_view text);

}  // namespace kov::bridge
