// Byte blocks of the package, held exactly as stored (scrambled, and for packed blobs also
// zlib-compressed). Consumers take fresh plain copies; the stored bytes are never changed except
// by FormSettings::setMovieVersion.
#pragma once
#include <cstdint>

#include "bytes.h"
#include "scrambling.h"

namespace kov {

class StoredBlob {
 public:
  StoredBlob() = default;
  StoredBlob(Bytes stored, BlobGroup group) : stored_(std::move(stored)), group_(group) {}

  // Unscrambled copy of the stored bytes; false when the copy cannot be allocated.
  bool plainCopy(Bytes& out) const;

  const Bytes& stored() const { return stored_; }
  Bytes& stored() { return stored_; }
  BlobGroup group() const { return group_; }
  std::size_t size() const { return stored_.size(); }

 private:
  Bytes stored_;
  BlobGroup group_ = BlobGroup::Files;
};

// A scrambled zlib stream plus the length it inflates to.
struct PackedBlob {
  Bytes stored;
  std::uint32_t unpackedSize = 0;
  BlobGroup group = BlobGroup::Splash;

  bool present() const { return !stored.empty(); }
  // Unscrambles a copy and inflates it into a buffer of unpackedSize bytes; out holds the
  // inflated length. False when absent, corrupt, or larger than unpackedSize.
  bool inflate(Bytes& out) const;
};

}  // namespace kov
