// What the bridge reaches a form through: the form interface and the few fields the command
// transports and the menus read before they know the form's kind.
#pragma once
#include <string>

#include "kvx.h"

namespace kov::forms {

class BridgeEndpoint : public KvxForm {
 public:
  bool usesExternalInterface = false;  // movie reached through ExternalInterface
  bool perPixelTransparent = false;    // created with TransparencyMode 3
  std::wstring name;                   // unique among forms
  std::wstring menuDeliveryMode = L"normal";
  std::wstring secondDeliveryString;

 protected:
  BridgeEndpoint() = default;
  ~BridgeEndpoint() = default;
};

}  // namespace kov::forms
