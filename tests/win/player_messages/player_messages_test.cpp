// The player member messages as a control host hands them on: against a recording fake player
// of each version (which members are called, where the HRESULT lands, how every block layout
// reaches the member's arguments) and against our player control mapped from memory (values
// and texts round-trip in both forms, the G-block length protocol with a grown text, doubles in
// method blocks, CallFunction reaching a movie's callback).
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fake_player.h"
#include "message_sending.h"
#include "player/host_protocol.h"
#include "player/player_messages.h"

namespace kov::player {
namespace {

using control::IShockwaveFlash;
using test::FakePlayer;

constexpr HRESULT kUntouched = 0x12345678;

// A parameter block laid out by the byte offsets of the message table, followed by guard bytes
// that no message may touch.
class RawBlock {
 public:
  explicit RawBlock(std::size_t size = 24) : size_(size), bytes_(size + kGuard, 0) {
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(size), bytes_.end(), kGuardByte);
  }
  template <typename T>
  RawBlock& put(std::size_t offset, T value) {
    std::memcpy(bytes_.data() + offset, &value, sizeof value);
    return *this;
  }
  template <typename T>
  T get(std::size_t offset) const {
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }
  bool guardIntact() const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.end(),
                       [](unsigned char b) { return b == kGuardByte; });
  }
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  LPARAM param() { return reinterpret_cast<LPARAM>(bytes_.data()); }

 private:
  static constexpr std::size_t kGuard = 16;
  static constexpr unsigned char kGuardByte = 0xCD;
  std::size_t size_;
  std::vector<unsigned char> bytes_;
};

// Strings in one text form, alive as long as the blocks that point at them.
class Texts {
 public:
  explicit Texts(bool wide) : wide_(wide) {}
  const void* operator()(const std::string& ascii) {
    if (wide_) return wideTexts_.emplace_back(ascii.begin(), ascii.end()).c_str();
    return narrowTexts_.emplace_back(ascii).c_str();
  }

 private:
  bool wide_;
  std::deque<std::string> narrowTexts_;
  std::deque<std::wstring> wideTexts_;
};

std::vector<std::wstring> memberNames(const std::vector<std::wstring>& calls) {
  std::vector<std::wstring> names;
  for (const std::wstring& call : calls) names.push_back(call.substr(0, call.find(L'(')));
  return names;
}

TEST(PlayerMessages, ClaimExactlyTheMemberMessages) {
  const struct {
    UINT message;
    bool claimed;
  } rows[] = {
      {DEF_MSG_QUERY_INTERFACE, false}, {DEF_MSG_LOAD_MOVIE_USING_STREAM_TO_LAYER, false},
      {DEF_MSG_CALL_FUNCTION, true},    {WM_USER + 0x140D, false},
      {DEF_MSG_SET_RETURN_VALUE_A, true}, {DEF_MSG_SET_RETURN_VALUE_W, true},
      {WM_USER + 0x14FF, false},        {DEF_MSG_SET_ZOOM_RECT, true},
      {DEF_MSG_GET_MOVIE_DATA_W, true}, {WM_USER + 0x1575, false},
      {WM_PAINT, false},
  };
  for (const auto& row : rows) {
    RawBlock block;
    LRESULT result = -7;
    EXPECT_EQ(handlePlayerMessage(nullptr, row.message, block.param(), result), row.claimed) << hex(row.message);
    if (!row.claimed) {
      EXPECT_EQ(result, -7) << hex(row.message) << ": an unclaimed message leaves the LRESULT";
    }
  }
}

// Every message of 0x1500-0x1574: the member it reaches, where its HRESULT is, and the player
// version that first has the member (0: none).
struct MemberRow {
  UINT message;
  bool textPair;  // also the Unicode form at message + 1
  const wchar_t* member;
  std::size_t resultOffset;
  int firstMajor;
};

