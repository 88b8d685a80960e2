// Splines: building one of 200 control points (its arc-length table), and the point and
// tangent at a fraction of its length.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/base/spline.h"

namespace pr {
namespace {

// Times building a spline and querying its point and tangent, all on the same wavy line of 200
// points. Two waves of different length are summed, with x advancing by 10 per point.
std::vector<Vec2> Wiggle(int n) {
  std::vector<Vec2> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>(i) * 10;
    pts.push_back({x, std::sin(x * 0.05f) * 80 + std::cos(x * 0.013f) * 30});
  }
  return pts;
}

void BM_SplineBuild200(benchmark::State& state) {
  const std::vector<Vec2> pts = Wiggle(200);
  for (auto _ : state) {
    // Constructed inside the loop, so each pass pays for the full build.
    Spline s(pts);
    benchmark::DoNotOptimize(s.Length());
  }
}
BENCHMARK(BM_SplineBuild200)->Unit(benchmark::kMicrosecond);

void BM_SplinePointAt(benchmark::State& state) {
  const Spline s(Wiggle(200));
  float f = 0;
  for (auto _ : state) {
    // Steps through scattered fractions (0.618, 0.236, 0.854) rather than neighbouring ones; one
    // subtraction is enough to keep f below 1.
    f += 0.618034f;
    if (f >= 1) f -= 1;
    benchmark::DoNotOptimize(s.PointAt(f));
  }
}
BENCHMARK(BM_SplinePointAt)->Unit(benchmark::kNanosecond);

void BM_SplineTangentAt(benchmark::State& state) {
  const Spline s(Wiggle(200));
  float f = 0;
  for (auto _ : state) {
    f += 0.618034f;
    if (f >= 1) f -= 1;
    benchmark::DoNotOptimize(s.TangentAt(f));
  }
}
BENCHMARK(BM_SplineTangentAt)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace pr
