/*
 * Serialises a Project into an in-memory byte buffer in the layout decodePackage reads:
 * little-endian u32 values, size-prefixed scrambled texts and size-prefixed blobs. Fields are
 * gated by the package version and the form record version, each higher version adding fields
 * after those of lower ones. Only the first error is kept, and writeBytes, the only way into out_,
 * does nothing once error_ is set, so after a failure the output stops growing while the remaining
 * calls run through. writePackage reports the outcome through ok().
 */
#include "package_writer.h"

#include <limits>

#include "text_conversion.h"

namespace kov {
namespace {

// The largest size the reader's signed 32-bit readSize keeps non-negative.
constexpr std::size_t kMaxStoredSize =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// For example indexed("forms", 2) gives "forms[2]".
std::string indexed(std::string_view list, std::size_t index) {
  return std::string(list) + "[" + std::to_string(index) + "]";
}

}  // namespace

void PackageWriter::fail(std::string_view field, std::string_view reason) {
  // Later failures are dropped so error() names the first item that could not be stored; the ": "
  // keeps error_ non-empty even for an empty field.
  if (ok()) error_ = std::string(field) + ": " + std::string(reason);
}

void PackageWriter::writeBytes(const std::uint8_t* bytes, std::size_t size) {
  if (ok() && size > 0) out_.insert(out_.end(), bytes, bytes + size);
}

void PackageWriter::writeU32(std::uint32_t value) {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  writeBytes(bytes, sizeof bytes);
}

void PackageWriter::writeFlag(bool value) { writeU32(value ? 1 : 0); }

void PackageWriter::writeSize(std::size_t size, std::string_view field) {
  // An oversized value writes no prefix at all, and the failure stops all later output.
  if (size > kMaxStoredSize) {
    fail(field, "too large to store (more than 2147483647 bytes or items)");
    return;
  }
  writeU32(static_cast<std::uint32_t>(size));
}

void PackageWriter::writeText(std::u16string_view text, std::string_view field) {
  if (!ok()) return;
  // The reader cuts text at the first zero byte, so a zero unit would silently truncate it.
  if (text.find(u'\0') != std::u16string_view::npos) {
    fail(field, "text contains a zero character");
    return;
  }
  const std::optional<std::string> utf8 = utf16ToUtf8(text);
  if (!utf8) {
    fail(field, "text is not valid UTF-16 (unpaired surrogate)");
    return;
  }
  // The prefix counts UTF-8 bytes, not UTF-16 units: u"é" stores size 2.
  writeSize(utf8->size(), field);
  Bytes stored(utf8->begin(), utf8->end());
  // Scrambled in place on a copy, so the stored length still matches the prefix written above.
  scrambleText(stored.data(), stored.size());
  writeBytes(stored.data(), stored.size());
}

// A blob already in the slot's group is copied as it is. Otherwise a copy is passed through
// scrambleBlob for its own group and then for the slot's group, leaving the caller's blob
// untouched.
void PackageWriter::writeStoredBytes(const Bytes& stored, BlobGroup storedGroup, BlobGroup group) {
  if (storedGroup == group) {
    writeBytes(stored.data(), stored.size());
    return;
  }
  Bytes rescrambled = stored;
  scrambleBlob(rescrambled.data(), rescrambled.size(), storedGroup);
  scrambleBlob(rescrambled.data(), rescrambled.size(), group);
  writeBytes(rescrambled.data(), rescrambled.size());
}

void PackageWriter::writeBlob(const StoredBlob& blob, BlobGroup group, std::string_view field) {
  writeSize(blob.size(), field);
  writeStoredBytes(blob.stored(), blob.group(), group);
}

void PackageWriter::writeRecordBlob(const StoredBlob& blob, BlobGroup group,
                                    std::string_view field) {
  // Kind word 1, which the reader reads and ignores.
  writeU32(1);
  writeBlob(blob, group, field);
}

void PackageWriter::writePackedBlob(const PackedBlob& blob, BlobGroup group,
                                    std::string_view field) {
  writeSize(blob.stored.size(), field);
  // When present() is false the unpacked size is written as 0 whatever the field holds.
  writeU32(blob.present() ? blob.unpackedSize : 0);
  writeStoredBytes(blob.stored, blob.group, group);
}

void PackageWriter::writeProtectedValue(const ProtectedValue& value, ValueStorage storage,
                                        std::string_view field) {
  // Cipher storage writes kind 1, a size and the raw cipher bytes with no scrambling, matching the
  // reader's kCipherBytesKind path.
  if (storage == ValueStorage::Cipher) {
    writeU32(1);
    writeSize(value.cipherBytes().size(), field);
    writeBytes(value.cipherBytes().data(), value.cipherBytes().size());
    return;
  }
  const std::u16string text = value.text();
  // An empty text from a non-empty value means it did not decipher; writing empty text would lose
  // the value.
  if (text.empty() && !value.empty()) {
    fail(field, "value does not decipher to a text, so it cannot be stored as text");
    return;
  }
  // Kind 0; the reader takes any kind other than 1 as text.
  writeU32(0);
  writeText(text, field);
}

// Form fields in fixed order. Every version writes the first block through the movie blob; each
// higher version appends its fields, so version 1 ends after the movie and version 10 writes them
// all.
void PackageWriter::writeForm(const FormSettings& form, std::uint32_t version,
                              const std::string& field) {
  writeU32(version);
  writeText(form.name, field + ".name");
  writeFlag(form.centred);
  writeU32(form.x);
  writeU32(form.y);
  writeU32(form.sizeUnit);
  writeU32(form.width);
  writeU32(form.height);
  writeU32(form.transparencyMode);
  writeU32(form.formStyle);
  writeFlag(form.maximizeButton);
  writeFlag(form.minimizeButton);
  writeFlag(form.systemMenu);
  writeU32(form.startState);
  writeFlag(form.scaleMovie);
  writeFlag(form.keepAspect);
  writeFlag(form.visible);
  writeFlag(form.alwaysOnTop);
  writeU32(form.reservedNumbers[0]);
  writeU32(form.reservedNumbers[1]);
  writeU32(form.opacity);
  writeU32(form.fadeStep);
  writeU32(form.fadeIn);
  writeU32(form.fadeOut);
  writeText(form.reservedText, field + ".reservedText");
  writeFlag(form.escapeCloses);
  writeFlag(form.altF4Closes);
  writeBlob(form.movie, BlobGroup::Form, field + ".movie");
  if (version >= 2) writePackedBlob(form.maskBitmap, BlobGroup::Form, field + ".maskBitmap");
  if (version >= 3) writeU32(form.backgroundColour);
  if (version >= 4) writeFlag(form.popupFrame);
  if (version >= 5) {
    writeU32(form.leftButtonMode);
    writeU32(form.middleButtonMode);
    writeU32(form.rightButtonMode);
  }
  if (version >= 6) writeText(form.caption, field + ".caption");
  if (version >= 7) writeU32(form.positionUnit);
  if (version >= 8) {
    writeBlob(form.previewMovie, BlobGroup::Form, field + ".previewMovie");
    writeBlob(form.reservedBlob, BlobGroup::Form, field + ".reservedBlob");
  }
  if (version >= 9) {
    writeFlag(form.fixedMovieSize);
    writeU32(form.surroundColour);
  }
  if (version >= 10) {
    writeU32(form.movieWidth);
    writeU32(form.movieHeight);
  }
}

bool PackageWriter::writePackage(const Project& project, const PackageWriteOptions& options) {
  const std::uint32_t version = options.packageVersion;
  // Both ranges are checked before anything is written, so a rejected call leaves the buffer
  // empty.
  if (version < kOldestPackageVersion || version > kCurrentPackageVersion) {
    fail("packageVersion", "must be from 1 to 11");
    return false;
  }
  if (options.formSettingsVersion < kOldestFormSettingsVersion ||
      options.formSettingsVersion > kCurrentFormSettingsVersion) {
    fail("formSettingsVersion", "must be from 1 to 10");
    return false;
  }

  writeU32(version);
  writeU32(project.kind);
  writeText(project.title, "title");
  writeText(project.reservedText4, "reservedText4");
  writeFlag(project.trayIconAtStart);
  writeFlag(project.showInTaskbar);
  writeFlag(project.showSplash);
  writeText(project.reservedText8, "reservedText8");
  writeU32(project.splashWidth);
  writeU32(project.splashHeight);
  writeU32(project.splashDuration);

  writeSize(project.forms.size(), "forms");
  for (std::size_t i = 0; i < project.forms.size(); ++i) {
    // A null form pointer stops the package at once; the count has already been written.
    if (!project.forms[i]) {
      fail(indexed("forms", i), "missing form");
      return false;
    }
    writeForm(*project.forms[i], options.formSettingsVersion, indexed("forms", i));
  }

  if (version >= 2) {
    writeSize(project.runtimeModuleFiles.size(), "runtimeModuleFiles");
    for (std::size_t i = 0; i < project.runtimeModuleFiles.size(); ++i) {
      writeRecordBlob(project.runtimeModuleFiles[i], BlobGroup::Files,
                      indexed("runtimeModuleFiles", i));
    }
  }
  if (version >= 3) {
    writeSize(project.secureVariables.size(), "secureVariables");
    std::size_t i = 0;
    // Indexes in error names count entries in the container's iteration order.
    for (const auto& [name, value] : project.secureVariables) {
      const std::string field = indexed("secureVariables", i++);
      writeText(name, field + ".name");
      writeProtectedValue(value, options.secureStorage(name), field);
    }
  }
  if (version >= 4) {
    writeSize(project.embeddedFiles.size(), "embeddedFiles");
    std::size_t i = 0;
    for (const auto& [name, blob] : project.embeddedFiles) {
      const std::string field = indexed("embeddedFiles", i++);
      writeText(name, field + ".name");
      writeRecordBlob(blob, BlobGroup::Files, field);
    }
  }
  if (version >= 5) {
    writeSize(project.reservedValues.size(), "reservedValues");
    for (std::size_t i = 0; i < project.reservedValues.size(); ++i) {
      writeProtectedValue(project.reservedValues[i], options.reservedStorage(i),
                          indexed("reservedValues", i));
    }
    // Written without a count prefix, so the reader must know how many numbers follow.
    for (std::uint32_t number : project.reserved17.numbers) writeU32(number);
    writeFlag(project.reserved17.flag);
    writeText(project.reserved17.text, "reserved17.text");
    writeFlag(project.passwordRequired);
    writeU32(project.reserved19);
  }
  if (version >= 6) writePackedBlob(project.splashImage, BlobGroup::Splash, "splashImage");
  if (version >= 7) writeText(project.password, "password");
  if (version >= 8) writePackedBlob(project.trayIcon, BlobGroup::TrayIcon, "trayIcon");
  if (version >= 9) {
    writeSize(project.globalVariables.size(), "globalVariables");
    std::size_t i = 0;
    for (const auto& [name, value] : project.globalVariables) {
      const std::string field = indexed("globalVariables", i++);
      writeText(name, field + ".name");
      writeProtectedValue(value, options.globalStorage(name), field);
    }
  }
  if (version >= 10) {
    // No count prefix here either; the number of texts is fixed by the container.
    for (std::size_t i = 0; i < project.reservedTexts24.size(); ++i) {
      writeText(project.reservedTexts24[i], indexed("reservedTexts24", i));
    }
  }
  if (version >= 11) writeFlag(project.reservedFlag25);
  // False when any field failed along the way, with error() naming it.
  return ok();
}

}  // namespace kov
