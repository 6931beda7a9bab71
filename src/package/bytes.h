#pragma once
#include <cstdint>
#include <vector>

namespace kov {
using Bytes = std::vector<std::uint8_t>;
}
