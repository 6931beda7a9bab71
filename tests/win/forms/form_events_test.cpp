// Form events under Wine: window messages to the form window and the form interface's window
// state operations, read back as the calls the form's control received (its trace).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "forms/control_subclass.h"
#include "host_fixture.h"
#include "temp_directory.h"
#include "trace_reader.h"

namespace kov::test {
namespace {

const std::string kField = "!}}v{}!";

std::string call(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? kField : "") + fields[i];
  return text;
}

std::string record(const std::string& type, const std::string& parameters) {
  return call({"kov.__dispatchEvent", type, "Application", "", parameters});
}

std::string firstField(const std::string& text) { return text.substr(0, text.find(kField)); }

// Hiding or closing a window moves activation and focus as the window manager decides.
std::vector<std::string> withoutFocusEvents(const std::vector<std::string>& texts) {
  std::vector<std::string> kept;
  for (const std::string& text : texts) {
    if (text.find("ChangeFocus") == std::string::npos) kept.push_back(text);
  }
  return kept;
}

class FormEventsTest : public FormTest {
 protected:
  void SetUp() override {
    ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", folder_.file(L"trace.jsonl").c_str());
    FormTest::SetUp();
  }
  void TearDown() override { ::SetEnvironmentVariableW(L"KOV_PLAYER_TRACE", nullptr); }

  // A visible resizable form named `name`, its events counted from now on.
  std::unique_ptr<forms::Form> eventForm(std::int32_t id, const wchar_t* name) {
    FormSettings settings = formSettings();
    settings.maximizeButton = true;
    settings.minimizeButton = true;
    auto form = createForm(settings, id);
    if (form) {
      form->name = name;
      markEvents();
    }
    return form;
  }

  void markEvents() { mark_ = received(0).size(); }

  // Every text the movie received since the mark: call-variable values and CallFunction requests.
  std::vector<std::string> events() { return received(mark_); }

  // The direct-call handlers among events(), restricted to `names`.
  std::vector<std::string> handlers(const std::vector<std::string>& names) {
    std::vector<std::string> picked;
    for (const std::string& text : events()) {
      const std::string handler = firstField(text);
      for (const std::string& name : names) {
        if (handler == name) picked.push_back(handler);
      }
    }
    return picked;
  }

 private:
  std::vector<std::string> received(std::size_t from) {
    std::vector<std::string> texts;
    for (const TraceEntry& entry : readTrace(folder_.file(L"trace.jsonl"))) {
      if (entry.kind != "call") continue;
      if (entry.name == "SetVariable" && entry.args.size() == 2 && entry.args[0] == "kov.__callFunction") {
        texts.push_back(entry.args[1]);
      } else if (entry.name == "CallFunction" && entry.args.size() == 1) {
        texts.push_back(entry.args[0]);
      }
    }
    if (from > texts.size()) from = texts.size();
    return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(from), texts.end());
  }

  TempDirectory folder_{L"kov-form-events"};
  std::size_t mark_ = 0;
};

