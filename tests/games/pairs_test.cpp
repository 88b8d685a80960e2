// The sock pairs game played on its real scene, headless at 1/60 s frames, with the taps a
// finger makes: the washing, the matching, and the taps a child makes at the wrong moments.
#include "games/pairs/game_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/bot.h"
#include "framework/click.h"
#include "framework/victory.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sorting.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

using GS = GamePairs::GameState;

class PairsTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open(int width = 320, int height = 180) {
    ::testing::AssertionResult started =
        Start({.scene = "pairs", .width = width, .height = height});
    if (!started) return started;
    Frames(1);
    game = GamePairs::instance;
    if (!game) return ::testing::AssertionFailure() << "no sock pairs game in the scene";
    return ::testing::AssertionSuccess();
  }

  // A tap on the middle of the object's collider.
  void TapCollider(SceneObject* o) {
    ASSERT_NE(o, nullptr);
    const Collider2D* c = o->GetComponent<Collider2D>();
    ASSERT_NE(c, nullptr) << o->name();
    TapWorld(Bot::ColliderCentre(*c));
  }
  void TapSock(SceneObject* sock) { TapCollider(sock); }

  // The washing up to the door opening on the washed socks.
  void Wash() {
    TapCollider(game->washer.get());
    ASSERT_TRUE(RunUntil([&] { return BasketTakesTaps(); }, "the door open", 2));
    TapCollider(game->basket.get());
    ASSERT_TRUE(RunUntil([&] { return game->gameState == GS::Ready && game->isInteractable; },
                         "the zoom to the panel", 6));
    TapCollider(game->button.get());
    ASSERT_TRUE(RunUntil([&] { return game->gameState == GS::Finished && game->isInteractable; },
                         "the end of the wash", 12));
  }
  // Washed, the window reached and the first group hung.
  void WashAndHang() {
    Wash();
    TapCollider(game->washer.get());
    ASSERT_TRUE(RunUntil([&] { return !game->hanging() && game->isInteractable; },
                         "the first group on the lines", 6));
  }
  bool BasketTakesTaps() const {
    const Click* click = game->basket ? game->basket->GetComponent<Click>() : nullptr;
    return click && click->interactable;
  }
  // Two socks of one design, or of two designs.
  std::pair<SceneObject*, SceneObject*> Pair(bool equal) const {
    const std::vector<SceneObject*> socks = game->HangingSocks();
    for (SceneObject* a : socks)
      for (SceneObject* b : socks)
        if (a != b && (a->name() == b->name()) == equal) return {a, b};
    return {nullptr, nullptr};
  }
  void Match() {
    auto [a, b] = Pair(true);
    ASSERT_NE(a, nullptr);
    TapSock(a);
    TapSock(b);
    ASSERT_TRUE(RunUntil([&] { return game->isInteractable || game->hanging() ||
                                      game->state == Game::State::Complete; },
                         "the pair compared", 3));
  }
  bool Celebrating() const {
    const VictorySystem* v = VictorySystem::Instance();
    return v && v->isActiveAndEnabled() && game->state == Game::State::Complete;
  }

  GamePairs* game = nullptr;
};

TEST_F(PairsTest, TheWashRunsStepByStepAndLeavesTheCameraHome) {
  EXPECT_EQ(game->gameState, GS::Closed);
  EXPECT_FALSE(BasketTakesTaps());
  TapCollider(game->basket.get());  // the door is shut: nothing
  Run(0.6);
  EXPECT_EQ(PlayCount("cloth_thud"), 0);
  TapCollider(game->washer.get());
  EXPECT_EQ(game->gameState, GS::Opened);
  EXPECT_EQ(PlayCount("door_open"), 1);
  ASSERT_TRUE(RunUntil([&] { return BasketTakesTaps(); }, "the door open", 2));
  const Vec3 basketHome = game->basket->localPosition();
  TapCollider(game->basket.get());
  ASSERT_TRUE(RunUntil([&] { return game->gameState == GS::Ready; }, "the zoom", 6));
  EXPECT_EQ(PlayCount("cloth_thud"), 1);
  EXPECT_EQ(PlayCount("door_close"), 1);
  EXPECT_NEAR(Camera::Main()->orthographicSize, 1, 1e-4);
  EXPECT_NEAR((game->basket->localPosition() - basketHome).Length(), 0, 1e-3);  // played back
  EXPECT_NEAR(game->basket->localRotation(), 0, 1e-3);
  SceneObject* drum = game->washer->Find("Drum");
  ASSERT_NE(drum, nullptr);
  EXPECT_EQ(drum->localRotation(), 0);  // its scene tween waits for the wash
  TapCollider(game->button.get());
  ASSERT_TRUE(RunUntil([&] { return PlayCount("washer_work") == 1; }, "the drum turning", 6));
  Run(0.3);
  EXPECT_LT(drum->localRotation(), -10);
  ASSERT_TRUE(RunUntil([&] { return game->gameState == GS::Finished; }, "the wash", 12));
  EXPECT_EQ(PlayCount("washer_work"), 1);
  EXPECT_EQ(PlayCount("water_flow"), 2);
  EXPECT_EQ(PlayCount("button"), 2);
  EXPECT_NEAR(game->button->localPosition().y, 0.743f, 1e-4);
  EXPECT_NEAR(Camera::Main()->orthographicSize, 3, 1e-4);
  EXPECT_NEAR(Camera::Main()->gameObject()->position().x, 0, 1e-4);
  // The loaded socks went into the washer; the water drained back to where it started.
  EXPECT_EQ(game->washer->Find("Load") != nullptr, true);
  EXPECT_NEAR(game->water->localPosition().x, -1.3f, 1e-3);
  EXPECT_NEAR(game->water->localPosition().y, -1.8f, 1e-3);
}

