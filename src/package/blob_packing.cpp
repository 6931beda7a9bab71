#include "blob_packing.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace kov {

StoredBlob makeStoredBlob(Bytes plain, BlobGroup group) {
  scrambleBlob(plain.data(), plain.size(), group);
  return StoredBlob(std::move(plain), group);
}

std::optional<PackedBlob> makePackedBlob(const Bytes& plain, BlobGroup group) {
  if (plain.size() > std::numeric_limits<std::uint32_t>::max() ||
      plain.size() > std::numeric_limits<uLong>::max()) {
    return std::nullopt;
  }
  const uLong plainSize = static_cast<uLong>(plain.size());
  uLongf packedSize = compressBound(plainSize);
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, plain.data(), plainSize, Z_BEST_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  packed.resize(packedSize);
  scrambleBlob(packed.data(), packed.size(), group);
  return PackedBlob{std::move(packed), static_cast<std::uint32_t>(plain.size()), group};
}

}  // namespace kov
