// IDispatch for IShockwaveFlash by the published DISPIDs: names to DISPIDs, and Invoke calls
// the vtable member with the arguments converted to the member's parameter types.
#pragma once
#include <windows.h>
#include <oaidl.h>

#include "win/flash_interface.h"

namespace kov::control {

struct DispatchMember {
  const wchar_t* name;
  DISPID dispid;
  WORD kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  HRESULT (*invoke)(IShockwaveFlash* target, DISPPARAMS* params, VARIANT* result, UINT* argError);
};

// Names compare case-insensitively; unknown names give DISP_E_UNKNOWNNAME and DISPID_UNKNOWN.
HRESULT flashIdsOfNames(LPOLESTR* names, UINT count, DISPID* ids);

HRESULT flashInvoke(IShockwaveFlash* target, DISPID dispid, WORD flags, DISPPARAMS* params,
                    VARIANT* result, UINT* argError);

}  // namespace kov::control
