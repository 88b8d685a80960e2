// The app's services as scene data sets them up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_controller.h"
#include "app/loader.h"
#include "app/sound_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/reflect.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

TEST(AppSceneTypes, RegisterWithoutProblems) {
  const auto problems = Registry::Get().problems();
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  for (const char* name : {"SoundController", "DataController", "Loader", "Pooler", "AudioSource",
                           "BoxCollider2D", "CircleCollider2D", "PolygonCollider2D"})
    EXPECT_NE(Registry::Get().FindComponent(name), nullptr) << name;
}

TEST(AppSceneTypes, ServicesLoadFromASceneFile) {
  test::TempDataDir dir;
  // Set before parsing and building, which between them turn the clip names in the text into
  // loaded clips.
  Resources::SetGeneratedRoot(PLAYROOM_GENERATED_DIR);
  const char* text = R"({"objects": [
    {"name": "Services", "components": [
      {"type": "DataController"},
      {"type": "SoundController", "fields": {"enableMusic": false, "music": "music",
       "wrongSound": "wrong",
       "Clips": [{"name": "pop", "clip": "pop"}, {"name": "clamps", "clip": "clamps"}],
       "ClipLists": [{"name": "ouch", "clips": ["ouch_1", "ouch_2", "ouch_3"]}]}},
      {"type": "AudioSource", "fields": {"clip": "tap", "volume": 0.25, "loop": true}}
    ]},
    {"name": "Iris", "children": [{"name": "Content", "children": [{"name": "Hole"}, {"name": "Ring"}]}],
     "components": [{"type": "Loader", "fields": {"totalTime": 2,
                     "elements": ["Iris/Content/Hole", "Iris/Content/Ring"],
                     "curveCollapse": [[0, 0, 0, 2], [1, 1, 0, 0]],
                     "curveExpand": [[0, 0], [1, 1]]}}]}
  ]})";
  std::vector<std::string> errors;
  auto data = ParseScene(text, "services.json", errors);
  // Parsing and building both report through the same errors list. The test stops at the first
  // failure because the later steps dereference what these two produce.
  ASSERT_TRUE(data) << errors.front();
  Engine engine;
  Scene* scene = engine.CreateScene("services");
  ASSERT_TRUE(BuildScene(*data, *scene, errors)) << errors.front();
  engine.ActivateScene(scene);

  SceneObject* services = scene->Find("Services");
  auto* sound = services->GetComponent<SoundController>();
  ASSERT_NE(sound, nullptr);
  EXPECT_FALSE(sound->enableMusic);
  ASSERT_EQ(sound->Clips.size(), 2u);
  ASSERT_TRUE(sound->Clips[0].clip);
  EXPECT_GT(sound->Clips[0].clip->frames(), 0u);  // the synthesised pop
  EXPECT_EQ(sound->ClipLists[0].clips.size(), 3u);
  auto* source = services->GetComponent<AudioSource>();
  EXPECT_FLOAT_EQ(source->volume(), 0.25f);
  EXPECT_TRUE(source->loop());
  EXPECT_EQ(source->clip()->name(), "tap");

  auto* loader = engine.FindObjectOfType<Loader>();
  ASSERT_NE(loader, nullptr);
  EXPECT_FLOAT_EQ(loader->totalTime, 2);
  ASSERT_EQ(loader->elements.size(), 2u);
  // The scene text names elements by path, so "Iris/Content/Ring" must have been resolved to the
  // object at the end of that path, in list order.
  EXPECT_EQ(loader->elements[1]->name(), "Ring");
  // The keys read as time, value, incoming and outgoing slope. From (0, 0) with slope 2 to (1, 1)
  // with slope 0, the cubic at 0.5 gives 0.125 * 2 + 0.5 * 1 = 0.75, where a straight line would
  // give 0.5. The result therefore shows that the slopes were read too.
  EXPECT_NEAR(loader->curveCollapse.Evaluate(0.5f), 0.75f, 0.05f);
  EXPECT_NEAR(loader->curveExpand.Evaluate(1), 1, 1e-5f);
}

// Each case must be refused while parsing, before any object is built. The messages are matched as
// substrings, so the wording around them may change, but the field or the reason has to stay in
// the text.
TEST(AppSceneTypes, BadAssetValuesNameTheField) {
  struct Case {
    const char* component;
    const char* message;
  };
  const Case cases[] = {
      {R"({"type": "SoundController", "fields": {"music": 3}})", "SoundController.music: expected a clip name"},
      {R"({"type": "SoundController", "fields": {"music": "../../etc/passwd"}})", "is not a usable clip name"},
      {R"({"type": "Loader", "fields": {"curveExpand": [[0]]}})", "Loader.curveExpand[0]"},
      {R"({"type": "Loader", "fields": {"curveExpand": 5}})", "expected a list of curve keys"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    // Each component is wrapped in the same one-object scene, so every error must also carry the
    // file and object as "bad.json: X:". For the third case, a key with a single number, the text
    // then also holds "Loader.curveExpand[0]", the index of the bad key.
    const std::string text =
        std::string(R"({"objects": [{"name": "X", "components": [)") + c.component + "]}]}";
    auto data = ParseScene(text, "bad.json", errors);
    EXPECT_FALSE(data) << c.component;
    ASSERT_FALSE(errors.empty()) << c.component;
    EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("bad.json: X:"), std::string::npos) << errors[0];
  }
}

}  // namespace
}  // namespace pr
