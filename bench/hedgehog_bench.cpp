// The hedgehog scene while walking: the scenery layers scroll, the camera zooms out, the
// hedgehog's legs swing and its eyes follow the next stop, with the first stop's placed
// pictures riding away on its sign. Update (everything but drawing) and drawing into a
// 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/hedgehog/game_hedgehog.h"
#include "platform/core/engine.h"
#include "shell/app.h"

namespace pr {
namespace {

// Walks to the first stop, places its pictures and sets off for the second one.
void Walking(App& app) {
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
  for (int i = 0; i < 10; ++i) app.Frame();
}

void BM_HedgehogWalkUpdate(benchmark::State& state) {
  App app;
  Walking(app);
  bench::TimeUpdates(state, app);
}
BENCHMARK(BM_HedgehogWalkUpdate)->Unit(benchmark::kMicrosecond)->Iterations(120);

void BM_HedgehogWalkDraw(benchmark::State& state) {
  App app;
  Walking(app);
  bench::TimeDraws(state, app);
}
BENCHMARK(BM_HedgehogWalkDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace pr
