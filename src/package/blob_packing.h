// Stored blocks made from plain bytes, the inverse of StoredBlob::plainCopy and
// PackedBlob::inflate.
#pragma once
#include <optional>

#include "bytes.h"
#include "stored_blob.h"

namespace kov {

// The plain bytes scrambled with the rule of their group.
StoredBlob makeStoredBlob(Bytes plain, BlobGroup group);

// The plain bytes compressed into one zlib stream, then scrambled; unpackedSize is the plain
// length. Empty when zlib fails or the plain bytes exceed 4 GiB - 1.
std::optional<PackedBlob> makePackedBlob(const Bytes& plain, BlobGroup group);

}  // namespace kov
