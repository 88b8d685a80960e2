// The snowman game played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces.
#include "games/snowman/game_snowman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/back_button.h"
#include "games/snowman/snowball.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class SnowmanTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open() {
    ::testing::AssertionResult started =
        Start({.scene = "snowman", .width = kWidth, .height = kHeight});
    if (!started) return started;
    Frames(1);
    game = GameSnowman::instance;
    if (!game) return ::testing::AssertionFailure() << "no snowman game in the scene";
    Run(0.6);  // the first ball has grown in
    return ::testing::AssertionSuccess();
  }

  Snowball* Ball() const { return game->CurrentBall(); }
  Vec2 BallScreen() const { return ScreenOf(Ball()->gameObject()->position()); }

  // Presses the ball and sweeps the finger sideways, `pixels` in all, turning every `leg`
  // pixels; `release` lets go where the finger is.
  void Roll(float pixels, float leg = 400, float step = 40, bool release = true) {
    Vec2 at = BallScreen();
    Press(at);
    float dir = at.x < kWidth / 2 ? 1.0f : -1.0f;
    float inLeg = 0;
    for (float done = 0; done < pixels - 1e-3f;) {
      const float d = std::min({step, pixels - done, leg - inLeg});
      at.x += dir * d;
      MoveTo(at);
      done += d;
      inLeg += d;
      if (inLeg >= leg - 1e-3f) {
        inLeg = 0;
        dir = -dir;
      }
    }
    if (release) Release(at);
  }
  // The current ball made full size at once (debug rolling), then carried onto its spot.
  void BuildBall() {
    Snowball* ball = Ball();
    game->debug_mode = true;
    Roll(ball->maxScale + 2, 400, ball->maxScale + 2);
    game->debug_mode = false;
    ASSERT_TRUE(ball->scaled);
    DragWorld(ball->gameObject()->position(), ball->place->position(), 8);
    Run(0.7);
    ASSERT_TRUE(ball->placed);
  }
  void BuildBody() {
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(RunUntil([&] { return Ball() && Ball()->gameObject()->localScale().x > 0.999f; },
                           "the next ball", 2));
      BuildBall();
    }
    Run(0.5);  // the first set has grown in
  }
  DragPlace* Piece(int index) const { return game->SetPieces(game->completed)[index]; }
  void DropOn(DragPlace* piece, Vec3 world, int steps = 6) {
    DragWorld(piece->gameObject()->position(), world, steps);
  }

  GameSnowman* game = nullptr;
};

TEST_F(SnowmanTest, StartsWithTheFirstBallAtTheLeftAndEverythingElseHidden) {
  EXPECT_EQ(game->state, Game::State::Playing);
  EXPECT_EQ(game->ball_index, 0);
  EXPECT_EQ(game->completed, -1);
  ASSERT_EQ(game->snowBalls.size(), 3u);
  ASSERT_EQ(game->DragSets.size(), 7u);
  EXPECT_NEAR(game->Hill->localPosition().y, -1, 1e-4f);
  SceneObject* ball = Ball()->gameObject();
  EXPECT_TRUE(ball->activeSelf());
  EXPECT_LT(ball->position().x, -4);
  EXPECT_NEAR(ball->localScale().x, 1, 1e-3f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(game->snowBalls[i]->place->activeSelf()) << i;
    if (i > 0) EXPECT_FALSE(game->snowBalls[i]->gameObject()->activeSelf()) << i;
  }
  for (const ObjectRef& set : game->DragSets) {
    EXPECT_FALSE(set->activeSelf()) << set->name();
    EXPECT_GE(set->childCount(), 3u) << set->name();
  }
  for (const auto& other : game->OtherItems) EXPECT_FALSE(other.item->activeSelf()) << other.name;
}

struct RollCase {
  const char* what;
  float pixels;
  float leg;  // the finger turns back every `leg` pixels
  float scale;
  int sounds;  // "snow_move" plays at the first drag frame and then about once a second
};

class SnowmanRollTest : public SnowmanTest, public ::testing::WithParamInterface<RollCase> {};

