#include "bridge/xml_text.h"

namespace kov::bridge {
namespace {

// The entity that stands for c, or empty text when c stays as it is.
std::u16string_view entityFor(char16_t c, bool quotes) {
  switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'"': return quotes ? u"&quot;" : u"";
    case u'\'': return quotes ? u"&apos;" : u"";
    default: return u"";
  }
}

std::u16string escape(std::u16string_view text, bool quotes) {
  std::u16string escaped;
  escaped.reserve(text.size());
  for (char16_t c : text) {
    const std::u16string_view entity = entityFor(c, quotes);
    if (entity.empty()) {
      escaped.push_back(c);
    } else {
      escaped.append(entity);
    }
  }
  return escaped;
}

}  // namespace

std::u16string escapeXmlMarkup(std::u16string_view text) { return escape(text, false); }

std::u16string escapeXml(std::u16string_view text) { return escape(text, true); }

std::u16string stringElement(std::u16string_view text) {
  constexpr std::u16string_view kOpen = u"<string>";
  constexpr std::u16string_view kClose = u"</string>";
  std::u16string element;
  element.reserve(kOpen.size() + text.size() + kClose.size());
  element.append(kOpen).append(text).append(kClose);
  return element;
}

}  // namespace kov::bridge
