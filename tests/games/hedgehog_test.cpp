// The hedgehog game played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces.
#include "games/hedgehog/game_hedgehog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/back_button.h"
#include "framework/eyes.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class HedgehogTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "hedgehog", .width = 640, .height = 360}));
    Frames(1);
    game = GameHedgehog::instance;
    ASSERT_NE(game, nullptr);
  }

  // Until the hedgehog sits at stop `k` and the camera has come to rest.
  [[nodiscard]] ::testing::AssertionResult AtStop(int k, double seconds = 8) {
    return RunUntil(
        [&] {
          return game->currentStopIndex == k && !game->moving && !game->zooming() &&
                 game->state == Game::State::Playing;
        },
        "stop " + std::to_string(k), seconds);
  }
  static float Alpha(const DragPlace& piece) {
    return piece.place->GetComponent<SpriteRenderer>()->color.a;
  }
  void DragOnto(DragPlace* piece, Vec3 to) { DragWorld(piece->gameObject()->position(), to); }
  // Each piece of the current stop onto its silhouette, then the snap.
  void PlaceStop() {
    for (DragPlace* piece : game->StopPieces()) DragOnto(piece, piece->place->position());
    Run(0.6);
  }
  Vec3 PupilOffset(const char* eye) const {
    Eye* e = Get<Eye>(eye);
    return e->pupil->localPosition() - e->pupil_startPos;
  }

  GameHedgehog* game = nullptr;
};

TEST_F(HedgehogTest, PiecesLieThreeAtAStopAndWaitForIt) {
  ASSERT_EQ(game->DragItems.size(), 12u);
  ASSERT_EQ(game->stopPoints.size(), 4u);
  std::vector<std::string> names;
  for (size_t i = 0; i < game->DragItems.size(); ++i) {
    DragPlace* piece = game->DragItems[i].get();
    SceneObject* stop = game->stopPoints[i / 3].get();
    SCOPED_TRACE(piece->gameObject()->name());
    names.push_back(piece->gameObject()->name());
    EXPECT_EQ(piece->gameObject()->parent(), stop);
    EXPECT_NEAR(piece->gameObject()->localPosition().x, static_cast<float>(i % 3) * 1.5f - 1.5f,
                1e-4f);
    EXPECT_FALSE(piece->canDrag);
    EXPECT_FALSE(piece->autoPlace);
    EXPECT_FALSE(piece->GetComponent<Collider2D>()->enabled());
    EXPECT_EQ(Alpha(*piece), 0);
    // The silhouette hangs on the same stop's sign, never straight above its own piece.
    EXPECT_EQ(piece->place->parent(), stop);
    EXPECT_GT(piece->place->localPosition().y, 2);
    EXPECT_GT(std::abs(piece->place->localPosition().x - piece->gameObject()->localPosition().x),
              1);
  }
  for (const ObjectRef& stop : game->stopPoints) EXPECT_FALSE(stop->GetChild(0)->activeSelf());
  EXPECT_TRUE(game->moving);
  EXPECT_EQ(game->state, Game::State::Animation);
  EXPECT_EQ(game->eyes->EyeState, EyeStates::FollowTarget);
  ASSERT_EQ(game->eyes->eyes().size(), 2u);
  EXPECT_EQ(game->eyes->eyes()[0]->target.get(), game->stopPoints[0].get());

  // Another game deals the pictures to the stops in another order.
  ASSERT_TRUE(Start({.scene = "hedgehog", .seed = 99}));
  Frames(1);
  std::vector<std::string> other;
  for (const Ref<DragPlace>& p : GameHedgehog::instance->DragItems)
    other.push_back(p->gameObject()->name());
  EXPECT_NE(names, other);
}

