// The tangram game played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces.
#include "games/tangram/game_tangram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/back_button.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "platform/render/vector_shape.h"
#include "platform/ui/rect_transform.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class TangramTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open(int width = 320, int height = 180) {
    ::testing::AssertionResult started =
        Start({.scene = "tangram", .width = width, .height = height});
    if (!started) return started;
    Frames(1);
    game = GameTangram::instance;
    if (!game) return ::testing::AssertionFailure() << "no tangram game in the scene";
    return ::testing::AssertionSuccess();
  }

  std::string View() const {
    return game->viewSystem ? game->viewSystem->currentView.name : std::string();
  }
  // Taps a figure's button once the figure choice takes taps.
  void Choose(int figure) {
    ASSERT_TRUE(RunUntil([&] { return View() == "main" && BackButton::Interactable; },
                         "the figure choice", 3));
    Tap(game->FigureButtons[figure]->gameObject());
  }
  // Until four pieces sit in the tray at their full tray size.
  [[nodiscard]] ::testing::AssertionResult RunUntilTrayFull() {
    ::testing::AssertionResult r = RunUntil(
        [&] { return game->TrayPieces().size() == 4; }, "four pieces in the tray", 6);
    if (r) Run(0.6);
    return r;
  }
  void TapBack() {
    ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
    Tap("BackButton");
  }
  // Two taps (the button asks for a second one in a level) and the actions' delay.
  void Back() {
    TapBack();
    Frames(5);
    TapBack();
    Run(0.7);
  }
  void DropOn(DragPlace* piece, Vec3 world, int steps = 6) {
    DragWorld(piece->gameObject()->position(), world, steps);
  }
  void Place(DragPlace* piece) {
    DropOn(piece, piece->place->position());
    Run(0.7);
  }
  int PieceIndex(const DragPlace* piece) const {
    for (size_t i = 0; i < game->Pieces.size(); ++i)
      if (game->Pieces[i].get() == piece) return static_cast<int>(i);
    return -1;
  }
  // No piece in sight and none waiting: the state the figure choice must be in.
  void ExpectAllParked() {
    for (const auto& piece : game->Pieces) {
      EXPECT_LT(Distance(piece->gameObject()->position(), GameTangram::kParked), 1e-3f)
          << piece->gameObject()->name();
      EXPECT_TRUE(piece->canDrag);
      EXPECT_FALSE(piece->placed);
    }
    EXPECT_TRUE(game->tempPieces.empty());
    for (const auto& level : game->Levels) EXPECT_FALSE(level->activeSelf());
  }
  // Plays the figure on screen to its end, checking each placement on the way.
  void PlayToTheEnd() {
    for (int placed = 0; placed < 7; ++placed) {
      ASSERT_TRUE(RunUntil([&] { return !game->TrayPieces().empty(); }, "a piece", 2));
      Run(0.6);
      DragPlace* piece = game->TrayPieces().front();
      const std::string slot = piece->gameObject()->name();
      const DragPlace* next = game->tempPieces.empty() ? nullptr : game->tempPieces.front().get();
      Place(piece);
      ASSERT_TRUE(piece->placed) << piece->gameObject()->name();
      EXPECT_EQ(piece->gameObject()->parent(), game->piecesParent.get());
      EXPECT_EQ(game->completedPieces, placed + 1);
      if (next) {
        // The next waiting piece takes exactly the freed slot.
        EXPECT_EQ(next->gameObject()->name(), slot);
        EXPECT_LT(Distance(next->startPos, game->piecePositions[std::stoi(slot)]->position()),
                  1e-3f);
      }
    }
  }

  GameTangram* game = nullptr;
};

TEST_F(TangramTest, OpensOnTheFigureChoiceWithEveryPieceParked) {
  ASSERT_TRUE(RunUntil([&] { return View() == "main"; }, "the figure choice", 3));
  EXPECT_TRUE(BackButton::NeedConfirm);
  EXPECT_EQ(game->currentLevel, -1);
  EXPECT_EQ(game->Levels.size(), game->FigureButtons.size());
  EXPECT_GE(game->Levels.size(), 6u);
  for (const auto& level : game->Levels) EXPECT_EQ(level->childCount(), 7u);
  ExpectAllParked();
}

class TangramFiguresTest : public TangramTest, public ::testing::WithParamInterface<int> {};

