// A form: one top-level window hosting one control host window that plays one movie. Lives on
// the user-interface thread, except for its fade worker (form_fade.cpp).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "forms/bridge_endpoint.h"
#include "forms/fade_worker.h"
#include "forms/form_event_texts.h"
#include "forms/form_layout.h"
#include "package/form_settings.h"
#include "win/scoped_handle.h"

namespace kov::player {
class PlayerLibrary;
}

namespace kov::forms {

inline constexpr wchar_t kFormWindowClass[] = L"KOVBREL3WINDOW";
// Posted to a form window whose windows must go once the calls now on the stack have returned.
inline constexpr UINT kDestroyWindowsLaterMessage = WM_APP + 0x2F1;

// Registers the form window class once per process with the form window procedure; `icon`
// and the class menu come from the executable's resources (107 and 142). True when the class
// exists afterwards.
bool registerFormWindowClass(HINSTANCE instance);

enum class MouseButtonMode : std::int32_t {};

enum class WindowStateEvent { Maximize, Minimize, Restore };

class Form : public BridgeEndpoint {
 public:
  // `library` makes control host windows; `instance` is the handle getInstance returns.
  Form(player::PlayerLibrary& library, HINSTANCE instance, std::int32_t id);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Creates the form window and its control host from the settings. x, y: outer top-left;
  // width, height: client size (outer size for embedded and per-pixel forms). False leaves the
  // form without windows.
  bool createWindow(HINSTANCE instance, int x, int y, int width, int height, const FormSettings& settings,
                    HWND owner, bool embedded, bool fullScreen);

  // Opacity: low 8 bits of `value`; the per-pixel host's opacity message or the layered
  // window's constant alpha. False when the window refused it.
  bool applyOpacity(std::uint32_t value);

  // Stops the fade worker, gives the control window back its procedure and destroys the host,
  // then the form window. Safe to call more than once.
  void destroyWindows();

  // Fade worker (one per form): start after createWindow; stop before the windows go.
  bool startFadeWorker();
  void stopFadeWorker();

  // Window procedure helpers (form_window_procedure.cpp and the events of the form window).
  void paint(HDC dc);
  void layoutHost();
  void fillMinMaxInfo(MINMAXINFO& info) const;
  static Form* fromWindow(HWND window);

  // Fields other parts of the form machinery read and write.
  HINSTANCE creationInstance = nullptr;
  HWND window = nullptr;
  HWND host = nullptr;
  HINSTANCE constructionInstance = nullptr;
  std::int32_t id = 0;
  bool escapeCloses = false;
  bool altF4Closes = false;
  std::uint32_t flags = 0;
  bool fadeIn = false;
  bool fadeOut = false;
  std::uint32_t fadeStep = 0;
  std::uint32_t targetOpacity = 255;
  std::atomic<std::int32_t> currentOpacity{0};
  std::atomic<bool> ready{false};
  std::atomic<bool> fadeOutRequested{false};
  std::atomic<bool> closed{false};
  bool statusBarCreated = false;
  bool dragMode = false;
  HWND statusBar = nullptr;
  bool sizeLimitsOn = false;
  std::int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
  HWND owner = nullptr;
  win::ScopedGdiObject maskBitmap;
  bool exitHandlerEnabled = false;
  LONG_PTR savedStyle = 0;
  WNDPROC previousControlProcedure = nullptr;
  HWND controlWindow = nullptr;  // the subclassed window that gets the control's input
  std::int32_t dragAnchorX = 0, dragAnchorY = 0, dragStartLeft = 0, dragStartTop = 0;
  bool dragAllowed = false;
  std::int32_t dragging = 0;
  bool modal = false;
  HMENU mainMenu = nullptr;
  std::int32_t mouseMode = 0;
  std::int32_t resourceHandlerId = 0;
  bool keyPressExits = false;
  bool mouseMoveExits = false;
  std::int32_t firstCursorX = 0, firstCursorY = 0;
  std::wstring trayMenuDeliveryMode = L"normal";
  HWND embeddingParent = nullptr;
  std::uint32_t leftButtonMode = 1, middleButtonMode = 1, rightButtonMode = 1;
  bool smallPreview = false;
  std::uint32_t movieWidth = 0, movieHeight = 0;
  COLORREF surroundColour = 0;
  bool paintReady = false;
  std::wstring title;
  // Commands of this form's movie now being answered (its control's code is on the stack).
  int commandDepth = 0;

  // Work of the form manager, plugged in by it: slot 53 (close), slot 28 (showModal, returning
  // the modal result text), and what follows slots 18-20 after their form event. Unset, close
  // and showModal do nothing.
  std::function<void(Form&)> closeHandler;
  std::function<std::wstring(Form&)> modalHandler;
  std::function<void(Form&, WindowStateEvent)> windowStateEvent;
  // Window messages whose work belongs to other machinery; unset, the message only gets default
  // processing. applicationMinimize: the caption's minimize (SC_MINIMIZE). flashCall: the host's
  // ExternalInterface call notification; the handler answers it with SetReturnValue.
  // mainFormDestroyed: WM_DESTROY of the form with id 0. contextMenu: a right click at the
  // given screen point.
  std::function<void(Form&)> applicationMinimize;
  std::function<void(Form&, const NMHDR&)> flashCall;
  std::function<void(Form&)> mainFormDestroyed;
  std::function<void(Form&, POINT)> contextMenu;

