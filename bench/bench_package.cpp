// The start-marker scan over a 64 MiB file with the marker at its end, against a plain
// sequential read of the same file in the same run; and deciphering a protected value.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "median_reporter.h"
#include "package/file_io.h"
#include "package/package_reader.h"
#include "package/protected_value.h"

namespace {

constexpr std::size_t kFileSize = std::size_t{64} << 20;
constexpr std::size_t kReadChunk = std::size_t{256} << 10;

std::filesystem::path benchFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kov_bench_marker_" + std::to_string(std::rand()) + ".bin");
  return path;
}

// Pseudo-random bytes (an executable image has no long runs either) with the marker at the end.
void writeBenchFile() {
  kov::Bytes bytes(kFileSize);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<std::uint8_t>(state);
  }
  kov::startMarker(bytes.data() + kFileSize - kov::kStartMarkerSize);
  if (!kov::writeWholeFile(benchFile(), bytes)) std::abort();
}

void plainRead(benchmark::State& state) {
  kov::Bytes buffer(kReadChunk);
  for (auto _ : state) {
    std::FILE* file = kov::openFile(benchFile(), "rb");
    std::size_t total = 0;
    while (const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file)) total += read;
    std::fclose(file);
    if (total != kFileSize) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
// Repeated, and compared by their medians: single runs of a page-cache read vary a lot on a
// shared machine.
BENCHMARK(plainRead)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void markerScan(benchmark::State& state) {
  for (auto _ : state) {
    kov::PackageReader reader;
    if (!reader.open(benchFile(), "rb") || !kov::skipToStartMarker(reader) || reader.remaining() != 0) {
      state.SkipWithError("marker not found at the end");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(markerScan)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

void protectedValueText(benchmark::State& state) {
  kov::ProtectedValue value;
  value.setText(u"a secure variable of moderate length");
  for (auto _ : state) benchmark::DoNotOptimize(value.text());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(protectedValueText);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  writeBenchFile();
  kov::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto scan = reporter.nanoseconds.find("markerScan");
  const auto read = reporter.nanoseconds.find("plainRead");
  if (scan != reporter.nanoseconds.end() && read != reporter.nanoseconds.end() && read->second > 0) {
    std::printf("\nmarker scan / plain read = %.2f (median times; at most 2 is the target, i.e. at least half the speed)\n",
                scan->second / read->second);
  }
  std::filesystem::remove(benchFile());
  benchmark::Shutdown();
  return 0;
}
