// The player member messages of a control host (0x1500-0x1574, and CallFunction and
// SetReturnValue of 0x140C-0x140F): each block unpacked, the member called through the view of
// the player's major version, the HRESULT and outputs written back.
#pragma once
#include <windows.h>

#include "win/flash_interface.h"

namespace kov::player {

// True when `message` is one of these messages; `result` is then its LRESULT. `control` is
// null when the host has no control (HRESULTs stay E_FAIL).
bool handlePlayerMessage(control::IShockwaveFlash* control, UINT message, LPARAM block, LRESULT& result);

}  // namespace kov::player
