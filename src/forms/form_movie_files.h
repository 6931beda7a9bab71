// How a form's movie reaches its control: the temporary files of the bridge path, the form id
// written into the bridge movie, the files movies request through "http://kov/", and the
// settings of a child form made at a movie's request. Portable.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "package/bytes.h"
#include "package/form_settings.h"

namespace kov::forms {

enum class TemporaryMovie { Bridge, Title };

// "~swd<id + 1>.swf" (the patched bridge movie) or "~swd<id + 1>.dat" (the title's movie).
std::u16string temporaryMovieName(std::int32_t formId, TemporaryMovie which);

// Writes the id as six digits ("%.6d") over the first "!}id}!" of the bridge movie. False when
// the marker is missing or the id does not fit in six digits; the bytes are then unchanged.
bool patchFormId(Bytes& bridgeMovie, std::int32_t formId);

// The file a form's movie request names: "http://kov/" + name is `name` in the current
// directory; any other URL is a path as it stands.
std::u16string resourceFilePath(std::u16string_view url, std::u16string_view currentDirectory);

// A child form's settings: a normal, visible, scaled pixel-placed window of the given client size
// with every button, Alt+F4 closing it and the record's other defaults (title "form", button modes
// 0). The style text picks the frame: "standard", "sizeablestandard", "tool", "sizeabletool",
// "dialog", "noborder", or "transparent" (per-pixel transparency, standard style); any other text
// is standard.
FormSettings childFormSettings(std::u16string_view name, std::int32_t x, std::int32_t y, std::int32_t width,
                               std::int32_t height, std::u16string_view style);

}  // namespace kov::forms
