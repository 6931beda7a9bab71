#include "connection_point.h"

#include <oleauto.h>

#include <algorithm>

#include "connection_enumerators.h"
#include "win/flash_interface.h"

namespace kov::control {

using kov::win::ComPtr;

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = kDiidShockwaveFlashEvents;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (out == nullptr) return E_POINTER;
  *out = owner_;
  owner_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  ComPtr<IDispatch> dispatch;
  if (FAILED(sink->QueryInterface(kDiidShockwaveFlashEvents,
                                  reinterpret_cast<void**>(dispatch.GetAddressOf()))) &&
      FAILED(sink->QueryInterface(IID_IDispatch,
                                  reinterpret_cast<void**>(dispatch.GetAddressOf())))) {
    return kConnectCannotConnect;
  }
  *cookie = nextCookie_++;
  sinks_.emplace_back(*cookie, std::move(dispatch));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  auto it = std::find_if(sinks_.begin(), sinks_.end(),
                         [cookie](const auto& entry) { return entry.first == cookie; });
  if (it == sinks_.end()) return kConnectNoConnection;
  sinks_.erase(it);
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** out) {
  if (out == nullptr) return E_POINTER;
  std::vector<std::pair<ComPtr<IUnknown>, DWORD>> connections;
  for (const auto& [cookie, sink] : sinks_) connections.emplace_back(sink, cookie);
  *out = makeConnectionEnumerator(std::move(connections));
  return S_OK;
}

void ConnectionPoint::fire(DISPID dispid, std::vector<VARIANT> args) {
  // DISPPARAMS holds the arguments last-first.
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{};
  params.rgvarg = args.empty() ? nullptr : args.data();
  params.cArgs = static_cast<UINT>(args.size());
  // A sink may unadvise while it is called: call a copy of the list.
  auto sinks = sinks_;
  for (auto& [cookie, sink] : sinks) {
    (void)cookie;
    VARIANT result;
    ::VariantInit(&result);
    sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                 nullptr, nullptr);
    ::VariantClear(&result);
  }
  for (auto& arg : args) ::VariantClear(&arg);
}

}  // namespace kov::control
