// Composition of a layered control host's frame at 1920x1080 from its white and black
// renderings, against a plain copy of the same buffer in the same run, and against the least
// work with the same memory traffic (two buffers read, a third written: a bitwise or).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "player/layered_composition.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kPixels = size_t(kWidth) * kHeight;

struct Frame {
  Frame() : white(kPixels), black(kPixels), output(kPixels) {
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < kPixels; ++i) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      const uint32_t alpha = state >> 24, colour = state & 0x00FFFFFF;
      black[i] = colour;
      white[i] = colour | (255 - alpha);
    }
  }
  std::vector<uint32_t> white, black, output;
};

Frame& frame() {
  static Frame instance;
  return instance;
}

void plainCopy(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) {
    std::memcpy(f.output.data(), f.black.data(), kPixels * sizeof(uint32_t));
    benchmark::DoNotOptimize(f.output.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(plainCopy)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void bitwiseOr(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) {
    const uint32_t* white = f.white.data();
    const uint32_t* black = f.black.data();
    uint32_t* output = f.output.data();
    for (size_t i = 0; i < kPixels; ++i) output[i] = white[i] | black[i];
    benchmark::DoNotOptimize(f.output.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(bitwiseOr)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void composeFrame(benchmark::State& state) {
  Frame& f = frame();
  for (auto _ : state) {
    kov::player::composeLayered(f.white.data(), f.black.data(), f.output.data(), kWidth, kHeight,
                                {0, 0, kWidth, kHeight});
    benchmark::DoNotOptimize(f.output.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(composeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kov::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto compose = reporter.nanoseconds.find("composeFrame");
  const auto copy = reporter.nanoseconds.find("plainCopy");
  const auto bitwise = reporter.nanoseconds.find("bitwiseOr");
  if (compose != reporter.nanoseconds.end() && copy != reporter.nanoseconds.end() &&
      bitwise != reporter.nanoseconds.end() && copy->second > 0 && bitwise->second > 0) {
    std::printf("\nLayered composition at 1920x1080: %.0f frames per second (plain copy %.0f); "
                "composition / copy = %.2f, composition / two-in-one-out or = %.2f (median times)\n",
                1e9 / compose->second, 1e9 / copy->second, compose->second / copy->second,
                compose->second / bitwise->second);
  }
  benchmark::Shutdown();
  return 0;
}
