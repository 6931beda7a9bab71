#include "markdown_writer.h"

#include <cctype>
#include <map>

namespace kov::kovref {
namespace {

constexpr const char* kNoDescription = "(no description)";

// A table cell: "|" would end the cell, a line break the row.
std::string cell(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '|')
      escaped += "\\|";
    else if (c == '\n')
      escaped += ' ';
    else
      escaped += c;
  }
  return escaped;
}

std::string code(std::string_view text) { return "`" + std::string(text) + "`"; }

// Descriptions by "class" or "class.member" key.
struct Index {
  std::map<std::string, const ClassText*> classes;
  std::map<std::string, const PropertyText*> properties;
  std::map<std::string, const MethodText*> methods;
  std::map<std::string, const EventText*> events;

  explicit Index(const Descriptions& texts) {
    for (const ClassText& t : texts.classes) classes[t.path] = &t;
    for (const PropertyText& t : texts.properties) properties[t.classPath + "." + t.name] = &t;
    for (const MethodText& t : texts.methods) methods[t.classPath + "." + t.name] = &t;
    for (const EventText& t : texts.events) events[t.classPath + "." + t.type] = &t;
  }

  template <typename Text>
  static const Text* find(const std::map<std::string, const Text*>& map, const std::string& key) {
    auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
  }
};

std::string classText(const Index& index, const std::string& path) {
  const ClassText* text = Index::find(index.classes, path);
  return text == nullptr ? kNoDescription : text->text;
}

std::string accessText(const ClassDoc& doc, const PropertyDoc& property) {
  const std::string getter = code(narrow(commandName(doc.path, u"get" + property.name)));
  const std::string setter = code(narrow(commandName(doc.path, u"set" + property.name)));
  std::string text;
  switch (property.access) {
    case Access::Constant:
      text = "constant";
      break;
    case Access::Read:
      text = "read: " + getter;
      break;
    case Access::Write:
      text = "write: " + setter;
      break;
    case Access::ReadWrite:
      text = "read: " + getter + ", write: " + setter;
      break;
    case Access::Unknown:
      text = "unknown access " + code(narrow(property.accessWord));
      break;
  }
  if (property.constructorParameter) text += "; constructor parameter";
  return text;
}

std::string defaultText(const PropertyDoc& property) {
  if (property.computed) return "(this computer's)";
  if (!property.defaultValue) return "none";
  return code("\"" + narrow(*property.defaultValue) + "\"");
}

std::string constructorCall(const ClassDoc& doc) {
  std::string parameters;
  for (const PropertyDoc& property : doc.properties) {
    if (!property.constructorParameter) continue;
    if (!parameters.empty()) parameters += ", ";
    parameters += narrow(property.name);
  }
  return "new kov." + narrow(doc.path) + "(" + parameters + ")";
}

void writeProperties(std::ostream& out, const Index& index, const ClassDoc& doc,
                     const std::string& path) {
  if (doc.properties.empty()) return;
  out << "\n**Properties**\n\n| property | type | access | default | description "
         "|\n|---|---|---|---|---|\n";
  for (const PropertyDoc& property : doc.properties) {
    const std::string name = narrow(property.name);
    const PropertyText* text = Index::find(index.properties, path + "." + name);
    out << "| " << (name.empty() ? "(empty name)" : code(name)) << " | " << narrow(property.type)
        << " | " << cell(accessText(doc, property)) << " | " << cell(defaultText(property)) << " | "
        << cell(text == nullptr ? kNoDescription : text->text) << " |\n";
  }
}