// Every figure: seven outlines fade in with seven "appear" sounds, the pieces take the
// outlines' shapes, the tray offers the first four of the shuffle, each placement brings the
// next into the freed slot, and the seventh starts the celebration.
TEST_P(TangramFiguresTest, PlaysTheFigureToTheCelebration) {
  const int figure = GetParam();
  Choose(figure);
  ASSERT_EQ(game->currentLevel, figure);
  ClearSounds();
  ASSERT_TRUE(RunUntilTrayFull());
  EXPECT_EQ(View(), "game");
  EXPECT_EQ(PlayCount("appear"), 7);
  SceneObject* level = game->Levels[figure].get();
  EXPECT_TRUE(level->activeSelf());
  EXPECT_LT(Distance(level->position(), game->tangramCenter->position()), 1e-3f);
  for (size_t i = 0; i < 7; ++i) {
    SceneObject* outline = level->GetChild(i);
    DragPlace* piece = game->Pieces[i].get();
    EXPECT_EQ(piece->place.get(), outline);
    auto* shape = outline->GetComponent<VectorShape>();
    EXPECT_EQ(shape->fillType, ShapeFill::TextureWithColor);
    EXPECT_NEAR(shape->fillColor.a, 0.8f, 1e-3f);
    EXPECT_EQ(piece->GetComponent<VectorShape>()->points, shape->points);
  }
  // Four in the tray, named after their slots, three waiting.
  EXPECT_EQ(game->tempPieces.size(), 3u);
  std::vector<std::string> names;
  for (DragPlace* p : game->TrayPieces()) names.push_back(p->gameObject()->name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"0", "1", "2", "3"}));

  PlayToTheEnd();
  EXPECT_EQ(PlayCount("pop"), 7);
  EXPECT_EQ(game->state, Game::State::Complete);
  EXPECT_FALSE(BackButton::NeedConfirm);
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
  Run(0.6);  // the last snap's punch is over
  // Every piece lies on its own outline with its turn and mirroring.
  for (size_t i = 0; i < 7; ++i) {
    SceneObject* o = game->Pieces[i]->gameObject();
    SceneObject* outline = level->GetChild(i);
    EXPECT_LT(Distance(o->position(), outline->position()), 1e-3f);
    EXPECT_NEAR(o->lossyScale().x, outline->lossyScale().x, 1e-3f);
    EXPECT_NEAR(o->lossyScale().y, outline->lossyScale().y, 1e-3f);
    EXPECT_NEAR(std::remainder(o->rotation() - outline->rotation(), 360.0f), 0, 1e-2f);
  }
}

INSTANTIATE_TEST_SUITE_P(Figures, TangramFiguresTest, ::testing::Range(0, 6));

struct DropCase {
  const char* what;
  Vec3 to;        // world point, or screen pixels when `screen`
  bool screen;
};

class TangramDropTest : public TangramTest, public ::testing::WithParamInterface<DropCase> {};