const std::vector<MemberRow>& memberRows() {
  static const std::vector<MemberRow> rows = {
      {DEF_MSG_SET_ZOOM_RECT, false, L"SetZoomRect", 16, 3},
      {DEF_MSG_ZOOM, false, L"Zoom", 4, 3},
      {DEF_MSG_PAN, false, L"Pan", 12, 3},
      {DEF_MSG_PLAY, false, L"Play", 0, 3},
      {DEF_MSG_STOP, false, L"Stop", 0, 3},
      {DEF_MSG_BACK, false, L"Back", 0, 3},
      {DEF_MSG_FORWARD, false, L"Forward", 0, 3},
      {DEF_MSG_REWIND, false, L"Rewind", 0, 3},
      {DEF_MSG_STOP_PLAY, false, L"StopPlay", 0, 3},
      {DEF_MSG_GOTO_FRAME, false, L"GotoFrame", 4, 3},
      {DEF_MSG_CURRENT_FRAME, false, L"CurrentFrame", 4, 3},
      {DEF_MSG_IS_PLAYING, false, L"IsPlaying", 4, 3},
      {DEF_MSG_PERCENT_LOADED, false, L"PercentLoaded", 4, 3},
      {DEF_MSG_FRAME_LOADED, false, L"FrameLoaded", 8, 3},
      {DEF_MSG_FLASH_VERSION, false, L"FlashVersion", 4, 3},
      {DEF_MSG_LOAD_MOVIE_A, true, L"LoadMovie", 12, 4},
      {DEF_MSG_TGOTO_FRAME_A, true, L"TGotoFrame", 12, 4},
      {DEF_MSG_TGOTO_LABEL_A, true, L"TGotoLabel", 16, 4},
      {DEF_MSG_TCURRENT_FRAME_A, true, L"TCurrentFrame", 12, 4},
      {DEF_MSG_TCURRENT_LABEL_A, true, L"TCurrentLabel", 16, 4},
      {DEF_MSG_TPLAY_A, true, L"TPlay", 8, 4},
      {DEF_MSG_TSTOP_PLAY_A, true, L"TStopPlay", 8, 4},
      {DEF_MSG_SET_VARIABLE_A, true, L"SetVariable", 16, 4},
      {DEF_MSG_GET_VARIABLE_A, true, L"GetVariable", 16, 4},
      {DEF_MSG_TSET_PROPERTY_A, true, L"TSetProperty", 20, 4},
      {DEF_MSG_TGET_PROPERTY_A, true, L"TGetProperty", 20, 4},
      {DEF_MSG_TCALL_FRAME_A, true, L"TCallFrame", 12, 4},
      {DEF_MSG_TCALL_LABEL_A, true, L"TCallLabel", 16, 4},
      {DEF_MSG_TSET_PROPERTY_NUM_A, true, L"TSetPropertyNum", 20, 4},
      {DEF_MSG_TGET_PROPERTY_NUM_A, true, L"TGetPropertyNum", 20, 4},
      {DEF_MSG_TGET_PROPERTY_AS_NUMBER_A, true, L"TGetPropertyAsNumber", 20, 5},
      {DEF_MSG_GET_READY_STATE, false, L"get_ReadyState", 4, 3},
      {DEF_MSG_GET_TOTAL_FRAMES, false, L"get_TotalFrames", 4, 3},
      {DEF_MSG_PUT_PLAYING, false, L"put_Playing", 4, 3},
      {DEF_MSG_GET_PLAYING, false, L"get_Playing", 4, 3},
      {DEF_MSG_PUT_QUALITY, false, L"put_Quality", 4, 3},
      {DEF_MSG_GET_QUALITY, false, L"get_Quality", 4, 3},
      {DEF_MSG_PUT_SCALE_MODE, false, L"put_ScaleMode", 4, 3},
      {DEF_MSG_GET_SCALE_MODE, false, L"get_ScaleMode", 4, 3},
      {DEF_MSG_PUT_ALIGN_MODE, false, L"put_AlignMode", 4, 3},
      {DEF_MSG_GET_ALIGN_MODE, false, L"get_AlignMode", 4, 3},
      {DEF_MSG_PUT_BACKGROUND_COLOR, false, L"put_BackgroundColor", 4, 3},
      {DEF_MSG_GET_BACKGROUND_COLOR, false, L"get_BackgroundColor", 4, 3},
      {DEF_MSG_PUT_LOOP, false, L"put_Loop", 4, 3},
      {DEF_MSG_GET_LOOP, false, L"get_Loop", 4, 3},
      {DEF_MSG_PUT_MOVIE_A, true, L"put_Movie", 4, 3},
      {DEF_MSG_GET_MOVIE_A, true, L"get_Movie", 8, 3},
      {DEF_MSG_PUT_FRAME_NUM, false, L"put_FrameNum", 4, 3},
      {DEF_MSG_GET_FRAME_NUM, false, L"get_FrameNum", 4, 3},
      {DEF_MSG_PUT_WMODE_A, true, L"put_WMode", 4, 3},
      {DEF_MSG_GET_WMODE_A, true, L"get_WMode", 8, 3},
      {DEF_MSG_PUT_SALIGN_A, true, L"put_SAlign", 4, 3},
      {DEF_MSG_GET_SALIGN_A, true, L"get_SAlign", 8, 3},
      {DEF_MSG_PUT_MENU, false, L"put_Menu", 4, 3},
      {DEF_MSG_GET_MENU, false, L"get_Menu", 4, 3},
      {DEF_MSG_PUT_BASE_A, true, L"put_Base", 4, 3},
      {DEF_MSG_GET_BASE_A, true, L"get_Base", 8, 3},
      {DEF_MSG_PUT_SCALE_A, true, L"put_Scale", 4, 3},
      {DEF_MSG_GET_SCALE_A, true, L"get_Scale", 8, 3},
      {DEF_MSG_PUT_DEVICE_FONT, false, L"put_DeviceFont", 4, 3},
      {DEF_MSG_GET_DEVICE_FONT, false, L"get_DeviceFont", 4, 3},
      {DEF_MSG_PUT_EMBED_MOVIE, false, L"put_EmbedMovie", 4, 3},
      {DEF_MSG_GET_EMBED_MOVIE, false, L"get_EmbedMovie", 4, 3},
      {DEF_MSG_PUT_BGCOLOR_A, true, L"put_BGColor", 4, 3},
      {DEF_MSG_GET_BGCOLOR_A, true, L"get_BGColor", 8, 3},
      {DEF_MSG_PUT_QUALITY2_A, true, L"put_Quality2", 4, 3},
      {DEF_MSG_GET_QUALITY2_A, true, L"get_Quality2", 8, 3},
      {DEF_MSG_PUT_SWREMOTE_A, true, L"put_SWRemote", 4, 5},
      {DEF_MSG_GET_SWREMOTE_A, true, L"get_SWRemote", 8, 5},
      {DEF_MSG_PUT_STACKING_A, true, L"", 4, 0},
      {DEF_MSG_GET_STACKING_A, true, L"", 8, 0},
      {DEF_MSG_PUT_FLASH_VARS_A, true, L"put_FlashVars", 4, 6},
      {DEF_MSG_GET_FLASH_VARS_A, true, L"get_FlashVars", 8, 6},
      {DEF_MSG_PUT_ALLOW_SCRIPT_ACCESS_A, true, L"put_AllowScriptAccess", 4, 6},
      {DEF_MSG_GET_ALLOW_SCRIPT_ACCESS_A, true, L"get_AllowScriptAccess", 8, 6},
      {DEF_MSG_PUT_MOVIE_DATA_A, true, L"put_MovieData", 4, 7},
      {DEF_MSG_GET_MOVIE_DATA_A, true, L"get_MovieData", 8, 7},
  };
  return rows;
}

