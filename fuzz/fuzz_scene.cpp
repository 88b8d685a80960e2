// Loads arbitrary bytes as a scene file and as a template file, builds what parses, runs
// a frame and fires the bound actions. Nothing may crash, hang or leak; a failed load must
// say why.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/data/reflect.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"

namespace {

enum class Side { Left, Right };

// A record holding a list, itself held in a list by FuzzButton, so input can reach nested
// containers.
struct Slot {
  std::string name;
  pr::ObjectRef item;
  std::vector<float> weights;
};

// Receives the bound actions. Its operations differ in their parameters (none, several mixed
// values, a template) so that argument reading is exercised for each form.
class FuzzTarget : public pr::Component {
 public:
  int hits = 0;
  std::string text;
  void Hit() { ++hits; }
  void Say(const std::string& s, int n, pr::Vec2) { text = s + std::to_string(n); }
  void Spawn(const pr::Template* t) {
    // Caps growth when actions keep instantiating templates. The counter is shared with Hit and
    // can be preset by the "hits" field; from 0, four calls build a copy and later ones do not.
    if (t && hits++ < 4) pr::Instantiate(*t, gameObject());
  }
};

// Carries one field for each kind of value the input may set: plain values, vector, colour, enum,
// object and component references, template, list of records and action.
class FuzzButton : public pr::Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  pr::Vec3 offset;
  pr::Color tint;
  Side side = Side::Left;
  pr::ObjectRef other;
  pr::Ref<FuzzTarget> target;
  const pr::Template* prefab = nullptr;
  std::vector<Slot> slots;
  pr::Action onTap;
};

PR_REGISTER_ENUM(Side) {
  t.Value("Left", Side::Left);
  t.Value("Right", Side::Right);
}
PR_REGISTER_RECORD(Slot) {
  t.Field("name", &Slot::name);
  t.Field("item", &Slot::item);
  t.Field("weights", &Slot::weights);
}
PR_REGISTER_COMPONENT(FuzzTarget) {
  t.Field("hits", &FuzzTarget::hits);
  t.Op("Hit", &FuzzTarget::Hit);
  t.Op("Say", &FuzzTarget::Say);
  t.Op("Spawn", &FuzzTarget::Spawn);
}
PR_REGISTER_COMPONENT(FuzzButton) {
  t.Field("flag", &FuzzButton::flag);
  t.Field("count", &FuzzButton::count);
  t.Field("speed", &FuzzButton::speed);
  t.Field("offset", &FuzzButton::offset);
  t.Field("tint", &FuzzButton::tint);
  t.Field("side", &FuzzButton::side);
  t.Field("other", &FuzzButton::other);
  t.Field("target", &FuzzButton::target);
  t.Field("prefab", &FuzzButton::prefab);
  t.Field("slots", &FuzzButton::slots);
  t.Field("onTap", &FuzzButton::onTap);
}

// Puts one real template on disk, so that input naming it can get past the lookup and reach
// instantiation.
void SetUpAssets() {
  const auto root = std::filesystem::temp_directory_path() / "playroom_fuzz_scene";
  std::filesystem::create_directories(root / "templates");
  std::ofstream(root / "templates" / "T.json")
      << R"({"components": [{"type": "FuzzTarget"}], "children": [{"name": "Kid", "components": [
           {"type": "FuzzButton",
            "fields": {"target": "", "onTap": {"target": "", "op": "Hit"}}}]}]})";
  pr::Resources::SetAssetRoot(root.string());
  pr::SetLogQuiet(true);
}

void Exercise(pr::Engine& engine, pr::Scene& scene) {
  // Buttons are collected before any action fires, because Spawn adds objects and would change the
  // tree during the walk. Buttons spawned by these actions are therefore not fired.
  std::vector<FuzzButton*> buttons;
  for (const auto& r : scene.roots()) r->GetComponentsInChildren(buttons, true);
  for (FuzzButton* b : buttons) b->onTap.Invoke();
  engine.Frame(pr::kFixedStep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process; the assets stay the same for all inputs.
  static bool ready = (SetUpAssets(), true);
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A new engine for each input keeps objects of one run out of the next, so a failure can be
  // repeated from its input alone.
  pr::Engine engine;

  std::vector<std::string> errors;
  auto scene = pr::ParseScene(text, "fuzz.json", errors);
  if (!scene && errors.empty()) std::abort();
  if (scene) {
    pr::Scene* s = engine.CreateScene("fuzz");
    if (pr::BuildScene(*scene, *s, errors)) {
      engine.ActivateScene(s);
      Exercise(engine, *s);
    } else if (errors.empty()) {
      std::abort();
    }
    // Also reached when the build failed, so a half-built scene goes through unloading too; the
    // frame after it runs the engine with that scene gone.
    engine.UnloadScene(s);
    engine.Frame(pr::kFixedStep);
  }

  // Messages left from the scene pass would otherwise hide a template failure that gives no
  // reason.
  errors.clear();
  auto tmpl = pr::ParseTemplate(text, "Fuzz", "Fuzz.json", errors);
  if (!tmpl && errors.empty()) std::abort();
  if (tmpl) {
    pr::SceneObject* holder = engine.CreateObject("holder");
    if (pr::Instantiate(*tmpl, holder, errors))
      Exercise(engine, *holder->scene());
    else if (errors.empty())
      std::abort();
  }
  return 0;
}
