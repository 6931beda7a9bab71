#include "bridge/array_text.h"

#include "bridge/text_ops.h"

namespace kov::bridge {

std::u16string arrayText(std::u16string_view text, std::u16string_view separator) {
  if (text.empty()) return u"[]";
  const std::u16string unquoted = stripQuotes(text);
  std::u16string array = u"[";
  bool first = true;
  for (const std::u16string& field : split(unquoted, separator)) {
    if (!first) array.push_back(u',');
    first = false;
    array += quote(replaceAll(field, u"\"", u"@q@"));
  }
  array.push_back(u']');
  return array;
}

}  // namespace kov::bridge
