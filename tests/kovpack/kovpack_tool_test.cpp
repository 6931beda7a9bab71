// The kovpack executable end to end: manifest -> build -> inspect, side files, hidden values,
// failures that leave no output, and the settings it reports.
#include <gtest/gtest.h>
#include <kov/format_settings.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "package/package_reader.h"
#include "sha256.h"
#include "start_marker.h"
#include "test_support.h"

namespace kov::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const fs::path kKovpack = KOVPACK_PATH;

const std::pair<const char*, std::string> kFixtureFiles[] = {
    {"movies/main.swf", std::string("FWS\x0A\x30\0\0\0 main movie", 19)},
    {"movies/child.swf", std::string("CWS\x09\x30\0\0\0 child movie", 20)},
    {"movies/preview.swf", std::string("FWS\x08\x30\0\0\0 preview", 16)},
    {"images/mask.bmp", "BM mask bitmap"},
    {"images/splash.bmp", "BM splash image"},
    {"images/tray.ico", std::string("\0\0\1\0 tray icon", 14)},
    {"modules/one.kvx", "MZ module one"},
    {"modules/two.kvx", "MZ module two"},
    {"files/readme.txt", "read me\n"},
    {"files/data.bin", std::string("\0\1\2\3\xFF", 5)},
    {"reserved.bin", "reserved form block"},
    {"projector.exe", "MZ fake projector image"},
};

// Every field set, none to its default.
constexpr const char* kFullManifest = R"({
  "packageVersion": 11, "formVersion": 10,
  "kind": "kiosk",
  "title": "Kiosk D\u00e9mo \u2713",
  "trayIconAtStart": true, "showInTaskbar": true, "showSplash": true,
  "splashWidth": 320, "splashHeight": 240, "splashDuration": 1500,
  "passwordRequired": true, "password": "p\u00e4ssword",
  "splashImage": "images/splash.bmp", "trayIcon": "images/tray.ico",
  "forms": [
    {"name": "main", "centred": true, "x": 10, "y": 20, "sizeUnit": 1, "width": 800, "height": 600,
     "transparencyMode": 1, "formStyle": 3, "maximizeButton": true, "minimizeButton": true,
     "systemMenu": true, "startState": 2, "scaleMovie": true, "keepAspect": true, "visible": true,
     "alwaysOnTop": true, "opacity": 230, "fadeStep": 15, "fadeIn": true, "fadeOut": 1,
     "escapeCloses": true, "altF4Closes": true, "backgroundColour": "0x336699", "popupFrame": false,
     "leftButtonMode": 1, "middleButtonMode": 2, "rightButtonMode": 3, "caption": "Main \u2013 window",
     "positionUnit": 1, "fixedMovieSize": true, "surroundColour": 16711680, "movieWidth": 640,
     "movieHeight": 480, "movie": "movies/main.swf", "maskBitmap": "images/mask.bmp",
     "previewMovie": "movies/preview.swf",
     "reserved": {"numbers": [7, 8], "text": "form reserved", "blob": "reserved.bin"}},
    {"name": "child", "centred": false, "x": 1, "y": 2, "sizeUnit": 0, "width": 3, "height": 4,
     "transparencyMode": 3, "formStyle": 5, "maximizeButton": false, "minimizeButton": true,
     "systemMenu": false, "startState": 1, "scaleMovie": false, "keepAspect": true, "visible": false,
     "alwaysOnTop": true, "opacity": 5, "fadeStep": 6, "fadeIn": false, "fadeOut": 9,
     "escapeCloses": false, "altF4Closes": true, "backgroundColour": 7, "popupFrame": true,
     "leftButtonMode": 3, "middleButtonMode": 0, "rightButtonMode": 1, "caption": "Child",
     "positionUnit": 0, "fixedMovieSize": false, "surroundColour": 8, "movieWidth": 9,
     "movieHeight": 10, "movie": "movies/child.swf",
     "reserved": {"numbers": [0, 4294967295], "text": "", "blob": "files/data.bin"}}
  ],
  "runtimeModuleFiles": ["modules/one.kvx", "modules/two.kvx"],
  "embeddedFiles": {"readme.txt": "files/readme.txt", "data/blob.bin": "files/data.bin"},
  "secureVariables": {"apiKey": "k-123", "note": {"value": "stored as text", "store": "text"}},
  "globalVariables": {"greeting": {"value": "h\u00e9llo", "store": "cipher"},
                      "plain": {"value": "p", "store": "text"}},
  "reserved": {"text4": "r4", "text8": "r8", "values": ["rv0", {"value": "rv1", "store": "text"}],
               "block17": {"numbers": [1, 2, 3, 4], "flag": true, "text": "r17"},
               "number19": 19, "texts24": ["a", "b", "c", "d", "e", "f", "g"], "flag25": true}
})";

