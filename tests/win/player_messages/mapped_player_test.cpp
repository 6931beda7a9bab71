// The player messages against our player control, its DLL mapped from memory as the projector
// maps it, playing a small compiled movie: properties round-trip through the blocks in both
// text forms, the G-block length protocol holds with real texts, doubles cross method blocks,
// and CallFunction reaches a callback the movie registered.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler.h"
#include "message_sending.h"
#include "player/host_protocol.h"
#include "player/player_library.h"
#include "player/reported_text_lengths.h"
#include "temp_directory.h"
#include "win/com_ptr.h"
#include "win/flash_interface.h"
#include "win/scoped_handle.h"

namespace kov::player {
namespace {

using control::IShockwaveFlash;

// Three frames, the last two labelled "second" and "third", each stopping; the first registers
// the callback "double" and sets `ready`.
constexpr char kMovieSource[] =
    "#movie width=100 height=80 version=8\n"
    "import flash.external.ExternalInterface;\n"
    "stop();\n"
    "ExternalInterface.addCallback('double', null, function (x) { return x + x; });\n"
    "ready = 'yes';\n"
    "#frame \"second\"\n"
    "stop();\n"
    "#frame \"third\"\n"
    "stop();\n";

std::wstring windowsPath(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* p = unixPath; *p; ++p) path += static_cast<wchar_t>(*p == '/' ? '\\' : *p);
  return path;
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > timeoutMs) return false;
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

template <typename Char>
std::basic_string<Char> inForm(const std::string& ascii) {
  return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// The G-block protocol from the caller's side: a sizing call, then a buffer of the reported
// length with guard characters after it.
template <typename Char>
struct TextAnswer {
  HRESULT result = E_UNEXPECTED;
  std::basic_string<Char> text;
};

template <typename Char, typename Block>
TextAnswer<Char> fetchText(IShockwaveFlash* control, UINT message, Block block, const std::string& row) {
  TextAnswer<Char> answer;
  block.buffer = nullptr;
  send(control, message, block, row + " sizing");
  answer.result = block.result;
  if (FAILED(block.result)) return answer;
  EXPECT_GE(block.length, 1) << row;
  if (block.length < 1) return answer;
  const LONG length = block.length;
  std::vector<Char> buffer(static_cast<std::size_t>(length) + 4, Char('#'));
  block.buffer = buffer.data();
  block.length = -1;
  send(control, message, block, row + " copy");
  answer.result = block.result;
  EXPECT_EQ(block.length, length) << row;
  EXPECT_EQ(buffer[static_cast<std::size_t>(length) - 1], Char(0)) << row << ": terminator at the reported length";
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], Char('#')) << row << ": nothing past the reported length";
  answer.text = buffer.data();
  return answer;
}

class MappedPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto image = test::readBinaryFile(windowsPath(KOV_PLAYER_CONTROL_DLL));
    std::string error;
    library_ = PlayerLibrary::create(image.data(), image.size(), &error).release();
    ASSERT_NE(library_, nullptr) << error;
    kovas::CompileOptions options;
    const auto movie = kovas::compileMovie({{"messages.as", kMovieSource}}, options,
                                           [](const std::string&) { return std::optional<std::string>(); });
    folder_ = new test::TempDirectory(L"kov-player-messages");
    moviePath_ = folder_->file(L"messages.swf");
    ASSERT_TRUE(test::writeBinaryFile(moviePath_, {movie.begin(), movie.end()}));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    // The library stays mapped: the control's module may still be referenced by COM's caches.
  }

  void SetUp() override {
    ASSERT_NE(library_, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(library_->getProcAddress("DllGetClassObject")));
    ASSERT_NE(getClassObject, nullptr);
    win::ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(control::kClsidShockwaveFlash, IID_IClassFactory,
                             reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, control::kIidShockwaveFlash,
                                      reinterpret_cast<void**>(control_.GetAddressOf())),
              S_OK);
  }
  void TearDown() override {
    forgetReportedTextLengths(control_.Get());
    control_.Reset();
  }

  IShockwaveFlash* control() const { return control_.Get(); }

  // Plays the movie through LOAD_MOVIE_W into level 0 and waits for its first frame's script.
  void loadMovie() {
    LoadMovieBlock<wchar_t> load{0, {moviePath_.c_str(), 0}, E_UNEXPECTED};
    send(control(), DEF_MSG_LOAD_MOVIE_W, load, "load movie");
    ASSERT_EQ(load.result, S_OK);
    ASSERT_TRUE(pumpUntil([&] { return variable<wchar_t>("ready") == L"yes"; })) << "the movie's first frame did not run";
  }

  template <typename Char>
  std::basic_string<Char> variable(const std::string& name) {
    const std::basic_string<Char> text = inForm<Char>(name);
    NamedTextOutBlock<Char> block{{text.c_str(), 0}, nullptr, 0, E_UNEXPECTED};
    const UINT message = sizeof(Char) == 1 ? DEF_MSG_GET_VARIABLE_A : DEF_MSG_GET_VARIABLE_W;
    return fetchText<Char>(control(), message, block, "variable " + name).text;
  }

 private:
  win::ScopedComInit com_;
  win::ComPtr<IShockwaveFlash> control_;
  static PlayerLibrary* library_;
  static test::TempDirectory* folder_;
  static std::wstring moviePath_;
};

