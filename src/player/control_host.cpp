#include "player/control_host.h"

#include "player/host_protocol.h"
#include "player/player_library.h"
#include "player/reported_text_lengths.h"

namespace kov::player {
namespace {

using win::ComPtr;

constexpr int kHimetricPerInch = 2540;
const wchar_t kSubclassProperty[] = L"kov.ControlHost.subclass";

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

ControlHost* hostOf(HWND window) {
  return reinterpret_cast<ControlHost*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK hostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlHost* host = hostOf(window);
  if (host == nullptr) {
    return ::IsWindowUnicode(window) ? ::DefWindowProcW(window, message, wParam, lParam)
                                     : ::DefWindowProcA(window, message, wParam, lParam);
  }
  return host->handleMessage(message, wParam, lParam);
}

// The class procedure's WM_CREATE: the host takes the window over, then creates its control.
// CREATESTRUCTA and CREATESTRUCTW have the same layout; only the two texts differ.
LRESULT onWindowCreation(PlayerLibrary& library, HWND window, WPARAM, LPARAM lParam) {
  auto* host = new ControlHost(library, window);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
  const auto procedure = reinterpret_cast<LONG_PTR>(&hostWindowProcedure);
  if (::IsWindowUnicode(window)) {
    ::SetWindowLongPtrW(window, GWLP_WNDPROC, procedure);
  } else {
    ::SetWindowLongPtrA(window, GWLP_WNDPROC, procedure);
  }
  return host->create(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
}

int screenPixelsPerInch(int axis) {
  HDC screen = ::GetDC(nullptr);
  const int value = screen ? ::GetDeviceCaps(screen, axis) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return value > 0 ? value : 96;
}

}  // namespace

void installControlHost() { PlayerLibrary::setWindowCreationHandler(&onWindowCreation); }

ControlHost::ControlHost(PlayerLibrary& library, HWND window)
    : library_(library),
      window_(window),
      setListenerMessage_(::RegisterWindowMessageA(kSetEventListenerMessage)),
      loadResourceMessage_(::RegisterWindowMessageA(kCallLoadExternalResourceMessage)),
      objectPointerMessage_(::RegisterWindowMessageA(kGetObjectPointerMessage)),
      notifications_(window) {}

ControlHost::~ControlHost() = default;

// --- Creation ---

LRESULT ControlHost::create(const CREATESTRUCTW& create) {
  if (unknown_ || destroying_) return unknown_ ? 1 : 0;  // a repeated WM_CREATE makes no second control
  transparent_ = (create.dwExStyle & WS_EX_LAYERED) != 0 || (create.style & kHostStyleTransparent) != 0;

  auto getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(library_.getProcAddress("DllGetClassObject")));
  if (getClassObject == nullptr) return 0;
  ComPtr<IClassFactory> factory;
  if (FAILED(getClassObject(control::kClsidShockwaveFlash, IID_IClassFactory,
                            reinterpret_cast<void**>(factory.GetAddressOf()))) ||
      !factory) {
    return 0;
  }
  ComPtr<IUnknown> unknown;
  if (FAILED(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(unknown.GetAddressOf()))) ||
      !unknown) {
    return 0;
  }
  factory.Reset();
  ComPtr<control::IShockwaveFlash> flash;
  if (FAILED(unknown->QueryInterface(control::kIidShockwaveFlash, reinterpret_cast<void**>(flash.GetAddressOf()))) ||
      !flash) {
    return 0;
  }
  unknown_ = unknown;
  for (auto& view : views_) view = flash;

  if (BSTR mode = ::SysAllocString(transparent_ ? L"Transparent" : L"Window")) {
    flash->put_WMode(mode);
    ::SysFreeString(mode);
  }

