// The compiled bridge movie in our player against a host that answers the way the projector's
// bridge does: requests decoded and replies encoded with src/bridge's codec, the handshake
// replies built with its class table and forms list writers, host calls written into
// "kov.__callFunction" as the host's call strings. The title movies read the "kov" tree and
// trace what they see.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/array_text.h"
#include "bridge/class_table.h"
#include "bridge/command_decoding.h"
#include "bridge/command_dispatcher.h"
#include "bridge/event_record.h"
#include "bridge/forms_list.h"
#include "bridge/handshake_class_table.h"
#include "bridge/movie_calls.h"
#include "bridge/result_encoding.h"
#include "bridge/wire_literals.h"
#include "compiled_movie.h"
#include "fake_form.h"
#include "fake_module.h"
#include "player/player.h"
#include "test_host.h"

namespace {

using kov::testing::utf16;
using kov::testing::utf8;
using Strings = std::vector<std::string>;

constexpr char kBridgeUrl[] = "file:///forms/~swd3.swf";
constexpr char kTitleUrl[] = "file:///forms/~swd3.dat";  // form id 2 plays ~swd3

std::vector<uint8_t> bridgeMovie(const std::string& formId) {
  std::ifstream in(KOV_BRIDGE_MOVIE, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string placeholder = "!}id}!";
  auto at = std::search(bytes.begin(), bytes.end(), placeholder.begin(), placeholder.end());
  EXPECT_NE(at, bytes.end()) << "no form id placeholder in " << KOV_BRIDGE_MOVIE;
  if (at != bytes.end()) std::copy(formId.begin(), formId.end(), at);
  return bytes;
}

kov::bridge::PropertyRow row(const char16_t* name, const char16_t* type, const char16_t* access,
                             std::optional<std::u16string> value = std::nullopt) {
  return {name, type, access, std::move(value)};
}

// A class table shaped like the host's: extension entry after "Extensions", rows of every access,
// an instantiable class with constructor parameters, an entry without a property section; and
// entries naming prototypes, which must change nothing.
std::u16string classTable() {
  using kov::bridge::ClassEntry;
  std::vector<ClassEntry> entries = {
      {u"Extensions"},
      {u"Extensions.Clock"},
      {u"GlobalVariables", {row(u"", u"string", u"ppsv", u"")}},
      {u"Application",
       {row(u"title", u"string", u"getset", u" "), row(u"isMinimized", u"boolean", u"get", u" "),
        row(u"path", u"string", u"ppsv", u"C:\\Program Files\\Kov\\")},
       true, false},
      {u"Application.Timer"},
      {u"System",
       {row(u"screenWidth", u"string", u"ppsv", u"1024"), row(u"cores", u"integer", u"ppsv", u"4"),
        row(u"isUsingEI", u"string", u"ppsv", u"true")}},
      {u"@Forms",
       {row(u"id", u"string", u"@set", u"0"), row(u"type", u"string", u"@set", u"standard"),
        row(u"title", u"string", u"@getset"), row(u"style", u"string", u"set", u"standard"),
        row(u"visible", u"boolean", u"getset")}},
      {u"Flash", {}, false},
      {u"Test"},
      {u"__proto__", {row(u"polluted", u"string", u"ppsv", u"yes")}},
      {u"Test.prototype", {row(u"polluted", u"string", u"ppsv", u"yes")}},
  };
  return kov::bridge::formatClassTable(entries);
}

struct Command {
  std::string name;
  std::string formId;
  Strings args;
  friend bool operator==(const Command&, const Command&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Command& c) {
    out << c.name << " [" << c.formId << "]";
    for (const auto& a : c.args) out << " <" << a << ">";
    return out;
  }
};

// Shared by every title: describe(value) writes a value with its type, so traces show exactly
// what the bridge made of a reply.
const char kDescribe[] = R"(
function describe(v) {
  if (v === undefined) return "undefined";
  if (v === null) return "null";
  var parts = [];
  if (v instanceof Array) {
    for (var i = 0; i < v.length; i++) parts.push(describe(v[i]));
    return "[" + parts.join(",") + "]";
  }
  if (v instanceof Date) return "date:" + v.getTime();
  if (v instanceof XML) return "xml:" + v.toString();
  if (typeof v == "object") {
    var keys = [];
    for (var k in v) keys.push(k);
    keys.sort();
    for (var j = 0; j < keys.length; j++) parts.push(keys[j] + ":" + describe(v[keys[j]]));
    return "{" + parts.join(",") + "}";
  }
  return typeof v + ":" + v;
}
)";

class BridgeMovieTest : public ::testing::Test {
 protected:
  // Plays the bridge as form 2 through its handshake, which loads the title into level 0 as the
  // projector's form does; the title is `testSource` unless the test serves its own. The title
  // reaches the "kov" tree the bridge left in the global scope.
  void start(const std::string& testSource) {
    if (!host_.files.count(kTitleUrl)) host_.files[kTitleUrl] = kov::testing::compileMovie(kDescribe + testSource, 8);
    host_.onFlashCall = [this](const std::u16string& xml) { return answer(xml); };
    player_ = std::make_unique<kov::player::Player>(host_);
    if (answerInsideLoadUrl_) host_.player = player_.get();
    ASSERT_TRUE(player_->loadMovie(bridgeMovie("000002"), kBridgeUrl)) << player_->lastError();
    run(2);
    ASSERT_EQ(host_.errors, Strings{});
    ASSERT_EQ(player_->getVariable(u"_level0._url").value_or(u""), utf16(kTitleUrl)) << "the title plays in level 0";
  }

