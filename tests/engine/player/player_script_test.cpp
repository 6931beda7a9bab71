// Scripts through the Player: frame actions, display-object properties, the display classes,
// clip lifetime, the host interface (variables, ExternalInterface, FSCommand).
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>

#include "compiled_movie.h"
#include "player/player.h"
#include "test_host.h"

namespace kov::testing {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct Case {
  const char* name;
  const char* source;
  int frames;            // frames run, counting the first
  const char* expected;  // trace lines, each ended by \n
};

void runCases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    TestHost host;
    player::Player player(host);
    host.player = &player;
    auto bytes = compileMovie(c.source);
    ASSERT_TRUE(player.loadMovie(bytes, "file:///t/test.swf")) << c.name << ": " << player.lastError();
    for (int i = 1; i < c.frames; ++i) player.advance(100);
    EXPECT_EQ(joined(host.traces), c.expected) << c.name << "\nerrors: " << joined(host.errors);
  }
}

TEST(PlayerScripts, TimelineAndClipTree) {
  runCases({
      {"frame scripts run once per frame and stop holds",
       "trace('one');\n#frame\ntrace('two'); stop();\n", 4, "one\ntwo\n"},
      {"labels and backwards goto",
       "if (_root.seen == undefined) { _root.seen = 0; }\n trace('f1 ' + _root.seen); _root.seen++;\n"
       "#frame \"second\"\ntrace('f2'); if (_root.seen < 2) gotoAndPlay(1); else stop();\n",
       6, "f1 0\nf2\nf1 1\nf2\n"},
      {"current frame and total frames",
       "trace(_currentframe + '/' + _totalframes);\n#frame\n trace(_currentframe); stop();\n", 3, "1/2\n2\n"},
      {"empty clips, names, depths, targets",
       "var a = createEmptyMovieClip('a', 5); var b = a.createEmptyMovieClip('b', 1);\n"
       "trace(a._name + ' ' + a.getDepth() + ' ' + b._target + ' ' + b);\n"
       "trace(getNextHighestDepth() + ' ' + (_root.getInstanceAtDepth(5) == a) + ' ' + (b._parent == a));\n",
       1, "a 5 /a/b _level0.a.b\n6 true true\n"},
      {"swapDepths and removeMovieClip",
       "var a = _root.createEmptyMovieClip('ca', 1); var b = _root.createEmptyMovieClip('cb', 2);\n"
       "a.swapDepths(b); trace(a.getDepth() + ' ' + b.getDepth());\n"
       "a.swapDepths(10); trace(a.getDepth() + ' ' + _root.getInstanceAtDepth(2));\n"
       "a.removeMovieClip(); trace(typeof(_root.ca) + ' ' + a._name + ' ' + typeof(a));\n",
       1, "2 1\n10 undefined\nundefined undefined movieclip\n"},
      {"numbers beyond any frame, depth or coordinate are held to their range",
       "var a = createEmptyMovieClip('a', 1e300); trace(a.getDepth() + ' ' + getNextHighestDepth());\n"
       "a.swapDepths(-1e300); trace(a.getDepth() + ' ' + (getInstanceAtDepth(-1e300) == a));\n"
       "a.duplicateMovieClip('d', 1e20); createTextField('t', -1e300, 1e300, -1e300, 1e300, 1);\n"
       "a.startDrag(false, -1e300, -1e300, 1e300, 1e300); stopDrag(); trace(typeof(t) + ' ' + typeof(d));\n"
       "a.beginGradientFill('linear', {}, [], [], {}); a.lineTo(1e300, NaN); a.endFill();\n"
       "gotoAndStop('1e300'); gotoAndStop(-1e300); trace(_currentframe);\n",
       1, "2147483647 2147483647\n-2147483648 true\nobject movieclip\n1\n"},
      {"duplicateMovieClip copies the transform",
       "var a = _root.createEmptyMovieClip('a', 1); a._x = 12; a._alpha = 50;\n"
       "a.duplicateMovieClip('c', 3); trace(c._x + ' ' + c._alpha + ' ' + c.getDepth());\n",
       1, "12 50 3\n"},
      {"geometry properties",
       "var a = _root.createEmptyMovieClip('a', 1); a.beginFill(0xFF0000); a.moveTo(0,0); a.lineTo(40,0);"
       " a.lineTo(40,20); a.lineTo(0,20); a.endFill();\n"
       "trace(a._width + ' ' + a._height); a._xscale = 50; trace(a._width);\n"
       "a._width = 10; trace(Math.round(a._width) + ' ' + a._xscale);\n"
       "a._rotation = 90; trace(Math.round(a._rotation) + ' ' + Math.round(a._width) + ' ' + Math.round(a._height));\n",
       1, "40 20\n20\n10 25\n90 20 10\n"},
      {"localToGlobal and hitTest",
       "var a = _root.createEmptyMovieClip('a', 1); a._x = 10; a._y = 20;\n"
       "a.beginFill(0); a.moveTo(0,0); a.lineTo(10,0); a.lineTo(10,10); a.lineTo(0,10); a.endFill();\n"
       "var p = {x: 1, y: 2}; a.localToGlobal(p); trace(p.x + ',' + p.y);\n"
       "a.globalToLocal(p); trace(p.x + ',' + p.y);\n"
       "trace(a.hitTest(15, 25, true) + ' ' + a.hitTest(25, 25, true) + ' ' + a.hitTest(15, 25));\n"
       "var b = a.getBounds(_root); trace(b.xMin + ' ' + b.xMax + ' ' + b.yMin + ' ' + b.yMax);\n",
       1, "11,22\n1,2\ntrue false true\n10 20 20 30\n"},
      {"onEnterFrame, onLoad order and unload",
       "var a = _root.createEmptyMovieClip('a', 1); a.onEnterFrame = function() { trace('enter ' + _root.n); };\n"
       "a.onUnload = function() { trace('unload'); };\n"
       "_root.n = 1;\n#frame\n_root.n = 2;\n#frame\n a.removeMovieClip(); stop();\n",
       4, "enter 1\nenter 2\nunload\n"},
  });
}

