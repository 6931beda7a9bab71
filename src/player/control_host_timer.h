// The multimedia timer resolution a control host claims for its lifetime: the smallest period
// the system offers (wPeriodMin, limited to wPeriodMax), begun on construction and ended on
// destruction. Players time their frames with it.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

namespace kov::player {

class TimerResolutionClaim {
 public:
  TimerResolutionClaim() {
    TIMECAPS caps = {};
    if (::timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR) return;
    const UINT period = std::min(caps.wPeriodMin, caps.wPeriodMax);
    if (::timeBeginPeriod(period) == TIMERR_NOERROR) period_ = period;
  }
  ~TimerResolutionClaim() {
    if (period_ != 0) ::timeEndPeriod(period_);
  }
  TimerResolutionClaim(const TimerResolutionClaim&) = delete;
  TimerResolutionClaim& operator=(const TimerResolutionClaim&) = delete;

  // 0 when nothing was claimed.
  UINT period() const { return period_; }

 private:
  UINT period_ = 0;
};

}  // namespace kov::player
