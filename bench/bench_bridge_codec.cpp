// Cost of the bridge codec against copying the same text, and how it grows with the text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bridge/command_decoding.h"
#include "bridge/command_encoding.h"
#include "bridge/result_encoding.h"

namespace {

using namespace kov::bridge;

// Text with the characters every escape acts on, spread through ordinary words.
std::u16string sampleText(std::size_t length) {
  const std::u16string_view pattern = u"Tom & Jerry, \"quoted\" <b>C:\\dir\\file</b> it's ";
  std::u16string text;
  while (text.size() < length) text.append(pattern);
  text.resize(length);
  return text;
}

// The payload as it reaches the host: escaped by the movie, then by the player.
std::u16string payloadFor(const std::vector<std::u16string>& arguments) {
  const CommandRequest request =
      decodeCommandRequest(encodeCommandRequest(u"kov.a.b", u"000000", encodeCommandPayload(arguments)));
  return request.payload;
}

void copyText(benchmark::State& state) {
  const std::u16string text = payloadFor({sampleText(static_cast<std::size_t>(state.range(0)))});
  for (auto _ : state) {
    std::u16string copy = text;
    benchmark::DoNotOptimize(copy);
  }
}

void decodeLargeArgument(benchmark::State& state) {
  const std::u16string payload = payloadFor({sampleText(static_cast<std::size_t>(state.range(0)))});
  for (auto _ : state) benchmark::DoNotOptimize(decodeArguments(payload));
}

void encodeLargeResult(benchmark::State& state) {
  const std::u16string result = u"\"" + sampleText(static_cast<std::size_t>(state.range(0))) + u"\"";
  for (auto _ : state) benchmark::DoNotOptimize(encodeResult(result));
}

void decodeCreateForm(benchmark::State& state) {
  const std::u16string payload =
      payloadFor({u"tool", u"tool.swf", u"100", u"120", u"640", u"480", u"Tools, \"beta\""});
  for (auto _ : state) benchmark::DoNotOptimize(decodeArguments(payload));
}

constexpr int kSmall = 1 << 16;
constexpr int kLarge = 1 << 20;
BENCHMARK(copyText)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(decodeLargeArgument)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(encodeLargeResult)->Arg(kSmall)->Arg(kLarge);
// The whole host side of one typical command: the request as the player delivers it decoded into
// name, form id and arguments, and a quoted result encoded for the reply.
void createFormRoundTrip(benchmark::State& state) {
  const std::u16string request = encodeCommandRequest(
      u"kov.Application.createForm", u"000000",
      encodeCommandPayload({u"tool", u"tool.swf", u"100", u"120", u"640", u"480", u"Tools, \"beta\""}));
  const std::u16string result = u"\"tool \\ \"main\" <ready>\"";
  for (auto _ : state) {
    const CommandRequest decoded = decodeCommandRequest(request);
    benchmark::DoNotOptimize(decodeArguments(decoded.payload));
    benchmark::DoNotOptimize(encodeResult(result));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(decodeCreateForm);
BENCHMARK(createFormRoundTrip);

// Keeps each run's processor time per iteration by benchmark name, besides the usual console output.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) {
        nanoseconds[run.benchmark_name()] = run.cpu_accumulated_time * 1e9 / run.iterations;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* label, const std::string& a, const std::string& b) {
    const auto x = reporter.nanoseconds.find(a);
    const auto y = reporter.nanoseconds.find(b);
    if (x == reporter.nanoseconds.end() || y == reporter.nanoseconds.end() || y->second <= 0) return;
    std::printf("%-48s %8.1f\n", label, x->second / y->second);
  };
  const std::string small = "/" + std::to_string(kSmall);
  const std::string large = "/" + std::to_string(kLarge);
  std::printf("\nratios\n");
  ratio("decode 1 MiB argument / copy of its payload", "decodeLargeArgument" + large, "copyText" + large);
  ratio("encode 1 MiB result / copy of 1 MiB payload", "encodeLargeResult" + large, "copyText" + large);
  ratio("decode growth, 1 MiB / 64 KiB (16 if linear)", "decodeLargeArgument" + large,
        "decodeLargeArgument" + small);
  ratio("encode growth, 1 MiB / 64 KiB (16 if linear)", "encodeLargeResult" + large,
        "encodeLargeResult" + small);
  benchmark::Shutdown();
  return 0;
}