  void run(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      deliverLoads();
      player_->advance(1000.0 / 24);
    }
    deliverLoads();
  }

  // Answers the movie's load requests after its script has finished, as a control's
  // asynchronous download does.
  void deliverLoads() {
    for (; delivered_ < host_.loads.size(); ++delivered_) {
      auto [id, url] = host_.loads[delivered_];
      auto it = host_.files.find(url);
      if (it == host_.files.end()) {
        player_->completeLoad(id, std::nullopt);
      } else {
        player_->completeLoad(id, it->second);
      }
    }
  }

  std::optional<std::u16string> answer(const std::u16string& xml) {
    kov::bridge::CommandRequest request = kov::bridge::decodeCommandRequest(xml);
    Command command{utf8(request.name), utf8(request.formIdText), {}};
    for (const auto& a : kov::bridge::decodeArguments(request.payload)) command.args.push_back(utf8(a));
    commands_.push_back(command);
    if (dispatcher_) {
      return u"<string>" + dispatcher_->handleCommand(request.name, request.formIdText, request.payload) +
             u"</string>";
    }
    std::u16string result;
    if (command.name == "kov.hasEI") {
      result = u"000000";
    } else if (command.name == "kov.initialise") {
      result = classTable();
    } else if (command.name == "kov.initforms") {
      result = kov::bridge::formatFormsList(
          {{0, u"main", kov::bridge::FormWindowKind::Standard}, {1, u"popup", kov::bridge::FormWindowKind::Transparent}},
          0);
    } else if (command.name == "kov.initppsv") {
      result = u"invalid";
    } else if (auto it = results_.find(command.name); it != results_.end()) {
      result = it->second;
    }
    return u"<string>" + kov::bridge::encodeResult(result) + u"</string>";
  }

  void callMovie(const std::u16string& callString) {
    player_->setVariable(u"kov.__callFunction", callString);
  }
  void callMovie(const std::u16string& function, const std::u16string& argumentText,
                 std::u16string_view separator) {
    callMovie(kov::bridge::encodeCall(function, argumentText, separator));
  }
  void dispatch(const kov::bridge::EventRecord& record) {
    callMovie(kov::bridge::encodeCall(kov::bridge::wire::kDispatchEventPath,
                                      kov::bridge::formatEventRecord(record), u"{}"));
  }

  Strings takeTraces() { return std::exchange(host_.traces, {}); }
  std::vector<Command> takeCommands() {
    std::vector<Command> all = std::exchange(commands_, {});
    all.erase(all.begin(), all.begin() + std::min<size_t>(handshakeLength_, all.size()));
    handshakeLength_ = 0;
    return all;
  }

  kov::testing::TestHost host_;
  std::unique_ptr<kov::player::Player> player_;
  std::map<std::string, std::u16string> results_;  // command name -> method result text
  kov::bridge::CommandDispatcher* dispatcher_ = nullptr;  // answers instead of results_ when set
  std::vector<Command> commands_;
  size_t handshakeLength_ = 4;
  bool answerInsideLoadUrl_ = false;  // the host answers loads at once, else after each frame
  size_t delivered_ = 0;
};

