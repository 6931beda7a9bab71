// Timing for the Windows benchmarks run under Wine: the performance counter in nanoseconds and
// the median of repeated measurements.
#pragma once
#include <windows.h>

#include <algorithm>
#include <vector>

namespace kov::bench {

inline double nowNanoseconds() {
  static const double nanosecondsPerTick = [] {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1e9 / static_cast<double>(frequency.QuadPart);
  }();
  LARGE_INTEGER counter;
  ::QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * nanosecondsPerTick;
}

// 0 for no values.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace kov::bench