TEST(PlayerMessages, EveryMemberMessageFollowsThePlayerVersionRule) {
  std::set<UINT> covered;
  for (const int major : {2, 3, 4, 5, 6, 7, 8, 9}) {
    for (const MemberRow& row : memberRows()) {
      for (UINT message = row.message; message <= row.message + (row.textPair ? 1u : 0u); ++message) {
        const std::string name = hex(message) + " with a major-" + std::to_string(major) + " player";
        FakePlayer player(major);
        RawBlock block(row.resultOffset + 4);
        block.put(row.resultOffset, kUntouched);
        EXPECT_EQ(send(&player, message, block.param(), name), 1) << name;
        const bool called = major >= 3 && row.firstMajor != 0 && row.firstMajor <= std::min(major, 8);
        std::vector<std::wstring> expected = {L"FlashVersion"};
        if (called) expected.push_back(row.member);
        EXPECT_EQ(memberNames(player.calls), expected) << name;
        EXPECT_EQ(block.get<HRESULT>(row.resultOffset), called ? S_OK : E_FAIL) << name;
        EXPECT_TRUE(block.guardIntact()) << name;
        covered.insert(message);
      }
    }
  }
  EXPECT_EQ(covered.size(), kLastPlayerMessage - kFirstPlayerMessage + 1) << "the rows cover 0x1500-0x1574";
}