TEST_F(BridgeMovieTest, HandshakeSendsTheFourCommandsThenLoadsTheTitleOfItsForm) {
  host_.files[kTitleUrl] = kov::testing::compileMovie(R"(trace("title runs");)", 8);
  start("");
  std::vector<Command> expected = {
      {"kov.hasEI", "null", {}},
      {"kov.initialise", "000002", {""}},
      {"kov.initforms", "000002", {""}},
      {"kov.initppsv", "000002", {""}},
  };
  EXPECT_EQ(commands_, expected);
  EXPECT_NE(host_.flashCalls.at(0).find("<arguments><string>null</string></arguments>"), std::string::npos)
      << host_.flashCalls.at(0);
  // kov.SYNC as the only argument: the marker and one empty argument, escaped by the player.
  EXPECT_NE(host_.flashCalls.at(1).find("<string>000002</string><string>&lt;{brel}&gt;&quot;&quot;</string>"),
            std::string::npos)
      << host_.flashCalls.at(1);
  ASSERT_FALSE(host_.loads.empty());
  EXPECT_EQ(host_.loads.front().second, kTitleUrl);
  EXPECT_EQ(takeTraces(), Strings{"title runs"});
}

// A host that serves the title from memory answers inside the bridge's getURL: the title still
// starts after the bridge's script, with the tree in place.
TEST_F(BridgeMovieTest, TitleAnsweredInsideTheLoadRequestStillFindsTheTree) {
  answerInsideLoadUrl_ = true;
  start(R"(
    trace(kov.formid + " " + typeof kov.Application + " " + kov.Forms.thisForm.id + " " + this);
  )");
  EXPECT_EQ(takeTraces(), Strings{"000002 object main _level0"});
  EXPECT_EQ(host_.loads.size(), 1u);
}

TEST_F(BridgeMovieTest, ClassTableBuildsTheTreeWithConstantsSendersAndForms) {
  results_["kov.Application.getisMinimized"] = u"true";
  start(R"(
    var checks = [
      ["path", kov.Application.path],
      ["screenWidth", kov.System.screenWidth],
      ["cores", kov.System.cores],
      ["isUsingEI", kov.System.isUsingEI],
      ["timer", typeof kov.Application.Timer],
      ["extension", typeof kov.Extensions.Clock],
      ["flash", typeof kov.Flash],
      ["forms", typeof kov.Forms],
      ["thisForm", kov.Forms.thisForm.id + " " + kov.Forms.thisForm.type],
      ["same", kov.Forms.thisForm == kov.Forms.main],
      ["popup", kov.Forms.popup.type],
      ["instance", kov.Forms.popup instanceof kov.Forms],
      ["isMinimized", kov.Application.isMinimized],
      ["reserved names", typeof kov.polluted + " " + typeof ({}).polluted]
    ];
    kov.System.screenWidth = "1";
    checks.push(["read-only", kov.System.screenWidth]);
    kov.Application.title = "T";
    kov.Forms.popup.style = "noborder";
    checks.push(["style", kov.Forms.popup.style]);
    checks.push(["other style", kov.Forms.main.style]);
    for (var i = 0; i < checks.length; i++) trace(checks[i][0] + " = " + describe(checks[i][1]));
  )");
  EXPECT_EQ(takeTraces(), (Strings{
                              "path = string:C:\\Program Files\\Kov\\",
                              "screenWidth = string:1024",
                              "cores = number:4",
                              "isUsingEI = string:true",
                              "timer = string:object",
                              "extension = string:object",
                              "flash = string:object",
                              "forms = string:function",
                              "thisForm = string:main standard",
                              "same = boolean:true",
                              "popup = string:transparent",
                              "instance = boolean:true",
                              "isMinimized = boolean:true",
                              "reserved names = string:function undefined",
                              "read-only = string:1024",
                              "style = string:noborder",
                              "other style = string:standard",
                          }));
  EXPECT_EQ(takeCommands(), (std::vector<Command>{
                                {"kov.Application.getisMinimized", "000002", {}},
                                {"kov.Application.settitle", "000002", {"T"}},
                                {"kov.Forms.setstyle", "000002", {"popup", "noborder"}},
                            }));
}

