// The puzzle played on its real scene, headless at 1/60 s frames, with the pointer input a
// finger produces.
#include "games/puzzle/game_puzzle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/back_button.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "games/puzzle/tile.h"
#include "platform/render/picture_cut.h"
#include "platform/timing/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class PuzzleTest : public test::GameFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Start({.scene = "puzzle", .width = 640, .height = 360}));
    Frames(1);
    game = GamePuzzle::instance;
    ASSERT_NE(game, nullptr);
  }

  std::string Shown() const {
    return game->viewSystem ? game->viewSystem->currentView.name : std::string();
  }
  // Until `view` has popped in and takes taps.
  void WaitFor(const std::string& view) {
    ASSERT_TRUE(RunUntil([&] { return Shown() == view && BackButton::Interactable; }, view, 4));
  }
  void ChoosePicture(int i) {
    WaitFor("main");
    Tap(game->PictureButtons[i]->gameObject());
  }
  void ChooseSize(int n) {
    WaitFor("sizes");
    Tap(game->sizeButtons[n - 2]->gameObject());
  }
  void TapStart() {
    ASSERT_TRUE(RunUntil([&] { return game->StartButton->gameObject()->localScale().x > 0.99f; },
                         "the start button", 2));
    Tap(game->StartButton->gameObject());
  }
  // Picture `picture` cut `n` x `n`, started.
  void StartPuzzle(int n, int picture = 0) {
    ChoosePicture(picture);
    ChooseSize(n);
    TapStart();
    ASSERT_TRUE(game->puzzleRunning());
  }
  // The pieces in the tray, slid in, at rest and draggable.
  std::vector<Tile*> Tray() const {
    std::vector<Tile*> out;
    for (const auto& ref : game->Tiles)
      if (Tile* t = ref.get(); t && t->visible && t->canDrag && !t->onBoard &&
                               !Tweens::IsTweening(t->gameObject()))
        out.push_back(t);
    return out;
  }
  [[nodiscard]] ::testing::AssertionResult RunUntilTray(size_t count) {
    return RunUntil([&] { return Tray().size() >= count; },
                    std::to_string(count) + " pieces in the tray", 4);
  }
  void DropAt(Tile* t, Vec3 world, int steps = 6) {
    DragWorld(t->gameObject()->position(), world, steps);
  }
  void PlaceOn(Tile* t, SceneObject* slot) {
    DropAt(t, slot->position());
    Run(0.6);
  }
  SceneObject* Own(Tile* t) const { return game->OwnSlot(*t); }
  SceneObject* EmptySlotOtherThan(const SceneObject* not_this) const {
    for (const auto& s : game->Slots)
      if (s->gameObject() != not_this && s->gameObject()->childCount() == 0) return s->gameObject();
    return nullptr;
  }
  // Every piece onto its own place, as it comes into the tray.
  void Solve() {
    size_t left = 0;
    for (const auto& t : game->Tiles) left += !t->onBoard;
    for (size_t placed = 0; placed < left; ++placed) {
      ASSERT_TRUE(RunUntilTray(1));
      Tile* t = Tray().front();
      PlaceOn(t, Own(t));
      ASSERT_EQ(t->gameObject()->parent(), Own(t)) << t->gameObject()->name();
    }
  }
  float TrayAlpha() const { return game->ItemsPanel->GetComponent<CanvasGroup>()->alpha; }
  void TapBack() {
    ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
    Tap("BackButton");
  }

  GamePuzzle* game = nullptr;
};