  // Event delivery (every event goes through here). The argument text is split on `separator`;
  // in ExternalInterface mode a path other than "kov.__dispatchEvent" goes as the callback XML
  // through CallFunction, anything else through the call variable. Returns the call's result.
  int32_t raiseEvent(std::u16string_view path, std::u16string_view arguments, std::u16string_view separator);
  // Both deliveries: the direct call, then the record (the second even when the first fails).
  void raise(const FormEvent& event);
  // Client and outer size of the form window now.
  FormMetrics metrics() const;
  // FormMaximize, FormMinimize, FormRestore or FormResize with the current sizes; the main form
  // (id 0) follows FormMinimize with AppMinimize and FormRestore with AppRestore.
  void raiseSizeEvent(SizeEventKind kind);
  void raiseReposition();
  std::u16string_view nameText() const {
    return {reinterpret_cast<const char16_t*>(name.c_str()), name.size()};
  }

  // The splash of a per-pixel transparent main form: called during createWindow once the host
  // exists and before it is shown.
  std::function<void(Form&)> showSplash;

  // Form interface.
  void KVX_CALL destroy(int32_t flags) override;
  int32_t KVX_CALL getId() override;
  kvx_handle KVX_CALL getWindow() override;
  kvx_handle KVX_CALL getInstance() override;
  kvx_handle KVX_CALL getControlHost() override;
  int32_t KVX_CALL isTopMost() override;
  const kvx_char* KVX_CALL getTitleText() override;
  int32_t KVX_CALL loadMaskFileAt(const kvx_char* path, const kvx_char* x, const kvx_char* y) override;
  int32_t KVX_CALL invokeMovieFunction(const kvx_char* name, const kvx_char* arguments,
                                       const kvx_char* separator) override;
  int32_t KVX_CALL invokeMovieFunction2(const kvx_char* name, const kvx_char* arguments,
                                        const kvx_char* separator) override;
  void KVX_CALL setSizeLimits(const kvx_char* maxWidth, const kvx_char* maxHeight, const kvx_char* minWidth,
                              const kvx_char* minHeight) override;
  void KVX_CALL disableDropTarget() override;
  void KVX_CALL enableDropTarget() override;
  void KVX_CALL gotoFrame(const kvx_char* number) override;
  void KVX_CALL gotoLabel(const kvx_char* label) override;
  void KVX_CALL hide() override;
  void KVX_CALL clearMask() override;
  void KVX_CALL setNoCaption(const kvx_char* value) override;
  void KVX_CALL maximize() override;
  void KVX_CALL minimize() override;
  void KVX_CALL restore() override;
  void KVX_CALL setFocus() override;
  void KVX_CALL setStatusText(const kvx_char* text) override;
  void KVX_CALL shake(const kvx_char* count) override;
  void KVX_CALL show() override;
  void KVX_CALL reserved25() override;
  void KVX_CALL reserved26() override;
  int32_t KVX_CALL loadMaskFile(const kvx_char* path) override;
  const kvx_char* KVX_CALL showModal() override;
  void KVX_CALL showStatusBar() override;
  void KVX_CALL beginDrag() override;
  void KVX_CALL endDrag() override;
  int32_t KVX_CALL setAlpha(const kvx_char* number) override;
  void KVX_CALL setBaseURL(const kvx_char* url) override;
  void KVX_CALL setBgColor(const kvx_char* color) override;
  int32_t KVX_CALL getHeight() override;
  void KVX_CALL setHeight(const kvx_char* number) override;
  int32_t KVX_CALL reserved37() override;
  void KVX_CALL setTitle(const kvx_char* text) override;
  void KVX_CALL setTitleUnicode(const kvx_char* text) override;
  const kvx_char* KVX_CALL getTitle() override;
  int32_t KVX_CALL isVisible() override;
  void KVX_CALL setVisible(const kvx_char* value) override;
  int32_t KVX_CALL getWidth() override;
  void KVX_CALL setWidth(const kvx_char* number) override;
  const kvx_char* KVX_CALL getWindowState() override;
  int32_t KVX_CALL getX() override;
  void KVX_CALL setX(const kvx_char* number) override;
  int32_t KVX_CALL getY() override;
  void KVX_CALL setY(const kvx_char* number) override;
  void KVX_CALL setMaxButton(int32_t on) override;
  void KVX_CALL setMinButton(int32_t on) override;
  void KVX_CALL setSysButton(int32_t on) override;
  void KVX_CALL close() override;
  void KVX_CALL setStyle(const kvx_char* style) override;
  void KVX_CALL reserved55() override;
  void KVX_CALL setMouseMode(const kvx_char* mode) override;
  int32_t KVX_CALL checkMouseMode(const kvx_char* mode) override;
  int32_t KVX_CALL checkMouseMode2(const kvx_char* mode) override;
  int32_t KVX_CALL setVariable(const kvx_char* name, const kvx_char* value) override;
  int32_t KVX_CALL setScaleMode(int32_t mode) override;
  int32_t KVX_CALL setAlignMode(int32_t mode) override;
  const kvx_char* KVX_CALL getVariable(const kvx_char* name) override;
  int32_t KVX_CALL loadMovieLayer(const kvx_char* layer, const kvx_char* url) override;
  int32_t KVX_CALL setBase(const kvx_char* url) override;
  int32_t KVX_CALL setVariable2(const kvx_char* name, const kvx_char* value) override;
  void KVX_CALL enableExitHandler() override;
  // Menus, tray and context menu (slots 67-100) belong to the menu machinery; here they do
  // nothing and return empty text.
  void KVX_CALL addMenuSeparator(const kvx_char* menu) override;
  void KVX_CALL addMenu(const kvx_char* menu) override;
  void KVX_CALL addMenuItem(const kvx_char* menu, const kvx_char* item) override;
  void KVX_CALL setMenuItemChecked(const kvx_char* menu, const kvx_char* item, int32_t on) override;
  void KVX_CALL setMenuItemEnabled(const kvx_char* menu, const kvx_char* item, int32_t on) override;
  void KVX_CALL setMenuItemVisible(const kvx_char* menu, const kvx_char* item, int32_t on) override;
  void KVX_CALL removeMenu(const kvx_char* menu) override;
  void KVX_CALL removeMenuItem(const kvx_char* menu, const kvx_char* item) override;
  void KVX_CALL setMainMenuType(const kvx_char* type) override;
  void KVX_CALL hideTrayIcon() override;
  void KVX_CALL addTraySeparator() override;
  void KVX_CALL addTrayItem(const kvx_char* item) override;
  void KVX_CALL setTrayItemChecked(const kvx_char* item, int32_t on) override;
  void KVX_CALL setTrayItemEnabled(const kvx_char* item, int32_t on) override;
  void KVX_CALL setTrayItemVisible(const kvx_char* item, int32_t on) override;
  void KVX_CALL removeTrayItem(const kvx_char* item) override;
  void KVX_CALL setTrayIcon(const kvx_char* path) override;
  void KVX_CALL showTrayBalloon(const kvx_char* title, const kvx_char* text, const kvx_char* type,
                                const kvx_char* timeout, const kvx_char* callback) override;
  void KVX_CALL showTrayIcon() override;
  void KVX_CALL setSecondMenuString(const kvx_char* text) override;
  void KVX_CALL setTrayTip(const kvx_char* text) override;
  void KVX_CALL disableContextMenu() override;
  void KVX_CALL enableContextMenu() override;
  void KVX_CALL addContextSeparator() override;
  void KVX_CALL addContextItem(const kvx_char* item) override;
  void KVX_CALL setContextItemChecked(const kvx_char* item, int32_t on) override;
  void KVX_CALL setContextItemEnabled(const kvx_char* item, int32_t on) override;
  void KVX_CALL setContextItemVisible(const kvx_char* item, int32_t on) override;
  void KVX_CALL removeContextItem(const kvx_char* item) override;
  void KVX_CALL setTrayMenuType(const kvx_char* type) override;
  const kvx_char* KVX_CALL getContextMenuType() override;
  void KVX_CALL setContextMenuType(const kvx_char* type) override;
  const kvx_char* KVX_CALL getSecondDeliveryString() override;
  void KVX_CALL setSecondDeliveryString(const kvx_char* text) override;
  void KVX_CALL setMouseMoveExits(int32_t on) override;
  void KVX_CALL setKeyPressExits(int32_t on) override;
  int32_t KVX_CALL callMovieXml(const kvx_char* request) override;
  int32_t KVX_CALL callMovieFunction(const kvx_char* path, const kvx_char* joinedArguments) override;

 private:
  void runFade(HANDLE quit);
  // From the fade worker: the per-pixel host's opacity through a bounded send.
  bool applyOpacityFromWorker(std::uint32_t value);
  bool createPerPixelWindow(HINSTANCE instance, int x, int y, int width, int height);
  bool createHost(HINSTANCE instance);
  // Mask from image bytes: decodes into maskBitmap and sets the region shifted by dx, dy.
  bool applyMaskImage(const void* data, std::size_t size, int dx, int dy);
  bool loadMaskFrom(const kvx_char* path, int dx, int dy);
  void moveOuter(int x, int y, int width, int height);
  void setStyleBit(LONG_PTR bit, bool on);

  player::PlayerLibrary& library_;
  FadeWorker fadeWorker_;
  std::wstring returned_;  // text of the last call that returns text
};

}  // namespace kov::forms