  ComPtr<IConnectionPointContainer> points;
  ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(unknown_.As(&points)) &&
      SUCCEEDED(points->FindConnectionPoint(control::kDiidShockwaveFlashEvents, point.GetAddressOf())) && point &&
      SUCCEEDED(point->Advise(identity(), &adviseCookie_))) {
    advised_ = true;
  }

  if (SUCCEEDED(unknown_.As(&oleObject_))) {
    oleObject_->GetMiscStatus(DVASPECT_CONTENT, &miscStatus_);
    oleObject_->SetClientSite(this);
  }
  ComPtr<IViewObjectEx> viewEx;
  ComPtr<IViewObject2> view2;
  if (SUCCEEDED(unknown_.As(&viewEx))) {
    view_ = viewEx;
    viewLevel_ = 7;
  } else if (SUCCEEDED(unknown_.As(&view2))) {
    view_ = view2;
    viewLevel_ = 3;
  } else if (SUCCEEDED(unknown_.As(&view_))) {
    viewLevel_ = 1;
  }

  if (oleObject_ && (miscStatus_ & OLEMISC_INVISIBLEATRUNTIME) == 0) activateInPlace();

  ComPtr<IObjectWithSite> withSite;
  if (SUCCEEDED(unknown_.As(&withSite))) withSite->SetSite(identity());

  if (!transparent_) subclassControlWindow();
  return 1;
}

void ControlHost::activateInPlace() {
  position_ = clientRect();
  sizePixels_ = {position_.right - position_.left, position_.bottom - position_.top};
  sizeHimetric_ = toHimetric(sizePixels_);
  oleObject_->SetExtent(DVASPECT_CONTENT, &sizeHimetric_);
  SIZEL extent = {};
  if (SUCCEEDED(oleObject_->GetExtent(DVASPECT_CONTENT, &extent))) {
    sizeHimetric_ = extent;
    sizePixels_ = toPixels(extent);
    position_.right = position_.left + sizePixels_.cx;
    position_.bottom = position_.top + sizePixels_.cy;
  }
  oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, window_, &position_);
  ::RedrawWindow(window_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

RECT ControlHost::clientRect() const {
  RECT rect = {};
  ::GetClientRect(window_, &rect);
  return rect;
}

SIZEL ControlHost::toHimetric(SIZE pixels) const {
  return {::MulDiv(pixels.cx, kHimetricPerInch, screenPixelsPerInch(LOGPIXELSX)),
          ::MulDiv(pixels.cy, kHimetricPerInch, screenPixelsPerInch(LOGPIXELSY))};
}

SIZE ControlHost::toPixels(SIZEL himetric) const {
  return {::MulDiv(himetric.cx, screenPixelsPerInch(LOGPIXELSX), kHimetricPerInch),
          ::MulDiv(himetric.cy, screenPixelsPerInch(LOGPIXELSY), kHimetricPerInch)};
}

// --- The control's own window in windowed mode ---

void ControlHost::subclassControlWindow() {
  ComPtr<IOleWindow> oleWindow;
  HWND child = nullptr;
  if (!unknown_ || FAILED(unknown_.As(&oleWindow)) || FAILED(oleWindow->GetWindow(&child)) || child == nullptr) {
    return;
  }
  auto* record = new Subclass{child, nullptr, ::IsWindowUnicode(child) != FALSE, contextMenu_};
  if (!::SetPropW(child, kSubclassProperty, record)) {
    delete record;
    return;
  }
  const auto procedure = reinterpret_cast<LONG_PTR>(&ControlHost::controlWindowProcedure);
  record->previous = reinterpret_cast<WNDPROC>(record->unicode ? ::SetWindowLongPtrW(child, GWLP_WNDPROC, procedure)
                                                               : ::SetWindowLongPtrA(child, GWLP_WNDPROC, procedure));
  subclassedWindow_ = child;
}

ControlHost::Subclass* ControlHost::subclassRecord() const {
  if (subclassedWindow_ == nullptr) return nullptr;
  auto* record = static_cast<Subclass*>(::GetPropW(subclassedWindow_, kSubclassProperty));
  return record && record->window == subclassedWindow_ ? record : nullptr;
}

void ControlHost::unsubclassControlWindow() {
  Subclass* record = subclassRecord();
  subclassedWindow_ = nullptr;
  if (record == nullptr) return;
  const HWND child = record->window;
  const auto ours = reinterpret_cast<LONG_PTR>(&ControlHost::controlWindowProcedure);
  const LONG_PTR current =
      record->unicode ? ::GetWindowLongPtrW(child, GWLP_WNDPROC) : ::GetWindowLongPtrA(child, GWLP_WNDPROC);
  // Someone subclassed the window after the host: the record stays until the window goes.
  if (current != ours) return;
  const auto previous = reinterpret_cast<LONG_PTR>(record->previous);
  if (record->unicode) {
    ::SetWindowLongPtrW(child, GWLP_WNDPROC, previous);
  } else {
    ::SetWindowLongPtrA(child, GWLP_WNDPROC, previous);
  }
  ::RemovePropW(child, kSubclassProperty);
  delete record;
}

LRESULT CALLBACK ControlHost::controlWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* record = static_cast<Subclass*>(::GetPropW(window, kSubclassProperty));
  if (record == nullptr) {
    return ::IsWindowUnicode(window) ? ::DefWindowProcW(window, message, wParam, lParam)
                                     : ::DefWindowProcA(window, message, wParam, lParam);
  }
  const bool menuSuppressed = record->contextMenu == 0;
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      if (menuSuppressed) return 0;
      break;
    case WM_KEYDOWN:
      if (menuSuppressed && wParam == VK_APPS) return 0;
      break;
    case WM_GETDLGCODE:
      if (::GetWindowLongW(::GetParent(window), GWL_STYLE) & kHostStyleWantAllKeys) return DLGC_WANTALLKEYS;
      break;
    default:
      break;
  }
  const WNDPROC previous = record->previous;
  const bool unicode = record->unicode;
  if (message == WM_NCDESTROY) {
    ::RemovePropW(window, kSubclassProperty);
    delete record;
  }
  return unicode ? ::CallWindowProcW(previous, window, message, wParam, lParam)
                 : ::CallWindowProcA(previous, window, message, wParam, lParam);
}

