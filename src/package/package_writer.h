// Writing the title package, the inverse of decodePackage, at any package version and form
// record version the reader knows. Blocks are written as the Project holds them (stored form);
// blob_packing.h makes stored blocks from plain bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "bytes.h"
#include "project.h"

namespace kov {

inline constexpr std::uint32_t kOldestPackageVersion = 1;
inline constexpr std::uint32_t kOldestFormSettingsVersion = 1;

// How a protected value is stored: kind 1 keeps its cipher bytes; kind 0 stores its deciphered
// text, scrambled, and the reader enciphers it again.
enum class ValueStorage : std::uint8_t { Cipher, Text };

struct PackageWriteOptions {
  std::uint32_t packageVersion = kCurrentPackageVersion;            // 1..11
  std::uint32_t formSettingsVersion = kCurrentFormSettingsVersion;  // 1..10, for every form
  // Values named here are stored as text; every other protected value as cipher bytes.
  std::set<std::u16string> secureVariablesAsText;
  std::set<std::u16string> globalVariablesAsText;
  std::set<std::size_t> reservedValuesAsText;  // indexes into Project::reservedValues

  ValueStorage secureStorage(const std::u16string& name) const {
    return secureVariablesAsText.count(name) ? ValueStorage::Text : ValueStorage::Cipher;
  }
  ValueStorage globalStorage(const std::u16string& name) const {
    return globalVariablesAsText.count(name) ? ValueStorage::Text : ValueStorage::Cipher;
  }
  ValueStorage reservedStorage(std::size_t index) const {
    return reservedValuesAsText.count(index) ? ValueStorage::Text : ValueStorage::Cipher;
  }
};

// Appends stored items to a byte buffer. The first item that cannot be stored fails the writer:
// error() names it (by the `field` text given) and every later write does nothing.
class PackageWriter {
 public:
  // The whole package of the project (without the start marker). False, with error() set, on a
  // version out of range or a value that cannot be stored.
  bool writePackage(const Project& project, const PackageWriteOptions& options = {});

  void writeU32(std::uint32_t value);
  void writeFlag(bool value);
  void writeBytes(const std::uint8_t* bytes, std::size_t size);
  // UTF-8, text-scrambled. Fails on unpaired surrogates and on zero units, which the reader
  // would cut the text at.
  void writeText(std::u16string_view text, std::string_view field);
  // A blob of another group is re-scrambled for `group`, the group of the slot it is written to.
  void writeBlob(const StoredBlob& blob, BlobGroup group, std::string_view field);
  void writeRecordBlob(const StoredBlob& blob, BlobGroup group, std::string_view field);
  void writePackedBlob(const PackedBlob& blob, BlobGroup group, std::string_view field);
  // Text storage fails for a non-empty value that does not decipher to a text.
  void writeProtectedValue(const ProtectedValue& value, ValueStorage storage,
                           std::string_view field);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const Bytes& bytes() const { return out_; }
  Bytes takeBytes() { return std::move(out_); }

 private:
  void writeForm(const FormSettings& form, std::uint32_t version, const std::string& field);
  void writeSize(std::size_t size, std::string_view field);
  void writeStoredBytes(const Bytes& stored, BlobGroup storedGroup, BlobGroup group);
  void fail(std::string_view field, std::string_view reason);

  Bytes out_;
  std::string error_;
};

}  // namespace kov