TEST(PlayerScripts, DisplayClasses) {
  runCases({
      {"text fields and variable binding",
       "_root.createTextField('t', 1, 0, 0, 80, 20); t.text = 'hi'; trace(t.text + ' ' + t.length);\n"
       "t.variable = 'v'; v = 'bound';\n#frame\ntrace(t.text); t.html = true; t.htmlText = '<b>x</b>&amp;y';"
       " trace(t.text); stop();\n",
       2, "hi 2\nbound\nx&y\n"},
      {"TextFormat round trip",
       "_root.createTextField('t', 1, 0, 0, 80, 20); var f = new TextFormat(); f.size = 30; f.color = 0x00FF00; f.bold = true;\n"
       "t.setTextFormat(f); var g = t.getTextFormat(); trace(g.size + ' ' + g.color + ' ' + g.bold);\n",
       1, "30 65280 true\n"},
      {"Color", "var a = _root.createEmptyMovieClip('a', 1); var c = new Color(a); c.setRGB(0x123456);"
                " trace(c.getRGB() + ' ' + c.getTransform().ra);\n",
       1, "1193046 0\n"},
      {"Key and Stage", "trace(Key.isDown(Key.LEFT) + ' ' + Key.ENTER + ' ' + Stage.width + 'x' + Stage.height"
                        " + ' ' + Stage.scaleMode);\n",
       1, "false 13 100x100 showAll\n"},
      {"intervals run on the movie clock",
       "var n = 0; var id = setInterval(function() { n++; trace('tick ' + n); if (n == 2) clearInterval(id); }, 150);\n",
       6, "tick 1\ntick 2\n"},
  });
}

TEST(PlayerScripts, HostInterface) {
  TestHost host;
  player::Player player(host);
  host.player = &player;
  host.onFlashCall = [&](const std::u16string& xml) -> std::optional<std::u16string> {
    // The host answers through setReturnValue while the call runs.
    if (utf8(xml).find("\"twice\"") != std::string::npos) player.setReturnValue(u"<number>42</number>");
    return std::nullopt;
  };
  auto bytes = compileMovie(
      "import flash.external.ExternalInterface;\n"
      "_root.addProperty('watched', function() { return _root.w; }, function(v) { _root.w = 'set:' + v; });\n"
      "ExternalInterface.addCallback('add', null, function(a, b) { return a + b; });\n"
      "trace('reply ' + ExternalInterface.call('twice', 21));\n"
      "fscommand('quit', 'now');\n"
      "getURL('FSCommand:show', 'all');\n");
  ASSERT_TRUE(player.loadMovie(bytes, "file:///t/test.swf")) << player.lastError();
  EXPECT_EQ(joined(host.traces), "reply 42\n") << joined(host.errors);
  ASSERT_EQ(host.flashCalls.size(), 1u);
  EXPECT_NE(host.flashCalls[0].find("<invoke name=\"twice\""), std::string::npos) << host.flashCalls[0];
  EXPECT_EQ(joined(host.commands), "quit|now\nshow|all\n");

  player.setVariable(u"watched", u"abc");
  EXPECT_EQ(player.getVariable(u"w").value_or(u"?"), u"set:abc");
  EXPECT_EQ(player.getVariable(u"_level0.watched").value_or(u"?"), u"set:abc");
  EXPECT_FALSE(player.getVariable(u"nothing.here").has_value());

  std::u16string result = player.callFunction(
      u"<invoke name=\"add\" returntype=\"xml\"><arguments><number>2</number><number>3</number></arguments></invoke>");
  EXPECT_EQ(result, u"<number>5</number>");
  EXPECT_EQ(player.callFunction(u"<invoke name=\"missing\" returntype=\"xml\"><arguments/></invoke>"), u"<undefined/>");
}