PlayerLibrary* MappedPlayerTest::library_ = nullptr;
test::TempDirectory* MappedPlayerTest::folder_ = nullptr;
std::wstring MappedPlayerTest::moviePath_;

TEST_F(MappedPlayerTest, ValuePropertiesRoundTrip) {
  loadMovie();
  const struct {
    const char* name;
    UINT put, get;
    LONG value, expected;
  } rows[] = {
      {"FrameNum", DEF_MSG_PUT_FRAME_NUM, DEF_MSG_GET_FRAME_NUM, 2, 2},
      {"Quality", DEF_MSG_PUT_QUALITY, DEF_MSG_GET_QUALITY, 4, 4},
      {"ScaleMode", DEF_MSG_PUT_SCALE_MODE, DEF_MSG_GET_SCALE_MODE, 2, 2},
      {"AlignMode", DEF_MSG_PUT_ALIGN_MODE, DEF_MSG_GET_ALIGN_MODE, 5, 5},
      {"BackgroundColor", DEF_MSG_PUT_BACKGROUND_COLOR, DEF_MSG_GET_BACKGROUND_COLOR, 0x123456, 0x123456},
      {"Loop false", DEF_MSG_PUT_LOOP, DEF_MSG_GET_LOOP, 0, 0},
      {"Loop true", DEF_MSG_PUT_LOOP, DEF_MSG_GET_LOOP, 1, -1},
      {"Menu false", DEF_MSG_PUT_MENU, DEF_MSG_GET_MENU, 0, 0},
      {"DeviceFont true", DEF_MSG_PUT_DEVICE_FONT, DEF_MSG_GET_DEVICE_FONT, 1, -1},
      {"EmbedMovie true", DEF_MSG_PUT_EMBED_MOVIE, DEF_MSG_GET_EMBED_MOVIE, 1, -1},
      {"Playing true", DEF_MSG_PUT_PLAYING, DEF_MSG_GET_PLAYING, 1, -1},
      {"Playing false", DEF_MSG_PUT_PLAYING, DEF_MSG_GET_PLAYING, 0, 0},
  };
  for (const auto& row : rows) {
    ValueBlock put{row.value, E_UNEXPECTED};
    EXPECT_EQ(send(control(), row.put, put, row.name), 1) << row.name;
    EXPECT_EQ(put.result, S_OK) << row.name;
    ValueBlock get{0x5555, E_UNEXPECTED};
    send(control(), row.get, get, row.name);
    EXPECT_EQ(get.result, S_OK) << row.name;
    EXPECT_EQ(get.value, row.expected) << row.name;
  }
}