TEST_F(HedgehogTest, AtAStopTheSilhouettesFadeInOneByOneAndThePiecesCanBeDragged) {
  ASSERT_TRUE(RunUntil([&] { return !game->moving; }, "the first stop", 6));
  EXPECT_LE(game->stopPoints[0]->position().x, 0);
  EXPECT_GT(game->stopPoints[0]->position().x, -0.1f);
  EXPECT_EQ(game->eyes->EyeState, EyeStates::FollowTouch);
  const std::vector<DragPlace*> pieces = game->StopPieces();
  ASSERT_EQ(pieces.size(), 3u);
  for (DragPlace* p : pieces) {
    EXPECT_TRUE(p->canDrag);
    EXPECT_TRUE(p->GetComponent<Collider2D>()->enabled());
  }
  Run(0.15);  // the first has begun, the second just, the third not yet
  EXPECT_GT(Alpha(*pieces[0]), Alpha(*pieces[1]));
  EXPECT_EQ(Alpha(*pieces[2]), 0);
  Run(1);
  EXPECT_NEAR(Alpha(*pieces[2]), 0.4f, 1e-3f);  // the scene's faint silhouette
  EXPECT_NEAR(game->cam->orthographicSize, GameHedgehog::kStopZoom, 1e-3f);
  // The next stop's pieces are not draggable yet.
  EXPECT_FALSE(game->DragItems[3]->canDrag);
}

TEST_F(HedgehogTest, AWholeWalkToTheCelebration) {
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("stop " + std::to_string(k));
    ASSERT_TRUE(AtStop(k));
    ClearSounds();
    PlaceStop();
    for (DragPlace* p : game->StopPieces()) {
      EXPECT_TRUE(p->placed);
      EXPECT_EQ(p->gameObject()->parent(), p->place.get());
    }
    EXPECT_EQ(game->completed, 3);
    EXPECT_EQ(PlayCount("pop"), 3);
    EXPECT_EQ(PlayCount("swish"), 3);
    // Every stop but the last sends the hedgehog on with "clamps"; the last celebrates.
    EXPECT_EQ(PlayCount("clamps"), k < 3 ? 1 : 0);
    if (k < 3) {
      Run(0.8);
      EXPECT_TRUE(game->moving);
      EXPECT_EQ(game->currentStopIndex, k + 1);
      EXPECT_EQ(game->eyes->EyeState, EyeStates::FollowTarget);
    }
  }
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 2));
  EXPECT_EQ(game->state, Game::State::Complete);
  Run(1);
  EXPECT_EQ(PlayCount("complete_game"), 1);
  EXPECT_EQ(game->state, Game::State::Complete);  // the per-frame step keeps it
  EXPECT_FALSE(game->moving);
  EXPECT_FALSE(log.Contains("error"));
}

TEST_F(HedgehogTest, ATapOrAWrongDropLeavesThePieceAtHome) {
  ASSERT_TRUE(AtStop(0));
  DragPlace* piece = game->StopPieces()[0];
  const Vec3 home = piece->gameObject()->position();
  // A quick tap: the piece is judged where it lies, far from its silhouette.
  Tap(ScreenOf(home));
  Run(0.6);
  EXPECT_FALSE(piece->placed);
  EXPECT_TRUE(piece->canDrag);
  EXPECT_LT(Distance(piece->gameObject()->position(), home), 1e-3f);
  // Onto another picture's silhouette: back home with the wrong-answer sound.
  ClearSounds();
  DragOnto(piece, game->StopPieces()[1]->place->position());
  EXPECT_EQ(PlayCount("wrong"), 1);
  Run(0.6);
  EXPECT_FALSE(piece->placed);
  EXPECT_LT(Distance(piece->gameObject()->position(), home), 1e-3f);
  EXPECT_EQ(game->completed, 0);
}

TEST_F(HedgehogTest, TheEyesFollowAFingerOnATouchOnlyDevice) {
  ASSERT_TRUE(AtStop(0));
  InputSystem::Current()->SetMousePresent(false);
  const Vec3 eyes = Find("EyeLeft")->position();
  // A finger held low on the left, then high on the right.
  app().input().PointerDown(1, ScreenOf(eyes + Vec3{-2, -1, 0}));
  Run(1);
  EXPECT_LT(PupilOffset("EyeLeft").x, -0.01f);
  EXPECT_LT(PupilOffset("EyeRight").x, -0.01f);
  app().input().PointerMove(1, ScreenOf(eyes + Vec3{4, 3, 0}));
  Run(1);
  EXPECT_GT(PupilOffset("EyeLeft").x, 0.01f);
  EXPECT_GT(PupilOffset("EyeRight").y, 0.01f);
  app().input().PointerUp(1);
  Frames(1);
}

