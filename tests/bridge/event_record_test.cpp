#include "bridge/event_record.h"

#include <gtest/gtest.h>

namespace kov::bridge {
namespace {

TEST(EventRecordTest, FormatsAsTheRaiserWritesIt) {
  struct Row {
    const char* name;
    EventRecord record;
    std::u16string_view text;
  };
  const Row rows[] = {
      {"stored record", {u"AppExit", u"Application", u"", {{u"status", u"true"}}},
       u"AppExit{}Application{}{}status<{x}>true"},
      {"several parameters",
       {u"FormResize", u"Application", u"",
        {{u"formname", u"main"}, {u"clientWidth", u"640"}, {u"clientHeight", u"480"}}},
       u"FormResize{}Application{}{}formname<{x}>main<{!x!}>clientWidth<{x}>640"
       u"<{!x!}>clientHeight<{x}>480"},
      {"timer", {u"Timer3", u"Application.Timer", u"", {{u"count", u"4"}}},
       u"Timer3{}Application.Timer{}{}count<{x}>4"},
      {"array value", {u"DragDrop", u"Application", u"", {{u"files", uR"(["C:\\a"])"}}},
       uR"(DragDrop{}Application{}{}files<{x}>["C:\\a"])"},
      {"instance id and no parameters", {u"Done", u"Forms", u"7", {}}, u"Done{}Forms{}7{}"},
      {"empty value", {u"AppChangeFocus", u"Application", u"", {{u"status", u""}}},
       u"AppChangeFocus{}Application{}{}status<{x}>"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(formatEventRecord(row.record), row.text) << row.name;
    EXPECT_EQ(parseEventRecord(row.text), row.record) << row.name;
  }
}

TEST(EventRecordTest, ParsesLooseRecordsAsTheMovieDoes) {
  struct Row {
    const char* name;
    std::u16string_view text;
    EventRecord record;
  };
  const Row rows[] = {
      {"empty text", u"", {}},
      {"missing fields are empty", u"AppExit{}Application", {u"AppExit", u"Application", u"", {}}},
      {"fields after the fourth are ignored", u"a{}b{}c{}k<{x}>v{}extra",
       {u"a", u"b", u"c", {{u"k", u"v"}}}},
      {"empty parameter rows are skipped", u"a{}b{}{}<{!x!}>k<{x}>v<{!x!}>",
       {u"a", u"b", u"", {{u"k", u"v"}}}},
      {"parameter without value", u"a{}b{}{}flag", {u"a", u"b", u"", {{u"flag", u""}}}},
      {"value keeps later part separators", u"a{}b{}{}k<{x}>v<{x}>w",
       {u"a", u"b", u"", {{u"k", u"v<{x}>w"}}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parseEventRecord(row.text), row.record) << row.name;
  }
}

}  // namespace
}  // namespace kov::bridge
