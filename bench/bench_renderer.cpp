// Frames of 200 anti-aliased, gradient-filled shapes at 800x600, against a plain fill of the
// same buffer in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "render/renderer.h"
#include "render/shape_paths.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kShapes = 200;

class NoBitmaps : public kov::render::BitmapLookup {
 public:
  std::shared_ptr<const kov::swf::Bitmap> bitmap(uint16_t) const override { return nullptr; }
};

struct Scene {
  std::vector<std::shared_ptr<const kov::swf::Shape>> shapes;
  std::vector<kov::swf::Matrix> placements;
};

// A rounded blob of four quadratic curves (radius r twips around the origin) with a
// three-stop gradient, linear or radial; every fourth one also has an outline.
std::shared_ptr<const kov::swf::Shape> blob(int32_t r, bool radial, bool outlined, uint32_t seed) {
  using K = kov::swf::PathCommand::Kind;
  auto shape = std::make_shared<kov::swf::Shape>();
  kov::swf::FillStyle fill;
  fill.kind = radial ? kov::swf::FillStyle::Kind::RadialGradient : kov::swf::FillStyle::Kind::LinearGradient;
  double scale = r * 2.0 / 32768;
  fill.matrix = {scale, scale * 0.3, -scale * 0.3, scale, 0, 0};
  fill.gradient.stops = {{0, {uint8_t(seed), 40, 200, 230}},
                         {128, {250, uint8_t(seed >> 8), 60, 200}},
                         {255, {30, 200, uint8_t(seed >> 16), 255}}};
  shape->fills.push_back(fill);
  kov::swf::StyledPath path;
  path.fill1 = 1;
  path.commands = {{K::MoveTo, r, 0},        {K::CurveTo, 0, r, r, r},   {K::CurveTo, -r, 0, -r, r},
                   {K::CurveTo, 0, -r, -r, -r}, {K::CurveTo, r, 0, r, -r}};
  if (outlined) {
    kov::swf::LineStyle line;
    line.width = 60;
    line.color = {0, 0, 0, 255};
    shape->lines.push_back(line);
    path.line = 1;
  }
  shape->paths.push_back(path);
  return shape;
}

Scene makeScene() {
  Scene scene;
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int i = 0; i < kShapes; ++i) {
    int32_t r = int32_t(400 + next() % 1200);  // 20..80 pixels
    scene.shapes.push_back(blob(r, i % 2 == 0, i % 4 == 0, next()));
    double x = next() % kWidth, y = next() % kHeight;
    double s = 0.05 * (0.8 + (next() % 100) / 250.0);
    scene.placements.push_back({s, s * 0.1, -s * 0.1, s, x, y});
  }
  return scene;
}

std::vector<uint8_t>& buffer() {
  static std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  return pixels;
}

kov::render::Target target() { return {buffer().data(), kWidth, kHeight, kWidth * 4}; }

void plainFill(benchmark::State& state) {
  kov::render::Renderer renderer(target());
  for (auto _ : state) {
    renderer.fill({255, 255, 255, 255});
    benchmark::DoNotOptimize(buffer().data());
  }
}
BENCHMARK(plainFill)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void sceneFrame(benchmark::State& state) {
  static const Scene scene = makeScene();
  kov::render::Renderer renderer(target());
  kov::render::ShapeCache cache;
  NoBitmaps bitmaps;
  for (auto _ : state) {
    renderer.fill({255, 255, 255, 255});
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
      renderer.drawShape(*scene.shapes[i], cache.paths(scene.shapes[i]), scene.placements[i], {}, bitmaps);
    }
    benchmark::DoNotOptimize(buffer().data());
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(sceneFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kov::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto frame = reporter.nanoseconds.find("sceneFrame");
  const auto fill = reporter.nanoseconds.find("plainFill");
  if (frame != reporter.nanoseconds.end() && fill != reporter.nanoseconds.end() && fill->second > 0) {
    std::printf("\n200 gradient shapes at 800x600: %.1f frames per second; frame / plain fill = %.1f (median times)\n",
                1e9 / frame->second, frame->second / fill->second);
  }
  benchmark::Shutdown();
  return 0;
}
