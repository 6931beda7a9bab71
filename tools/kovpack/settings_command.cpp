#include "settings_command.h"

#include <kov/format_settings.h>

#include <string>

#include "json_listing.h"

namespace kov::kovpack {

nlohmann::ordered_json formatSettingsJson() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string iv;
  for (std::uint8_t byte : format::kProtectedIv) {
    iv += kHex[byte >> 4];
    iv += kHex[byte & 0xF];
  }
  return {{"step", format::kScrambleStep},
          {"textBlockSeed", format::kTextBlockSeed},
          {"textTailSeed", format::kTextTailSeed},
          {"blobOffsets",
           {{"files", format::kBlobOffsetFiles},
            {"form", format::kBlobOffsetForm},
            {"splash", format::kBlobOffsetSplash},
            {"trayIcon", format::kBlobOffsetTrayIcon}}},
          {"keyText", format::kProtectedKeyText},
          {"iv", iv}};
}

void runSettings(bool asJson, std::ostream& out) {
  const nlohmann::ordered_json settings = formatSettingsJson();
  if (asJson) {
    out << settings.dump(2) << '\n';
  } else {
    writeListing(settings, out);
  }
}

}  // namespace kov::kovpack
