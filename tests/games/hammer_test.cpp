// The hammer game headless: animals hit only while up, the counter and the hammer's sounds,
// the shake that always settles where the field rests, the hammer of a newer hit staying in
// sight, the end of the time (nothing more is hit and nothing more comes up), the dizzy eyes,
// and hard tapping, back and restart at the awkward moments.
#include "games/hammer/game_hammer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/back_button.h"
#include "framework/eyes.h"
#include "games/hammer/hole.h"
#include "platform/render/sprite.h"
#include "platform/ui/text.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class HammerTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "hammer"}));
    Frames(1);
    game = GameHammer::instance;
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(RunUntil([this] { return game->state == Game::State::Playing; }, "play", 2));
    // A long game unless a test shortens it: the random animals keep coming meanwhile.
    game->game_time = 1000;
  }

  Hole* hole(int i) { return game->newHoles[i].get(); }
  // Brings hole i's animal up (waiting for it to be free first) and waits until it is hittable.
  ::testing::AssertionResult Up(int i) {
    Hole* h = hole(i);
    auto freed = RunUntil([h] { return h->free || h->active; }, "a free hole", 4);
    if (!freed) return freed;
    if (h->free) h->ShowAnimal();
    return RunUntil([h] { return h->active; }, "the animal up", 1);
  }
  // Where a finger hits the animal of hole i.
  Vec2 AnimalPoint(int i) { return ScreenOf(hole(i)->Animal->position() + Vec3{0, 0.6f, 0}); }
  void Hit(int i) { Tap(AnimalPoint(i)); }
  float HammerAlpha() {
    return game->Hammer->GetComponentInChildren<SpriteRenderer>(true)->color.a;
  }
  std::string Count() { return game->smashedCountTxt->text; }

  GameHammer* game = nullptr;
};

TEST_F(HammerTest, AnAnimalThatIsUpCountsOnceAndTheHammerSoundsAlternate) {
  ASSERT_TRUE(Up(0));
  Hit(0);
  EXPECT_EQ(game->smashedCount, 1);
  EXPECT_EQ(Count(), "1");
  EXPECT_FALSE(hole(0)->active);
  Hit(0);  // the same animal again, now dizzy
  EXPECT_EQ(game->smashedCount, 1);
  EXPECT_EQ(PlayCount("hammer_2"), 1);
  EXPECT_EQ(PlayCount("hammer_1"), 0);
  ASSERT_TRUE(Up(5));
  Hit(5);
  EXPECT_EQ(game->smashedCount, 2);
  EXPECT_EQ(PlayCount("hammer_1"), 1);
  int ouches = 0;
  for (const char* clip : {"ouch_1", "ouch_2", "ouch_3"}) ouches += PlayCount(clip);
  EXPECT_EQ(ouches, 2);
}

TEST_F(HammerTest, ARisingOrFallingAnimalCannotBeHit) {
  Hole* h = hole(3);
  ASSERT_TRUE(RunUntil([h] { return h->free; }, "a free hole", 4));
  h->ShowAnimal();
  Frames(3);  // on its way up
  ASSERT_FALSE(h->active);
  Hit(3);
  EXPECT_EQ(game->smashedCount, 0);
  ASSERT_TRUE(RunUntil([h] { return h->active; }, "up", 1));
  h->HideAnimal();
  Frames(3);  // on its way down
  Hit(3);
  EXPECT_EQ(game->smashedCount, 0);
}

TEST_F(HammerTest, AHitAnimalTurnsDizzySinksAndComesBackWithLivelyEyes) {
  ASSERT_TRUE(Up(4));
  Hole* h = hole(4);
  Hit(4);
  Run(Hole::kHitDelay + 0.05);
  SmartEyes* eyes = h->eyes.get();
  ASSERT_NE(eyes, nullptr);
  EXPECT_EQ(eyes->EyeState, EyeStates::Vertigo);
  EXPECT_FALSE(eyes->blinking);
  EXPECT_FALSE(h->free);
  ASSERT_TRUE(RunUntil([h] { return h->free; }, "the dizzy animal down",
                       Hole::kDizzyTime + Hole::kRiseTime + 0.3));
  EXPECT_NEAR(h->Animal->localPosition().y, h->yHide, 1e-4);
  ASSERT_TRUE(Up(4));
  EXPECT_EQ(h->eyes->EyeState, EyeStates::Centered);
  EXPECT_TRUE(h->eyes->blinking);
}

