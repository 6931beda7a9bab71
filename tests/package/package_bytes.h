// Hand assembly of package bytes, item by item, independent of any package writer: tests build
// packages of every version, and broken ones, with it.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "package/bytes.h"
#include "package/package_reader.h"
#include "package/protected_value.h"
#include "package/scrambling.h"

namespace kov::test {

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes zlibCompress(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes stream(size);
  if (compress(stream.data(), &size, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) {
    throw std::runtime_error("compress failed");
  }
  stream.resize(size);
  return stream;
}

class PackageBytes {
 public:
  PackageBytes& u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
    return *this;
  }
  PackageBytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  PackageBytes& flag(bool value) { return u32(value ? 1 : 0); }
  PackageBytes& raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  PackageBytes& marker() {
    std::uint8_t marker[kStartMarkerSize];
    startMarker(marker);
    bytes_.insert(bytes_.end(), marker, marker + kStartMarkerSize);
    return *this;
  }

  // Count, then the bytes scrambled with the text rule.
  PackageBytes& text(std::string_view utf8) { return textBytes(bytesOf(utf8)); }
  PackageBytes& textBytes(Bytes plain) {
    if (plain.empty()) return u32(0);
    scrambleText(plain.data(), plain.size());
    return i32(static_cast<std::int32_t>(plain.size())).raw(plain);
  }

  // Size, then the bytes scrambled with the blob rule of the group.
  PackageBytes& blob(Bytes plain, BlobGroup group) {
    if (plain.empty()) return u32(0);
    scrambleBlob(plain.data(), plain.size(), group);
    return i32(static_cast<std::int32_t>(plain.size())).raw(plain);
  }
  PackageBytes& recordBlob(Bytes plain, BlobGroup group) { return u32(1).blob(std::move(plain), group); }

  // The plain bytes compressed with zlib, then scrambled.
  PackageBytes& packedBlob(const Bytes& plain, BlobGroup group) {
    return packedStream(zlibCompress(plain), static_cast<std::uint32_t>(plain.size()), group);
  }
  // Any stream (corrupt ones too) with any claimed unpacked size.
  PackageBytes& packedStream(Bytes stream, std::uint32_t unpackedSize, BlobGroup group) {
    const auto size = static_cast<std::int32_t>(stream.size());
    scrambleBlob(stream.data(), stream.size(), group);
    return i32(size).u32(unpackedSize).raw(stream);
  }
  PackageBytes& absentPackedBlob() { return u32(0).u32(0); }

  // Protected value of kind 1 (cipher bytes as stored) or of a text kind.
  PackageBytes& cipherValue(const Bytes& cipher) {
    u32(1).i32(static_cast<std::int32_t>(cipher.size()));
    return raw(cipher);
  }
  PackageBytes& cipherValueOf(std::u16string_view text) {
    ProtectedValue value;
    value.setText(std::u16string(text));
    return cipherValue(value.cipherBytes());
  }
  PackageBytes& textValue(std::string_view utf8, std::uint32_t kind = 0) { return u32(kind).text(utf8); }

  const Bytes& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

}  // namespace kov::test