// What inspect --json --reveal must print for it; "@path" stands for the block of that file.
constexpr const char* kFullInspection = R"({
  "version": 11, "kind": 2,
  "title": "Kiosk D\u00e9mo \u2713",
  "trayIconAtStart": true, "showInTaskbar": true, "showSplash": true,
  "splashWidth": 320, "splashHeight": 240, "splashDuration": 1500,
  "passwordRequired": true, "password": "p\u00e4ssword",
  "splashImage": "@images/splash.bmp", "trayIcon": "@images/tray.ico",
  "forms": [
    {"name": "main", "centred": true, "x": 10, "y": 20, "sizeUnit": 1, "width": 800, "height": 600,
     "transparencyMode": 1, "formStyle": 3, "maximizeButton": true, "minimizeButton": true,
     "systemMenu": true, "startState": 2, "scaleMovie": true, "keepAspect": true, "visible": true,
     "alwaysOnTop": true, "opacity": 230, "fadeStep": 15, "fadeIn": 1, "fadeOut": 1,
     "escapeCloses": true, "altF4Closes": true, "backgroundColour": 3368601, "popupFrame": false,
     "leftButtonMode": 1, "middleButtonMode": 2, "rightButtonMode": 3, "caption": "Main \u2013 window",
     "positionUnit": 1, "fixedMovieSize": true, "surroundColour": 16711680, "movieWidth": 640,
     "movieHeight": 480, "movie": "@movies/main.swf", "maskBitmap": "@images/mask.bmp",
     "previewMovie": "@movies/preview.swf",
     "reserved": {"numbers": [7, 8], "text": "form reserved", "blob": "@reserved.bin"}},
    {"name": "child", "centred": false, "x": 1, "y": 2, "sizeUnit": 0, "width": 3, "height": 4,
     "transparencyMode": 3, "formStyle": 5, "maximizeButton": false, "minimizeButton": true,
     "systemMenu": false, "startState": 1, "scaleMovie": false, "keepAspect": true, "visible": false,
     "alwaysOnTop": true, "opacity": 5, "fadeStep": 6, "fadeIn": 0, "fadeOut": 9,
     "escapeCloses": false, "altF4Closes": true, "backgroundColour": 7, "popupFrame": true,
     "leftButtonMode": 3, "middleButtonMode": 0, "rightButtonMode": 1, "caption": "Child",
     "positionUnit": 0, "fixedMovieSize": false, "surroundColour": 8, "movieWidth": 9,
     "movieHeight": 10, "movie": "@movies/child.swf", "maskBitmap": null, "previewMovie": null,
     "reserved": {"numbers": [0, 4294967295], "text": "", "blob": "@files/data.bin"}}
  ],
  "runtimeModuleFiles": ["@modules/one.kvx", "@modules/two.kvx"],
  "embeddedFiles": {"readme.txt": "@files/readme.txt", "data/blob.bin": "@files/data.bin"},
  "secureVariables": {"apiKey": "k-123", "note": "stored as text"},
  "globalVariables": {"greeting": "h\u00e9llo", "plain": "p"},
  "reserved": {"text4": "r4", "text8": "r8", "values": ["rv0", "rv1"],
               "block17": {"numbers": [1, 2, 3, 4], "flag": true, "text": "r17"},
               "number19": 19, "texts24": ["a", "b", "c", "d", "e", "f", "g"], "flag25": true}
})";

