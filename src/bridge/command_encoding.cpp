/*
 * Builds the text that a movie's call produces before it reaches the host. encodeCommandPayload
 * escapes each argument and joins the arguments after the argument marker. encodeCommandRequest
 * XML-escapes the name, the form id and the payload and wraps them in the request XML.
 */
#include "bridge/command_encoding.h"

#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"
#include "bridge/xml_text.h"

namespace kov::bridge {

// The replacements run in the listed order. No replacement text contains a comma, a double quote
// or an ampersand, so later steps never change earlier output: a,"b becomes a@co@@dq@b.
std::u16string encodeCommandPayload(const std::vector<std::u16string>& arguments) {
  if (arguments.empty()) return {};
  std::vector<std::u16string> escaped;
  escaped.reserve(arguments.size());
  for (const std::u16string& argument : arguments) {
    escaped.push_back(replaceInOrder(argument, {
        {u",", u"@co@"},
        {u"\"", u"@dq@"},
        {u"&", u"@amp@"},
    }));
  }
  std::u16string payload(wire::kArgumentMarker);
  payload.append(quote(join(escaped, u"\",\"")));
  return payload;
}

std::u16string encodeCommandRequest(std::u16string_view name, std::u16string_view formIdText,
                                    std::u16string_view payload) {
  std::u16string request = u"<invoke name=\"";
  request.append(escapeXml(name));
  request.append(u"\" returntype=\"xml\"><arguments>");
  request.append(stringElement(escapeXml(formIdText)));
  request.append(stringElement(escapeXml(payload)));
  request.append(u"</arguments></invoke>");
  return request;
}

}  // namespace kov::bridge
