#include "bridge/forms_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kov::bridge {
namespace {

TEST(FormsListTest, ListsFormsInIdOrderAndMarksTheRequester) {
  struct Row {
    const char* name;
    std::vector<FormsListEntry> forms;
    FormId requester;
    std::u16string_view text;
  };
  const Row rows[] = {
      {"single main form", {{0, u"main", FormWindowKind::Standard}}, 0,
       u"main<{!x!}>standard<{!x!}>thisForm<{!x!!}>"},
      {"child asks", {{0, u"main", FormWindowKind::Standard}, {1, u"tool", FormWindowKind::Transparent}},
       1, u"main<{!x!}>standard<{!x!!}>tool<{!x!}>transparent<{!x!}>thisForm<{!x!!}>"},
      {"given out of order", {{3, u"c", FormWindowKind::Standard}, {0, u"main", FormWindowKind::Standard}},
       0, u"main<{!x!}>standard<{!x!}>thisForm<{!x!!}>c<{!x!}>standard<{!x!!}>"},
      {"after lower ids were closed", {{0, u"main", FormWindowKind::Standard}, {4, u"d", FormWindowKind::Standard}},
       4, u"main<{!x!}>standard<{!x!!}>d<{!x!}>standard<{!x!}>thisForm<{!x!!}>"},
      {"unknown requester", {{0, u"main", FormWindowKind::Standard}}, 9,
       u"main<{!x!}>standard<{!x!!}>"},
      {"no forms", {}, 0, u""},
  };
  for (const Row& row : rows) {
    const std::u16string text = formatFormsList(row.forms, row.requester);
    EXPECT_EQ(text, row.text) << row.name;
    const std::vector<ListedForm> listed = parseFormsList(text);
    ASSERT_EQ(listed.size(), row.forms.size()) << row.name;
    for (const ListedForm& form : listed) {
      const bool isRequester = std::any_of(row.forms.begin(), row.forms.end(), [&](const auto& f) {
        return f.name == form.name && f.id == row.requester;
      });
      EXPECT_EQ(form.isThisForm, isRequester) << row.name;
    }
  }
}

TEST(FormsListTest, ParsesLooseLists) {
  EXPECT_EQ(parseFormsList(u"a<{!x!!}><{!x!!}>b<{!x!!}>"),
            (std::vector<ListedForm>{{u"a", u"", false}, {u"b", u"", false}}));
  EXPECT_EQ(parseFormsList(u"a<{!x!}>standard<{!x!}>x<{!x!}>thisForm"),
            (std::vector<ListedForm>{{u"a", u"standard", true}}));
  EXPECT_EQ(parseFormsList(u"thisForm<{!x!}>thisForm<{!x!!}>"),
            (std::vector<ListedForm>{{u"thisForm", u"thisForm", false}}));
}

}  // namespace
}  // namespace kov::bridge
