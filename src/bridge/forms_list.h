// The forms list of the handshake: which forms a movie's "kov.Forms" holds, and which one is its
// own.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bridge/integer_text.h"

namespace kov::bridge {

enum class FormWindowKind { Standard, Transparent };

struct FormsListEntry {
  FormId id = 0;
  std::u16string name;
  FormWindowKind kind = FormWindowKind::Standard;
};

// One entry per form in ascending id order: name "<{!x!}>" kind ("standard" or "transparent"),
// then "<{!x!}>thisForm" for the form whose id is `requestingForm`, then "<{!x!!}>".
std::u16string formatFormsList(std::vector<FormsListEntry> forms, FormId requestingForm);

// One entry of a forms list as the movie reads it.
struct ListedForm {
  std::u16string name;
  std::u16string kind;
  bool isThisForm = false;
  friend bool operator==(const ListedForm&, const ListedForm&) = default;
};

// Entries split at "<{!x!!}>" (empty ones skipped), fields at "<{!x!}>"; an entry is the
// requesting form's when a field after the kind reads "thisForm".
std::vector<ListedForm> parseFormsList(std::u16string_view text);

}  // namespace kov::bridge