// With a full size of 3, the ball grows by one per 2500 pixels of sideways movement, whichever
// way the finger goes; its foot stays on the snow and a ball let go early stays where it is.
TEST_P(SnowmanRollTest, GrowsWithSidewaysMovement) {
  const RollCase c = GetParam();
  Snowball* ball = Ball();
  ball->maxScale = 3;
  const float foot = ball->yStartPos - 0.5f;
  ClearSounds();
  Roll(c.pixels, c.leg);
  SceneObject* o = ball->gameObject();
  EXPECT_NEAR(o->localScale().x, c.scale, 0.02f);
  EXPECT_NEAR(o->position().y - 0.5f * o->localScale().x, foot, 0.02f);
  EXPECT_FALSE(ball->scaled);
  EXPECT_EQ(PlayCount("snow_move"), c.sounds);
  const Vec3 left = o->position();
  Run(0.7);
  EXPECT_LT(Distance(o->position(), left), 1e-4f);
  EXPECT_EQ(PlayCount("wrong"), 0);
  EXPECT_FALSE(ball->place->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Rolls, SnowmanRollTest, ::testing::Values(
    RollCase{"one way", 1000, 1000, 1.4f, 1},            // 25 frames
    RollCase{"back and forth", 2500, 500, 2.0f, 2},      // 63 frames
    RollCase{"short legs", 1200, 300, 1.48f, 1}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n) if (ch == ' ') ch = '_';
      return n;
    });

// At full size the ball stops growing and follows the finger; its spot shows and pulses with
// a swish, and a drop away from the spot sends it back to where it became full size.
TEST_F(SnowmanTest, AFullBallFollowsTheFingerAndFliesBackFromAMiss) {
  Snowball* ball = Ball();
  SceneObject* o = ball->gameObject();
  ClearSounds();
  Roll(Snowball::kRollPixels + 200, 500, 40, /*release=*/false);
  EXPECT_TRUE(ball->scaled);
  EXPECT_TRUE(ball->ready);
  EXPECT_NEAR(o->localScale().x, ball->maxScale, 1e-4f);
  EXPECT_EQ(PlayCount("swish"), 1);
  SceneObject* spot = ball->place.get();
  EXPECT_TRUE(spot->activeSelf());
  const Vec3 home = ball->startPos;
  // It now follows the finger up, off the snow, and grows no more.
  Vec2 at = BallScreen();
  at.y += 120;
  MoveTo(at);
  MoveTo({at.x + 60, at.y});
  EXPECT_NEAR(o->localScale().x, ball->maxScale, 1e-4f);
  EXPECT_GT(o->position().y, ball->yStartPos + (ball->maxScale - 1) * 0.5f + 0.5f);
  Run(0.4);
  EXPECT_LT(spot->GetComponent<SpriteRenderer>()->color.a, 0.9f);  // pulsing
  Release(at);
  Run(0.7);
  EXPECT_EQ(PlayCount("wrong"), 1);
  EXPECT_LT(Distance(o->position(), home), 1e-3f);
  EXPECT_FALSE(ball->placed);
}

// In debug mode one drag frame of at least (full size - 1) pixels sideways is enough.
TEST_F(SnowmanTest, DebugModeGrowsABallInOneFrame) {
  Snowball* ball = Ball();
  game->debug_mode = true;
  const Vec2 at = BallScreen();
  Press(at);
  MoveTo({at.x + (ball->maxScale - 1), at.y});
  EXPECT_NEAR(ball->gameObject()->localScale().x, ball->maxScale, 1e-4f);
  MoveTo({at.x + ball->maxScale, at.y + 3});
  EXPECT_TRUE(ball->ready);
  Release({at.x + ball->maxScale, at.y + 3});
}

// Three balls make the body: the hill moves down after the first two and stays after the
// third, which brings the first decoration set.
TEST_F(SnowmanTest, ThreeBallsBuildTheBodyAndBringTheFirstSet) {
  const float hills[] = {-2, -3, -3};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(RunUntil([&] { return Ball() && Ball()->gameObject()->localScale().x > 0.999f; },
                         "ball " + std::to_string(i), 2));
    Snowball* ball = Ball();
    ClearSounds();
    BuildBall();
    EXPECT_EQ(ball->gameObject()->parent(), ball->place.get());
    EXPECT_EQ(PlayCount("pop"), 1);
    EXPECT_EQ(PlayCount("snow_impact"), 1);
    EXPECT_NEAR(ball->place->GetComponent<SpriteRenderer>()->color.a, 0, 1e-4f);  // covered
    Run(1.1);
    EXPECT_NEAR(game->Hill->localPosition().y, hills[i], 1e-3f) << i;
  }
  EXPECT_EQ(game->completed, 0);
  EXPECT_TRUE(game->DragSets[0]->activeSelf());
  for (DragPlace* piece : game->SetPieces(0)) {
    EXPECT_NEAR(piece->gameObject()->localScale().x, 1, 1e-3f);
    EXPECT_TRUE(piece->canDrag);
  }
}

