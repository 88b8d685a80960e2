// The harvest game played on its real scene, headless at 1/60 s frames, with the taps and
// drags a finger makes: the walk, the jump and the fall, sorting into the buckets, the two
// stops to the celebration, and the input a child gives at the wrong moments.
#include "games/harvest/game_harvest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "framework/bot.h"
#include "framework/click.h"
#include "games/harvest/harvest_item.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class HarvestTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open(int width = 320, int height = 180, uint64_t seed = 1) {
    ::testing::AssertionResult started =
        Start({.scene = "harvest", .width = width, .height = height, .seed = seed});
    if (!started) return started;
    Frames(1);
    game = GameHarvest::instance;
    if (!game) return ::testing::AssertionFailure() << "no harvest game in the scene";
    return ::testing::AssertionSuccess();
  }

  Click* bear() const { return game->bearButton.get(); }
  bool BearTakesTaps() const {
    return bear() && bear()->enabled() && bear()->interactable && !game->moving;
  }
  void TapBear() {
    const Collider2D* c = bear()->GetComponent<Collider2D>();
    ASSERT_NE(c, nullptr);
    TapWorld(Bot::ColliderCentre(*c));
  }
  // Walked to the stop and tapped the bear: every item of the level is lying on the ground
  // and the buckets are up.
  void ToSorting() {
    ASSERT_TRUE(RunUntil([&] { return BearTakesTaps(); }, "the bear at its stop", 12));
    TapBear();
    ASSERT_TRUE(RunUntil([&] { return game->bucketsUp() && game->spawnedItems.size() == 9; },
                         "the harvest down and the buckets up", 5));
    Run(1.5);  // the buckets slide in, the items settle
  }
  // The middle of an item's collider, where a finger takes it.
  static Vec3 Grip(HarvestItem* item) { return item->GripPoint(); }
  // The loose items a finger can take where they lie (none on top of them).
  std::vector<HarvestItem*> Free() const {
    std::vector<HarvestItem*> out;
    for (HarvestItem* item : game->LooseItems())
      if (!item->thrown() && item->OnTop()) out.push_back(item);
    return out;
  }
  // Drags the item so that its origin ends at `to`.
  void DragItemTo(HarvestItem* item, Vec3 to, int steps = 8) {
    const Vec3 grip = Grip(item);
    DragWorld(grip, grip + (to - item->gameObject()->position()), steps);
  }
  void DragHome(HarvestItem* item) { DragItemTo(item, item->place->position()); }
  // A bucket other than the item's own.
  SceneObject* WrongBucket(HarvestItem* item) const {
    for (const ObjectRef& b : game->buckets)
      if (b.get() != item->place.get()) return b.get();
    return nullptr;
  }
  // Sorts every loose item of the level into its bucket.
  void SortAll() {
    for (int guard = 0; guard < 40 && !game->LooseItems().empty(); ++guard) {
      for (HarvestItem* item : Free()) {
        DragHome(item);
        Frames(2);
        break;
      }
    }
  }

  GameHarvest* game = nullptr;
};

TEST_F(HarvestTest, TwoStopsOfSortingEndInTheCelebration) {
  EXPECT_TRUE(game->moving);
  EXPECT_FALSE(BearTakesTaps());
  ToSorting();
  EXPECT_EQ(PlayCount("bear_up"), 1);
  EXPECT_EQ(PlayCount("bear_down"), 1);
  EXPECT_EQ(PlayCount("ground_hit"), 1);
  EXPECT_GE(PlayCount("harvest_hit"), 1);  // the items hitting the ground
  SortAll();
  ASSERT_TRUE(RunUntil([&] { return game->currentLevel == 2 && game->moving; },
                       "the walk to the second stop", 6));
  EXPECT_EQ(PlayCount("pop"), 9);
  EXPECT_EQ(PlayCount("clamps"), 1);
  // The first level's items went with the buckets.
  for (const ObjectRef& b : game->buckets)
    for (const auto& slot : b->children().back()->children()) EXPECT_TRUE(slot->children().empty());
  ToSorting();
  SortAll();
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 6));
  EXPECT_EQ(PlayCount("pop"), 18);
  EXPECT_FALSE(bear()->enabled());
  EXPECT_EQ(game->animator->currentStateName(), "Jump");
  EXPECT_EQ(PlayCount("bear_up"), 2);  // the jump for joy is silent
  Run(1.5);
  EXPECT_EQ(game->spawnedItems.size(), 0u);
}

