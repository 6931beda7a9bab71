// The control host window under Wine with our player control mapped from memory: creation in
// both window modes, the host messages, windowless input and the context-menu flag, the
// notifications of the control's events, and teardown.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "pe_builder.h"
#include "player/control_host.h"
#include "player/host_protocol.h"

namespace kov::test {
namespace {

using player::ControlHost;
using player::PlayerLibrary;
namespace protocol = kov::player;

class ControlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sharedPlayerLibrary() == nullptr) GTEST_FAIL() << "kovplayer.dll could not be mapped";
  }
  win::ScopedComInit com_;
};

std::wstring wmodeOf(const HostWindow& window) {
  auto flash = window.control();
  if (!flash) return L"<no control>";
  BSTR mode = nullptr;
  flash->get_WMode(&mode);
  std::wstring text = mode ? mode : L"";
  ::SysFreeString(mode);
  return text;
}

ControlHost* hostObject(HWND host) {
  void* object = nullptr;
  ::SendMessageW(host, ::RegisterWindowMessageA(protocol::kGetObjectPointerMessage), 0,
                 reinterpret_cast<LPARAM>(&object));
  return static_cast<ControlHost*>(object);
}

std::vector<UINT> codesOf(const std::vector<Notification>& notifications) {
  std::vector<UINT> codes;
  for (const Notification& n : notifications) codes.push_back(n.code);
  return codes;
}

// A library whose DllGetClassObject is missing or fails: its hosts have no control.
std::unique_ptr<PlayerLibrary> libraryWithoutControl(bool exportFactory) {
  PeBuilder builder;
  // mov eax, E_FAIL; ret 12
  const std::uint32_t failing = builder.add({0xB8, 0x05, 0x40, 0x00, 0x80, 0xC2, 0x0C, 0x00});
  builder.addExport(exportFactory ? "DllGetClassObject" : "SomethingElse", failing);
  builder.addAddress(builder.add({0, 0, 0, 0}), failing);  // images without relocations cannot move
  const std::vector<std::uint8_t> image = builder.build();
  std::string error;
  auto library = PlayerLibrary::create(image.data(), image.size(), &error);
  EXPECT_TRUE(library) << error;
  return library;
}

