#include "avm1/invoke_xml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_text.h"

namespace kov::avm1 {
namespace {

using test::narrow;
using Kind = InvokeValue::Kind;

InvokeValue container(Kind kind, std::vector<InvokeMember> members) {
  InvokeValue v;
  v.kind = kind;
  v.members = std::move(members);
  return v;
}

// A canonical text of a value tree, for comparing decoded values.
std::string describe(const InvokeValue& v) {
  switch (v.kind) {
    case Kind::Undefined: return "undefined";
    case Kind::Null: return "null";
    case Kind::Boolean: return v.boolean ? "true" : "false";
    case Kind::Number: return std::isnan(v.number) ? "NaN" : std::to_string(v.number);
    case Kind::String: return "'" + narrow(v.text) + "'";
    case Kind::Array:
    case Kind::Object: {
      std::string out = v.kind == Kind::Array ? "[" : "{";
      for (const auto& [id, member] : v.members) out += narrow(id) + ":" + describe(member) + ",";
      return out + (v.kind == Kind::Array ? "]" : "}");
    }
  }
  return "?";
}

TEST(InvokeXml, EncodesEveryKindAndDecodesItBack) {
  struct Row { InvokeValue value; const char16_t* xml; };
  const Row rows[] = {
      {InvokeValue::undefined(), u"<undefined/>"},
      {InvokeValue::null(), u"<null/>"},
      {InvokeValue::of(true), u"<true/>"},
      {InvokeValue::of(false), u"<false/>"},
      {InvokeValue::of(-2.5), u"<number>-2.5</number>"},
      {InvokeValue::of(1e21), u"<number>1e+21</number>"},
      {InvokeValue::of(-std::numeric_limits<double>::infinity()), u"<number>-Infinity</number>"},
      {InvokeValue::of(std::u16string(u"a<b>&\"c\"'")), u"<string>a&lt;b&gt;&amp;&quot;c&quot;&apos;</string>"},
      {InvokeValue::of(std::u16string()), u"<string></string>"},
      {InvokeValue::of(std::u16string(u"  ")), u"<string>  </string>"},
      {container(Kind::Array, {{u"0", InvokeValue::of(1.0)}, {u"1", InvokeValue::of(std::u16string(u"x"))}}),
       u"<array><property id=\"0\"><number>1</number></property><property id=\"1\"><string>x</string></property></array>"},
      {container(Kind::Object, {{u"a\"b", container(Kind::Array, {})}, {u"n", InvokeValue::null()}}),
       u"<object><property id=\"a&quot;b\"><array></array></property><property id=\"n\"><null/></property></object>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(narrow(encodeInvokeValue(row.value)), narrow(row.xml)) << describe(row.value);
    std::optional<InvokeValue> back = decodeInvokeValue(row.xml);
    ASSERT_TRUE(back.has_value()) << narrow(row.xml);
    EXPECT_EQ(describe(*back), describe(row.value)) << narrow(row.xml);
  }
}

TEST(InvokeXml, DecodesRepliesAsHostsWriteThem) {
  struct Row { const char16_t* xml; const char* described; };  // described "" = refused
  const Row rows[] = {
      {u"  <number> 42 </number>\r\n", "42.000000"},
      {u"<number>abc</number>", "NaN"},
      {u"<null />", "null"},
      {u"<string>&lt;&#233;</string>", "'<\\u00E9'"},
      {u"<object>\n <property id=\"k\">\n  <true/>\n </property>\n</object>", "{k:true,}"},
      {u"<array><property id=\"0\"></property></array>", "[0:undefined,]"},
      {u"<date>5</date>", ""},
      {u"<string>a</string><string>b</string>", ""},
      {u"text", ""},
      {u"<array><item id=\"0\"><null/></item></array>", ""},
      {u"<array><property><null/></property></array>", ""},
      {u"<object><property id=\"x\"><bogus/></property></object>", ""},
      {u"<string>unterminated", ""},
      {u"", ""},
  };
  for (const Row& row : rows) {
    std::optional<InvokeValue> got = decodeInvokeValue(row.xml);
    EXPECT_EQ(got ? describe(*got) : std::string(), row.described) << narrow(row.xml);
  }
}

TEST(InvokeXml, RequestsRoundTrip) {
  std::vector<InvokeValue> args = {InvokeValue::of(std::u16string(u"hi")), InvokeValue::of(3.0),
                                   container(Kind::Object, {{u"a", InvokeValue::of(false)}})};
  std::u16string xml = encodeInvokeRequest(u"say\"it", args);
  EXPECT_EQ(narrow(xml),
            "<invoke name=\"say&quot;it\" returntype=\"xml\"><arguments><string>hi</string>"
            "<number>3</number><object><property id=\"a\"><false/></property></object></arguments></invoke>");
  std::optional<InvokeRequest> back = decodeInvokeRequest(xml);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(narrow(back->name), "say\"it");
  ASSERT_EQ(back->arguments.size(), 3u);
  for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(describe(back->arguments[i]), describe(args[i])) << i;

  struct Row { const char16_t* xml; bool accepted; size_t argumentCount; };
  const Row rows[] = {
      {u"<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>", true, 0},
      {u"<invoke name=\"f\"/>", true, 0},
      {u"<invoke returntype=\"xml\"><arguments/></invoke>", false, 0},
      {u"<call name=\"f\"/>", false, 0},
      {u"<invoke name=\"f\"><arguments><nonsense/></arguments></invoke>", false, 0},
      {u"<invoke name=\"f\"><arguments><null/> <true/></arguments></invoke>", true, 2},
  };
  for (const Row& row : rows) {
    std::optional<InvokeRequest> got = decodeInvokeRequest(row.xml);
    EXPECT_EQ(got.has_value(), row.accepted) << narrow(row.xml);
    if (got) {
      EXPECT_EQ(got->arguments.size(), row.argumentCount) << narrow(row.xml);
    }
  }
}

TEST(InvokeXml, NestingIsBounded) {
  InvokeValue deep;
  InvokeValue* at = &deep;
  for (size_t i = 0; i < kInvokeMaxDepth + 10; ++i) {
    at->kind = Kind::Array;
    at->members.push_back(InvokeMember{u"0", InvokeValue()});
    at = &at->members.back().value;
  }
  std::u16string xml = encodeInvokeValue(deep);
  EXPECT_NE(xml.find(u"<undefined/>"), std::u16string::npos);
  EXPECT_FALSE(decodeInvokeValue(xml).has_value());  // deeper than the decoder accepts

  std::u16string hostile;
  for (int i = 0; i < 50000; ++i) hostile += u"<array><property id=\"0\">";
  EXPECT_FALSE(decodeInvokeValue(hostile).has_value());
}

}  // namespace
}  // namespace kov::avm1