TEST_F(MappedPlayerTest, ReadOnlyValuesAndTimelineMethodsReachTheMovie) {
  loadMovie();
  const std::wstring root = L"/";
  const struct {
    const char* name;
    std::function<void()> act;  // may be empty
    UINT get;
    LONG expected;
  } rows[] = {
      {"ready state", {}, DEF_MSG_GET_READY_STATE, 4},
      {"total frames", {}, DEF_MSG_GET_TOTAL_FRAMES, 3},
      {"percent loaded", {}, DEF_MSG_PERCENT_LOADED, 100},
      {"stopped", {}, DEF_MSG_IS_PLAYING, 0},
      {"goto frame", [&] { ValueBlock b{2, 0}; send(control(), DEF_MSG_GOTO_FRAME, b, "goto"); }, DEF_MSG_CURRENT_FRAME, 2},
      {"rewind", [&] { HresultBlock b{0}; send(control(), DEF_MSG_REWIND, b, "rewind"); }, DEF_MSG_CURRENT_FRAME, 0},
      {"forward", [&] { HresultBlock b{0}; send(control(), DEF_MSG_FORWARD, b, "forward"); }, DEF_MSG_CURRENT_FRAME, 1},
      {"goto label",
       [&] {
         TwoStringBlock<char> b{{"/", 0}, {"third", 0}, 0};
         send(control(), DEF_MSG_TGOTO_LABEL_A, b, "label");
       },
       DEF_MSG_CURRENT_FRAME, 2},
      {"target goto frame",
       [&] {
         TargetValueBlock<wchar_t> b{{root.c_str(), 0}, 1, 0};
         send(control(), DEF_MSG_TGOTO_FRAME_W, b, "tgoto");
       },
       DEF_MSG_CURRENT_FRAME, 1},
      {"play", [&] { HresultBlock b{0}; send(control(), DEF_MSG_PLAY, b, "play"); }, DEF_MSG_IS_PLAYING, -1},
  };
  for (const auto& row : rows) {
    if (row.act) row.act();
    ValueBlock get{0x5555, E_UNEXPECTED};
    EXPECT_EQ(send(control(), row.get, get, row.name), 1) << row.name;
    EXPECT_EQ(get.result, S_OK) << row.name;
    EXPECT_EQ(get.value, row.expected) << row.name;
  }
  ValueBlock version{0, E_UNEXPECTED};
  send(control(), DEF_MSG_FLASH_VERSION, version, "version");
  EXPECT_EQ((version.value >> 16) & 0xFF, 9);

  TargetValueBlock<char> frame{{"_level0", 0}, -1, E_UNEXPECTED};
  send(control(), DEF_MSG_TCURRENT_FRAME_A, frame, "target current frame");
  EXPECT_EQ(frame.result, S_OK);
  EXPECT_GE(frame.value, 1) << "playing on from the second frame";
}

TEST_F(MappedPlayerTest, TargetLabelIsAGBlockInsideAMethodBlock) {
  loadMovie();
  TwoStringBlock<wchar_t> go{{L"/", 0}, {L"second", 0}, E_UNEXPECTED};
  send(control(), DEF_MSG_TGOTO_LABEL_W, go, "goto second");
  ASSERT_EQ(go.result, S_OK);
  const auto ansi = fetchText<char>(control(), DEF_MSG_TCURRENT_LABEL_A,
                                    NamedTextOutBlock<char>{{"/", 0}, nullptr, 0, E_UNEXPECTED}, "label A");
  EXPECT_EQ(ansi.result, S_OK);
  EXPECT_EQ(ansi.text, "second");
  const auto wide = fetchText<wchar_t>(control(), DEF_MSG_TCURRENT_LABEL_W,
                                       NamedTextOutBlock<wchar_t>{{L"/", 0}, nullptr, 0, E_UNEXPECTED}, "label W");
  EXPECT_EQ(wide.result, S_OK);
  EXPECT_EQ(wide.text, L"second");
}