// Hits in quick succession start shakes over one another: the field still comes to rest
// exactly where it started.
TEST_F(HammerTest, OverlappingShakesSettleWhereTheFieldRests) {
  const Vec3 rest = game->GameRect->localPosition();
  for (int i : {0, 4, 8}) {
    ASSERT_TRUE(Up(i));
    Hit(i);
    Run(0.25);  // the next hit lands while this shake runs
  }
  Run(1.5);
  const Vec3 now = game->GameRect->localPosition();
  EXPECT_NEAR(now.x, rest.x, 1e-5);
  EXPECT_NEAR(now.y, rest.y, 1e-5);
}

// The fade-out that an earlier hit scheduled does not hide the hammer of a later one.
TEST_F(HammerTest, ANewerHitKeepsTheHammerInSight) {
  ASSERT_TRUE(Up(1));
  ASSERT_TRUE(Up(6));
  Hit(1);
  Run(0.8);
  ASSERT_TRUE(hole(6)->active || Up(6));
  Hit(6);
  // The first hit's fade-out would have run from 1.15 s to 1.3 s after it.
  Run(0.6);
  EXPECT_FLOAT_EQ(HammerAlpha(), 1);
  Run(1.2);
  EXPECT_FLOAT_EQ(HammerAlpha(), 0);
}

TEST_F(HammerTest, WhenTheTimeIsUpNothingMoreIsHitAndNoAnimalComes) {
  ASSERT_TRUE(Up(2));
  game->game_time = game->timer + 0.05f;
  ASSERT_TRUE(RunUntil([this] { return game->state == Game::State::Complete; }, "time up", 1));
  ASSERT_TRUE(hole(2)->active);
  Hit(2);
  EXPECT_EQ(game->smashedCount, 0);
  EXPECT_EQ(Count(), "0");
  // The animals up finish their round; then every hole stays empty.
  Run(2);
  for (const Ref<Hole>& h : game->newHoles) EXPECT_TRUE(h->free) << h->gameObject()->name();
  Run(3);
  for (const Ref<Hole>& h : game->newHoles) EXPECT_TRUE(h->free) << h->gameObject()->name();
  EXPECT_TRUE(Celebrating());
  SceneObject* counter = game->smashedCountHolder.get();
  const Vec3 finish = game->smashedCountFinishPos->position();
  EXPECT_NEAR(counter->position().x, finish.x, 0.01);
  EXPECT_NEAR(counter->position().y, finish.y, 0.01);
  EXPECT_NEAR(counter->localScale().x, GameHammer::kCounterScale, 1e-4);
}

// A draw that lands on the busy hole drawn last is drawn again, so that hole comes up again
// only when the second draw lands on it too: once in a hundred, not once in ten.
TEST_F(HammerTest, TheBusyHoleDrawnLastIsDrawnAgain) {
  ASSERT_TRUE(Up(7));
  game->CancelInvoke("ShowAnyFreeAnimal");
  int again = 0;
  for (int round = 0; round < 300; ++round) {
    game->lastID = 7;
    game->ShowAnyFreeAnimal();
    game->CancelInvoke("ShowAnyFreeAnimal");
    again += game->lastID == 7 ? 1 : 0;
  }
  EXPECT_LT(again, 12);
  EXPECT_FALSE(hole(7)->free);
}

