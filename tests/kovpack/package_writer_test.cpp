// PackageWriter against the projector's reader: every package and form record version, the exact
// stored layout of a small package, the storage kinds of protected values, and refused values.
#include "package/package_writer.h"

#include <gtest/gtest.h>
#include <kov/format_settings.h>

#include <functional>
#include <string>

#include "report_command.h"
#include "package/blob_packing.h"
#include "test_support.h"

namespace kov::test {
namespace {

// Builds a protected value from plain text through setText; StorageChoiceDecidesTheValueKind
// relies on the cipher bytes this produces.
ProtectedValue protectedText(const std::u16string& text) {
  ProtectedValue value;
  value.setText(text);
  return value;
}

// Throws when packing fails, so broken setup aborts the test instead of leaving an empty blob in
// the project.
PackedBlob packed(std::string_view plain, BlobGroup group) {
  std::optional<PackedBlob> blob = makePackedBlob(bytesOf(plain), group);
  if (!blob) throw std::runtime_error("makePackedBlob failed");
  return std::move(*blob);
}

// Sets every form field away from its default, with numbers derived from the seed so the two forms
// differ. For seed 1 this gives name "form1", x 2, y 3, width 4, height 5. The name's single digit
// is only right for seeds 0 to 9.
std::unique_ptr<FormSettings> fullForm(std::uint32_t seed) {
  auto form = std::make_unique<FormSettings>();
  form->name = u"form" + std::u16string(1, static_cast<char16_t>(u'0' + seed));
  form->centred = true;
  form->x = seed + 1;
  form->y = seed + 2;
  form->sizeUnit = 1;
  form->width = seed + 3;
  form->height = seed + 4;
  form->transparencyMode = 2;
  form->formStyle = 5;
  form->maximizeButton = true;
  form->minimizeButton = true;
  form->systemMenu = true;
  form->startState = 2;
  form->scaleMovie = true;
  form->keepAspect = true;
  form->visible = true;
  form->alwaysOnTop = true;
  form->reservedNumbers = {seed + 5, 0xFFFFFFFFu};
  form->opacity = 200;
  form->fadeStep = seed + 6;
  form->fadeIn = 1;
  form->fadeOut = 7;  // kept as stored although it reads as false
  form->reservedText = u"form reserved";
  form->escapeCloses = true;
  form->altF4Closes = true;
  form->movie =
      makeStoredBlob(bytesOf("FWS\x08 movie of form " + std::to_string(seed)), BlobGroup::Form);
  form->maskBitmap = packed("BM mask bitmap bytes", BlobGroup::Form);
  form->backgroundColour = 0x123456;
  form->popupFrame = false;
  form->leftButtonMode = 1;
  form->middleButtonMode = 2;
  form->rightButtonMode = 3;
  form->caption = u"Caption \u00fc\u4e2d";
  form->positionUnit = 1;
  // Made for another group on purpose: the writer must store it scrambled for its slot.
  form->previewMovie = makeStoredBlob(bytesOf("FWS\x08 preview"), BlobGroup::Files);
  form->reservedBlob = makeStoredBlob(bytesOf("reserved block"), BlobGroup::Form);
  form->fixedMovieSize = true;
  form->surroundColour = 0x00AABBCC;
  form->movieWidth = 640;
  form->movieHeight = 480;
  return form;
}

// Every field is set away from its default, which FullProjectDiffersFromDefaultsInEveryField
// checks. This way the round trip can catch a field the writer drops or the reader misplaces.
Project fullProject() {
  Project project;
  project.kind = 2;
  project.title = std::u16string(1100, u'T') + u" \u00e9";  // long enough for the block pass
  project.reservedText4 = u"reserved 4";
  project.trayIconAtStart = true;
  project.showInTaskbar = true;
  project.showSplash = true;
  project.reservedText8 = u"reserved 8";
  project.splashWidth = 320;
  project.splashHeight = 200;
  project.splashDuration = 1500;
  project.forms.push_back(fullForm(1));
  project.forms.push_back(fullForm(2));
  project.runtimeModuleFiles.push_back(makeStoredBlob(bytesOf("MZ module one"), BlobGroup::Files));
  project.runtimeModuleFiles.push_back(makeStoredBlob(bytesOf("MZ module two"), BlobGroup::Files));
  project.secureVariables[u"alpha"] = protectedText(u"\u03b1 secret");
  project.secureVariables[u"beta"] = protectedText(u"b");
  project.embeddedFiles[u"data/one.txt"] =
      makeStoredBlob(bytesOf("embedded one"), BlobGroup::Files);
  project.embeddedFiles[u"two.bin"] =
      makeStoredBlob(bytesOf(std::string("\0\1\2", 3)), BlobGroup::Files);
  project.reservedValues.push_back(protectedText(u"reserved value 0"));
  project.reservedValues.push_back(protectedText(u"reserved value 1"));
  project.reserved17 = {{1, 2, 3, 4}, true, u"reserved 17"};
  project.passwordRequired = true;
  project.reserved19 = 19;
  project.splashImage = packed("BM splash bitmap", BlobGroup::Splash);
  project.password = u"p\u00e4ssword";
  project.trayIcon = packed(std::string("\0\0\1\0 icon", 9), BlobGroup::TrayIcon);
  project.globalVariables[u"g1"] = protectedText(u"global one");
  project.globalVariables[u"g2"] = protectedText(u"global two");
  // An empty value that mixedStorage also marks for text storage, covering a zero-length stored
  // text.
  project.globalVariables[u"empty"] = ProtectedValue();
  project.reservedTexts24 = {u"t0", u"t1", u"t2", u"t3", u"t4", u"t5", u"t6"};
  project.reservedFlag25 = true;
  return project;
}

// Stores beta, g2, empty and reserved value 1 as text. Every other protected value stays under
// default storage, which StorageChoiceDecidesTheValueKind shows is the cipher bytes.
PackageWriteOptions mixedStorage(std::uint32_t version, std::uint32_t formVersion) {
  PackageWriteOptions options;
  options.packageVersion = version;
  options.formSettingsVersion = formVersion;
  options.secureVariablesAsText = {u"beta"};
  options.globalVariablesAsText = {u"g2", u"empty"};
  options.reservedValuesAsText = {1};
  return options;
}

// What a reader must see: the fields that the versions do not store keep their defaults.
void resetBeyond(Project& project, std::uint32_t version, std::uint32_t formVersion) {
  // Supplies the default for each field a version does not store. Each threshold is the first
  // version that stores the field. For example, package version 4 keeps modules, secure variables
  // and embedded files, but resets reserved values and everything after them.
  const Project defaults;
  if (version < 2) project.runtimeModuleFiles.clear();
  if (version < 3) project.secureVariables.clear();
  if (version < 4) project.embeddedFiles.clear();
  if (version < 5) {
    project.reservedValues.clear();
    project.reserved17 = defaults.reserved17;
    project.passwordRequired = defaults.passwordRequired;
    project.reserved19 = defaults.reserved19;
  }
  if (version < 6) project.splashImage = defaults.splashImage;
  if (version < 7) project.password = defaults.password;
  if (version < 8) project.trayIcon = defaults.trayIcon;
  if (version < 9) project.globalVariables.clear();
  if (version < 10) project.reservedTexts24 = defaults.reservedTexts24;
  if (version < 11) project.reservedFlag25 = defaults.reservedFlag25;

  // The same rule applies to forms. With form version 7, caption and positionUnit are kept, but
  // previewMovie and every later field revert.
  const FormSettings formDefaults;
  for (auto& form : project.forms) {
    if (formVersion < 2) form->maskBitmap = formDefaults.maskBitmap;
    if (formVersion < 3) form->backgroundColour = formDefaults.backgroundColour;
    if (formVersion < 4) form->popupFrame = formDefaults.popupFrame;
    if (formVersion < 5) {
      form->leftButtonMode = formDefaults.leftButtonMode;
      form->middleButtonMode = formDefaults.middleButtonMode;
      form->rightButtonMode = formDefaults.rightButtonMode;
    }
    if (formVersion < 6) form->caption = formDefaults.caption;
    if (formVersion < 7) form->positionUnit = formDefaults.positionUnit;
    if (formVersion < 8) {
      form->previewMovie = formDefaults.previewMovie;
      form->reservedBlob = formDefaults.reservedBlob;
    }
    if (formVersion < 9) {
      form->fixedMovieSize = formDefaults.fixedMovieSize;
      form->surroundColour = formDefaults.surroundColour;
    }
    if (formVersion < 10) {
      form->movieWidth = formDefaults.movieWidth;
      form->movieHeight = formDefaults.movieHeight;
    }
  }
}

// Every field of both projects, plain bytes by digest and protected values deciphered.
void expectSameProject(const Project& expected, const Project& actual, const std::string& row) {
  // Both projects are compared as JSON so that a mismatch is reported through nlohmann's diff as a
  // patch naming each differing path.
  const auto expectedJson = kovpack::projectJson(expected, 0, true);
  const auto actualJson = kovpack::projectJson(actual, 0, true);
  EXPECT_EQ(expectedJson, actualJson)
      << row << ": differences " << nlohmann::ordered_json::diff(expectedJson, actualJson).dump();
}

TEST(PackageWriterTest, EveryPackageAndFormVersionReadsBack) {
  // Tries every pair of package and form settings version, from 1 up to the current constants.
  for (std::uint32_t version = 1; version <= kCurrentPackageVersion; ++version) {
    for (std::uint32_t formVersion = 1; formVersion <= kCurrentFormSettingsVersion; ++formVersion) {
      const std::string row = "package version " + std::to_string(version) + ", form version " +
                              std::to_string(formVersion);
      PackageWriter writer;
      // A fresh fullProject is built for writing and another for the expected value, so resetting
      // the expected copy cannot affect what was written.
      ASSERT_TRUE(writer.writePackage(fullProject(), mixedStorage(version, formVersion)))
          << row << ": " << writer.error();
      Project decoded;
      // decodeBytes is the projector's reader; ASSERT ends the test at the first pair it cannot
      // decode.
      ASSERT_TRUE(decodeBytes(writer.bytes(), decoded)) << row;
      Project expected = fullProject();
      resetBeyond(expected, version, formVersion);
      expectSameProject(expected, decoded, row);
    }
  }
}

TEST(PackageWriterTest, FullProjectDiffersFromDefaultsInEveryField) {
  // Guards the round trip above: a field left at its default there would prove nothing.
  Project empty;
  // One default form and one default reserved value give the defaults JSON keys at the same paths
  // as the full project's entries. Keys missing from the defaults are skipped by the contains
  // check.
  empty.forms.push_back(std::make_unique<FormSettings>());
  empty.reservedValues.emplace_back();
  // flatten turns nested JSON into pointer-style keys such as "/version", so each leaf field is
  // compared on its own.
  const auto defaults = kovpack::projectJson(empty, 0, true).flatten();
  const auto full = kovpack::projectJson(fullProject(), 0, true).flatten();
  for (const auto& [key, value] : full.items()) {
    if (key != "/version" && defaults.contains(key)) {
      EXPECT_NE(value, defaults[key]) << key;
    }
  }
}

// A version 2 package with one version 1 form, byte for byte as the format lays it out.
TEST(PackageWriterTest, WritesTheStoredLayout) {
  // Uses the smallest layout that still has one form and one runtime module.
  Project project;
  project.kind = 2;
  project.title = u"Ab";
  auto form = std::make_unique<FormSettings>();
  form->name = u"m";
  form->x = 5;
  form->movie = makeStoredBlob(Bytes{1, 2, 3}, BlobGroup::Form);
  project.forms.push_back(std::move(form));
  project.runtimeModuleFiles.push_back(makeStoredBlob(Bytes{9, 8}, BlobGroup::Files));
  PackageWriteOptions options;
  options.packageVersion = 2;
  options.formSettingsVersion = 1;

  using format::kScrambleStep;
  // Little-endian: 5 becomes {5, 0, 0, 0}.
  const auto u32 = [](std::uint32_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  const auto text = [](std::string_view plain) {  // texts under 512 bytes: tail pass only
    Bytes stored;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Each byte is XORed with a key built from the text's byte length, the tail seed and its
      // position, keeping the low 8 bits. For "Ab", byte 1 uses 2 + kTextTailSeed + kScrambleStep.
      stored.push_back(static_cast<std::uint8_t>(
          plain[i] ^ (plain.size() + format::kTextTailSeed + i * kScrambleStep)));
    }
    return stored;
  };
  const auto blob = [](Bytes plain, std::uint8_t offset) {
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // The key depends on position, blob length and a per-group offset, so the same bytes are
      // stored differently in a form slot and in a files slot.
      plain[i] ^= static_cast<std::uint8_t>(i * kScrambleStep + plain.size() + offset);
    }
    return plain;
  };
  Bytes expected;
  const auto add = [&](const Bytes& part) {
    expected.insert(expected.end(), part.begin(), part.end());
  };
  add(u32(2));  // package version
  add(u32(2));  // kind
  // Each text is preceded by its length in bytes: 2 for "Ab", and 0 for the empty reserved texts.
  add(u32(2));
  add(text("Ab"));  // title
  add(u32(0));      // reserved text
  add(u32(0));
  add(u32(0));
  add(u32(0));  // tray icon at start, taskbar, splash
  add(u32(0));  // reserved text
  add(u32(0));
  add(u32(0));
  add(u32(0));  // splash width, height, duration
  add(u32(1));  // form count
  add(u32(1));  // form settings version
  // Length of the form name "m".
  add(u32(1));
  add(text("m"));  // name
  add(u32(0));
  add(u32(5));
  add(u32(0));                               // centred, x, y
  for (int i = 0; i < 19; ++i) add(u32(0));  // sizeUnit .. fadeOut
  add(u32(0));                               // reserved text
  add(u32(0));
  add(u32(0));  // escape, Alt+F4
  // Byte length of the movie, followed by its scrambled bytes.
  add(u32(3));
  add(blob({1, 2, 3}, format::kBlobOffsetForm));
  add(u32(1));  // module count
  add(u32(1));
  // Byte length of the module, followed by its bytes scrambled with the files offset.
  add(u32(2));
  add(blob({9, 8}, format::kBlobOffsetFiles));