TEST_F(ControlHostTest, WindowModeFollowsTheStyleBitAndLayeringAndOnlyWindowedControlsHaveAWindow) {
  struct Case {
    const char* name;
    DWORD style;
    DWORD exStyle;
    bool withParent;
    bool ansiClass;
    const wchar_t* wmode;
  };
  const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  const Case cases[] = {
      {"plain child", child, 0, true, false, L"Window"},
      {"plain child on the ANSI class", child, 0, true, true, L"Window"},
      {"child with style bit 1", child | protocol::kHostStyleTransparent, 0, true, false, L"Transparent"},
      {"layered top-level", WS_VISIBLE, WS_EX_LAYERED, false, false, L"Transparent"},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.style = c.style;
    options.exStyle = c.exStyle;
    options.withParent = c.withParent;
    options.ansiClass = c.ansiClass;
    HostWindow window(options);
    ASSERT_NE(window.host(), nullptr) << c.name;
    EXPECT_EQ(wmodeOf(window), c.wmode) << c.name;
    const HWND controlWindow = ::GetWindow(window.host(), GW_CHILD);
    const bool windowed = std::wstring(c.wmode) == L"Window";
    EXPECT_EQ(controlWindow != nullptr, windowed) << c.name;
    if (controlWindow) {
      // The subclassed window asks the host's style for DLGC_WANTALLKEYS.
      EXPECT_NE(::SendMessageW(controlWindow, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS) << c.name;
      ::SetWindowLongW(window.host(), GWL_STYLE,
                       ::GetWindowLongW(window.host(), GWL_STYLE) | protocol::kHostStyleWantAllKeys);
      EXPECT_EQ(::SendMessageW(controlWindow, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS) << c.name;
      EXPECT_EQ(::SendMessageW(window.host(), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS) << c.name;
    }
  }
}

TEST_F(ControlHostTest, AHostWithoutControlAnswersEveryControlMessageAsFailed) {
  for (const bool exportFactory : {false, true}) {
    SCOPED_TRACE(exportFactory ? "failing DllGetClassObject" : "no DllGetClassObject");
    auto library = libraryWithoutControl(exportFactory);
    ASSERT_TRUE(library);
    HostOptions options;
    options.library = library.get();
    {
      HostWindow window(options);
      ASSERT_NE(window.host(), nullptr);
      void* object = reinterpret_cast<void*>(1);
      EXPECT_EQ(window.queryInterface(IID_IUnknown, &object), E_POINTER);

      const char bytes[] = "FWS";
      protocol::MemoryMovieBlock movie = {bytes, sizeof bytes};
      EXPECT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_LOAD_MOVIE_FROM_MEMORY, 0,
                               reinterpret_cast<LPARAM>(&movie)), 0);
      IStream* stream = nullptr;
      EXPECT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_LOAD_MOVIE_USING_STREAM, 0,
                               reinterpret_cast<LPARAM>(&stream)), 0);
      EXPECT_EQ(stream, nullptr);

      // With no view object the host paints its fallback colour, red.
      ::RedrawWindow(window.host(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      pumpFor(100);
      EXPECT_EQ(screenPixelWhen(window.host(), {100, 80}, 0xFF0000), 0xFF0000);
    }
  }
}

TEST_F(ControlHostTest, AWindowedHostShowsItsMovieOnScreenWhicheverWayTheMovieArrives) {
  MovieSource source;
  source.background = 0x3366CC;
  source.script = filledRectangle(1, 0, 0, 50, 40, 0x00FF00);
  const std::vector<std::uint8_t> movie = compileMovie(source);
  enum class Way { File, Memory, MemoryToLevel0, Stream };
  const std::pair<Way, const char*> ways[] = {{Way::File, "file"},
                                              {Way::Memory, "memory"},
                                              {Way::MemoryToLevel0, "memory to level 0"},
                                              {Way::Stream, "stream"}};
  for (const auto& [way, name] : ways) {
    HostWindow window;
    ASSERT_TRUE(window.control()) << name << ": " << window.problem();
    switch (way) {
      case Way::File:
        ASSERT_TRUE(window.playFile(movie)) << name;
        break;
      case Way::Memory:
        ASSERT_TRUE(window.playMemory(movie)) << name;
        break;
      case Way::MemoryToLevel0: {
        protocol::MemoryMovieToLayerBlock block = {0, movie.data(), static_cast<DWORD>(movie.size())};
        ASSERT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_LOAD_MOVIE_FROM_MEMORY_TO_LAYER, 0,
                                 reinterpret_cast<LPARAM>(&block)), 1) << name;
        break;
      }
      case Way::Stream: {
        IStream* stream = nullptr;
        ASSERT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_LOAD_MOVIE_USING_STREAM, 0,
                                 reinterpret_cast<LPARAM>(&stream)), 1) << name;
        ASSERT_NE(stream, nullptr) << name;
        ULONG written = 0;
        EXPECT_EQ(stream->Write(movie.data(), static_cast<ULONG>(movie.size()), &written), S_OK) << name;
        stream->Release();
        break;
      }
    }
    // Stage 200 x 160 in a 200 x 160 host: no scaling.
    EXPECT_TRUE(pumpUntil([&] { return screenPixel(window.host(), {150, 120}) == 0x3366CC; }))
        << name << ": " << std::hex << screenPixel(window.host(), {150, 120});
    EXPECT_EQ(screenPixelWhen(window.host(), {20, 20}, 0x00FF00), 0x00FF00) << name;
  }
}

// A popup menu open on this thread is recorded and closed (the menu loop dispatches timers).
bool menuSeen = false;
void CALLBACK closeOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND menu = ::FindWindowW(L"#32768", nullptr); menu && ::IsWindowVisible(menu)) {
    menuSeen = true;
    ::EndMenu();
  }
}

TEST_F(ControlHostTest, ContextMenuFlagDecidesWhetherARightClickOnTheMovieReachesTheControl) {
  MovieSource source;
  source.script = filledRectangle(1, 0, 0, 200, 160, 0xFF0000);
  const std::vector<std::uint8_t> movie = compileMovie(source);
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, &closeOpenMenu);
  for (const bool windowless : {true, false}) {
    HostOptions options;
    if (windowless) options.style |= protocol::kHostStyleTransparent;
    HostWindow window(options);
    ASSERT_TRUE(window.playFile(movie)) << window.problem();
    // A windowless movie is clicked through the host, a windowed one in its own window.
    const HWND target = windowless ? window.host() : ::GetWindow(window.host(), GW_CHILD);
    ASSERT_NE(target, nullptr);
    for (const WORD flag : {WORD{0}, WORD{1}, WORD{0}}) {
      SCOPED_TRACE(testing::Message() << (windowless ? "windowless" : "windowed") << ", flag " << flag);
      menuSeen = false;
      ASSERT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_PUT_CONTEXT_MENU, 0, flag), 1);
      WORD readBack = 0xFFFF;
      ::SendMessageW(window.host(), protocol::DEF_MSG_GET_CONTEXT_MENU, 0, reinterpret_cast<LPARAM>(&readBack));
      EXPECT_EQ(readBack, flag);
      const LPARAM point = MAKELPARAM(100, 80);
      ::SendMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, point);
      ::SendMessageW(target, WM_RBUTTONUP, 0, point);
      pumpFor(100);
      EXPECT_EQ(menuSeen, flag != 0);
    }
  }
  ::KillTimer(nullptr, timer);
}