class KovpackToolTest : public ::testing::Test {
 protected:
  KovpackToolTest() {
    for (const auto& [name, content] : kFixtureFiles) dir_.write(name, content);
    dir_.write("title.json", kFullManifest);
  }

  ToolRun kovpack(const std::vector<std::string>& args) const { return runTool(kKovpack, args); }
  std::string at(std::string_view name) const { return (dir_ / name).string(); }

  // The expected inspection with every "@path" replaced by {"size", "sha256"} of that file.
  json expectedInspection() const {
    json expected = json::parse(kFullInspection);
    resolveBlocks(expected);
    return expected;
  }

  json inspectJson(const std::string& file, bool reveal) const {
    std::vector<std::string> args{"inspect", file, "--json"};
    if (reveal) args.push_back("--reveal");
    const ToolRun run = kovpack(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return json::parse(run.out);
  }

  // Names of the files in the scratch folder, for spotting leftovers.
  std::vector<std::string> filesInDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;

 private:
  void resolveBlocks(json& value) const {
    if (value.is_string() && value.get<std::string>().starts_with("@")) {
      const Bytes bytes = readBytes(dir_ / value.get<std::string>().substr(1));
      value = json{{"size", bytes.size()}, {"sha256", kovpack::sha256Hex(bytes)}};
    } else if (value.is_structured()) {
      for (auto& item : value) resolveBlocks(item);
    }
  }
};

void expectSameJson(const json& expected, const json& actual, const std::string& what) {
  EXPECT_EQ(expected, actual) << what << ": differences " << json::diff(expected, actual).dump();
}

TEST(Sha256Test, KnownDigest) {
  EXPECT_EQ(kovpack::sha256Hex(bytesOf("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(KovpackToolTest, BuildThenInspectGivesBackEveryField) {
  const ToolRun build = kovpack(
      {"build", at("title.json"), "-o", at("title.exe"), "--projector", at("projector.exe")});
  ASSERT_EQ(build.status, 0) << build.err;

  const Bytes output = readBytes(dir_ / "title.exe");
  Bytes head = readBytes(dir_ / "projector.exe");
  const Bytes marker = kovpack::startMarkerBytes();
  head.insert(head.end(), marker.begin(), marker.end());
  ASSERT_GT(output.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), output.begin()))
      << "projector copy, then the marker";

  expectSameJson(expectedInspection(), inspectJson(at("title.exe"), true),
                 "inspect --json --reveal");
}

TEST_F(KovpackToolTest, ProtectedValuesAndPasswordStayHiddenUnlessRevealed) {
  ASSERT_EQ(kovpack({"build", at("title.json"), "-o", at("title.exe"), "--projector",
                     at("projector.exe")})
                .status,
            0);

  json expected = expectedInspection();
  expected["password"] = "<hidden>";
  for (const char* map : {"secureVariables", "globalVariables"}) {
    for (auto& value : expected[map]) value = "<hidden>";
  }
  for (auto& value : expected["reserved"]["values"]) value = "<hidden>";
  expectSameJson(expected, inspectJson(at("title.exe"), false), "inspect --json");

  const std::string secrets[] = {"k-123", "stored as text", "p\xC3\xA4ssword", "rv0"};
  const ToolRun hidden = kovpack({"inspect", at("title.exe")});
  const ToolRun revealed = kovpack({"inspect", at("title.exe"), "--reveal"});
  ASSERT_EQ(hidden.status, 0) << hidden.err;
  ASSERT_EQ(revealed.status, 0) << revealed.err;
  for (const std::string& secret : secrets) {
    EXPECT_EQ(hidden.out.find(secret), std::string::npos) << secret << " shown in the listing";
    EXPECT_NE(revealed.out.find(secret), std::string::npos) << secret << " missing with --reveal";
  }
  EXPECT_NE(revealed.out.find("forms[0].movie: 19 bytes, sha256 "), std::string::npos)
      << revealed.out;
}

TEST_F(KovpackToolTest, SideFileIsMarkerAndPackage) {
  const fs::path side = dir_ / "~~~~,~b3.exe";
  const ToolRun build = kovpack({"build", at("title.json"), "-o", side.string(), "--side-file"});
  ASSERT_EQ(build.status, 0) << build.err;

  const Bytes bytes = readBytes(side);
  const Bytes marker = kovpack::startMarkerBytes();
  EXPECT_TRUE(bytes.size() > marker.size() &&
              std::equal(marker.begin(), marker.end(), bytes.begin()));
  Project project;
  EXPECT_TRUE(locatePackage(side, project));
  expectSameJson(expectedInspection(), inspectJson(side.string(), true), "side file");

  const ToolRun both = kovpack({"build", at("title.json"), "-o", at("x.exe"), "--side-file",
                                "--projector", at("projector.exe")});
  EXPECT_EQ(both.status, 2) << "--side-file with --projector is a usage error";
}

TEST_F(KovpackToolTest, OlderVersionsNamedInTheManifest) {
  dir_.write("old.json", R"({"packageVersion": 6, "formVersion": 5, "password": "pw",
    "trayIcon": "images/tray.ico", "splashImage": "images/splash.bmp",
    "forms": [{"caption": "Old", "leftButtonMode": 2, "positionUnit": 1}]})");
  ASSERT_EQ(
      kovpack({"build", at("old.json"), "-o", at("old.exe"), "--projector", at("projector.exe")})
          .status,
      0);
  const json inspection = inspectJson(at("old.exe"), true);
  EXPECT_EQ(inspection["version"], 6);
  EXPECT_NE(inspection["splashImage"], nullptr) << "version 6 has the splash image";
  EXPECT_EQ(inspection["password"], "") << "version 7 added the password";
  EXPECT_EQ(inspection["trayIcon"], nullptr) << "version 8 added the tray icon";
  EXPECT_EQ(inspection["forms"][0]["leftButtonMode"], 2) << "form version 5 has the button modes";
  EXPECT_EQ(inspection["forms"][0]["caption"], "form") << "form version 6 added the caption";
}

TEST_F(KovpackToolTest, FailedBuildLeavesNoOutput) {
  dir_.write("missing.json",
             R"({"forms": [{"movie": "movies/main.swf"}, {"movie": "movies/gone.swf"}]})");
  dir_.write("existing.exe", "previous build");
  ASSERT_EQ(kovpack({"build", at("title.json"), "-o", at("titled.exe"), "--projector",
                     at("projector.exe")})
                .status,
            0);
  const std::vector<std::string> before = filesInDir();

  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // the start of stderr
  } rows[] = {
      {"missing movie",
       {"build", at("missing.json"), "-o", at("new.exe"), "--projector", at("projector.exe")},
       "kovpack: forms[1].movie: cannot read 'movies/gone.swf': "},
      {"existing output kept",
       {"build", at("missing.json"), "-o", at("existing.exe"), "--projector", at("projector.exe")},
       "kovpack: forms[1].movie: cannot read 'movies/gone.swf': "},
      {"missing projector",
       {"build", at("title.json"), "-o", at("new.exe"), "--projector", at("none.exe")},
       "kovpack: projector: cannot read '"},
      {"projector already built",
       {"build", at("title.json"), "-o", at("new.exe"), "--projector", at("titled.exe")},
       "kovpack: projector: '"},
      {"missing manifest",
       {"build", at("nothing.json"), "-o", at("new.exe"), "--projector", at("projector.exe")},
       "kovpack: cannot read manifest '"},
      {"output folder missing",
       {"build", at("title.json"), "-o", at("no/such/dir/new.exe"), "--projector",
        at("projector.exe")},
       "kovpack: cannot write '"},
  };
  for (const auto& row : rows) {
    const ToolRun run = kovpack(row.args);
    EXPECT_EQ(run.status, 1) << row.name;
    EXPECT_EQ(run.err.rfind(row.error, 0), 0u) << row.name << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << row.name << ": " << run.err;
    EXPECT_EQ(filesInDir(), before) << row.name << ": a file appeared or vanished";
  }
  EXPECT_EQ(readBytes(dir_ / "existing.exe"), bytesOf("previous build"));
}