template <typename Char>
void roundTripTexts(IShockwaveFlash* control) {
  const bool wide = sizeof(Char) != 1;
  const struct {
    const char* name;
    UINT put, get;  // ANSI codes
    std::string ansi, unicode;
    HRESULT expected;
  } rows[] = {
      {"Movie", DEF_MSG_PUT_MOVIE_A, DEF_MSG_GET_MOVIE_A, "Z:\\nowhere\\a.swf", "Z:\\nowhere\\w.swf", S_OK},
      {"WMode", DEF_MSG_PUT_WMODE_A, DEF_MSG_GET_WMODE_A, "Opaque", "Transparent", S_OK},
      {"SAlign", DEF_MSG_PUT_SALIGN_A, DEF_MSG_GET_SALIGN_A, "TL", "BR", S_OK},
      {"Base", DEF_MSG_PUT_BASE_A, DEF_MSG_GET_BASE_A, "Z:\\base\\a\\", "Z:\\base\\w\\", S_OK},
      {"Scale", DEF_MSG_PUT_SCALE_A, DEF_MSG_GET_SCALE_A, "NoBorder", "ExactFit", S_OK},
      {"BGColor", DEF_MSG_PUT_BGCOLOR_A, DEF_MSG_GET_BGCOLOR_A, "#993366", "#336699", S_OK},
      {"Quality2", DEF_MSG_PUT_QUALITY2_A, DEF_MSG_GET_QUALITY2_A, "Best", "Medium", S_OK},
      {"SWRemote", DEF_MSG_PUT_SWREMOTE_A, DEF_MSG_GET_SWREMOTE_A, "remote a", "remote w", S_OK},
      {"Stacking", DEF_MSG_PUT_STACKING_A, DEF_MSG_GET_STACKING_A, "below", "above", E_FAIL},
      {"FlashVars", DEF_MSG_PUT_FLASH_VARS_A, DEF_MSG_GET_FLASH_VARS_A, "a=1&b=two", "w=2", S_OK},
      {"AllowScriptAccess", DEF_MSG_PUT_ALLOW_SCRIPT_ACCESS_A, DEF_MSG_GET_ALLOW_SCRIPT_ACCESS_A, "always", "never", S_OK},
      {"MovieData", DEF_MSG_PUT_MOVIE_DATA_A, DEF_MSG_GET_MOVIE_DATA_A, "data a", "data w", S_OK},
  };
  for (const auto& row : rows) {
    const std::string name = std::string(row.name) + (wide ? " W" : " A");
    const std::basic_string<Char> value = inForm<Char>(wide ? row.unicode : row.ansi);
    StringInBlock<Char> put{value.c_str(), E_UNEXPECTED};
    EXPECT_EQ(send(control, row.put + (wide ? 1 : 0), put, name), 1) << name;
    EXPECT_EQ(put.result, row.expected) << name;
    const auto got = fetchText<Char>(control, row.get + (wide ? 1 : 0), StringOutBlock<Char>{nullptr, 0, E_UNEXPECTED}, name);
    EXPECT_EQ(got.result, row.expected) << name;
    if (SUCCEEDED(row.expected)) {
      EXPECT_EQ(got.text, value) << name;
    }
  }
}

TEST_F(MappedPlayerTest, TextPropertiesRoundTripInBothForms) {
  roundTripTexts<char>(control());
  roundTripTexts<wchar_t>(control());
}

// GET_VARIABLE in one form: sizing with a null buffer, copying, and a text that grows after
// the sizing call is cut to the reported length.
template <typename Char>
void checkVariableProtocol(IShockwaveFlash* control) {
  const bool wide = sizeof(Char) != 1;
  const std::string form = wide ? "W" : "A";
  const UINT set = wide ? DEF_MSG_SET_VARIABLE_W : DEF_MSG_SET_VARIABLE_A;
  const UINT get = wide ? DEF_MSG_GET_VARIABLE_W : DEF_MSG_GET_VARIABLE_A;
  const std::basic_string<Char> name = inForm<Char>("greeting"), hello = inForm<Char>("hello"),
                                grown = inForm<Char>("hello, wider world");
  TwoStringBlock<Char> assign{{name.c_str(), 0}, {hello.c_str(), 0}, E_UNEXPECTED};
  send(control, set, assign, form);
  ASSERT_EQ(assign.result, S_OK) << form;

  NamedTextOutBlock<Char> read{{name.c_str(), 0}, nullptr, -1, E_UNEXPECTED};
  EXPECT_EQ(send(control, get, read, form), 1) << form;
  EXPECT_EQ(read.result, S_OK) << form;
  EXPECT_EQ(read.length, 6) << form << ": the length with the terminator";
  EXPECT_EQ(read.buffer, nullptr) << form;

  std::vector<Char> buffer(12, Char('#'));
  read.buffer = buffer.data();
  send(control, get, read, form);
  EXPECT_EQ(read.result, S_OK) << form;
  EXPECT_EQ(std::basic_string<Char>(buffer.data()), hello) << form;

  assign.second.text = grown.c_str();
  send(control, set, assign, form);
  ASSERT_EQ(assign.result, S_OK) << form;
  std::fill(buffer.begin(), buffer.end(), Char('#'));
  send(control, get, read, form);
  EXPECT_EQ(read.result, kBufferTooSmall) << form << ": the text grew after the sizing call";
  EXPECT_EQ(read.length, 19) << form;
  EXPECT_EQ(std::basic_string<Char>(buffer.data()), hello) << form;
  EXPECT_EQ(buffer[6], Char('#')) << form << ": nothing past the length reported to the sizing call";

  const auto fresh = fetchText<Char>(control, get, read, form + " sized again");
  EXPECT_EQ(fresh.result, S_OK) << form;
  EXPECT_EQ(fresh.text, grown) << form;
}

