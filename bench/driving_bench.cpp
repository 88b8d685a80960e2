// The drive at top speed with every car on the road: six bots spread over the three lanes in
// view, the token flying, smoke on a hit bot and the crash burst going off now and then, the
// road, water and town scrolling. Update (everything but drawing) and drawing into a
// 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include "bench/bench_app.h"
#include "games/driving/car.h"
#include "games/driving/game_driver.h"
#include "platform/core/engine.h"
#include "platform/ui/controls.h"
#include "shell/app.h"

namespace pr {
namespace {

constexpr float kTopSpeed = 25;

GameDriver* Driving(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("driving"));
  for (int i = 0; i < 60; ++i) app.Frame();
  GameDriver* game = GameDriver::instance;
  if (!game) return nullptr;
  game->SelectCar(0);
  for (int i = 0; i < 90; ++i) app.Frame();
  return game->driving() ? game : nullptr;
}

// Keeps the drive busy: top speed, lives and distance topped up, every bot back in view
// once it has left it, the token out, and a crash burst every two seconds.
void Busy(GameDriver* game, int frame) {
  game->speed = kTopSpeed;
  game->lifes = GameDriver::kMaxLifes;
  if (game->progress() > 0.5f) game->slider->SetValue(0.1f);
  for (size_t i = 0; i < game->tempCars.size(); ++i) {
    Car* bot = game->tempCars[i].get();
    SceneObject* o = bot->gameObject();
    if (o->activeSelf() && o->position().x > -13) continue;
    const int lane = static_cast<int>(i % 3);
    o->SetActive(true);
    o->SetPosition({-9.0f + 6.0f * static_cast<float>(i / 3) + 3.0f * static_cast<float>(lane % 2),
                    Car::LaneY(lane), 0});
    bot->line = lane;
    bot->SetDrawingOrder(lane + 1);
    bot->speed = kTopSpeed;
  }
  if (!game->SpeedUp->activeSelf()) game->SpawnCarBot();
  if (frame % 120 == 0) {
    game->Explode(game->player->position());
    game->SmokeCar(game->tempCars[0]->gameObject());
  }
}

void BM_DrivingTopSpeedUpdate(benchmark::State& state) {
  App app;
  GameDriver* game = Driving(app);
  if (!game) {
    state.SkipWithError("the drive did not start");
    return;
  }
  bench::TimeUpdates(state, app, [&](int frame) { Busy(game, frame); });
}
BENCHMARK(BM_DrivingTopSpeedUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_DrivingTopSpeedDraw(benchmark::State& state) {
  App app;
  GameDriver* game = Driving(app);
  if (!game) {
    state.SkipWithError("the drive did not start");
    return;
  }
  bench::TimeDraws(state, app, [&](int frame) { Busy(game, frame); });
}
BENCHMARK(BM_DrivingTopSpeedDraw)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace pr
