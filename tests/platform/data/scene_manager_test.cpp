/*
 * Checks loading whole scenes through SceneManager, at once or over several frames, by build index
 * or by name. An asynchronous load returns an operation that the tests watch while running engine
 * frames: its progress reaches 0.9 once the background reader has finished, and a frame then
 * builds and activates the scene if that is allowed. A handler records the scenes the engine
 * reports as loaded, so tests can check that success is reported once and failure not at all.
 */
#include "platform/data/scene_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/data/reflect.h"
#include "platform/data/resources.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// The counter is static and outlives each test, so tests compare it with an earlier reading and
// not with a fixed number.
class LoadProbe : public Component {
 public:
  std::string label;
  ObjectRef buddy;
  static inline int awakes = 0;
  void Awake() override { ++awakes; }
};

PR_REGISTER_COMPONENT(LoadProbe) {
  t.Field("label", &LoadProbe::label);
  t.Field("buddy", &LoadProbe::buddy);
}

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    Resources::SetAssetRoot(PLAYROOM_TEST_DATA "/scenes");
    scenes = std::make_unique<SceneManager>(engine);
    handler = engine.AddSceneLoadedHandler([this](Scene& s) { loaded.push_back(s.name()); });
  }
  // Ends the manager before any member is destroyed, while the engine it was built on is still
  // whole.
  ~SceneManagerTest() override { scenes.reset(); }

  // Runs frames until the background reader has finished (or a generous bound passes).
  void FramesUntilParsed(const SceneLoadOperation& op) {
    // Also stops when the operation is done, since a failed load may never reach 0.9. The bound is
    // 5000 frames with a pause of at least 1 ms each, so about five seconds or more; the pause
    // gives the reader's thread time to run.
    for (int i = 0; i < 5000 && op.progress() < 0.9f && !op.isDone(); ++i) {
      engine.Frame(kFixedStep);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  Engine engine;
  std::unique_ptr<SceneManager> scenes;
  std::vector<std::string> loaded;
  int handler = 0;
};

TEST_F(SceneManagerTest, BuildListGivesSplashAndMenuTheirIndices) {
  EXPECT_EQ(scenes->sceneCount(), 2);
  EXPECT_EQ(scenes->BuildIndexOf("splash"), 0);
  EXPECT_EQ(scenes->BuildIndexOf("menu"), 1);
  // A scene outside the build list gets -1, although "level" can still be loaded by name. An index
  // past the end gives an empty name.
  EXPECT_EQ(scenes->BuildIndexOf("level"), -1);
  EXPECT_EQ(scenes->SceneNameAt(1), "menu");
  EXPECT_EQ(scenes->SceneNameAt(2), "");
  EXPECT_EQ(SceneManager::Current(), scenes.get());
}

TEST_F(SceneManagerTest, ProgressHoldsAtNinetyUntilActivationIsAllowed) {
  ASSERT_TRUE(scenes->LoadScene(0));
  EXPECT_EQ(scenes->activeSceneName(), "splash");
  EXPECT_EQ(engine.activeScene()->buildIndex(), 0);
  // Held as an ObjectRef because the logo will be destroyed; the reference then compares equal to
  // null, where a raw pointer would dangle.
  ObjectRef logo = engine.activeScene()->Find("Logo");
  SceneObject* keeper = engine.CreateObject("Keeper");
  engine.DontDestroyOnLoad(keeper);
  // Loading splash was reported too, so the list is emptied before the part under test.
  loaded.clear();

  auto op = scenes->LoadSceneAsync("menu");
  // Set before any frame runs, so the scene can't be activated before the hold is in place.
  op->allowSceneActivation = false;
  EXPECT_FALSE(op->isDone());
  FramesUntilParsed(*op);
  for (int i = 0; i < 10; ++i) engine.Frame(kFixedStep);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(scenes->activeSceneName(), "splash");
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(engine.FindScene("menu"), nullptr);  // nothing built while held

  op->allowSceneActivation = true;
  // The file is already parsed, so one frame is enough to build the scene and switch to it.
  engine.Frame(kFixedStep);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(scenes->activeSceneName(), "menu");
  EXPECT_EQ(engine.activeScene()->buildIndex(), 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"menu"}));
  EXPECT_TRUE(logo == nullptr);    // the old scene went
  EXPECT_TRUE(ObjectRef(keeper));  // the persistent one stays
  SceneObject* title = engine.activeScene()->Find("Canvas/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<LoadProbe>()->label, "menu");

  for (int i = 0; i < 5; ++i) engine.Frame(kFixedStep);
  EXPECT_EQ(loaded.size(), 1u);
  // The persistent scene stays beside the active one and is left out of the count.
  int loadedScenes = 0;
  for (const auto& s : engine.scenes())
    loadedScenes += s->isLoaded() && s.get() != engine.persistentScene();
  EXPECT_EQ(loadedScenes, 1);
}

TEST_F(SceneManagerTest, LoadsByBuildIndexAndByNameAndWakesTheScene) {
  auto op = scenes->LoadSceneAsync(1);
  FramesUntilParsed(*op);
  // The wait may stop at 0.9 or after activation; one more frame brings both cases to done.
  engine.Frame(kFixedStep);
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(scenes->activeSceneName(), "menu");

  const int awakesBefore = LoadProbe::awakes;
  ASSERT_TRUE(scenes->LoadScene("level"));  // not in the build list: by its file name
  EXPECT_EQ(scenes->activeSceneName(), "level");
  EXPECT_EQ(engine.activeScene()->buildIndex(), -1);
  EXPECT_EQ(LoadProbe::awakes, awakesBefore + 1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"menu", "level"}));
  // LoadScene switches at once, but the old scene is only expected to be gone after a frame.
  engine.Frame(kFixedStep);
  EXPECT_EQ(engine.FindScene("menu"), nullptr);
}

TEST_F(SceneManagerTest, UnknownOrBrokenScenesFailAndChangeNothing) {
  ASSERT_TRUE(scenes->LoadScene("splash"));
  ObjectRef logo = engine.activeScene()->Find("Logo");
  loaded.clear();
  // Covers failure at each step: the first three find no scene, "unparsable" fails in the parser,
  // and "dangling" parses but fails when its reference is resolved.
  const struct {
    const char* name;  // nullptr: by build index
    int index;
    const char* expected;
  } cases[] = {
      {"nowhere", 0, "no scene named \"nowhere\""},
      {"../scenes/menu", 0, "no scene named"},
      {nullptr, 7, "no scene at build index 7"},
      {"unparsable", 0, "unparsable.json: objects: parse error at line 2"},
      {"dangling", 0, "dangling.json: Holder: LoadProbe.buddy: no object at \"Nobody/Here\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "index");
    test::LogCapture log;
    auto op = c.name ? scenes->LoadSceneAsync(c.name) : scenes->LoadSceneAsync(c.index);
    FramesUntilParsed(*op);
    engine.Frame(kFixedStep);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(log.Contains(c.expected)) << (log.lines.empty() ? "" : log.lines.front());
    EXPECT_EQ(scenes->activeSceneName(), "splash");
    // The logo must be the same live object, so the old scene was kept and not rebuilt.
    EXPECT_TRUE(ObjectRef(logo));
    EXPECT_TRUE(loaded.empty());
  }
  test::LogCapture log;
  // The immediate form has no operation to ask, so it reports failure by returning false.
  EXPECT_FALSE(scenes->LoadScene("nowhere"));
  EXPECT_FALSE(scenes->LoadScene(5));
  EXPECT_EQ(scenes->activeSceneName(), "splash");
}

}  // namespace
}  // namespace pr
