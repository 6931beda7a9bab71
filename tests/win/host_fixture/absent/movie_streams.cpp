// Linked into the fixture only while kov_player_library has no memory movies yet.
#include "player/movie_streams.h"

namespace kov::player {

bool loadMovieFromMemory(PlayerLibrary&, HWND, const void*, DWORD, std::optional<int>) { return false; }
IStream* openMovieStream(PlayerLibrary&, HWND, std::optional<int>) { return nullptr; }

}  // namespace kov::player
