#include "json_listing.h"

#include <string>

#include "json_path.h"

namespace kov::kovpack {
namespace {

using json = nlohmann::ordered_json;

bool isBlock(const json& value) {
  return value.is_object() && value.size() == 2 && value.contains("size") &&
         value.contains("sha256");
}

std::string scalarText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeEntry(const json& value, const std::string& path, std::ostream& out) {
  if (isBlock(value)) {
    out << path << ": " << value["size"].dump() << " bytes, sha256 "
        << value["sha256"].get<std::string>() << '\n';
  } else if (value.is_object() && !value.empty()) {
    for (const auto& [key, item] : value.items()) writeEntry(item, memberPath(path, key), out);
  } else if (value.is_array() && !value.empty()) {
    for (std::size_t i = 0; i < value.size(); ++i) writeEntry(value[i], elementPath(path, i), out);
  } else {
    out << path << ": " << scalarText(value) << '\n';
  }
}

}  // namespace

void writeListing(const json& document, std::ostream& out) { writeEntry(document, "", out); }

}  // namespace kov::kovpack
