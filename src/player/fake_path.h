// Private paths of movies held in memory. The n-th movie is played from
// "Z:\FromMemory\<marker>\<n>\<movie file name>"; files the movie asks for relative to it arrive
// as the same path with another relative name after the number. Portable: the player library
// and the native tests share it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov::player {

inline constexpr std::string_view kFakePathMarker = "D7BAED74924D435D84DB8A1E89E7AE3A";
inline constexpr std::string_view kMemoryMovieFileName = "4BC37A1F293B47169DBC8019C50075F5.swf";
// Loaded before every memory movie so that the movie itself starts from a fresh state; it is
// never registered and never binds.
inline constexpr std::string_view kPlaceholderUrl = "file://AGKJGSAKLHASKLASKLSAKLKLSAKLAKLL.swf";

// The fake path of movie `number` (ASCII, backslashes).
std::string fakeMoviePath(std::uint32_t number);

template <typename Char>
struct FakePath {
  std::uint32_t number = 0;
  std::basic_string<Char> relativeName;  // with "/" separators; may be empty
};

// A path holding the marker followed by "/<decimal number>/" (backslashes count as "/"); null
// for any other text, and for a number that does not fit 32 bits.
template <typename Char>
std::optional<FakePath<Char>> parseFakePath(std::basic_string_view<Char> path);

// Two fake paths match when their numbers and relative names are equal (case-sensitive); two
// other URLs when they are the same text; a fake path never matches another URL.
template <typename Char>
bool sameMovieUrl(std::basic_string_view<Char> a, std::basic_string_view<Char> b);

template <typename Char>
bool isPlaceholderUrl(std::basic_string_view<Char> url);

}  // namespace kov::player
