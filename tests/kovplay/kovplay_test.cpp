// kovplay's contract with outside tools: exit statuses, the JSON-lines trace, the snapshot.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "compiled_movie.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

class KovplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kovplay_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::vector<nlohmann::json> traceLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  fs::path dir_;
};

TEST_F(KovplayTest, ExitStatusSaysWhetherTheMovieLoaded) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no file at all
    int status;
  } rows[] = {
      {"missing file", {}, 1},
      {"not a movie", {'n', 'o', 'p', 'e'}, 1},
      {"compressed with LZMA", {'Z', 'W', 'S', 10, 30, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},
      {"a movie", kov::testing::compileMovie("trace('ok');"), 0},
  };
  for (const auto& r : rows) {
    kovplay::Options o;
    o.moviePath = r.bytes.empty() ? (dir_ / "absent.swf").string() : write("m.swf", r.bytes);
    o.tracePath = (dir_ / "trace.jsonl").string();
    std::ostringstream diag;
    EXPECT_EQ(kovplay::run(o, diag), r.status) << r.name << ": " << diag.str();
    auto lines = traceLines(o.tracePath);
    ASSERT_FALSE(lines.empty()) << r.name;
    EXPECT_EQ(lines.back()["kind"], r.status == 0 ? "trace" : "error") << r.name;
  }
}

TEST_F(KovplayTest, TraceLinesEventsRepliesAndCalls) {
  auto movie = kov::testing::compileMovie(
      "import flash.external.ExternalInterface;\n"
      "trace('frame ' + _currentframe);\n"
      "fscommand('cmd', 'arg');\n"
      "trace('got ' + ExternalInterface.call('ask', 1) + ' ' + ExternalInterface.call('other'));\n"
      "ExternalInterface.addCallback('echo', null, function(x) { trace('echo ' + x); return x + '!'; });\n"
      "#frame\ntrace('frame ' + _currentframe); stop();\n");
  kovplay::Options o;
  o.moviePath = write("m.swf", movie);
  o.tracePath = (dir_ / "trace.jsonl").string();
  o.frames = 3;
  o.replies["ask"] = "<string>yes</string>";
  o.calls.push_back("<invoke name=\"echo\" returntype=\"xml\"><arguments><string>hi</string></arguments></invoke>");
  std::ostringstream diag;
  ASSERT_EQ(kovplay::run(o, diag), 0) << diag.str();
  auto lines = traceLines(o.tracePath);
  std::vector<std::string> got;
  for (const auto& l : lines) {
    ASSERT_TRUE(l.contains("t") && l.contains("kind") && l.contains("name") && l["args"].is_array()) << l.dump();
    std::string args;
    for (const auto& a : l["args"]) args += "|" + a.get<std::string>();
    got.push_back(std::to_string(l["t"].get<double>()).substr(0, 3) + " " + l["kind"].get<std::string>() + " " +
                  l["name"].get<std::string>() + args);
  }
  std::vector<std::string> expected = {
      "0.0 trace trace|frame 1",
      "0.0 event FSCommand|cmd|arg",
      "0.0 event FlashCall|<invoke name=\"ask\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>",
      "0.0 event FlashCall|<invoke name=\"other\" returntype=\"xml\"><arguments></arguments></invoke>",
      "0.0 trace trace|got yes undefined",
      "0.0 trace trace|echo hi",
      "0.0 result CallFunction|<string>hi!</string>",
      "100 trace trace|frame 2",
  };
  EXPECT_EQ(got, expected);
}

TEST_F(KovplayTest, SetVariablesRunAfterTheCallsThroughSetters) {
  auto movie = kov::testing::compileMovie(
      "import flash.external.ExternalInterface;\n"
      "_global.host = {};\n"
      "host.addProperty('call', function() { return undefined; }, function(v) { trace('set ' + v); });\n"
      "ExternalInterface.addCallback('echo', null, function(x) { trace('echo ' + x); });\n");
  kovplay::Options o;
  o.moviePath = write("m.swf", movie);
  o.tracePath = (dir_ / "trace.jsonl").string();
  o.calls.push_back("<invoke name=\"echo\" returntype=\"xml\"><arguments><string>1</string></arguments></invoke>");
  o.variables = {{"host.call", "a=b"}, {"host.call", ""}, {"plain", "x"}};
  std::ostringstream diag;
  ASSERT_EQ(kovplay::run(o, diag), 0) << diag.str();
  std::vector<std::string> traced;
  for (const auto& l : traceLines(o.tracePath)) {
    if (l["kind"] == "trace") traced.push_back(l["args"][0].get<std::string>());
  }
  EXPECT_EQ(traced, (std::vector<std::string>{"echo 1", "set a=b", "set "}));
}

TEST_F(KovplayTest, LevelLoadsAreAnsweredAfterTheScriptThatAskedForThem) {
  write("second.swf", kov::testing::compileMovie("trace('second ' + _currentframe);"));
  kovplay::Options o;
  o.moviePath = write("first.swf", kov::testing::compileMovie(
                                       "trace('first');\ngetURL('second.swf', '_level0');\ntrace('after');\n"));
  o.tracePath = (dir_ / "trace.jsonl").string();
  o.frames = 2;
  std::ostringstream diag;
  ASSERT_EQ(kovplay::run(o, diag), 0) << diag.str();
  std::vector<std::string> traced;
  for (const auto& l : traceLines(o.tracePath)) traced.push_back(l["args"][0].get<std::string>());
  EXPECT_EQ(traced, (std::vector<std::string>{"first", "after", "second 1"}));
}

TEST_F(KovplayTest, SnapshotKeepsAlpha) {
  auto movie = kov::testing::compileMovie(
      "var c = _root.createEmptyMovieClip('c', 1);\n"
      "c.beginFill(0xFF0000, 50); c.moveTo(10, 10); c.lineTo(30, 10); c.lineTo(30, 30); c.lineTo(10, 30); c.endFill();\n");
  kovplay::Options o;
  o.moviePath = write("m.swf", movie);
  o.snapshotPath = (dir_ / "shot.png").string();
  std::ostringstream diag;
  ASSERT_EQ(kovplay::run(o, diag), 0) << diag.str();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, o.snapshotPath.c_str()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(image.width, 100u);
  EXPECT_EQ(image.height, 100u);
  auto at = [&](int x, int y) { return &px[(size_t(y) * image.width + x) * 4]; };
  EXPECT_EQ(at(5, 5)[3], 0) << "unpainted pixels stay transparent";
  EXPECT_EQ(at(20, 20)[0], 255);
  EXPECT_NEAR(at(20, 20)[3], 128, 2) << "half-transparent fill keeps its alpha";
}

}  // namespace
