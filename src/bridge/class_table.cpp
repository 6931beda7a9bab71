/*
 * Writes and reads the handshake's class table. appendClassEntry writes an entry's path, its
 * optional property section of rows and the entry terminator, and formatClassTable concatenates
 * the entries in order. parseClassTable works the other way: it splits the text at entry
 * terminators, parseEntry splits the rows off at the first rows separator, and parseRow splits
 * each row into its fields.
 */
#include "bridge/class_table.h"

#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"

namespace kov::bridge {
namespace {

// The fields are joined by the part separator, and the default is appended only when present, so a
// row without a default has three fields.
std::u16string formatRow(const PropertyRow& row) {
  std::vector<std::u16string> parts{row.name, row.type, row.access};
  if (row.defaultValue) parts.push_back(*row.defaultValue);
  return join(parts, wire::kPartSeparator);
}

// Fields past the third are rejoined into the default, so a default containing the part separator
// survives: name, type, access, a, b gives the default a<{x}>b. A row with fewer than four fields
// leaves defaultValue unset.
PropertyRow parseRow(std::u16string_view text) {
  std::vector<std::u16string> parts = split(text, wire::kPartSeparator);
  PropertyRow row;
  row.name = std::move(parts[0]);
  if (parts.size() > 1) row.type = std::move(parts[1]);
  if (parts.size() > 2) row.access = std::move(parts[2]);
  if (parts.size() > 3) {
    row.defaultValue = join(std::vector<std::u16string>(parts.begin() + 3, parts.end()),
                            wire::kPartSeparator);
  }
  return row;
}

// Only the first rows separator divides the path from the rows. An entry without one is a bare
// path with no property section.
ClassEntry parseEntry(std::u16string_view text) {
  ClassEntry entry;
  const std::size_t rowsAt = text.find(wire::kClassRowsSeparator);
  if (rowsAt == std::u16string_view::npos) {
    entry.path = std::u16string(text);
    entry.hasPropertySection = false;
    return entry;
  }
  entry.path = std::u16string(text.substr(0, rowsAt));
  const std::u16string_view rows = text.substr(rowsAt + wire::kClassRowsSeparator.size());
  for (const std::u16string& row : split(rows, wire::kRowSeparator)) {
    if (!row.empty()) entry.properties.push_back(parseRow(row));
  }
  // The flag records whether the rows ended with a row separator, so that appendClassEntry writes
  // that separator back; with no rows it is true.
  entry.closeLastRow = entry.properties.empty() || rows.ends_with(wire::kRowSeparator);
  return entry;
}

}  // namespace

// The row separator follows every row but the last, and follows the last only when closeLastRow is
// set. The terminator ends every entry, with or without a property section.
void appendClassEntry(std::u16string& table, const ClassEntry& entry) {
  table.append(entry.path);
  if (entry.hasPropertySection) {
    table.append(wire::kClassRowsSeparator);
    for (std::size_t i = 0; i < entry.properties.size(); ++i) {
      table.append(formatRow(entry.properties[i]));
      const bool last = i + 1 == entry.properties.size();
      if (!last || entry.closeLastRow) table.append(wire::kRowSeparator);
    }
  }
  table.append(wire::kEntryTerminator);
}

std::u16string formatClassTable(const std::vector<ClassEntry>& entries) {
  std::u16string table;
  for (const ClassEntry& entry : entries) appendClassEntry(table, entry);
  return table;
}

// Empty pieces, such as the one after the final terminator, are skipped.
std::vector<ClassEntry> parseClassTable(std::u16string_view text) {
  std::vector<ClassEntry> entries;
  for (const std::u16string& entry : split(text, wire::kEntryTerminator)) {
    if (!entry.empty()) entries.push_back(parseEntry(entry));
  }
  return entries;
}

}  // namespace kov::bridge
