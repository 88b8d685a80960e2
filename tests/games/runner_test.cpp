// The runner game played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces: the dress-up, the run with its jumps, hits and food, the finish, the loss.
#include "games/runner/game_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/runner/runner.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/device/screen.h"
#include "platform/render/particles.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

// The index of the one shown child, -1 when none, -2 when more than one.
int ShownChild(SceneObject* group) {
  // Only -1 is ever replaced by an index, so once a second shown child turns the result into -2 it
  // stays there: children 0, 1 and 2 all shown give 0, then -2, then -2.
  int shown = -1;
  for (size_t i = 0; i < group->childCount(); ++i)
    if (group->GetChild(i)->activeSelf()) shown = shown == -1 ? static_cast<int>(i) : -2;
  return shown;
}

// Runs each test on a freshly started runner scene. Both pointers belong to the scene that SetUp
// loaded; after a restart a new GameRunner exists, so a test that goes on must read
// GameRunner::instance again before using game.
class RunnerTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "runner"}));
    // One frame passes before the instance is read. A failed ASSERT in SetUp keeps the test body
    // from running, so tests can use game and runner without null checks.
    Frames(1);
    game = GameRunner::instance;
    ASSERT_NE(game, nullptr);
    runner = game->player->GetComponent<Runner>();
    ASSERT_NE(runner, nullptr);
  }

  // Works only while the dress-up with its start control is showing. A failed ASSERT leaves just
  // this helper, not the test that called it.
  void StartRun() {
    Tap("Play");
    ASSERT_EQ(game->state, Game::State::Playing);
    Run(1.3);  // the camera has moved over
  }
  std::string Pose() { return game->animator->currentStateName(); }
  Collider2D* PlayerCollider() { return game->player->GetComponent<Collider2D>(); }
  // An obstacle, in the pool or on the road.
  Collider2D* AnObstacle() {
    // Obstacles move between the pool and the road, so both are searched, the pool first. Child 2
    // of a road piece holds its obstacles, child 1 its food.
    std::vector<SceneObject*> holders{Find("ObstaclePool")};
    for (const ObjectRef& piece : game->RoadChunks) holders.push_back(piece->GetChild(2));
    for (SceneObject* h : holders)
      if (h->childCount() > 0) return h->GetChild(0)->GetComponent<Collider2D>();
    // ADD_FAILURE marks the test as failed but does not leave the function, and callers
    // dereference the result, so some real collider still has to be returned.
    ADD_FAILURE() << "no obstacle anywhere";
    return PlayerCollider();
  }
  bool RestartOnScreen() {
    // The intersection equals the button's own rectangle only when the button lies wholly inside
    // the screen; one that is still partly outside gets clipped and differs. The width check rules
    // out an empty rectangle.
    const Rect r = game->ButtonRestart->GetScreenRect();
    const Rect screen{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    return r.width > 0 && Rect::Intersect(r, screen) == r;
  }

  GameRunner* game = nullptr;
  Runner* runner = nullptr;
};

TEST(RunnerParts, NextElementStepsAndWrapsBothWays) {
  Engine engine;
  SceneObject* group = engine.CreateObject("Group");
  for (int i = 0; i < 3; ++i) engine.CreateObject("Part", group);
  // The expected values fit one step whatever the size of the direction: 5 from child 2 wraps to
  // 0. A direction of 0 steps back, so 1 gives 0. With none shown the step starts as if from child
  // 0: forward gives 1, backward wraps to 2.
  const struct { int shown; int direction; int next; } cases[] = {
      {0, 1, 1}, {2, 1, 0}, {1, -1, 0}, {0, -1, 2}, {2, 5, 0}, {1, 0, 0},
      {-1, 1, 1}, {-1, -1, 2}, {-1, 0, 2}};
  for (const auto& c : cases) {
    for (size_t i = 0; i < 3; ++i) group->GetChild(i)->SetActive(static_cast<int>(i) == c.shown);
    Runner::NextElement(group, c.direction);
    EXPECT_EQ(ShownChild(group), c.next) << "from " << c.shown << " by " << c.direction;
  }
  Runner::NextElement(nullptr, 1);  // nothing to step: nothing happens
  SceneObject* empty = engine.CreateObject("Empty");
  // An empty group has no child to wrap to; this call passes simply by returning.
  Runner::NextElement(empty, 1);
}

