// Form windows made from settings, and the form interface's window operations.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "form_test_support.h"
#include "host_fixture.h"
#include "player/host_protocol.h"

namespace kov::test {
namespace {

using forms::Form;

TEST_F(FormTest, CreationGivesTheClientSizeStylesAndHostLayout) {
  struct Row {
    const char* name;
    std::function<void(FormSettings&)> edit;
    DWORD styleBits, absentStyleBits, exStyleBits;
    bool outerLarger;
    RECT host;  // in client coordinates
  };
  const Row rows[] = {
      {"standard", [](FormSettings&) {}, WS_CAPTION | WS_VISIBLE, WS_THICKFRAME, 0, true, {0, 0, 400, 300}},
      {"sizeabletool with buttons",
       [](FormSettings& s) {
         s.formStyle = 3;
         s.maximizeButton = s.systemMenu = true;
       },
       WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_SYSMENU, WS_MINIMIZEBOX, WS_EX_TOOLWINDOW, true, {0, 0, 400, 300}},
      {"noborder", [](FormSettings& s) { s.formStyle = 5; }, WS_POPUP, WS_CAPTION | WS_THICKFRAME, 0, false,
       {0, 0, 400, 300}},
      {"alpha-layered", [](FormSettings& s) { s.transparencyMode = 1; }, WS_CAPTION, 0, WS_EX_LAYERED, true,
       {0, 0, 400, 300}},
      {"fixed movie size centres the host",
       [](FormSettings& s) {
         s.fixedMovieSize = true;
         s.movieWidth = 200;
         s.movieHeight = 101;
       },
       WS_CAPTION, 0, 0, true, {100, 100, 300, 201}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FormSettings settings = formSettings();
    row.edit(settings);
    auto form = createForm(settings);
    ASSERT_TRUE(form);
    const RECT client = clientRect(form->window);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 300);
    const RECT outer = windowRect(form->window);
    EXPECT_EQ(outer.left, 60);
    EXPECT_EQ(outer.top, 80);
    EXPECT_EQ(outer.right - outer.left > 400 && outer.bottom - outer.top > 300, row.outerLarger);
    const LONG_PTR style = ::GetWindowLongPtrW(form->window, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(form->window, GWL_EXSTYLE);
    EXPECT_EQ(style & row.styleBits, static_cast<LONG_PTR>(row.styleBits));
    EXPECT_EQ(style & row.absentStyleBits, 0);
    EXPECT_EQ(exStyle & row.exStyleBits, static_cast<LONG_PTR>(row.exStyleBits));
    wchar_t className[64] = {};
    ::GetClassNameW(form->window, className, 64);
    EXPECT_STREQ(className, forms::kFormWindowClass);
    EXPECT_EQ(Form::fromWindow(form->window), form.get());

    ASSERT_NE(form->host, nullptr);
    EXPECT_EQ(::GetParent(form->host), form->window);
    RECT host = windowRect(form->host);
    ::MapWindowPoints(nullptr, form->window, reinterpret_cast<POINT*>(&host), 2);
    EXPECT_EQ(host.left, row.host.left);
    EXPECT_EQ(host.top, row.host.top);
    EXPECT_EQ(host.right, row.host.right);
    EXPECT_EQ(host.bottom, row.host.bottom);
  }
}

TEST_F(FormTest, EmbeddedAndFullScreenCreationModes) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  auto parent = createForm(formSettings());
  ASSERT_TRUE(parent);
  FormSettings settings = formSettings();
  settings.formStyle = 3;
  settings.transparencyMode = 1;

  Form embedded(*sharedPlayerLibrary(), instance, 0);
  ASSERT_TRUE(embedded.createWindow(instance, 5, 6, 120, 90, settings, parent->window, true, false));
  EXPECT_EQ(::GetParent(embedded.window), parent->window);
  EXPECT_EQ(::GetWindowLongPtrW(embedded.window, GWL_STYLE) & (WS_CHILD | WS_CAPTION | WS_THICKFRAME), WS_CHILD);
  EXPECT_FALSE(::GetWindowLongPtrW(embedded.window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  const RECT inside = clientRect(embedded.window);
  EXPECT_EQ(inside.right, 120);
  EXPECT_EQ(inside.bottom, 90);

  Form full(*sharedPlayerLibrary(), instance, 0);
  ASSERT_TRUE(full.createWindow(instance, 0, 0, 400, 300, settings, nullptr, false, true));
  EXPECT_EQ(::GetWindowLongPtrW(full.window, GWL_STYLE) & (WS_POPUP | WS_CAPTION), WS_POPUP);
  const RECT screen = windowRect(full.window);
  EXPECT_EQ(screen.right - screen.left, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen.bottom - screen.top, ::GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(clientRect(full.host).right, ::GetSystemMetrics(SM_CXSCREEN)) << "the host covers the screen";
}

TEST_F(FormTest, PerPixelTransparentFormOwnsALayeredTopLevelHost) {
  ASSERT_TRUE(player::PlayerLibrary::isTransparencySupported());
  FormSettings settings = formSettings(3);
  settings.opacity = 300;  // clamped to 255
  auto form = createForm(settings);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->perPixelTransparent);

  const LONG_PTR formStyle = ::GetWindowLongPtrW(form->window, GWL_STYLE);
  EXPECT_EQ(formStyle & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(::GetWindowLongPtrW(form->window, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(layeredAlpha(form->window), 0) << "the form window only carries the frame";
  const RECT outer = windowRect(form->window);
  EXPECT_EQ(outer.right - outer.left, 400) << "unadjusted size";

  ASSERT_NE(form->host, nullptr);
  EXPECT_EQ(::GetAncestor(form->host, GA_PARENT), ::GetDesktopWindow()) << "top-level host";
  EXPECT_EQ(::GetWindow(form->host, GW_OWNER), form->window);
  const LONG_PTR hostStyle = ::GetWindowLongPtrW(form->host, GWL_STYLE);
  EXPECT_TRUE(hostStyle & WS_POPUP);
  EXPECT_TRUE(hostStyle & player::kHostStyleTransparent);
  EXPECT_TRUE(hostStyle & WS_VISIBLE);
  EXPECT_TRUE(::GetWindowLongPtrW(form->host, GWL_EXSTYLE) & WS_EX_LAYERED);
  const RECT host = windowRect(form->host);
  EXPECT_EQ(host.left, 60);
  EXPECT_EQ(host.right - host.left, 400);

  DWORD opacity = 0;
  ::SendMessageW(form->host, player::DEF_MSG_GET_OPACITY, 0, reinterpret_cast<LPARAM>(&opacity));
  EXPECT_EQ(opacity, 255u);
  EXPECT_EQ(form->setAlpha(L"300"), 1);
  ::SendMessageW(form->host, player::DEF_MSG_GET_OPACITY, 0, reinterpret_cast<LPARAM>(&opacity));
  EXPECT_EQ(opacity, 44u) << "the host's opacity message gets the low 8 bits";
}

TEST_F(FormTest, PerPixelMainFormShowsItsSplashBeforeTheHost) {
  for (std::int32_t id : {0, 1}) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    Form form(*sharedPlayerLibrary(), instance, id);
    int calls = 0;
    bool hostVisibleThen = true;
    form.showSplash = [&](Form& f) {
      ++calls;
      hostVisibleThen = f.host != nullptr && ::IsWindowVisible(f.host);
    };
    ASSERT_TRUE(form.createWindow(instance, 60, 80, 200, 100, formSettings(3), nullptr, false, false)) << id;
    EXPECT_EQ(calls, id == 0 ? 1 : 0) << "form " << id;
    if (id == 0) {
      EXPECT_FALSE(hostVisibleThen);
    }
    EXPECT_TRUE(::IsWindowVisible(form.host)) << "form " << id;
  }
}

TEST_F(FormTest, SetAlphaAppliesTheLowEightBits) {
  struct Row {
    const wchar_t* value;
    int alpha;
  };
  const Row rows[] = {{L"300", 44}, {L"128", 128}, {L"-1", 255}, {L"0", 0}, {L" 77x", 77}};
  for (std::uint32_t mode : {0u, 1u}) {
    auto form = createForm(formSettings(mode));
    ASSERT_TRUE(form);
    for (const Row& row : rows) {
      EXPECT_EQ(form->setAlpha(row.value), 1) << "mode " << mode << " value " << testing::PrintToString(row.value);
      EXPECT_EQ(layeredAlpha(form->window), row.alpha) << "mode " << mode << " value "
                                                       << testing::PrintToString(row.value);
    }
    EXPECT_TRUE(::GetWindowLongPtrW(form->window, GWL_EXSTYLE) & WS_EX_LAYERED) << "mode " << mode;
  }
}

TEST_F(FormTest, LiveStyleChanges) {
  struct Row {
    const char* name;
    std::vector<const wchar_t*> values;
    DWORD present, absent, exPresent, exAbsent;
  };
  const Row rows[] = {
      {"noborder after dialog keeps WS_DLGFRAME", {L"dialog", L"noborder"}, WS_DLGFRAME, WS_BORDER | WS_THICKFRAME, 0,
       WS_EX_TOOLWINDOW},
      {"sizeabletool", {L"sizeabletool"}, WS_THICKFRAME | WS_BORDER, 0, WS_EX_TOOLWINDOW, 0},
      {"standard after sizeabletool", {L"sizeabletool", L"standard"}, WS_BORDER, WS_THICKFRAME, 0, WS_EX_TOOLWINDOW},
  };
  for (const Row& row : rows) {
    auto form = createForm(formSettings());
    ASSERT_TRUE(form);
    for (const wchar_t* value : row.values) form->setStyle(value);
    const LONG_PTR style = ::GetWindowLongPtrW(form->window, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(form->window, GWL_EXSTYLE);
    EXPECT_EQ(style & row.present, static_cast<LONG_PTR>(row.present)) << row.name;
    EXPECT_EQ(style & row.absent, 0) << row.name;
    EXPECT_EQ(exStyle & row.exPresent, static_cast<LONG_PTR>(row.exPresent)) << row.name;
    EXPECT_EQ(exStyle & row.exAbsent, 0) << row.name;
  }

  auto form = createForm(formSettings());
  ASSERT_TRUE(form);
  form->setStyle(L"sizeabletool");
  const LONG_PTR style = ::GetWindowLongPtrW(form->window, GWL_STYLE);
  const LONG_PTR exStyle = ::GetWindowLongPtrW(form->window, GWL_EXSTYLE);
  for (const wchar_t* unknown : {L"transparent", L"", L"Dialog"}) {
    form->setStyle(unknown);
    EXPECT_EQ(::GetWindowLongPtrW(form->window, GWL_STYLE), style) << testing::PrintToString(unknown);
    EXPECT_EQ(::GetWindowLongPtrW(form->window, GWL_EXSTYLE), exStyle) << testing::PrintToString(unknown);
  }
}

TEST_F(FormTest, GeometrySlotsMoveTheOuterRectangle) {
  auto form = createForm(formSettings());
  ASSERT_TRUE(form);
  const RECT start = windowRect(form->window);
  const int width = start.right - start.left, height = start.bottom - start.top;
  EXPECT_EQ(form->getX(), 60);
  EXPECT_EQ(form->getY(), 80);
  EXPECT_EQ(form->getWidth(), width);
  EXPECT_EQ(form->getHeight(), height);
  struct Row {
    const char* name;
    std::function<void(Form&)> act;
    RECT expected;  // left, top, width, height
  };
  const Row rows[] = {
      {"setX", [](Form& f) { f.setX(L"70"); }, {70, 80, width, height}},
      {"setY", [](Form& f) { f.setY(L"90"); }, {70, 90, width, height}},
      {"setWidth", [](Form& f) { f.setWidth(L"500"); }, {70, 90, 500, height}},
      {"setHeight", [](Form& f) { f.setHeight(L"350"); }, {70, 90, 500, 350}},
      {"shake ends where it started", [](Form& f) { f.shake(L"2"); }, {70, 90, 500, 350}},
  };
  for (const Row& row : rows) {
    row.act(*form);
    EXPECT_EQ(form->getX(), row.expected.left) << row.name;
    EXPECT_EQ(form->getY(), row.expected.top) << row.name;
    EXPECT_EQ(form->getWidth(), row.expected.right) << row.name;
    EXPECT_EQ(form->getHeight(), row.expected.bottom) << row.name;
  }
  const RECT client = clientRect(form->host);
  const RECT formClient = clientRect(form->window);
  EXPECT_EQ(client.right, formClient.right) << "the host keeps covering the client";
  EXPECT_EQ(client.bottom, formClient.bottom);
}

TEST_F(FormTest, WindowStateVisibilityCaptionButtonsAndStatusBar) {
  auto form = createForm(formSettings());
  ASSERT_TRUE(form);
  std::vector<forms::WindowStateEvent> events;
  form->windowStateEvent = [&](Form&, forms::WindowStateEvent event) { events.push_back(event); };
  EXPECT_STREQ(form->getWindowState(), L"nor");
  form->maximize();
  EXPECT_STREQ(form->getWindowState(), L"max");
  form->minimize();
  EXPECT_STREQ(form->getWindowState(), L"min");
  form->restore();
  EXPECT_STREQ(form->getWindowState(), L"max") << "restored from minimized to where it was";
  form->restore();
  EXPECT_STREQ(form->getWindowState(), L"nor");
  using Event = forms::WindowStateEvent;
  EXPECT_EQ(events, (std::vector<Event>{Event::Maximize, Event::Minimize, Event::Restore, Event::Restore}));

  form->setVisible(L"false");
  EXPECT_EQ(form->isVisible(), 0);
  EXPECT_FALSE(::GetWindowLongPtrW(form->host, GWL_STYLE) & WS_VISIBLE) << "hide reaches the host";
  form->setVisible(L"yes");
  EXPECT_EQ(form->isVisible(), 1);

  form->setNoCaption(L"true");
  EXPECT_EQ(::GetWindowLongPtrW(form->window, GWL_STYLE) & WS_CAPTION, 0);
  form->setNoCaption(L"false");
  EXPECT_EQ(::GetWindowLongPtrW(form->window, GWL_STYLE) & WS_CAPTION, static_cast<LONG_PTR>(WS_CAPTION));

  struct Button {
    const char* name;
    std::function<void(Form&, int32_t)> set;
    LONG_PTR bit;
  };
  const Button buttons[] = {
      {"max", [](Form& f, int32_t on) { f.setMaxButton(on); }, WS_MAXIMIZEBOX},
      {"min", [](Form& f, int32_t on) { f.setMinButton(on); }, WS_MINIMIZEBOX},
      {"sys", [](Form& f, int32_t on) { f.setSysButton(on); }, WS_SYSMENU},
  };
  for (const Button& button : buttons) {
    button.set(*form, 1);
    EXPECT_TRUE(::GetWindowLongPtrW(form->window, GWL_STYLE) & button.bit) << button.name;
    button.set(*form, 0);
    EXPECT_FALSE(::GetWindowLongPtrW(form->window, GWL_STYLE) & button.bit) << button.name;
  }

  form->setTitle(L"Caption \u00e9");
  EXPECT_STREQ(form->getTitle(), L"Caption \u00e9");

  form->setStatusText(L"before");  // no status bar yet: nothing happens
  form->showStatusBar();
  HWND bar = ::GetDlgItem(form->window, 100);
  ASSERT_NE(bar, nullptr);
  wchar_t className[64] = {};
  ::GetClassNameW(bar, className, 64);
  EXPECT_STREQ(className, L"msctls_statusbar32");
  form->showStatusBar();
  EXPECT_EQ(form->statusBar, bar) << "created once";
  form->setStatusText(L"ready");
  wchar_t text[32] = {};
  ::SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"ready");

  form->setSizeLimits(L"800", L"600", L"200", L"150");
  MINMAXINFO info = {};
  ::SendMessageW(form->window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxTrackSize.x, 800);
  EXPECT_EQ(info.ptMaxTrackSize.y, 600);
  EXPECT_EQ(info.ptMinTrackSize.x, 200);
  EXPECT_EQ(info.ptMinTrackSize.y, 150);

  form->enableDropTarget();
  EXPECT_TRUE(::GetWindowLongPtrW(form->window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  form->disableDropTarget();
  EXPECT_FALSE(::GetWindowLongPtrW(form->window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  form->setMouseMode(L"drag");
  form->setMouseMode(L"other");
  EXPECT_EQ(form->mouseMode, 1);
  EXPECT_EQ(form->checkMouseMode(L"ignore"), 0);
  EXPECT_NE(form->checkMouseMode2(L"other"), 0);
}

}  // namespace
}  // namespace kov::test

namespace kov::test {
namespace {

// What Form::paint leaves in a 400 x 300 memory canvas first filled with 0x808080.
struct Canvas {
  win::ScopedDc dc{::CreateCompatibleDC(nullptr)};
  win::ScopedGdiObject bitmap;
  Canvas() {
    HDC screen = ::GetDC(nullptr);
    bitmap.reset(::CreateCompatibleBitmap(screen, 400, 300));
    ::ReleaseDC(nullptr, screen);
    ::SelectObject(dc.get(), bitmap.get());
    RECT all = {0, 0, 400, 300};
    win::ScopedGdiObject grey(::CreateSolidBrush(RGB(0x80, 0x80, 0x80)));
    ::FillRect(dc.get(), &all, static_cast<HBRUSH>(grey.get()));
  }
  COLORREF at(int x, int y) const { return ::GetPixel(dc.get(), x, y); }
};

TEST_F(FormTest, FixedMovieSizeSurroundIsPaintedOncePaintReady) {
  FormSettings settings = formSettings();
  settings.fixedMovieSize = true;
  settings.movieWidth = 100;
  settings.movieHeight = 100;
  settings.surroundColour = RGB(0x20, 0x40, 0xC0);  // stored as a COLORREF
  auto form = createForm(settings);
  ASSERT_TRUE(form);
  {
    Canvas canvas;
    form->paint(canvas.dc.get());
    EXPECT_EQ(canvas.at(200, 150), RGB(0x80, 0x80, 0x80)) << "nothing before paint ready";
  }
  form->paintReady = true;
  Canvas canvas;
  form->paint(canvas.dc.get());
  EXPECT_EQ(canvas.at(200, 150), RGB(0x20, 0x40, 0xC0));
  EXPECT_EQ(canvas.at(398, 298), RGB(0x20, 0x40, 0xC0));
}

}  // namespace
}  // namespace kov::test