TEST_F(HarvestTest, EachLevelFallsAsThreeOfEachOfItsThreeKindsWithTheBucketsShowingThem) {
  std::vector<std::string> kinds;
  for (const ObjectRef& proto : game->items) kinds.push_back(proto->GetComponent<SpriteRenderer>()->sprite);
  ASSERT_EQ(kinds.size(), 6u);
  EXPECT_EQ(std::set<std::string>(kinds.begin(), kinds.end()).size(), 6u);
  for (int level = 1; level <= 2; ++level) {
    ToSorting();
    for (int k = 0; k < 3; ++k) {
      const std::string& kind = kinds[k + 3 * (level - 1)];
      SceneObject* bucket = game->buckets[k].get();
      EXPECT_EQ(bucket->children()[1]->GetComponent<SpriteRenderer>()->sprite, kind);
      int count = 0;
      for (HarvestItem* item : game->LooseItems())
        if (item->kind() == kind) {
          ++count;
          EXPECT_EQ(item->place.get(), bucket);
        }
      EXPECT_EQ(count, 3) << kind;
    }
    // Where they fell, the items lie apart.
    for (size_t i = 0; i < game->spawnedPoses.size(); ++i)
      for (size_t j = i + 1; j < game->spawnedPoses.size(); ++j)
        EXPECT_GE(Distance(game->spawnedPoses[i], game->spawnedPoses[j]), 1.5f);
    if (level == 1) {
      SortAll();
      ASSERT_TRUE(RunUntil([&] { return game->currentLevel == 2; }, "level 2", 6));
    }
  }
}

TEST_F(HarvestTest, ADropNearItsBucketPlacesItAndAnyOtherIsThrownUpToFallBack) {
  ToSorting();
  HarvestItem* item = Free()[0];
  const Vec3 bucket = item->place->position();
  DragItemTo(item, bucket + Vec3{1.15f, 0, 0});
  EXPECT_FALSE(item->placed);
  EXPECT_TRUE(item->thrown());
  EXPECT_EQ(PlayCount("wrong"), 1);
  Run(1.05);
  EXPECT_NEAR(item->gameObject()->position().y, game->throwHeight, 0.3f);
  EXPECT_EQ(item->body()->Type(), BodyType::Dynamic);
  EXPECT_FALSE(item->GetComponent<Collider2D>()->isTrigger);
  ASSERT_TRUE(RunUntil([&] { return item->gameObject()->position().y < 0; }, "the fall back", 3));
  Run(1);
  DragItemTo(item, bucket + Vec3{0.85f, 0, 0});
  EXPECT_TRUE(item->placed);
  EXPECT_FALSE(item->canDrag);
  EXPECT_FALSE(item->body()->Simulated());
  Run(1.6);
  EXPECT_EQ(item->gameObject()->parent()->parent()->parent(), item->place.get());  // in a slot
  EXPECT_EQ(PlayCount("pop"), 1);
  EXPECT_EQ(game->completed, 1);

  // A drop on a wrong bucket is thrown too.
  HarvestItem* other = Free()[0];
  DragItemTo(other, WrongBucket(other)->position());
  EXPECT_FALSE(other->placed);
  EXPECT_TRUE(other->thrown());
}

TEST_F(HarvestTest, ATapWithoutADragNeverPlacesAnItem) {
  ToSorting();
  // A fresh item has never been dragged; one that was, lay near its bucket when let go.
  HarvestItem* fresh = Free()[0];
  TapWorld(Grip(fresh));
  EXPECT_FALSE(fresh->placed);
  EXPECT_TRUE(fresh->thrown());
  EXPECT_EQ(PlayCount("wrong"), 1);
}

TEST_F(HarvestTest, APressDuringTheThrowTakesTheItemAndTheThrowNeverDropsItUnderTheFinger) {
  ToSorting();
  HarvestItem* item = Free()[0];
  DragItemTo(item, WrongBucket(item)->position());
  ASSERT_TRUE(item->thrown());
  Run(0.3);
  const Vec2 at = ScreenOf(Grip(item));
  Press(at);
  EXPECT_FALSE(item->thrown());
  Run(1.5);  // longer than the throw would have lasted
  EXPECT_EQ(item->body()->Type(), BodyType::Kinematic);
  EXPECT_TRUE(item->dragStarted);
  const Vec3 before = item->gameObject()->position();
  const Vec3 target = item->place->position();
  MoveTo(at + (ScreenOf(target) - ScreenOf(before)));
  Release(at + (ScreenOf(target) - ScreenOf(before)));
  EXPECT_TRUE(item->placed);
}

