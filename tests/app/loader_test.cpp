/*
 * Steps the loader through scene changes at a fixed time step and checks that the old scene stays
 * until the iris has closed, that the new one appears behind it and that the loader then goes
 * idle. The fixture starts in "splash" and has the scene manager read on the main thread, so
 * timing does not hang on a background thread. Tests start a load, run simulated seconds and then
 * read the loader's flags, the active scene and the shapes' scales.
 */
#include "app/loader.h"

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/data/resources.h"
#include "platform/data/scene_manager.h"
#include "platform/timing/tween.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
    scenes = std::make_unique<SceneManager>(engine);
    scenes->SetReadOnMainThread(true);
    EXPECT_TRUE(scenes->LoadScene("splash"));
    engine.Frame(kFixedStep);
    loader = MakeLoader();
    engine.Frame(kFixedStep);  // set-up step
  }
  ~LoaderTest() override { scenes.reset(); }

  Loader* MakeLoader() {
    SceneObject* root = engine.CreateObject("Loader");
    SceneObject* content = engine.CreateObject("Content", root);
    Engine::ConstructionScope scope(engine);
    auto* l = root->AddComponent<Loader>();
    // Element 0 is the hole; the closing test expects the other nine at evenly rising scales.
    for (int i = 0; i < 10; ++i) l->elements.emplace_back(engine.CreateObject("Shape", content));
    return l;
  }
  void Camera(float halfHeight) {
    pr::Camera* cam = pr::Camera::Main();
    if (!cam) cam = engine.CreateObject("Main Camera")->AddComponent<pr::Camera>();
    cam->orthographicSize = halfHeight;
  }

  Engine engine;
  std::unique_ptr<SceneManager> scenes;
  FixedStepDriver run{engine};
  Loader* loader = nullptr;
};

TEST_F(LoaderTest, OneTransitionCoversLoadsAndOpens) {
  EXPECT_EQ(Loader::Instance(), loader);
  EXPECT_FALSE(loader->content->activeSelf());
  EXPECT_FALSE(engine.time().vSync);
  EXPECT_EQ(engine.time().targetFrameRate, 60);

  loader->StartLoadScene("menu");
  auto op = loader->asyncOperation;
  ASSERT_TRUE(op);
  loader->StartLoadScene("menu");  // a second tap is dropped
  EXPECT_EQ(loader->asyncOperation, op);
  EXPECT_TRUE(loader->content->activeSelf());

  run.RunSeconds(1.4);
  EXPECT_EQ(scenes->activeSceneName(), "splash");  // held while closing
  // The load is finished but not yet allowed to activate, so its progress waits at 0.9.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  // This makes 1.6 s in all, just past the 1.5 s of closing; the two extra frames let the change
  // of scene take place.
  run.RunSeconds(0.2);
  run.RunFrames(2);
  EXPECT_EQ(scenes->activeSceneName(), "menu");
  EXPECT_TRUE(loader->loading);
  EXPECT_EQ(Loader::Instance(), loader);  // survived the change

  loader->ReloadScene();  // ignored while opening
  run.RunSeconds(1.2);
  EXPECT_FALSE(loader->loading);
  EXPECT_FALSE(loader->content->activeSelf());
  EXPECT_NEAR(loader->elements[0]->localScale().x, loader->screenScale, 1e-3f);
}

TEST_F(LoaderTest, ClosingEndsBeforeAllAnimationsAreDiscarded) {
  loader->screenScale = 20;
  loader->StartLoadScene("menu");
  run.RunSeconds(1.5 - 0.06 + 0.02);
  // With screenScale 20, shape i ends at 20 / 9 * i: shape 3 at about 6.67 and shape 9 at the full
  // 20.
  for (size_t i = 1; i < loader->elements.size(); ++i)
    EXPECT_NEAR(loader->elements[i]->localScale().x, 20.0f / 9 * static_cast<float>(i), 1e-3f) << i;
  EXPECT_NEAR(loader->elements[0]->localScale().x, 0, 1e-3f);
  EXPECT_NEAR(loader->elements[3]->localPosition().x, 0, 1e-3f);  // the spiral came back
}

TEST_F(LoaderTest, AMissingSceneOpensAgainAndStays) {
  test::LogCapture log;
  loader->StartLoadScene("no_such_scene");
  run.RunSeconds(1.6);
  // The first run closes the iris and the second opens it again over the old scene.
  run.RunSeconds(1.2);
  EXPECT_FALSE(loader->loading);
  EXPECT_FALSE(loader->content->activeSelf());
  EXPECT_EQ(scenes->activeSceneName(), "splash");
  EXPECT_TRUE(log.Contains("no_such_scene"));
  loader->StartLoadScene("menu");  // and later changes work again
  run.RunSeconds(1.7);
  EXPECT_EQ(scenes->activeSceneName(), "menu");
}

TEST_F(LoaderTest, ADuplicateLoaderDestroysItselfAndTheIrisFollowsTheCamera) {
  Loader* second = MakeLoader();
  // The Ref turns false once its object is destroyed, while `second` itself would dangle after the
  // frame.
  Ref<Loader> ref(second);
  engine.Frame(kFixedStep);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Loader::Instance(), loader);

  Camera(6);
  loader->StartLoadScene("menu");
  run.RunFrames(1);
  EXPECT_FLOAT_EQ(loader->gameObject()->localScale().x, 2);
}

}  // namespace
}  // namespace pr
