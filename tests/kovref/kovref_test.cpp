// The reference generator: what it reads from the code tables, the check that keeps the prose
// in step with them, and the shape of the Markdown it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api_model.h"
#include "descriptions.h"
#include "markdown_writer.h"

namespace {

using namespace kov::kovref;

// Two classes: one with a property and an event of two callback arguments, one with a method.
ApiModel smallModel() {
  ClassDoc app{u"App",
               false,
               {PropertyDoc{u"title", u"string", u"getset", Access::ReadWrite, false, u" ", false}},
               std::nullopt,
               {},
               {}};
  app.events.push_back(EventDoc{u"Resize", u"onResize", {u"main", u"640"}, {u"width"}, {false}});
  ClassDoc library{u"App.Library", false, {}, u"kov.App.Library", {u"read"}, {}};
  return ApiModel{{app, library}};
}

Descriptions fittingDescriptions() {
  return {{{"App", "The app."}, {"App.Library", "Files."}},
          {{"App", "title", "Caption."}},
          {{"App.Library", "read", "name", "string", "Reads."}},
          {{"App", "Resize", "Resized.", {"form name", "width"}}}};
}

TEST(KovrefDescriptions, NamesTheCodeLacksAreProblems) {
  struct Case {
    const char* name;
    void (*change)(Descriptions&);
    std::string problem;  // empty: no problem
  };
  const Case cases[] = {
      {"fitting", [](Descriptions&) {}, ""},
      {"unknown class",
       [](Descriptions& d) {
         d.classes.push_back({"Nope", "x"});
       },
       "described class not in the code tables: Nope"},
      {"unknown property",
       [](Descriptions& d) {
         d.properties.push_back({"App", "colour", "x"});
       },
       "described property not in the code tables: App.colour"},
      {"property of another class",
       [](Descriptions& d) {
         d.properties.push_back({"App.Library", "title", "x"});
       },
       "described property not in the code tables: App.Library.title"},
      {"unknown method",
       [](Descriptions& d) {
         d.methods.push_back({"App.Library", "write", "", "", "x"});
       },
       "described method not in the code tables: App.Library.write"},
      {"method of a class without module",
       [](Descriptions& d) {
         d.methods.push_back({"App", "read", "", "", "x"});
       },
       "described method not in the code tables: App.read"},
      {"unknown event",
       [](Descriptions& d) {
         d.events.push_back({"App", "Move", "x", {}});
       },
       "described event not in the code tables: App.Move"},
      {"too few argument labels", [](Descriptions& d) { d.events[0].argumentLabels.pop_back(); },
       "event App.Resize: 1 argument labels for a callback of 2 arguments"},
      {"described twice", [](Descriptions& d) { d.properties.push_back(d.properties[0]); },
       "property described twice: App.title"},
  };
  for (const Case& c : cases) {
    Descriptions texts = fittingDescriptions();
    c.change(texts);
    const std::vector<std::string> problems = checkDescriptions(smallModel(), texts);
    if (c.problem.empty()) {
      EXPECT_EQ(problems, std::vector<std::string>{}) << c.name;
    } else {
      EXPECT_EQ(problems, std::vector<std::string>{c.problem}) << c.name;
    }
  }
}

TEST(KovrefModel, ReadsTheProjectorsTables) {
  const ApiModel model = buildApiModel();
  EXPECT_EQ(checkDescriptions(model, descriptions()), std::vector<std::string>{})
      << "the shipped descriptions name only what the code defines";

  auto property = [&](std::u16string_view path, std::u16string_view name) -> const PropertyDoc* {
    const ClassDoc* doc = model.findClass(path);
    if (doc == nullptr) return nullptr;
    for (const PropertyDoc& p : doc->properties) {
      if (p.name == name) return &p;
    }
    return nullptr;
  };
  struct PropertyCase {
    const char16_t* path;
    const char16_t* name;
    Access access;
    bool constructorParameter;
    bool computed;
  };
  const PropertyCase properties[] = {
      {u"Application", u"path", Access::Constant, false, true},
      {u"Application", u"isMinimized", Access::Read, false, false},
      {u"System", u"screenWidth", Access::Constant, false, true},
      {u"System", u"isUsingEI", Access::Constant, false, false},
      {u"System.Paths", u"temp", Access::Constant, false, true},
      {u"Forms", u"id", Access::Write, true, false},
      {u"Forms", u"title", Access::ReadWrite, true, false},
      {u"Menu.Tray", u"iconHint", Access::Write, false, false},
  };
  for (const PropertyCase& c : properties) {
    const PropertyDoc* found = property(c.path, c.name);
    const std::string row =
        std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)) + "." +
        std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    ASSERT_NE(found, nullptr) << row;
    EXPECT_EQ(found->access, c.access) << row;
    EXPECT_EQ(found->constructorParameter, c.constructorParameter) << row;
    EXPECT_EQ(found->computed, c.computed) << row;
  }
  ASSERT_NE(model.findClass(u"Forms"), nullptr);
  EXPECT_TRUE(model.findClass(u"Forms")->instantiable);
  EXPECT_FALSE(model.findClass(u"System.Paths")->instantiable);

  const ClassDoc* library = model.findClass(u"Application.Library");
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->builtinModule, std::optional<std::u16string>(u"kov.Application.Library"));
  EXPECT_NE(std::find(library->methods.begin(), library->methods.end(), u"extractToVar"),
            library->methods.end());

  // The callback's arguments are what the movie receives after the separator split.
  struct EventCase {
    const char16_t* type;
    std::vector<std::u16string> arguments;
    std::vector<bool> arrayFields;
  };
  const EventCase events[] = {
      {u"FormResize",
       {u"main", u"640", u"480", u"656", u"519"},
       {false, false, false, false, false}},
      {u"AppRestore", {u"true"}, {false}},
      {u"LeftHit", {u"0", u"1"}, {false}},
      {u"DragDrop", {u"C:\\a.txt|C:\\b.txt"}, {true}},
  };
  const ClassDoc* application = model.findClass(u"Application");
  for (const EventCase& c : events) {
    const std::u16string type = c.type;
    auto found = std::find_if(application->events.begin(), application->events.end(),
                              [&](const EventDoc& e) { return e.type == type; });
    ASSERT_NE(found, application->events.end()) << std::string(type.begin(), type.end());
    EXPECT_EQ(found->callback, u"on" + type) << std::string(type.begin(), type.end());
    EXPECT_EQ(found->arguments, c.arguments) << std::string(type.begin(), type.end());
    EXPECT_EQ(found->arrayFields, c.arrayFields) << std::string(type.begin(), type.end());
  }
}

// Cells of a Markdown table row: "|" not escaped with a backslash.
size_t cellCount(const std::string& line) {
  size_t pipes = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '|' && (i == 0 || line[i - 1] != '\\')) ++pipes;
  }
  return pipes - 1;
}

TEST(KovrefMarkdown, EveryTableRowHasItsHeadersCells) {
  std::ostringstream out;
  writeReference(out, buildApiModel(), descriptions());
  std::istringstream lines(out.str());
  std::string line;
  size_t header = 0;
  int rows = 0;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (line.empty() || line[0] != '|') {
      header = 0;
      continue;
    }
    if (header == 0) {
      header = cellCount(line);
      continue;
    }
    EXPECT_EQ(cellCount(line), header) << "line " << number << ": " << line;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