TEST(PlayerScripts, FlashVarsAndTargetMethods) {
  TestHost host;
  player::Player player(host);
  host.player = &player;
  player.setFlashVars(u"greeting=hello%20there&n=5");
  auto bytes = compileMovie(
      "trace(greeting + ' ' + n); var a = _root.createEmptyMovieClip('a', 1); a._x = 7;\n"
      "#frame \"two\"\ntrace('two');\n#frame\ntrace('three'); stop();\n");
  ASSERT_TRUE(player.loadMovie(bytes, "file:///t/test.swf"));
  EXPECT_EQ(joined(host.traces), "hello there 5\n");
  EXPECT_EQ(player.tGetProperty(u"/a", 0), u"7");
  EXPECT_TRUE(player.tSetProperty(u"_level0.a", 0, u"30"));
  EXPECT_EQ(player.tGetProperty(u"/a", 0), u"30");
  EXPECT_EQ(player.tGetProperty(u"/missing", 0), u"");
  host.traces.clear();
  EXPECT_TRUE(player.tCallLabel(u"/", u"two"));
  EXPECT_EQ(player.tCurrentFrame(u"/"), 0);
  EXPECT_TRUE(player.tGotoLabel(u"_level0", u"two"));
  EXPECT_EQ(player.tCurrentFrame(u"/"), 1);
  EXPECT_EQ(player.tCurrentLabel(u"/"), u"two");
  EXPECT_EQ(joined(host.traces), "two\ntwo\n");
  EXPECT_FALSE(player.tGotoLabel(u"/", u"nowhere"));
  EXPECT_EQ(player.tCurrentFrame(u"/nothing"), -1);
}

TEST(PlayerScripts, LevelsLoadThroughTheHost) {
  TestHost host;
  player::Player player(host);
  host.player = &player;
  host.files["file:///t/other.swf"] = compileMovie("trace('other at ' + this); _global.fromOther = 1;\n");
  auto bytes = compileMovie(
      "loadMovieNum('other.swf', 3);\n"
      "#frame\ntrace('level3 ' + (_level3 != undefined) + ' ' + _global.fromOther);\n"
      "unloadMovieNum(3);\n#frame\ntrace('after ' + (_level3 == undefined)); stop();\n");
  ASSERT_TRUE(player.loadMovie(bytes, "file:///t/main.swf"));
  player.advance(100);
  player.advance(100);
  ASSERT_EQ(host.loads.size(), 1u);
  EXPECT_EQ(host.loads[0].second, "file:///t/other.swf");
  EXPECT_EQ(joined(host.traces), "other at _level3\nlevel3 true 1\nafter true\n") << joined(host.errors);
}

TEST(PlayerScripts, RunawayScriptsAreStoppedAndReported) {
  TestHost host;
  player::Player player(host);
  host.player = &player;
  auto bytes = compileMovie("function f() { return f(); } f(); trace('after');\n");
  ASSERT_TRUE(player.loadMovie(bytes, "file:///t/test.swf"));
  EXPECT_FALSE(host.errors.empty());
  player.advance(100);  // the player keeps running
}

}  // namespace
}  // namespace kov::testing

