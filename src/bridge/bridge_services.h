// What the dispatcher needs from its surroundings, injected so that the dispatch logic runs (and
// is tested) without a desktop. An empty function does nothing and gives empty text or 0.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "bridge/integer_text.h"
#include "kvx.h"

namespace kov::bridge {

struct BridgeServices {
  // A modal message box (icon, button and result codes of showMessage), owned by the desktop.
  std::function<std::int32_t(const std::u16string& text, const std::u16string& caption,
                             std::uint32_t flags)>
      showMessage;
  // One line of diagnostic output, line feed included.
  std::function<void(const std::u16string& line)> debugOutput;
  // "kov.flash9ready": switches a registered form to ExternalInterface mode.
  std::function<void(KvxForm& form)> enableExternalInterface;
  // "kov.initialise" and "kov.initforms": the class table and the forms list for the
  // requesting form. Until they are set, both reply empty text.
  std::function<std::u16string(FormId requestingForm)> classTable;
  std::function<std::u16string(FormId requestingForm)> formsList;
};

}  // namespace kov::bridge
