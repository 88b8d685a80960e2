// The menu while the row scrolls: a finger drags it back and forth over the background, so
// every button follows its slot each frame, while the animals of the decoration holes along the
// bottom edge come and go. Update (everything but drawing) and drawing into a 1920x1080
// software surface.
#include <benchmark/benchmark.h>

#include <cmath>

#include "shell/app.h"
#include "bench/bench_app.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace pr {
namespace {

void OpenMenu(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("menu"));
  for (int i = 0; i < 60; ++i) app.Frame();
  app.input().PointerDown(0, {1400, 120});
  app.Frame();
}

// The finger swings along the bottom of the screen, one swing every two seconds.
void MoveFinger(App& app, int frame) {
  const float x = 960 + 600 * std::sin(static_cast<float>(frame) * 3.14159f / 60);
  app.input().PointerMove(0, {x, 120});
}

void BM_MenuScrollUpdate(benchmark::State& state) {
  App app;
  OpenMenu(app);
  bench::TimeUpdates(state, app, [&](int frame) { MoveFinger(app, frame + 1); });
}
BENCHMARK(BM_MenuScrollUpdate)->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_MenuScrollDraw(benchmark::State& state) {
  App app;
  OpenMenu(app);
  bench::TimeDraws(state, app, [&](int frame) { MoveFinger(app, frame + 1); });
}
BENCHMARK(BM_MenuScrollDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace pr
