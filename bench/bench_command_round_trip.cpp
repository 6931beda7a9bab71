// Command round trip in process, under Wine: a form's movie calls a runtime module through
// ExternalInterface in a loop; each call goes through the control host's FlashCall notification,
// the form's decoding, the bridge registry's dispatch and the encoded reply through
// SetReturnValue. Measured in the same run, the baseline is a bare SendMessageW round trip
// between two windows of one thread; the parts are the movie loop calling a local function
// instead, the player and window messages answered with a constant reply (no bridge), commands
// with the registry's per-command debug output off, and the bridge alone (decode, dispatch,
// encode) without windows.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge_registry.h"
#include "bridge/command_decoding.h"
#include "bridge/command_encoding.h"
#include "crash_guard.h"
#include "forms/form_manager.h"
#include "host_fixture.h"
#include "kvx_module_base.h"
#include "player/host_protocol.h"
#include "win/wide_text.h"
#include "win_bench_timing.h"

namespace {

using kov::bench::median;
using kov::bench::nowNanoseconds;

constexpr int kCallsPerRound = 5000;
constexpr int kRounds = 7;
constexpr int kBareCallsPerRound = 100000;
constexpr DWORD kMovieTimeoutMs = 120000;

// "kov.Bench": echo answers its first argument; mark notes the time of a phase boundary; done
// ends the run with the movie's last reply.
class BenchModule : public kvx::ModuleBase {
 public:
  BenchModule() : ModuleBase(L"kov.Bench", L"bench", L"1.0") {}

  std::function<void(const std::wstring& phase)> onMark;
  long echoes = 0;
  bool done = false;
  std::wstring lastReply;

 protected:
  void defineMethods() override {
    addMethod(L"echo", [this](const kvx::Args& args) {
      ++echoes;
      return kvx::quoted(args.empty() ? kvx::String() : args[0]);
    });
    addMethod(L"mark", [this](const kvx::Args& args) {
      if (onMark) onMark(args.empty() ? std::wstring() : args[0]);
      return kvx::String();
    });
    addMethod(L"done", [this](const kvx::Args& args) {
      done = true;
      lastReply = args.empty() ? std::wstring() : args[0];
      return kvx::String();
    });
  }
};

// Each round: the loop calling a local function, the loop of commands, the loop of commands
// answered with a constant reply, the loop of commands with the registry's debug output off;
// marks between the phases.
std::string movieScript() {
  const std::string call = "ExternalInterface.call('kov.Bench.";
  const std::string args = "', '000000', '<{brel}>\"";
  return "import flash.external.ExternalInterface;\n"
         "var calls = " + std::to_string(kCallsPerRound) + ";\n"
         "var rounds = " + std::to_string(kRounds) + ";\n"
         "var round = 0;\n"
         "var reply = '';\n"
         "function local(name, id, payload) { return payload; }\n"
         "function runRound() {\n"
         "  var i; var r;\n"
         "  " + call + "mark" + args + "local\"');\n"
         "  for (i = 0; i < calls; i++) r = local('kov.Bench.echo', '000000', '<{brel}>\"ping\"');\n"
         "  " + call + "mark" + args + "host\"');\n"
         "  for (i = 0; i < calls; i++) r = " + call + "echo" + args + "ping\"');\n"
         "  reply = r;\n"
         "  " + call + "mark" + args + "constant\"');\n"
         "  for (i = 0; i < calls; i++) r = " + call + "echo" + args + "ping\"');\n"
         "  " + call + "mark" + args + "quiet\"');\n"
         "  for (i = 0; i < calls; i++) r = " + call + "echo" + args + "ping\"');\n"
         "  " + call + "mark" + args + "end\"');\n"
         "}\n"
         "this.onEnterFrame = function () {\n"
         "  runRound();\n"
         "  if (++round >= rounds) {\n"
         "    delete this.onEnterFrame;\n"
         "    " + call + "done" + args + "' + reply + '\"');\n"
         "  }\n"
         "};\n"
         "stop();\n";
}

struct MovieFigures {
  std::vector<double> localNs, commandNs, constantNs, quietNs;  // per call, one value per round
  // Of commandNs and constantNs: the time inside the form's FlashCall handler.
  std::vector<double> commandHandlerNs, constantHandlerNs;
  long constantAnswers = 0;
  bool finished = false;
  std::wstring problem;
};

bool writeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  return ok && written == bytes.size();
}

