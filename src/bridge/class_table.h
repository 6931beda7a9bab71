// The class table of the handshake: the API classes a movie's "kov" tree is built from.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::bridge {

// name "<{x}>" type "<{x}>" access ["<{x}>" default]. type: "string", "integer", "number",
// "boolean" or "array"; access: "get", "set", "getset" or "ppsv" (a constant whose value is the
// default), "@" before it making the property a constructor parameter.
struct PropertyRow {
  std::u16string name;
  std::u16string type;
  std::u16string access;
  std::optional<std::u16string> defaultValue;
  friend bool operator==(const PropertyRow&, const PropertyRow&) = default;
};

// A dotted class path ("System.Paths"; a component starting with "@" names an instantiable class)
// and its property rows. Without a property section the entry is the bare path; with one, the
// path, "<{!!x!!}>" and the rows separated by "<{!x!}>", the last followed by one more "<{!x!}>"
// when closeLastRow is set. Every entry ends with "<{!x!!}>".
struct ClassEntry {
  std::u16string path;
  std::vector<PropertyRow> properties{};
  bool hasPropertySection = true;
  bool closeLastRow = true;
  friend bool operator==(const ClassEntry&, const ClassEntry&) = default;
};

void appendClassEntry(std::u16string& table, const ClassEntry& entry);

std::u16string formatClassTable(const std::vector<ClassEntry>& entries);

// Reads a table the way the movie does: empty entries and empty rows are skipped; a row's fields
// after the third "<{x}>" all belong to its default.
std::vector<ClassEntry> parseClassTable(std::u16string_view text);

}  // namespace kov::bridge
