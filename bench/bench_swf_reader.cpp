// Reading a compressed movie of 400 shapes and 2000 frames of placements and actions, against
// inflating the same file's zlib stream alone (the part of the work no reader can avoid), and
// reading it as it arrives in pieces against reading it whole, in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "swf/movie_stream.h"
#include "swf/reader.h"
#include "swf/writer.h"

namespace {

using kov::swf::BitWriter;
using kov::swf::Tag;

// A closed polygon of `edges` straight edges with one fill and one line.
Tag shapeTag(uint16_t id, int edges) {
  BitWriter w;
  w.u16(id);
  w.rect({0, 4000, 0, 4000});
  w.u8(1);
  w.u8(0x00);
  w.rgba({200, 100, 50, 255});
  w.u8(1);
  w.u16(20);
  w.rgba({0, 0, 0, 255});
  w.ub(1, 4);
  w.ub(1, 4);
  w.ub(0, 1);
  w.ub(0x0D, 5);  // line, fill1, move
  w.ub(12, 5);
  w.sb(100, 12);
  w.sb(100, 12);
  w.ub(1, 1);
  w.ub(1, 1);
  for (int i = 0; i < edges; ++i) {
    int32_t dx = (i % 4 < 2) ? 150 : -150, dy = (i % 4 == 1 || i % 4 == 2) ? 90 : -90;
    w.ub(1, 1);
    w.ub(1, 1);
    w.ub(9 - 2, 4);
    w.ub(1, 1);
    w.sb(dx, 9);
    w.sb(dy, 9);
  }
  w.ub(0, 6);
  w.align();
  return {kov::swf::tag_code::DefineShape3, w.take()};
}

std::vector<uint8_t> buildMovie() {
  kov::swf::MovieWriter movie(kov::swf::MovieSettings{});
  for (uint16_t id = 1; id <= 400; ++id) movie.add(shapeTag(id, 60));
  for (int frame = 0; frame < 2000; ++frame) {
    for (uint16_t depth = 1; depth <= 5; ++depth) {
      kov::swf::Placement p;
      p.depth = depth;
      p.move = frame > 0;
      if (frame == 0) p.characterId = depth;
      p.matrix = kov::swf::Matrix{1, 0, 0, 1, double(frame * 3 + depth), double(frame)};
      movie.add(kov::swf::placeObject2Tag(p));
    }
    movie.add(kov::swf::doActionTag({0x96, 0x05, 0x00, 0x00, 'a', 'b', 'c', 0x00, 0x26, 0x00}));
    movie.add(kov::swf::showFrameTag());
  }
  return movie.finish();
}

const std::vector<uint8_t>& movieBytes() {
  static const std::vector<uint8_t> bytes = buildMovie();
  return bytes;
}

void inflateOnly(benchmark::State& state) {
  const std::vector<uint8_t>& file = movieBytes();
  uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (uint32_t(file[7]) << 24);
  std::vector<uint8_t> out(length);
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, file.data() + 8, file.size() - 8) != Z_OK) state.SkipWithError("zlib");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(inflateOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void readMovie(benchmark::State& state) {
  const std::vector<uint8_t>& file = movieBytes();
  for (auto _ : state) {
    kov::swf::LoadResult result = kov::swf::readMovie(file.data(), file.size());
    if (!result.movie || result.movie->partial || result.movie->timeline.frames.size() != 2000)
      state.SkipWithError("the movie did not read completely");
    benchmark::DoNotOptimize(result.movie.get());
  }
}
BENCHMARK(readMovie)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same file arriving in 4 KB pieces, read as they come.
void readMovieInChunks(benchmark::State& state) {
  const std::vector<uint8_t>& file = movieBytes();
  constexpr size_t kChunk = 4096;
  for (auto _ : state) {
    kov::swf::MovieStream stream;
    for (size_t at = 0; at < file.size(); at += kChunk)
      stream.append(file.data() + at, std::min(kChunk, file.size() - at));
    stream.finish();
    auto movie = stream.movie();
    if (!movie || movie->partial || movie->timeline.frames.size() != 2000)
      state.SkipWithError("the movie did not read completely");
    benchmark::DoNotOptimize(movie.get());
  }
}
BENCHMARK(readMovieInChunks)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("movie: %zu bytes compressed\n", movieBytes().size());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double read = reporter.nanoseconds["readMovie"], inflate = reporter.nanoseconds["inflateOnly"];
  if (read > 0 && inflate > 0) std::printf("\nreadMovie / inflate only = %.2f (median times)\n", read / inflate);
  double chunks = reporter.nanoseconds["readMovieInChunks"];
  if (read > 0 && chunks > 0) std::printf("read in 4 KB chunks / readMovie = %.2f (median times)\n", chunks / read);
  benchmark::Shutdown();
  return 0;
}
