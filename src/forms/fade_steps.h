// The arithmetic of a form's fades: elapsed milliseconds become whole opacity steps, so a slow
// pass skips steps instead of slowing the fade. Portable; the worker feeds it timeGetTime.
#pragma once
#include <cstdint>

namespace kov::forms {

class FadeSteps {
 public:
  // A step of 0 ms counts as 1 ms.
  explicit FadeSteps(std::uint32_t stepMs) : step_(stepMs == 0 ? 1 : stepMs) {}
  // Timing starts at `nowMs` with an empty accumulator.
  void restart(std::uint32_t nowMs);
  // Whole steps due since the last call; their time is taken off the accumulator, the rest
  // stays. The millisecond clock may wrap around.
  std::int32_t advance(std::uint32_t nowMs);

 private:
  std::uint32_t step_;
  std::uint32_t last_ = 0;
  std::uint32_t accumulated_ = 0;
};

struct FadeOutcome {
  std::int32_t opacity = 0;
  bool finished = false;
};

// Opacity up by `steps`, capped at the target, which finishes the fade in.
FadeOutcome fadeInStep(std::int32_t current, std::int32_t steps, std::int32_t target);
// Opacity down by `steps`; below 0 it goes back to the target and the fade out is finished.
FadeOutcome fadeOutStep(std::int32_t current, std::int32_t steps, std::int32_t target);

}  // namespace kov::forms
