// A JSON document as readable lines "entry: value", one per scalar, byte block or empty
// container, e.g. `forms[0].movie: 1234 bytes, sha256 ab12...`.
#pragma once
#include <nlohmann/json.hpp>
#include <ostream>

namespace kov::kovpack {

void writeListing(const nlohmann::ordered_json& document, std::ostream& out);

}  // namespace kov::kovpack
