// The fade worker's loop: fade in once the form is ready, fade out once it is requested. Runs
// on the worker thread; it polls every 10 ms and steps the opacity by elapsed time.
#include <windows.h>
#include <mmsystem.h>

#include "forms/fade_steps.h"
#include "forms/form.h"

namespace kov::forms {

void Form::runFade(HANDLE quit) {
  auto quitting = [quit](DWORD waitMs) { return ::WaitForSingleObject(quit, waitMs) != WAIT_TIMEOUT; };
  if (quitting(0)) return;
  const std::int32_t target = static_cast<std::int32_t>(targetOpacity);
  enum class Phase { FadingIn, WaitingForFadeOut, FadingOut, Done };
  Phase phase = fadeIn ? Phase::FadingIn : Phase::WaitingForFadeOut;
  bool timing = false;
  FadeSteps clock(fadeStep);
  for (;;) {
    if (ready) {
      if (phase == Phase::FadingIn) {
        if (!timing) {
          clock.restart(::timeGetTime());
          timing = true;
        } else if (const std::int32_t steps = clock.advance(::timeGetTime())) {
          const FadeOutcome outcome = fadeInStep(currentOpacity, steps, target);
          if (outcome.finished) phase = Phase::WaitingForFadeOut;
          currentOpacity = outcome.opacity;
          applyOpacityFromWorker(static_cast<std::uint32_t>(outcome.opacity));
        }
      } else if (phase == Phase::WaitingForFadeOut) {
        if (fadeOut && fadeOutRequested) {
          clock.restart(::timeGetTime());
          phase = Phase::FadingOut;
        }
      } else if (phase == Phase::FadingOut) {
        if (const std::int32_t steps = clock.advance(::timeGetTime())) {
          const FadeOutcome outcome = fadeOutStep(currentOpacity, steps, target);
          if (outcome.finished) {
            phase = Phase::Done;
            ::ShowWindow(window, SW_HIDE);
            if (perPixelTransparent) ::ShowWindow(host, SW_HIDE);
          }
          currentOpacity = outcome.opacity;
          applyOpacityFromWorker(static_cast<std::uint32_t>(outcome.opacity));
          if (phase == Phase::Done && id == 0) {
            closed = true;
            // Wakes a message loop that waits for the main form to close.
            ::PostMessageW(window, WM_NULL, 0, 0);
          }
        }
      }
    }
    if (quitting(10)) return;
  }
}

}  // namespace kov::forms
