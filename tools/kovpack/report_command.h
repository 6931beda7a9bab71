// `kovpack inspect`: the package of an executable or side file, decoded by the projector's own
// reader, printed field by field.
#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "package/project.h"

namespace kov::kovpack {

// Every field under its manifest name; blocks as {"size", "sha256"} of the plain (inflated)
// bytes or null when absent; protected values and the password as "<hidden>" unless revealed.
nlohmann::ordered_json projectJson(const Project& project, std::uint32_t version, bool reveal);

struct InspectRequest {
  std::filesystem::path file;
  bool json = false;
  bool reveal = false;
};

// Throws ToolError when the file holds no package that decodes.
void runInspect(const InspectRequest& request, std::ostream& out);

}  // namespace kov::kovpack