// Each size: N x N places and pieces named alike, the tray of four rows filled one by one (a
// first placement brings the next piece), every piece on its own place starts the
// celebration over the whole picture.
TEST_F(PuzzleTest, EverySizePlaysToTheCelebration) {
  for (int n = 2; n <= 4; ++n) {
    SCOPED_TRACE(n);
    StartPuzzle(n, n);
    ASSERT_EQ(game->Slots.size(), static_cast<size_t>(n * n));
    ASSERT_EQ(game->Tiles.size(), static_cast<size_t>(n * n));
    for (const auto& t : game->Tiles) {
      EXPECT_NE(Own(t.get()), nullptr) << t->gameObject()->name();
      ASSERT_NE(t->GetComponent<PartSprite>()->picture, nullptr);
    }
    ASSERT_TRUE(RunUntilTray(4));
    Run(0.5);
    EXPECT_EQ(Tray().size(), 4u);  // four rows, whatever the size
    if (n > 2) {
      Tile* first = Tray().front();
      const int row = first->rowNum;
      PlaceOn(first, Own(first));
      EXPECT_EQ(game->tilesOnBoard, 1);
      ASSERT_TRUE(RunUntilTray(4));
      int inRow = 0;
      for (Tile* t : Tray()) inRow += t->rowNum == row;
      EXPECT_EQ(inRow, 1);  // the freed row took the next piece
    }
    ClearSounds();
    Solve();
    EXPECT_TRUE(game->boardComplete);
    for (const auto& t : game->Tiles) EXPECT_FALSE(t->canDrag);
    ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
    EXPECT_EQ(PlayCount("complete_game"), 1);
    EXPECT_FALSE(BackButton::NeedConfirm);
    Run(1.2);
    EXPECT_FALSE(game->Board->activeSelf());
    EXPECT_NEAR(game->backImage->color.a, 1, 1e-3f);
    EXPECT_NEAR(game->BoardUI->anchorMax.x, 1, 1e-3f);
    EXPECT_NEAR(TrayAlpha(), 0, 1e-3f);
    TapBack();  // one tap once solved
    WaitFor("main");
    EXPECT_FALSE(game->puzzleRunning());
    EXPECT_TRUE(game->Tiles.empty());
  }
}

// A solved puzzle faded the tray out and widened the board: the next one of the visit shows
// both as they were.
TEST_F(PuzzleTest, ASecondPuzzleShowsTheTrayAgain) {
  StartPuzzle(2);
  Solve();
  ASSERT_TRUE(RunUntil([&] { return TrayAlpha() < 1e-3f; }, "the tray gone", 3));
  TapBack();
  StartPuzzle(2, 1);
  EXPECT_NEAR(TrayAlpha(), 1, 1e-3f);
  EXPECT_NEAR(game->BoardUI->anchorMax.x, 0.75f, 1e-3f);
  EXPECT_TRUE(game->Board->activeSelf());
  EXPECT_FALSE(Celebrating());
  ASSERT_TRUE(RunUntilTray(4));
  Solve();
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
}

// The start button before any size: no puzzle (nothing to cut), and it shows only once a
// size is chosen.
TEST_F(PuzzleTest, NoPuzzleStartsBeforeASizeIsChosen) {
  ChoosePicture(0);
  WaitFor("sizes");
  EXPECT_FALSE(game->StartButton->gameObject()->activeSelf());
  game->RunPuzzle();
  Run(0.5);
  EXPECT_FALSE(game->puzzleRunning());
  EXPECT_TRUE(game->Tiles.empty());
  EXPECT_EQ(game->view(), "sizes");
  ChooseSize(3);
  EXPECT_TRUE(game->StartButton->gameObject()->activeSelf());
  EXPECT_TRUE(game->sizeGrids[1]->activeSelf());
  EXPECT_FALSE(game->sizeGrids[0]->activeSelf());
  TapStart();
  EXPECT_EQ(game->Tiles.size(), 9u);
}