TEST_F(HarvestTest, TwoQuickDropsIntoOneBucketTakeTwoSlots) {
  ToSorting();
  // A bucket with two of its items free to take.
  SceneObject* bucket = nullptr;
  std::vector<HarvestItem*> same;
  for (const ObjectRef& b : game->buckets) {
    same.clear();
    for (HarvestItem* item : Free())
      if (item->place.get() == b.get()) same.push_back(item);
    if (same.size() >= 2) {
      bucket = b.get();
      break;
    }
  }
  ASSERT_NE(bucket, nullptr);
  DragHome(same[0]);
  DragHome(same[1]);
  ASSERT_TRUE(same[0]->placed && same[1]->placed);
  ASSERT_NE(same[0]->targetSlot(), nullptr);
  EXPECT_NE(same[0]->targetSlot(), same[1]->targetSlot());
  SortAll();
  Run(1.6);
  std::set<SceneObject*> slots;
  for (HarvestItem* item : same) slots.insert(item->gameObject()->parent());
  for (SceneObject* slot : slots) EXPECT_EQ(slot->parent()->parent(), bucket);
  EXPECT_EQ(slots.size(), same.size());
  for (const auto& slot : bucket->children().back()->children())
    EXPECT_EQ(slot->children().size(), 1u);
}

TEST_F(HarvestTest, ABucketWithEverySlotTakenStillTakesAnItemOnItself) {
  ToSorting();
  HarvestItem* item = Free()[0];
  SceneObject* bucket = item->place.get();
  for (const auto& slot : bucket->children().back()->children())
    engine().CreateObject("Taken", slot.get());
  EXPECT_EQ(game->FreeSlot(bucket), nullptr);
  DragHome(item);
  EXPECT_TRUE(item->placed);
  Run(1.6);
  EXPECT_EQ(item->gameObject()->parent(), bucket);
  EXPECT_EQ(game->completed, 1);
}

TEST_F(HarvestTest, TwoFingersSortTwoItemsAtOnce) {
  ToSorting();
  HarvestItem* a = Free()[0];
  HarvestItem* b = nullptr;
  for (HarvestItem* item : Free())
    if (item->place.get() != a->place.get()) b = item;
  ASSERT_NE(b, nullptr);
  const Vec2 pa = ScreenOf(Grip(a)), pb = ScreenOf(Grip(b));
  const Vec2 da = ScreenOf(a->place->position()) - ScreenOf(a->gameObject()->position());
  const Vec2 db = ScreenOf(b->place->position()) - ScreenOf(b->gameObject()->position());
  Press(pa, 0);
  Press(pb, 1);
  for (int step = 1; step <= 6; ++step) {
    MoveTo(pa + da * (step / 6.0f), 0);
    MoveTo(pb + db * (step / 6.0f), 1);
  }
  Release(pa + da, 0);
  Release(pb + db, 1);
  EXPECT_TRUE(a->placed);
  EXPECT_TRUE(b->placed);
}

TEST_F(HarvestTest, ItemsStayInThePlayArea) {
  ToSorting();
  HarvestItem* item = Free()[0];
  // Knocked far away (off the screen, under the ground): it comes back at the top.
  item->gameObject()->SetPosition({-40, -20, 0});
  Frames(2);
  Vec3 p = item->gameObject()->position();
  EXPECT_GE(p.x, game->PlayLeft());
  EXPECT_LE(p.x, game->PlayRight());
  ASSERT_TRUE(RunUntil([&] { return item->gameObject()->position().y < game->groundY + 1; },
                       "the item on the ground", 3));
  // A wrong drop over the bear goes up inside the play area.
  HarvestItem* other = Free()[1];
  DragItemTo(other, {5.5f, 0, 0});
  ASSERT_TRUE(other->thrown());
  Run(3);
  for (HarvestItem* loose : game->LooseItems()) {
    p = loose->gameObject()->position();
    EXPECT_GE(p.x, game->PlayLeft() - 0.8f);
    EXPECT_LE(p.x, game->PlayRight());
    EXPECT_GT(p.y, game->groundY - 0.5f);
  }
}