// The next ball taken at once, while it grows in and the hill moves down under the snowman:
// it rolls to full size all the same and goes onto its spot, which moves with the hill.
TEST_F(SnowmanTest, ABallTakenWhileItGrowsInAndTheHillMoves) {
  Snowball* first = Ball();
  game->debug_mode = true;
  Roll(first->maxScale + 2, 400, first->maxScale + 2);
  DragWorld(first->gameObject()->position(), first->place->position(), 8);
  ASSERT_TRUE(RunUntil([&] { return game->ball_index == 1; }, "the second ball", 1));
  Snowball* ball = Ball();
  Frames(2);
  ASSERT_LT(ball->gameObject()->localScale().x, 0.5f);
  Roll(ball->maxScale + 2, 400, ball->maxScale + 2);
  game->debug_mode = false;
  Run(0.6);
  EXPECT_TRUE(ball->scaled);
  EXPECT_NEAR(ball->gameObject()->localScale().x, ball->maxScale, 1e-4f);
  DragWorld(ball->gameObject()->position(), ball->place->position(), 8);
  Run(1.6);  // the snap, then the hill's second move
  EXPECT_TRUE(ball->placed);
  EXPECT_NEAR(ball->gameObject()->lossyScale().x, ball->maxScale, 1e-3f);
  EXPECT_NEAR(game->Hill->localPosition().y, -3, 1e-3f);
}

// Each set takes one piece; the rest shrink away, the next set comes, the eyes, feet and smile
// pop up on the way, and the seventh piece starts the celebration and the dance.
TEST_F(SnowmanTest, SevenPiecesDecorateTheSnowmanAndItDances) {
  BuildBody();
  const char* popped[] = {nullptr, nullptr, "eyes", "left_foot", "right_foot", "smile", nullptr};
  for (int k = 0; k < 7; ++k) {
    ASSERT_EQ(game->completed, k);
    ASSERT_TRUE(RunUntil([&] { return Piece(0)->gameObject()->localScale().x > 0.999f; },
                         "set " + std::to_string(k), 2));
    DragPlace* chosen = Piece(k % 3);
    std::vector<DragPlace*> others;
    for (DragPlace* p : game->SetPieces(k))
      if (p != chosen) others.push_back(p);
    DropOn(chosen, chosen->place->position());
    Run(0.7);
    ASSERT_TRUE(chosen->placed) << k;
    EXPECT_EQ(chosen->gameObject()->parent(), chosen->place.get());
    EXPECT_EQ(game->completed, k + 1);
    Run(0.4);
    for (DragPlace* p : others) EXPECT_LT(p->gameObject()->localScale().x, 1e-3f) << k;
    for (const auto& other : game->OtherItems) {
      bool shown = false;
      for (int j = 0; j <= k + 1 && j < 7; ++j)
        if (popped[j] && other.name == popped[j]) shown = true;
      EXPECT_EQ(other.item->activeSelf(), shown) << other.name << " after set " << k;
    }
  }
  EXPECT_EQ(game->state, Game::State::Complete);
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
  ASSERT_TRUE(RunUntil([&] { return game->a_controller->currentStateName() == "Dance"; },
                       "the dance", 2));
  const float before = game->Snowman->localRotation();
  Run(0.3);
  EXPECT_GT(std::abs(game->Snowman->localRotation() - before), 1);
}

// Two pieces of one set dropped on the spot one right after the other: only the first counts,
// the second stays out, and the next set is offered, not the one after it.
TEST_F(SnowmanTest, ASecondQuickDropInOneSetDoesNotPlaceOrSkipASet) {
  BuildBody();
  DragPlace* first = Piece(0);
  DragPlace* second = Piece(1);
  DropOn(first, first->place->position());
  DropOn(second, second->place->position(), 4);  // well within the first one's snap
  Run(1);
  EXPECT_TRUE(first->placed);
  EXPECT_FALSE(second->placed);
  EXPECT_NE(second->gameObject()->parent(), second->place.get());
  EXPECT_EQ(game->completed, 1);
  EXPECT_TRUE(game->DragSets[1]->activeSelf());
  EXPECT_LT(second->gameObject()->localScale().x, 1e-3f);
}

// A piece dropped beside the snowman flies back to the panel with the wrong sound.
TEST_F(SnowmanTest, APieceDroppedAwayFliesBack) {
  BuildBody();
  DragPlace* piece = Piece(2);
  const Vec3 home = piece->gameObject()->position();
  ClearSounds();
  DropOn(piece, piece->place->position() + Vec3{-3.5f, -1, 0});
  Run(0.7);
  EXPECT_FALSE(piece->placed);
  EXPECT_EQ(PlayCount("wrong"), 1);
  EXPECT_LT(Distance(piece->gameObject()->position(), home), 1e-3f);
  EXPECT_EQ(game->completed, 0);
  // It can be taken again.
  DropOn(piece, piece->place->position());
  Run(0.7);
  EXPECT_TRUE(piece->placed);
  EXPECT_EQ(game->completed, 1);
}

