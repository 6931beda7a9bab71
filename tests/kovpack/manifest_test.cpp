// The title manifest: what its entries become, and one clear error naming the entry for every
// kind of bad input.
#include "manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tool_error.h"

namespace kov::test {
namespace {

using kovpack::BuildInput;
using kovpack::readManifest;
using kovpack::ToolError;

// Each test gets a fresh TempDir holding the files below, and every relative path in a manifest is
// resolved against that directory.
class ManifestTest : public ::testing::Test {
 protected:
  ManifestTest() {
    // The explicit lengths (19, 16, 9) keep the embedded zero bytes; building a std::string from
    // the bare literal would stop at the first '\0'. splash.bmp, tray.ico and data.bin also serve
    // as files of the wrong kind, and "folder" exists so a manifest can name a directory where a
    // file is expected.
    dir_.write("movies/main.swf", std::string("FWS\x08\x20\0\0\0 main movie", 19));
    dir_.write("preview.swf", std::string("CWS\x08\x20\0\0\0 preview", 16));
    dir_.write("splash.bmp", "BM splash");
    dir_.write("tray.ico", std::string("\0\0\1\0 icon", 9));
    dir_.write("data.bin", "data");
    std::filesystem::create_directories(dir_ / "folder");
  }

  // Passes the temp directory as the base path; bad input is reported by throwing ToolError, which
  // errorOf relies on.
  BuildInput read(const std::string& manifest) const { return readManifest(manifest, dir_.path()); }

  // The message of the ToolError that reading the manifest throws; empty when none is thrown.
  std::string errorOf(const std::string& manifest) const {
    try {
      read(manifest);
    } catch (const ToolError& error) {
      // Only ToolError is caught. Any other exception escapes and fails the test, so a row cannot
      // pass by throwing the wrong type.
      return error.what();
    }
    // A manifest that reads without error gives an empty message. The prefix check in the caller
    // then fails, because the expected prefix is never empty.
    return {};
  }

  // Stays alive for the fixture's lifetime, so the files exist for every read in the test.
  TempDir dir_;
};

TEST_F(ManifestTest, EntriesBecomeProjectFields) {
  // A single manifest covers most entries. Mixed-case "ScreenSaver" still maps to kind 1. The hex
  // string "0xFF8800" becomes a number. x = 4294967295 is the largest whole number accepted;
  // 4294967296 is rejected in BadEntriesAreNamedInOneLine.
  const BuildInput input = read(R"({
    "kind": "ScreenSaver", "title": "T\u00e9", "splashWidth": "0xFF8800", "showSplash": true,
    "splashImage": "splash.bmp", "packageVersion": 9, "formVersion": 4,
    "forms": [
      {"name": "main", "movie": "movies/main.swf", "previewMovie": "preview.swf",
       "fadeIn": true, "fadeOut": 3, "x": 4294967295},
      {}
    ],
    "runtimeModuleFiles": ["data.bin"],
    "embeddedFiles": {"a b": "data.bin"},
    "secureVariables": {"s1": "one", "s2": {"value": "two", "store": "text"},
                        "s3": {"value": "three", "store": "cipher"}},
    "globalVariables": {"g": {"value": "gee", "store": "text"}},
    "reserved": {"values": ["r0", {"value": "r1", "store": "text"}], "texts24": ["only"]}
  })");
  const Project& project = input.project;
  EXPECT_EQ(project.kind, 1u);
  EXPECT_EQ(project.title, u"T\u00e9");
  EXPECT_EQ(project.splashWidth, 0xFF8800u);
  EXPECT_TRUE(project.showSplash);
  // One buffer is reused as the output of each copy accessor and is compared right after each
  // call.
  Bytes plain;
  ASSERT_TRUE(project.getSplashImage(plain));
  EXPECT_EQ(plain, bytesOf("BM splash"));

  // The second form comes from the empty object {} and is checked for defaults further down.
  ASSERT_EQ(project.forms.size(), 2u);
  const FormSettings& main = *project.forms[0];
  EXPECT_EQ(main.name, u"main");
  EXPECT_EQ(main.fadeIn, 1u);
  EXPECT_EQ(main.fadeOut, 3u);
  EXPECT_EQ(main.x, 0xFFFFFFFFu);
  ASSERT_TRUE(main.movieCopy(plain));
  EXPECT_EQ(plain, bytesOf(std::string("FWS\x08\x20\0\0\0 main movie", 19)));
  ASSERT_TRUE(main.previewMovieCopy(plain));
  // Only the length is checked: 16 is the byte count written for preview.swf in the fixture.
  EXPECT_EQ(plain.size(), 16u);
  // An empty form object keeps the record defaults.
  EXPECT_TRUE(project.forms[1]->popupFrame);
  EXPECT_EQ(project.forms[1]->caption, u"form");
  EXPECT_EQ(project.forms[1]->movie.size(), 0u);