TEST_F(PuzzleTest, DropsSnapSwapAndReturn) {
  StartPuzzle(3);
  ASSERT_TRUE(RunUntilTray(4));
  std::vector<Tile*> tray = Tray();
  Tile* a = tray[0];
  Tile* b = tray[1];
  Tile* c = tray[2];

  // Off the board: back to its tray row, at its tray size.
  const Vec3 home = a->startPos;
  DropAt(a, home + Vec3{-2.5f, 0.3f, 0});
  Run(0.7);
  EXPECT_FALSE(a->onBoard);
  EXPECT_LT(Distance(a->gameObject()->position(), home), 1e-3f);
  EXPECT_NEAR(a->gameObject()->localScale().x, game->minScale, 1e-3f);

  // Near a place: onto it, even a wrong one.
  SceneObject* wrong = EmptySlotOtherThan(Own(a));
  ASSERT_TRUE(wrong->GetComponent<PartSprite>()->enabled());  // an empty place shows its hint
  PlaceOn(a, wrong);
  EXPECT_EQ(a->gameObject()->parent(), wrong);
  EXPECT_TRUE(a->onBoard);
  EXPECT_FALSE(wrong->GetComponent<PartSprite>()->enabled());  // covered: not drawn

  // From the tray onto a taken place: the nearest empty one instead.
  DropAt(b, wrong->position() + Vec3{0.1f, 0, 0});
  Run(0.6);
  EXPECT_EQ(a->gameObject()->parent(), wrong);
  ASSERT_TRUE(b->onBoard);
  SceneObject* bSlot = b->gameObject()->parent();
  EXPECT_NE(bSlot, wrong);

  // A board piece onto another: they swap.
  const Vec2 grip = ScreenOf(a->gameObject()->position());
  Press(grip);
  MoveTo(grip + Vec2{30, 0});
  EXPECT_TRUE(wrong->GetComponent<PartSprite>()->enabled());  // lifted: the hint shows again
  Release(grip + Vec2{30, 0});
  Run(0.6);
  PlaceOn(a, bSlot);
  EXPECT_EQ(a->gameObject()->parent(), bSlot);
  EXPECT_EQ(b->gameObject()->parent(), wrong);

  // A board piece dropped far away (and outside the window): back to its place, not the tray.
  Drag(ScreenOf(a->gameObject()->position()), {-400, 2000});
  Run(0.6);
  EXPECT_EQ(a->gameObject()->parent(), bSlot);
  EXPECT_LT(Distance(a->gameObject()->position(), bSlot->position()), 1e-3f);

  // A tray piece dropped outside the window: back to the tray.
  Drag(ScreenOf(c->gameObject()->position()), {5000, -300});
  Run(0.6);
  EXPECT_FALSE(c->onBoard);
  EXPECT_LT(Distance(c->gameObject()->position(), c->startPos), 1e-3f);
  EXPECT_EQ(game->tilesOnBoard, 2);
}

// Every place holding a piece, one of them not its own: no end; putting it right ends it.
TEST_F(PuzzleTest, AFullBoardWithAWrongPieceStaysPlayable) {
  StartPuzzle(2);
  ASSERT_TRUE(RunUntilTray(4));
  std::vector<Tile*> tray = Tray();
  PlaceOn(tray[0], Own(tray[1]));
  PlaceOn(tray[1], Own(tray[0]));
  PlaceOn(tray[2], Own(tray[2]));
  PlaceOn(tray[3], Own(tray[3]));
  EXPECT_EQ(game->tilesOnBoard, 4);
  Run(1.5);
  EXPECT_FALSE(game->boardComplete);
  EXPECT_FALSE(Celebrating());
  EXPECT_TRUE(tray[0]->canDrag);
  PlaceOn(tray[0], Own(tray[0]));  // swaps with tray[1]
  EXPECT_EQ(tray[1]->gameObject()->parent(), Own(tray[1]));
  EXPECT_TRUE(game->boardComplete);
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
}

// Back in the second between the last piece and the balloons: the picture choice, and no
// celebration over it.
TEST_F(PuzzleTest, BackDuringTheCompletionWaitCelebratesNothing) {
  StartPuzzle(2);
  Solve();
  ASSERT_TRUE(game->boardComplete);
  ClearSounds();
  TapBack();
  Frames(5);
  TapBack();
  Run(3);
  EXPECT_EQ(Shown(), "main");
  EXPECT_FALSE(Celebrating());
  EXPECT_EQ(PlayCount("complete_game"), 0);
  EXPECT_FALSE(game->PuzzleBoard->activeSelf());
  // And the choice still works: another picture plays.
  StartPuzzle(2, 4);
  ASSERT_TRUE(RunUntilTray(4));
}

// Back while the pieces still slide in, on "sizes", and twice on "main".
TEST_F(PuzzleTest, BackInEveryView) {
  StartPuzzle(4);
  EXPECT_TRUE(BackButton::NeedConfirm);
  Run(1.3);  // the first rows are sliding in
  TapBack();
  Frames(5);
  EXPECT_TRUE(game->puzzleRunning());  // a first tap only asks
  TapBack();
  Run(0.7);  // the button acts half a second after the second tap
  EXPECT_FALSE(game->puzzleRunning());
  EXPECT_TRUE(game->Tiles.empty());
  ClearSounds();
  WaitFor("main");
  EXPECT_EQ(PlayCount("swoosh"), 0);  // nothing slid in after back

  ChoosePicture(2);
  WaitFor("sizes");
  TapBack();  // one tap on "sizes"
  WaitFor("main");
  EXPECT_EQ(game->view(), "main");
}

