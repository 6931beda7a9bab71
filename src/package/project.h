// The decoded title package.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "form_settings.h"
#include "protected_value.h"
#include "stored_blob.h"

namespace kov {

inline constexpr std::uint32_t kCurrentPackageVersion = 11;

enum class ProjectKind : std::uint32_t { Standard = 0, ScreenSaver = 1, Kiosk = 2 };

// Item 17 of the layout, decoded only to keep later items in place.
struct ReservedBlock17 {
  std::array<std::uint32_t, 4> numbers{};
  bool flag = false;
  std::u16string text;
};

// Variable and file maps compare names as exact UTF-16 code-unit sequences.
using ValueMap = std::map<std::u16string, ProtectedValue>;
using BlobMap = std::map<std::u16string, StoredBlob>;

class Project {
 public:
  std::uint32_t kind = 0;  // raw value; see projectKind()
  std::u16string title;
  std::u16string reservedText4;
  bool trayIconAtStart = false;
  bool showInTaskbar = false;
  bool showSplash = false;
  std::u16string reservedText8;
  std::uint32_t splashWidth = 0;
  std::uint32_t splashHeight = 0;
  std::uint32_t splashDuration = 0;
  std::vector<std::unique_ptr<FormSettings>> forms;
  std::vector<StoredBlob> runtimeModuleFiles;        // v >= 2
  ValueMap secureVariables;                          // v >= 3
  BlobMap embeddedFiles;                             // v >= 4
  std::vector<ProtectedValue> reservedValues;        // v >= 5
  ReservedBlock17 reserved17;                        // v >= 5
  bool passwordRequired = false;                     // v >= 5
  std::uint32_t reserved19 = 0;                      // v >= 5
  PackedBlob splashImage{{}, 0, BlobGroup::Splash};  // v >= 6
  std::u16string password;                           // v >= 7
  PackedBlob trayIcon{{}, 0, BlobGroup::TrayIcon};   // v >= 8
  ValueMap globalVariables;                          // v >= 9
  std::array<std::u16string, 7> reservedTexts24;     // v >= 10
  bool reservedFlag25 = false;                       // v >= 11

  ProjectKind projectKind() const;  // values other than 1 and 2 behave as Standard

  // Deciphered text, or u"kov_notfound" when the name is absent.
  std::u16string findSecureVariable(const std::u16string& name) const;
  std::u16string findGlobalVariable(const std::u16string& name) const;
  const StoredBlob* findEmbeddedFile(const std::u16string& name) const;
  bool getSplashImage(Bytes& out) const { return splashImage.inflate(out); }
  bool getTrayIcon(Bytes& out) const { return trayIcon.inflate(out); }
};

}  // namespace kov
