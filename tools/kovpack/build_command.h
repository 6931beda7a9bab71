// `kovpack build`: manifest in, title executable (projector + marker + package) or side file
// (marker + package) out.
#pragma once
#include <filesystem>
#include <optional>
#include <ostream>

namespace kov::kovpack {

struct BuildRequest {
  std::filesystem::path manifest;
  std::filesystem::path output;
  // The projector to copy; by default projector.exe beside the running kovpack.
  std::optional<std::filesystem::path> projector;
  bool sideFile = false;
};

// Throws ToolError; the output file then does not appear (an existing one is left unchanged).
void runBuild(const BuildRequest& request, std::ostream& out);

}  // namespace kov::kovpack
