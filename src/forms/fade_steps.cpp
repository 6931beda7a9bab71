#include "forms/fade_steps.h"

#include <cstdint>

namespace kov::forms {

void FadeSteps::restart(std::uint32_t nowMs) {
  last_ = nowMs;
  accumulated_ = 0;
}

std::int32_t FadeSteps::advance(std::uint32_t nowMs) {
  const std::uint32_t elapsed = nowMs - last_;
  last_ = nowMs;
  accumulated_ = elapsed > UINT32_MAX - accumulated_ ? UINT32_MAX : accumulated_ + elapsed;
  if (accumulated_ < step_) return 0;
  std::uint32_t steps = accumulated_ / step_;
  accumulated_ -= steps * step_;
  if (steps > INT32_MAX) steps = INT32_MAX;
  return static_cast<std::int32_t>(steps);
}

FadeOutcome fadeInStep(std::int32_t current, std::int32_t steps, std::int32_t target) {
  const std::int64_t next = static_cast<std::int64_t>(current) + steps;
  if (next >= target) return {target, true};
  return {static_cast<std::int32_t>(next), false};
}

FadeOutcome fadeOutStep(std::int32_t current, std::int32_t steps, std::int32_t target) {
  const std::int64_t next = static_cast<std::int64_t>(current) - steps;
  if (next < 0) return {target, true};
  return {static_cast<std::int32_t>(next), false};
}

}  // namespace kov::forms
