#include "player/fake_path.h"

namespace kov::player {
namespace {

template <typename Char>
bool equalsAscii(std::basic_string_view<Char> text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    if (text[i] != static_cast<Char>(ascii[i])) return false;
  }
  return true;
}

template <typename Char>
std::size_t findAscii(std::basic_string_view<Char> text, std::string_view ascii) {
  if (text.size() < ascii.size()) return std::basic_string_view<Char>::npos;
  for (std::size_t at = 0; at + ascii.size() <= text.size(); ++at) {
    if (equalsAscii(text.substr(at, ascii.size()), ascii)) return at;
  }
  return std::basic_string_view<Char>::npos;
}

template <typename Char>
bool isSlash(Char c) {
  return c == static_cast<Char>('/') || c == static_cast<Char>('\\');
}

}  // namespace

std::string fakeMoviePath(std::uint32_t number) {
  std::string path = "Z:\\FromMemory\\";
  path += kFakePathMarker;
  path += '\\';
  path += std::to_string(number);
  path += '\\';
  path += kMemoryMovieFileName;
  return path;
}

template <typename Char>
std::optional<FakePath<Char>> parseFakePath(std::basic_string_view<Char> path) {
  const std::size_t marker = findAscii(path, kFakePathMarker);
  if (marker == std::basic_string_view<Char>::npos) return std::nullopt;
  std::size_t at = marker + kFakePathMarker.size();
  while (at < path.size() && !isSlash(path[at])) ++at;
  if (at == path.size()) return std::nullopt;
  ++at;
  const std::size_t digitsStart = at;
  std::uint64_t number = 0;
  for (; at < path.size() && !isSlash(path[at]); ++at) {
    const Char c = path[at];
    if (c < static_cast<Char>('0') || c > static_cast<Char>('9')) return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - static_cast<Char>('0'));
    if (number > 0xFFFFFFFFu) return std::nullopt;
  }
  if (at == digitsStart || at == path.size()) return std::nullopt;
  FakePath<Char> parsed;
  parsed.number = static_cast<std::uint32_t>(number);
  parsed.relativeName.assign(path.substr(at + 1));
  for (Char& c : parsed.relativeName) {
    if (c == static_cast<Char>('\\')) c = static_cast<Char>('/');
  }
  return parsed;
}

template <typename Char>
bool sameMovieUrl(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  const auto fakeA = parseFakePath(a);
  const auto fakeB = parseFakePath(b);
  if (fakeA && fakeB) return fakeA->number == fakeB->number && fakeA->relativeName == fakeB->relativeName;
  if (fakeA || fakeB) return false;
  return a == b;
}

template <typename Char>
bool isPlaceholderUrl(std::basic_string_view<Char> url) {
  return equalsAscii(url, kPlaceholderUrl);
}

#define KOV_FAKE_PATH_FOR(Char)                                                                   \
  template std::optional<FakePath<Char>> parseFakePath<Char>(std::basic_string_view<Char>);      \
  template bool sameMovieUrl<Char>(std::basic_string_view<Char>, std::basic_string_view<Char>); \
  template bool isPlaceholderUrl<Char>(std::basic_string_view<Char>);
KOV_FAKE_PATH_FOR(char)
KOV_FAKE_PATH_FOR(char16_t)
KOV_FAKE_PATH_FOR(wchar_t)
#undef KOV_FAKE_PATH_FOR

}  // namespace kov::player