namespace kov::testing {
namespace {

// The compiled movie as FWS, so that damage lands in tags rather than in the zlib stream.
std::vector<uint8_t> uncompressed(const std::vector<uint8_t>& cws) {
  if (cws.size() < 8 || cws[0] != 'C') return cws;
  uint32_t length = uint32_t(cws[4]) | uint32_t(cws[5]) << 8 | uint32_t(cws[6]) << 16 | uint32_t(cws[7]) << 24;
  std::vector<uint8_t> out(length);
  std::copy(cws.begin(), cws.begin() + 8, out.begin());
  out[0] = 'F';
  uLongf size = length - 8;
  if (uncompress(out.data() + 8, &size, cws.data() + 8, uLong(cws.size() - 8)) != Z_OK) return cws;
  out.resize(8 + size);
  return out;
}

TEST(PlayerScripts, DamagedScriptMoviesNeverCrash) {
  auto good = uncompressed(compileMovie(
      "var a = _root.createEmptyMovieClip('a', 1); a.onEnterFrame = function() { this._x++; };\n"
      "var o = {n: [1, 2, 3]}; for (var k in o) trace(k); createTextField('t', 2, 0, 0, 50, 20);\n"
      "t.text = 'x' + a._x; setInterval(function() { a.removeMovieClip(); }, 50);\n#frame\ngotoAndPlay(1);\n"));
  ASSERT_EQ(good[0], 'F');
  for (size_t at = 8; at < good.size(); ++at) {
    for (uint8_t mask : {uint8_t(0x80), uint8_t(0xFF)}) {
      auto bytes = good;
      bytes[at] ^= mask;
      TestHost host;
      player::Player player(host);
      host.player = &player;
      if (!player.loadMovie(bytes, "file:///t/bad.swf")) continue;
      player.advance(250);
      player.mouseMove(10, 10);
      player.keyDown(65, U'a');
      renderPixels(player, 20, 20, true);
    }
  }
}

// Answers every load from inside Host::loadUrl, whole or in pieces, or leaves it for the test.
class AnsweringHost : public TestHost {
 public:
  enum class Answer { Whole, Pieces, Later };
  explicit AnsweringHost(Answer answer) : answer_(answer) {}
  void loadUrl(uint32_t requestId, const std::string& url, const std::optional<std::string>& post) override {
    if (answer_ == Answer::Whole) return TestHost::loadUrl(requestId, url, post);
    loads.emplace_back(requestId, url);
    if (answer_ == Answer::Later) return;
    const std::vector<uint8_t>& bytes = files.at(url);
    for (size_t at = 0; at < bytes.size(); at += 40)
      player->appendLoad(requestId, bytes.data() + at, std::min<size_t>(40, bytes.size() - at));
    player->finishLoad(requestId, true);
  }
  void answerNow() {
    for (; answered_ < loads.size(); ++answered_) player->completeLoad(loads[answered_].first, files.at(loads[answered_].second));
  }

