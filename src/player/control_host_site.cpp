// The site interfaces the control calls back: client site, windowless in-place site, control
// site, container, frame and object-with-site.
#include "player/control_host.h"

namespace kov::player {
namespace {

using win::ComPtr;

// IEnumUnknown over at most one object: the host's control.
class SingleObjectEnumerator final : public IEnumUnknown {
 public:
  SingleObjectEnumerator(IUnknown* object, ULONG position) : object_(object), position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumUnknown) return E_NOINTERFACE;
    *out = static_cast<IEnumUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = ::InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IUnknown** objects, ULONG* fetched) override {
    if (objects == nullptr || (count > 1 && fetched == nullptr)) return E_POINTER;
    ULONG given = 0;
    if (count > 0 && position_ < size()) {
      objects[0] = object_.Get();
      objects[0]->AddRef();
      ++position_;
      given = 1;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const ULONG left = size() - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumUnknown** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new SingleObjectEnumerator(object_.Get(), position_);
    return S_OK;
  }

 private:
  ~SingleObjectEnumerator() = default;
  ULONG size() const { return object_ ? 1 : 0; }

  LONG refs_ = 1;
  ComPtr<IUnknown> object_;
  ULONG position_;
};

}  // namespace

// --- IOleClientSite ---

HRESULT ControlHost::SaveObject() { return S_OK; }

HRESULT ControlHost::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT ControlHost::GetContainer(IOleContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = this;
  AddRef();
  return S_OK;
}

HRESULT ControlHost::ShowObject() {
  if (!view_) return S_OK;
  HDC dc = ::GetDC(window_);
  if (dc == nullptr) return S_OK;
  const RECTL bounds = {position_.left, position_.top, position_.right, position_.bottom};
  view_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  ::ReleaseDC(window_, dc);
  return S_OK;
}

HRESULT ControlHost::OnShowWindow(BOOL) { return S_OK; }
HRESULT ControlHost::RequestNewObjectLayout() { return E_NOTIMPL; }

// --- IOleWindow ---

HRESULT ControlHost::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = window_;
  return S_OK;
}

HRESULT ControlHost::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// --- IOleInPlaceSite, IOleInPlaceSiteEx ---

HRESULT ControlHost::CanInPlaceActivate() { return S_OK; }

HRESULT ControlHost::OnInPlaceActivate() { return OnInPlaceActivateEx(nullptr, 0); }

HRESULT ControlHost::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) {
  if (noRedraw) *noRedraw = FALSE;
  if (!unknown_) return E_UNEXPECTED;
  inPlaceActive_ = 1;
  ::OleLockRunning(unknown_.Get(), TRUE, FALSE);
  inPlaceObject_.Reset();
  windowlessObject_.Reset();
  if (flags & ACTIVATE_WINDOWLESS) {
    windowless_ = 1;
    if (SUCCEEDED(unknown_.As(&windowlessObject_))) inPlaceObject_ = windowlessObject_;
  } else {
    windowless_ = 0;
    unknown_.As(&inPlaceObject_);
  }
  if (inPlaceObject_) inPlaceObject_->SetObjectRects(&position_, &position_);
  return S_OK;
}

HRESULT ControlHost::OnUIActivate() {
  uiActive_ = 1;
  return S_OK;
}

HRESULT ControlHost::OnUIDeactivate(BOOL) {
  uiActive_ = 0;
  return S_OK;
}

HRESULT ControlHost::OnInPlaceDeactivate() { return OnInPlaceDeactivateEx(TRUE); }

HRESULT ControlHost::OnInPlaceDeactivateEx(BOOL) {
  // The running lock taken on activation holds a reference to the control: it ends here so
  // that the control can go away with the host.
  if (inPlaceActive_ && unknown_) ::OleLockRunning(unknown_.Get(), FALSE, TRUE);
  inPlaceActive_ = 0;
  inPlaceObject_.Reset();
  windowlessObject_.Reset();
  return S_OK;
}

HRESULT ControlHost::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                      LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr || info == nullptr) {
    return E_POINTER;
  }
  *frame = this;
  AddRef();
  *document = nullptr;
  *position = *clip = clientRect();
  if (accelerators_ == nullptr) {
    ACCEL empty = {};
    accelerators_ = ::CreateAcceleratorTableW(&empty, 1);
  }
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = ::GetParent(window_);
  info->haccel = accelerators_;
  info->cAccelEntries = 1;
  return S_OK;
}

HRESULT ControlHost::Scroll(SIZE) { return S_OK; }
HRESULT ControlHost::DiscardUndoState() { return S_OK; }
HRESULT ControlHost::DeactivateAndUndo() { return S_OK; }
HRESULT ControlHost::OnPosRectChange(LPCRECT) { return S_OK; }
HRESULT ControlHost::RequestUIActivate() { return S_OK; }

// --- IOleInPlaceSiteWindowless ---

HRESULT ControlHost::CanWindowlessActivate() { return windowlessAllowed_ ? S_OK : S_FALSE; }

HRESULT ControlHost::GetCapture() { return captured_ ? S_OK : S_FALSE; }

HRESULT ControlHost::SetCapture(BOOL capture) {
  if (capture) {
    ::SetCapture(window_);
    captured_ = 1;
  } else {
    if (captured_ && ::GetCapture() == window_) ::ReleaseCapture();
    captured_ = 0;
  }
  return S_OK;
}

HRESULT ControlHost::GetFocus() { return hasFocus_ ? S_OK : S_FALSE; }