TEST_F(KovpackToolTest, FindsTheProjectorBesideItself) {
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path copy = bin / kKovpack.filename();
  fs::copy_file(kKovpack, copy);
  dir_.write("bin/projector.exe", "MZ projector beside kovpack");

  const ToolRun build = runTool(copy, {"build", at("title.json"), "-o", at("title.exe")});
  ASSERT_EQ(build.status, 0) << build.err;
  const Bytes output = readBytes(dir_ / "title.exe");
  const Bytes projector = bytesOf("MZ projector beside kovpack");
  EXPECT_TRUE(std::equal(projector.begin(), projector.end(), output.begin()));
}

TEST_F(KovpackToolTest, InspectFailsOnFilesWithoutAPackage) {
  ASSERT_EQ(kovpack({"build", at("title.json"), "-o", at("title.exe"), "--projector",
                     at("projector.exe")})
                .status,
            0);
  Bytes truncated = readBytes(dir_ / "title.exe");
  truncated.resize(truncated.size() - 10);
  dir_.write("truncated.exe", truncated);

  const struct {
    const char* file;
    const char* error;
  } rows[] = {
      {"projector.exe", "kovpack: no package in '"},
      {"truncated.exe", "kovpack: the package in '"},
      {"absent.exe", "kovpack: cannot read '"},
  };
  for (const auto& row : rows) {
    const ToolRun run = kovpack({"inspect", at(row.file), "--json"});
    EXPECT_EQ(run.status, 1) << row.file;
    EXPECT_EQ(run.err.rfind(row.error, 0), 0u) << row.file << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << row.file << ": " << run.err;
    EXPECT_EQ(run.out, "") << row.file;
  }
}

