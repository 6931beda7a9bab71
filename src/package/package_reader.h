// Reading the title package: the primitive reader and the search for the package behind the
// start marker of an executable or side file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bytes.h"
#include "project.h"

namespace kov {

// Byte reader over one C stream. Every read returns false when the file ends early; after the
// first failure every later read fails too (sticky failure).
class PackageReader {
 public:
  PackageReader() = default;
  explicit PackageReader(std::FILE* file, bool owns = true) : file_(file), owns_(owns) {}
  ~PackageReader() { close(); }
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  bool open(const std::filesystem::path& path, const char* mode);
  void close();
  bool isOpen() const { return file_ != nullptr; }
  std::FILE* file() const { return file_; }

  bool readByte(std::uint8_t& out);
  bool readU32(std::uint32_t& out);
  bool readFlag(bool& out);
  bool readText(std::u16string& out, bool scrambled = true);
  std::size_t readBytes(std::uint8_t* buffer, std::size_t count);
  bool writeBytes(const std::uint8_t* buffer, std::size_t count);

  // The composite items of the package. A stored size above the bytes left in the file fails
  // the read before anything is allocated.
  bool readBlob(StoredBlob& out, BlobGroup group);
  bool readRecordBlob(StoredBlob& out, BlobGroup group);  // u32 kind (ignored), then a blob
  bool readPackedBlob(PackedBlob& out, BlobGroup group);
  bool readProtectedValue(ProtectedValue& out);

  // Bytes left between the current position and the end of the file; bounds every allocation.
  std::uint64_t remaining();
  // False once any read or write has failed.
  bool good() const { return file_ != nullptr && !failed_; }

 private:
  bool fail();
  bool readSize(std::int32_t& out);
  bool readStoredBytes(std::int32_t size, Bytes& out);

  std::FILE* file_ = nullptr;
  bool owns_ = true;
  bool failed_ = false;
  std::int64_t end_ = -1;  // file size, measured on first use
};

inline constexpr std::size_t kStartMarkerSize = 8;

// The 8 marker bytes, assembled at run time so that no image holds them in one piece.
void startMarker(std::uint8_t out[kStartMarkerSize]);

// Moves the stream to just after the first complete start marker at or after its current
// position; false when the file ends first.
bool skipToStartMarker(PackageReader& reader);

// Finds the first complete start marker in the file and decodes the package behind it.
// False on no file, no marker or a package that does not decode completely.
bool locatePackage(const std::filesystem::path& path, Project& project);

// Decodes a package from a reader positioned just after the marker.
bool decodePackage(PackageReader& reader, Project& project);

}  // namespace kov
