#include "form_settings.h"

#include "file_io.h"

namespace kov {

namespace {
constexpr std::size_t kVersionByte = 3;  // SWF header: 3 signature bytes, then the version
}

std::uint8_t FormSettings::movieVersion() const {
  const Bytes& stored = movie.stored();
  if (stored.size() <= kVersionByte) return 0;
  return stored[kVersionByte] ^ blobMask(kVersionByte, stored.size(), movie.group());
}

void FormSettings::setMovieVersion(std::uint8_t version) {
  Bytes& stored = movie.stored();
  if (stored.size() <= kVersionByte) return;
  stored[kVersionByte] = version ^ blobMask(kVersionByte, stored.size(), movie.group());
}

bool FormSettings::writeMovieToFile(const std::filesystem::path& path) const {
  Bytes plain;
  return movieCopy(plain) && writeWholeFile(path, plain);
}

bool FormSettings::loadMovieFile(const std::filesystem::path& path) {
  Bytes bytes;
  if (!readWholeFile(path, bytes)) return false;
  scrambleBlob(bytes.data(), bytes.size(), BlobGroup::Form);
  movie = StoredBlob(std::move(bytes), BlobGroup::Form);
  return true;
}

}  // namespace kov
