// Titles that talk to the host, end to end: movies compiled by kovas at build time, packaged by
// kovpack.exe, played by projector.exe, and read back through the player control's trace
// (KOV_PLAYER_TRACE): the commands the movie sent, the host's calls into it, its trace() lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "trace_reader.h"

namespace kov::e2e {
namespace {

using test::TraceEntry;
using Lines = std::vector<std::string>;

// Written into readme.txt as an embedded file and expected back in the movies' trace lines.
constexpr char kReadme[] = "Readme for the bridge titles.";
// Bounds each single wait for a trace line; one run's callback may chain several of these waits.
constexpr std::chrono::seconds kStepTimeout{30};

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// Keeps only the low byte of each character, so the result matches the source only for ASCII text.
std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c);
  return out;
}

// &amp; is handled last, so "&amp;lt;" becomes "&lt;" and not "<". Resuming the search one
// character past each replacement keeps the inserted character from being rescanned.
std::string xmlUnescaped(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::strlen(entity), character);
    }
  }
  return text;
}

// A request of an ExternalInterface call as the FlashCall event carries it: the name and the
// string arguments, unescaped.
struct Invoke {
  std::string name;
  Lines arguments;
};

// The name comes from the first invoke tag. Each <string> element, in order, becomes one argument,
// including empty ones; elements of other types are not collected.
Invoke parseInvoke(const std::string& xml) {
  Invoke invoke;
  std::smatch match;
  if (std::regex_search(xml, match, std::regex("<invoke name=\"([^\"]*)\""))) invoke.name = match[1];
  // Static, so the pattern is compiled once for all calls.
  static const std::regex kString("<string>([^<]*)</string>");
  for (std::sregex_iterator it(xml.begin(), xml.end(), kString), end; it != end; ++it) {
    invoke.arguments.push_back(xmlUnescaped((*it)[1]));
  }
  return invoke;
}

bool isTraceLine(const TraceEntry& entry) { return entry.kind == "trace" && entry.args.size() == 1; }

Lines movieTraceLines(const std::vector<TraceEntry>& entries) {
  Lines lines;
  for (const TraceEntry& entry : entries) {
    if (isTraceLine(entry)) lines.push_back(entry.args[0]);
  }
  return lines;
}

// Keeps FlashCall events whose first argument carries the request XML, in trace order.
std::vector<Invoke> flashCalls(const std::vector<TraceEntry>& entries) {
  std::vector<Invoke> calls;
  for (const TraceEntry& entry : entries) {
    if (entry.kind == "event" && entry.name == "FlashCall" && !entry.args.empty()) {
      calls.push_back(parseInvoke(entry.args[0]));
    }
  }
  return calls;
}

// Returns pointers into `entries`, which stay valid only while that vector lives unchanged.
std::vector<const TraceEntry*> entriesNamed(const std::vector<TraceEntry>& entries, const char* kind,
                                            const char* name) {
  std::vector<const TraceEntry*> found;
  for (const TraceEntry& entry : entries) {
    if (entry.kind == kind && entry.name == name) found.push_back(&entry);
  }
  return found;
}

// Raw trace lines, one per line, for failure messages.
std::string dump(const std::vector<TraceEntry>& entries) {
  std::string text;
  for (const TraceEntry& entry : entries) text += entry.line + "\n";
  return text;
}

// "main <client width> <client height> <window width> <window height>" of the form now.
std::string formSizes(HWND form) {
  RECT client = {};
  RECT outer = {};
  ::GetClientRect(form, &client);
  ::GetWindowRect(form, &outer);
  return "main " + std::to_string(client.right - client.left) + " " + std::to_string(client.bottom - client.top) +
         " " + std::to_string(outer.right - outer.left) + " " + std::to_string(outer.bottom - outer.top);
}

