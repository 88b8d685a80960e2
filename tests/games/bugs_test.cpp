// The bugs game played on its real scene, headless at 1/60 s frames, through taps.
#include "games/bugs/game_bugs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/eyes.h"
#include "games/bugs/bug.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"
#include "platform/timing/path_follower.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

constexpr size_t kInsects = 8;

class BugsTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open() {
    ::testing::AssertionResult started = Start({.scene = "bugs"});
    if (!started) return started;
    Frames(1);
    game = GameBugs::instance;
    if (!game) return ::testing::AssertionFailure() << "no bugs game in the scene";
    return ::testing::AssertionSuccess();
  }
  // Every path this many times faster, so that turns go by quickly.
  void Hurry(float factor) {
    for (const ObjectRef& p : game->_paths) p->GetComponent<PathFollower>()->speed *= factor;
  }
  SceneObject* Current() const {
    Bug* b = game->CurrentBug();
    return b ? b->gameObject() : nullptr;
  }
  static bool OnScreen(const SceneObject* o) {
    const Vec3 p = o->position();
    return std::fabs(p.x) < 5 && std::fabs(p.y) < 3.5f;
  }
  // Waits for the running insect to come into view and taps it.
  void SquashCurrent() {
    SceneObject* insect = Current();
    ASSERT_NE(insect, nullptr);
    ASSERT_TRUE(RunUntil([&] { return OnScreen(insect); }, "the insect in view", 8));
    TapWorld(insect->position());
  }
  // Lets the running insect reach the end of its path.
  void LetEscape() {
    Bug* running = game->CurrentBug();
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(RunUntil([&] { return game->CurrentBug() != running; }, "the escape", 15));
  }
  std::vector<SceneObject*> Splats() {
    std::vector<SceneObject*> out;
    for (const auto& c : game->splashesParent->children()) out.push_back(c.get());
    return out;
  }

  GameBugs* game = nullptr;
};

// The turn starts with the second insect of the shuffled list on the second path; the others
// wait out of sight; the running insect's legs walk and its eyes look ahead.
TEST_F(BugsTest, TheSecondInsectRunsOnTheSecondPath) {
  ASSERT_EQ(game->Bugs.size(), kInsects);
  ASSERT_EQ(game->_paths.size(), 6u);
  EXPECT_EQ(game->currentBugID, 1);
  EXPECT_EQ(game->currentPathID, 1);
  for (size_t i = 0; i < kInsects; ++i)
    EXPECT_EQ(game->Bugs[i]->activeSelf(), i == 1) << i;
  SceneObject* insect = Current();
  EXPECT_EQ(insect->parent(), game->_paths[1].get());
  EXPECT_TRUE(game->CurrentPath()->moving());
  EXPECT_EQ(game->state, Game::State::Animation);
  Run(0.5);
  Bug* bug = game->CurrentBug();
  EXPECT_EQ(bug->Legs[0]->currentStateName(), "Walk");
  EXPECT_FLOAT_EQ(bug->Legs[0]->speed, 5);
  const std::vector<Ref<SpriteRenderer>>& tinted = bug->ColorSprites;
  ASSERT_FALSE(tinted.empty());
  EXPECT_EQ(tinted[0]->color.r, bug->color.r);
  EXPECT_FALSE(bug->splashParent->activeSelf());
}

