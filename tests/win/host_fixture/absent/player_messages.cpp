// Linked into the fixture only while kov_player_library has no player member messages yet.
#include "player/player_messages.h"

namespace kov::player {

bool handlePlayerMessage(control::IShockwaveFlash*, UINT, LPARAM, LRESULT&) { return false; }

}  // namespace kov::player