TEST_F(ControlHostTest, OpacityIsStoredAsOneByte) {
  HostWindow window;
  DWORD opacity = 0;
  ::SendMessageW(window.host(), protocol::DEF_MSG_GET_OPACITY, 0, reinterpret_cast<LPARAM>(&opacity));
  EXPECT_EQ(opacity, 255u) << "default";
  for (const LPARAM value : {LPARAM{0}, LPARAM{128}, LPARAM{0x1FF}}) {
    EXPECT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_PUT_OPACITY, 0, value), 1);
    opacity = 0xDEADBEEF;
    EXPECT_EQ(::SendMessageW(window.host(), protocol::DEF_MSG_GET_OPACITY, 0, reinterpret_cast<LPARAM>(&opacity)), 1);
    EXPECT_EQ(opacity, static_cast<DWORD>(value & 0xFF)) << "put " << value;
  }
}

TEST_F(ControlHostTest, ResizingTheHostMovesTheControlWithIt) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "windowless" : "windowed");
    HostOptions options;
    if (transparent) options.style |= protocol::kHostStyleTransparent;
    HostWindow window(options);
    ASSERT_TRUE(window.control()) << window.problem();
    window.notifications().clear();
    ::SetWindowPos(window.host(), nullptr, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpFor(50);
    // The control is told its new size in HIMETRIC (0.01 mm) at the screen's resolution.
    win::ComPtr<IOleObject> object;
    ASSERT_EQ(window.queryInterface(IID_IOleObject, reinterpret_cast<void**>(object.GetAddressOf())), S_OK);
    SIZEL extent = {};
    ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    HDC screen = ::GetDC(nullptr);
    const SIZEL expected = {::MulDiv(120, 2540, ::GetDeviceCaps(screen, LOGPIXELSX)),
                            ::MulDiv(90, 2540, ::GetDeviceCaps(screen, LOGPIXELSY))};
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(extent.cx, expected.cx);
    EXPECT_EQ(extent.cy, expected.cy);
    if (!transparent) {
      RECT client = {};
      ::GetClientRect(::GetWindow(window.host(), GW_CHILD), &client);
      EXPECT_EQ(client.right, 120);
      EXPECT_EQ(client.bottom, 90);
    } else {
      // The windowless control invalidates its new rectangle through the site.
      bool updated = false;
      for (const Notification& n : window.notifications()) {
        if (n.code == protocol::DEF_NOTIFY_UPDATE_RECT && n.rect.right == 120 && n.rect.bottom == 90) updated = true;
      }
      EXPECT_TRUE(updated);
    }
  }
}

TEST_F(ControlHostTest, KeysReachAFocusedWindowlessMovieAndTheMenuKeyOnlyWithTheContextMenuFlag) {
  HostOptions options;
  options.style |= protocol::kHostStyleTransparent;
  HostWindow window(options);
  MovieSource source;
  source.script =
      "var keys = new Object();\n"
      "keys.onKeyDown = function() { fscommand('key', String(Key.getCode())); };\n"
      "Key.addListener(keys);\n";
  ASSERT_TRUE(window.playFile(compileMovie(source))) << window.problem();
  const auto keysSeen = [&] {
    std::vector<std::wstring> keys;
    for (const Notification& n : window.notifications()) {
      if (n.code == protocol::DEF_NOTIFY_FSCOMMAND_W && n.text == L"key") keys.push_back(n.text2);
    }
    return keys;
  };
  const auto press = [&](WPARAM key) {
    ::SendMessageW(window.host(), WM_KEYDOWN, key, 1);
    ::SendMessageW(window.host(), WM_KEYUP, key, 0xC0000001);
  };
  press('A');
  EXPECT_TRUE(keysSeen().empty()) << "before the host has the focus";
  ::SendMessageW(window.host(), WM_SETFOCUS, 0, 0);
  press('A');
  press(VK_APPS);
  ::SendMessageW(window.host(), protocol::DEF_MSG_PUT_CONTEXT_MENU, 0, 1);
  press(VK_APPS);
  EXPECT_EQ(keysSeen(), (std::vector<std::wstring>{L"65", L"93"}));
}

