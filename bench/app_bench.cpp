// The game's own screens: launch to the first drawn frame, and drawing the splash and the
// menu into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "shell/app.h"
#include "bench/bench_app.h"
#include "platform/render/render.h"

namespace pr {
namespace {

using bench::Headless;
using bench::QuietDataDir;

// At the game's default size and at full HD.
void BM_LaunchToFirstFrame(benchmark::State& state) {
  QuietDataDir();
  for (auto _ : state) {
    App app;
    if (!app.Init(Headless("", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))))
      state.SkipWithError("init failed");
    app.Frame();
  }
}
BENCHMARK(BM_LaunchToFirstFrame)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(5);

// Draws the screen `seconds` into the scene (the animations at rest or in mid-flight).
void DrawScene(benchmark::State& state, const std::string& scene, double seconds) {
  QuietDataDir();
  App app;
  if (!app.Init(Headless(scene))) state.SkipWithError("init failed");
  for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) app.Frame();
  for (auto _ : state) app.render().DrawFrame();
}
void BM_DrawSplashMidAnimation(benchmark::State& state) { DrawScene(state, "splash", 1.0); }
void BM_DrawSplashAtRest(benchmark::State& state) { DrawScene(state, "splash", 1.95); }
void BM_DrawMenu(benchmark::State& state) { DrawScene(state, "menu", 1.0); }
BENCHMARK(BM_DrawSplashMidAnimation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawSplashAtRest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawMenu)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pr