TEST_F(RunnerTest, TheArrowsAndTheDiceDressTheMonsterUp) {
  SceneObject* bodies = runner->Bodies.get();
  EXPECT_EQ(ShownChild(bodies), 0);
  Tap("BodiesRight");
  EXPECT_EQ(ShownChild(bodies), 1);
  // From child 1 the first tap goes back to 0 and the second wraps round to the last child.
  Tap("BodiesLeft");
  Tap("BodiesLeft");
  EXPECT_EQ(ShownChild(bodies), static_cast<int>(bodies->childCount()) - 1);
  Tap("EyesRight");
  EXPECT_EQ(ShownChild(runner->Eyes.get()), 1);

  // The dice changes every group; the first throw gives no sparkle, a later one does.
  ParticleSystem* magic = runner->Magic.get();
  for (int roll = 0; roll < 3; ++roll) {
    std::vector<int> before;
    // Both loops list the groups in the same order, because before is matched to them by position
    // through i.
    for (SceneObject* g : {runner->Bodies.get(), runner->Eyes.get(), runner->Mouths.get(),
                           runner->Horns.get()})
      before.push_back(ShownChild(g));
    Tap("Dice");
    int i = 0;
    for (SceneObject* g : {runner->Bodies.get(), runner->Eyes.get(), runner->Mouths.get(),
                           runner->Horns.get()}) {
      const int now = ShownChild(g);
      EXPECT_GE(now, 0);
      EXPECT_NE(now, before[i++]) << g->name() << " roll " << roll;
    }
    if (roll == 0) EXPECT_EQ(magic->particleCount(), 0);
    if (roll == 1) EXPECT_GT(magic->particleCount(), 0);
    // Without this wait, particles left from one throw could be counted as the next throw's
    // sparkle.
    Run(1.5);  // the sparkle is over
  }
  // The sound comes with each of the three throws, including the first, which has no sparkle.
  EXPECT_EQ(PlayCount("magic"), 3);
}

TEST_F(RunnerTest, NothingRunsOrIsHitBeforeTheStart) {
  EXPECT_FALSE(Shown("JumpButton"));
  EXPECT_FALSE(Shown("Lifes"));
  const float road = Find("Road")->position().x;
  // The hit and the jump go straight to the runner, because the road stands still and the jump
  // button is hidden, so neither could come about through play.
  runner->OnTriggerEnter2D(*AnObstacle());
  runner->Action("Jump");
  Run(1);
  EXPECT_EQ(game->lifes, 3);
  EXPECT_FLOAT_EQ(Find("Road")->position().x, road);
  EXPECT_FALSE(runner->inAction);
  EXPECT_EQ(PlayCount("jump"), 0);
}

