// The host as the sink of the control's _IShockwaveFlashEvents: each event becomes its
// notifications. The same IDispatch answers ambient-property requests of the control, all
// refused as unknown members.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "player/control_host.h"

namespace kov::player {
namespace {

// An argument as text: BSTRs (also by reference) as they are, anything else converted; a null
// string or an argument that does not convert is empty.
std::wstring textArgument(const VARIANT& argument) {
  if (argument.vt == VT_BSTR) return argument.bstrVal ? std::wstring(argument.bstrVal, ::SysStringLen(argument.bstrVal)) : L"";
  if (argument.vt == (VT_BSTR | VT_BYREF)) {
    const BSTR text = argument.pbstrVal ? *argument.pbstrVal : nullptr;
    return text ? std::wstring(text, ::SysStringLen(text)) : L"";
  }
  VARIANT converted;
  ::VariantInit(&converted);
  std::wstring text;
  if (SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&argument), 0, VT_BSTR)) && converted.bstrVal) {
    text.assign(converted.bstrVal, ::SysStringLen(converted.bstrVal));
  }
  ::VariantClear(&converted);
  return text;
}

bool longArgument(const VARIANT& argument, LONG& value) {
  VARIANT converted;
  ::VariantInit(&converted);
  const bool ok = SUCCEEDED(::VariantChangeType(&converted, const_cast<VARIANT*>(&argument), 0, VT_I4));
  if (ok) value = converted.lVal;
  ::VariantClear(&converted);
  return ok;
}

}  // namespace

HRESULT ControlHost::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_FAIL;
}

HRESULT ControlHost::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_FAIL;
}

HRESULT ControlHost::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  if (ids) {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT ControlHost::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                            UINT*) {
  if (result) ::VariantInit(result);
  UINT expected = 0;
  switch (dispid) {
    case control::kDispidFSCommand:
      expected = 2;
      break;
    case control::kDispidFlashCall:
    case control::kDispidOnProgress:
    case control::kDispidOnReadyStateChange:
      expected = 1;
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (params == nullptr || params->cArgs != expected || params->rgvarg == nullptr) return DISP_E_BADPARAMCOUNT;
  // Keeps the host alive while a receiver of the notification destroys its window.
  AddRef();
  HRESULT hr = S_OK;
  const VARIANT* arguments = params->rgvarg;  // last argument first
  switch (dispid) {
    case control::kDispidFSCommand: {
      const std::wstring command = textArgument(arguments[1]);
      const std::wstring args = textArgument(arguments[0]);
      notifications_.fsCommand(command.c_str(), args.c_str());
      break;
    }
    case control::kDispidFlashCall: {
      const std::wstring request = textArgument(arguments[0]);
      notifications_.flashCall(request.c_str());
      break;
    }
    case control::kDispidOnProgress:
    case control::kDispidOnReadyStateChange: {
      LONG value = 0;
      if (!longArgument(arguments[0], value)) {
        hr = DISP_E_TYPEMISMATCH;
      } else if (dispid == control::kDispidOnProgress) {
        notifications_.progress(value);
      } else {
        notifications_.readyStateChange(value);
      }
      break;
    }
    default:
      break;
  }
  Release();
  return hr;
}

}  // namespace kov::player