// The hand shows up after six idle seconds: rolling toward the middle, then from a full ball to
// its spot, then from a piece to the set's spot.
TEST_F(SnowmanTest, TheHelpHandShowsEachStep) {
  SceneObject* hand = game->hand.get();
  ASSERT_NE(hand, nullptr);
  Run(5.0);  // 5.6 s since the start
  EXPECT_FALSE(game->helpSequence.IsActive());
  ASSERT_TRUE(RunUntil([&] { return game->helpSequence.IsActive(); }, "the help", 0.7));
  Frames(1);
  EXPECT_LT(Distance(hand->position(), Ball()->gameObject()->position()), 0.3f);
  Run(1.0);  // on its way toward the middle
  EXPECT_GT(hand->position().x, Ball()->gameObject()->position().x + 1);

  BuildBody();
  EXPECT_FALSE(game->helpSequence.IsActive());
  ASSERT_TRUE(RunUntil([&] { return game->helpSequence.IsActive(); }, "the help", 6.5));
  Frames(1);
  float nearest = 1e9f;
  for (DragPlace* p : game->SetPieces(0))
    nearest = std::min(nearest, Distance(hand->position(), p->gameObject()->position()));
  EXPECT_LT(nearest, 0.3f);
  Run(1.1);
  EXPECT_LT(Distance(hand->position(), Piece(0)->place->position()), 0.3f);
}

// A ball left beyond the view (a wide window that narrowed) comes back within reach.
TEST_F(SnowmanTest, ABallOutOfViewComesBackWithinReach) {
  Roll(800);
  SceneObject* o = Ball()->gameObject();
  const Vec3 p = o->position();
  o->SetPosition({p.x + 30, p.y, p.z});
  Frames(1);
  const float halfWidth = 5.0f * kWidth / kHeight;
  EXPECT_LE(o->position().x + 0.5f * o->localScale().x, halfWidth + 1e-3f);
  EXPECT_GT(o->position().x, 0);
  EXPECT_NEAR(o->position().y, p.y, 1e-4f);
  // And it rolls on from there.
  const float s = o->localScale().x;
  Roll(400);
  EXPECT_GT(o->localScale().x, s);
}

// Two fingers on the rolling ball: only the first one rolls it.
TEST_F(SnowmanTest, ASecondFingerOnTheBallIsIgnored) {
  Snowball* ball = Ball();
  ball->maxScale = 3;
  const Vec2 at = BallScreen();
  const float startX = ball->gameObject()->position().x;
  Press(at, 0);
  Press({at.x + 5, at.y + 5}, 1);
  for (int i = 1; i <= 10; ++i) {
    MoveTo({at.x + 50.0f * i, at.y}, 0);
    MoveTo({at.x + 5 - 50.0f * i, at.y + 5}, 1);
  }
  Release({at.x + 500, at.y}, 0);
  Release({at.x - 495, at.y + 5}, 1);
  EXPECT_NEAR(ball->gameObject()->localScale().x, 1 + 500.0f / 2500, 0.01f);
  EXPECT_GT(ball->gameObject()->position().x, startX + 3);
}

// Back and restart while the snowman dances and the balloons fly: no crash, the menu or a
// fresh game follows.
TEST_F(SnowmanTest, BackAndRestartDuringTheDance) {
  BuildBody();
  for (int k = 0; k < 7; ++k) {
    ASSERT_TRUE(RunUntil([&] { return Piece(0)->gameObject()->localScale().x > 0.999f; },
                         "set " + std::to_string(k), 2));
    DropOn(Piece(0), Piece(0)->place->position());
    Run(0.7);
  }
  ASSERT_TRUE(RunUntil([&] { return game->a_controller->currentStateName() == "Dance"; },
                       "the dance", 2));
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([&] {
    return GameSnowman::instance && GameSnowman::instance != game &&
           GameSnowman::instance->state == Game::State::Playing;
  }, "a fresh game", 6));
  game = GameSnowman::instance;
  EXPECT_EQ(game->completed, -1);
  EXPECT_EQ(game->ball_index, 0);

  BuildBody();
  for (int k = 0; k < 7; ++k) {
    ASSERT_TRUE(RunUntil([&] { return Piece(0)->gameObject()->localScale().x > 0.999f; },
                         "set " + std::to_string(k), 2));
    DropOn(Piece(1), Piece(1)->place->position());
    Run(0.7);
  }
  Run(1);
  ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
  Tap("BackButton");
  Frames(5);
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([this] { return engine().activeScene()->name() == "menu"; }, "the menu", 6));
}

}  // namespace
}  // namespace pr
