#include "start_marker.h"

#include <algorithm>

#include "package/package_reader.h"

namespace kov::kovpack {

Bytes startMarkerBytes() {
  std::uint8_t marker[8];
  startMarker(marker);
  return Bytes(marker, marker + sizeof marker);
}

std::optional<std::size_t> findStartMarker(const Bytes& bytes) {
  const Bytes marker = startMarkerBytes();
  const auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  if (found == bytes.end()) return std::nullopt;
  return static_cast<std::size_t>(found - bytes.begin());
}

}  // namespace kov::kovpack
