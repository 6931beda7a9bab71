#pragma once
#include <cstdint>
#include <string>

#include "package/bytes.h"

namespace kov::kovpack {

// Lowercase hexadecimal SHA-256 digest of the bytes.
std::string sha256Hex(const Bytes& bytes);

}  // namespace kov::kovpack