void writeMethods(std::ostream& out, const Index& index, const ClassDoc& doc,
                  const std::string& path) {
  if (doc.methods.empty()) return;
  out << "\n**Methods**\n\n| method | arguments | result | description |\n|---|---|---|---|\n";
  for (const std::u16string& method : doc.methods) {
    const std::string name = narrow(method);
    const MethodText* text = Index::find(index.methods, path + "." + name);
    out << "| " << code("kov." + path + "." + name) << " | "
        << cell(text == nullptr || text->arguments.empty() ? "none" : text->arguments) << " | "
        << cell(text == nullptr ? "?" : text->result) << " | "
        << cell(text == nullptr ? kNoDescription : text->text) << " |\n";
  }
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

void writeEvents(std::ostream& out, const Index& index, const ClassDoc& doc,
                 const std::string& path) {
  if (doc.events.empty()) return;
  out << "\n**Events** (listen on " << code("kov." + path) << ")\n\n"
      << "| event | event object | direct callback | example call | description "
         "|\n|---|---|---|---|---|\n";
  for (const EventDoc& event : doc.events) {
    const std::string type = narrow(event.type);
    const EventText* text = Index::find(index.events, path + "." + type);
    std::vector<std::string> fields = {"type", "target"};
    for (std::size_t i = 0; i < event.fields.size(); ++i) {
      fields.push_back(narrow(event.fields[i]) + (event.arrayFields[i] ? " (*array*)" : ""));
    }
    std::vector<std::string> example;
    for (const std::u16string& argument : event.arguments)
      example.push_back("\"" + narrow(argument) + "\"");
    const std::string labels = text == nullptr ? "?" : joined(text->argumentLabels);
    out << "| " << code(type) << " | " << cell(joined(fields)) << " | "
        << cell(narrow(event.callback) + "(" + labels + ")") << " | "
        << cell(code(narrow(event.callback) + "(" + joined(example) + ")")) << " | "
        << cell(text == nullptr ? kNoDescription : text->text) << " |\n";
  }
}

std::string servedBy(const ClassDoc& doc) {
  if (doc.builtinModule) return "built-in module " + code(narrow(*doc.builtinModule));
  return "a plug-in module named " + code("kov." + narrow(doc.path));
}

// The link to the section "kov.<path>": its heading in lower case without the dots.
std::string anchorOf(const std::string& path) {
  std::string anchor = "#kov";
  for (char c : path) {
    if (c != '.') anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return anchor;
}

bool hasMembers(const ClassDoc& doc) {
  return !doc.properties.empty() || !doc.methods.empty() || !doc.events.empty();
}

void writeLegend(std::ostream& out) {
  out << R"md(# Movie reference

Every class, property, method and event that a title's movie sees under `kov`. This page is
generated by `kovref` from the tables the projector itself uses (the class table that
`kov.initialise` answers with, the method tables of the built-in runtime modules, the events the
forms raise), so it lists exactly what this build offers. Do not edit it by hand: after changing
those tables run

```sh
build/linux/tools/kovref/kovref > docs/movie-reference.md
```

The prose comes from a table in `tools/kovref/descriptions.cpp`: `kovref` refuses to run when
that table describes a name the code does not define, and prints "(no description)" for a name
it does not describe. A guide to a first title is in [first-title.md](first-title.md).

## Reading this reference

- **Classes** are objects under `kov` (`kov.System.Paths`). An *instantiable* class is also a
  constructor; its instances keep their constructor parameters and their commands carry the
  instance's id as first argument.
- **Served by**: the runtime module that answers the class's commands. A class that no module of
  the running title serves answers every command with a message box titled `RUNTIME ERROR`
  ("couldn't locate runtime module") and gives the movie `undefined`.
- **Properties**. *constant*: fixed when the tree is built, reading sends nothing (an `integer`
  arrives as a number, a `boolean` as a boolean). *read*: reading sends the command named and
  returns its reply. *write*: writing sends the command named with the value; reading gives the
  last value written, or the default before any write. The default column is the value of a
  constant and what a write-only property reads before its first write; properties that read
  through a command never show it. A property whose command the serving module lacks shows the
  message box "couldn't locate method".
- **Methods**: `kov.Class.method(a, b)` sends the command synchronously and returns the reply
  read as a value (a string, number, boolean, array or object; no reply gives `undefined`).
  With `kov.ASYNC` as the last argument the command goes out through `fscommand` without
  waiting; the projector does not act on those, so call its modules synchronously.
- **Events** reach the movie of the form whose window raised them, twice, in this order:
  1. the *direct callback*: a function of that name on the root timeline (or in `_global`) is
     called with the string arguments shown;
  2. the *event object* (`type`, `target` and the fields shown) goes to the class object: its
     own `<type>Handler` and `on<Type>` functions are called, then every listener added with
     `addEventListener(type, listener)`; a listener object gets its member named like the type
     called, a listener function is called with the class object as `this`.
     `removeEventListener(type, listener)` stops it. A listener is never called twice for one
     event.
  Event fields are strings, except those marked *array*.
)md";
}

}  // namespace

void writeReference(std::ostream& out, const ApiModel& model, const Descriptions& texts) {
  const Index index(texts);
  writeLegend(out);

  out << "\n## Classes\n\n| class | served by | members | description |\n|---|---|---|---|\n";
  for (const ClassDoc& doc : model.classes) {
    const std::string path = narrow(doc.path);
    std::string name = code("kov." + path) + (doc.instantiable ? " (instantiable)" : "");
    std::string members;
    for (auto [count, noun] :
         {std::pair{doc.properties.size(), "propert"}, std::pair{doc.methods.size(), "method"},
          std::pair{doc.events.size(), "event"}}) {
      if (count == 0) continue;
      const bool property = std::string_view(noun) == "propert";
      members += (members.empty() ? "" : ", ") + std::to_string(count) + " " + noun +
                 (count == 1 ? (property ? "y" : "") : (property ? "ies" : "s"));
    }
    if (hasMembers(doc)) name = "[" + name + "](" + anchorOf(path) + ")";
    out << "| " << name << " | " << cell(servedBy(doc)) << " | "
        << (members.empty() ? "none" : members) << " | " << cell(classText(index, path)) << " |\n";
  }

  for (const ClassDoc& doc : model.classes) {
    if (!hasMembers(doc)) continue;
    const std::string path = narrow(doc.path);
    out << "\n## kov." << path << "\n\n"
        << classText(index, path) << "\n\nServed by " << servedBy(doc) << ".";
    if (doc.instantiable) out << " Instantiable: " << code(constructorCall(doc)) << ".";
    out << "\n";
    writeProperties(out, index, doc, path);
    writeMethods(out, index, doc, path);
    writeEvents(out, index, doc, path);
  }
}

}  // namespace kov::kovref
