#pragma once
// What the benchmarks of whole screens share: a headless app at a chosen size, its log quiet
// and its settings in a scratch folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "shell/app.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/device/storage.h"

namespace pr::bench {

inline Options Headless(const std::string& scene, int width = 1920, int height = 1080) {
  Options o;
  o.headless = true;
  o.width = width;
  o.height = height;
  o.scene = scene;
  return o;
}

inline void QuietDataDir() {
  SetLogQuiet(true);
  const auto dir = std::filesystem::temp_directory_path() / "playroom-bench-data";
  std::filesystem::create_directories(dir);
  SetDataPathOverride(dir.string());
}

// Times each frame's update without drawing; `before(frame)` runs first, timed with it.
template <class Before>
void TimeUpdates(benchmark::State& state, App& app, Before before) {
  Engine& engine = app.engine();
  engine.RemoveSystem(&app.render());
  int frame = 0;
  for (auto _ : state) {
    before(frame++);
    engine.Frame(kFixedStep);
  }
  engine.AddSystem(&app.render());
}
inline void TimeUpdates(benchmark::State& state, App& app) {
  TimeUpdates(state, app, [](int) {});
}

// Times drawing only: between two draws the scene moves on one frame, untimed, after
// `before(frame)`.
template <class Before>
void TimeDraws(benchmark::State& state, App& app, Before before) {
  Engine& engine = app.engine();
  int frame = 0;
  for (auto _ : state) {
    state.PauseTiming();
    before(frame++);
    engine.RemoveSystem(&app.render());
    engine.Frame(kFixedStep);
    engine.AddSystem(&app.render());
    state.ResumeTiming();
    app.render().DrawFrame();
  }
}
inline void TimeDraws(benchmark::State& state, App& app) {
  TimeDraws(state, app, [](int) {});
}

}  // namespace pr::bench