TEST_F(PairsTest, TwoStagesOfNinePairsEndInTheCelebration) {
  WashAndHang();
  EXPECT_TRUE(game->SocksRound_1->activeSelf());
  EXPECT_EQ(game->HangingSocks().size(), 18u);
  for (int i = 0; i < GamePairs::kPairs; ++i) Match();
  ASSERT_TRUE(RunUntil([&] { return !game->hanging() && game->isInteractable; },
                       "the second group on the lines", 6));
  EXPECT_EQ(game->completedSocks, 0);
  EXPECT_EQ(PlayCount("clamps"), 1);
  EXPECT_EQ(game->HangingSocks().size(), 18u);  // only the second group's
  EXPECT_FALSE(Celebrating());
  for (int i = 0; i < GamePairs::kPairs; ++i) Match();
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 3));
  EXPECT_EQ(PlayCount("pop"), 18);
}

TEST_F(PairsTest, AMismatchHangsBothBackAndTheLiftedSockIgnoresASecondTap) {
  WashAndHang();
  auto [a, b] = Pair(false);
  ASSERT_NE(a, nullptr);
  const Vec3 aHome = a->position(), bHome = b->position();
  TapSock(a);
  TapSock(a);  // the lifted sock again: it stays lifted, waiting for a partner
  Run(0.4);
  EXPECT_EQ(game->activeSock.get(), a);
  EXPECT_TRUE(game->isInteractable);
  EXPECT_EQ(a->GetComponent<SortingGroup>()->sortingLayer, "VeryFront");
  TapSock(b);
  EXPECT_FALSE(game->isInteractable);
  ASSERT_TRUE(RunUntil([&] { return game->isInteractable; }, "the comparison", 2));
  EXPECT_EQ(PlayCount("wrong"), 1);
  Run(0.6);
  for (SceneObject* s : {a, b}) {
    EXPECT_NEAR(s->localScale().x, 1, 1e-4);
    EXPECT_TRUE(s->GetChild(0)->activeSelf()) << "the clamp of " << s->name();
  }
  EXPECT_EQ(a->position(), aHome);
  EXPECT_EQ(b->position(), bHome);
  EXPECT_EQ(game->completedSocks, 0);
  EXPECT_EQ(game->activeSock.get(), nullptr);
}

// Mended: taps were accepted while the last socks still flew, so a pair matched at once could
// snap back onto the line when its flight ended, and be matched (counted) again.
TEST_F(PairsTest, SocksInFlightTakeNoTapsAndAMatchedPairNeverComesBack) {
  Wash();
  TapCollider(game->washer.get());
  ASSERT_TRUE(RunUntil([&] { return game->SocksRound_1->activeSelf(); }, "the socks out", 3));
  Run(2.2);  // most have landed, the last ones are still on their way
  ASSERT_TRUE(game->hanging());
  auto [a, b] = Pair(true);
  ASSERT_NE(a, nullptr);
  TapSock(a);
  TapSock(b);
  EXPECT_EQ(game->activeSock.get(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return !game->hanging(); }, "all socks landed", 3));
  Match();
  Run(2);
  EXPECT_EQ(game->completedSocks, 1);
  ASSERT_EQ(game->HangingSocks().size(), 16u);
  for (SceneObject* sock : {a, b}) {
    EXPECT_TRUE(game->Matched(sock));
    EXPECT_LT(sock->position().y, -5) << "a matched sock came back";
  }
}

// Mended: a tap on the washer while socks were matched hung the first group again over them.
TEST_F(PairsTest, AWasherTapDuringTheMatchingChangesNothing) {
  WashAndHang();
  Match();
  game->washer->SetActive(true);  // where a wide screen still shows it
  TapCollider(game->washer.get());
  Run(3);
  EXPECT_FALSE(game->hanging());
  EXPECT_TRUE(game->isInteractable);
  EXPECT_EQ(game->completedSocks, 1);
  EXPECT_EQ(game->HangingSocks().size(), 16u);
  EXPECT_EQ(PlayCount("door_open"), 2);
}