TEST_F(BridgeMovieTest, SynchronousCommandsReachTheHostDecoderIntact) {
  results_["kov.Application.getEnvVar"] = u"\"C:\\bin\"";
  results_["kov.Application.createForm"] = u"true";
  start(R"(
    _global.run = function() {
      trace(describe(kov.Application.getEnvVar("PATH")));
      kov.Application.say("a,b \"q\" & it's <tag>", "", 7, true);
      kov.Application.minimize();
      kov.Application.maximize(kov.SYNC);
      trace(typeof kov.Forms.child);
      kov.Application.createForm("child", "standard", "child.swf", 10, 20, 300, 200);
      trace(typeof kov.Forms.child + " " + kov.Forms.child.id + " " + kov.Forms.child.type);
      kov.Forms.child.close();
      trace(describe(kov.initppsv(kov.SYNC)));
    };
  )");
  takeCommands();
  takeTraces();
  callMovie(u"run", u"", u"@");
  EXPECT_EQ(takeCommands(),
            (std::vector<Command>{
                {"kov.Application.getEnvVar", "000002", {"PATH"}},
                {"kov.Application.say", "000002", {"a,b \"q\" & it's <tag>", "", "7", "true"}},
                {"kov.Application.minimize", "000002", {}},
                {"kov.Application.maximize", "000002", {""}},
                {"kov.Application.createForm", "000002", {"child", "standard", "child.swf", "10", "20", "300", "200"}},
                {"kov.Forms.close", "000002", {"child"}},
                {"kov.initppsv", "000002", {""}},
            }));
  EXPECT_EQ(takeTraces(), (Strings{"string:C:\\bin", "function", "object child standard", "string:invalid"}));
}

TEST_F(BridgeMovieTest, AsynchronousCommandsGoThroughFsCommandAndCallbacksThroughTmpProperties) {
  start(R"(
    _global.run = function() {
      kov.Application.notify("x,y", 3, kov.ASYNC);
      kov.Application.fetch("z", function(v) { trace("fetched " + v); }, kov.ASYNC);
      kov.Application.fetch(function(v) { trace("second " + v); }, kov.ASYNC);
      kov.Application.bare(kov.ASYNC);
      kov.flash9ready();
      kov.flash9ready("q\"");
    };
  )");
  takeCommands();
  callMovie(u"run", u"", u"@");
  EXPECT_EQ(takeCommands(), std::vector<Command>{}) << "no ExternalInterface call";
  EXPECT_EQ(host_.commands, (Strings{
                                "kov.Application.notify|\"x@co@y\",\"3\"",
                                "kov.Application.fetch|\"z\",\"kov.__tmp1\"",
                                "kov.Application.fetch|\"kov.__tmp2\"",
                                "kov.Application.bare|",
                                "kov.flash9ready|",
                                "kov.flash9ready|\"q@dq@\"",
                            }));
  player_->setVariable(u"kov.__tmp2", u"b");
  player_->setVariable(u"kov.__tmp1", u"42");
  EXPECT_EQ(takeTraces(), (Strings{"second b", "fetched 42"}));
}

TEST_F(BridgeMovieTest, TitleReachesModulesThroughTheHostDispatcher) {
  kov::bridge::ModuleRegistry registry;
  kov::test::FakeModule application(u"kov.Application");
  kov::test::FakeMethod& getEnvVar = application.addMethod(u"getEnvVar", u"\"C:\\Windows\"");
  kov::test::FakeForm form(2);
  ASSERT_TRUE(registry.registerModule(&application));
  ASSERT_TRUE(registry.registerForm(2, &form));
  Strings messages;
  kov::bridge::BridgeServices services;
  services.showMessage = [&messages](const std::u16string& text, const std::u16string& caption, uint32_t) {
    messages.push_back(utf8(caption) + ": " + utf8(text));
    return 1;
  };
  services.classTable = [](kov::bridge::FormId) { return classTable(); };
  services.formsList = [](kov::bridge::FormId id) {
    return kov::bridge::formatFormsList({{0, u"main", kov::bridge::FormWindowKind::Standard},
                                         {2, u"tools", kov::bridge::FormWindowKind::Transparent}},
                                        id);
  };
  kov::bridge::CommandDispatcher dispatcher(registry, services);
  dispatcher_ = &dispatcher;
  start(R"(
    trace(kov.Forms.thisForm.id + " " + kov.Forms.thisForm.type + " " + kov.System.screenWidth);
    trace(describe(kov.Application.getEnvVar("windir", "a,b&\"c\"")));
    trace(describe(kov.Flash.play("a")));
    trace(describe(kov.Application.nomethod()));
  )");
  EXPECT_EQ(takeTraces(), (Strings{"tools transparent 1024", "string:C:\\Windows", "undefined", "undefined"}));
  ASSERT_EQ(getEnvVar.calls.size(), 1u);
  EXPECT_EQ(getEnvVar.calls[0].form, &form);
  EXPECT_EQ(getEnvVar.calls[0].arguments, (std::vector<std::u16string>{u"windir", u"a,b&\"c\""}));
  EXPECT_EQ(messages, (Strings{"RUNTIME ERROR: " + utf8(kov::bridge::missingModuleMessage(u"kov.Flash")),
                               "RUNTIME ERROR: " + utf8(kov::bridge::missingMethodMessage(u"kov.Application", u"nomethod"))}));
}