TEST(PlayerMessages, WithoutAControlEveryMessageLeavesFailure) {
  struct HostRow {
    UINT message;
    std::size_t resultOffset;
  };
  const HostRow hostRows[] = {{DEF_MSG_CALL_FUNCTION, 8}, {DEF_MSG_SET_RETURN_VALUE_A, 4}, {DEF_MSG_SET_RETURN_VALUE_W, 4}};
  std::vector<std::pair<HostRow, LRESULT>> rows;
  for (const HostRow& row : hostRows) rows.push_back({row, 0});
  for (const MemberRow& row : memberRows()) {
    rows.push_back({{row.message, row.resultOffset}, 1});
    if (row.textPair) rows.push_back({{row.message + 1, row.resultOffset}, 1});
  }
  for (const auto& [row, lresult] : rows) {
    RawBlock block(row.resultOffset + 4);
    block.put(row.resultOffset, kUntouched);
    EXPECT_EQ(send(nullptr, row.message, block.param(), hex(row.message)), lresult) << hex(row.message);
    EXPECT_EQ(block.get<HRESULT>(row.resultOffset), E_FAIL) << hex(row.message);
  }
}

TEST(PlayerMessages, CallFunctionAndSetReturnValueNeedAVersion8Player) {
  const struct {
    UINT message;
    const wchar_t* member;
    std::size_t resultOffset;
  } rows[] = {
      {DEF_MSG_CALL_FUNCTION, L"CallFunction", 8},
      {DEF_MSG_SET_RETURN_VALUE_A, L"SetReturnValue", 4},
      {DEF_MSG_SET_RETURN_VALUE_W, L"SetReturnValue", 4},
  };
  for (const int major : {0, 2, 5, 7, 8, 9, 12}) {
    for (const auto& row : rows) {
      const std::string name = hex(row.message) + " with a major-" + std::to_string(major) + " player";
      FakePlayer player(major);
      BSTR response = nullptr;
      RawBlock block(row.resultOffset + 4);
      if (row.message == DEF_MSG_CALL_FUNCTION) block.put(4, &response);
      block.put(row.resultOffset, kUntouched);
      const bool supported = major >= 8;
      EXPECT_EQ(send(&player, row.message, block.param(), name), supported ? 1 : 0) << name;
      EXPECT_EQ(block.get<HRESULT>(row.resultOffset), supported ? S_OK : E_NOTIMPL) << name;
      std::vector<std::wstring> expected = {L"FlashVersion"};
      if (supported) expected.push_back(row.member);
      EXPECT_EQ(memberNames(player.calls), expected) << name;
      if (row.message == DEF_MSG_CALL_FUNCTION) {
        EXPECT_EQ(response ? std::wstring(response) : L"(none)", supported ? FakePlayer::kText : L"(none)") << name;
        if (supported) {
          EXPECT_EQ(player.calls.back(), L"CallFunction(\"\")") << name << ": a null request is empty";
        }
      } else if (supported) {
        EXPECT_EQ(player.calls.back(), L"SetReturnValue(\"\")") << name << ": a null value is empty";
      }
      ::SysFreeString(response);
    }
  }
}