TEST_F(ControlHostTest, WindowlessMouseInputReachesTheMovieOnlyWhereItPaintsOrWhileCaptured) {
  HostOptions options;
  options.style |= protocol::kHostStyleTransparent;
  HostWindow window(options);
  MovieSource source;
  source.script = filledRectangle(1, 0, 0, 100, 160, 0x00FF00) +
                  "var mouse = new Object();\n"
                  "mouse.onMouseDown = function() { fscommand('down', String(_xmouse)); };\n"
                  "mouse.onMouseUp = function() { fscommand('up', String(_xmouse)); };\n"
                  "Mouse.addListener(mouse);\n";
  ASSERT_TRUE(window.playFile(compileMovie(source))) << window.problem();
  const auto events = [&] {
    std::vector<std::wstring> seen;
    for (const Notification& n : window.notifications()) {
      if (n.code == protocol::DEF_NOTIFY_FSCOMMAND_W) seen.push_back(n.text + L" " + n.text2);
    }
    return seen;
  };
  // Outside the painted half nothing reaches the movie.
  ::SendMessageW(window.host(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 80));
  ::SendMessageW(window.host(), WM_LBUTTONUP, 0, MAKELPARAM(150, 80));
  EXPECT_TRUE(events().empty());
  // Pressed on the movie, the control captures the mouse: the release outside still reaches it.
  ::SendMessageW(window.host(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 80));
  EXPECT_EQ(::GetCapture(), window.host());
  ::SendMessageW(window.host(), WM_LBUTTONUP, 0, MAKELPARAM(150, 80));
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(events(), (std::vector<std::wstring>{L"down 20", L"up 150"}));
}

TEST_F(ControlHostTest, TheWindowlessSiteHandsOutOneDcAtATime) {
  HostOptions options;
  options.style |= protocol::kHostStyleTransparent;
  HostWindow window(options);
  auto* site = static_cast<IOleInPlaceSiteWindowless*>(hostObject(window.host()));
  ASSERT_NE(site, nullptr) << window.problem();
  struct Case {
    const char* name;
    DWORD flags;
    bool offscreen;
  };
  const Case cases[] = {{"window DC", 0, false},
                        {"offscreen", OLEDC_OFFSCREEN, true},
                        {"offscreen with background", OLEDC_OFFSCREEN | OLEDC_PAINTBKGND, true}};
  for (const Case& c : cases) {
    HDC dc = nullptr;
    ASSERT_EQ(site->GetDC(nullptr, c.flags, &dc), S_OK) << c.name;
    ASSERT_NE(dc, nullptr) << c.name;
    HDC second = nullptr;
    EXPECT_EQ(site->GetDC(nullptr, 0, &second), E_FAIL) << c.name;
    EXPECT_EQ(::GetObjectType(dc), static_cast<DWORD>(c.offscreen ? OBJ_MEMDC : OBJ_DC)) << c.name;
    if (c.flags & OLEDC_PAINTBKGND) {
      EXPECT_EQ(::GetPixel(dc, 5, 5), ::GetSysColor(COLOR_WINDOW)) << c.name;
    }
    EXPECT_EQ(site->ReleaseDC(dc), S_OK) << c.name;
    EXPECT_NE(site->ReleaseDC(dc), S_OK) << c.name << ": released twice";
  }
}

// --- Notifications ---

// Raises an event on the host's sink as the control would.
HRESULT raiseEvent(HWND host, DISPID dispid, std::vector<VARIANT> reversedArguments) {
  ControlHost* object = hostObject(host);
  if (object == nullptr) return E_POINTER;
  DISPPARAMS params = {reversedArguments.data(), nullptr, static_cast<UINT>(reversedArguments.size()), 0};
  return static_cast<IDispatch*>(object)->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                                                 nullptr);
}

VARIANT bstrArgument(BSTR text) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

