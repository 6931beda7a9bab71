#include "bridge/class_table.h"

#include <gtest/gtest.h>

namespace kov::bridge {
namespace {

TEST(ClassTableTest, WritesEachEntryShape) {
  struct Row {
    const char* name;
    ClassEntry entry;
    std::u16string_view text;
  };
  const Row rows[] = {
      {"bare entry", {.path = u"Flash", .hasPropertySection = false}, u"Flash<{!x!!}>"},
      {"no properties", {.path = u"Extensions"}, u"Extensions<{!!x!!}><{!x!!}>"},
      {"rows with closed last row",
       {.path = u"Network",
        .properties = {{u"IPAddress", u"string", u"getset", u" "},
                       {u"isPresent", u"string", u"ppsv", u"true"}}},
       u"Network<{!!x!!}>IPAddress<{x}>string<{x}>getset<{x}> <{!x!}>"
       u"isPresent<{x}>string<{x}>ppsv<{x}>true<{!x!}><{!x!!}>"},
      {"last row not closed",
       {.path = u"Application",
        .properties = {{u"filename", u"string", u"ppsv", u"kov.exe"}},
        .closeLastRow = false},
       u"Application<{!!x!!}>filename<{x}>string<{x}>ppsv<{x}>kov.exe<{!x!!}>"},
      {"row without default and instantiable class",
       {.path = u"@Forms", .properties = {{u"title", u"string", u"@getset", std::nullopt}}},
       u"@Forms<{!!x!!}>title<{x}>string<{x}>@getset<{!x!}><{!x!!}>"},
      {"empty default differs from no default",
       {.path = u"GlobalVariables", .properties = {{u"", u"string", u"ppsv", u""}}},
       u"GlobalVariables<{!!x!!}><{x}>string<{x}>ppsv<{x}><{!x!}><{!x!!}>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(formatClassTable({row.entry}), row.text) << row.name;
    EXPECT_EQ(parseClassTable(row.text), std::vector<ClassEntry>{row.entry}) << row.name;
  }
}

TEST(ClassTableTest, EntriesConcatenateAndParseBack) {
  const std::vector<ClassEntry> entries = {
      {.path = u"Extensions"},
      {.path = u"Extensions.Zip"},
      {.path = u"System.Paths",
       .properties = {{u"windows", u"string", u"ppsv", uR"(C:\\Windows\\)"}}},
      {.path = u"Flash", .hasPropertySection = false},
      {.path = u"Audio"},
  };
  const std::u16string table = formatClassTable(entries);
  EXPECT_TRUE(table.starts_with(u"Extensions<{!!x!!}><{!x!!}>Extensions.Zip<{!!x!!}><{!x!!}>"));
  EXPECT_EQ(parseClassTable(table), entries);

  std::u16string appended;
  for (const ClassEntry& entry : entries) appendClassEntry(appended, entry);
  EXPECT_EQ(appended, table);
}

TEST(ClassTableTest, ParsesLooseTablesAsTheMovieDoes) {
  struct Row {
    const char* name;
    std::u16string_view text;
    std::vector<ClassEntry> entries;
  };
  const Row rows[] = {
      {"empty", u"", {}},
      {"unterminated last entry", u"Flash", {{.path = u"Flash", .hasPropertySection = false}}},
      {"empty entries skipped", u"<{!x!!}>A<{!x!!}><{!x!!}>",
       {{.path = u"A", .hasPropertySection = false}}},
      {"empty rows skipped", u"A<{!!x!!}><{!x!}>n<{x}>t<{x}>a<{!x!}><{!x!}><{!x!!}>",
       {{.path = u"A", .properties = {{u"n", u"t", u"a", std::nullopt}}}}},
      {"short row", u"A<{!!x!!}>n<{!x!!}>",
       {{.path = u"A", .properties = {{u"n", u"", u"", std::nullopt}}, .closeLastRow = false}}},
      {"default keeps later part separators", u"A<{!!x!!}>n<{x}>t<{x}>a<{x}>d<{x}>e<{!x!!}>",
       {{.path = u"A", .properties = {{u"n", u"t", u"a", u"d<{x}>e"}}, .closeLastRow = false}}},
      {"second rows separator belongs to the rows", u"A<{!!x!!}>n<{!!x!!}>t<{!x!!}>",
       {{.path = u"A", .properties = {{u"n<{!!x!!}>t", u"", u"", std::nullopt}}, .closeLastRow = false}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parseClassTable(row.text), row.entries) << row.name;
  }
}

}  // namespace
}  // namespace kov::bridge