// One block layout: what the block holds, the call it must make, and what the answer leaves in
// the block.
struct LayoutRow {
  const char* name;
  UINT message;  // the ANSI code of a text pair
  bool textPair;
  std::size_t resultOffset;
  std::function<void(RawBlock&, Texts&)> fill;
  const wchar_t* call;
  std::function<void(const RawBlock&, const std::string& row)> check;
};

TEST(PlayerMessages, BlockLayoutsReachTheMemberArgumentsAndTakeItsOutputs) {
  auto none = [](const RawBlock&, const std::string&) {};
  auto value = [](std::size_t offset, LONG expected) {
    return [=](const RawBlock& block, const std::string& row) { EXPECT_EQ(block.get<LONG>(offset), expected) << row; };
  };
  const LayoutRow rows[] = {
      {"zoom rectangle", DEF_MSG_SET_ZOOM_RECT, false, 16,
       [](RawBlock& b, Texts&) { b.put<LONG>(0, 1).put<LONG>(4, 2).put<LONG>(8, 3).put<LONG>(12, 4); },
       L"SetZoomRect(1,2,3,4)", none},
      {"pan", DEF_MSG_PAN, false, 12, [](RawBlock& b, Texts&) { b.put<LONG>(0, 5).put<LONG>(4, -6).put<LONG>(8, 1); },
       L"Pan(5,-6,1)", none},
      {"zoom", DEF_MSG_ZOOM, false, 4, [](RawBlock& b, Texts&) { b.put<LONG>(0, 50); }, L"Zoom(50)", none},
      {"background colour", DEF_MSG_PUT_BACKGROUND_COLOR, false, 4, [](RawBlock& b, Texts&) { b.put<LONG>(0, 0x123456); },
       L"put_BackgroundColor(1193046)", none},
      {"any non-zero VARIANT_BOOL is true", DEF_MSG_PUT_LOOP, false, 4, [](RawBlock& b, Texts&) { b.put<LONG>(0, 2); },
       L"put_Loop(-1)", none},
      {"zero VARIANT_BOOL is false", DEF_MSG_PUT_MENU, false, 4, [](RawBlock& b, Texts&) { b.put<LONG>(0, 0); },
       L"put_Menu(0)", none},
      {"number output", DEF_MSG_GET_QUALITY, false, 4, [](RawBlock&, Texts&) {}, L"get_Quality()", value(0, 7)},
      {"VARIANT_BOOL output widened", DEF_MSG_IS_PLAYING, false, 4, [](RawBlock&, Texts&) {}, L"IsPlaying()",
       value(0, -1)},
      {"frame loaded", DEF_MSG_FRAME_LOADED, false, 8, [](RawBlock& b, Texts&) { b.put<LONG>(0, 3); },
       L"FrameLoaded(3)", value(4, -1)},
      {"load movie: url after the layer", DEF_MSG_LOAD_MOVIE_A, true, 12,
       [](RawBlock& b, Texts& t) { b.put<LONG>(0, 2).put(4, t("u.swf")); }, L"LoadMovie(2,\"u.swf\")", none},
      {"target, frame", DEF_MSG_TGOTO_FRAME_A, true, 12, [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 4); },
       L"TGotoFrame(\"/a\",4)", none},
      {"target, label", DEF_MSG_TGOTO_LABEL_A, true, 16, [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put(8, t("go")); },
       L"TGotoLabel(\"/a\",\"go\")", none},
      {"target, frame output", DEF_MSG_TCURRENT_FRAME_A, true, 12, [](RawBlock& b, Texts& t) { b.put(0, t("/a")); },
       L"TCurrentFrame(\"/a\")", value(8, 7)},
      {"target, text output", DEF_MSG_TCURRENT_LABEL_A, true, 16, [](RawBlock& b, Texts& t) { b.put(0, t("/a")); },
       L"TCurrentLabel(\"/a\")", value(12, 5)},
      {"target alone", DEF_MSG_TPLAY_A, true, 8, [](RawBlock& b, Texts& t) { b.put(0, t("/a")); }, L"TPlay(\"/a\")", none},
      {"target alone, stop", DEF_MSG_TSTOP_PLAY_A, true, 8, [](RawBlock& b, Texts& t) { b.put(0, t("/a")); },
       L"TStopPlay(\"/a\")", none},
      {"null value is empty", DEF_MSG_SET_VARIABLE_A, true, 16, [](RawBlock& b, Texts& t) { b.put(0, t("n")); },
       L"SetVariable(\"n\",\"\")", none},
      {"name, text output", DEF_MSG_GET_VARIABLE_A, true, 16, [](RawBlock& b, Texts& t) { b.put(0, t("n")); },
       L"GetVariable(\"n\")", value(12, 5)},
      {"target, property, text", DEF_MSG_TSET_PROPERTY_A, true, 20,
       [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 3).put(12, t("v")); }, L"TSetProperty(\"/a\",3,\"v\")",
       none},
      {"target, property, text output", DEF_MSG_TGET_PROPERTY_A, true, 20,
       [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 5); }, L"TGetProperty(\"/a\",5)", value(16, 5)},
      {"target, frame number", DEF_MSG_TCALL_FRAME_A, true, 12, [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 2); },
       L"TCallFrame(\"/a\",2)", none},
      {"target, label to call", DEF_MSG_TCALL_LABEL_A, true, 16,
       [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put(8, t("sub")); }, L"TCallLabel(\"/a\",\"sub\")", none},
      {"double input", DEF_MSG_TSET_PROPERTY_NUM_A, true, 20,
       [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 3).put(12, 2.5); }, L"TSetPropertyNum(\"/a\",3,2.5)",
       none},
      {"double output", DEF_MSG_TGET_PROPERTY_NUM_A, true, 20, [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 1); },
       L"TGetPropertyNum(\"/a\",1)",
       [](const RawBlock& b, const std::string& row) { EXPECT_EQ(b.get<double>(12), FakePlayer::kDouble) << row; }},
      {"double output as number", DEF_MSG_TGET_PROPERTY_AS_NUMBER_A, true, 20,
       [](RawBlock& b, Texts& t) { b.put(0, t("/a")).put<LONG>(8, 1); }, L"TGetPropertyAsNumber(\"/a\",1)",
       [](const RawBlock& b, const std::string& row) { EXPECT_EQ(b.get<double>(12), FakePlayer::kDouble) << row; }},
      {"null text is empty", DEF_MSG_PUT_MOVIE_A, true, 4, [](RawBlock&, Texts&) {}, L"put_Movie(\"\")", none},
      {"text input", DEF_MSG_PUT_FLASH_VARS_A, true, 4, [](RawBlock& b, Texts& t) { b.put(0, t("a=1&b=2")); },
       L"put_FlashVars(\"a=1&b=2\")", none},
      {"text output length", DEF_MSG_GET_SALIGN_A, true, 8, [](RawBlock&, Texts&) {}, L"get_SAlign()", value(4, 5)},
  };
  for (const LayoutRow& row : rows) {
    for (const bool wide : {false, true}) {
      if (wide && !row.textPair) continue;
      const UINT message = row.message + (wide ? 1 : 0);
      const std::string name = std::string(row.name) + " (" + hex(message) + ")";
      for (const HRESULT answer : {S_OK, S_FALSE, E_ACCESSDENIED}) {
        const std::string run = name + " answering " + hresultText(answer);
        FakePlayer player(9);
        player.answer = answer;
        Texts texts(wide);
        RawBlock block(row.resultOffset + 4);
        row.fill(block, texts);
        const RawBlock before = block;
        send(&player, message, block.param(), run);
        EXPECT_EQ(block.get<HRESULT>(row.resultOffset), answer) << run;
        ASSERT_EQ(player.calls.size(), 2u) << run;
        EXPECT_EQ(player.calls[1], row.call) << run;
        if (SUCCEEDED(answer)) {
          row.check(block, run);
        } else {
          RawBlock expected = before;
          expected.put(row.resultOffset, answer);
          EXPECT_EQ(block.bytes(), expected.bytes()) << run << ": a failed member writes nothing but the HRESULT";
        }
      }
    }
  }
}

