// The hammer game at its busiest: every hole's animal up or on its way, and a hit every third
// of a second, so the hammer swings, the field shakes, dizzy stars fly and the earth splashes
// all the time. Update (everything but drawing) and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "framework/bot.h"
#include "games/hammer/game_hammer.h"
#include "games/hammer/hole.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "shell/app.h"

namespace pr {
namespace {

void OpenHammer(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("hammer"));
  for (int i = 0; i < 60; ++i) app.Frame();
  if (GameHammer* game = GameHammer::instance) game->game_time = 1e6f;
}

// Every free hole shows its animal again; with `hits`, every 20 frames a finger hits one that
// is up.
void KeepBusy(App& app, int frame, bool hits = true) {
  GameHammer* game = GameHammer::instance;
  if (!game) return;
  Hole* target = nullptr;
  for (const Ref<Hole>& ref : game->newHoles) {
    Hole* hole = ref.get();
    if (!hole) continue;
    if (hole->free) hole->ShowAnimal();
    if (hole->active && !target) target = hole;
  }
  if (!hits) return;
  if (frame % 20 == 1) app.input().PointerUp(0, {0, 0});
  if (frame % 20 == 0 && target) {
    app.input().PointerDown(0, Bot::WorldToScreen(target->Animal->position() + Vec3{0, 0.6f, 0}));
  }
}

void BM_HammerBusyUpdate(benchmark::State& state) {
  App app;
  OpenHammer(app);
  bench::TimeUpdates(state, app, [&](int frame) { KeepBusy(app, frame); });
}
BENCHMARK(BM_HammerBusyUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_HammerBusyDraw(benchmark::State& state) {
  App app;
  OpenHammer(app);
  bench::TimeDraws(state, app, [&](int frame) { KeepBusy(app, frame); });
}
BENCHMARK(BM_HammerBusyDraw)->Unit(benchmark::kMillisecond)->Iterations(240);

// Every animal up or on its way, nobody hitting: the field keeps still.
void BM_HammerAnimalsDraw(benchmark::State& state) {
  App app;
  OpenHammer(app);
  bench::TimeDraws(state, app, [&](int frame) { KeepBusy(app, frame, false); });
}
BENCHMARK(BM_HammerAnimalsDraw)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace
}  // namespace pr
