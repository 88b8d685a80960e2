// The harvest scene at its busiest: the nine items of a level falling, bouncing and rolling on
// the ground under physics while the buckets slide in. Every 90 frames the items are lifted
// back to the top, so each timed frame has them falling or settling. Update (everything but
// drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/harvest/game_harvest.h"
#include "games/harvest/harvest_item.h"
#include "platform/core/engine.h"
#include "platform/physics/rigid_body.h"
#include "shell/app.h"

namespace pr {
namespace {

// Walks to the first stop and jumps; returns once the harvest has started to fall.
void Falling(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("harvest"));
  for (int i = 0; i < 600 && !(GameHarvest::instance && !GameHarvest::instance->moving); ++i)
    app.Frame();
  if (GameHarvest* game = GameHarvest::instance) game->TouchBear();
  for (int i = 0; i < 70; ++i) app.Frame();
}

void LiftEvery90(int frame) {
  GameHarvest* game = GameHarvest::instance;
  if (!game || frame % 90 != 89) return;
  for (HarvestItem* item : game->LooseItems()) {
    item->gameObject()->SetPosition(game->GetRandomPosInCollider());
    if (RigidBody2D* body = item->body()) body->SetVelocity({0, 0});
  }
}

void BM_HarvestFallUpdate(benchmark::State& state) {
  App app;
  Falling(app);
  bench::TimeUpdates(state, app, LiftEvery90);
}
BENCHMARK(BM_HarvestFallUpdate)->Unit(benchmark::kMicrosecond)->Iterations(360);

void BM_HarvestFallDraw(benchmark::State& state) {
  App app;
  Falling(app);
  bench::TimeDraws(state, app, LiftEvery90);
}
BENCHMARK(BM_HarvestFallDraw)->Unit(benchmark::kMillisecond)->Iterations(180);

}  // namespace
}  // namespace pr