// Mended: a double tap on the basket loaded the drum twice.
TEST_F(PairsTest, ADoubleTapOnTheBasketLoadsOnce) {
  TapCollider(game->washer.get());
  ASSERT_TRUE(RunUntil([&] { return BasketTakesTaps(); }, "the door open", 2));
  const Vec3 home = game->basket->localPosition();
  TapCollider(game->basket.get());
  Frames(3);
  TapCollider(game->basket.get());
  Run(0.3);
  TapCollider(game->basket.get());
  ASSERT_TRUE(RunUntil([&] { return game->gameState == GS::Ready; }, "the zoom", 6));
  EXPECT_EQ(PlayCount("cloth_thud"), 1);
  EXPECT_EQ(PlayCount("door_close"), 1);
  EXPECT_NEAR((game->basket->localPosition() - home).Length(), 0, 1e-3);
}

TEST_F(PairsTest, AKnobTurnsOnceForTwoQuickTaps) {
  SceneObject* knob = game->washer->Find("Knob1");
  ASSERT_NE(knob, nullptr);
  TapCollider(knob);
  EXPECT_EQ(game->gameState, GS::Closed);  // a knob in front of the washer takes the tap
  // The turning knob's collider is off, so this tap reaches the washer behind it.
  Frames(2);
  TapCollider(knob);
  Run(1.3);
  EXPECT_EQ(PlayCount("switcher"), 10);
  EXPECT_NEAR(knob->localRotation(), -180, 1e-3);
  EXPECT_TRUE(knob->GetComponent<Collider2D>()->enabled());
}

TEST_F(PairsTest, TheDryingAreaFollowsTheScreen) {
  // 320 x 180 (16:9): the wide lines, scaled to the ratio.
  WashAndHang();
  EXPECT_EQ(game->DryArea.get(), game->NormalDryArea.get());
  EXPECT_NEAR(game->NormalDryArea->localScale().x, (320.0f / 180) / 2.165f, 1e-3);
  for (const ObjectRef& site : game->socksSites)
    EXPECT_TRUE(site->IsChildOf(game->NormalDryArea.get()));
  ASSERT_TRUE(Open(240, 180));  // 4:3: the narrow lines, unscaled
  WashAndHang();
  EXPECT_EQ(game->DryArea.get(), game->IpadDryArea.get());
  EXPECT_NEAR(game->IpadDryArea->localScale().x, 1, 1e-5);
  EXPECT_NEAR(game->LaundryRoom->localScale().x, 4, 1e-4);  // the window zoom of narrow screens
}

TEST_F(PairsTest, TwoFingersOnTwoSocksAtOnceLiftOneAtATime) {
  WashAndHang();
  auto [a, b] = Pair(true);
  ASSERT_NE(a, nullptr);
  Press(ScreenOf(Bot::ColliderCentre(*a->GetComponent<Collider2D>())), 0);
  Press(ScreenOf(Bot::ColliderCentre(*b->GetComponent<Collider2D>())), 1);
  Release(ScreenOf(a->position()), 0);
  Release(ScreenOf(b->position()), 1);
  ASSERT_TRUE(RunUntil([&] { return game->isInteractable && !game->activeSock; }, "the pair", 3));
  EXPECT_EQ(game->completedSocks, 1);
  EXPECT_EQ(game->HangingSocks().size(), 16u);
}

TEST_F(PairsTest, BackAndRestartDuringTheWashTheFlightsAndTheCelebration) {
  TapCollider(game->washer.get());
  ASSERT_TRUE(RunUntil([&] { return BasketTakesTaps(); }, "the door open", 2));
  TapCollider(game->basket.get());
  Run(0.4);
  Tap("ButtonRestart");  // hidden until the celebration: nothing
  Tap("BackButton");
  Tap("BackButton");
  ASSERT_TRUE(RunUntil([&] { return GamePairs::instance == nullptr || engine().activeScene() &&
                                    engine().activeScene()->name() == "menu"; },
                       "the menu", 6));
  ASSERT_TRUE(Open());
  WashAndHang();
  for (int i = 0; i < GamePairs::kPairs; ++i) Match();
  Run(0.5);  // the second group in flight
  Tap("BackButton");  // one tap only asks for a second: the game goes on
  ASSERT_TRUE(RunUntil([&] { return !game->hanging() && game->isInteractable; },
                       "the second group on the lines", 6));
  EXPECT_EQ(game->HangingSocks().size(), 18u);
  for (int i = 0; i < GamePairs::kPairs; ++i) Match();
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 6));
  Run(1.5);
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([&] { return GamePairs::instance && GamePairs::instance != game; },
                       "the reloaded game", 6));
  game = GamePairs::instance;
  Run(0.5);
  EXPECT_EQ(game->gameState, GS::Closed);
  EXPECT_FALSE(game->SocksRound_1->activeSelf());
}

}  // namespace
}  // namespace pr