// The host's whole class table, through the dispatcher and its result encoding: the title sees
// the desktop's values, the extension module's class and the fixed classes.
TEST_F(BridgeMovieTest, HostClassTableGivesTheTitleTheDesktopValues) {
  kov::bridge::ModuleRegistry registry;
  kov::test::FakeModule clock(u"kov.Extensions.Clock");
  kov::test::FakeForm form(2);
  ASSERT_TRUE(registry.registerModule(&clock));
  ASSERT_TRUE(registry.registerForm(2, &form));
  kov::bridge::BridgeServices services;
  services.classTable = [&registry](kov::bridge::FormId) {
    kov::bridge::HandshakeDesktop desktop;
    desktop.executablePath = u"C:\\Games\\Kov\\title.exe";
    desktop.screenWidth = 1280;
    desktop.screenHeight = 720;
    desktop.tempFolder = u"C:\\Temp\\";
    desktop.shellFolders = {{0x24, u"C:\\Windows"}};
    desktop.runtimeModuleNames = registry.moduleNames();
    return kov::bridge::handshakeClassTable(desktop);
  };
  services.formsList = [](kov::bridge::FormId id) {
    return kov::bridge::formatFormsList({{2, u"main", kov::bridge::FormWindowKind::Standard}}, id);
  };
  kov::bridge::CommandDispatcher dispatcher(registry, services);
  dispatcher_ = &dispatcher;
  start(R"(
    var checks = [
      ["path", kov.Application.path],
      ["filename", kov.Application.filenameUnicode],
      ["screen", kov.System.screenWidth + "x" + kov.System.screenHeight],
      ["isUsingEI", kov.System.isUsingEI],
      ["windows", kov.System.Paths.windows],
      ["temp", kov.System.Paths.temp],
      ["unresolved", kov.System.Paths.programs],
      ["extension", typeof kov.Extensions.Clock],
      ["bare class", typeof kov.Network.UDP.Socket],
      ["network", kov.Network.isPresent],
      ["instantiable", typeof kov.FTP + " " + typeof kov.Browser + " " + typeof kov.HTTP],
      ["thisForm", kov.Forms.thisForm.id + " " + kov.Forms.thisForm.type]
    ];
    for (var i = 0; i < checks.length; i++) trace(checks[i][0] + " = " + describe(checks[i][1]));
  )");
  EXPECT_EQ(takeTraces(), (Strings{
                              "path = string:C:\\Games\\Kov\\",
                              "filename = string:title.exe",
                              "screen = string:1280x720",
                              "isUsingEI = string:true",
                              "windows = string:C:\\Windows\\",
                              "temp = string:C:\\Temp\\",
                              "unresolved = string:\\",
                              "extension = string:object",
                              "bare class = string:object",
                              "network = string:true",
                              "instantiable = string:function function function",
                              "thisForm = string:main standard",
                          }));
}

