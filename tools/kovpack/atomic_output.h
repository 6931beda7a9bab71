// Output files that appear only when complete.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace kov::kovpack {

// Writes the parts one after another to a new file beside `target`, then renames it over
// `target`. On failure nothing is left behind (an existing target is unchanged) and ToolError
// names the target and the reason.
void writeFileAtomically(const std::filesystem::path& target,
                         const std::vector<std::span<const std::uint8_t>>& parts);

}  // namespace kov::kovpack