TEST(PlayerMessages, AnsiFormsConvertThroughTheAnsiCodePage) {
  ASSERT_EQ(::GetACP(), 1252u) << "the rows below are written in Windows-1252";
  FakePlayer player(9);
  player.text = L"caf\u00E9 \u20AC";
  StringInBlock<char> put{"na\xEFve \x80", 0};
  send(&player, DEF_MSG_PUT_BASE_A, put, "put base");
  EXPECT_EQ(player.calls.back(), L"put_Base(\"na\u00EFve \u20AC\")");

  char buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), '#');
  StringOutBlock<char> get{nullptr, 0, 0};
  send(&player, DEF_MSG_GET_BASE_A, get, "sizing");
  EXPECT_EQ(get.length, 7) << "bytes of the ANSI text with its terminator";
  get.buffer = buffer;
  send(&player, DEF_MSG_GET_BASE_A, get, "copy");
  EXPECT_EQ(get.result, S_OK);
  EXPECT_STREQ(buffer, "caf\xE9 \x80");
  EXPECT_EQ(buffer[7], '#');
}

// G-blocks sized by one call while the text grows before the next: the buffer never receives more
// than the length the host reported to the sizing call.
template <typename Char>
void checkGrownTextStaysInItsBuffer() {
  const std::string form = sizeof(Char) == 1 ? "ANSI" : "Unicode";
  const UINT message = sizeof(Char) == 1 ? DEF_MSG_GET_WMODE_A : DEF_MSG_GET_WMODE_W;
  FakePlayer player(9);
  std::vector<Char> buffer(12, Char('#'));
  StringOutBlock<Char> block{buffer.data(), 0, 0};
  send(&player, message, block, form);
  EXPECT_EQ(block.result, kBufferTooSmall) << form << ": a buffer before any sizing call";
  EXPECT_EQ(block.length, 5) << form;
  EXPECT_EQ(buffer[0], Char('#')) << form << ": nothing is written without a reported length";

  block.buffer = nullptr;
  send(&player, message, block, form);
  ASSERT_EQ(block.length, 5) << form;
  player.text = L"a longer text";
  block.buffer = buffer.data();
  send(&player, message, block, form);
  EXPECT_EQ(block.result, kBufferTooSmall) << form;
  EXPECT_EQ(block.length, 14) << form << ": the whole text's length";
  EXPECT_EQ(std::basic_string<Char>(buffer.data()), std::basic_string<Char>({'a', ' ', 'l', 'o'})) << form;
  EXPECT_EQ(buffer[5], Char('#')) << form << ": nothing past the reported length";

  send(&player, message, block, form);
  EXPECT_EQ(buffer[5], Char('#')) << form << ": only a sizing call raises the length";
}

TEST(PlayerMessages, AGrownTextStaysInsideTheBufferSizedForIt) {
  checkGrownTextStaysInItsBuffer<char>();
  checkGrownTextStaysInItsBuffer<wchar_t>();
}

TEST(PlayerMessages, AUnicodeTextIsNotCutInsideASurrogatePair) {
  FakePlayer player(9);
  player.text = L"ab";
  wchar_t buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), L'#');
  StringOutBlock<wchar_t> block{nullptr, 0, 0};
  send(&player, DEF_MSG_GET_MOVIE_W, block, "sizing");
  player.text = L"a\U0001F600b";
  block.buffer = buffer;
  send(&player, DEF_MSG_GET_MOVIE_W, block, "copy");
  EXPECT_EQ(block.result, kBufferTooSmall);
  EXPECT_STREQ(buffer, L"a");
}

}  // namespace
}  // namespace kov::player