std::wstring temporaryFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, path);
  return path;
}

MovieFigures runMovie(BenchModule& module) {
  MovieFigures figures;
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  kov::player::PlayerLibrary* library = kov::test::sharedPlayerLibrary();
  if (library == nullptr || !kov::forms::registerFormWindowClass(instance)) {
    figures.problem = L"our player control could not be mapped or the form class registered";
    return figures;
  }

  kov::test::MovieSource source;
  source.script = movieScript();
  source.frameRate = 100;
  std::vector<std::uint8_t> movie = kov::test::compileMovie(source);
  if (movie.size() < 4) {
    figures.problem = L"the movie did not compile";
    return figures;
  }
  movie[3] = 9;  // a player 9 movie talks to the host itself, loaded from memory
  const std::wstring folder = temporaryFolder();
  const std::wstring movieFile = folder + L"kov-bench-round-trip.swf";
  auto settings = std::make_unique<kov::FormSettings>();
  settings->name = u"main";
  settings->width = 400;
  settings->height = 300;
  settings->visible = true;
  settings->popupFrame = false;
  settings->opacity = 255;
  const bool stored = writeFile(movieFile, movie) && settings->loadMovieFile(std::filesystem::path(movieFile));
  ::DeleteFileW(movieFile.c_str());
  if (!stored) {
    figures.problem = L"the movie file could not be written or read";
    return figures;
  }

  // Between the "constant" and "quiet" marks the form answers each call itself with a constant
  // reply, without decoding or dispatch; between "quiet" and "end" the registry writes no debug
  // output.
  auto& registry = kov::bridge::BridgeRegistry::instance();
  const auto debugOutput = registry.services().debugOutput;
  long constantRemaining = 0;
  std::vector<std::pair<std::wstring, double>> marks;
  // Time spent inside the form's FlashCall handler, noted with each mark.
  double handlerNs = 0;
  std::vector<double> handlerAtMark;
  module.onMark = [&](const std::wstring& phase) {
    marks.emplace_back(phase, nowNanoseconds());
    handlerAtMark.push_back(handlerNs);
    if (phase == L"constant") constantRemaining = kCallsPerRound;
    registry.services().debugOutput = phase == L"quiet" ? nullptr : debugOutput;
  };

  kov::forms::FormManagerSetup setup;
  setup.library = library;
  setup.instance = instance;
  setup.workingDirectory = folder;
  setup.bridgeMovie = [](kov::Bytes&) { return false; };
  setup.prepareForm = [&](kov::forms::Form& form) {
    auto fullPath = form.flashCall;
    form.flashCall = [&, fullPath](kov::forms::Form& calling, const NMHDR& notification) {
      const double start = nowNanoseconds();
      if (constantRemaining > 0) {
        --constantRemaining;
        ++figures.constantAnswers;
        static const wchar_t kReply[] = L"<string>ping</string>";
        kov::player::SetReturnValueBlock<wchar_t> block{kReply, E_FAIL};
        ::SendMessageW(calling.host, kov::player::DEF_MSG_SET_RETURN_VALUE_W, 0, reinterpret_cast<LPARAM>(&block));
        handlerNs += nowNanoseconds() - start;
        return;
      }
      if (fullPath) fullPath(calling, notification);
      handlerNs += nowNanoseconds() - start;
    };
  };
  kov::forms::FormManager manager(std::move(setup), registry);
  std::vector<std::unique_ptr<kov::FormSettings>> startup;
  startup.push_back(std::move(settings));
  if (!manager.createStartupForms(startup, {})) {
    figures.problem = L"the form did not start";
    return figures;
  }
  figures.finished = kov::test::pumpUntil([&] { return module.done; }, kMovieTimeoutMs);
  module.onMark = nullptr;
  registry.services().debugOutput = debugOutput;
  manager.destroyAll();

  for (std::size_t i = 0; i + 4 < marks.size(); i += 5) {
    if (marks[i].first != L"local" || marks[i + 1].first != L"host" || marks[i + 2].first != L"constant" ||
        marks[i + 3].first != L"quiet" || marks[i + 4].first != L"end") {
      figures.problem = L"the phase marks came out of order";
      break;
    }
    figures.localNs.push_back((marks[i + 1].second - marks[i].second) / kCallsPerRound);
    figures.commandNs.push_back((marks[i + 2].second - marks[i + 1].second) / kCallsPerRound);
    figures.constantNs.push_back((marks[i + 3].second - marks[i + 2].second) / kCallsPerRound);
    figures.commandHandlerNs.push_back((handlerAtMark[i + 2] - handlerAtMark[i + 1]) / kCallsPerRound);
    figures.constantHandlerNs.push_back((handlerAtMark[i + 3] - handlerAtMark[i + 2]) / kCallsPerRound);
    figures.quietNs.push_back((marks[i + 4].second - marks[i + 3].second) / kCallsPerRound);
  }
  return figures;
}

