// The first-title guide's example as an author builds it: compiled with kovas, packed with kovpack,
// then played the way the projector plays it: the bridge movie's handshake answered by the
// projector's dispatcher and Library module, the title loaded into level 0, and a resize of its
// form delivered with the texts the form raises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bridge/command_decoding.h"
#include "bridge/command_dispatcher.h"
#include "bridge/forms_list.h"
#include "bridge/handshake_class_table.h"
#include "bridge/module_registry.h"
#include "bridge/movie_calls.h"
#include "bridge/wire_literals.h"
#include "fake_form.h"
#include "forms/form_event_texts.h"
#include "modules/library_module.h"
#include "package/package_reader.h"
#include "package/project.h"
#include "player/player.h"
#include "test_host.h"

namespace {

namespace fs = std::filesystem;
using kov::testing::utf8;
using Strings = std::vector<std::string>;

constexpr char kBridgeUrl[] = "file:///title/~swd1.swf";
constexpr char kTitleUrl[] = "file:///title/~swd1.dat";  // form id 0 plays ~swd1

int run(const std::string& commandLine) { return std::system(commandLine.c_str()); }
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::vector<uint8_t> bridgeMovie(const std::string& formId) {
  std::ifstream in(KOV_BRIDGE_MOVIE, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  const std::string placeholder(kov::bridge::wire::kFormIdPlaceholder.begin(),
                                kov::bridge::wire::kFormIdPlaceholder.end());
  auto at = std::search(bytes.begin(), bytes.end(), placeholder.begin(), placeholder.end());
  EXPECT_NE(at, bytes.end()) << "no form id placeholder in " << KOV_BRIDGE_MOVIE;
  if (at != bytes.end()) std::copy(formId.begin(), formId.end(), at);
  return bytes;
}

// The example folder copied to a fresh work folder, built with the guide's two commands.
fs::path buildExample() {
  const fs::path work = KOV_FIRST_TITLE_WORK;
  fs::remove_all(work);
  fs::create_directories(work);
  for (const fs::directory_entry& entry : fs::directory_iterator(KOV_FIRST_TITLE_SOURCE)) {
    fs::copy(entry.path(), work / entry.path().filename());
  }
  EXPECT_EQ(run(std::string(KOV_KOVAS) + " " + quoted(work / "main.as") + " -o " +
                quoted(work / "first-title.swf")),
            0)
      << "kovas main.as -o first-title.swf";
  EXPECT_EQ(run(std::string(KOV_KOVPACK) + " build " + quoted(work / "title.json") + " -o " +
                quoted(work / "first-title.pkg") + " --side-file > /dev/null"),
            0)
      << "kovpack build title.json --side-file";
  return work / "first-title.pkg";
}

TEST(FirstTitle, BuildsPacksShowsItsDesktopAndFollowsTheWindowSize) {
  kov::Project project;
  ASSERT_TRUE(kov::locatePackage(buildExample(), project));
  ASSERT_EQ(project.forms.size(), 1u);
  std::vector<uint8_t> titleMovie;
  ASSERT_TRUE(project.forms[0]->movieCopy(titleMovie));

  kov::bridge::ModuleRegistry registry;
  kov::modules::LibraryModule library(project);
  ASSERT_NE(library.init(), 0);
  ASSERT_TRUE(registry.registerModule(&library));
  kov::test::FakeForm form(0);
  ASSERT_TRUE(registry.registerForm(0, &form));
  Strings messages;
  kov::bridge::BridgeServices services;
  services.showMessage = [&messages](const std::u16string& text, const std::u16string& caption,
                                     uint32_t) {
    messages.push_back(utf8(caption) + ": " + utf8(text));
    return 1;
  };
  kov::bridge::HandshakeDesktop desktop;
  desktop.executablePath = u"C:\\Titles\\First\\first.exe";
  desktop.screenWidth = 1280;
  desktop.screenHeight = 1024;
  desktop.runtimeModuleNames = registry.moduleNames();
  services.classTable = [&desktop](kov::bridge::FormId) {
    return kov::bridge::handshakeClassTable(desktop);
  };
  services.formsList = [&project](kov::bridge::FormId id) {
    return kov::bridge::formatFormsList(
        {{0, project.forms[0]->name, kov::bridge::FormWindowKind::Standard}}, id);
  };
  kov::bridge::CommandDispatcher dispatcher(registry, services);

  kov::testing::TestHost host;
  host.files[kTitleUrl] = titleMovie;
  host.onFlashCall = [&dispatcher](const std::u16string& xml) -> std::optional<std::u16string> {
    kov::bridge::CommandRequest request = kov::bridge::decodeCommandRequest(xml);
    return u"<string>" +
           dispatcher.handleCommand(request.name, request.formIdText, request.payload) +
           u"</string>";
  };
  kov::player::Player player(host);
  ASSERT_TRUE(player.loadMovie(bridgeMovie("000000"), kBridgeUrl)) << player.lastError();
  size_t delivered = 0;
  for (int frame = 0; frame < 3; ++frame) {
    for (; delivered < host.loads.size(); ++delivered) {
      auto found = host.files.find(host.loads[delivered].second);
      player.completeLoad(host.loads[delivered].first,
                          found == host.files.end() ? std::nullopt : std::optional(found->second));
    }
    player.advance(1000.0 / 24);
  }
  EXPECT_EQ(std::exchange(host.traces, {}),
            (Strings{"Running first.exe from C:\\Titles\\First\\", "Screen 1280 x 1024",
                     "Readme: Hello from the embedded readme."}));

  const kov::forms::FormEvent resize =
      kov::forms::formSizeEvent(kov::forms::SizeEventKind::Resize, u"main", {640, 480, 656, 519});
  player.setVariable(u"kov.__callFunction",
                     kov::bridge::encodeCall(resize.handler, resize.arguments, resize.separator));
  player.setVariable(u"kov.__callFunction",
                     kov::bridge::encodeCall(kov::bridge::wire::kDispatchEventPath, resize.record,
                                             kov::bridge::wire::kRecordFieldSeparator));
  EXPECT_EQ(host.traces,
            (Strings{"onFormResize main 640 x 480", "listener FormResize main 640 x 480"}));
  EXPECT_EQ(messages, Strings{});
  EXPECT_EQ(host.errors, Strings{});
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FirstTitle, GuideQuotesTheExampleFilesAsTheyAre) {
  const std::string guide = fileText(KOV_FIRST_TITLE_GUIDE);
  ASSERT_FALSE(guide.empty()) << KOV_FIRST_TITLE_GUIDE;
  for (const char* name : {"main.as", "title.json"}) {
    const std::string text = fileText(fs::path(KOV_FIRST_TITLE_SOURCE) / name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_NE(guide.find("\n" + text + "```\n"), std::string::npos)
        << name << " is not quoted whole in " << KOV_FIRST_TITLE_GUIDE;
  }
}

}  // namespace