// Sets the outer window size, so the client area comes out smaller by the frame; formSizes reports
// both.
void resizeForm(HWND form, int width, int height) {
  ::SetWindowPos(form, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class TitleBridge : public testing::Test {
 protected:
  void SetUp() override {
    // Set in this process before each run; runProcess passes no environment, so the child inherits
    // it, and the trace lands in runTemp_.
    tracePath_ = runTemp_.file(L"player-trace.jsonl");
    ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", tracePath_.c_str());
  }
  // Cleared so later tests in this program do not trace.
  void TearDown() override { ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", nullptr); }

  // Packages the compiled movie (a file of the build's title folder) as the main form's movie of
  // `exeName`, with the clipboard plug-in as a runtime module file and an embedded readme.
  std::wstring package(const char* movie, const std::wstring& exeName) {
    const std::wstring movieFile = windowsPath(std::string(KOV_TITLE_MOVIES) + "/" + movie);
    const std::vector<unsigned char> compiled = readBinaryFile(movieFile);
    // A missing movie is reported, but packaging still runs, with an empty main.swf.
    EXPECT_FALSE(compiled.empty()) << "no compiled title " << movie;
    writeBinaryFile(sources_.file(L"main.swf"), compiled);
    writeBinaryFile(sources_.file(L"clipboard.kvx"), readBinaryFile(windowsPath(KOV_CLIPBOARD_KVX)));
    writeTextFile(sources_.file(L"readme.txt"), kReadme);
    writeTextFile(sources_.file(L"title.json"),
                  R"({"title": "Bridge Title", "runtimeModuleFiles": ["clipboard.kvx"],
                      "embeddedFiles": {"readme.txt": "readme.txt"},
                      "forms": [{"name": "main", "caption": "Bridge Title", "visible": true,
                                 "x": 20, "y": 20, "width": 320, "height": 200, "systemMenu": true,
                                 "movie": "main.swf"}]})");
    const std::wstring exe = titleDir_.file(exeName);
    const ProcessResult packed = runProcess(quoted(windowsPath(KOV_KOVPACK_EXE)) + L" build " +
                                                quoted(sources_.file(L"title.json")) + L" -o " + quoted(exe) +
                                                L" --projector " + quoted(windowsPath(KOV_PROJECTOR_EXE)),
                                            {});
    EXPECT_EQ(packed.exitCode, 0u) << packed.output;
    return exe;
  }

  // Runs the title; `onFormShown` drives it, then the form is closed as a user would.
  ProcessResult run(const std::wstring& exe, std::function<void(HWND)> onFormShown) {
    RunOptions options;
    options.workingDirectory = titleDir_.path();
    options.tempDirectory = runTemp_.path();
    // Longer than the default because onFormShown may chain several 30 s waits for trace lines
    // before WM_CLOSE is posted.
    options.timeoutMs = 90000;
    options.onFormShown = std::move(onFormShown);
    options.closeFormWhenShown = true;
    return runProcess(quoted(exe), options);
  }

  // Rereads the whole trace file on every call, so each call sees everything written so far.
  std::vector<TraceEntry> trace() const { return test::readTrace(tracePath_); }

  // Waits until the movie has traced `line`; false after the timeout.
  bool waitForTraceLine(const std::string& line) const {
    // Polls every 25 ms, parsing the full trace on each try.
    const auto deadline = std::chrono::steady_clock::now() + kStepTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      const Lines lines = movieTraceLines(trace());
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      ::Sleep(25);
    }
    return false;
  }

  // The movie's trace lines from `first` on.
  Lines traceLinesFrom(const std::string& first) const {
    const Lines lines = movieTraceLines(trace());
    // Empty when `first` has not been traced.
    return Lines(std::find(lines.begin(), lines.end(), first), lines.end());
  }

  TempDirectory sources_;
  TempDirectory titleDir_;
  TempDirectory runTemp_;
  std::wstring tracePath_;
};

TEST_F(TitleBridge, Flash6TitleShakesHandsReadsTheTreeAndCallsModulesSynchronouslyOnly) {
  // The callback holds the form open until the movie traces "done" or 30 s pass; WM_CLOSE follows
  // either way.
  const ProcessResult result = run(package("handshake_modules.swf", L"handshake.exe"),
                                   [this](HWND) { waitForTraceLine("done"); });
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  const std::vector<TraceEntry> entries = trace();

  const std::vector<Invoke> calls = flashCalls(entries);
  // At least the four handshake requests must be present before they are indexed below.
  ASSERT_GE(calls.size(), 4u) << dump(entries);
  const std::vector<std::pair<std::string, Lines>> handshake = {
      {"kov.hasEI", {"null"}},
      {"kov.initialise", {"000000", "<{brel}>\"\""}},
      {"kov.initforms", {"000000", "<{brel}>\"\""}},
      {"kov.initppsv", {"000000", "<{brel}>\"\""}},
  };
  for (size_t i = 0; i < handshake.size(); ++i) {
    EXPECT_EQ(calls[i].name, handshake[i].first) << "handshake command " << i;
    EXPECT_EQ(calls[i].arguments, handshake[i].second) << handshake[i].first;
  }
  // Every request after the handshake must carry "000000" as its first argument.
  for (size_t i = handshake.size(); i < calls.size(); ++i) {
    ASSERT_FALSE(calls[i].arguments.empty()) << calls[i].name;
    EXPECT_EQ(calls[i].arguments[0], "000000") << calls[i].name << " does not carry the patched form id";
  }

  const std::string screen = std::to_string(::GetSystemMetrics(SM_CXSCREEN)) + " x " +
                             std::to_string(::GetSystemMetrics(SM_CYSCREEN));
  // The folder line ends with a backslash after the working directory.
  EXPECT_EQ(movieTraceLines(entries), (Lines{
                                          "screen " + screen,
                                          "executable handshake.exe",
                                          "folder " + narrow(titleDir_.path()) + "\\",
                                          "this form is main true",
                                          std::string("readme ") + kReadme,
                                          "asynchronous library call gives undefined",
                                          "clipboard set true",
                                          "asynchronous clipboard call gives undefined",
                                          "clipboard holds synchronous text",
                                          "done",
                                      }))
      << dump(entries);

  // Asynchronous commands leave through FSCommand, callbacks as temporary paths; the host
  // neither answers them nor acts on them.
  const std::vector<const TraceEntry*> fsCommands = entriesNamed(entries, "event", "FSCommand");
  // Two commands in this order, each naming its own numbered temporary variable as the callback.
  const std::vector<Lines> expectedFsCommands = {
      {"kov.Application.Library.extractToVar", "\"readme.txt\",\"kov.__tmp1\""},
      {"kov.Clipboard.setText", "\"asynchronous text\",\"kov.__tmp2\""},
  };
  ASSERT_EQ(fsCommands.size(), expectedFsCommands.size()) << dump(entries);
  for (size_t i = 0; i < fsCommands.size(); ++i) EXPECT_EQ(fsCommands[i]->args, expectedFsCommands[i]);
  // No "call" entry may mention a temporary variable, which shows the host never wrote an answer
  // into one.
  for (const TraceEntry& entry : entries) {
    if (entry.kind != "call") continue;
    for (const std::string& argument : entry.args) {
      EXPECT_EQ(argument.find("__tmp"), std::string::npos) << "the host answered: " << entry.line;
    }
  }
}

TEST_F(TitleBridge, FormResizeReachesTheCallbackTheHandlerAndEachListenerOnceUntilTheListenersAreRemoved) {
  std::string firstSizes, secondSizes;
  std::atomic<bool> steps{false};
  // Each step waits for the movie before the next resize; any failed wait returns early and leaves
  // steps false.
  const ProcessResult result = run(package("form_resize.swf", L"resize.exe"), [&](HWND form) {
    if (!waitForTraceLine("ready")) return;
    resizeForm(form, 400, 300);
    if (!waitForTraceLine("listeners removed")) return;
    // Read after "listeners removed", so the first resize has already been handled at this size.
    firstSizes = formSizes(form);
    resizeForm(form, 440, 330);
    if (!waitForTraceLine("done")) return;
    secondSizes = formSizes(form);
    steps = true;
  });
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  const std::vector<TraceEntry> entries = trace();
  ASSERT_TRUE(steps) << dump(entries);

  Lines lines = traceLinesFrom("ready");
  // No order among the listeners of one event is promised.
  if (lines.size() > 5) std::sort(lines.begin() + 3, lines.begin() + 5);
  EXPECT_EQ(lines, (Lines{
                       "ready",
                       "callback 1 " + firstSizes,
                       "handler FormResize " + firstSizes,
                       "function listener FormResize " + firstSizes,
                       "object listener FormResize " + firstSizes,
                       "listeners removed",
                       "callback 2 " + secondSizes,
                       "handler FormResize " + secondSizes,
                       "done",
                   }))
      << dump(entries);
}

TEST_F(TitleBridge, Version9TitleSwitchesToExternalInterfaceModeAndReceivesEventCallbacks) {
  std::string sizes;
  const ProcessResult result = run(package("flash9_events.swf", L"flash9.exe"), [&](HWND form) {
    if (!waitForTraceLine("ready")) return;
    resizeForm(form, 400, 300);
    // sizes stays empty unless "done" was traced, which the ASSERT below checks.
    if (waitForTraceLine("done")) sizes = formSizes(form);
  });
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  const std::vector<TraceEntry> entries = trace();
  ASSERT_FALSE(sizes.empty()) << dump(entries);

  const std::vector<Invoke> calls = flashCalls(entries);
  ASSERT_GE(calls.size(), 2u) << dump(entries);
  EXPECT_EQ(calls[0].name, "kov.flash9ready") << "the movie is played without the bridge movie";
  // The second argument is an empty <string> element.
  EXPECT_EQ(calls[0].arguments, (Lines{"000000", ""}));
  EXPECT_EQ(calls[1].name, "kov.Application.Library.extractToVar");

  const Lines lines = movieTraceLines(entries);
  // The reply comes as the value text; reading it is the title's own library's work.
  ASSERT_FALSE(lines.empty()) << dump(entries);
  // The reply arrives quoted, exactly as the value text.
  EXPECT_EQ(lines[0], std::string("readme \"") + kReadme + "\"");
  const std::string callbackLine = "event onFormResize " + sizes;
  EXPECT_NE(std::find(lines.begin(), lines.end(), callbackLine), lines.end())
      << "no line \"" << callbackLine << "\"\n"
      << dump(entries);

  // The callback travels as invoke XML; the event record still goes through the call variable.
  bool callbackXml = false, recordVariable = false;
  for (const TraceEntry& entry : entries) {
    if (entry.kind != "call" || entry.args.empty()) continue;
    // The callback's single argument joins the event name and each space-separated word of the
    // sizes with the "!}}v{}!" literal. For sizes "main 1 2" it would be
    // "onFormResize!}}v{}!main!}}v{}!1!}}v{}!2".
    if (entry.name == "CallFunction" &&
        entry.args[0].rfind("<invoke name=\"KOVAS3EVENTCALLBACK\"", 0) == 0 &&
        parseInvoke(entry.args[0]).arguments ==
            Lines{"onFormResize!}}v{}!" + std::regex_replace(sizes, std::regex(" "), "!}}v{}!")}) {
      callbackXml = true;
    }
    // Only the prefix of the record is checked; what follows the event name is not compared.
    if (entry.name == "SetVariable" && entry.args.size() == 2 && entry.args[0] == "kov.__callFunction" &&
        entry.args[1].rfind("kov.__dispatchEvent!}}v{}!FormResize!}}v{}!", 0) == 0) {
      recordVariable = true;
    }
  }
  EXPECT_TRUE(callbackXml) << "no KOVAS3EVENTCALLBACK call for the resize\n" << dump(entries);
  EXPECT_TRUE(recordVariable) << "no event record through kov.__callFunction\n" << dump(entries);
}

TEST_F(TitleBridge, CallsToAMissingModuleOrMethodShowTheRuntimeErrorAndTheMovieGoesOn) {
  const wchar_t* const expectedMessages[] = {
      L"Error: couldn't locate runtime module: kov.Database.MySQL",
      L"Error: couldn't locate method 'noSuchMethod' in runtime module: kov.Application.Library",
  };
  // Per box: found, OK its only button, and the movie still waiting for the reply meanwhile.
  struct Box {
    // Whether the box appeared within 60 s.
    bool found = false;
    // IDOK is present and IDCANCEL is absent.
    bool okOnly = false;
    // When the box appeared, the movie had traced exactly as many lines as boxes handled before
    // it: 0 for the first box and 1 for the second.
    bool movieWaited = false;
  };
  std::vector<Box> boxes;
  // Started before the run, so boxes are handled in order as they appear; a box that never appears
  // is recorded as not found, and the watcher stops there.
  Watcher watcher([&] {
    for (const wchar_t* message : expectedMessages) {
      Box box;
      HWND window = waitForDialog(L"RUNTIME ERROR", message, std::chrono::seconds(60));
      box.found = window != nullptr;
      if (window) {
        box.okOnly = ::GetDlgItem(window, IDOK) != nullptr && ::GetDlgItem(window, IDCANCEL) == nullptr;
        const Lines lines = movieTraceLines(trace());
        // boxes.size() is the number of boxes handled before this one, since this box is pushed
        // only afterwards.
        box.movieWaited = lines.size() == boxes.size();
      }
      boxes.push_back(box);
      if (!window) return;
      ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
  });
  // The callback keeps the form open until "done" while the watcher answers the error boxes.
  const ProcessResult result = run(package("runtime_error.swf", L"errors.exe"),
                                   [this](HWND) { waitForTraceLine("done"); });
  // boxes is written only by the watcher, so it is read only after the join.
  watcher.join();
  ASSERT_FALSE(result.timedOut) << result.output;
  EXPECT_EQ(result.exitCode, 0u) << result.output;
  for (size_t i = 0; i < std::size(expectedMessages); ++i) {
    const std::string message = narrow(expectedMessages[i]);
    // A box the watcher never reached counts as not found, through the size check.
    ASSERT_TRUE(i < boxes.size() && boxes[i].found) << "no RUNTIME ERROR box saying " << message;
    EXPECT_TRUE(boxes[i].okOnly) << message << ": not a box with the OK button alone";
    EXPECT_TRUE(boxes[i].movieWaited) << message << ": the movie went on while the box was open";
  }
  const std::vector<TraceEntry> entries = trace();
  EXPECT_EQ(movieTraceLines(entries), (Lines{
                                          "missing module gives undefined",
                                          "missing method gives undefined",
                                          std::string("then readme ") + kReadme,
                                          "done",
                                      }))
      << dump(entries);
}

}  // namespace
}  // namespace kov::e2e