TEST_F(RunnerTest, StartingPutsTheDressUpAwayAndRuns) {
  StartRun();
  Tap(ScreenOf(Find("Play")->position()));  // where the start control was: nothing
  // The single pop belongs to the tap that started the run; the second tap on the same spot must
  // add none.
  EXPECT_EQ(PlayCount("pop"), 1);
  EXPECT_FALSE(Shown("DressUp"));
  EXPECT_TRUE(Shown("JumpButton"));
  EXPECT_TRUE(Shown("Lifes"));
  EXPECT_EQ(Pose(), "Run");
  EXPECT_FLOAT_EQ(Find("Stage")->localScale().x, 1);
  const float road = Find("Road")->position().x;
  Run(1);
  // Speed is in world units per second and the road moves left, so one second takes x down by
  // speed, give or take the frame timing.
  EXPECT_NEAR(Find("Road")->position().x, road - game->speed, 0.05f);
  // The road ahead is always covered: some piece spans from the view's left to its right.
  for (int i = 0; i < 20; ++i) {
    Run(0.5);
    // Lives are refilled each half second, so that obstacles met during these ten seconds cannot
    // end the run and stop the road.
    game->lifes = 3;
    // A piece's position is its left edge and it reaches kChunkLength to the right, so lo and hi
    // become the outer edges of the road as a whole.
    float lo = 1e9f, hi = -1e9f;
    for (const ObjectRef& piece : game->RoadChunks) {
      lo = std::min(lo, piece->position().x);
      hi = std::max(hi, piece->position().x + GameRunner::kChunkLength);
    }
    const WorldRect view = Camera::Main()->visibleRect();
    EXPECT_LE(lo, view.min.x);
    EXPECT_GE(hi, view.max.x);
  }
}

TEST_F(RunnerTest, AJumpPressedAgainAndAgainIsOneJumpAtATime) {
  StartRun();
  game->player->GetComponent<Collider2D>()->SetEnabled(false);  // no obstacle in the way
  Tap("JumpButton");
  EXPECT_TRUE(runner->inAction);
  Frames(1);
  EXPECT_EQ(Pose(), "Jump");
  const float t = game->animator->stateTime();
  for (int i = 0; i < 100; ++i) runner->Action("Jump");
  Frames(1);
  EXPECT_EQ(Pose(), "Jump");
  // A jump started afresh by the repeated calls would have its state time back near zero, so a
  // time beyond t shows that the first one was left alone.
  EXPECT_GT(game->animator->stateTime(), t);  // the same jump goes on
  // One tap and 100 calls make 101: the sound answers each request, even one that starts no new
  // jump.
  EXPECT_EQ(PlayCount("jump"), 101);
  Run(1);
  EXPECT_FALSE(runner->inAction);
  EXPECT_EQ(Pose(), "Run");
  Tap("JumpButton");
  EXPECT_TRUE(runner->inAction);  // a new jump once the last one has landed
}

TEST_F(RunnerTest, FoodIsEatenAndGoesBackToThePool) {
  StartRun();
  SceneObject* pool = Find("FoodPool");
  SceneObject* food = pool->GetChild(0);
  // Counted after the start, since the run may already have taken food out of the pool. No frame
  // passes from here to the checks, so only the eating can change the number.
  const size_t count = pool->childCount();
  SceneObject* holder = game->RoadChunks[0]->GetChild(1);
  // The food is put on a road piece first, so that finding it under the pool again proves the
  // handler returned it.
  food->SetParent(holder, false);
  runner->OnTriggerEnter2D(*food->GetComponent<Collider2D>());
  EXPECT_EQ(PlayCount("eat"), 1);
  EXPECT_EQ(food->parent(), pool);
  EXPECT_EQ(pool->childCount(), count);
  EXPECT_EQ(game->lifes, 3);
}

TEST_F(RunnerTest, FoodIsDrawnFromWhateverThePoolHolds) {
  SceneObject* pool = Find("FoodPool");
  // Stepping up by index relies on Destroy leaving the child list alone until a frame runs; if
  // children went at once, the loop would skip some. The count is therefore checked only after
  // Frames(1).
  for (size_t i = 1; i < pool->childCount(); ++i) engine().Destroy(pool->GetChild(i));
  Frames(1);
  ASSERT_EQ(pool->childCount(), 1u);
  StartRun();
  game->player->GetComponent<Collider2D>()->SetEnabled(false);
  int fed = 0;
  // The road is looked at once a second for at most 40 s. fed counts sightings, not items, so the
  // one remaining food seen at two looks makes 2.
  for (int i = 0; i < 40 && fed < 2; ++i) {
    Run(1);
    for (const ObjectRef& piece : game->RoadChunks)
      if (SceneObject* h = piece->GetChild(1); h->activeSelf() && h->childCount() > 0) ++fed;
  }
  EXPECT_GE(fed, 2);
  // With no food at all, a food piece stays empty.
  for (const auto& item : pool->children()) engine().Destroy(item.get());
  // Food already on the road has to go as well, or it would return to the pool and be drawn again.
  for (const ObjectRef& piece : game->RoadChunks)
    for (const auto& item : piece->GetChild(1)->children()) engine().Destroy(item.get());
  Run(20);
  EXPECT_EQ(game->state, Game::State::Playing);
}