HRESULT ControlHost::SetFocus(BOOL focus) {
  hasFocus_ = focus ? 1 : 0;
  return S_OK;
}

HRESULT ControlHost::GetDC(LPCRECT rect, DWORD flags, HDC* dc) {
  if (dc == nullptr) return E_POINTER;
  *dc = nullptr;
  if (!dcAvailable_) return E_FAIL;
  HDC real = ::GetDC(window_);
  if (real == nullptr) return E_FAIL;
  if ((flags & OLEDC_OFFSCREEN) == 0) {
    realDc_ = real;
    dcAvailable_ = 0;
    *dc = real;
    return S_OK;
  }
  const RECT client = clientRect();
  HDC memory = ::CreateCompatibleDC(real);
  HBITMAP bitmap = memory ? ::CreateCompatibleBitmap(real, client.right, client.bottom) : nullptr;
  if (bitmap == nullptr) {
    if (memory) ::DeleteDC(memory);
    ::ReleaseDC(window_, real);
    return E_FAIL;
  }
  offscreenPrevious_ = ::SelectObject(memory, bitmap);
  offscreenRect_ = rect ? *rect : client;
  if (flags & OLEDC_PAINTBKGND) ::FillRect(memory, &client, ::GetSysColorBrush(COLOR_WINDOW));
  realDc_ = real;
  offscreenDc_ = memory;
  offscreenBitmap_ = bitmap;
  dcAvailable_ = 0;
  *dc = memory;
  return S_OK;
}

HRESULT ControlHost::ReleaseDC(HDC dc) {
  if (dcAvailable_ || (dc != realDc_ && dc != offscreenDc_)) return E_INVALIDARG;
  if (offscreenDc_) {
    const RECT& area = offscreenRect_;
    ::BitBlt(realDc_, area.left, area.top, area.right - area.left, area.bottom - area.top, offscreenDc_, area.left,
             area.top, SRCCOPY);
    ::SelectObject(offscreenDc_, offscreenPrevious_);
    ::DeleteObject(offscreenBitmap_);
    ::DeleteDC(offscreenDc_);
    offscreenDc_ = nullptr;
    offscreenBitmap_ = nullptr;
    offscreenPrevious_ = nullptr;
  }
  ::ReleaseDC(window_, realDc_);
  realDc_ = nullptr;
  dcAvailable_ = 1;
  return S_OK;
}

HRESULT ControlHost::InvalidateRect(LPCRECT rect, BOOL erase) {
  ::InvalidateRect(window_, rect, erase);
  notifications_.updateRect(rect ? *rect : clientRect());
  return S_OK;
}

HRESULT ControlHost::InvalidateRgn(HRGN region, BOOL erase) {
  ::InvalidateRgn(window_, region, erase);
  RECT box = {};
  if (region == nullptr || ::GetRgnBox(region, &box) == ERROR) box = clientRect();
  notifications_.updateRect(box);
  return S_OK;
}

HRESULT ControlHost::ScrollRect(INT, INT, LPCRECT, LPCRECT) { return S_OK; }
HRESULT ControlHost::AdjustRect(LPRECT) { return S_OK; }

HRESULT ControlHost::OnDefWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (result == nullptr) return E_POINTER;
  // A message the control hands back while the host is forwarding it would come straight back.
  *result = forwarding_ ? defaultProcessing(message, wParam, lParam) : handleMessage(message, wParam, lParam);
  return S_OK;
}

// --- IOleControlSite ---

HRESULT ControlHost::OnControlInfoChanged() { return S_OK; }
HRESULT ControlHost::LockInPlaceActive(BOOL) { return S_OK; }

HRESULT ControlHost::GetExtendedControl(IDispatch** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  if (!unknown_) return E_NOTIMPL;
  return unknown_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(control));
}

HRESULT ControlHost::TransformCoords(POINTL*, POINTF*, DWORD) { return E_NOTIMPL; }
HRESULT ControlHost::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }
HRESULT ControlHost::OnFocus(BOOL) { return S_OK; }
HRESULT ControlHost::ShowPropertyFrame() { return E_NOTIMPL; }

// --- IOleContainer ---

HRESULT ControlHost::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT ControlHost::EnumObjects(DWORD, IEnumUnknown** objects) {
  if (objects == nullptr) return E_POINTER;
  *objects = new SingleObjectEnumerator(unknown_.Get(), 0);
  return S_OK;
}

HRESULT ControlHost::LockContainer(BOOL) { return S_OK; }

// --- IOleInPlaceUIWindow, IOleInPlaceFrame ---

HRESULT ControlHost::GetBorder(LPRECT) { return E_NOTIMPL; }
HRESULT ControlHost::RequestBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
HRESULT ControlHost::SetBorderSpace(LPCBORDERWIDTHS) { return E_NOTIMPL; }
HRESULT ControlHost::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT ControlHost::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) { return E_NOTIMPL; }
HRESULT ControlHost::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT ControlHost::RemoveMenus(HMENU) { return E_NOTIMPL; }
HRESULT ControlHost::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT ControlHost::EnableModeless(BOOL) { return S_OK; }
HRESULT ControlHost::TranslateAccelerator(LPMSG, WORD) { return S_FALSE; }

// --- IObjectWithSite ---

HRESULT ControlHost::SetSite(IUnknown*) { return S_OK; }

HRESULT ControlHost::GetSite(REFIID, void** site) {
  if (site) *site = nullptr;
  return E_NOTIMPL;
}

}  // namespace kov::player
