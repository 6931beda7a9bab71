// The start marker as a byte string, and where it first occurs.
#pragma once
#include <cstddef>
#include <optional>

#include "package/bytes.h"

namespace kov::kovpack {

Bytes startMarkerBytes();

// Offset of the first complete marker in the bytes, as the projector's scan finds it.
std::optional<std::size_t> findStartMarker(const Bytes& bytes);

}  // namespace kov::kovpack