// Window A sends `calls` messages to window B, whose procedure answers each; per round trip.
constexpr UINT kRunMessage = WM_APP + 1;
constexpr UINT kPingMessage = WM_APP + 2;

LRESULT CALLBACK peerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPingMessage) return static_cast<LRESULT>(wParam + 1);
  if (message == kRunMessage) {
    const HWND peer = reinterpret_cast<HWND>(lParam);
    LRESULT failures = 0;
    for (WPARAM i = 0; i < wParam; ++i) {
      if (::SendMessageW(peer, kPingMessage, i, 0) != static_cast<LRESULT>(i + 1)) ++failures;
    }
    return failures;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

std::vector<double> bareSendMessageRoundTrips(bool& correct) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = peerProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"KovBenchPeerWindow";
  ::RegisterClassW(&windowClass);
  const HWND a = ::CreateWindowExW(0, windowClass.lpszClassName, L"A", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                   nullptr, instance, nullptr);
  const HWND b = ::CreateWindowExW(0, windowClass.lpszClassName, L"B", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                   nullptr, instance, nullptr);
  std::vector<double> perCall;
  correct = a != nullptr && b != nullptr;
  for (int round = 0; correct && round < kRounds; ++round) {
    const double start = nowNanoseconds();
    const LRESULT failures = ::SendMessageW(a, kRunMessage, kBareCallsPerRound, reinterpret_cast<LPARAM>(b));
    perCall.push_back((nowNanoseconds() - start) / kBareCallsPerRound);
    correct = failures == 0;
  }
  if (a) ::DestroyWindow(a);
  if (b) ::DestroyWindow(b);
  return perCall;
}

// What the form does with one request, without the player and windows: decoding, dispatch and
// the wrapped reply; per command.
std::vector<double> bridgeAlone(const std::wstring& request, bool& correct) {
  auto& registry = kov::bridge::BridgeRegistry::instance();
  std::vector<double> perCall;
  std::size_t replyLength = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double start = nowNanoseconds();
    for (int i = 0; i < kCallsPerRound; ++i) {
      const kov::bridge::CommandRequest command =
          kov::bridge::decodeCommandRequest(kov::win::fromWide(request.c_str()));
      const std::u16string reply = registry.handleCommand(command.name, command.formIdText, command.payload);
      const std::wstring answer = L"<string>" + kov::win::toWide(reply) + L"</string>";
      replyLength += answer.size();
    }
    perCall.push_back((nowNanoseconds() - start) / kCallsPerRound);
  }
  correct = replyLength > 0;
  return perCall;
}

}  // namespace