TEST_F(HarvestTest, TheBearJumpsOncePerStopAndTakesNoTapsWhileWalking) {
  TapBear();  // walking
  Run(0.6);
  EXPECT_EQ(PlayCount("bear_up"), 0);
  EXPECT_FALSE(game->bearJumped);
  ToSorting();
  TapBear();
  EXPECT_EQ(PlayCount("bear_up"), 1);
  EXPECT_EQ(PlayCount("bear_go"), 2);  // the walk's start and the second tap
  Run(2);
  EXPECT_EQ(game->spawnedItems.size(), 9u);
  TapBear();
  TapBear();  // within half a second of the last: not taken
  EXPECT_EQ(PlayCount("bear_go"), 3);
}

TEST_F(HarvestTest, HitSoundsComeAtMostOnceEveryHalfSecond) {
  game->hitTimer = 1;
  game->PlayHarvestHit();
  game->PlayHarvestHit();
  game->PlayHarvestHit();
  Frames(1);
  EXPECT_EQ(PlayCount("harvest_hit"), 1);
  Run(0.55);
  game->PlayHarvestHit();
  Frames(1);
  EXPECT_EQ(PlayCount("harvest_hit"), 2);
}

TEST_F(HarvestTest, InDebugModeTheFirstPlacedItemEndsTheLevel) {
  game->debug_mode = true;
  ToSorting();
  HarvestItem* first = Free()[0];
  HarvestItem* second = Free()[1];
  DragHome(first);
  DragHome(second);
  ASSERT_TRUE(RunUntil([&] { return game->currentLevel == 2 && game->moving; }, "level 2", 6));
  EXPECT_EQ(PlayCount("clamps"), 1);  // one level end, though two items landed
  EXPECT_TRUE(game->LooseItems().empty());
}

TEST_F(HarvestTest, BackDuringTheWalkTheFallAndTheCelebrationAndRestartAtTheEnd) {
  auto backToMenu = [&] {
    Tap("BackButton");
    Tap("BackButton");
    return RunUntil([&] { return engine().activeScene() && engine().activeScene()->name() == "menu"; },
                    "the menu", 6);
  };
  Run(0.5);
  ASSERT_TRUE(backToMenu());  // walking
  ASSERT_TRUE(Open());
  ASSERT_TRUE(RunUntil([&] { return BearTakesTaps(); }, "the stop", 12));
  TapBear();
  Run(1.05);  // the harvest falling
  ASSERT_TRUE(backToMenu());
  ASSERT_TRUE(Open());
  game->debug_mode = true;
  ToSorting();
  DragHome(Free()[0]);
  ASSERT_TRUE(RunUntil([&] { return game->currentLevel == 2 && game->moving; }, "level 2", 6));
  ToSorting();
  DragHome(Free()[0]);
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 6));
  Run(1.5);
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([&] { return GameHarvest::instance && GameHarvest::instance != game; },
                       "the reloaded game", 6));
  game = GameHarvest::instance;
  Run(0.5);
  EXPECT_TRUE(game->moving);
  EXPECT_EQ(game->currentLevel, 1);
  Run(1.5);  // the loader opens on the new game
  ASSERT_TRUE(backToMenu());
}

TEST_F(HarvestTest, TapsAndDragsAtEveryMomentLeaveNoItemLostAndTheGameWinnable) {
  // Random fingers from the walk through the fall and the sorting; then the level is played.
  uint32_t r = 7;
  auto next = [&r](int n) {
    r = r * 1103515245u + 12345u;
    return static_cast<int>((r >> 16) % n);
  };
  for (int i = 0; i < 160; ++i) {
    const Vec2 a{static_cast<float>(next(320)), static_cast<float>(next(180))};
    const Vec2 b{static_cast<float>(next(320)), static_cast<float>(next(180))};
    if (next(3) == 0)
      Tap(a);
    else
      Drag(a, b, 3);
    if (BearTakesTaps() && !game->bearJumped && next(2) == 0) TapBear();
  }
  ASSERT_TRUE(RunUntil([&] { return BearTakesTaps() || game->bucketsUp(); }, "a stop", 12));
  if (!game->bearJumped) ToSorting();
  ASSERT_TRUE(RunUntil([&] { return game->bucketsUp(); }, "the buckets", 5));
  Run(3);
  for (HarvestItem* item : game->LooseItems()) {
    const Vec3 p = item->gameObject()->position();
    EXPECT_GE(p.x, game->PlayLeft() - 0.8f);
    EXPECT_LE(p.x, game->PlayRight());
    EXPECT_GT(p.y, game->groundY - 0.5f);
  }
  SortAll();
  ASSERT_TRUE(RunUntil([&] { return game->currentLevel == 2; }, "level 2", 6));
}

}  // namespace
}  // namespace pr
