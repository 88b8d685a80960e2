// The yacht game at its busiest: a line traced with the finger (its dots and markers showing,
// the trail emitting, the earlier lines drawn), and a camera flight over the whole picture
// with every line drawn, the camera zooming all the while. Update (everything but drawing)
// and drawing into a 1920x1080 software surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "bench/bench_app.h"
#include "games/yacht/game_yacht.h"
#include "games/yacht/tracer.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "shell/app.h"

namespace pr {
namespace {

// The yacht scene with its first line ready to trace; nullptr (and the benchmark marked
// skipped) when it does not get there.
GameYacht* Ready(App& app, benchmark::State& state) {
  bench::QuietDataDir();
  app.Init(bench::Headless("yacht"));
  for (int i = 0; i < 5; ++i) app.Frame();
  GameYacht* game = GameYacht::instance;
  for (int i = 0; i < 300 && game; ++i) {
    Tracer* t = game->CurrentLine();
    if (t && t->_canTrace) return game;
    app.Frame();
  }
  state.SkipWithError("the yacht game did not get ready");
  return nullptr;
}

Vec2 Screen(Vec2 world) {
  const Camera* cam = Camera::Main();
  const Vec3 s = cam ? cam->WorldToScreenPoint({world.x, world.y, 0}) : Vec3{};
  return {s.x, s.y};
}

// The finger: on the drawn end of the ready line, moving a little ahead along it each frame;
// lifted while the camera flies.
struct Finger {
  bool down = false;
  void Step(App& app, GameYacht* game) {
    Tracer* t = game->CurrentLine();
    InputSystem& input = app.input();
    if (!t || !t->_canTrace) {
      if (down) input.PointerUp(0, Screen(t ? t->EdgePosition() : Vec2{}));
      down = false;
      return;
    }
    const float ahead = std::min(1.0f, t->endFraction() + 0.012f);
    const Vec2 at = t->LineToWorld().Apply(t->line()->spline().PointAt(ahead));
    if (!down) {
      input.PointerDown(0, Screen(t->EdgePosition()));
      down = true;
      return;
    }
    input.PointerMove(0, Screen(at));
  }
};

void BM_YachtTraceUpdate(benchmark::State& state) {
  App app;
  GameYacht* game = Ready(app, state);
  if (!game) return;
  Finger finger;
  bench::TimeUpdates(state, app, [&](int) { finger.Step(app, game); });
}
BENCHMARK(BM_YachtTraceUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_YachtTraceDraw(benchmark::State& state) {
  App app;
  GameYacht* game = Ready(app, state);
  if (!game) return;
  Finger finger;
  bench::TimeDraws(state, app, [&](int) { finger.Step(app, game); });
}
BENCHMARK(BM_YachtTraceDraw)->Unit(benchmark::kMillisecond)->Iterations(300);

// Every line drawn in full while the camera sweeps from the overview to a close zoom and back.
void BM_YachtFlightDraw(benchmark::State& state) {
  App app;
  GameYacht* game = Ready(app, state);
  if (!game) return;
  game->StopAllRoutines();
  game->CancelInvoke();
  for (const Ref<Tracer>& ref : game->Lines) {
    Tracer* t = ref.get();
    if (!t) continue;
    t->gameObject()->SetActive(true);
    t->_canTrace = false;
    t->line()->endFraction = 1;
    // As in the game once a line is done: its faint guide is put away.
    SceneObject* holder = t->gameObject()->parent();
    for (size_t i = 0; i < holder->childCount(); ++i)
      if (holder->GetChild(i) != t->gameObject()) holder->GetChild(i)->SetActive(false);
  }
  Camera* cam = Camera::Main();
  bench::TimeDraws(state, app, [&](int frame) {
    Tweens::Kill(cam->gameObject());
    const float t = static_cast<float>(frame) / 60.0f;
    cam->orthographicSize = 1.6f + 2.4f * (0.5f + 0.5f * std::cos(t * 1.7f));
    cam->gameObject()->SetPosition({std::sin(t) * 2.5f, std::cos(t * 0.8f) * 1.5f, -10});
  });
}
BENCHMARK(BM_YachtFlightDraw)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace pr