int main() {
  kov::test::installCrashGuard();
  static BenchModule module;
  auto& registry = kov::bridge::BridgeRegistry::instance();
  if (!registry.initialiseAndRegister(&module)) {
    std::fprintf(stderr, "the bench module did not register\n");
    return 1;
  }

  constexpr int kCounterReads = 100000;
  const double counterStart = nowNanoseconds();
  for (int i = 0; i < kCounterReads; ++i) nowNanoseconds();
  const double counterNs = (nowNanoseconds() - counterStart) / kCounterReads;

  bool bareCorrect = false;
  const double bareNs = median(bareSendMessageRoundTrips(bareCorrect));
  const std::u16string request16 = kov::bridge::encodeCommandRequest(
      u"kov.Bench.echo", u"000000", kov::bridge::encodeCommandPayload({u"ping"}));
  const std::wstring request = kov::win::toWide(request16);
  bool bridgeCorrect = false;
  const double bridgeNs = median(bridgeAlone(request, bridgeCorrect));
  const auto debugOutput = registry.services().debugOutput;
  registry.services().debugOutput = nullptr;
  const double bridgeQuietNs = median(bridgeAlone(request, bridgeCorrect));
  registry.services().debugOutput = debugOutput;

  module.echoes = 0;
  const MovieFigures movie = runMovie(module);
  if (!movie.problem.empty() || !movie.finished || !bareCorrect || !bridgeCorrect) {
    std::fprintf(stderr, "command round trip: %ls%s%s%s\n", movie.problem.c_str(),
                 movie.finished ? "" : " (the movie did not finish)", bareCorrect ? "" : " (bare round trip failed)",
                 bridgeCorrect ? "" : " (bridge alone failed)");
    return 1;
  }
  const long expectedCalls = long(kRounds) * kCallsPerRound;
  if (module.echoes != 2 * expectedCalls || movie.constantAnswers != expectedCalls || module.lastReply != L"ping") {
    std::fprintf(stderr, "command round trip: %ld commands reached the module, %ld constant answers (should be %ld "
                 "and %ld); last reply \"%ls\"\n", module.echoes, movie.constantAnswers, 2 * expectedCalls, expectedCalls,
                 module.lastReply.c_str());
    return 1;
  }

  const double localNs = median(movie.localNs);
  const double commandNs = median(movie.commandNs);
  const double constantNs = median(movie.constantNs);
  const double quietNs = median(movie.quietNs);
  std::printf("Command round trip in process (medians of %d rounds; %d calls a round, %d bare round trips):\n",
              kRounds, kCallsPerRound, kBareCallsPerRound);
  std::printf("  bare SendMessageW round trip, two windows of one thread  %10.0f ns\n", bareNs);
  std::printf("  movie loop calling a local function                      %10.0f ns a call\n", localNs);
  std::printf("  movie command answered by the form with a constant       %10.0f ns a call (%.0f ns in the form)\n",
              constantNs, median(movie.constantHandlerNs));
  std::printf("  bridge alone: decode, dispatch, encode                   %10.0f ns (%.0f ns without debug output)\n",
              bridgeNs, bridgeQuietNs);
  std::printf("  movie command through the bridge to a module and back    %10.0f ns a call (%.0f ns in the form)\n",
              commandNs, median(movie.commandHandlerNs));
  std::printf("  the same with the registry's debug output off            %10.0f ns a call\n", quietNs);
  std::printf("  (the movie figures include two performance counter reads a call, %.0f ns each)\n", counterNs);
  std::printf("\nCommand round trip: %.0f commands per second (target >= 50000); round trip / bare SendMessageW = "
              "%.1f (target <= 3); without the movie loop's own cost %.1f\n",
              1e9 / commandNs, commandNs / bareNs, (commandNs - localNs) / bareNs);
  std::printf("With the registry's debug output off: %.0f commands per second; round trip / bare SendMessageW = %.1f\n",
              1e9 / quietNs, quietNs / bareNs);
  return 0;
}
