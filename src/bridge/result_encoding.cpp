#include "bridge/result_encoding.h"

namespace kov::bridge {

std::u16string encodeResult(std::u16string_view result) {
  constexpr std::u16string_view kQuoteEntity = u"&quot;";
  std::u16string_view body = result;
  const bool leadingQuote = !body.empty() && body.front() == u'"';
  if (leadingQuote) body.remove_prefix(1);
  const bool trailingQuote = !body.empty() && body.back() == u'"';
  if (trailingQuote) body.remove_suffix(1);
  const bool isArray = (!leadingQuote && !body.empty() && body.front() == u'[') ||
                       (!trailingQuote && !body.empty() && body.back() == u']');
  const std::u16string_view innerQuote = isArray ? kQuoteEntity : u"@q@";

  std::u16string encoded;
  encoded.reserve(result.size() + 2 * kQuoteEntity.size());
  if (leadingQuote) encoded.append(kQuoteEntity);
  for (char16_t c : body) {
    switch (c) {
      case u'&': encoded.append(u"&amp;"); break;
      case u'<': encoded.append(u"&lt;"); break;
      case u'>': encoded.append(u"&gt;"); break;
      case u'"': encoded.append(innerQuote); break;
      case u'\\': encoded.append(u"\\\\"); break;
      default: encoded.push_back(c);
    }
  }
  if (trailingQuote) encoded.append(kQuoteEntity);
  return encoded;
}

}  // namespace kov::bridge
