// `kovpack settings`: the package-format build settings, so that other tools can write the
// same format.
#pragma once
#include <nlohmann/json.hpp>
#include <ostream>

namespace kov::kovpack {

// {"step", "textBlockSeed", "textTailSeed", "blobOffsets": {"files", "form", "splash",
// "trayIcon"}, "keyText", "iv": 16 lowercase hex digits}
nlohmann::ordered_json formatSettingsJson();

void runSettings(bool asJson, std::ostream& out);

}  // namespace kov::kovpack
