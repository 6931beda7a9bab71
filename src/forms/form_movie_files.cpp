#include "forms/form_movie_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kov::forms {
namespace {

constexpr char kIdMarker[] = "!}id}!";
constexpr std::size_t kIdMarkerLength = sizeof(kIdMarker) - 1;
constexpr std::u16string_view kResourcePrefix = u"http://kov/";

struct StyleChoice {
  std::u16string_view text;
  std::uint32_t transparencyMode;
  std::uint32_t formStyle;
};
constexpr StyleChoice kStyles[] = {
    {u"standard", 0, 0}, {u"sizeablestandard", 0, 1}, {u"tool", 0, 2},       {u"sizeabletool", 0, 3},
    {u"dialog", 0, 4},   {u"noborder", 0, 5},         {u"transparent", 3, 0},
};

}  // namespace

std::u16string temporaryMovieName(std::int32_t formId, TemporaryMovie which) {
  char name[32];
  std::snprintf(name, sizeof(name), "~swd%lld.%s", static_cast<long long>(formId) + 1,
                which == TemporaryMovie::Bridge ? "swf" : "dat");
  return std::u16string(name, name + std::strlen(name));
}

bool patchFormId(Bytes& bridgeMovie, std::int32_t formId) {
  if (formId < 0 || formId > 999999) return false;
  const auto marker = std::search(bridgeMovie.begin(), bridgeMovie.end(), kIdMarker, kIdMarker + kIdMarkerLength);
  if (marker == bridgeMovie.end()) return false;
  char digits[8];
  std::snprintf(digits, sizeof(digits), "%.6d", static_cast<int>(formId));
  std::copy(digits, digits + kIdMarkerLength, marker);
  return true;
}

std::u16string resourceFilePath(std::u16string_view url, std::u16string_view currentDirectory) {
  if (url.substr(0, kResourcePrefix.size()) != kResourcePrefix) return std::u16string(url);
  std::u16string path(currentDirectory);
  if (path.empty() || path.back() != u'\\') path.push_back(u'\\');
  path += url.substr(kResourcePrefix.size());
  return path;
}

FormSettings childFormSettings(std::u16string_view name, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::u16string_view style) {
  FormSettings settings;
  settings.name = std::u16string(name);
  settings.centred = false;
  settings.x = static_cast<std::uint32_t>(x);
  settings.y = static_cast<std::uint32_t>(y);
  settings.positionUnit = 0;
  settings.sizeUnit = 0;
  settings.width = static_cast<std::uint32_t>(width);
  settings.height = static_cast<std::uint32_t>(height);
  settings.popupFrame = false;
  settings.maximizeButton = settings.minimizeButton = settings.systemMenu = true;
  settings.startState = 0;
  settings.scaleMovie = true;
  settings.keepAspect = false;
  settings.visible = true;
  settings.alwaysOnTop = false;
  settings.opacity = 255;
  settings.fadeStep = 0;
  settings.fadeIn = settings.fadeOut = 0;
  settings.escapeCloses = false;
  settings.altF4Closes = true;
  settings.transparencyMode = 0;
  settings.formStyle = 0;
  for (const StyleChoice& choice : kStyles) {
    if (choice.text == style) {
      settings.transparencyMode = choice.transparencyMode;
      settings.formStyle = choice.formStyle;
    }
  }
  return settings;
}

}  // namespace kov::forms
