// The halves game played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces.
#include "games/halves/game_halfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "framework/victory.h"
#include "games/halves/halfs_item.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class HalvesTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "halves"}));
    Frames(1);
    game = GameHalfs::instance;
    ASSERT_NE(game, nullptr);
  }

  // Until the child may act.
  [[nodiscard]] ::testing::AssertionResult RunUntilPlaying(double seconds = 3) {
    return RunUntil([this] { return game->state == Game::State::Playing; }, "a set to play",
                    seconds);
  }
  // Drags a loose half, taken where a finger takes it, so that it lands on `to`.
  void DragHalfTo(HalfsItem* half, Vec3 to) {
    const Vec3 grip = half->GripPoint();
    DragWorld(grip, grip + (to - half->gameObject()->position()));
  }
  void KeepPictures(size_t count) {
    ASSERT_GE(game->AllItems.size(), count);
    game->AllItems.resize(count);
  }

  GameHalfs* game = nullptr;
};

struct SetsCase {
  size_t pictures;
  int sets;
};

class HalvesSetsTest : public HalvesTest, public ::testing::WithParamInterface<SetsCase> {};

// Every set is played by dragging each loose half onto its own picture; pictures never repeat,
// and once too few are left the celebration starts.
TEST_P(HalvesSetsTest, PlaysWholeSetsThenCelebrates) {
  const SetsCase c = GetParam();
  KeepPictures(c.pictures);
  std::set<std::string> shown;
  int sets = 0;
  for (;;) {
    ASSERT_TRUE(RunUntilPlaying());
    ++sets;
    ASSERT_LE(sets, 5);
    Run(0.9);  // everything has grown in
    ASSERT_EQ(game->visibleItems.size(), 4u);
    ASSERT_EQ(game->dragItems.size(), 4u);
    for (const auto& item : game->visibleItems) {
      EXPECT_TRUE(shown.insert(item->gameObject()->name()).second) << "shown twice";
      EXPECT_FALSE(item->canDrag);
      EXPECT_TRUE(item->Q->activeSelf());
    }
    // Loose halves start at their spots, at 0.8 of the picture's size.
    for (int i = 0; i < 4; ++i) {
      EXPECT_LT(Distance(game->dragItems[i]->gameObject()->position(),
                         game->DragPositions[i]->position()), 1e-3f);
      EXPECT_NEAR(game->dragItems[i]->gameObject()->localScale().x, 0.8f, 1e-3f);
    }
    const int popsBefore = PlayCount("pop");
    std::vector<Ref<HalfsItem>> halves = game->dragItems;
    for (auto& half : halves) {
      ASSERT_TRUE(RunUntilPlaying());
      HalfsItem* picture = half->place->GetComponent<HalfsItem>();
      DragHalfTo(half.get(), picture->gameObject()->position());
      Run(1.1);
      EXPECT_TRUE(half->complete);
      EXPECT_EQ(half->gameObject()->parent(), picture->gameObject());
      EXPECT_FALSE(picture->Q->activeSelf());
    }
    EXPECT_TRUE(game->dragItems.empty());
    EXPECT_EQ(PlayCount("pop"), popsBefore + 4);  // one per match
    if (game->AllItems.size() < 4) break;
  }
  EXPECT_EQ(sets, c.sets);
  EXPECT_EQ(shown.size(), static_cast<size_t>(c.sets * 4));
  EXPECT_EQ(game->AllItems.size(), c.pictures - c.sets * 4);
  Run(0.6);
  EXPECT_NE(game->state, Game::State::Playing);
  EXPECT_TRUE(VictorySystem::Instance()->BalloonsParent->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Pictures, HalvesSetsTest,
                         ::testing::Values(SetsCase{12, 3}, SetsCase{10, 2}));

// The last match of a set: the set shrinks away and the next one can be played 1.1 s later.
TEST_F(HalvesTest, TheNextSetComesOnePointOneSecondsAfterTheLastMatch) {
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.9);
  std::vector<Ref<HalfsItem>> halves = game->dragItems;
  for (size_t i = 0; i + 1 < halves.size(); ++i) {
    DragHalfTo(halves[i].get(), halves[i]->place->position());
    ASSERT_TRUE(RunUntil([&] { return game->completedCount == static_cast<int>(i) + 1; },
                         "a match", 1.5));
    ASSERT_TRUE(RunUntilPlaying());
  }
  const std::vector<Ref<HalfsItem>> oldSet = game->visibleItems;
  DragHalfTo(halves.back().get(), halves.back()->place->position());
  ASSERT_TRUE(RunUntil([&] { return game->completedCount == 4; }, "the last match", 1.5));
  const double matched = Now();
  ASSERT_TRUE(RunUntilPlaying());
  EXPECT_NEAR(Now() - matched, 1.1, 1.5 / 60);
  // A new set of pictures, four loose halves for it, the old pictures shrunk away.
  ASSERT_EQ(game->visibleItems.size(), 4u);
  EXPECT_EQ(game->dragItems.size(), 4u);
  for (const auto& old : oldSet) {
    EXPECT_EQ(std::count(game->visibleItems.begin(), game->visibleItems.end(), old), 0);
    EXPECT_NEAR(old->gameObject()->localScale().x, 0, 1e-3f);
  }
}