TEST_F(ControlHostTest, EventsReachTheParentThenTheListenerInOrderWithNullTextsEmpty) {
  HostWindow window;
  ListenerRecorder listener;
  std::vector<std::string> order;
  window.onNotify = [&](NMHDR* record) { order.push_back("parent " + std::to_string(record->code)); };
  listener.onRecord = [&](NMHDR* record) { order.push_back("listener " + std::to_string(record->code)); };
  auto block = listener.block();
  const UINT setListener = ::RegisterWindowMessageA(protocol::kSetEventListenerMessage);
  ASSERT_EQ(::SendMessageW(window.host(), setListener, 0, reinterpret_cast<LPARAM>(&block)), 1);
  window.notifications().clear();

  BSTR command = ::SysAllocString(L"quit");
  EXPECT_EQ(raiseEvent(window.host(), control::kDispidFSCommand, {bstrArgument(nullptr), bstrArgument(command)}),
            S_OK);
  ::SysFreeString(command);
  const std::vector<std::string> expected = {"parent 4861", "listener 4861", "parent 4862", "listener 4862"};
  EXPECT_EQ(order, expected);
  for (const auto* received : {&window.notifications(), &listener.received}) {
    ASSERT_EQ(received->size(), 2u);
    for (const Notification& n : *received) {
      EXPECT_EQ(n.from, window.host());
      EXPECT_EQ(n.id, 42u);
      EXPECT_EQ(n.text, L"quit") << n.code;
      EXPECT_EQ(n.text2, L"") << n.code;
      EXPECT_FALSE(n.textWasNull) << n.code;
    }
  }

  // Unknown members and ambient properties are refused and raise nothing.
  order.clear();
  for (const DISPID dispid : {DISPID{12345}, DISPID{DISPID_AMBIENT_USERMODE}}) {
    EXPECT_EQ(raiseEvent(window.host(), dispid, {}), DISP_E_MEMBERNOTFOUND) << dispid;
  }
  UINT count = 7;
  EXPECT_EQ(static_cast<IDispatch*>(hostObject(window.host()))->GetTypeInfoCount(&count), E_FAIL);
  EXPECT_TRUE(order.empty());

  // Without a listener the parent is still told.
  protocol::EventListenerBlock none = {nullptr, nullptr};
  ::SendMessageW(window.host(), setListener, 0, reinterpret_cast<LPARAM>(&none));
  VARIANT percent;
  ::VariantInit(&percent);
  percent.vt = VT_I4;
  percent.lVal = 55;
  EXPECT_EQ(raiseEvent(window.host(), control::kDispidOnProgress, {percent}), S_OK);
  EXPECT_EQ(order, std::vector<std::string>{"parent 4863"});
  EXPECT_EQ(window.notifications().back().value, 55);
}

TEST_F(ControlHostTest, AHostWithoutParentStillCallsTheListener) {
  HostOptions options;
  options.withParent = false;
  HostWindow window(options);
  ASSERT_NE(window.host(), nullptr);
  ListenerRecorder listener;
  auto block = listener.block();
  ::SendMessageW(window.host(), ::RegisterWindowMessageA(protocol::kSetEventListenerMessage), 0,
                 reinterpret_cast<LPARAM>(&block));
  BSTR request = ::SysAllocString(L"<invoke name=\"x\"/>");
  EXPECT_EQ(raiseEvent(window.host(), control::kDispidFlashCall, {bstrArgument(request)}), S_OK);
  ::SysFreeString(request);
  ASSERT_EQ(codesOf(listener.received),
            (std::vector<UINT>{protocol::DEF_NOTIFY_FLASH_CALL_W, protocol::DEF_NOTIFY_FLASH_CALL_A}));
  EXPECT_EQ(listener.received[1].text, L"<invoke name=\"x\"/>");
}

TEST_F(ControlHostTest, AResourceRequestCarriesTheHandledValueThroughItsFourNotifications) {
  struct Case {
    const char* name;
    UINT handledAt;  // the notification whose receiver sets handled; 0 for none
    BOOL expected;
  };
  const Case cases[] = {
      {"nobody answers", 0, FALSE},
      {"answered at _EX_A", protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_A, TRUE},
      {"answered at _EX_W", protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_W, TRUE},
  };
  HostWindow window;
  const UINT requestMessage = ::RegisterWindowMessageA(protocol::kCallLoadExternalResourceMessage);
  for (const Case& c : cases) {
    window.notifications().clear();
    window.onNotify = [&](NMHDR* record) {
      if (record->code == c.handledAt) {
        reinterpret_cast<protocol::LoadResourceExNotification<char>*>(record)->handled = TRUE;
      }
    };
    protocol::ResourceRequest request = {::SysAllocString(L"sub/file.txt"), nullptr, nullptr, FALSE};
    EXPECT_EQ(::SendMessageW(window.host(), requestMessage, 0, reinterpret_cast<LPARAM>(&request)), 1) << c.name;
    EXPECT_EQ(request.handled, c.expected) << c.name;
    const auto& received = window.notifications();
    ASSERT_EQ(codesOf(received),
              (std::vector<UINT>{protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_A,
                                 protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_A,
                                 protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_W,
                                 protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_W}))
        << c.name;
    for (const Notification& n : received) EXPECT_EQ(n.text, L"sub/file.txt") << c.name << " " << n.code;
    // _EX_W starts from the answer given at _EX_A.
    EXPECT_EQ(received[3].handled, c.handledAt == protocol::DEF_NOTIFY_LOAD_EXTERNAL_RESOURCE_EX_A) << c.name;
    ::SysFreeString(request.url);
    ::CoTaskMemFree(request.ansiUrl);
  }
}

