/*
 * Implements the PackageReader primitives: opening a stream, byte reads with sticky failure,
 * little-endian 32-bit values and the length-prefixed items built on them. Every sized item goes
 * through readSize and then readStoredBytes, which checks the stored size against remaining()
 * before allocating. remaining() measures the file end once and caches it in end_, and writeBytes
 * drops that cache. A failure sets failed_, after which good() is false and readBytes returns 0
 * without reading.
 */
#include "package_reader.h"

#include <new>
#include <string_view>

#include "file_io.h"
#include "text_conversion.h"

namespace kov {

namespace {
// A protected value with this kind is read as raw cipher bytes; any other kind is read as text.
constexpr std::uint32_t kCipherBytesKind = 1;
}

// Closes any earlier stream first, then clears the failure and the cached end so a reused reader
// starts fresh.
bool PackageReader::open(const std::filesystem::path& path, const char* mode) {
  close();
  file_ = openFile(path, mode);
  owns_ = true;
  failed_ = false;
  end_ = -1;
  return file_ != nullptr;
}

// Only an owned stream is closed; a borrowed one is just dropped. failed_ is left as it is.
void PackageReader::close() {
  if (file_ != nullptr && owns_) std::fclose(file_);
  file_ = nullptr;
}

// Returns false so callers can write `return fail();`.
bool PackageReader::fail() {
  failed_ = true;
  return false;
}

std::size_t PackageReader::readBytes(std::uint8_t* buffer, std::size_t count) {
  if (!good()) return 0;
  // A zero count never calls fread and counts as a full read.
  const std::size_t read = count == 0 ? 0 : std::fread(buffer, 1, count, file_);
  // Any short read, from end of file or from an error, makes the failure sticky.
  if (read != count) fail();
  return read;
}

bool PackageReader::writeBytes(const std::uint8_t* buffer, std::size_t count) {
  if (!good()) return false;
  // A write can grow the file, so the cached size is dropped and remaining() measures it again.
  end_ = -1;
  if (count != 0 && std::fwrite(buffer, 1, count, file_) != count) return fail();
  return true;
}

bool PackageReader::readByte(std::uint8_t& out) { return readBytes(&out, 1) == 1; }

bool PackageReader::readU32(std::uint32_t& out) {
  std::uint8_t bytes[4];
  if (readBytes(bytes, sizeof bytes) != sizeof bytes) return false;
  // Little-endian: the bytes 01 02 03 04 give 0x04030201.
  out = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

bool PackageReader::readFlag(bool& out) {
  std::uint32_t value = 0;
  if (!readU32(value)) return false;
  // Only exactly 1 reads as true; 0, 2 and every other value read as false.
  out = value == 1;
  return true;
}

bool PackageReader::readSize(std::int32_t& out) {
  std::uint32_t value = 0;
  if (!readU32(value)) return false;
  // Values above 0x7FFFFFFF turn negative, e.g. 0xFFFFFFFF gives -1, which readStoredBytes treats
  // as an empty item.
  out = static_cast<std::int32_t>(value);
  return true;
}

std::uint64_t PackageReader::remaining() {
  if (file_ == nullptr) return 0;
  const std::int64_t position = filePosition(file_);
  if (position < 0) return 0;
  // The end is found by seeking to the end and back. If the return seek fails, later reads would
  // start at the wrong place, so the reader fails.
  if (end_ < 0) {
    if (!seekFile(file_, 0, SEEK_END)) return 0;
    end_ = filePosition(file_);
    if (!seekFile(file_, position, SEEK_SET)) {
      fail();
      return 0;
    }
  }
  // A position past the recorded end gives 0 instead of wrapping.
  return end_ > position ? static_cast<std::uint64_t>(end_ - position) : 0;
}

bool PackageReader::readStoredBytes(std::int32_t size, Bytes& out) {
  out.clear();
  // A zero or negative size reads nothing and yields an empty result; success then rests only on
  // earlier failures.
  if (size < 1) return good();
  // Checked before the allocation, so a corrupt size cannot ask for a buffer larger than the file.
  if (static_cast<std::uint64_t>(size) > remaining()) return fail();
  try {
    out.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail();
  }
  if (readBytes(out.data(), out.size()) != out.size()) {
    // readBytes has already set the failure; the partial bytes are dropped.
    out.clear();
    return false;
  }
  return true;
}

bool PackageReader::readText(std::u16string& out, bool scrambled) {
  std::int32_t size = 0;
  Bytes bytes;
  if (!readSize(size) || !readStoredBytes(size, bytes)) return false;
  // The same scrambleText transform the writer applies before storing.
  if (scrambled) scrambleText(bytes.data(), bytes.size());
  std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The text ends at the first zero byte; when there is none, find gives npos and substr keeps
  // everything.
  utf8 = utf8.substr(0, utf8.find('\0'));
  auto text = utf8ToUtf16(utf8);
  if (!text) return fail();
  out = std::move(*text);
  return true;
}

bool PackageReader::readBlob(StoredBlob& out, BlobGroup group) {
  std::int32_t size = 0;
  Bytes bytes;
  if (!readSize(size) || !readStoredBytes(size, bytes)) return false;
  out = StoredBlob(std::move(bytes), group);
  return true;
}

bool PackageReader::readRecordBlob(StoredBlob& out, BlobGroup group) {
  std::uint32_t kind = 0;
  // The kind word is read and discarded.
  return readU32(kind) && readBlob(out, group);
}

bool PackageReader::readPackedBlob(PackedBlob& out, BlobGroup group) {
  std::int32_t size = 0;
  std::uint32_t unpackedSize = 0;
  Bytes bytes;
  // Order on disk: stored size, unpacked size, then the stored bytes.
  if (!readSize(size) || !readU32(unpackedSize) || !readStoredBytes(size, bytes)) return false;
  out = PackedBlob{std::move(bytes), unpackedSize, group};
  return true;
}

bool PackageReader::readProtectedValue(ProtectedValue& out) {
  std::uint32_t kind = 0;
  if (!readU32(kind)) return false;
  if (kind == kCipherBytesKind) {
    std::int32_t size = 0;
    Bytes cipher;
    if (!readSize(size) || !readStoredBytes(size, cipher)) return false;
    out.setCipherBytes(std::move(cipher));
    return true;
  }
  std::u16string text;
  if (!readText(text)) return false;
  // Replaced with a fresh value before setText so nothing from the previous value remains.
  out = ProtectedValue();
  out.setText(text);
  return true;
}

}  // namespace kov
