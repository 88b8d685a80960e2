// Scene loading: parse and build a generated scene file of 5,000 objects (50 groups of 100),
// each with a transform and one or two components carrying a few fields and a reference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/data/reflect.h"
#include "platform/data/scene_data.h"

namespace pr {
namespace {

// Generates one scene text in memory, then times parsing it alone and parsing plus building. The
// two component types exist only to give the loader fields of different kinds to fill: colours,
// vectors, numbers, a list and references. Their registered field names tie the generated JSON to
// the members, so the generator and the registrations must change together.
class BenchSprite : public Component {
 public:
  Color color;
  Vec2 size;
  int order = 0;
  ObjectRef anchor;
};

class BenchMover : public Component {
 public:
  float speed = 0;
  std::vector<Vec2> path;
  Ref<BenchSprite> sprite;
};

PR_REGISTER_COMPONENT(BenchSprite) {
  t.Field("color", &BenchSprite::color);
  t.Field("size", &BenchSprite::size);
  t.Field("order", &BenchSprite::order);
  t.Field("anchor", &BenchSprite::anchor);
}
PR_REGISTER_COMPONENT(BenchMover) {
  t.Field("speed", &BenchMover::speed);
  t.Field("path", &BenchMover::path);
  t.Field("sprite", &BenchMover::sprite);
}

constexpr int kGroups = 50;
constexpr int kPerGroup = 100;

// Gives the path of an item through its parent, such as "Group3/Item14"; it must match the names
// written by GenerateScene.
std::string ItemName(int g, int i) {
  return "Group" + std::to_string(g) + "/Item" + std::to_string(i);
}

// Every item refers to an item of the next group, so half the references point forward.
std::string GenerateScene() {
  std::string s = "{\"objects\": [\n";
  for (int g = 0; g < kGroups; ++g) {
    s += " {\"name\": \"Group" + std::to_string(g) + "\", \"position\": [" + std::to_string(g) +
         ", 0], \"children\": [\n";
    for (int i = 0; i < kPerGroup; ++i) {
      // Item 15 of group 49 refers to "Group0/Item5": the group wraps round and 105 % 100 is 5. As
      // 7 and 100 share no factor, each item of the target group is picked once.
      const std::string ref = ItemName((g + 1) % kGroups, (i * 7) % kPerGroup);
      s += "  {\"name\": \"Item" + std::to_string(i) + "\", \"position\": [" +
           std::to_string(i * 0.5) + ", " + std::to_string(g * 0.25) +
           ", 0], \"rotation\": " + std::to_string(i % 360) +
           ", \"scale\": 1.5, \"components\": [\n"
           "   {\"type\": \"BenchSprite\", \"fields\": {\"color\": [0.2, 0.4, 0.6, 1], \"size\": "
           "[1, 2], "
           "\"order\": " +
           std::to_string(i) + ", \"anchor\": \"" + ref + "\"}}";
      // Even items also get a mover. Its sprite reference can point at any item, since each one
      // carries a BenchSprite.
      if (i % 2 == 0)
        s += ",\n   {\"type\": \"BenchMover\", \"fields\": {\"speed\": 2.5, \"path\": [[0, 0], [1, "
             "1], [2, 0]], "
             "\"sprite\": \"" +
             ref + "\"}}";
      s += "]}";
      // JSON allows no comma after the last element.
      s += i + 1 < kPerGroup ? ",\n" : "\n";
    }
    s += " ]}";
    s += g + 1 < kGroups ? ",\n" : "\n";
  }
  s += "]}\n";
  return s;
}

// Generated on the first call and kept; both benchmarks fetch it before their loops, so generation
// is not timed.
const std::string& SceneText() {
  static const std::string text = GenerateScene();
  return text;
}

void BM_SceneParseAndBuild(benchmark::State& state) {
  const std::string& text = SceneText();
  Engine engine;
  for (auto _ : state) {
    std::vector<std::string> errors;
    auto data = ParseScene(text, "bench.json", errors);
    Scene* scene = engine.CreateScene("bench");
    // The null test comes first, so data is only dereferenced after a successful parse.
    if (!data || !BuildScene(*data, *scene, errors)) {
      state.SkipWithError(errors.empty() ? "load failed" : errors.front().c_str());
      break;
    }
    // Activation and unloading are off the clock, and clear the way for the next pass on the same
    // engine.
    state.PauseTiming();
    engine.ActivateScene(scene);
    engine.UnloadScene(scene);
    engine.Frame(kFixedStep);
    state.ResumeTiming();
  }
  // The extra one per group is the group object itself: 50 * 101 = 5050.
  state.counters["objects"] = kGroups * (kPerGroup + 1);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SceneParseAndBuild)->Unit(benchmark::kMillisecond);

void BM_SceneParseOnly(benchmark::State& state) {
  const std::string& text = SceneText();
  for (auto _ : state) {
    std::vector<std::string> errors;
    auto data = ParseScene(text, "bench.json", errors);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_SceneParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pr
