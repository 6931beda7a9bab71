#include "stored_blob.h"

#include <zlib.h>

#include <limits>
#include <new>

namespace kov {

namespace {

// Deflate cannot expand data by more than 1032:1, so a stream of n bytes never inflates to more
// than 1032*n bytes; a larger unpacked size is a lie and is refused before allocating.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Upper bound on any inflated block, whatever its stored size.
constexpr std::uint64_t kMaxUnpackedSize = std::uint64_t{1} << 30;

bool plausibleUnpackedSize(std::uint64_t unpacked, std::uint64_t stored) {
  return unpacked <= kMaxUnpackedSize && unpacked <= stored * kMaxInflateRatio;
}

}  // namespace

bool StoredBlob::plainCopy(Bytes& out) const {
  try {
    out = stored_;
  } catch (const std::bad_alloc&) {
    return false;
  }
  scrambleBlob(out.data(), out.size(), group_);
  return true;
}

bool PackedBlob::inflate(Bytes& out) const {
  if (!present()) return false;
  if (stored.size() > std::numeric_limits<uLong>::max()) return false;
  if (!plausibleUnpackedSize(unpackedSize, stored.size())) return false;
  try {
    Bytes plainStream = stored;
    scrambleBlob(plainStream.data(), plainStream.size(), group);
    Bytes inflated(unpackedSize);
    uLongf inflatedSize = static_cast<uLongf>(inflated.size());
    if (uncompress(inflated.data(), &inflatedSize, plainStream.data(),
                   static_cast<uLong>(plainStream.size())) != Z_OK) {
      return false;
    }
    inflated.resize(inflatedSize);
    out = std::move(inflated);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace kov
