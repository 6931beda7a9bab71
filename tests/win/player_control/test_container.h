// A minimal ActiveX container for the control tests: a top-level host window, a site that
// answers as client site, in-place site (windowed, or windowless when allowed) and frame, and
// an event sink that records every event and can answer FlashCall with SetReturnValue.
#pragma once
#include <windows.h>
#include <ocidl.h>
#include <oleidl.h>

#include <functional>
#include <string>
#include <vector>

#include "win/flash_interface.h"
#include "win/com_ptr.h"

namespace kov::test {

using kov::control::IShockwaveFlash;
using kov::win::ComPtr;

// The control DLL under test: its path, and the DLL loaded once per process.
std::wstring controlLibraryPath();
HMODULE controlLibrary();
// A control created through a DllGetClassObject and IClassFactory; by default the loaded DLL's.
using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
ComPtr<IShockwaveFlash> createControl(GetClassObjectFunction getClassObject = nullptr);

struct RecordedEvent {
  DISPID dispid;
  std::vector<std::wstring> args;  // BSTRs as text, numbers in decimal
};

class EventSink final : public IDispatch {
 public:
  EventSink() = default;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params,
                                   VARIANT*, EXCEPINFO*, UINT*) override;

  std::vector<RecordedEvent> events;
  // Called during a FlashCall delivery with the request text.
  std::function<void(const std::wstring& request)> onFlashCall;

 private:
  ULONG refs_ = 1;
};

class TestSite;

struct ContainerOptions {
  const wchar_t* wmode = L"Window";
  bool allowWindowless = true;
  int width = 200, height = 160;
  // Makes the control; createControl() when empty.
  std::function<ComPtr<IShockwaveFlash>()> create;
};

// Options of a 200 x 160 container in the given window mode.
inline ContainerOptions withMode(const wchar_t* wmode, bool allowWindowless = true) {
  ContainerOptions options;
  options.wmode = wmode;
  options.allowWindowless = allowWindowless;
  return options;
}

class TestContainer {
 public:
  explicit TestContainer(const ContainerOptions& options = {});
  ~TestContainer();
  TestContainer(const TestContainer&) = delete;
  TestContainer& operator=(const TestContainer&) = delete;

  IShockwaveFlash* control() const { return control_.Get(); }
  EventSink& sink() { return *sink_; }
  HWND hostWindow() const { return host_; }
  TestSite& site() { return *site_; }
  // The control's own window through IOleWindow (null when windowless).
  HWND controlWindow() const;

  // Pumps messages until `done` returns true or `timeoutMs` passes; returns `done()`.
  static bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
  // Pumps for `ms` milliseconds.
  static void pumpFor(DWORD ms);

  bool readyStateReached(long state) const;

 private:
  HWND host_ = nullptr;
  TestSite* site_ = nullptr;
  EventSink* sink_ = nullptr;
  ComPtr<IShockwaveFlash> control_;
  DWORD cookie_ = 0;
};

class TestSite final : public IOleClientSite,
                       public IOleInPlaceSiteWindowless,
                       public IOleInPlaceFrame {
 public:
  TestSite(HWND host, RECT position, bool allowWindowless)
      : host_(host), position_(position), allowWindowless_(allowWindowless) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** m) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceSiteEx
  HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }

  // IOleInPlaceSiteWindowless
  HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override;
  HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override;
  HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override;
  HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override {
    return S_FALSE;
  }

  // IOleInPlaceUIWindow, IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  bool activatedWindowless = false;
  bool activatedWindowed = false;
  int invalidations = 0;
  RECT position() const { return position_; }

 private:
  ULONG refs_ = 1;
  HWND host_;
  RECT position_;
  bool allowWindowless_;
};

}  // namespace kov::test