TEST_F(MappedPlayerTest, VariablesFollowTheTextLengthProtocolInBothForms) {
  loadMovie();
  checkVariableProtocol<char>(control());
  checkVariableProtocol<wchar_t>(control());
}

TEST_F(MappedPlayerTest, PropertyNumbersCrossMethodBlocksAsDoubles) {
  loadMovie();
  PropertyNumberBlock<wchar_t> set{{L"/", 0}, 0, 12.5, E_UNEXPECTED};  // _x
  send(control(), DEF_MSG_TSET_PROPERTY_NUM_W, set, "set _x");
  ASSERT_EQ(set.result, S_OK);
  for (const UINT message : {DEF_MSG_TGET_PROPERTY_NUM_A, DEF_MSG_TGET_PROPERTY_AS_NUMBER_A}) {
    // +0 target (8 bytes), +8 property, +12 the double, +20 HRESULT
    unsigned char block[28] = {};
    const char* target = "/";
    std::memcpy(block, &target, sizeof target);
    std::memset(block + 12, 0xEE, 8);
    send(control(), message, reinterpret_cast<LPARAM>(block), hex(message));
    HRESULT result;
    double value;
    std::memcpy(&result, block + 20, sizeof result);
    std::memcpy(&value, block + 12, sizeof value);
    EXPECT_EQ(result, S_OK) << hex(message);
    EXPECT_EQ(value, 12.5) << hex(message);
  }
  SetPropertyBlock<char> text{{"/", 0}, 1, {"7.25", 0}, E_UNEXPECTED};  // _y
  send(control(), DEF_MSG_TSET_PROPERTY_A, text, "set _y");
  ASSERT_EQ(text.result, S_OK);
  const auto y = fetchText<wchar_t>(control(), DEF_MSG_TGET_PROPERTY_W,
                                    GetPropertyBlock<wchar_t>{{L"/", 0}, 1, nullptr, 0, E_UNEXPECTED}, "get _y");
  EXPECT_EQ(y.result, S_OK);
  EXPECT_EQ(y.text, L"7.25");
}

TEST_F(MappedPlayerTest, CallFunctionReachesTheMoviesCallback) {
  loadMovie();
  BSTR request = ::SysAllocString(
      L"<invoke name=\"double\" returntype=\"xml\"><arguments><string>ab</string></arguments></invoke>");
  BSTR response = nullptr;
  CallFunctionBlock call{request, &response, E_UNEXPECTED};
  EXPECT_EQ(send(control(), DEF_MSG_CALL_FUNCTION, call, "call"), 1);
  EXPECT_EQ(call.result, S_OK);
  EXPECT_EQ(response ? std::wstring(response) : L"(none)", L"<string>abab</string>");
  ::SysFreeString(response);
  ::SysFreeString(request);

  SetReturnValueBlock<wchar_t> late{L"<string>late</string>", E_UNEXPECTED};
  EXPECT_EQ(send(control(), DEF_MSG_SET_RETURN_VALUE_W, late, "late return value"), 1);
  EXPECT_TRUE(FAILED(late.result)) << "outside a FlashCall there is nothing to answer";
}

}  // namespace
}  // namespace kov::player
