// The bugs game at its busiest: every insect running at once (each on a path of its own, the
// paths looping and slowed so that none leaves the screen), legs walking and eyes blinking, over the lawn with three
// splats already on it. Update (everything but drawing) and drawing into a 1920x1080 software
// surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_app.h"
#include "games/bugs/bug.h"
#include "games/bugs/game_bugs.h"
#include "platform/core/clone.h"
#include "platform/core/engine.h"
#include "platform/timing/path_follower.h"
#include "shell/app.h"

namespace pr {
namespace {

// Insects in view at 16:9, reported with the figures.
int InView() {
  int n = 0;
  if (GameBugs* game = GameBugs::instance)
    for (const ObjectRef& insect : game->Bugs)
      if (insect && insect->activeInHierarchy() && std::fabs(insect->position().x) < 8.9f &&
          std::fabs(insect->position().y) < 5)
        ++n;
  return n;
}

bool EveryInsectRunning(App& app) {
  bench::QuietDataDir();
  app.Init(bench::Headless("bugs"));
  for (int i = 0; i < 5; ++i) app.Frame();
  GameBugs* game = GameBugs::instance;
  if (!game || game->_paths.empty()) return false;
  // Three splats on the ground, from copies of insects squashed in the middle of the screen
  // (the game's own insects all run).
  for (int i = 0; i < 3; ++i) {
    SceneObject* copy = Clone(*game->Bugs[static_cast<size_t>(i)].get());
    copy->SetParent(nullptr, false);
    copy->SetPosition({-3.0f + 3.0f * static_cast<float>(i), -1.5f, 0});
    copy->SetActive(true);
    app.Frame();
    if (Bug* b = copy->GetComponent<Bug>()) b->Splash();
  }
  for (int i = 0; i < 30; ++i) app.Frame();

  SceneObject* parent = game->PathsParent.get();
  const std::vector<ObjectRef> insects = game->Bugs;
  // Off the paths first, so that a copied path carries no insect.
  for (const ObjectRef& insect : insects)
    if (insect) insect->SetParent(nullptr, false);
  for (size_t i = 0; i < insects.size(); ++i) {
    SceneObject* insect = insects[i].get();
    if (!insect) continue;
    SceneObject* original = game->_paths[i % game->_paths.size()].get();
    SceneObject* path = i < game->_paths.size() ? original : Clone(*original, parent);
    auto* follower = path->GetComponent<PathFollower>();
    follower->loop = true;
    // Slower, so that every insect stays in view for the whole run of frames.
    follower->speed *= 0.3f;
    follower->onEnd.Clear();
    insect->SetParent(path, false);
    insect->SetLocalPosition({0, 0, 0});
    insect->SetLocalRotation(0);
    insect->SetActive(true);
    follower->Restart();
    // Spread along the paths, into the middle of the screen.
    follower->Step(follower->Duration() * (0.3f + 0.03f * static_cast<float>(i)));
  }
  for (int i = 0; i < 10; ++i) app.Frame();
  return true;
}

void BM_BugsAllRunningUpdate(benchmark::State& state) {
  App app;
  if (!EveryInsectRunning(app)) {
    state.SkipWithError("no bugs game");
    return;
  }
  bench::TimeUpdates(state, app);
  state.counters["in_view"] = InView();
}
BENCHMARK(BM_BugsAllRunningUpdate)->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_BugsAllRunningDraw(benchmark::State& state) {
  App app;
  if (!EveryInsectRunning(app)) {
    state.SkipWithError("no bugs game");
    return;
  }
  bench::TimeDraws(state, app);
  state.counters["in_view"] = InView();
}
BENCHMARK(BM_BugsAllRunningDraw)->Unit(benchmark::kMillisecond)->Iterations(120);

}  // namespace
}  // namespace pr
