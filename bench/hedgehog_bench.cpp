// The hedgehog scene while walking: the scenery layers scroll, the camera zooms out, the
// hedgehog's legs swing and its eyes follow the next stop, with the first stop's placed
// pictures riding away on its sign. Update (everything but drawing) and drawing into a
// 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_app.h"
#include "games/hedgehog/game_hedgehog.h"
#include "platform/core/engine.h"
#include "shell/app.h"

namespace pr {
namespace {

// Walks to the first stop, places its pictures and sets off for the second one; `settle`
// frames later the camera has zoomed out (130 frames: done).
void Walking(App& app, int settle = 10) {
  bench::QuietDataDir();
  app.Init(bench::Headless("hedgehog"));
  GameHedgehog* game = nullptr;
  for (int i = 0; i < 600; ++i) {
    app.Frame();
    game = GameHedgehog::instance;
    if (game && game->currentStopIndex == 0 && !game->moving) break;
  }
  if (!game) return;
  for (DragPlace* piece : game->StopPieces()) piece->StartRoutine(piece->PlaceItem());
  for (int i = 0; i < 90 && !game->moving; ++i) app.Frame();
  for (int i = 0; i < settle; ++i) app.Frame();
}

void BM_HedgehogWalkUpdate(benchmark::State& state) {
  App app;
  Walking(app);
  bench::TimeUpdates(state, app);
}
BENCHMARK(BM_HedgehogWalkUpdate)->Unit(benchmark::kMicrosecond)->Iterations(120);

// Drawing while the camera zooms out: the art is drawn scaled from the stop's rasters, and
// once the zoom has come to rest each picture is rasterised afresh at its size (on the main
// thread here; a window makes those rasters on worker threads), so the mean carries a few
// long frames. The median and the longest frame are reported beside it.
void BM_HedgehogWalkDraw(benchmark::State& state) {
  App app;
  Walking(app);
  Engine& engine = app.engine();
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    engine.RemoveSystem(&app.render());
    engine.Frame(kFixedStep);
    engine.AddSystem(&app.render());
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    app.render().DrawFrame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                     .count());
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_HedgehogWalkDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

void BM_HedgehogWalkZoomedOutDraw(benchmark::State& state) {
  App app;
  Walking(app, 130);
  bench::TimeDraws(state, app);
}
BENCHMARK(BM_HedgehogWalkZoomedOutDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace pr
