#include "avm1/invoke_xml.h"

#include <limits>

#include "avm1/number_text.h"
#include "avm1/xml_document.h"

namespace kov::avm1 {

InvokeValue InvokeValue::undefined() { return InvokeValue(); }

InvokeValue InvokeValue::null() {
  InvokeValue v;
  v.kind = Kind::Null;
  return v;
}

InvokeValue InvokeValue::of(bool b) {
  InvokeValue v;
  v.kind = Kind::Boolean;
  v.boolean = b;
  return v;
}

InvokeValue InvokeValue::of(double n) {
  InvokeValue v;
  v.kind = Kind::Number;
  v.number = n;
  return v;
}

InvokeValue InvokeValue::of(std::u16string s) {
  InvokeValue v;
  v.kind = Kind::String;
  v.text = std::move(s);
  return v;
}

namespace {

void encode(const InvokeValue& value, size_t depth, std::u16string& out) {
  using Kind = InvokeValue::Kind;
  if (depth > kInvokeMaxDepth) {
    out += u"<undefined/>";
    return;
  }
  switch (value.kind) {
    case Kind::Undefined: out += u"<undefined/>"; return;
    case Kind::Null: out += u"<null/>"; return;
    case Kind::Boolean: out += value.boolean ? u"<true/>" : u"<false/>"; return;
    case Kind::Number:
      out += u"<number>";
      out += widenAscii(numberToString(value.number));
      out += u"</number>";
      return;
    case Kind::String:
      // The Flash Player writes double quotes and apostrophes of strings as entities too.
      out += u"<string>";
      out += escapeXmlAttribute(value.text);
      out += u"</string>";
      return;
    case Kind::Array:
    case Kind::Object: {
      bool isArray = value.kind == Kind::Array;
      out += isArray ? u"<array>" : u"<object>";
      for (const auto& [id, member] : value.members) {
        out += u"<property id=\"";
        out += escapeXmlAttribute(id);
        out += u"\">";
        encode(member, depth + 1, out);
        out += u"</property>";
      }
      out += isArray ? u"</array>" : u"</object>";
      return;
    }
  }
}

std::u16string textOf(const XmlNode& element) {
  std::u16string text;
  for (const auto& child : element.children())
    if (child->type == XmlNodeType::Text) text += child->value;
  return text;
}

// Numbers as encode() writes them, including the infinities numberToString spells out.
double numberFromText(const std::u16string& text) {
  std::u16string_view trimmed = text;
  while (!trimmed.empty() && (trimmed.front() == u' ' || trimmed.front() == u'\n' || trimmed.front() == u'\r' || trimmed.front() == u'\t'))
    trimmed.remove_prefix(1);
  while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'\n' || trimmed.back() == u'\r' || trimmed.back() == u'\t'))
    trimmed.remove_suffix(1);
  if (trimmed == u"Infinity") return std::numeric_limits<double>::infinity();
  if (trimmed == u"-Infinity") return -std::numeric_limits<double>::infinity();
  return stringToNumber(trimmed, 8);
}

std::optional<InvokeValue> decode(const XmlNode& element, size_t depth) {
  using Kind = InvokeValue::Kind;
  if (element.type != XmlNodeType::Element || depth > kInvokeMaxDepth) return std::nullopt;
  const std::u16string& tag = element.name;
  if (tag == u"undefined") return InvokeValue::undefined();
  if (tag == u"null") return InvokeValue::null();
  if (tag == u"true") return InvokeValue::of(true);
  if (tag == u"false") return InvokeValue::of(false);
  if (tag == u"number") return InvokeValue::of(numberFromText(textOf(element)));
  if (tag == u"string") return InvokeValue::of(textOf(element));
  if (tag != u"array" && tag != u"object") return std::nullopt;
  InvokeValue container;
  container.kind = tag == u"array" ? Kind::Array : Kind::Object;
  for (const auto& property : element.children()) {
    if (property->type != XmlNodeType::Element) continue;
    const std::u16string* id = property->attribute(u"id");
    if (property->name != u"property" || !id) return std::nullopt;
    InvokeValue member;
    for (const auto& inner : property->children()) {
      if (inner->type != XmlNodeType::Element) continue;
      std::optional<InvokeValue> decoded = decode(*inner, depth + 1);
      if (!decoded) return std::nullopt;
      member = std::move(*decoded);
      break;
    }
    container.members.push_back(InvokeMember{*id, std::move(member)});
  }
  return container;
}

// The single element at the top of `xml`; white space around it is allowed, and kept inside
// it (a <string> of spaces).
std::shared_ptr<XmlNode> singleElement(std::u16string_view xml, std::shared_ptr<XmlNode>& root) {
  root = XmlNode::makeElement(u"");
  if (parseXml(xml, false, *root).status != kXmlOk) return nullptr;
  std::shared_ptr<XmlNode> found;
  for (const auto& node : root->children()) {
    if (node->type == XmlNodeType::Element) {
      if (found) return nullptr;
      found = node;
    } else if (node->value.find_first_not_of(u" \t\r\n") != std::u16string::npos) {
      return nullptr;
    }
  }
  return found;
}

}  // namespace

std::u16string encodeInvokeValue(const InvokeValue& value) {
  std::u16string out;
  encode(value, 0, out);
  return out;
}

std::u16string encodeInvokeRequest(std::u16string_view functionName, const std::vector<InvokeValue>& arguments) {
  std::u16string out = u"<invoke name=\"";
  out += escapeXmlAttribute(functionName);
  out += u"\" returntype=\"xml\"><arguments>";
  for (const InvokeValue& argument : arguments) encode(argument, 0, out);
  out += u"</arguments></invoke>";
  return out;
}

std::optional<InvokeValue> decodeInvokeValue(std::u16string_view xml) {
  std::shared_ptr<XmlNode> root;
  std::shared_ptr<XmlNode> element = singleElement(xml, root);
  if (!element) return std::nullopt;
  return decode(*element, 0);
}

std::optional<InvokeRequest> decodeInvokeRequest(std::u16string_view xml) {
  std::shared_ptr<XmlNode> root;
  std::shared_ptr<XmlNode> element = singleElement(xml, root);
  if (!element || element->name != u"invoke") return std::nullopt;
  const std::u16string* name = element->attribute(u"name");
  if (!name) return std::nullopt;
  InvokeRequest request;
  request.name = *name;
  for (const auto& section : element->children()) {
    if (section->type != XmlNodeType::Element || section->name != u"arguments") continue;
    for (const auto& argument : section->children()) {
      if (argument->type != XmlNodeType::Element) continue;
      std::optional<InvokeValue> decoded = decode(*argument, 0);
      if (!decoded) return std::nullopt;
      request.arguments.push_back(std::move(*decoded));
    }
  }
  return request;
}

}  // namespace kov::avm1
