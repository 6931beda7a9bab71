// A control host window's object: the OLE container site of exactly one player control. It is
// made on the window's WM_CREATE (installed with PlayerLibrary::setWindowCreationHandler), takes
// over the window's messages, and is deleted when the window is gone. Everything else reaches
// the control only through the messages of host_protocol.h.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include <array>
#include <memory>

#include "player/control_host_timer.h"
#include "player/control_notifications.h"
#include "player/windowless_painting.h"
#include "win/com_ptr.h"
#include "win/flash_interface.h"

namespace kov::player {

class PlayerLibrary;

// Makes control host windows of the library's classes create their control. Call once before
// creating such windows.
void installControlHost();

// One object with one reference count for every site interface; the window holds one
// reference from WM_CREATE to WM_NCDESTROY.
class ControlHost final : public IOleClientSite,
                          public IOleInPlaceSiteWindowless,
                          public IOleControlSite,
                          public IOleContainer,
                          public IOleInPlaceFrame,
                          public IObjectWithSite,
                          public IDispatch {
 public:
  ControlHost(PlayerLibrary& library, HWND window);
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  HWND window() const { return window_; }
  PlayerLibrary& library() const { return library_; }
  ControlNotifications& notifications() { return notifications_; }
  control::IShockwaveFlash* control() const { return views_[kLatestView].Get(); }
  bool transparent() const { return transparent_; }
  bool windowless() const { return windowless_; }

  // Creation steps 1-10 for the window's WM_CREATE; 1 with a control, 0 without.
  LRESULT create(const CREATESTRUCTW& create);
  // Every message of the window after WM_CREATE started.
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override;
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL show) override;
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

  // IOleWindow (the site's and the frame's)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;

  // IOleInPlaceSite, IOleInPlaceSiteEx, IOleInPlaceSiteWindowless
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                             LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE extent) override;
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL undoable) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL noRedraw) override;
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override;
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override;
  HRESULT STDMETHODCALLTYPE GetCapture() override;
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL capture) override;
  HRESULT STDMETHODCALLTYPE GetFocus() override;
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL focus) override;
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT rect, DWORD flags, HDC* dc) override;
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override;
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT rect, BOOL erase) override;
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN region, BOOL erase) override;
  HRESULT STDMETHODCALLTYPE ScrollRect(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT rect) override;
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override;
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL lock) override;
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message, DWORD modifiers) override;
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL gotFocus) override;
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override;

  // IParseDisplayName, IOleContainer
  HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** out) override;
  HRESULT STDMETHODCALLTYPE EnumObjects(DWORD flags, IEnumUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE LockContainer(BOOL lock) override;

  // IOleInPlaceUIWindow, IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override;
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS widths) override;
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS widths) override;
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject) override;
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU shared) override;
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, WORD id) override;

  // IObjectWithSite
  HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override;
  HRESULT STDMETHODCALLTYPE GetSite(REFIID iid, void** site) override;

  // IDispatch: the sink of _IShockwaveFlashEvents, and ambient properties (all refused).
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

 private:
  static constexpr std::size_t kLatestView = 5;  // views for majors 3, 4, 5, 6, 7 and 8 or later

  ~ControlHost();

  IUnknown* identity() { return static_cast<IOleClientSite*>(this); }
  RECT clientRect() const;
  SIZEL toHimetric(SIZE pixels) const;
  SIZE toPixels(SIZEL himetric) const;
  void activateInPlace();
  void subclassControlWindow();
  void unsubclassControlWindow();
  void teardown();

  // Message handling by concern (control_host_input.cpp and control_host_messages.cpp).
  LRESULT defaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT paint();
  void onSize(LPARAM lParam);
  void onMouseActivate();
  void onSetFocus();
  bool handleHostMessage(UINT message, LPARAM lParam, LRESULT& result);
  bool handleWindowlessInput(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool hitsMovie(UINT message, LPARAM lParam);
  LRESULT forwardToControl(UINT message, WPARAM wParam, LPARAM lParam, HRESULT& hr);
  static LRESULT CALLBACK controlWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  LONG refs_ = 1;
  PlayerLibrary& library_;
  HWND window_;
  bool transparent_ = false;

  win::ComPtr<IUnknown> unknown_;
  std::array<win::ComPtr<control::IShockwaveFlash>, 6> views_;
  win::ComPtr<IOleObject> oleObject_;
  win::ComPtr<IOleInPlaceObject> inPlaceObject_;
  win::ComPtr<IOleInPlaceObjectWindowless> windowlessObject_;
  win::ComPtr<IViewObject> view_;
  int viewLevel_ = 0;  // 1 IViewObject, 3 IViewObject2, 7 IViewObjectEx
  DWORD miscStatus_ = 0;
  DWORD adviseCookie_ = 0;
  bool advised_ = false;

  RECT position_ = {};
  SIZE sizePixels_ = {};
  SIZEL sizeHimetric_ = {};

  DWORD inPlaceActive_ = 0;
  DWORD windowless_ = 0;
  DWORD uiActive_ = 0;
  DWORD hasFocus_ = 0;
  DWORD captured_ = 0;
  DWORD dcAvailable_ = 1;
  DWORD destroying_ = 0;
  DWORD windowlessAllowed_ = 1;

  // IOleInPlaceSiteWindowless::GetDC with OLEDC_OFFSCREEN: the window's DC while a memory DC
  // with its own bitmap is handed out.
  HDC realDc_ = nullptr;
  HDC offscreenDc_ = nullptr;
  HBITMAP offscreenBitmap_ = nullptr;
  HGDIOBJ offscreenPrevious_ = nullptr;
  RECT offscreenRect_ = {};

  HACCEL accelerators_ = nullptr;
  WORD contextMenu_ = 0;
  BYTE opacity_ = 255;
  COLORREF fallbackColor_ = 0x000000FF;
  int forwarding_ = 0;  // inside OnWindowMessage: OnDefWindowMessage goes to DefWindowProc

  UINT setListenerMessage_ = 0;
  UINT loadResourceMessage_ = 0;
  UINT objectPointerMessage_ = 0;

  ControlNotifications notifications_;
  WindowlessPainter painter_;
  TimerResolutionClaim timerClaim_;

  // The subclass record lives with the control's window (a window property) and is freed with
  // it, so that the window keeps working if the host cannot restore its procedure.
  struct Subclass {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
    bool unicode = false;
    WORD contextMenu = 0;
  };
  Subclass* subclassRecord() const;
  HWND subclassedWindow_ = nullptr;
};

}  // namespace kov::player
