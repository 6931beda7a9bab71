/*
 * Tests decodePackage against bytes assembled by hand. The sample package must decode field for
 * field at every package version and every form record version, and decoding must stop exactly at
 * the package's end. Truncated input, hostile sizes and counts, and invalid UTF-8 must make it
 * fail, while counts below one must give empty lists. packageHead writes the project items that
 * come before the form count, and each test appends the rest in the order the decoder reads them.
 * Most tests go through decodeBytes, which writes the bytes to a temporary file. BytesReader is
 * used directly where the number of bytes left after decoding matters.
 */
#include <gtest/gtest.h>

#include "bytes_reader.h"
#include "package_bytes.h"
#include "sample_package.h"

namespace kov {
namespace {

using test::decodeBytes;
using test::PackageBytes;
using test::samplePackage;

// Returns a copy one byte short, the smallest cut that must still make decoding fail.
Bytes withoutLast(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

// Package items 2-11 with neutral values; tests append the form count and what follows.
PackageBytes packageHead(std::uint32_t version) {
  // Writes the version, kind 0, the title "title", then zero numbers, empty texts and false flags.
  // The version chosen here decides which later sections the test must append after the forms.
  return PackageBytes().u32(version).u32(0).text("title").u32(0).flag(false).flag(false).flag(false)
      .u32(0).u32(0).u32(0).u32(0);
}

TEST(PackageDecoder, EachPackageVersionReadsExactlyItsSections) {
  const Bytes trailing = test::bytesOf("bytes after the package");
  for (std::uint32_t version = 1; version <= kCurrentPackageVersion; ++version) {
    // Bytes appended after the package show whether the decoder read exactly its own sections:
    // reading too little leaves more than the trailing count, and reading too much leaves less.
    const Bytes package = samplePackage(version).bytes();
    Bytes withTrailing = package;
    withTrailing.insert(withTrailing.end(), trailing.begin(), trailing.end());

    test::BytesReader source(withTrailing);
    Project project;
    ASSERT_TRUE(decodePackage(source.reader, project)) << "version " << version;
    EXPECT_EQ(source.reader.remaining(), trailing.size()) << "version " << version << " stopped early or late";
    test::expectSampleProject(project, version);
    // samplePackage writes the current form record version by default, so the form is checked at
    // that version whatever the package version is.
    test::expectSampleForm(*project.forms.at(0), kCurrentFormSettingsVersion);

    Project truncated;
    // A package one byte short must fail at every version, so even the last item of each version
    // is required.
    EXPECT_FALSE(decodeBytes(withoutLast(package), truncated)) << "version " << version;
  }
}

TEST(PackageDecoder, EachFormRecordVersionReadsExactlyItsFields) {
  for (std::uint32_t formVersion = 1; formVersion <= kCurrentFormSettingsVersion; ++formVersion) {
    Project project;
    ASSERT_TRUE(decodeBytes(samplePackage(kCurrentPackageVersion, formVersion).bytes(), project))
        << "form record version " << formVersion;
    ASSERT_EQ(project.forms.size(), 1u);
    test::expectSampleForm(*project.forms[0], formVersion);
    // The form record comes before every later section, so any form version that consumed too many
    // or too few bytes would shift those sections and break this check.
    test::expectSampleProject(project, kCurrentPackageVersion);  // later sections still in place
  }
}

// Hand-builds a version 5 form record inside a version 1 package, independently of
// appendSampleForm.
TEST(PackageDecoder, FormRecordOfVersion5) {
  PackageBytes bytes = packageHead(1).u32(1);
  bytes.u32(5).text("main").flag(false).u32(0).u32(0).u32(0).u32(100).u32(100).u32(0).u32(0);
  bytes.flag(false).flag(false).flag(false).u32(0).flag(false).flag(false).flag(true).flag(false);
  bytes.u32(0).u32(0).u32(255).u32(0).u32(0).u32(0).text("").flag(true).flag(true);
  // After the movie blob come the version 2 to 4 groups: an absent mask (size and unpacked size
  // both zero), background colour 0 and popupFrame true. The next line holds the three version 5
  // button modes.
  bytes.blob(test::bytesOf("FWS\x08"), BlobGroup::Form).absentPackedBlob().u32(0).flag(true);
  bytes.u32(0).u32(0).u32(0);
  Project project;
  ASSERT_TRUE(decodeBytes(bytes.bytes(), project));
  const FormSettings& form = *project.forms.at(0);
  // A version 5 record carries no caption, so the caption keeps its default u"form".
  EXPECT_EQ(form.caption, u"form");
  EXPECT_TRUE(form.popupFrame);
  // Preview movies exist only from form version 8, so this blob stays empty.
  EXPECT_EQ(form.previewMovie.size(), 0u);
  EXPECT_EQ(form.movieVersion(), 8);
}

TEST(PackageDecoder, LaterPairsWithTheSameNameReplaceEarlierOnes) {
  PackageBytes bytes = packageHead(9).u32(0).u32(0);
  // Names are case sensitive. "A" survives as its own entry while the second "a" replaces the
  // first, so three pairs give two secure variables.
  bytes.u32(3).text("a").textValue("first").text("A").textValue("other case").text("a").textValue("second");
  bytes.u32(2).text("f").recordBlob(test::bytesOf("first"), BlobGroup::Files)
      .text("f").recordBlob(test::bytesOf("second"), BlobGroup::Files);
  // These are the empty version 5 items: no reserved values, four zero numbers, a false flag,
  // empty text, password not required and a zero. Then come an absent splash, an empty password
  // and an absent tray icon before the version 9 globals.
  bytes.u32(0).u32(0).u32(0).u32(0).u32(0).flag(false).u32(0).flag(false).u32(0);
  bytes.absentPackedBlob().u32(0).absentPackedBlob();
  bytes.u32(2).text("g").cipherValueOf(u"first").text("g").cipherValueOf(u"second");
  Project project;
  ASSERT_TRUE(decodeBytes(bytes.bytes(), project));
  EXPECT_EQ(project.secureVariables.size(), 2u);
  EXPECT_EQ(project.findSecureVariable(u"a"), u"second");
  EXPECT_EQ(project.findSecureVariable(u"A"), u"other case");
  EXPECT_EQ(project.findGlobalVariable(u"g"), u"second");
  ASSERT_NE(project.findEmbeddedFile(u"f"), nullptr);
  EXPECT_EQ(test::plainOf(*project.findEmbeddedFile(u"f")), test::bytesOf("second"));
}

TEST(PackageDecoder, CipherAndTextKindsOfTheSameTextAgree) {
  PackageBytes bytes = packageHead(3).u32(0).u32(0);
  // Kind 1 stores cipher bytes as they are, while a text kind stores scrambled UTF-8. Both must
  // read back as the same text.
  bytes.u32(2).text("cipher").cipherValueOf(u"abc").text("text").textValue("abc");
  Project project;
  ASSERT_TRUE(decodeBytes(bytes.bytes(), project));
  EXPECT_EQ(project.findSecureVariable(u"cipher"), u"abc");
  EXPECT_EQ(project.findSecureVariable(u"text"), u"abc");
  // An absent name yields the text u"kov_notfound". Each list is searched on its own, so a secure
  // name is not found among the globals or the embedded files.
  EXPECT_EQ(project.findSecureVariable(u"absent"), u"kov_notfound");
  EXPECT_EQ(project.findGlobalVariable(u"cipher"), u"kov_notfound");
  EXPECT_EQ(project.findEmbeddedFile(u"cipher"), nullptr);
}

TEST(PackageDecoder, CountsBelowOneGiveEmptyLists) {
  for (const std::int32_t count : {0, -1, INT32_MIN}) {
    // Counts are signed. Zero, -1 and INT32_MIN must each mean an empty list that consumes only
    // its four bytes. The five counts are forms, modules, secure variables, embedded files and
    // reserved values.
    PackageBytes bytes = packageHead(9).i32(count).i32(count).i32(count).i32(count).i32(count);
    bytes.u32(0).u32(0).u32(0).u32(0).flag(false).u32(0).flag(true).u32(0);
    bytes.absentPackedBlob().u32(0).absentPackedBlob().i32(count);
    Project project;
    ASSERT_TRUE(decodeBytes(bytes.bytes(), project)) << "count " << count;
    EXPECT_TRUE(project.forms.empty() && project.runtimeModuleFiles.empty() && project.secureVariables.empty() &&
                project.embeddedFiles.empty() && project.reservedValues.empty() && project.globalVariables.empty())
        << "count " << count;
    // passwordRequired is the only true value written, so it lands in place only if every count
    // and item before it consumed exactly its bytes.
    EXPECT_TRUE(project.passwordRequired) << "count " << count << ": later fields out of place";
  }
}

TEST(PackageDecoder, ProjectKind) {
  struct Row {
    std::uint32_t stored;
    ProjectKind kind;
  };
  // The raw stored value stays in project.kind. projectKind() maps 0, 1 and 2 to their kinds and
  // maps 3 and 0xFFFFFFFF to Standard.
  const Row rows[] = {{0, ProjectKind::Standard}, {1, ProjectKind::ScreenSaver}, {2, ProjectKind::Kiosk},
                      {3, ProjectKind::Standard}, {0xFFFFFFFF, ProjectKind::Standard}};
  for (const Row& row : rows) {
    Project project;
    project.kind = row.stored;
    EXPECT_EQ(project.projectKind(), row.kind) << "stored " << row.stored;
  }
}

TEST(PackageDecoder, EveryTruncationFailsWithoutCrashing) {
  const Bytes package = samplePackage(kCurrentPackageVersion).bytes();
  // Tries every prefix from empty up to one byte short. Each must make decodePackage return false
  // instead of reading past the end.
  for (std::size_t size = 0; size < package.size(); ++size) {
    Project project;
    EXPECT_FALSE(decodeBytes(Bytes(package.begin(), package.begin() + static_cast<std::ptrdiff_t>(size)), project))
        << "truncated to " << size << " of " << package.size() << " bytes";
  }
}

TEST(PackageDecoder, HostileInputFails) {
  // Writes a version 1 form record laid out like appendSampleForm up to the movie blob. It then
  // claims the given movie size but follows it with only 16 bytes, so any claimed size above 16
  // must be rejected.
  const auto formWithMovieSize = [](std::int32_t size) {
    PackageBytes bytes = packageHead(1).u32(1);
    bytes.u32(1).text("f").flag(false);
    for (int i = 0; i < 7; ++i) bytes.u32(0);
    for (int i = 0; i < 3; ++i) bytes.flag(false);
    bytes.u32(0);
    for (int i = 0; i < 4; ++i) bytes.flag(false);
    for (int i = 0; i < 6; ++i) bytes.u32(0);
    bytes.text("").flag(false).flag(false).i32(size).raw(Bytes(16, 0));
    return bytes;
  };
  struct Row {
    const char* name;
    PackageBytes bytes;
  };
  // Each row claims a size or count that the remaining bytes cannot hold, or carries title bytes
  // that are not valid UTF-8. Decoding must return false for every one of them.
  const Row rows[] = {
      {"empty input", PackageBytes()},
      {"title count INT_MAX", PackageBytes().u32(1).u32(0).i32(0x7FFFFFFF).raw(Bytes(64, 'a'))},
      {"title of invalid UTF-8", PackageBytes().u32(1).u32(0).textBytes(Bytes{'a', 0xC3, 0x28})},
      {"title with an encoded surrogate", PackageBytes().u32(1).u32(0).textBytes(Bytes{0xED, 0xA0, 0x80})},
      {"form count INT_MAX with one form", packageHead(1).i32(0x7FFFFFFF)},
      {"movie larger than the file", formWithMovieSize(17)},
      {"movie of INT_MAX bytes", formWithMovieSize(0x7FFFFFFF)},
      {"module count INT_MAX", packageHead(2).u32(0).i32(0x7FFFFFFF).u32(1).i32(0x40000000)},
      {"secure value of INT_MAX cipher bytes",
       packageHead(3).u32(0).u32(0).u32(1).text("v").u32(1).i32(0x7FFFFFFF).raw(Bytes(8, 0))},
      {"splash stored size INT_MAX",
       packageHead(6).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).flag(false).u32(0).flag(false)
           .u32(0).i32(0x7FFFFFFF).u32(0xFFFFFFFF)},
  };
  for (const Row& row : rows) {
    Project project;
    EXPECT_FALSE(decodeBytes(row.bytes.bytes(), project)) << row.name;
  }
}

TEST(PackageDecoder, KeepsWhatDecodedBeforeAFailure) {
  // Two sample forms are declared but the package is cut one byte short, so the second form record
  // cannot complete.
  PackageBytes bytes = packageHead(1).u32(2);
  test::appendSampleForm(bytes, kCurrentFormSettingsVersion);
  test::appendSampleForm(bytes, kCurrentFormSettingsVersion);
  const Bytes package = withoutLast(bytes.bytes());
  Project project;
  EXPECT_FALSE(decodeBytes(package, project));
  EXPECT_EQ(project.title, u"title");
  // A failure keeps what was already decoded: the title and the first form stay, while the second
  // form, whose record failed, is not appended.
  EXPECT_EQ(project.forms.size(), 1u) << "only the form whose record decoded is appended";
}

}  // namespace
}  // namespace kov