TEST_F(RunnerTest, AnObstacleCostsALifeAndTheLastOneEndsTheRunOnce) {
  StartRun();
  ASSERT_TRUE(RunUntil([this] { return game->lifes < 3; }, "a first hit", 30));
  EXPECT_EQ(PlayCount("thud"), 1);
  EXPECT_EQ(Pose(), "Slide");
  // Hearts are numbered from 0, so with two lives left Heart0 and Heart1 remain and Heart2 goes.
  EXPECT_FALSE(Shown("Heart2"));
  EXPECT_TRUE(Shown("Heart1"));
  EXPECT_GT(game->BrokenHeart->color.a, 0.5f);
  ASSERT_TRUE(RunUntil([this] { return game->lifes == 0; }, "the last hit", 90));
  Frames(1);
  EXPECT_EQ(Pose(), "Fall");
  EXPECT_FALSE(Shown("JumpButton"));
  EXPECT_FALSE(Shown("ProgressBar"));
  EXPECT_FALSE(PlayerCollider()->enabled());
  // Losing the last life does not change the state; a lost run shows in lifes, the pose and the
  // disabled collider instead.
  EXPECT_EQ(game->state, Game::State::Playing);
  Run(2.2);
  EXPECT_FLOAT_EQ(game->speed, 0);
  EXPECT_EQ(PlayCount("lifes_end"), 1);
  // Nothing more is hit and the run cannot be failed again or jump.
  runner->OnTriggerEnter2D(*AnObstacle());
  runner->Action("Jump");
  Run(1);
  EXPECT_EQ(PlayCount("lifes_end"), 1);
  EXPECT_EQ(PlayCount("jump"), 0);
  EXPECT_EQ(Pose(), "Fall");
  EXPECT_FALSE(Celebrating());
  // The way out: the restart button comes on screen and starts again.
  EXPECT_TRUE(RestartOnScreen());
  Tap("ButtonRestart");
  // The instance can be null during the reload, hence the first check. The old pointer is only
  // compared here, not followed; runner still belongs to the old scene and is not used after this.
  ASSERT_TRUE(RunUntil([this] { return GameRunner::instance && GameRunner::instance != game; },
                       "the reloaded game", 5));
  game = GameRunner::instance;
  Frames(2);
  EXPECT_EQ(game->state, Game::State::Animation);
  EXPECT_EQ(game->lifes, 3);
}

