// A script's number as a machine integer where the engine needs one (frame numbers, depths,
// string positions, loop bounds): truncated toward zero, NaN as 0, and held to the integer's
// range, so no number a script can make overflows the conversion.
#pragma once

#include <cmath>
#include <limits>

namespace kov::avm1 {

template <typename Int>
Int clampedInteger(double d) {
  if (std::isnan(d)) return 0;
  if (d <= double(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (d >= double(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return Int(d);
}

}  // namespace kov::avm1