// --- Teardown ---

void ControlHost::teardown() {
  if (destroying_) return;
  destroying_ = 1;
  unsubclassControlWindow();
  if (view_) view_->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
  if (oleObject_) {
    oleObject_->Close(OLECLOSE_NOSAVE);
    oleObject_->SetClientSite(nullptr);
  }
  ComPtr<IObjectWithSite> withSite;
  if (unknown_ && SUCCEEDED(unknown_.As(&withSite))) withSite->SetSite(nullptr);
  if (captured_ && ::GetCapture() == window_) ::ReleaseCapture();
  inPlaceActive_ = windowless_ = uiActive_ = captured_ = 0;
  if (accelerators_) {
    ::DestroyAcceleratorTable(accelerators_);
    accelerators_ = nullptr;
  }
  if (advised_) {
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> point;
    if (SUCCEEDED(unknown_.As(&points)) &&
        SUCCEEDED(points->FindConnectionPoint(control::kDiidShockwaveFlashEvents, point.GetAddressOf())) && point) {
      point->Unadvise(adviseCookie_);
    }
    advised_ = false;
  }
  windowlessObject_.Reset();
  inPlaceObject_.Reset();
  if (control()) forgetReportedTextLengths(control());
  view_.Reset();
  viewLevel_ = 0;
  oleObject_.Reset();
  for (auto& view : views_) view.Reset();
  unknown_.Reset();
}

// --- IUnknown: one count for every interface of the site ---

HRESULT ControlHost::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx ||
             iid == IID_IOleInPlaceSiteWindowless) {
    *out = static_cast<IOleInPlaceSiteWindowless*>(this);
  } else if (iid == IID_IOleControlSite) {
    *out = static_cast<IOleControlSite*>(this);
  } else if (iid == IID_IParseDisplayName || iid == IID_IOleContainer) {
    *out = static_cast<IOleContainer*>(this);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (iid == IID_IObjectWithSite) {
    *out = static_cast<IObjectWithSite*>(this);
  } else if (iid == IID_IDispatch || iid == control::kDiidShockwaveFlashEvents) {
    *out = static_cast<IDispatch*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ControlHost::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG ControlHost::Release() {
  const LONG left = ::InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

}  // namespace kov::player