TEST_F(HalvesTest, AFarDropFliesHomeWithTheWrongSoundAndShrinksBack) {
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.9);  // the halves have grown in
  HalfsItem* half = game->dragItems[0].get();
  const Vec3 home = half->gameObject()->position();
  game->helpTimer = 3;
  DragHalfTo(half, home + Vec3{0, 2.2f, 0});  // between the rows, far from every picture
  EXPECT_TRUE(SoundPlaying("wrong"));
  EXPECT_LT(game->helpTimer, 0.1f);
  Run(0.6);
  EXPECT_LT(Distance(half->gameObject()->position(), home), 1e-3f);
  EXPECT_NEAR(half->gameObject()->localScale().x, 0.8f, 1e-3f);
  EXPECT_FALSE(half->complete);
  EXPECT_TRUE(half->canDrag);
  EXPECT_EQ(game->dragItems.size(), 4u);
  EXPECT_EQ(PlayCount("pop"), 0);
}

TEST_F(HalvesTest, OnlyTheShownRightHalfOfALoosePieceTakesPresses) {
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.9);
  // A left half in the row stays where it is.
  HalfsItem* picture = game->visibleItems[0].get();
  const Vec3 at = picture->gameObject()->position();
  DragWorld(at + Vec3{-0.6f, 0, 0}, at + Vec3{-0.6f, -2, 0});
  EXPECT_LT(Distance(picture->gameObject()->position(), at), 1e-3f);
  EXPECT_FALSE(picture->dragStarted);
  // The hidden left part of a loose half is not part of it.
  HalfsItem* half = game->dragItems[0].get();
  const Vec3 home = half->gameObject()->position();
  DragWorld(home + Vec3{-0.5f, 0, 0}, home + Vec3{-0.5f, 1.5f, 0});
  EXPECT_LT(Distance(half->gameObject()->position(), home), 1e-3f);
  // Its right part is.
  const Vec3 grip = half->GripPoint();
  Press(ScreenOf(grip));
  MoveTo(ScreenOf(grip + Vec3{0, 1.5f, 0}));
  EXPECT_NEAR(half->gameObject()->position().y, home.y + 1.5f, 0.05f);
  Release(ScreenOf(grip));
}

// The hand presses one of the halves still loose, carries it onto its picture and goes back,
// again and again until a half is pressed.
TEST_F(HalvesTest, TheHelpHandDemonstratesAnUnmatchedHalf) {
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.9);
  Ref<HalfsItem> matched = game->dragItems[0];
  DragHalfTo(matched.get(), matched->place->position());
  Run(1.1);
  ASSERT_TRUE(RunUntilPlaying());
  ASSERT_EQ(game->dragItems.size(), 3u);

  SceneObject* hand = game->hand.get();
  ASSERT_NE(hand, nullptr);
  ASSERT_TRUE(RunUntil([&] { return game->helpSequence.IsActive(); }, "the help hand", 9));
  EXPECT_GT(game->helpTimer, 5.9f);
  const auto atLooseHalf = [&] {
    for (const auto& h : game->dragItems)
      if (Distance(hand->position(), h->GripPoint()) < 0.05f) return h.get();
    return static_cast<HalfsItem*>(nullptr);
  };
  HalfsItem* shown = atLooseHalf();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, matched.get());
  const Vec3 gripOffset = shown->GripPoint() - shown->gameObject()->position();
  Run(1.25);  // on the picture, where the half would lie
  EXPECT_LT(Distance(hand->position(), shown->place->position() + gripOffset), 0.05f);
  Run(0.6);  // back at the half: the loop has started again
  EXPECT_EQ(atLooseHalf(), shown);

  const Vec2 grip = ScreenOf(shown->GripPoint());
  Press(grip);
  Run(0.4);
  EXPECT_FALSE(game->helpSequence.IsActive());
  EXPECT_NEAR(hand->localScale().x, 0, 1e-3f);
  Release(grip);
}

}  // namespace
}  // namespace pr
