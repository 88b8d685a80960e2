// A frame that would draw exactly what the screen shows is neither drawn nor presented; every
// kind of change on screen draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/timing/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pr {
namespace {

// A sprite that moves its object 6 units right over 0.25 s once (4 pixels a frame), then rests.
const char* kAnimated = R"({"objects": [
  {"name": "Walker", "components": [
    {"type": "SpriteRenderer", "fields": {"sprite": "disc.svg", "size": [1, 1]}},
    {"type": "Animator", "fields": {"states": [
      {"name": "Walk", "tracks": [{"property": "PositionX",
        "keys": [{"time": 0, "value": 0}, {"time": 0.25, "value": 6}]}]}]}}]}
]})";

// A still world (camera, two sprites) and interface (an image and a label) on a 160x90
// headless surface.
class FrameSkipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(160, 90));
    // Every frame drawn in parts is compared with the whole frame (mismatches are counted).
    rs.SetCheckDamage(true);
    Screen::SetSize(160, 90);
    rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    sprite = AddSprite("sprite", {-3, 0});
    other = AddSprite("other", {3, 0});
    SceneObject* canvas = CreateUiObject(engine, "Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* io = CreateUiObject(engine, "Image", canvas);
    io->GetComponent<RectTransform>()->sizeDelta = {20, 20};
    image = io->AddComponent<Image>();
    image->color = {1, 0, 0, 1};
    SceneObject* to = CreateUiObject(engine, "Label", canvas);
    to->GetComponent<RectTransform>()->sizeDelta = {150, 30};
    label = to->AddComponent<Text>();
    label->text = "hello";
    label->fontSize = 20;
    Settle();
  }
  void TearDown() override { Screen::SetSize(1920, 1080); }

  SpriteRenderer* AddSprite(const std::string& name, Vec3 at) {
    SceneObject* o = engine.CreateObject(name);
    o->SetLocalPosition(at);
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = "disc.svg";
    s->size = {2, 2};
    return s;
  }
  // Frames drawn over `n` frames.
  uint64_t Drawn(int n) {
    const uint64_t before = rs.framesDrawn();
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
    return rs.framesDrawn() - before;
  }
  // Runs until nothing changes any more (art settling at its exact size draws once more).
  void Settle() {
    for (int i = 0; i < 100 && Drawn(10) > 0; ++i) {
    }
  }

  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
  SpriteRenderer* sprite = nullptr;
  SpriteRenderer* other = nullptr;
  Image* image = nullptr;
  Text* label = nullptr;
};

TEST_F(FrameSkipTest, StillSceneDrawsNoFrameButAnInvalidatedOneDrawsAgain) {
  EXPECT_EQ(Drawn(60), 0u);
  // A window that lost its picture (exposed, resized, restored) is drawn again, once.
  rs.Invalidate();
  EXPECT_EQ(Drawn(1), 1u);
  EXPECT_EQ(Drawn(30), 0u);
}

// Each kind of change draws a frame; one that stays in a part of the screen draws only that
// part, and comes out as the whole frame would.
TEST_F(FrameSkipTest, EachKindOfChangeDrawsAFrame) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool whole = false;  // the change reaches every pixel
  };
  const Case cases[] = {
      {"position", [&] { sprite->gameObject()->SetLocalPosition({-2.5f, 0, 0}); }},
      {"rotation", [&] { sprite->gameObject()->SetLocalRotation(30); }},
      {"scale", [&] { sprite->gameObject()->SetLocalScale({0.5f, 0.5f, 1}); }},
      {"colour", [&] { sprite->color = {0, 1, 0, 1}; }},
      {"sorting order", [&] { other->sortingOrder = -5; }},
      {"art", [&] { sprite->sprite = "white_square.svg"; }},
      {"disabled", [&] { sprite->SetEnabled(false); }},
      {"hidden", [&] { other->gameObject()->SetActive(false); }},
      {"destroyed", [&] { engine.Destroy(other->gameObject()); }},
      {"created", [&] { AddSprite("new", {0, 2}); }},
      {"camera moved", [&] { camera->gameObject()->SetLocalPosition({0.5f, 0, 0}); }},
      {"camera zoomed", [&] { camera->orthographicSize = 4; }},
      {"background", [&] { camera->backgroundColor = {0, 0, 0, 1}; }, true},
      {"text", [&] { label->text = "world"; }},
      {"interface colour", [&] { image->color = {0, 0, 1, 1}; }},
      {"interface moved",
       [&] { image->gameObject()->GetComponent<RectTransform>()->anchoredPosition = {10, 5}; }},
      {"interface hidden", [&] { image->gameObject()->SetActive(false); }},
  };
  const int64_t screen = 160 * 90;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    engine.DestroyAllObjects();
    SetUp();
    ASSERT_EQ(Drawn(10), 0u);
    c.change();
    EXPECT_EQ(Drawn(1), 1u);
    if (c.whole)
      EXPECT_EQ(rs.lastFrame().drawnPixels, screen);
    else
      EXPECT_LT(rs.lastFrame().drawnPixels, screen / 2);
    Settle();
    EXPECT_EQ(Drawn(20), 0u);
    EXPECT_EQ(rs.damageMismatches(), 0u);
  }
}

TEST_F(FrameSkipTest, RunningEffectsDrawEveryFrameUntilTheyEnd) {
  // A tween: every frame while it moves, none once it has ended.
  Tweens::MoveX(sprite->gameObject(), 5, 0.5f);
  Drawn(1);  // where it starts
  EXPECT_EQ(Drawn(20), 20u);
  Settle();
  EXPECT_EQ(Drawn(30), 0u);

  // Moving particles.
  ParticleSystem* ps = nullptr;
  {
    Engine::ConstructionScope scope(engine);
    ps = engine.CreateObject("particles")->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = {2, 2};
    ps->startLifetime = {0.5f, 0.5f};
  }
  ps->Emit(5);
  EXPECT_EQ(Drawn(20), 20u);
  Settle();
  EXPECT_EQ(Drawn(30), 0u);

  // An animation clip.
  Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
  std::vector<std::string> errors;
  auto data = ParseScene(kAnimated, "walker.json", errors);
  ASSERT_TRUE(data);
  Scene* scene = engine.CreateScene("walker.json");
  ASSERT_TRUE(BuildScene(*data, *scene, errors));
  engine.ActivateScene(scene, false);
  Drawn(1);  // where it starts
  EXPECT_EQ(Drawn(12), 12u);
  Settle();
  EXPECT_EQ(Drawn(30), 0u);
}

}  // namespace
}  // namespace pr