  ASSERT_EQ(project.runtimeModuleFiles.size(), 1u);
  ASSERT_TRUE(project.runtimeModuleFiles[0].plainCopy(plain));
  EXPECT_EQ(plain, bytesOf("data"));
  // Embedded-file names are the manifest's object keys and may contain spaces, as "a b" does.
  ASSERT_NE(project.findEmbeddedFile(u"a b"), nullptr);

  // A bare string (s1), "store": "text" (s2) and "store": "cipher" (s3) all read back as the same
  // plain text. The storage choice shows only in the write options checked at the end.
  EXPECT_EQ(project.findSecureVariable(u"s1"), u"one");
  EXPECT_EQ(project.findSecureVariable(u"s2"), u"two");
  EXPECT_EQ(project.findSecureVariable(u"s3"), u"three");
  EXPECT_EQ(project.findGlobalVariable(u"g"), u"gee");
  // Reserved values mix a bare string and an object; index 1 uses text storage, hence the set {1}
  // below.
  ASSERT_EQ(project.reservedValues.size(), 2u);
  EXPECT_EQ(project.reservedValues[1].text(), u"r1");
  // Only one of the texts24 slots was given, and slot 1 reads back empty, so missing slots are
  // filled with empty strings.
  EXPECT_EQ(project.reservedTexts24[0], u"only");
  EXPECT_EQ(project.reservedTexts24[1], u"");

  // Both versions go to the write options, not to the project; the manifest key "formVersion"
  // becomes formSettingsVersion.
  EXPECT_EQ(input.options.packageVersion, 9u);
  EXPECT_EQ(input.options.formSettingsVersion, 4u);
  // Only entries marked "store": "text" enter the as-text sets. s1 (bare string) and s3 (cipher)
  // do not.
  EXPECT_EQ(input.options.secureVariablesAsText, (std::set<std::u16string>{u"s2"}));
  EXPECT_EQ(input.options.globalVariablesAsText, (std::set<std::u16string>{u"g"}));
  EXPECT_EQ(input.options.reservedValuesAsText, (std::set<std::size_t>{1}));
}

// When a form gives no backgroundColour, it takes the colour from its movie's SetBackgroundColor
// tag. An explicit manifest colour overrides the movie's. A movie that yields no colour, like the
// fixture's movies/main.swf, leaves the default 0.
TEST_F(ManifestTest, FormWithoutAColourTakesItsMoviesBackground) {
  // "FWS" 8, a 1 x 1 px frame, SetBackgroundColor #1D4E89, ShowFrame, End.
  dir_.write("blue.swf", std::string("FWS\x08\x1e\0\0\0\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00\x00\x18\x01\x00"
                                     "\x43\x02\x1d\x4e\x89\x40\x00\x00\x00",
                                     30));
  const BuildInput input = read(R"({"forms": [
      {"movie": "blue.swf"},
      {"movie": "blue.swf", "backgroundColour": "0x102030"},
      {"movie": "movies/main.swf"}]})");
  ASSERT_EQ(input.project.forms.size(), 3u);
  EXPECT_EQ(input.project.forms[0]->backgroundColour, 0x1D4E89u) << "the movie's own colour";
  EXPECT_EQ(input.project.forms[1]->backgroundColour, 0x102030u) << "the manifest's colour wins";
  EXPECT_EQ(input.project.forms[2]->backgroundColour, 0u) << "a movie that cannot be read keeps the default";
}

// Kind names match in any letter case. A bare number is taken as is, even 7, which has no name.
TEST_F(ManifestTest, KindNamesAndNumbers) {
  const struct {
    const char* kind;
    std::uint32_t expected;
  } rows[] = {{"\"standard\"", 0}, {"\"screensaver\"", 1}, {"\"Kiosk\"", 2}, {"7", 7}};
  for (const auto& row : rows) {
    // Builds a manifest such as {"kind": "Kiosk"} and expects 2.
    EXPECT_EQ(read(std::string(R"({"kind": )") + row.kind + "}").project.kind, row.expected)
        << "kind " << row.kind;
  }
}