  PackageWriter writer;
  ASSERT_TRUE(writer.writePackage(project, options)) << writer.error();
  EXPECT_EQ(writer.bytes(), expected);
}

// A secure variable "n" = "abc" in a version 3 package: kind, size and bytes at a fixed offset.
TEST(PackageWriterTest, StorageChoiceDecidesTheValueKind) {
  constexpr std::size_t kValueOffset = 61;  // 12 fixed items, module count, variable count, name
  Project project;
  project.secureVariables[u"n"] = protectedText(u"abc");
  // The cipher bytes are read before writing; for the three-character text they are 8 bytes long.
  const Bytes& cipher = project.secureVariables[u"n"].cipherBytes();
  ASSERT_EQ(cipher.size(), 8u);

  // Writes the same project under both storage choices. Text storage writes kind 0, the byte
  // length 3, then scrambled text. Default storage writes kind 1, size 8, then the cipher bytes
  // unchanged.
  for (const bool asText : {false, true}) {
    PackageWriteOptions options;
    options.packageVersion = 3;
    if (asText) options.secureVariablesAsText = {u"n"};
    PackageWriter writer;
    ASSERT_TRUE(writer.writePackage(project, options)) << writer.error();
    const Bytes& bytes = writer.bytes();
    ASSERT_GE(bytes.size(), kValueOffset + 8) << "as text " << asText;
    const Bytes kind(bytes.begin() + kValueOffset, bytes.begin() + kValueOffset + 4);
    const Bytes size(bytes.begin() + kValueOffset + 4, bytes.begin() + kValueOffset + 8);
    // rest runs to the end of the package, so the equality checks also show that the value is the
    // last thing written.
    Bytes rest(bytes.begin() + kValueOffset + 8, bytes.end());
    if (asText) {
      EXPECT_EQ(kind, (Bytes{0, 0, 0, 0}));
      EXPECT_EQ(size, (Bytes{3, 0, 0, 0}));
      // Applying scrambleText to the stored bytes recovers "abc" here.
      scrambleText(rest.data(), rest.size());
      EXPECT_EQ(rest, bytesOf("abc"));
    } else {
      EXPECT_EQ(kind, (Bytes{1, 0, 0, 0}));
      EXPECT_EQ(size, (Bytes{8, 0, 0, 0}));
      EXPECT_EQ(rest, cipher);
    }
  }
}

// Each row makes one change to fullProject under default options. The write must fail, with an
// error that starts with the path of the offending field or option.
TEST(PackageWriterTest, RefusesWhatCannotBeStored) {
  struct Row {
    const char* name;
    std::function<void(Project&, PackageWriteOptions&)> change;
    const char* errorStart;
  };
  const Row rows[] = {
      {"package version 0", [](Project&, PackageWriteOptions& o) { o.packageVersion = 0; },
       "packageVersion: "},
      {"package version 12", [](Project&, PackageWriteOptions& o) { o.packageVersion = 12; },
       "packageVersion: "},
      {"form version 0", [](Project&, PackageWriteOptions& o) { o.formSettingsVersion = 0; },
       "formSettingsVersion: "},
      {"form version 11", [](Project&, PackageWriteOptions& o) { o.formSettingsVersion = 11; },
       "formSettingsVersion: "},
      {"zero unit in title",
       [](Project& p, PackageWriteOptions&) { p.title = std::u16string(u"a\0b", 3); }, "title: "},
      {"unpaired surrogate",
       [](Project& p, PackageWriteOptions&) { p.forms[1]->caption = u"\xD800x"; },
       "forms[1].caption: "},
      {"undecipherable value as text",
       [](Project& p, PackageWriteOptions& o) {
         // Five bytes that setCipherBytes takes but that cannot be turned back into text. Asking
         // for text storage therefore fails, and the error names the variable by its index 0.
         p.secureVariables[u"alpha"].setCipherBytes(Bytes{1, 2, 3, 4, 5});
         o.secureVariablesAsText = {u"alpha"};
       },
       "secureVariables[0]: "},
  };
  for (const Row& row : rows) {
    // A fresh project and options for each row, so no row's change leaks into the next.
    Project project = fullProject();
    PackageWriteOptions options;
    row.change(project, options);
    PackageWriter writer;
    EXPECT_FALSE(writer.writePackage(project, options)) << row.name;
    // The same starts-with check as in the manifest tests: 0 only when the error begins with the
    // expected path.
    EXPECT_EQ(writer.error().rfind(row.errorStart, 0), 0u) << row.name << ": " << writer.error();
  }
}

}  // namespace
}  // namespace kov::test
