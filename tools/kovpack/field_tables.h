// The scalar fields of Project and FormSettings under the names that the manifest and the
// inspect output share, in stored order. Blocks, maps, protected values and reserved items are
// handled where they are read or printed.
#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "package/form_settings.h"
#include "package/project.h"

namespace kov::kovpack {

// A u32 that the format reads as true exactly when it is 1; the manifest also takes a boolean.
template <class Owner>
struct NumericFlag {
  std::uint32_t Owner::*member;
};

template <class Owner>
struct ScalarField {
  const char* key;
  std::variant<std::uint32_t Owner::*, bool Owner::*, std::u16string Owner::*, NumericFlag<Owner>>
      member;
};

inline const ScalarField<Project> kProjectFields[] = {
    {"title", &Project::title},
    {"trayIconAtStart", &Project::trayIconAtStart},
    {"showInTaskbar", &Project::showInTaskbar},
    {"showSplash", &Project::showSplash},
    {"splashWidth", &Project::splashWidth},
    {"splashHeight", &Project::splashHeight},
    {"splashDuration", &Project::splashDuration},
    {"passwordRequired", &Project::passwordRequired},
};

inline const ScalarField<FormSettings> kFormFields[] = {
    {"name", &FormSettings::name},
    {"centred", &FormSettings::centred},
    {"x", &FormSettings::x},
    {"y", &FormSettings::y},
    {"sizeUnit", &FormSettings::sizeUnit},
    {"width", &FormSettings::width},
    {"height", &FormSettings::height},
    {"transparencyMode", &FormSettings::transparencyMode},
    {"formStyle", &FormSettings::formStyle},
    {"maximizeButton", &FormSettings::maximizeButton},
    {"minimizeButton", &FormSettings::minimizeButton},
    {"systemMenu", &FormSettings::systemMenu},
    {"startState", &FormSettings::startState},
    {"scaleMovie", &FormSettings::scaleMovie},
    {"keepAspect", &FormSettings::keepAspect},
    {"visible", &FormSettings::visible},
    {"alwaysOnTop", &FormSettings::alwaysOnTop},
    {"opacity", &FormSettings::opacity},
    {"fadeStep", &FormSettings::fadeStep},
    {"fadeIn", NumericFlag<FormSettings>{&FormSettings::fadeIn}},
    {"fadeOut", NumericFlag<FormSettings>{&FormSettings::fadeOut}},
    {"escapeCloses", &FormSettings::escapeCloses},
    {"altF4Closes", &FormSettings::altF4Closes},
    {"backgroundColour", &FormSettings::backgroundColour},
    {"popupFrame", &FormSettings::popupFrame},
    {"leftButtonMode", &FormSettings::leftButtonMode},
    {"middleButtonMode", &FormSettings::middleButtonMode},
    {"rightButtonMode", &FormSettings::rightButtonMode},
    {"caption", &FormSettings::caption},
    {"positionUnit", &FormSettings::positionUnit},
    {"fixedMovieSize", &FormSettings::fixedMovieSize},
    {"surroundColour", &FormSettings::surroundColour},
    {"movieWidth", &FormSettings::movieWidth},
    {"movieHeight", &FormSettings::movieHeight},
};

}  // namespace kov::kovpack
