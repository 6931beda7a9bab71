// Hostile bytes through the package decoder, once as a package directly and once as a file to
// search for the start marker, then through every query that hands stored bytes out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "package/package_reader.h"
#include "package/project.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::FILE* memoryStream(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return nullptr;
  return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

void useProject(const kov::Project& project) {
  kov::Bytes bytes;
  for (const auto& [name, value] : project.secureVariables) {
    require(project.findSecureVariable(name) == value.text());
  }
  for (const auto& [name, value] : project.globalVariables) (void)value.text();
  for (const auto& value : project.reservedValues) (void)value.text();
  for (const auto& [name, file] : project.embeddedFiles) {
    require(file.plainCopy(bytes) && bytes.size() == file.size());
  }
  for (const auto& file : project.runtimeModuleFiles) require(file.plainCopy(bytes));
  if (project.getSplashImage(bytes)) require(bytes.size() <= project.splashImage.unpackedSize);
  if (project.getTrayIcon(bytes)) require(bytes.size() <= project.trayIcon.unpackedSize);
  (void)project.projectKind();
  for (const auto& form : project.forms) {
    const std::uint8_t version = form->movieVersion();
    require(form->movieCopy(bytes) && (bytes.size() <= 3 || bytes[3] == version));
    if (form->maskBitmapCopy(bytes)) require(bytes.size() <= form->maskBitmap.unpackedSize);
    require(form->previewMovieCopy(bytes));
  }
}

// Offset just after the first complete marker, found the slow obvious way; 0 when there is none.
std::size_t afterFirstMarker(const std::uint8_t* data, std::size_t size) {
  std::uint8_t marker[kov::kStartMarkerSize];
  kov::startMarker(marker);
  for (std::size_t i = 0; i + kov::kStartMarkerSize <= size; ++i) {
    if (std::memcmp(data + i, marker, kov::kStartMarkerSize) == 0) return i + kov::kStartMarkerSize;
  }
  return 0;
}

void decode(const std::uint8_t* data, std::size_t size, bool searchMarker) {
  kov::PackageReader reader(memoryStream(data, size));
  if (!reader.isOpen()) return;
  if (searchMarker) {
    const std::size_t expected = afterFirstMarker(data, size);
    const bool found = kov::skipToStartMarker(reader);
    require(found == (expected != 0));
    if (!found) return;
    require(reader.remaining() == size - expected);
  }
  kov::Project project;
  kov::decodePackage(reader, project);
  useProject(project);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode(data, size, false);
  decode(data, size, true);
  return 0;
}
