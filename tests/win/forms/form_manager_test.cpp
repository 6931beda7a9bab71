// The form manager under Wine with our player control: ids and temporary movie files, names,
// child forms, close, fade-out of the main form, the modal loop, commands answered through
// FlashCall, ExternalInterface mode and movie requests answered from files.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_registry.h"
#include "form_test_support.h"
#include "forms/form_manager.h"
#include "host_fixture.h"
#include "kvx_module_base.h"
#include "temp_directory.h"
#include "trace_reader.h"

namespace kov::test {
namespace {

constexpr char kMarker[] = "!}id}!";

std::vector<std::uint8_t> movieOfVersion(const std::string& script, std::uint8_t version) {
  MovieSource source;
  source.script = script;
  std::vector<std::uint8_t> movie = compileMovie(source);
  if (movie.size() > 3) movie[3] = version;
  return movie;
}

bool contains(const std::vector<unsigned char>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A runtime module "kov.Echo" whose "say" answers "got " + its first argument.
class EchoModule : public kvx::ModuleBase {
 public:
  EchoModule() : ModuleBase(L"kov.Echo", L"tests", L"1.0") {}

 protected:
  void defineMethods() override {
    addMethod(L"say", [](const kvx::Args& args) { return kvx::quoted(L"got " + (args.empty() ? L"" : args[0])); });
  }
};

struct ModalAnswer {
  forms::FormManager* manager;
  forms::Form* form;
};
ModalAnswer modalAnswer;

void CALLBACK answerModal(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  modalAnswer.manager->modalResult() = L"yes";
  modalAnswer.form->hide();
}

// A runtime module "kov.Closer" whose "shut" closes the form that sent the command.
class CloserModule : public kvx::ModuleBase {
 public:
  CloserModule() : ModuleBase(L"kov.Closer", L"tests", L"1.0") {}

 protected:
  void defineMethods() override {
    addMethod(L"shut", [](KvxForm* form, const kvx::Args&) {
      if (form) form->close();
      return kvx::boolean(form != nullptr);
    });
  }
};

class FormManagerTest : public FormTest {
 protected:
  void SetUp() override {
    ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", folder_.file(L"trace.jsonl").c_str());
    FormTest::SetUp();
    wchar_t current[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, current);
    savedDirectory_ = current;
    ::SetCurrentDirectoryW(folder_.path().c_str());
  }

  void TearDown() override {
    manager_.reset();
    ::SetCurrentDirectoryW(savedDirectory_.c_str());
    ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", nullptr);
  }

  forms::FormManager& manager() {
    if (!manager_) {
      forms::FormManagerSetup setup;
      setup.library = sharedPlayerLibrary();
      setup.instance = ::GetModuleHandleW(nullptr);
      setup.workingDirectory = work_.path();
      setup.bridgeMovie = [](Bytes& out) {
        out = readBinaryFile(bridgeMovieFile());
        return !out.empty();
      };
      manager_ = std::make_unique<forms::FormManager>(std::move(setup), bridge::BridgeRegistry::instance());
    }
    return *manager_;
  }

  static std::wstring bridgeMovieFile() {
    const std::string unix = KOV_BRIDGE_MOVIE_FILE;
    std::wstring path = L"Z:";
    for (char c : unix) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return path;
  }

  // The main form (id 0) playing `movie`, created the way start-up does.
  forms::Form* startMain(const std::vector<std::uint8_t>& movie, FormSettings settings = formSettings(),
                         const std::wstring& flashVars = {}) {
    settings.name = u"main";
    const std::wstring file = folder_.file(L"main-source.swf");
    if (!writeBinaryFile(file, movie) || !settings.loadMovieFile(std::filesystem::path(file))) return nullptr;
    startup_.push_back(std::make_unique<FormSettings>(std::move(settings)));
    if (!manager().createStartupForms(startup_, flashVars)) return nullptr;
    return manager().mainForm();
  }

  std::wstring movieFile(const wchar_t* name, const std::vector<std::uint8_t>& movie) {
    const std::wstring path = folder_.file(name);
    writeBinaryFile(path, movie);
    return path;
  }

  std::vector<TraceEntry> trace() { return readTrace(folder_.file(L"trace.jsonl")); }

  bool traced(const std::string& kind, const std::string& name, const std::string& part, DWORD timeoutMs = 10000) {
    return pumpUntil(
        [&] {
          for (const TraceEntry& entry : trace()) {
            if (entry.kind != kind || entry.name != name) continue;
            for (const std::string& arg : entry.args) {
              if (arg.find(part) != std::string::npos) return true;
            }
          }
          return false;
        },
        timeoutMs);
  }

  TempDirectory folder_{L"kov-form-manager"};
  TempDirectory work_{L"kov-form-manager-work"};
  std::wstring savedDirectory_;
  std::vector<std::unique_ptr<FormSettings>> startup_;
  std::unique_ptr<forms::FormManager> manager_;
};

TEST_F(FormManagerTest, FormsGetIdsInOrderAndTheirMoviesGoThroughNumberedFilesWithThePatchedBridge) {
  forms::Form* main = startMain(movieOfVersion("trace('main title');", 6), formSettings(), L"a=1&b=x y");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->id, 0);

  // The title's movie, stored with version 8 (it was made for 6), and the bridge with id 000000.
  const auto mainTitle = readBinaryFile(work_.file(L"~swd1.dat"));
  ASSERT_GT(mainTitle.size(), 3u);
  EXPECT_EQ(mainTitle[3], 8) << "a Flash 6 movie is raised to version 8";
  const auto mainBridge = readBinaryFile(work_.file(L"~swd1.swf"));
  EXPECT_TRUE(contains(mainBridge, "000000"));
  EXPECT_FALSE(contains(mainBridge, kMarker));
  EXPECT_TRUE(traced("call", "put_FlashVars", "a=1&b=x y"));
  EXPECT_TRUE(traced("trace", "trace", "main title")) << "the bridge movie did not load the title";

  ASSERT_TRUE(manager().createChildForm(u"help", movieFile(L"help.swf", movieOfVersion("stop();", 8)), 30, 40, 320,
                                        200, u"tool"));
  const auto helpBridge = readBinaryFile(work_.file(L"~swd2.swf"));
  EXPECT_TRUE(contains(helpBridge, "000001")) << "the first child form is id 1 and writes ~swd2";
  EXPECT_FALSE(readBinaryFile(work_.file(L"~swd2.dat")).empty());
  forms::Form* help = manager().findByName(u"help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->id, 1);
  EXPECT_EQ(help->owner, main->window);
  EXPECT_EQ(::GetWindow(help->window, GW_OWNER), main->window);
  wchar_t caption[32] = {};
  ::GetWindowTextW(help->window, caption, 32);
  EXPECT_STREQ(caption, L"form") << "a child form shows the default title";
  EXPECT_NE(help->flags & forms::flag::kStyleTool, 0u);

  // A taken name is refused without using an id; a missing movie file fails.
  EXPECT_FALSE(manager().createChildForm(u"help", movieFile(L"again.swf", movieOfVersion("stop();", 8)), 0, 0, 100,
                                         100, u"standard"));
  EXPECT_FALSE(manager().createChildForm(u"nothing", folder_.file(L"missing.swf"), 0, 0, 100, 100, u"standard"));
  EXPECT_EQ(manager().findByName(u"nothing"), nullptr);
  ASSERT_TRUE(manager().createChildForm(u"glass", movieFile(L"glass.swf", movieOfVersion("stop();", 8)), 0, 0, 200,
                                        150, u"transparent"));
  forms::Form* glass = manager().findByName(u"glass");
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(glass->id, 3) << "the refused name used no id; the failed creation used one";
  EXPECT_TRUE(glass->perPixelTransparent);
  EXPECT_EQ(glass->controlWindow, glass->host) << "a per-pixel form's host takes the input itself";
  EXPECT_TRUE(::IsChild(main->host, main->controlWindow)) << "a windowed control's own window takes the input";
  EXPECT_NE(glass->flags & forms::flag::kStyleStandard, 0u);
  EXPECT_EQ(manager().forms().size(), 3u);
  EXPECT_EQ(manager().formsList(1), u"main<{!x!}>standard<{!x!!}>help<{!x!}>standard<{!x!}>thisForm<{!x!!}>"
                                    u"glass<{!x!}>transparent<{!x!!}>");
}

TEST_F(FormManagerTest, ClosingAChildKeepsItListedButUnregisteredAndFreesItsName) {
  forms::Form* main = startMain(movieOfVersion("stop();", 8));
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(manager().createChildForm(u"help", movieFile(L"help.swf", movieOfVersion("stop();", 8)), 30, 40, 320,
                                        200, u"standard"));
  forms::Form* help = manager().findByName(u"help");
  ASSERT_NE(help, nullptr);
  const HWND window = help->window;
  help->close();
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(help->window, nullptr);
  EXPECT_EQ(bridge::BridgeRegistry::instance().findForm(1), nullptr);
  EXPECT_EQ(manager().forms().size(), 2u) << "the closed form stays in the list";
  EXPECT_EQ(manager().formsList(0), u"main<{!x!}>standard<{!x!}>thisForm<{!x!!}>");
  EXPECT_FALSE(main->closed);

  ASSERT_TRUE(manager().createChildForm(u"help", movieFile(L"help2.swf", movieOfVersion("stop();", 8)), 30, 40, 320,
                                        200, u"standard"));
  EXPECT_EQ(manager().findByName(u"help")->id, 2);
}

TEST_F(FormManagerTest, MainFormClosesAtOnceOrAfterItsFadeOut) {
  {
    forms::Form* main = startMain(movieOfVersion("stop();", 8));
    ASSERT_NE(main, nullptr);
    main->close();
    EXPECT_TRUE(main->closed);
    EXPECT_FALSE(::IsWindowVisible(main->window));
  }
  manager_.reset();
  startup_.clear();

  FormSettings fading = formSettings(1);
  fading.fadeOut = 1;
  fading.fadeStep = 5;
  forms::Form* main = startMain(movieOfVersion("stop();", 8), fading);
  ASSERT_NE(main, nullptr);
  main->close();
  EXPECT_FALSE(main->closed) << "the run goes on while the form fades";
  EXPECT_TRUE(::IsWindowVisible(main->window));
  ASSERT_TRUE(pumpUntil([&] { return main->closed.load(); }, 10000)) << "the fade never ended";
  EXPECT_FALSE(::IsWindowVisible(main->window)) << "closed is set once the form is hidden";
}

TEST_F(FormManagerTest, ShowModalRunsUntilTheFormIsHiddenAndReturnsTheModalResult) {
  ASSERT_NE(startMain(movieOfVersion("stop();", 8)), nullptr);
  ASSERT_TRUE(manager().createChildForm(u"ask", movieFile(L"ask.swf", movieOfVersion("stop();", 8)), 30, 40, 200,
                                        100, u"dialog"));
  forms::Form* ask = manager().findByName(u"ask");
  ASSERT_NE(ask, nullptr);
  ask->hide();
  // What a movie does from inside the loop: set the result, then hide the form.
  modalAnswer = {&manager(), ask};
  ASSERT_NE(::SetTimer(nullptr, 0, 100, &answerModal), 0u);
  manager().modalResult() = L"stale";
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(ask->showModal()), L"yes");
  EXPECT_TRUE(ask->modal);

  // A quit message ends the loop and is left for the outer loop.
  ::PostQuitMessage(3);
  manager().modalResult() = L"stale";
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(ask->showModal()), L"");
  MSG message;
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(FormManagerTest, CommandsFromTheMovieReachModulesAndTheirRepliesComeBack) {
  static EchoModule echo;
  auto& registry = bridge::BridgeRegistry::instance();
  if (registry.findModule(u"kov.Echo") == nullptr) {
    ASSERT_TRUE(registry.initialiseAndRegister(&echo));
  }
  registry.services().enableExternalInterface = [this](KvxForm& form) { manager().enableExternalInterface(form); };

  // A movie for player 9 talks to the host itself, from memory, with its Base set.
  const std::string script =
      "import flash.external.ExternalInterface;\n"
      "trace('reply ' + ExternalInterface.call('kov.Echo.say', '000000', '<{brel}>\"hi\"'));\n"
      "trace('unregistered ' + ExternalInterface.call('kov.Echo.say', '000009', '<{brel}>\"x\"'));\n"
      "ExternalInterface.addCallback('KOVAS3EVENTCALLBACK', null, function () { trace('callback'); });\n"
      "stop();\n";
  forms::Form* main = startMain(movieOfVersion(script, 9));
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(traced("call", "put_Base", "kov-form-manager"));
  ASSERT_TRUE(traced("trace", "trace", "reply "));
  EXPECT_TRUE(traced("call", "SetReturnValue", "<string>")) << "replies go back wrapped in a string element";
  EXPECT_TRUE(traced("trace", "trace", "got hi"));

  // Events go through the call variable until the movie asks for ExternalInterface mode.
  EXPECT_GE(main->raiseEvent(u"onPing", u"1", u","), 0);
  EXPECT_TRUE(traced("call", "SetVariable", "onPing!}}v{}!1"));
  EXPECT_FALSE(main->usesExternalInterface);
  registry.handleCommand(u"kov.flash9ready", u"000000", u"");
  EXPECT_TRUE(main->usesExternalInterface);
  main->raiseEvent(u"onPong", u"2", u",");
  EXPECT_TRUE(traced("call", "CallFunction", "KOVAS3EVENTCALLBACK"));
  EXPECT_TRUE(traced("trace", "trace", "callback"));
  registry.services().enableExternalInterface = nullptr;
}

TEST_F(FormManagerTest, MovieRequestsForKovUrlsAreAnsweredFromTheCurrentDirectory) {
  writeTextFile(folder_.file(L"words.txt"), "word=kettle");
  const std::string script =
      "var lv = new LoadVars();\n"
      "lv.onLoad = function (ok) { trace('loaded ' + ok + ' ' + this.word); };\n"
      "lv.load('http://kov/words.txt');\n"
      "var missing = new LoadVars();\n"
      "missing.onLoad = function (ok) { trace('missing ' + ok); };\n"
      "missing.load('http://kov/none.txt');\n"
      "stop();\n";
  ASSERT_NE(startMain(movieOfVersion(script, 9)), nullptr);
  EXPECT_TRUE(traced("trace", "trace", "loaded true kettle"));
  EXPECT_TRUE(traced("trace", "trace", "missing false"));
}

TEST_F(FormManagerTest, AChildClosedByItsOwnCommandGoesOnceTheCommandHasReturned) {
  static CloserModule closer;
  auto& registry = bridge::BridgeRegistry::instance();
  if (registry.findModule(u"kov.Closer") == nullptr) {
    ASSERT_TRUE(registry.initialiseAndRegister(&closer));
  }
  ASSERT_NE(startMain(movieOfVersion("stop();", 8)), nullptr);
  const std::string script =
      "import flash.external.ExternalInterface;\n"
      "trace('shut ' + ExternalInterface.call('kov.Closer.shut', '000001', '<{brel}>\"\"'));\n"
      "trace('after shut');\n"
      "stop();\n";
  ASSERT_TRUE(manager().createChildForm(u"self", movieFile(L"self.swf", movieOfVersion(script, 9)), 30, 40, 200, 100,
                                        u"standard"));
  forms::Form* self = manager().findByName(u"self");
  ASSERT_NE(self, nullptr);
  const HWND window = self->window;
  EXPECT_TRUE(traced("trace", "trace", "shut true"));
  EXPECT_TRUE(traced("trace", "trace", "after shut")) << "the movie went on after its command";
  EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(window); })) << "the closed form's windows stayed";
  EXPECT_EQ(registry.findForm(1), nullptr);
}

TEST_F(FormManagerTest, MinimizingTheMainFormByItsCaptionMinimizesTheApplication) {
  FormSettings settings = formSettings();
  settings.minimizeButton = true;
  forms::Form* main = startMain(movieOfVersion("trace('title ready'); stop();", 8), settings);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(traced("trace", "trace", "title ready")) << "the title never played";
  const std::size_t before = trace().size();
  ::SendMessageW(main->window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(::IsIconic(main->window));
  std::vector<std::string> handlers;
  const std::vector<TraceEntry> entries = trace();
  for (std::size_t i = before; i < entries.size(); ++i) {
    const TraceEntry& entry = entries[i];
    if (entry.name != "SetVariable" || entry.args.size() != 2) continue;
    const std::string handler = entry.args[1].substr(0, entry.args[1].find("!}}v{}!"));
    if (handler == "onFormMinimize" || handler == "onAppMinimize") handlers.push_back(handler);
  }
  EXPECT_EQ(handlers, (std::vector<std::string>{"onFormMinimize", "onAppMinimize", "onAppMinimize"}))
      << "the form's minimize raises AppMinimize once, the application minimize once more";
}

}  // namespace
}  // namespace kov::test
