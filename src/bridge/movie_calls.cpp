#include "bridge/movie_calls.h"

#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"
#include "bridge/xml_text.h"

namespace kov::bridge {
namespace {

constexpr std::u16string_view kArgumentsEnd = u"</arguments></invoke>";

}  // namespace

std::u16string encodeCall(std::u16string_view path, std::u16string_view argumentText,
                          std::u16string_view separator) {
  std::u16string call(path);
  call.append(wire::kCallFieldSeparator);
  call.append(join(split(argumentText, separator), wire::kCallFieldSeparator));
  return call;
}

std::u16string encodeInvokeXml(std::u16string_view name, std::u16string_view argumentText,
                               std::u16string_view separator) {
  std::u16string xml = u"<invoke name=\"";
  xml.append(escapeXml(name));
  xml.append(u"\" returntype=\"xml\"><arguments>");
  for (const std::u16string& field : split(argumentText, separator)) {
    xml.append(stringElement(escapeXmlMarkup(field)));
  }
  xml.append(kArgumentsEnd);
  return xml;
}

std::u16string encodeCallbackXml(std::u16string_view path, std::u16string_view argumentText,
                                 std::u16string_view separator) {
  std::u16string xml = u"<invoke name=\"";
  xml.append(wire::kEventCallbackName);
  xml.append(u"\"><arguments>");
  xml.append(stringElement(escapeXmlMarkup(encodeCall(path, argumentText, separator))));
  xml.append(kArgumentsEnd);
  return xml;
}

}  // namespace kov::bridge
