#include "file_io.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace kov {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The buffer grows with the bytes actually read, so a size reported wrongly (a directory, a file
// that shrinks) never causes an allocation beyond what the file delivers.
constexpr std::size_t kReadStep = std::size_t{16} << 20;

}  // namespace

bool readWholeFile(const std::filesystem::path& path, Bytes& out) {
  FileHandle file(openFile(path, "rb"));
  if (!file || !seekFile(file.get(), 0, SEEK_END)) return false;
  const std::int64_t size = filePosition(file.get());
  if (size < 0 || static_cast<std::uint64_t>(size) > std::numeric_limits<std::size_t>::max() ||
      !seekFile(file.get(), 0, SEEK_SET)) {
    return false;
  }
  try {
    Bytes bytes;
    const auto total = static_cast<std::size_t>(size);
    while (bytes.size() < total) {
      const std::size_t done = bytes.size();
      const std::size_t step = std::min(total - done, kReadStep);
      bytes.resize(done + step);
      if (std::fread(bytes.data() + done, 1, step, file.get()) != step) return false;
    }
    out = std::move(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool writeWholeFile(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
  std::FILE* file = openFile(path, "wb+");
  if (file == nullptr) return false;
  const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

}  // namespace kov