// Each row pairs a manifest with the start of its error. The message opens with the path to the
// bad entry: a dotted name for plain keys (embeddedFiles.f), a quoted bracket for keys with spaces
// or escapes (embeddedFiles["read me"]), and an index for array items. Parse-level errors such as
// duplicate keys and invalid JSON say "manifest:" instead. Rows for missing files stop at ": " so
// the system's reason text is not compared.
TEST_F(ManifestTest, BadEntriesAreNamedInOneLine) {
  const struct {
    const char* name;
    const char* manifest;
    const char* message;  // the whole message starts with this
  } rows[] = {
      {"missing movie", R"({"forms": [{}, {"movie": "x.swf"}]})",
       "forms[1].movie: cannot read 'x.swf': "},
      {"missing module", R"({"runtimeModuleFiles": ["data.bin", "gone.kvx"]})",
       "runtimeModuleFiles[1]: cannot read 'gone.kvx': "},
      {"missing embedded file", R"({"embeddedFiles": {"read me": "none.txt"}})",
       "embeddedFiles[\"read me\"]: cannot read 'none.txt': "},
      {"folder as file", R"({"embeddedFiles": {"f": "folder"}})",
       "embeddedFiles.f: cannot read 'folder': is a directory"},
      {"empty path", R"({"trayIcon": ""})", "trayIcon: must name a file"},
      {"path not a string", R"({"splashImage": 5})", "splashImage: must be a file path"},
      {"splash not a bitmap", R"({"splashImage": "data.bin"})",
       "splashImage: 'data.bin' is not a BMP file"},
      {"mask not a bitmap", R"({"forms": [{"maskBitmap": "tray.ico"}]})",
       "forms[0].maskBitmap: 'tray.ico' is not a BMP file"},
      {"movie not a movie", R"({"forms": [{"movie": "splash.bmp"}]})",
       "forms[0].movie: 'splash.bmp' is not a SWF movie"},
      {"tray not an icon", R"({"trayIcon": "splash.bmp"})",
       "trayIcon: 'splash.bmp' is not an icon file"},
      {"number as text", R"({"forms": [{"x": "ten"}]})", "forms[0].x: must be a whole number"},
      {"negative number", R"({"forms": [{"width": -1}]})",
       "forms[0].width: must be a whole number"},
      {"fraction", R"({"splashWidth": 1.5})", "splashWidth: must be a whole number"},
      {"number too large", R"({"splashDuration": 4294967296})",
       "splashDuration: must be a whole number"},
      {"hex too long", R"({"splashDuration": "0x123456789"})",
       "splashDuration: must be a whole number"},
      {"flag as number", R"({"showSplash": 1})", "showSplash: must be true or false"},
      {"text as number", R"({"title": 3})", "title: must be a string"},
      {"zero character", R"({"password": "a\u0000b"})",
       "password: must not contain a zero character"},
      {"zero character in a name", R"({"secureVariables": {"a\u0000": "v"}})",
       "secureVariables[\"a\\u0000\"]: must not contain a zero character"},
      {"unknown top key", R"({"titel": "x"})", "manifest: unknown key \"titel\""},
      {"unknown form key", R"({"forms": [{"moive": "x.swf"}]})", "forms[0]: unknown key \"moive\""},
      {"unknown value key", R"({"globalVariables": {"g": {"value": "v", "stor": "text"}}})",
       "globalVariables.g: unknown key \"stor\""},
      {"unknown kind", R"({"kind": "game"})", "kind: unknown kind \"game\""},
      {"kind of wrong type", R"({"kind": true})", "kind: must be \"standard\""},
      {"bad storage", R"({"secureVariables": {"k": {"value": "v", "store": "plain"}}})",
       "secureVariables.k.store: unknown storage \"plain\""},
      {"value without value", R"({"secureVariables": {"k": {"store": "text"}}})",
       "secureVariables.k: missing key \"value\""},
      {"value of wrong type", R"({"globalVariables": {"g": 5}})",
       "globalVariables.g: must be a string or an object"},
      {"variables not an object", R"({"globalVariables": ["g"]})",
       "globalVariables: must be an object"},
      {"forms not an array", R"({"forms": {"name": "main"}})", "forms: must be an array"},
      {"form not an object", R"({"forms": [3]})", "forms[0]: must be an object"},
      {"package version 12", R"({"packageVersion": 12})",
       "packageVersion: must be a whole number from 1 to 11"},
      {"package version 0", R"({"packageVersion": 0})",
       "packageVersion: must be a whole number from 1 to 11"},
      {"form version 11", R"({"formVersion": 11})",
       "formVersion: must be a whole number from 1 to 10"},
      {"too many reserved texts", R"({"reserved": {"texts24": ["1","2","3","4","5","6","7","8"]}})",
       "reserved.texts24: must be an array of at most 7 strings"},
      {"reserved numbers of wrong count", R"({"reserved": {"block17": {"numbers": [1, 2]}}})",
       "reserved.block17.numbers: must be an array of 4 numbers"},
      {"reserved number of wrong type", R"({"forms": [{"reserved": {"numbers": [1, true]}}]})",
       "forms[0].reserved.numbers[1]: must be a whole number"},
      {"duplicate key", R"({"forms": [{"name": "a", "name": "b"}]})",
       "manifest: duplicate key \"name\""},
      {"not JSON", R"({"title": )", "manifest: invalid JSON: "},
      {"not an object", R"([1, 2])", "manifest: must be an object"},
  };
  for (const auto& row : rows) {
    const std::string message = errorOf(row.manifest);
    // rfind with position 0 only looks for a match at the start, so it returns 0 exactly when the
    // message begins with the expected prefix. It returns npos otherwise, including for an empty
    // message.
    EXPECT_EQ(message.rfind(row.message, 0), 0u) << row.name << ": got \"" << message << "\"";
    // Messages must fit on one line even when they carry text from the JSON parser or the file
    // system.
    EXPECT_EQ(message.find('\n'), std::string::npos) << row.name << ": " << message;
  }
}

}  // namespace
}  // namespace kov::test