TEST_F(ControlHostTest, AMovieCallingItsHostGetsTheAnswerTheParentGives) {
  HostWindow window;
  window.onNotify = [&](NMHDR* record) {
    if (record->code != protocol::DEF_NOTIFY_FLASH_CALL_W) return;
    protocol::SetReturnValueBlock<wchar_t> reply = {L"<string>pong</string>", E_FAIL};
    ::SendMessageW(window.host(), protocol::DEF_MSG_SET_RETURN_VALUE_W, 0, reinterpret_cast<LPARAM>(&reply));
  };
  MovieSource source;
  source.script =
      "var answer = flash.external.ExternalInterface.call('ask', 1);\n"
      "fscommand('answer', answer);\n";
  ASSERT_TRUE(window.playFile(compileMovie(source))) << window.problem();
  const auto answered = [&] {
    for (const Notification& n : window.notifications()) {
      if (n.code == protocol::DEF_NOTIFY_FSCOMMAND_W && n.text == L"answer") return true;
    }
    return false;
  };
  ASSERT_TRUE(pumpUntil(answered));
  std::vector<std::wstring> calls, answers;
  for (const Notification& n : window.notifications()) {
    if (n.code == protocol::DEF_NOTIFY_FLASH_CALL_A) calls.push_back(n.text);
    if (n.code == protocol::DEF_NOTIFY_FSCOMMAND_A) answers.push_back(n.text2);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(L"<invoke name=\"ask\""), std::wstring::npos) << calls[0];
  EXPECT_EQ(answers, std::vector<std::wstring>{L"pong"});
}

TEST_F(ControlHostTest, DestroyingTheHostReleasesTheControl) {
  using CanUnload = HRESULT(STDAPICALLTYPE*)();
  const auto canUnload = reinterpret_cast<CanUnload>(
      reinterpret_cast<void*>(sharedPlayerLibrary()->getProcAddress("DllCanUnloadNow")));
  ASSERT_NE(canUnload, nullptr);
  ASSERT_EQ(canUnload(), S_OK) << "a control of an earlier test is still alive";
  struct Case {
    const char* name;
    DWORD extraStyle;
    bool insideNotification;  // the parent destroys the host while handling its FSCommand
  };
  const Case cases[] = {{"windowed", 0, false},
                        {"windowless", protocol::kHostStyleTransparent, false},
                        {"windowed, from its notification", 0, true}};
  MovieSource source;
  source.script = "fscommand('quit', '');\n";
  const std::vector<std::uint8_t> movie = compileMovie(source);
  for (const Case& c : cases) {
    HostOptions options;
    options.style |= c.extraStyle;
    HostWindow window(options);
    ASSERT_TRUE(window.control()) << c.name << ": " << window.problem();
    EXPECT_EQ(canUnload(), S_FALSE) << c.name;
    if (c.insideNotification) {
      window.onNotify = [&](NMHDR* record) {
        if (record->code == protocol::DEF_NOTIFY_FSCOMMAND_W) window.destroyHost();
      };
      protocol::MemoryMovieBlock block = {movie.data(), static_cast<DWORD>(movie.size())};
      ::SendMessageW(window.host(), protocol::DEF_MSG_LOAD_MOVIE_FROM_MEMORY, 0, reinterpret_cast<LPARAM>(&block));
      EXPECT_TRUE(pumpUntil([&] { return window.host() == nullptr; })) << c.name;
    } else {
      ASSERT_TRUE(window.playMemory(movie)) << c.name;
      window.destroyHost();
    }
    pumpFor(50);
    EXPECT_EQ(canUnload(), S_OK) << c.name;
  }
}

}  // namespace
}  // namespace kov::test