// Two fingers: two tray pieces dragged at once each land on their own place; a second finger
// on a held piece takes nothing away.
TEST_F(PuzzleTest, TwoFingersOnTwoPieces) {
  StartPuzzle(3);
  ASSERT_TRUE(RunUntilTray(4));
  Tile* a = Tray()[0];
  Tile* b = Tray()[1];
  const Vec2 a0 = ScreenOf(a->gameObject()->position());
  const Vec2 b0 = ScreenOf(b->gameObject()->position());
  const Vec2 a1 = ScreenOf(Own(a)->position());
  const Vec2 b1 = ScreenOf(Own(b)->position());
  Press(a0, 0);
  Press(b0, 1);
  Press(a0, 2);  // a third finger on the held piece
  Release(a0, 2);
  for (int i = 1; i <= 6; ++i) {
    MoveTo(a0 + (a1 - a0) * (static_cast<float>(i) / 6), 0);
    MoveTo(b0 + (b1 - b0) * (static_cast<float>(i) / 6), 1);
  }
  Release(a1, 0);
  Release(b1, 1);
  Run(0.7);
  EXPECT_EQ(a->gameObject()->parent(), Own(a));
  EXPECT_EQ(b->gameObject()->parent(), Own(b));
  EXPECT_EQ(game->tilesOnBoard, 2);
}

// One finger holds a board piece while another drops a tray piece on the place it left; the
// held piece dropped far away goes back there, and the newcomer moves to an empty place.
TEST_F(PuzzleTest, APlaceTakenWhileItsPieceIsHeld) {
  StartPuzzle(3);
  ASSERT_TRUE(RunUntilTray(4));
  Tile* a = Tray()[0];
  PlaceOn(a, Own(a));
  ASSERT_TRUE(RunUntilTray(4));
  Tile* b = Tray()[0];
  SceneObject* place = Own(a);
  const Vec2 a0 = ScreenOf(a->gameObject()->position());
  Press(a0, 0);
  MoveTo(a0 + Vec2{0, -40}, 0);
  Drag(ScreenOf(b->gameObject()->position()), ScreenOf(place->position()), 6, 1);  // finger 0 holds a
  Run(0.6);
  ASSERT_EQ(b->gameObject()->parent(), place);
  MoveTo({5, 5}, 0);
  Release({5, 5}, 0);
  Run(0.6);
  EXPECT_EQ(a->gameObject()->parent(), place);
  ASSERT_TRUE(b->onBoard);
  EXPECT_NE(b->gameObject()->parent(), place);
  EXPECT_NE(b->gameObject()->parent()->GetComponent<Tile>(), nullptr);  // on another place
  EXPECT_EQ(game->tilesOnBoard, 2);
}

// Taps while the pieces slide in, during the snap and the swap, and during the celebration.
TEST_F(PuzzleTest, TapsDuringAnimationsLoseNoPiece) {
  StartPuzzle(2);
  for (int i = 0; i < 40; ++i) {
    for (const auto& t : game->Tiles) Tap(ScreenOf(t->gameObject()->position()));
  }
  ASSERT_TRUE(RunUntilTray(4));
  std::vector<Tile*> tray = Tray();
  DropAt(tray[0], Own(tray[1])->position());
  // Pressed again while it snaps in: taken from where it is, and dropped on its own place.
  Frames(5);
  DropAt(tray[0], Own(tray[0])->position());
  Run(0.6);
  EXPECT_EQ(tray[0]->gameObject()->parent(), Own(tray[0]));
  for (size_t i = 1; i < tray.size(); ++i) PlaceOn(tray[i], Own(tray[i]));
  ASSERT_TRUE(game->boardComplete);
  for (int i = 0; i < 20; ++i) Tap(ScreenOf(tray[0]->gameObject()->position()));
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the balloons", 2));
  for (Tile* t : tray) EXPECT_EQ(t->gameObject()->parent(), Own(t));
}

TEST_F(PuzzleTest, TheHelpHandShowsATrayPieceItsPlace) {
  StartPuzzle(2);
  ASSERT_TRUE(RunUntilTray(4));
  ASSERT_TRUE(RunUntil([&] { return game->helpSequence.IsActive(); }, "the help hand", 8));
  SceneObject* hand = game->hand.get();
  Run(1.3);  // on its way to the place
  bool nearPlace = false;
  for (const auto& s : game->Slots)
    nearPlace |= Distance(hand->position(), s->gameObject()->position()) < 0.5f;
  EXPECT_TRUE(nearPlace);
}

}  // namespace
}  // namespace pr