// Results as modules write them, through the host's result encoding.
TEST_F(BridgeMovieTest, ResultsAreReadWithTheValueGrammar) {
  start(R"(
    _global.probe = function() { trace(describe(kov.Test.value())); };
  )");
  struct Case {
    std::u16string result;
    std::string seen;
  };
  const Case cases[] = {
      {u"\"plain text\"", "string:plain text"},
      {u"\"say \"hi\"\"", "string:say \"hi\""},
      {u"\"C:\\dir\\file.txt\"", "string:C:\\dir\\file.txt"},
      {u"\"a<b>&c\"", "string:a<b>&c"},
      {u"\"\"", "string:"},
      {u"42", "number:42"},
      {u"-1.5e3", "number:-1500"},
      {u"true", "boolean:true"},
      {u"false", "boolean:false"},
      {u"null", "null"},
      {u"", "undefined"},
      {u"[\"a\",\"b,c\",1,true,[]]", "[string:a,string:b,c,number:1,boolean:true,[]]"},
      {u"[\"C:\\x\",\"q@q@\"]", "[string:C:\\x,string:q\"]"},
      {u"{a:1,b:[true,null]}", "{a:number:1,b:[boolean:true,null]}"},
      {u"#86400000#", "date:86400000"},
      {u"<item>x</item></*>", "xml:<item>x</item>"},
      {u"not a value", "string:not a value"},
  };
  for (const Case& c : cases) {
    results_["kov.Test.value"] = c.result;
    callMovie(u"probe", u"", u"@");
    EXPECT_EQ(takeTraces(), Strings{c.seen}) << "result " << utf8(c.result);
  }
}

// Texts straight into the deserialiser: an event parameter that begins with "[" is read with
// the value grammar, with no host encoding in between.
TEST_F(BridgeMovieTest, ValueGrammarEscapesNestingAndMalformedText) {
  start(R"(
    kov.Test.addEventListener("Value", function(e) { trace(describe(e.data)); });
  )");
  std::u16string deep(200, u'[');
  struct Case {
    std::u16string text;
    std::string seen;
  };
  const Case cases[] = {
      {u"[\"a\\tb\\nc\\u0041\\\\d\\\"e@q@f\\/g\\b\\f\\r\"]", "[string:a\tb\nc\x41\\d\"e\"f/g\b\f\r]"},
      {u"[\"\\u00e9\\u004\"]", "[string:\xc3\xa9u004]"},
      {u"[[1,[2.5]],{k:\"v\",\"quoted key\":-3},\"\"]", "[[number:1,[number:2.5]],{k:string:v,quoted key:number:-3},string:]"},
      {u"[ 1 ,\t\"x\" ]", "[number:1,string:x]"},
      {u"[1e2,0.5,-0]", "[number:100,number:0.5,number:0]"},
      {u"[1,2", "string:[1,2"},
      {u"[\"open]", "string:[\"open]"},
      {u"[1 2]", "string:[1 2]"},
      {u"[tru]", "string:[tru]"},
      {u"[{a 1}]", "string:[{a 1}]"},
      {deep, "string:" + utf8(deep)},
  };
  for (const Case& c : cases) {
    dispatch({u"Value", u"Test", u"", {{u"data", c.text}}});
    EXPECT_EQ(takeTraces(), Strings{c.seen}) << "text " << utf8(c.text);
  }
  EXPECT_EQ(host_.errors, Strings{});
}

TEST_F(BridgeMovieTest, EventsReachCallbackHandlerAndEachListenerOnce) {
  start(R"(
    _level0.onFormResize = function(name, cw, ch, w, h) { trace("callback " + [name, cw, ch, w, h].join(" ")); };
    kov.Application.FormResizeHandler = function(e) {
      trace("handler " + e.type + " " + e.formname + " " + e.clientWidth + " " + (e.target == kov.Application));
    };
    kov.Application.onFormResize = function(e) { trace("on " + e.height + " " + (this == kov.Application)); };
    var listener = {FormResize: function(e) { trace("object listener " + e.width + " " + (this == listener)); }};
    function listen(e) { trace("function listener " + e.x + " " + (this == kov.Application)); }
    kov.Application.addEventListener("FormResize", listener);
    kov.Application.addEventListener("FormResize", listen);
    kov.Application.addEventListener("FormResize", listen);
    kov.Application.addEventListener("FormResize", listener);
    _global.stopListening = function() {
      kov.Application.removeEventListener("FormResize", listen);
      kov.Application.removeEventListener("FormResize", listener);
    };
  )");
  takeCommands();
  kov::bridge::EventRecord resize{u"FormResize", u"Application", u"",
                                  {{u"formname", u"main"}, {u"clientWidth", u"640"}, {u"clientHeight", u"480"},
                                   {u"width", u"656"}, {u"height", u"519"}}};
  callMovie(u"onFormResize", u"main,640,480,656,519", u",");
  dispatch(resize);
  Strings traces = takeTraces();
  ASSERT_EQ(traces.size(), 5u) << testing::PrintToString(traces);
  EXPECT_EQ(Strings(traces.begin(), traces.begin() + 3),
            (Strings{"callback main 640 480 656 519", "handler FormResize main 640 true", "on 519 true"}));
  Strings listeners(traces.begin() + 3, traces.end());
  std::sort(listeners.begin(), listeners.end());
  EXPECT_EQ(listeners, (Strings{"function listener undefined true", "object listener 656 true"}));

  callMovie(u"stopListening", u"", u"@");
  dispatch(resize);
  EXPECT_EQ(takeTraces(), (Strings{"handler FormResize main 640 true", "on 519 true"}));
  EXPECT_EQ(takeCommands(), std::vector<Command>{}) << "delivery sends nothing to the host";
}