TEST_F(HammerTest, EveryFingerOnEveryHoleAtOnceCountsEachAnimalOnce) {
  game->CancelInvoke("ShowAnyFreeAnimal");
  for (int i = 0; i < GameHammer::kDrawnHoles; ++i) {
    Hole* h = hole(i);
    ASSERT_TRUE(RunUntil([h] { return h->free || h->active; }, "a free hole", 4));
    if (h->free) h->ShowAnimal();
  }
  ASSERT_TRUE(RunUntil([this] {
    for (const Ref<Hole>& h : game->newHoles)
      if (!h->active && !h->free) return false;
    return true;
  }, "every animal up", 1));
  int up = 0;
  for (const Ref<Hole>& h : game->newHoles) up += h->active ? 1 : 0;
  for (int i = 0; i < GameHammer::kDrawnHoles; ++i) Press(AnimalPoint(i), i);
  for (int i = 0; i < GameHammer::kDrawnHoles; ++i) Release(AnimalPoint(i), i);
  EXPECT_EQ(game->smashedCount, up);
  Run(4);
  for (const Ref<Hole>& h : game->newHoles) EXPECT_TRUE(h->free);
}

TEST_F(HammerTest, BackDuringTheShakeReachesTheMenu) {
  ASSERT_TRUE(Up(0));
  Hit(0);
  Run(0.2);  // the field shakes
  ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
  Tap("BackButton");
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 6));
  Run(1);
  EXPECT_FALSE(log.Contains("error"));
}

TEST_F(HammerTest, TheHelpHandTapsOnAnAnimalThatIsUpAndLeavesWithIt) {
  game->CancelInvoke("ShowAnyFreeAnimal");
  ASSERT_TRUE(RunUntil([this] {
    for (const Ref<Hole>& h : game->newHoles)
      if (!h->free) return false;
    return true;
  }, "every hole empty", 4));
  game->helpTimer = game->timeToHelp - 0.05f;
  Run(0.5);
  EXPECT_FALSE(game->helpSequence.IsActive());  // nobody to show
  ASSERT_TRUE(Up(2));
  ASSERT_TRUE(RunUntil([this] { return game->helpSequence.IsActive(); }, "the help hand", 0.5));
  EXPECT_NEAR(game->hand->position().x, hole(2)->gameObject()->position().x + 0.1f, 0.05f);
  Hit(2);
  EXPECT_FALSE(game->helpSequence.IsActive());
  EXPECT_LT(game->helpTimer, 0.1f);  // counting afresh
}

// A game left in the middle of a view change leaves the back button's app-wide flags off; the
// hammer game's back button works all the same.
TEST_F(HammerTest, BackWorksWhateverAnEarlierGameLeftInTheBackButtonsFlags) {
  game->RestartGame();
  BackButton::Interactable = false;
  BackButton::NeedConfirm = false;
  ASSERT_TRUE(RunUntil([this] { return GameHammer::instance && GameHammer::instance != game; },
                       "the reloaded game", 5));
  game = GameHammer::instance;
  ASSERT_TRUE(RunUntil([this] { return game->state == Game::State::Playing; }, "play", 3));
  EXPECT_TRUE(BackButton::Interactable);
  EXPECT_TRUE(BackButton::NeedConfirm);
  Tap("BackButton");
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 6));
}

TEST_F(HammerTest, RestartDuringTheShakeAndTheCelebrationReloadsTheGame) {
  ASSERT_TRUE(Up(9));
  Hit(9);
  Run(0.2);
  game->RestartGame();
  ASSERT_TRUE(RunUntil([this] { return GameHammer::instance && GameHammer::instance != game; },
                       "the reloaded game", 5));
  game = GameHammer::instance;
  ASSERT_TRUE(RunUntil([this] { return game->state == Game::State::Playing; }, "play", 3));
  EXPECT_EQ(game->smashedCount, 0);
  ASSERT_TRUE(Up(3));
  game->game_time = game->timer + 0.05f;
  Hit(3);
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 2));
  Run(1);  // the restart button has come in; the last shake may still run
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([this] { return GameHammer::instance && GameHammer::instance != game; },
                       "the reloaded game", 5));
  game = GameHammer::instance;
  ASSERT_TRUE(RunUntil([this] { return game->state == Game::State::Playing; }, "play", 3));
  EXPECT_FALSE(Celebrating());
  EXPECT_EQ(Count(), "0");
}

}  // namespace
}  // namespace pr