// With insects A, B, C, ... squashing B (index 1) removes it; the next turn takes index 2 of
// the shortened list. The squash keeps a splat of the insect's colour, bursts drops and plays
// a splash, the crack and the cry.
TEST_F(BugsTest, ASquashKeepsASplatAndTheNextTurnTakesTheFollowingIndex) {
  const std::vector<ObjectRef> before = game->Bugs;
  Bug* b = game->CurrentBug();
  const Color colour = b->color;
  SquashCurrent();
  EXPECT_EQ(game->Bugs.size(), kInsects - 1);
  EXPECT_EQ(game->currentBugID, 2);
  EXPECT_EQ(Current(), before[3].get());
  EXPECT_EQ(PlayCount("crack"), 1);
  EXPECT_EQ(PlayCount("splash_1") + PlayCount("splash_2"), 1);
  EXPECT_EQ(PlayCount("squeak"), 1);
  Frames(1);
  EXPECT_EQ(before[1].get(), nullptr);  // the insect itself is gone

  const std::vector<SceneObject*> splats = Splats();
  ASSERT_EQ(splats.size(), 1u);
  int shown = 0;
  for (const auto& shape : splats[0]->children())
    if (shape->activeSelf()) {
      ++shown;
      EXPECT_EQ(shape->GetComponent<SpriteRenderer>()->color.r, colour.r);
    }
  EXPECT_EQ(shown, 1);
  Run(0.3);
  const float size = splats[0]->localScale().x;
  EXPECT_GE(size, 1 - 1e-3f);
  EXPECT_LE(size, 1.4f + 1e-3f);
}

// Two fingers on the insect in one frame, and a second tap where it was: one squash.
TEST_F(BugsTest, TappingTwiceSquashesOnce) {
  SceneObject* insect = Current();
  ASSERT_TRUE(RunUntil([&] { return OnScreen(insect); }, "the insect in view", 8));
  const Vec2 at = ScreenOf(insect->position());
  Press(at, 0);
  Press(at, 1);
  Release(at, 0);
  Release(at, 1);
  Tap(at);
  EXPECT_EQ(game->Bugs.size(), kInsects - 1);
  EXPECT_EQ(PlayCount("crack"), 1);
  EXPECT_EQ(Splats().size(), 1u);
}

// An insect that reaches the end of its path giggles, waits and comes back in a later turn;
// a squashed one never does.
TEST_F(BugsTest, AnEscapeGigglesAndComesBackLater) {
  Hurry(4);
  const ObjectRef escaped = game->Bugs[1];
  LetEscape();
  EXPECT_EQ(PlayCount("giggle"), 1);
  EXPECT_FALSE(escaped->activeSelf());
  EXPECT_EQ(game->Bugs.size(), kInsects);
  EXPECT_EQ(game->currentPathID, 2);  // paths in turn

  const ObjectRef squashed(Current());
  SquashCurrent();
  Frames(1);
  EXPECT_FALSE(squashed);  // gone for good
  int turns = 0;
  while (Current() != escaped.get() && turns++ < 20) LetEscape();
  EXPECT_EQ(Current(), escaped.get());
  EXPECT_TRUE(escaped->activeInHierarchy());
  EXPECT_EQ(game->Bugs.size(), kInsects - 1);
  EXPECT_EQ(PlayCount("giggle"), turns + 1);
}

// The last entry of the list squashed: the index stands past the end of the shortened list
// and the turn wraps to the first insect.
TEST_F(BugsTest, SquashingTheLastEntryWrapsToTheFirst) {
  Hurry(4);
  while (game->currentBugID != static_cast<int>(game->Bugs.size()) - 1) LetEscape();
  const ObjectRef first = game->Bugs[0];
  SquashCurrent();
  EXPECT_EQ(game->currentBugID, 0);
  EXPECT_EQ(Current(), first.get());
  EXPECT_TRUE(game->CurrentPath()->moving());
}

// With a single path, the path paused under a squashed insect starts again for the next one:
// it moves, reaches the end and the turns go on.
TEST_F(BugsTest, AReusedPausedPathRunsAgain) {
  Hurry(4);
  game->_paths.resize(1);
  game->currentPathID = 0;
  game->OnBugSaved();  // onto the one path
  SquashCurrent();
  SceneObject* next = Current();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->parent(), game->_paths[0].get());
  PathFollower* path = game->CurrentPath();
  EXPECT_TRUE(path->moving());
  // From the start, not from where the squash stopped it: a few frames along the path.
  EXPECT_LT(path->time(), 0.1f);
  const Vec3 start = next->position();
  const Vec2 first = path->points.front();
  EXPECT_LT((Vec2{start.x, start.y} - first).Length(), path->speed * path->time() + 0.05f);
  Run(0.2);
  EXPECT_GT((next->position() - start).Length(), 0.5f);
  LetEscape();
  EXPECT_EQ(PlayCount("giggle"), 2);
}