TEST_F(KovpackToolTest, SettingsAreTheBuildSettings) {
  const ToolRun run = kovpack({"settings", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string iv;
  for (std::uint8_t byte : format::kProtectedIv) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    iv += hex;
  }
  const json expected = {{"step", format::kScrambleStep},
                         {"textBlockSeed", format::kTextBlockSeed},
                         {"textTailSeed", format::kTextTailSeed},
                         {"blobOffsets",
                          {{"files", format::kBlobOffsetFiles},
                           {"form", format::kBlobOffsetForm},
                           {"splash", format::kBlobOffsetSplash},
                           {"trayIcon", format::kBlobOffsetTrayIcon}}},
                         {"keyText", format::kProtectedKeyText},
                         {"iv", iv}};
  expectSameJson(expected, json::parse(run.out), "settings --json");
  // The same values as configured in CMake, not only as the generated header spells them.
  const json printed = json::parse(run.out);
  EXPECT_EQ(printed["iv"], KOV_CONFIGURED_IV);
  EXPECT_EQ(printed["keyText"], KOV_CONFIGURED_KEY_TEXT);
  EXPECT_EQ(printed["step"], KOV_CONFIGURED_STEP);
  EXPECT_EQ(printed["blobOffsets"]["files"], KOV_CONFIGURED_FILES_OFFSET);
}

TEST_F(KovpackToolTest, ExecutableHoldsNoStartMarker) {
  EXPECT_EQ(kovpack::findStartMarker(readBytes(kKovpack)), std::nullopt);
}

}  // namespace
}  // namespace kov::test