 private:
  Answer answer_;
  size_t answered_ = 0;
};

const char kTitle[] = "trace('title in ' + this + ' sees ' + _global.x + ' ' + typeof Kept + ' ' + _root.marker); stop();\n";

TEST(PlayerLevelZero, ScriptLoadsKeepGlobalsAndTakeEffectAfterTheScript) {
  struct Loader {
    const char* name;
    const char* statement;
  };
  const Loader loaders[] = {
      {"loadMovieNum", "loadMovieNum('title.swf', 0);"},
      {"getURL to _level0", "getURL('title.swf', '_level0');"},
      {"loadMovie on _level0", "_level0.loadMovie('title.swf');"},
      {"global loadMovie into _root", "loadMovie('title.swf', _root);"},
  };
  using Answer = AnsweringHost::Answer;
  const std::pair<Answer, const char*> answers[] = {
      {Answer::Whole, "answered whole inside loadUrl"},
      {Answer::Pieces, "answered in pieces inside loadUrl"},
      {Answer::Later, "answered after the frame"},
  };
  for (const auto& [answer, answerName] : answers) {
    for (const auto& loader : loaders) {
      std::string row = std::string(loader.name) + ", " + answerName;
      AnsweringHost host(answer);
      player::Player player(host);
      host.player = &player;
      host.files["file:///t/title.swf"] = compileMovie(kTitle, 7);
      auto bytes = compileMovie(std::string("_global.x = 'kept'; _global.Kept = function() {}; _root.marker = 'old';\n") +
                                loader.statement + "\ntrace('loader goes on ' + _root.marker); stop();\n");
      ASSERT_TRUE(player.loadMovie(bytes, "file:///t/main.swf")) << row << ": " << player.lastError();
      host.answerNow();
      player.advance(100);
      player.advance(100);
      EXPECT_EQ(joined(host.traces), "loader goes on old\ntitle in _level0 sees kept function undefined\n")
          << row << "\nerrors: " << joined(host.errors);
      EXPECT_EQ(player.swfVersion(), 7) << row;
      EXPECT_EQ(player.getVariable(u"_global.x").value_or(u"?"), u"kept") << row;
    }
  }
}

TEST(PlayerLevelZero, HostLoadsStartAfreshAndWaitForRunningScripts) {
  struct Case {
    const char* name;
    // Loads the title; false when the player turned it down.
    std::function<bool(player::Player&, const std::vector<uint8_t>&)> load;
  };
  const Case cases[] = {
      {"loadMovie", [](player::Player& p, const std::vector<uint8_t>& b) { return p.loadMovie(b, "file:///t/title.swf"); }},
      {"loadMovieUrl", [](player::Player& p, const std::vector<uint8_t>&) { p.loadMovieUrl("title.swf"); return true; }},
      {"beginLoad, appendLoad, finishLoad",
       [](player::Player& p, const std::vector<uint8_t>& b) {
         uint32_t id = p.beginLoad("file:///t/title.swf");
         p.appendLoad(id, b.data(), b.size() / 2);
         p.appendLoad(id, b.data() + b.size() / 2, b.size() - b.size() / 2);
         player::Player::LoadProgress progress = p.finishLoad(id, true);
         return progress.accepted && (progress.started || progress.deferred);
       }},
  };
  for (const auto& c : cases) {
    // The host loads from inside a script (fscommand), and from outside one.
    for (bool fromScript : {true, false}) {
      std::string row = std::string(c.name) + (fromScript ? " inside fscommand" : " between frames");
      struct LoadingHost : TestHost {
        std::function<void()> onCommand;
        void fsCommand(const std::u16string& command, const std::u16string& args) override {
          TestHost::fsCommand(command, args);
          if (onCommand) onCommand();
        }
      } host;
      player::Player player(host);
      host.player = &player;
      auto title = compileMovie(kTitle);
      host.files["file:///t/title.swf"] = title;
      bool accepted = false;
      if (fromScript) host.onCommand = [&] { accepted = c.load(player, title); };
      auto bytes = compileMovie(
          "_global.x = 'kept'; _global.Kept = function() {}; _root.marker = 'old';\n"
          "fscommand('load', ''); trace('loader goes on ' + _root.marker); stop();\n");
      ASSERT_TRUE(player.loadMovie(bytes, "file:///t/main.swf")) << row << ": " << player.lastError();
      if (!fromScript) accepted = c.load(player, title);
      EXPECT_TRUE(accepted) << row;
      player.advance(100);
      EXPECT_EQ(joined(host.traces), "loader goes on old\ntitle in _level0 sees undefined undefined undefined\n")
          << row << "\nerrors: " << joined(host.errors);
      EXPECT_FALSE(player.getVariable(u"_global.x").has_value()) << row;
    }
  }
}

TEST(PlayerLevelZero, IntervalsAndListenersOfTheReplacedMovie) {
  TestHost host;
  player::Player player(host);
  host.player = &player;
  player.setScaleMode(player::ScaleMode::NoScale);
  host.files["file:///t/title.swf"] = compileMovie(
      "Key.addListener({onKeyDown: function() { trace('title key, ticks went on ' + (_global.ticks > 1)); }});\n"
      "stop();\n");
  auto bytes = compileMovie(
      "_global.ticks = 0; setInterval(function() { _global.ticks++; }, 50);\n"
      "var c = _root.createEmptyMovieClip('c', 1);\n"
      "c.tick = function() { trace('old clip tick'); }; setInterval(c, 'tick', 50);\n"
      "c.onKeyDown = c.onMouseMove = c.onResize = function() { this._x = 5; trace('old listener'); };\n"
      "Key.addListener(c); Mouse.addListener(c); Stage.addListener(c);\n"
      "#frame\nloadMovieNum('title.swf', 0);\n");
  ASSERT_TRUE(player.loadMovie(bytes, "file:///t/main.swf")) << player.lastError();
  player.advance(100);
  EXPECT_EQ(joined(host.traces), "old clip tick\n");
  host.traces.clear();
  player.advance(300);
  player.keyDown(65, U'a');
  player.mouseMove(10, 10);
  player.setViewport(50, 60);
  player.advance(100);
  EXPECT_EQ(joined(host.traces), "title key, ticks went on true\n") << joined(host.errors);
}

}  // namespace
}  // namespace kov::testing
