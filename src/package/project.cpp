/*
 * Lookups on a Project: turning the raw kind number into a ProjectKind and finding variables and
 * embedded files by name.
 */
#include "project.h"

namespace kov {

namespace {

// A missing name returns the literal text "kov_notfound", so callers cannot tell it from a
// variable whose text is that literal; a found value returns its text().
std::u16string findValue(const ValueMap& map, const std::u16string& name) {
  const auto found = map.find(name);
  return found == map.end() ? std::u16string(u"kov_notfound") : found->second.text();
}

}  // namespace

// Any kind value other than ScreenSaver or Kiosk falls back to Standard.
ProjectKind Project::projectKind() const {
  switch (kind) {
    case static_cast<std::uint32_t>(ProjectKind::ScreenSaver): return ProjectKind::ScreenSaver;
    case static_cast<std::uint32_t>(ProjectKind::Kiosk): return ProjectKind::Kiosk;
    default: return ProjectKind::Standard;
  }
}

std::u16string Project::findSecureVariable(const std::u16string& name) const {
  return findValue(secureVariables, name);
}

std::u16string Project::findGlobalVariable(const std::u16string& name) const {
  return findValue(globalVariables, name);
}

// Null when absent; otherwise a pointer into embeddedFiles, valid only while that entry stays in
// the map.
const StoredBlob* Project::findEmbeddedFile(const std::u16string& name) const {
  const auto found = embeddedFiles.find(name);
  return found == embeddedFiles.end() ? nullptr : &found->second;
}

}  // namespace kov
