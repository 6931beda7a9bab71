// Decoding of the package layout behind the start marker. Sections and form fields newer than
// the stored version keep their defaults.
#include <memory>

#include "package_reader.h"

namespace kov {

namespace {

bool readCount(PackageReader& reader, std::int32_t& count) {
  std::uint32_t value = 0;
  if (!reader.readU32(value)) return false;
  count = static_cast<std::int32_t>(value);
  return true;
}

bool readU32s(PackageReader& reader, std::uint32_t* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!reader.readU32(values[i])) return false;
  }
  return true;
}

bool decodeFormSettings(PackageReader& reader, FormSettings& form) {
  std::uint32_t version = 0;
  if (!reader.readU32(version) || !reader.readText(form.name) || !reader.readFlag(form.centred) ||
      !reader.readU32(form.x) || !reader.readU32(form.y) || !reader.readU32(form.sizeUnit) ||
      !reader.readU32(form.width) || !reader.readU32(form.height) ||
      !reader.readU32(form.transparencyMode) || !reader.readU32(form.formStyle) ||
      !reader.readFlag(form.maximizeButton) || !reader.readFlag(form.minimizeButton) ||
      !reader.readFlag(form.systemMenu) || !reader.readU32(form.startState) ||
      !reader.readFlag(form.scaleMovie) || !reader.readFlag(form.keepAspect) ||
      !reader.readFlag(form.visible) || !reader.readFlag(form.alwaysOnTop) ||
      !readU32s(reader, form.reservedNumbers.data(), form.reservedNumbers.size()) ||
      !reader.readU32(form.opacity) || !reader.readU32(form.fadeStep) ||
      !reader.readU32(form.fadeIn) || !reader.readU32(form.fadeOut) ||
      !reader.readText(form.reservedText) || !reader.readFlag(form.escapeCloses) ||
      !reader.readFlag(form.altF4Closes) || !reader.readBlob(form.movie, BlobGroup::Form)) {
    return false;
  }
  if (version >= 2 && !reader.readPackedBlob(form.maskBitmap, BlobGroup::Form)) return false;
  if (version >= 3 && !reader.readU32(form.backgroundColour)) return false;
  if (version >= 4 && !reader.readFlag(form.popupFrame)) return false;
  if (version >= 5 && (!reader.readU32(form.leftButtonMode) ||
                       !reader.readU32(form.middleButtonMode) ||
                       !reader.readU32(form.rightButtonMode))) {
    return false;
  }
  if (version >= 6 && !reader.readText(form.caption)) return false;
  if (version >= 7 && !reader.readU32(form.positionUnit)) return false;
  if (version >= 8 && (!reader.readBlob(form.previewMovie, BlobGroup::Form) ||
                       !reader.readBlob(form.reservedBlob, BlobGroup::Form))) {
    return false;
  }
  if (version >= 9 && (!reader.readFlag(form.fixedMovieSize) ||
                       !reader.readU32(form.surroundColour))) {
    return false;
  }
  if (version >= 10 && (!reader.readU32(form.movieWidth) || !reader.readU32(form.movieHeight))) {
    return false;
  }
  return true;
}

// Counts below 1 give no items; the loops end at the first item that fails to decode.
bool decodeForms(PackageReader& reader, Project& project) {
  std::int32_t count = 0;
  if (!readCount(reader, count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    auto form = std::make_unique<FormSettings>();
    if (!decodeFormSettings(reader, *form)) return false;
    project.forms.push_back(std::move(form));
  }
  return true;
}

bool decodeRuntimeModuleFiles(PackageReader& reader, Project& project) {
  std::int32_t count = 0;
  if (!readCount(reader, count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    StoredBlob file;
    if (!reader.readRecordBlob(file, BlobGroup::Files)) return false;
    project.runtimeModuleFiles.push_back(std::move(file));
  }
  return true;
}

// A later pair with a name already present replaces the earlier value.
bool decodeValueMap(PackageReader& reader, ValueMap& map) {
  std::int32_t count = 0;
  if (!readCount(reader, count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::u16string name;
    ProtectedValue value;
    if (!reader.readText(name) || !reader.readProtectedValue(value)) return false;
    map.insert_or_assign(std::move(name), std::move(value));
  }
  return true;
}

bool decodeEmbeddedFiles(PackageReader& reader, BlobMap& map) {
  std::int32_t count = 0;
  if (!readCount(reader, count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    std::u16string name;
    StoredBlob file;
    if (!reader.readText(name) || !reader.readRecordBlob(file, BlobGroup::Files)) return false;
    map.insert_or_assign(std::move(name), std::move(file));
  }
  return true;
}

bool decodeReservedValues(PackageReader& reader, Project& project) {
  std::int32_t count = 0;
  if (!readCount(reader, count)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    ProtectedValue value;
    if (!reader.readProtectedValue(value)) return false;
    project.reservedValues.push_back(std::move(value));
  }
  return true;
}

bool decodeReservedTexts(PackageReader& reader, Project& project) {
  for (auto& text : project.reservedTexts24) {
    if (!reader.readText(text)) return false;
  }
  return true;
}

}  // namespace

bool decodePackage(PackageReader& reader, Project& project) {
  std::uint32_t version = 0;
  if (!reader.readU32(version) || !reader.readU32(project.kind) ||
      !reader.readText(project.title) || !reader.readText(project.reservedText4) ||
      !reader.readFlag(project.trayIconAtStart) || !reader.readFlag(project.showInTaskbar) ||
      !reader.readFlag(project.showSplash) || !reader.readText(project.reservedText8) ||
      !reader.readU32(project.splashWidth) || !reader.readU32(project.splashHeight) ||
      !reader.readU32(project.splashDuration) || !decodeForms(reader, project)) {
    return false;
  }
  if (version >= 2 && !decodeRuntimeModuleFiles(reader, project)) return false;
  if (version >= 3 && !decodeValueMap(reader, project.secureVariables)) return false;
  if (version >= 4 && !decodeEmbeddedFiles(reader, project.embeddedFiles)) return false;
  if (version >= 5) {
    ReservedBlock17& reserved = project.reserved17;
    if (!decodeReservedValues(reader, project) ||
        !readU32s(reader, reserved.numbers.data(), reserved.numbers.size()) ||
        !reader.readFlag(reserved.flag) || !reader.readText(reserved.text) ||
        !reader.readFlag(project.passwordRequired) || !reader.readU32(project.reserved19)) {
      return false;
    }
  }
  if (version >= 6 && !reader.readPackedBlob(project.splashImage, BlobGroup::Splash)) return false;
  if (version >= 7 && !reader.readText(project.password)) return false;
  if (version >= 8 && !reader.readPackedBlob(project.trayIcon, BlobGroup::TrayIcon)) return false;
  if (version >= 9 && !decodeValueMap(reader, project.globalVariables)) return false;
  if (version >= 10 && !decodeReservedTexts(reader, project)) return false;
  if (version >= 11 && !reader.readFlag(project.reservedFlag25)) return false;
  return true;
}

}  // namespace kov