// A drop of `paths` as the shell hands it to WM_DROPFILES; the receiver frees it with DragFinish.
HDROP dropOf(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST_F(FormEventsTest, WindowMessagesReachTheMovieAsEventTexts) {
  const std::string appExit = call({"onAppExit", "true"});
  const std::string appExitRecord = record("AppExit", "status<{x}>true");
  const std::string formClose = call({"onFormClose", "true"});
  const std::string formCloseRecord = record("FormClose", "status<{x}>true");
  struct Row {
    const char* name;
    std::int32_t id;
    std::function<void(forms::Form&)> setUp;
    UINT message;
    std::function<WPARAM(forms::Form&)> wParam;
    std::function<LPARAM(forms::Form&)> lParam;
    std::vector<std::string> expected;
    bool visibleAfter;
    int closeCalls;
  };
  const auto none = [](forms::Form&) {};
  const auto zero = [](forms::Form&) -> WPARAM { return 0; };
  const auto zeroL = [](forms::Form&) -> LPARAM { return 0; };
  const auto value = [](WPARAM v) { return [v](forms::Form&) { return v; }; };
  const Row rows[] = {
      {"application activated", 0, none, WM_ACTIVATEAPP, value(1), zeroL,
       {call({"onAppChangeFocus", "true"}), record("AppChangeFocus", "status<{x}>true")}, true, 0},
      {"application deactivated", 0, none, WM_ACTIVATEAPP, value(0), zeroL,
       {call({"onAppChangeFocus", "false"}), record("AppChangeFocus", "status<{x}>false")}, true, 0},
      {"ExternalInterface mode: the callback as XML, the record through the variable", 0,
       [](forms::Form& form) { form.usesExternalInterface = true; }, WM_ACTIVATEAPP, value(1), zeroL,
       {"<invoke name=\"KOVAS3EVENTCALLBACK\"><arguments><string>onAppChangeFocus!}}v{}!true</string></arguments>"
        "</invoke>",
        record("AppChangeFocus", "status<{x}>true")},
       true, 0},
      {"focus gained", 2, none, WM_SETFOCUS, zero, zeroL,
       {call({"onFormChangeFocus", "f2", "true"}), record("FormChangeFocus", "status<{x}>true")}, true, 0},
      {"focus lost to another window", 2, none, WM_KILLFOCUS, zero, zeroL,
       {call({"onFormChangeFocus", "f2", "false"}), record("FormChangeFocus", "status<{x}>false")}, true, 0},
      {"focus moving to the control host", 2, none, WM_KILLFOCUS,
       [](forms::Form& form) { return reinterpret_cast<WPARAM>(form.host); }, zeroL, {}, true, 0},
      {"Alt+F4 with the exit handler", 0, [](forms::Form& form) { form.enableExitHandler(); }, WM_SYSKEYDOWN,
       value(VK_F4), zeroL, {appExit, appExitRecord}, true, 0},
      {"Alt+F4 when it closes", 0, [](forms::Form& form) { form.altF4Closes = true; }, WM_SYSKEYDOWN, value(VK_F4),
       zeroL, {}, true, 1},
      {"Alt+F4 alone never closes", 0, none, WM_SYSKEYDOWN, value(VK_F4), zeroL, {}, true, 0},
      {"close of the main form with the exit handler", 0, [](forms::Form& form) { form.enableExitHandler(); },
       WM_CLOSE, zero, zeroL, {appExit, appExitRecord, formClose, formCloseRecord}, true, 0},
      {"close of a child form with the exit handler", 3, [](forms::Form& form) { form.enableExitHandler(); },
       WM_CLOSE, zero, zeroL, {formClose, formCloseRecord}, true, 0},
      {"close of the main form without the exit handler takes its close path", 0, none, WM_CLOSE, zero, zeroL, {},
       true, 1},
      {"close button of a child form hides it", 3, none, WM_CLOSE, zero, zeroL, {}, false, 0},
      {"Esc on a child form hides it", 3, [](forms::Form& form) { form.escapeCloses = true; }, WM_KEYDOWN,
       value(VK_ESCAPE), zeroL, {}, false, 0},
      {"drop of two files", 0, none, WM_DROPFILES,
       [](forms::Form&) { return reinterpret_cast<WPARAM>(dropOf({L"C:\\a", L"C:\\b"})); }, zeroL,
       {call({"onDragDrop", "C:\\a|C:\\b"}), record("DragDrop", "files<{x}>[\"C:\\\\a\",\"C:\\\\b\"]")}, true, 0},
      {"border drag in progress", 2, none, WM_SIZING, zero, zeroL,
       {call({"onFormReposition", "f2", "60", "80"}), record("FormReposition", "formname<{x}>f2<{!x!}>x<{x}>60<{!x!}>y<{x}>80")},
       true, 0},
  };
  for (const Row& row : rows) {
    auto form = eventForm(row.id, row.id == 0 ? L"main" : L"f2");
    ASSERT_TRUE(form) << row.name;
    int closeCalls = 0;
    form->closeHandler = [&](forms::Form&) { ++closeCalls; };
    row.setUp(*form);
    ::SendMessageW(form->window, row.message, row.wParam(*form), row.lParam(*form));
    const bool focusMessage = row.message == WM_ACTIVATEAPP || row.message == WM_SETFOCUS || row.message == WM_KILLFOCUS;
    EXPECT_EQ(focusMessage ? events() : withoutFocusEvents(events()), row.expected) << row.name;
    EXPECT_EQ(::IsWindowVisible(form->window) != 0, row.visibleAfter) << row.name;
    EXPECT_EQ(closeCalls, row.closeCalls) << row.name;
  }
}

TEST_F(FormEventsTest, EdgeHitsFollowTheWorkArea) {
  RECT work = {};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  auto form = eventForm(2, L"f2");
  ASSERT_TRUE(form);
  const std::vector<std::string> edges = {"onLeftHit", "onRightHit", "onTopHit", "onBottomHit"};
  struct Row {
    const char* name;
    int left, top;
    std::vector<std::string> expected;
  };
  const RECT outer = windowRect(form->window);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const Row rows[] = {
      {"inside", work.left + 40, work.top + 40, {}},
      {"left and top edges", work.left, work.top, {"onLeftHit", "onTopHit"}},
      {"beyond the right and bottom", work.right - width + 5, work.bottom - height + 5, {"onRightHit", "onBottomHit"}},
  };
  for (const Row& row : rows) {
    ::SetWindowPos(form->window, nullptr, row.left, row.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    markEvents();
    WINDOWPOS position = {form->window, nullptr, row.left, row.top, width, height,
                          SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE};
    ::SendMessageW(form->window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    EXPECT_EQ(handlers(edges), row.expected) << row.name;
    if (!row.expected.empty()) {
      EXPECT_EQ(events()[1], record(row.expected[0].substr(2), "status<{x}>true")) << row.name;
      EXPECT_EQ(events()[0], call({row.expected[0], "0", "1"})) << row.name;
    }
  }
}

TEST_F(FormEventsTest, WindowStateChangesRaiseTheirEventsInOrder) {
  const std::vector<std::string> sizeEvents = {"onFormMaximize", "onFormMinimize", "onFormRestore",
                                               "onFormResize",   "onAppMinimize",  "onAppRestore"};
  struct Row {
    const char* name;
    std::int32_t id;
    std::function<void(forms::Form&)> before;
    std::function<void(forms::Form&)> act;
    std::vector<std::string> expected;
  };
  const auto none = [](forms::Form&) {};
  const auto sysCommand = [](WPARAM command) {
    return [command](forms::Form& form) { ::SendMessageW(form.window, WM_SYSCOMMAND, command, 0); };
  };
  const Row rows[] = {
      {"maximize by the caption", 2, none, sysCommand(SC_MAXIMIZE),
       {"onFormMaximize", "onFormMaximize", "onFormResize"}},
      {"maximize through the form interface", 2, none, [](forms::Form& form) { form.maximize(); },
       {"onFormMaximize", "onFormResize", "onFormMaximize"}},
      {"minimize of a child form", 2, none, [](forms::Form& form) { form.minimize(); },
       {"onFormResize", "onFormMinimize"}},
      {"minimize of the main form", 0, none, [](forms::Form& form) { form.minimize(); },
       {"onFormResize", "onFormMinimize", "onAppMinimize"}},
      {"restore after minimize", 2, [](forms::Form& form) { form.minimize(); },
       [](forms::Form& form) { form.restore(); }, {"onFormRestore", "onFormResize", "onFormRestore"}},
      {"border resize", 2, none,
       [](forms::Form& form) {
         ::SetWindowPos(form.window, nullptr, 0, 0, 500, 420, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       {"onFormRestore", "onFormResize"}},
  };
  for (const Row& row : rows) {
    auto form = eventForm(row.id, row.id == 0 ? L"main" : L"f2");
    ASSERT_TRUE(form) << row.name;
    row.before(*form);
    markEvents();
    row.act(*form);
    EXPECT_EQ(handlers(sizeEvents), row.expected) << row.name;
    const std::vector<std::string> all = events();
    for (std::size_t i = 0; i + 1 < all.size(); i += 2) {
      EXPECT_EQ(all[i + 1].rfind("kov.__dispatchEvent" + kField + all[i].substr(2, all[i].find(kField) - 2) + kField, 0),
                0u)
          << row.name << ": the record follows its direct call at " << i;
    }
  }
}

TEST_F(FormEventsTest, SizeLimitsCorrectTheSizeWithoutResizeEventForTheRejectedSize) {
  auto form = eventForm(2, L"f2");
  ASSERT_TRUE(form);
  ::SetWindowPos(form->window, nullptr, 0, 0, 700, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  form->setSizeLimits(L"500", L"400", L"200", L"150");
  markEvents();
  ::SendMessageW(form->window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(684, 561));
  const RECT outer = windowRect(form->window);
  EXPECT_EQ(outer.right - outer.left, 500);
  EXPECT_EQ(outer.bottom - outer.top, 400);
  std::vector<std::string> resizes;
  for (const std::string& text : events()) {
    if (firstField(text) == "onFormResize") resizes.push_back(text);
  }
  ASSERT_EQ(resizes.size(), 1u) << "only the corrected size is reported";
  const RECT client = clientRect(form->window);
  EXPECT_EQ(resizes[0], call({"onFormResize", "f2", std::to_string(client.right), std::to_string(client.bottom),
                              "500", "400"}));
  EXPECT_EQ(handlers({"onFormRestore", "onFormResize"}),
            (std::vector<std::string>{"onFormRestore", "onFormRestore", "onFormResize"}))
      << "the rejected size's restore, then the corrected size's restore and resize";

  MINMAXINFO limits = {};
  ::SendMessageW(form->window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMaxTrackSize.x, 500);
  EXPECT_EQ(limits.ptMinTrackSize.y, 150);
}

TEST_F(FormEventsTest, ControlSubclassDragsTheFormAndReportsFocusLeavingTheForm) {
  struct Row {
    const char* name;
    std::uint32_t leftMode;
    bool dragAllowed;
    POINT moveBy;
  };
  const Row rows[] = {
      {"mode 2 starts dragging itself", 2, false, {20, 15}},
      {"mode 0 drags when dragging is allowed", 0, true, {20, 15}},
      {"mode 0 without permission does not drag", 0, false, {0, 0}},
      {"mode 1 never drags", 1, true, {0, 0}},
  };
  for (const Row& row : rows) {
    auto form = eventForm(2, L"f2");
    ASSERT_TRUE(form) << row.name;
    ASSERT_TRUE(forms::installControlSubclass(*form)) << row.name;
    form->leftButtonMode = row.leftMode;
    if (row.dragAllowed) form->beginDrag();
    const RECT before = windowRect(form->window);
    ::SendMessageW(form->host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(form->host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10 + row.moveBy.x, 10 + row.moveBy.y));
    ::SendMessageW(form->host, WM_LBUTTONUP, 0, MAKELPARAM(10 + row.moveBy.x, 10 + row.moveBy.y));
    ::ReleaseCapture();
    const RECT after = windowRect(form->window);
    EXPECT_EQ(after.left - before.left, row.moveBy.x) << row.name;
    EXPECT_EQ(after.top - before.top, row.moveBy.y) << row.name;
    EXPECT_EQ(form->dragging, 0) << row.name << ": the button up ends the drag";
    EXPECT_EQ(after.right - after.left, before.right - before.left) << row.name;
  }

  auto form = eventForm(2, L"f2");
  ASSERT_TRUE(form);
  ASSERT_TRUE(forms::installControlSubclass(*form));
  EXPECT_EQ(::SendMessageW(form->host, WM_ERASEBKGND, 0, 0), 1);
  std::vector<POINT> menus;
  form->contextMenu = [&](forms::Form&, POINT at) { menus.push_back(at); };
  for (const std::uint32_t mode : {0u, 1u, 2u}) {
    form->rightButtonMode = mode;
    ::SendMessageW(form->host, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    ::SendMessageW(form->host, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  }
  const RECT host = windowRect(form->host);
  ASSERT_EQ(menus.size(), 2u) << "right button up shows the context menu in modes 0 and 1, not 2";
  for (const POINT& at : menus) {
    EXPECT_EQ(at.x, host.left + 5);
    EXPECT_EQ(at.y, host.top + 6);
  }
  form->endDrag();
  ::SendMessageW(form->host, WM_KILLFOCUS, reinterpret_cast<WPARAM>(form->window), 0);
  EXPECT_EQ(events(), std::vector<std::string>{}) << "focus moving to the form window";
  ::SendMessageW(form->host, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(events(), (std::vector<std::string>{call({"onFormChangeFocus", "f2", "false"}),
                                                 record("FormChangeFocus", "status<{x}>false")}));
  markEvents();
  form->enableExitHandler();
  EXPECT_EQ(::SendMessageW(form->host, WM_SYSKEYDOWN, VK_F4, 0), 0);
  EXPECT_EQ(handlers({"onAppExit"}), std::vector<std::string>{"onAppExit"}) << "Alt+F4 in the control";
}

int parentMouseMoves = 0;
WNDPROC parentProcedure = nullptr;

LRESULT CALLBACK countingParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE && wParam == 0 && lParam == 0) ++parentMouseMoves;
  return ::CallWindowProcW(parentProcedure, window, message, wParam, lParam);
}

TEST_F(FormEventsTest, ScreenSaverInputReachesTheEmbeddingParentAndEscHidesAChild) {
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  parentProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingParent)));
  struct Row {
    const char* name;
    bool keyPressExits, mouseMoveExits;
    int expectedMoves;
  };
  const Row rows[] = {
      {"key press exits", true, false, 1},
      {"mouse move exits after moving in both directions", false, true, 1},
      {"neither", false, false, 0},
  };
  for (const Row& row : rows) {
    auto form = eventForm(3, L"f2");
    ASSERT_TRUE(form) << row.name;
    ASSERT_TRUE(forms::installControlSubclass(*form)) << row.name;
    form->embeddingParent = parent;
    form->keyPressExits = row.keyPressExits;
    form->mouseMoveExits = row.mouseMoveExits;
    parentMouseMoves = 0;
    ::SendMessageW(form->host, WM_KEYDOWN, 'A', 0);
    ::SetCursorPos(200, 200);
    ::SendMessageW(form->host, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    ::SetCursorPos(230, 240);
    ::SendMessageW(form->host, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(parentMouseMoves, row.expectedMoves) << row.name;
  }
  ::DestroyWindow(parent);

  auto child = eventForm(3, L"f2");
  ASSERT_TRUE(child);
  ASSERT_TRUE(forms::installControlSubclass(*child));
  ::SendMessageW(child->host, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(::IsWindowVisible(child->window)) << "Esc closes is off";
  child->escapeCloses = true;
  ::SendMessageW(child->host, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(::IsWindowVisible(child->window)) << "Esc in the control hides a child form";
}

TEST_F(FormEventsTest, PerPixelFormAndItsHostMoveTogether) {
  auto form = createForm(formSettings(3), 2);
  ASSERT_TRUE(form);
  form->name = L"f2";
  ASSERT_TRUE(forms::installControlSubclass(*form));
  struct Row {
    const char* name;
    HWND moved;
    POINT to;
  };
  const Row rows[] = {
      {"the form window moved", form->window, {150, 120}},
      {"the host moved", form->host, {90, 70}},
  };
  for (const Row& row : rows) {
    ::SetWindowPos(row.moved, nullptr, row.to.x, row.to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpFor(20);
    const RECT formRect = windowRect(form->window);
    const RECT hostRect = windowRect(form->host);
    EXPECT_EQ(formRect.left, row.to.x) << row.name;
    EXPECT_EQ(formRect.top, row.to.y) << row.name;
    EXPECT_EQ(hostRect.left, row.to.x) << row.name;
    EXPECT_EQ(hostRect.top, row.to.y) << row.name;
  }
}

}  // namespace
}  // namespace kov::test