// No paths at all: the insects stand where they are, a tap still squashes them, and the
// game still ends.
TEST_F(BugsTest, WithoutPathsTheInsectsStandAndTheGameStillEnds) {
  game->_paths.clear();
  game->currentPathID = 0;
  for (const ObjectRef& b : game->Bugs) {
    b->SetParent(nullptr, false);
    b->SetPosition({0, 0, 0});
  }
  while (!game->Bugs.empty()) {
    SceneObject* insect = Current();
    ASSERT_NE(insect, nullptr);
    ASSERT_TRUE(insect->activeInHierarchy());
    TapWorld(insect->position());
    Frames(1);
  }
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
}

TEST_F(BugsTest, DebugModeCompletesAtTheFirstSquash) {
  game->debug_mode = true;
  SquashCurrent();
  EXPECT_EQ(game->state, Game::State::Complete);
  EXPECT_EQ(game->Bugs.size(), kInsects - 1);
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
}

// Every insect squashed in turn: splats pile up in the order of squashing, each later one
// above the earlier ones, the celebration runs, and taps everywhere meanwhile (on splats,
// several fingers, during the squash) change nothing; restart plays again.
TEST_F(BugsTest, AWholePlayPilesSplatsCelebratesAndRestarts) {
  int squashes = 0;
  while (!game->Bugs.empty() && squashes < 20) {
    SquashCurrent();
    ++squashes;
    // Taps on the splat just made and around it, two fingers at once.
    const Vec2 at = ScreenOf(Splats().back()->position());
    Press(at, 0);
    Press(at + Vec2{12, -8}, 1);
    Release(at, 0);
    Release(at + Vec2{12, -8}, 1);
  }
  EXPECT_EQ(squashes, static_cast<int>(kInsects));
  const std::vector<SceneObject*> splats = Splats();
  ASSERT_EQ(splats.size(), kInsects);
  for (size_t i = 0; i < splats.size(); ++i) {
    std::vector<SpriteRenderer*> shapes;
    splats[i]->GetComponentsInChildren(shapes, true);
    for (SpriteRenderer* s : shapes) EXPECT_EQ(s->sortingOrder, static_cast<int>(i));
  }
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
  EXPECT_EQ(game->state, Game::State::Complete);
  game->OnBugSaved();  // a late end of a path: nothing
  for (int i = 0; i < 10; ++i) Tap(Vec2{32.0f * i + 10, 20});  // along the bottom
  Run(1.5);
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([this] { return GameBugs::instance && GameBugs::instance != game; },
                       "the reloaded game", 5));
  game = GameBugs::instance;
  Frames(2);
  EXPECT_EQ(game->Bugs.size(), kInsects);
  EXPECT_FALSE(Celebrating());
}

// Five fingers pressing all over the lawn for seconds on end, the insects squashed under
// them or running off: no insect is counted twice and the game still ends.
TEST_F(BugsTest, FingersEverywhereAtOnce) {
  Hurry(2);
  for (int frame = 0; frame < 600 && !game->Bugs.empty(); ++frame) {
    for (int finger = 0; finger < 5; ++finger) {
      const Vec2 at{static_cast<float>((frame * 37 + finger * 61) % 320),
                    static_cast<float>((frame * 23 + finger * 47) % 150)};
      if ((frame + finger) % 3 == 0) Press(at, finger);
      if ((frame + finger) % 3 == 2) Release(at, finger);
    }
  }
  for (int finger = 0; finger < 5; ++finger) Release({0, 0}, finger);
  EXPECT_EQ(game->Bugs.size() + Splats().size(), kInsects);
  while (!game->Bugs.empty()) SquashCurrent();
  EXPECT_EQ(Splats().size(), kInsects);
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
}

TEST_F(BugsTest, BackDuringTheCelebrationLeavesForTheMenu) {
  game->debug_mode = true;
  SquashCurrent();
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
  Tap("BackButton");
  Run(0.1);
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 5));
}

}  // namespace
}  // namespace pr