TEST_F(BridgeMovieTest, EventTargetsAndUnknownNames) {
  start(R"(
    kov.Forms.popup.onClosed = function(e) { trace("popup closed " + (e.target == kov.Forms.popup)); };
    kov.Application.Timer.addEventListener("Timer3", function(e) { trace("tick " + e.count); });
    kov.Application.addEventListener("DragDrop", function(e) { trace(describe(e.files)); });
    _global.onAppTimer3 = function(count) { trace("legacy tick " + count); };
    _level0.panel = {show: function(a, b) { trace("panel " + a + b + " " + (this == _level0.panel)); }};
  )");
  takeCommands();
  dispatch({u"Closed", u"Forms", u"popup", {}});
  dispatch({u"Timer3", u"Application.Timer", u"", {{u"count", u"4"}}});
  callMovie(u"onAppTimer3", u"4", kov::bridge::wire::kNoSplitTildes);
  callMovie(u"panel.show", u"x,y", u",");
  dispatch({u"DragDrop", u"Application", u"",
            {{u"files", kov::bridge::arrayText(u"C:\\\\a.txt|D:\\\\b\".txt", u"|")}}});
  dispatch({u"FormResize", u"Nowhere.Deep", u"", {}});
  dispatch({u"Closed", u"Forms", u"nobody", {}});
  callMovie(u"onNothing", u"true", u"@");
  callMovie(u"kov.Application.nothing", u"true", u"@");
  EXPECT_EQ(takeTraces(), (Strings{"popup closed true", "tick 4", "legacy tick 4", "panel xy true",
                                   "[string:C:\\a.txt,string:D:\\b\".txt]"}));
  EXPECT_EQ(takeCommands(), std::vector<Command>{}) << "unknown names send nothing to the host";
  EXPECT_EQ(host_.errors, Strings{});
}

TEST_F(BridgeMovieTest, MalformedHostCallsDoNothing) {
  start("");
  takeCommands();
  const std::u16string calls[] = {
      u"",
      u"!}}v{}!",
      u".",
      u"..x",
      u"kov.",
      u"kov..x",
      u"kov.__proto__.constructor",
      u"_global.kov.formid",
      u"__proto__.x",
      u"kov.__dispatchEvent",
      u"kov.__dispatchEvent!}}v{}!!}}v{}!!}}v{}!!}}v{}!",
      u"kov.__dispatchEvent!}}v{}!X!}}v{}!Application!}}v{}!!}}v{}!<{x}><{!x!}><{x}>v<{!x!}>k<{x}>[[[",
      u"kov.__dispatchEvent!}}v{}!X!}}v{}!__proto__!}}v{}!!}}v{}!",
      u"kov.__dispatchEvent!}}v{}!X!}}v{}!Forms.prototype!}}v{}!main!}}v{}!",
      u"kov.Application.addEventListener!}}v{}!X",
      std::u16string(5000, u'.'),
      u"kov.__dispatchEvent!}}v{}!X!}}v{}!" + std::u16string(5000, u'a'),
  };
  for (const auto& call : calls) {
    callMovie(call);
    EXPECT_EQ(takeCommands(), std::vector<Command>{}) << utf8(call).substr(0, 80);
    EXPECT_EQ(host_.errors, Strings{}) << utf8(call).substr(0, 80);
    host_.errors.clear();
  }
  EXPECT_EQ(host_.commands, Strings{});
  EXPECT_EQ(takeTraces(), Strings{});
}

}  // namespace