TEST_F(HedgehogTest, TheHelpHandShowsTheFirstFreePiece) {
  ASSERT_TRUE(AtStop(0));
  const std::vector<DragPlace*> pieces = game->StopPieces();
  DragOnto(pieces[0], pieces[0]->place->position());
  Run(0.6);
  ASSERT_TRUE(RunUntil([&] { return game->helpSequence.IsActive(); }, "the help hand", 7));
  SceneObject* hand = game->hand.get();
  EXPECT_LT(Distance(hand->position(), pieces[1]->gameObject()->position()), 0.05f);
  Run(1.25);  // carried onto its silhouette
  EXPECT_LT(Distance(hand->position(), pieces[1]->place->position()), 0.05f);
  // Pressing a piece hides it.
  Press(ScreenOf(pieces[2]->gameObject()->position()));
  Run(0.4);
  EXPECT_FALSE(game->helpSequence.IsActive());
  Release(ScreenOf(pieces[2]->gameObject()->position()));
  // With all three placed, no help comes while the hedgehog walks on.
  PlaceStop();
  Run(7);
  EXPECT_FALSE(game->helpSequence.IsActive());
}

// Two fingers take two pieces at once, and a drag that starts while the camera still zooms in
// places its piece: every piece of the stop ends in place.
TEST_F(HedgehogTest, TwoFingersAndADragDuringTheZoom) {
  ASSERT_TRUE(RunUntil([&] { return !game->moving; }, "the first stop", 6));
  ASSERT_TRUE(game->zooming());
  const std::vector<DragPlace*> pieces = game->StopPieces();
  Press(ScreenOf(pieces[0]->gameObject()->position()), 0);
  Press(ScreenOf(pieces[1]->gameObject()->position()), 1);
  for (int i = 1; i <= 20; ++i) {  // the camera moves under the fingers
    const float f = static_cast<float>(i) / 20;
    for (int finger = 0; finger < 2; ++finger) {
      const Vec3 from = game->stopPoints[0]->position() + Vec3{finger * 1.5f - 1.5f, 0, 0};
      const Vec3 to = pieces[finger]->place->position();
      app().input().PointerMove(finger, ScreenOf(from + (to - from) * f));
    }
    Frames(1);
  }
  EXPECT_TRUE(game->zooming());
  Run(1);
  // Where the fingers rest now is over the silhouettes again (the zoom has ended).
  for (int finger = 0; finger < 2; ++finger)
    app().input().PointerMove(finger, ScreenOf(pieces[finger]->place->position()));
  Frames(1);
  app().input().PointerUp(0);
  app().input().PointerUp(1);
  Run(0.7);
  EXPECT_TRUE(pieces[0]->placed);
  EXPECT_TRUE(pieces[1]->placed);
  DragOnto(pieces[2], pieces[2]->place->position());
  Run(0.6);
  EXPECT_EQ(game->completed, 3);
  ASSERT_TRUE(AtStop(1));
}

TEST_F(HedgehogTest, BackAndRestartDuringTheWalkAndTheCelebration) {
  // Restart while walking to the first stop: a fresh game walks again.
  Run(0.5);
  Ref<GameHedgehog> first(game);
  game->RestartGame();  // what the restart button does (it is still out of sight)
  ASSERT_TRUE(RunUntil([&] { return !first && GameHedgehog::instance; }, "the reloaded game", 5));
  game = GameHedgehog::instance;
  EXPECT_EQ(game->currentStopIndex, 0);
  // Play it to the celebration and restart from there.
  for (int k = 0; k < 4; ++k) {
    ASSERT_TRUE(AtStop(k));
    PlaceStop();
  }
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 2));
  Run(1);
  Ref<GameHedgehog> second(game);
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([&] { return !second && GameHedgehog::instance; }, "the reloaded game", 5));
  game = GameHedgehog::instance;
  EXPECT_FALSE(Celebrating());
  // Back in the middle of a walk reaches the menu.
  ASSERT_TRUE(AtStop(0));
  PlaceStop();
  Run(1.5);
  ASSERT_TRUE(game->moving);
  ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
  Tap("BackButton");
  Tap("BackButton");
  ASSERT_TRUE(
      RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 6));
  Run(1);
  EXPECT_FALSE(log.Contains("error"));
}

}  // namespace
}  // namespace pr
