// The halves game played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces.
#include "games/halves/game_halfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "shell/app.h"
#include "app/sound_controller.h"
#include "framework/victory.h"
#include "games/halves/halfs_item.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "platform/physics/collider.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

class HalvesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Options o;
    o.headless = true;
    o.width = 320;  // small: the software renderer draws every frame
    o.height = 180;
    o.scene = "halves";
    ASSERT_TRUE(app.Init(o));
    app.Frame();
    game = GameHalfs::instance;
    ASSERT_NE(game, nullptr);
  }

  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) app.Frame();
  }
  // Runs until the child may act (at most `seconds`).
  bool RunUntilPlaying(double seconds = 3) {
    for (int i = 0; i < seconds * 60; ++i) {
      if (game->state == Game::State::Playing) return true;
      app.Frame();
    }
    return game->state == Game::State::Playing;
  }

  static Vec2 Screen(Vec3 world) {
    const Vec3 s = Camera::Main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  static Vec3 GrabPoint(const HalfsItem* half) { return half->GripPoint(); }
  // Presses at `from`, moves the finger to `to` over a few frames and lets go.
  void DragFinger(Vec3 from, Vec3 to) {
    app.input().PointerDown(0, Screen(from));
    app.Frame();
    for (int i = 1; i <= 6; ++i) {
      app.input().PointerMove(0, Screen(from + (to - from) * (i / 6.0f)));
      app.Frame();
    }
    app.input().PointerUp(0, Screen(to));
    app.Frame();
  }
  // Drags a loose half so that it lands on `to`.
  void DragHalfTo(HalfsItem* half, Vec3 to) {
    const Vec3 grab = GrabPoint(half);
    DragFinger(grab, grab + (to - half->gameObject()->position()));
  }
  void KeepPictures(size_t count) {
    ASSERT_GE(game->AllItems.size(), count);
    game->AllItems.resize(count);
  }
  bool WrongPlaying() {
    for (auto& src : SoundController::Instance()->sources)
      if (src && src->isPlaying() && src->clip() && src->clip()->name() == "wrong") return true;
    return false;
  }

  test::TempDataDir dir;
  test::LogCapture log;
  App app;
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
  while (RunUntilPlaying()) {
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

TEST_F(HalvesTest, AFarDropFliesHomeWithTheWrongSoundAndShrinksBack) {
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.9);  // the halves have grown in
  HalfsItem* half = game->dragItems[0].get();
  const Vec3 home = half->gameObject()->position();
  game->helpTimer = 3;
  DragHalfTo(half, home + Vec3{0, 2.2f, 0});  // between the rows, far from every picture
  EXPECT_TRUE(WrongPlaying());
  EXPECT_LT(game->helpTimer, 0.1f);
  Run(0.6);
  EXPECT_LT(Distance(half->gameObject()->position(), home), 1e-3f);
  EXPECT_NEAR(half->gameObject()->localScale().x, 0.8f, 1e-3f);
  EXPECT_FALSE(half->complete);
  EXPECT_TRUE(half->canDrag);
  EXPECT_EQ(game->dragItems.size(), 4u);
}

TEST_F(HalvesTest, OnlyTheShownRightHalfOfALoosePieceTakesPresses) {
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.9);
  // A left half in the row stays where it is.
  HalfsItem* picture = game->visibleItems[0].get();
  const Vec3 at = picture->gameObject()->position();
  DragFinger(at + Vec3{-0.6f, 0, 0}, at + Vec3{-0.6f, -2, 0});
  EXPECT_LT(Distance(picture->gameObject()->position(), at), 1e-3f);
  EXPECT_FALSE(picture->dragStarted);
  // The hidden left part of a loose half is not part of it.
  HalfsItem* half = game->dragItems[0].get();
  const Vec3 home = half->gameObject()->position();
  DragFinger(home + Vec3{-0.5f, 0, 0}, home + Vec3{-0.5f, 1.5f, 0});
  EXPECT_LT(Distance(half->gameObject()->position(), home), 1e-3f);
  // Its right part is.
  app.input().PointerDown(0, Screen(GrabPoint(half)));
  app.Frame();
  app.input().PointerMove(0, Screen(GrabPoint(half) + Vec3{0, 1.5f, 0}));
  app.Frame();
  EXPECT_NEAR(half->gameObject()->position().y, home.y + 1.5f, 0.05f);
  app.input().PointerUp(0, Screen(GrabPoint(half)));
  app.Frame();
}

// The hand starts on a picture, goes to one of the halves still loose, and drags it back, every
// 1.6 s until a half is pressed.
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
  for (int i = 0; i < 9 * 60 && !game->helpSequence.IsActive(); ++i) app.Frame();
  ASSERT_TRUE(game->helpSequence.IsActive());
  EXPECT_GT(game->helpTimer, 5.9f);
  const auto atLooseHalf = [&] {
    for (const auto& h : game->dragItems)
      if (Distance(hand->position(), h->gameObject()->position()) < 0.05f) return h.get();
    return static_cast<HalfsItem*>(nullptr);
  };
  Run(0.32);
  HalfsItem* shown = atLooseHalf();
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(shown, matched.get());
  EXPECT_NEAR(hand->rotation(), 90, 1);
  Run(1.1);  // back on the picture, upright again
  EXPECT_LT(Distance(hand->position(), shown->place->position()), 0.05f);
  EXPECT_NEAR(hand->rotation(), 0, 1);
  Run(0.5);  // the loop has started again
  EXPECT_EQ(atLooseHalf(), shown);

  app.input().PointerDown(0, Screen(GrabPoint(shown)));
  Run(0.4);
  EXPECT_FALSE(game->helpSequence.IsActive());
  EXPECT_NEAR(hand->localScale().x, 0, 1e-3f);
  app.input().PointerUp(0, Screen(GrabPoint(shown)));
  app.Frame();
}

}  // namespace
}  // namespace pr
