#include "player/player_views.h"

namespace kov::player {

int firstMajorVersion(PlayerMember member) {
  if (member <= PlayerMember::Quality2) return 3;
  if (member <= PlayerMember::TGetPropertyNum) return 4;
  if (member <= PlayerMember::SWRemote) return 5;
  if (member <= PlayerMember::AllowScriptAccess) return 6;
  if (member <= PlayerMember::MovieData) return 7;
  if (member <= PlayerMember::SetReturnValue) return 8;
  return 0;
}

std::optional<PlayerView> PlayerView::forFlashVersion(long flashVersion) {
  const int major = static_cast<int>((static_cast<unsigned long>(flashVersion) >> 16) & 0xFF);
  if (major < 3) return std::nullopt;
  return PlayerView(major < 8 ? major : 8);
}

bool PlayerView::has(PlayerMember member) const {
  const int first = firstMajorVersion(member);
  return first != 0 && first <= major_;
}

}  // namespace kov::player