TEST_F(RunnerTest, TheFinishComesOnePieceAfterTheFullBarAndEndsInTheCelebration) {
  game->debug_mode = true;  // the bar is full after 5 s
  StartRun();
  // With the collider off no obstacle can cost a life while the bar fills.
  PlayerCollider()->SetEnabled(false);
  ASSERT_TRUE(RunUntil([this] { return game->barFull(); }, "a full bar", 6));
  // The piece placed last when the bar fills is remembered, and each change of activeChunkID then
  // marks one more piece laid: the first stays free and makes freeChunks 1, the second carries the
  // finish.
  const int placed = game->activeChunkID;
  ASSERT_TRUE(RunUntil([&] { return game->activeChunkID != placed; }, "a piece", 4));
  EXPECT_FALSE(game->Finish->activeSelf()) << "one piece passes without the finish";
  EXPECT_EQ(game->freeChunks, 1);
  const int next = game->activeChunkID;
  ASSERT_TRUE(RunUntil([&] { return game->activeChunkID != next; }, "the finish's piece", 4));
  EXPECT_TRUE(game->Finish->activeSelf());
  SceneObject* piece = game->RoadChunks[game->activeChunkID].get();
  EXPECT_EQ(game->Finish->parent(), piece);
  EXPECT_FALSE(piece->GetChild(2)->activeSelf()) << "no obstacle near the end";
  // Switched on again so that finding it disabled after the finish shows that completing the run
  // did it, not this test.
  PlayerCollider()->SetEnabled(true);
  ASSERT_TRUE(RunUntil([this] { return game->complete; }, "the finish passed", 5));
  EXPECT_LE(game->Finish->position().x, 0.5f);
  EXPECT_FALSE(PlayerCollider()->enabled());
  EXPECT_FALSE(Shown("JumpButton"));
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
  // The run goes on behind the celebration; the next piece takes the finish away.
  const float road = Find("Road")->position().x;
  ASSERT_TRUE(RunUntil([this] { return !game->Finish->activeSelf(); }, "the finish hidden", 5));
  EXPECT_LT(Find("Road")->position().x, road);
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([this] { return GameRunner::instance && GameRunner::instance != game; },
                       "the reloaded game", 5));
}

TEST_F(RunnerTest, AFinishThatIsNotOnTheRoadNeverCompletes) {
  // At x = -20 the finish is already past the point where a run completes, so a check of its
  // position alone would succeed; it must also have been put on the road.
  game->Finish->SetPosition({-20, -4, 0});  // waiting, left behind the camera
  StartRun();
  PlayerCollider()->SetEnabled(false);
  Run(3);
  EXPECT_FALSE(game->complete);
  EXPECT_FALSE(Celebrating());
}

TEST_F(RunnerTest, TheLastLifeLostWithTheFinishInSightDoesNotCelebrate) {
  game->debug_mode = true;
  StartRun();
  PlayerCollider()->SetEnabled(false);
  ASSERT_TRUE(RunUntil([this] { return game->Finish->activeSelf(); }, "the finish", 14));
  // One life left makes the single hit below the last one.
  game->lifes = 1;
  PlayerCollider()->SetEnabled(true);
  runner->OnTriggerEnter2D(*AnObstacle());
  // Longer than the 5 s in which the finish test expects the finish to be passed, so a late
  // celebration would show up here.
  Run(8);
  EXPECT_FALSE(game->complete);
  EXPECT_FALSE(Celebrating());
  EXPECT_TRUE(RestartOnScreen());
}

TEST_F(RunnerTest, JumpsAndBackDuringTheCelebrationLeaveForTheMenu) {
  game->debug_mode = true;
  StartRun();
  PlayerCollider()->SetEnabled(false);
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 20));
  runner->Action("Jump");  // the run is over: no jump
  EXPECT_EQ(PlayCount("jump"), 0);
  // Back is tapped twice so that the scene is left even when the first tap only asks for
  // confirmation.
  Tap("BackButton");
  Run(0.1);
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 5));
}

TEST_F(RunnerTest, FingersEverywhereAndBackDuringTheRunLeaveForTheMenu) {
  StartRun();
  // Both fingers are down together in each round: one on the jump button, the other going from x =
  // 15 to 285 in steps of 30, four times over in 40 rounds.
  for (int i = 0; i < 40; ++i) {
    Press(ScreenOf(Find("JumpButton")), 0);
    Press(Vec2{30.0f * (i % 10) + 15, 200}, 1);
    Release(ScreenOf(Find("JumpButton")), 0);
    Release(Vec2{30.0f * (i % 10) + 15, 200}, 1);
  }
  Run(0.5);
  EXPECT_EQ(game->state, Game::State::Playing);
  Tap("BackButton");
  Run(0.1);
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 5));
}

}  // namespace
}  // namespace pr
