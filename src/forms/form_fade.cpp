// The fade worker's loop: fade in once the form is ready, fade out once it is requested. Runs
// on the worker thread; it polls every 10 ms and steps the opacity by elapsed time.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

#include "forms/form.h"

namespace kov::forms {
namespace {

// Elapsed time turned into whole opacity steps of `step` ms; the remainder is kept.
class FadeClock {
 public:
  void restart() {
    last_ = ::timeGetTime();
    accumulated_ = 0;
  }
  std::int32_t steps(std::uint32_t step) {
    const DWORD now = ::timeGetTime();
    accumulated_ += now - last_;
    last_ = now;
    if (accumulated_ < step) return 0;
    const DWORD steps = accumulated_ / step;
    accumulated_ -= steps * step;
    return static_cast<std::int32_t>(std::min<DWORD>(steps, 0x7FFFFFFF));
  }

 private:
  DWORD last_ = 0;
  DWORD accumulated_ = 0;
};

}  // namespace

void Form::runFade(HANDLE quit) {
  auto quitting = [quit](DWORD waitMs) { return ::WaitForSingleObject(quit, waitMs) != WAIT_TIMEOUT; };
  if (quitting(0)) return;
  const std::uint32_t step = std::max<std::uint32_t>(fadeStep, 1);
  const std::int32_t target = static_cast<std::int32_t>(targetOpacity);
  enum class Phase { FadingIn, WaitingForFadeOut, FadingOut, Done };
  Phase phase = fadeIn ? Phase::FadingIn : Phase::WaitingForFadeOut;
  bool timing = false;
  FadeClock clock;
  for (;; ) {
    if (ready) {
      if (phase == Phase::FadingIn) {
        if (!timing) {
          clock.restart();
          timing = true;
        } else if (const std::int32_t steps = clock.steps(step)) {
          std::int32_t next = currentOpacity + steps;
          if (next >= target) {
            next = target;
            phase = Phase::WaitingForFadeOut;
            timing = false;
          }
          currentOpacity = next;
          applyOpacityFromWorker(static_cast<std::uint32_t>(next));
        }
      } else if (phase == Phase::WaitingForFadeOut) {
        if (fadeOut && fadeOutRequested) {
          clock.restart();
          phase = Phase::FadingOut;
        }
      } else if (phase == Phase::FadingOut) {
        if (const std::int32_t steps = clock.steps(step)) {
          std::int32_t next = currentOpacity - steps;
          if (next < 0) {
            next = target;
            phase = Phase::Done;
            ::ShowWindow(window, SW_HIDE);
            if (perPixelTransparent) ::ShowWindow(host, SW_HIDE);
          }
          currentOpacity = next;
          applyOpacityFromWorker(static_cast<std::uint32_t>(next));
          if (phase == Phase::Done && id == 0) closed = true;
        }
      }
    }
    if (quitting(10)) return;
  }
}

}  // namespace kov::forms