// A piece dropped away from its outline (on the empty ground, past the window's edge) flies
// back to its slot with the wrong sound and shrinks to tray size again.
TEST_P(TangramDropTest, ADropAwayFliesHomeAndShrinks) {
  const DropCase c = GetParam();
  Choose(0);
  ASSERT_TRUE(RunUntilTrayFull());
  DragPlace* piece = game->TrayPieces().front();
  const Vec3 home = piece->startPos;
  const float sx = piece->gameObject()->localScale().x;
  ClearSounds();
  if (c.screen)
    Drag(ScreenOf(piece->gameObject()), Vec2{c.to.x, c.to.y});
  else
    DropOn(piece, c.to);
  Run(0.7);
  EXPECT_FALSE(piece->placed);
  EXPECT_EQ(PlayCount("wrong"), 1);
  EXPECT_LT(Distance(piece->gameObject()->position(), home), 1e-3f);
  EXPECT_NEAR(piece->gameObject()->localScale().x, sx, 1e-3f);
  EXPECT_EQ(game->TrayPieces().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Drops, TangramDropTest,
                         ::testing::Values(DropCase{"ground", {-6, -4, 0}, false},
                                           DropCase{"outside", {-400, -300, 0}, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// The two large and the two small triangles have the same shapes, but each snaps only onto
// its own outline.
TEST_F(TangramTest, TwinShapesTakeOnlyTheirOwnOutline) {
  Choose(0);
  ASSERT_TRUE(RunUntilTrayFull());
  const int twins[] = {1, 0, 2, 4, 3};  // index of the twin of pieces 0, 1, 3, 4
  for (DragPlace* piece : game->TrayPieces()) {
    const int i = PieceIndex(piece);
    if (i != 0 && i != 1 && i != 3 && i != 4) continue;
    SceneObject* other = game->Levels[0]->GetChild(twins[i]);
    // Straight onto the twin's outline in one move, so the path passes no other outline.
    Press(ScreenOf(piece->gameObject()));
    MoveTo(ScreenOf(other->position()));
    Release(ScreenOf(other->position()));
    Run(0.7);
    EXPECT_FALSE(piece->placed);
    EXPECT_LT(Distance(piece->gameObject()->position(), piece->startPos), 1e-3f);
    Place(piece);
    EXPECT_TRUE(piece->placed);
    return;
  }
  FAIL() << "no twin piece in the tray";
}

// A mirrored outline's piece stays mirrored in the tray, in the hand and once placed.
TEST_F(TangramTest, AMirroredPieceKeepsItsMirroring) {
  int figure = -1, index = -1;
  for (size_t f = 0; f < game->Levels.size() && figure < 0; ++f)
    for (size_t i = 0; i < 7; ++i)
      if (game->Levels[f]->GetChild(i)->localScale().x < 0) {
        figure = static_cast<int>(f);
        index = static_cast<int>(i);
        break;
      }
  ASSERT_GE(figure, 0) << "no figure with a mirrored piece";
  Choose(figure);
  DragPlace* piece = game->Pieces[index].get();
  SceneObject* o = piece->gameObject();
  // Place the others until the mirrored one is offered.
  for (int guard = 0; guard < 7; ++guard) {
    ASSERT_TRUE(RunUntilTrayFull() || !game->TrayPieces().empty());
    const std::vector<DragPlace*> tray = game->TrayPieces();
    if (std::find(tray.begin(), tray.end(), piece) != tray.end()) break;
    Place(tray.front());
  }
  Run(0.6);
  EXPECT_NEAR(o->localScale().x, -game->pieceScale, 1e-3f);
  EXPECT_NEAR(o->localScale().y, game->pieceScale, 1e-3f);
  Press(ScreenOf(o));
  Run(0.6);
  EXPECT_NEAR(o->localScale().x, -1, 1e-3f);
  EXPECT_NEAR(o->localScale().y, 1, 1e-3f);
  Release(ScreenOf(o));
  Run(0.7);
  EXPECT_NEAR(o->localScale().x, -game->pieceScale, 1e-3f);
  Place(piece);
  ASSERT_TRUE(piece->placed);
  Run(0.6);  // the snap's punch is over
  EXPECT_NEAR(o->lossyScale().x, -1, 1e-3f);
}

// Two fingers on two pieces at once: each piece follows its own finger, both snap in and two
// new pieces come into the two freed slots.
TEST_F(TangramTest, TwoFingersPlaceTwoPiecesAtOnce) {
  Choose(2);
  ASSERT_TRUE(RunUntilTrayFull());
  DragPlace* a = game->TrayPieces()[0];
  DragPlace* b = game->TrayPieces()[1];
  const Vec2 a0 = ScreenOf(a->gameObject()), b0 = ScreenOf(b->gameObject());
  const Vec2 a1 = ScreenOf(a->place->position()), b1 = ScreenOf(b->place->position());
  Press(a0, 0);
  Press(b0, 1);
  for (int step = 1; step <= 6; ++step) {
    const float t = step / 6.0f;
    MoveTo(a0 + (a1 - a0) * t, 0);
    MoveTo(b0 + (b1 - b0) * t, 1);
  }
  Release(a1, 0);
  Release(b1, 1);
  Run(0.8);
  EXPECT_TRUE(a->placed);
  EXPECT_TRUE(b->placed);
  EXPECT_EQ(game->completedPieces, 2);
  EXPECT_EQ(game->tempPieces.size(), 1u);
  ASSERT_TRUE(RunUntilTrayFull());
}

class TangramBackTest : public TangramTest, public ::testing::WithParamInterface<double> {};

// Back at any moment of a level's set-up (before the figure shows, while the outlines fade
// in, while the tray fills) stops it there: nothing appears over the figure choice later, no
// piece can be placed there, and the next figure plays normally.
TEST_P(TangramBackTest, BackStopsTheSetUpAndParksEverything) {
  Choose(1);
  Run(GetParam());
  Back();
  EXPECT_EQ(game->currentLevel, -1);
  Run(6);  // longer than a whole set-up
  EXPECT_EQ(View(), "main");
  EXPECT_TRUE(BackButton::NeedConfirm);
  EXPECT_NE(game->state, Game::State::Playing);
  EXPECT_EQ(game->completedPieces, 0);
  ExpectAllParked();

  Choose(3);
  ASSERT_TRUE(RunUntilTrayFull());
  PlayToTheEnd();
  EXPECT_EQ(game->state, Game::State::Complete);
}

INSTANTIATE_TEST_SUITE_P(Moments, TangramBackTest, ::testing::Values(0.3, 1.5, 2.6, 3.5, 4.5));

// Back while a piece is held, flying home or snapping in: every piece is parked, none is
// placed or counted afterwards.
TEST_F(TangramTest, BackDuringMovesLeavesNoPieceBehind) {
  Choose(0);
  ASSERT_TRUE(RunUntilTrayFull());
  const std::vector<DragPlace*> tray = game->TrayPieces();
  DragPlace* snapping = tray[0];
  DropOn(snapping, snapping->place->position());  // snaps in over 0.5 s
  DropOn(tray[1], {-6, -4, 0});                    // flies home over 0.5 s
  Press(ScreenOf(tray[2]->gameObject()), 1);       // held by a second finger
  MoveTo(ScreenOf(Vec3{0, 0, 0}), 1);
  game->BackButtonClick();
  Run(1);
  MoveTo(ScreenOf(Vec3{1, 1, 0}), 1);
  Release(ScreenOf(Vec3{1, 1, 0}), 1);
  Run(1);
  EXPECT_EQ(game->completedPieces, 0);
  ExpectAllParked();
  for (const auto& piece : game->Pieces)
    EXPECT_NE(piece->gameObject()->parent(), game->piecesParent.get());
}

// After the seventh piece one tap of back returns to the figure choice, which a second
// figure then plays to its own celebration; back there takes two taps and goes to the menu.
TEST_F(TangramTest, BackAfterTheCelebrationTakesOneTapThenAnotherFigurePlays) {
  Choose(4);
  ASSERT_TRUE(RunUntilTrayFull());
  PlayToTheEnd();
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
  // Taps on placed pieces during the celebration change nothing.
  for (const auto& piece : game->Pieces) Tap(ScreenOf(piece->gameObject()));
  EXPECT_EQ(game->completedPieces, 7);
  TapBack();
  Run(0.7);
  EXPECT_EQ(game->currentLevel, -1);
  EXPECT_FALSE(Celebrating());
  ExpectAllParked();

  Choose(5);
  ASSERT_TRUE(RunUntilTrayFull());
  PlayToTheEnd();
  EXPECT_EQ(game->state, Game::State::Complete);
}

TEST_F(TangramTest, RestartDuringTheCelebrationReopensTheChoice) {
  Choose(0);
  ASSERT_TRUE(RunUntilTrayFull());
  PlayToTheEnd();
  Run(1.5);  // the restart button has slid in
  Tap("ButtonRestart");
  ASSERT_TRUE(RunUntil([&] { return GameTangram::instance && GameTangram::instance != game; },
                       "the reloaded scene", 5));
  game = GameTangram::instance;
  ASSERT_TRUE(RunUntil([&] { return View() == "main"; }, "the figure choice", 5));
  ExpectAllParked();
}

// The help hand shows after the child has been idle, from a tray piece to its outline.
TEST_F(TangramTest, TheHelpHandShowsATrayPieceItsOutline) {
  Choose(0);
  ASSERT_TRUE(RunUntilTrayFull());
  Run(game->timeToHelp);
  SceneObject* hand = game->hand.get();
  ASSERT_NE(hand, nullptr);
  EXPECT_GT(hand->localScale().x, 0.5f);
  EXPECT_TRUE(game->helpSequence.IsActive());
}

struct RatioCase {
  int width, height;
  float scale;
};

class TangramRatioTest : public TangramTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(TangramRatioTest, TrayScaleFollowsTheScreenShape) {
  const RatioCase c = GetParam();
  ASSERT_TRUE(Open(c.width, c.height));
  EXPECT_NEAR(game->pieceScale, c.scale, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Screens, TangramRatioTest,
                         ::testing::Values(RatioCase{320, 240, 0.5f}, RatioCase{320, 180, 0.67f}));

}  // namespace
}  // namespace pr
