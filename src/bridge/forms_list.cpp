/*
 * Writes and reads a forms list with one entry per form, ordered by id. Each entry holds the
 * form's name and its window kind, and the requesting form's entry also carries a this-form
 * marker. parseFormsList reads such entries back into ListedForm values.
 */
#include "bridge/forms_list.h"

#include <algorithm>

#include "bridge/text_ops.h"
#include "bridge/wire_literals.h"

namespace kov::bridge {
namespace {

constexpr std::u16string_view kThisForm = u"thisForm";

// Any kind other than Transparent is written as "standard".
std::u16string_view kindText(FormWindowKind kind) {
  return kind == FormWindowKind::Transparent ? u"transparent" : u"standard";
}

}  // namespace

std::u16string formatFormsList(std::vector<FormsListEntry> forms, FormId requestingForm) {
  // The sort is stable, so entries with equal ids keep their given order. The vector is taken by
  // value, so the caller's order is untouched.
  std::stable_sort(forms.begin(), forms.end(),
                   [](const FormsListEntry& a, const FormsListEntry& b) { return a.id < b.id; });
  std::u16string list;
  for (const FormsListEntry& form : forms) {
    list.append(form.name).append(wire::kRowSeparator).append(kindText(form.kind));
    // Every entry whose id equals requestingForm gets the marker, so if ids repeat, each matching
    // entry is marked.
    if (form.id == requestingForm) list.append(wire::kRowSeparator).append(kThisForm);
    list.append(wire::kEntryTerminator);
  }
  return list;
}

std::vector<ListedForm> parseFormsList(std::u16string_view text) {
  std::vector<ListedForm> forms;
  for (const std::u16string& entry : split(text, wire::kEntryTerminator)) {
    // Empty entries, such as the one after the final terminator, are skipped.
    if (entry.empty()) continue;
    std::vector<std::u16string> fields = split(entry, wire::kRowSeparator);
    ListedForm form;
    form.name = std::move(fields[0]);
    if (fields.size() > 1) form.kind = std::move(fields[1]);
    // The marker is looked for only from the third field on, so a form whose name or kind is
    // "thisForm" is not taken for the requesting form.
    form.isThisForm = std::find(fields.begin() + std::min<std::size_t>(fields.size(), 2),
                                fields.end(), kThisForm) != fields.end();
    forms.push_back(std::move(form));
  }
  return forms;
}

}  // namespace kov::bridge
