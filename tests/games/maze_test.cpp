// The maze game played on its real scene, headless at 1/60 s frames, through swipes, arrow
// keys and taps.
#include "games/maze/game_maze.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/helper.h"
#include "framework/back_button.h"
#include "framework/victory.h"
#include "framework/view_system.h"
#include "games/maze/maze_plan.h"
#include "games/maze/player_maze.h"
#include "platform/device/prefs.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/tile_grid.h"
#include "platform/render/camera.h"
#include "platform/timing/tween.h"
#include "platform/ui/canvas.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class MazeTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  // Starts (or restarts) the scene; the first start ever is the first visit.
  ::testing::AssertionResult Open() {
    ::testing::AssertionResult started = Start({.scene = "maze"});
    if (!started) return started;
    Frames(1);
    game = GameMaze::instance;
    if (!game) return ::testing::AssertionFailure() << "no maze game in the scene";
    token = game->player.get();
    return ::testing::AssertionSuccess();
  }
  void OpenOnTheChoice() {
    Prefs::SetInt(GameMaze::kLandedKey, 1);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the maze choice", 4));
  }
  bool ChoiceShown() const {
    ViewSystem* views = game->viewSystem.get();
    return views && views->currentView.name == "main" && views->currentView.canvasGroup &&
           views->currentView.canvasGroup->interactable;
  }
  [[nodiscard]] ::testing::AssertionResult RunUntilPlaying(double seconds = 6) {
    return RunUntil([this] { return game->playing(); }, "the maze to take moves", seconds);
  }
  // A flick across the middle of the screen.
  void Swipe(Vec2 direction, int finger = 0) {
    const Vec2 c{160, 90};
    Press(c - direction * 40, finger);
    for (int i = 1; i <= 4; ++i) {
      MoveTo(c - direction * 40 + direction * (20.0f * i), finger);
      Frames(1);
    }
    Release(c + direction * 40, finger);
    Frames(1);
  }
  void PressKey(pr::Key key, int heldFrames = 1) {
    app().input().KeyDown(key);
    Frames(heldFrames);
    app().input().KeyUp(key);
    Frames(1);
  }
  std::set<maze_plan::CellKey> LootCells() const {
    std::set<maze_plan::CellKey> out;
    const TileGrid* grid = token->tilemap.get();
    for (const ObjectRef& piece : game->currentLoot)
      if (piece && piece->activeInHierarchy()) {
        const Cell c = grid->WorldToCell({piece->position().x, piece->position().y});
        out.insert({c.x, c.y});
      }
    return out;
  }
  // Swipes the planned slides until the maze's loot is all collected.
  void SolveMaze() {
    ASSERT_TRUE(RunUntilPlaying());
    for (int moves = 0; game->lootLeft > 0; ++moves) {
      ASSERT_LT(moves, 200) << "the maze does not get solved";
      ASSERT_TRUE(RunUntil([this] { return !token->moving(); }, "the slide to end", 4));
      const int d = maze_plan::FirstSlideTo(*token->tilemap, token->gameObject()->position(), LootCells());
      ASSERT_GE(d, 0) << "loot out of reach";
      Swipe(maze_plan::kDirections[d]);
    }
  }
  void TapBack() {
    ASSERT_TRUE(RunUntil([] { return BackButton::Interactable; }, "the back button", 3));
    Tap("BackButton");
    if (BackButton::NeedConfirm) Tap("BackButton");
    Run(0.6);
  }
  // A grid of its own under the token, at the world origin: one row, or the rows given.
  TileGrid* TestGrid(std::vector<std::string> rows) {
    SceneObject* o = engine().CreateObject("TestGrid");
    auto* grid = o->AddComponent<TileGrid>();
    grid->rows = std::move(rows);
    token->StartLevel(grid);
    return grid;
  }
  void PlaceToken(const TileGrid* grid, Cell cell) {
    token->StopSlide();
    token->gameObject()->SetPosition(grid->CellCentre(cell));
  }

  GameMaze* game = nullptr;
  PlayerMaze* token = nullptr;
};

TEST_F(MazeTest, TheFirstVisitPlaysSixMazesThenCelebrates) {
  EXPECT_EQ(Prefs::GetInt(GameMaze::kLandedKey), 0);
  ASSERT_GE(game->allLevels.size(), 6u);
  for (int maze = 0; maze < 6; ++maze) {
    SolveMaze();
    EXPECT_EQ(game->currentLevelId, maze);
    EXPECT_EQ(game->currentLevel, game->allLevels[maze].container);
    EXPECT_FALSE(token->isPlaying);
    // The camera zooms back onto the token; no celebration between the mazes.
    Run(2.1);
    if (maze < 5) {
      EXPECT_FALSE(Celebrating()) << "after maze " << maze;
      EXPECT_EQ(game->currentLevelId, maze + 1);
    }
  }
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 2));
  EXPECT_EQ(Prefs::GetInt(GameMaze::kLandedKey), 1);
  EXPECT_EQ(PlayCount("pop"), 3 + 3 + 5 + 5 + 7 + 7);
}

TEST_F(MazeTest, TheOpeningZoomsOutToTheWholeMazeAndGrowsTheLoot) {
  ASSERT_TRUE(RunUntil([this] { return token->gameObject()->activeSelf(); }, "the token", 3));
  Camera* cam = Camera::Main();
  ASSERT_NE(cam, nullptr);
  EXPECT_NEAR(cam->orthographicSize, 1, 0.1f);
  EXPECT_EQ(game->state, Game::State::Playing);
  EXPECT_FALSE(token->isPlaying) << "no moves while the camera moves";
  ASSERT_TRUE(RunUntilPlaying(4));
  EXPECT_NEAR(cam->orthographicSize, game->camSize, 1e-3f);
  EXPECT_EQ(PlayCount("swish"), 1);
  EXPECT_EQ(game->lootLeft, 3);
  for (const ObjectRef& piece : game->currentLoot) EXPECT_TRUE(piece->activeSelf());
}

TEST_F(MazeTest, CamSizeFramesEachSizeClass) {
  struct Case {
    int width, height, sizeClass;
    float camSize;
  };
  const Case cases[] = {{1920, 1080, 1, 6 / 1.8f},
                        {1440, 1080, 1, 6 / 1.8f * (10.0f / 6) / (4.0f / 3)},
                        {1920, 1080, 2, 10 / 1.8f * 2 / (16.0f / 9)},
                        {2520, 1080, 2, 10 / 1.8f},
                        {1920, 1080, 3, 14 / 1.8f * (30.0f / 14) / (16.0f / 9)}};
  const int w = Screen::width(), h = Screen::height();
  for (const Case& c : cases) {
    Screen::SetSize(c.width, c.height);
    game->CalculateCamSize(c.sizeClass);
    EXPECT_NEAR(game->camSize, c.camSize, 1e-3f) << c.width << "x" << c.height << " class " << c.sizeClass;
  }
  Screen::SetSize(w, h);
}

TEST_F(MazeTest, SlidesRunToTheCorridorsEndOrTheNextSideWay) {
  ASSERT_TRUE(RunUntilPlaying());
  // Row 0 is the bottom line: a corridor of 6 cells with a way up at x = 3.
  TileGrid* grid = TestGrid({"...#...", "......."});
  PlaceToken(grid, {0, 0});
  ClearSounds();
  token->MoveTo("right");
  Run(0.02);
  EXPECT_TRUE(token->moving());
  token->MoveTo("left");  // dropped, not queued
  Run(0.5);
  EXPECT_EQ(grid->WorldToCell({token->gameObject()->position().x, token->gameObject()->position().y}),
            (Cell{1, 0})) << "the way up at x = 0 and 1: a crossroad at the first cell";
  EXPECT_EQ(PlayCount("move"), 1);

  // A straight corridor of 5 cells, no side ways: 5 cells in 0.5 s, one sound.
  grid->rows = {"......"};
  PlaceToken(grid, {0, 0});
  ClearSounds();
  token->MoveTo(Vec2{1, 0});
  Run(0.45);
  EXPECT_TRUE(token->moving());
  Run(0.1);
  EXPECT_FALSE(token->moving());
  EXPECT_NEAR(token->gameObject()->position().x, grid->CellCentre({5, 0}).x, 1e-4f);
  EXPECT_EQ(PlayCount("move"), 1);

  // Into a wall: nothing, and no sound. Unknown words do nothing either.
  ClearSounds();
  token->MoveTo("right");
  token->MoveTo("up");
  token->MoveTo("sideways");
  Run(0.2);
  EXPECT_EQ(PlayCount("move"), 0);

  // Moving right, a way up opens at the third cell: the token stops there.
  grid->rows = {"###.##", "......"};
  PlaceToken(grid, {0, 0});
  token->MoveTo("right");
  Run(0.6);
  EXPECT_NEAR(token->gameObject()->position().x, grid->CellCentre({3, 0}).x, 1e-4f);
  EXPECT_TRUE(token->IfAtCrossRoad(token->gameObject()->position(), {1, 0}));
  EXPECT_FALSE(token->IfAtCrossRoad(grid->CellCentre({1, 0}), {1, 0}));
  EXPECT_TRUE(token->IfAtCrossRoad(grid->CellCentre({1, 0}), {0, 1})) << "ways left and right";
}

TEST_F(MazeTest, ArrowKeysMoveOncePerPressAndOnlyWhilePlaying) {
  ASSERT_TRUE(RunUntil([this] { return token->gameObject()->activeSelf(); }, "the token", 3));
  PressKey(Key::Right);
  EXPECT_EQ(PlayCount("move"), 0) << "no moves during the opening";
  ASSERT_TRUE(RunUntilPlaying());
  TileGrid* grid = TestGrid({"###", "#.#", "..."});
  PlaceToken(grid, {0, 0});
  // Held down for a second: one slide, no repeats.
  PressKey(Key::Right, 60);
  EXPECT_EQ(PlayCount("move"), 1);
  EXPECT_NEAR(token->gameObject()->position().x, grid->CellCentre({1, 0}).x, 1e-4f);
  PressKey(Key::Up);
  Run(0.2);
  EXPECT_NEAR(token->gameObject()->position().y, grid->CellCentre({1, 1}).y, 1e-4f);
  EXPECT_EQ(PlayCount("move"), 2);
}

// The pickup takes only the current maze's loot: a stray collider on the way stays.
TEST_F(MazeTest, SlidesPickUpLootAndNothingElse) {
  ASSERT_TRUE(RunUntilPlaying());
  const TileGrid* grid = token->tilemap.get();
  SceneObject* stray = engine().CreateObject("Stray");
  stray->AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
  SceneObject* piece = game->currentLoot[0].get();
  const Cell lootCell = grid->WorldToCell({piece->position().x, piece->position().y});
  // The stray collider sits on the token's own cell and on a loot piece's: both touch it.
  stray->SetPosition(token->gameObject()->position());
  Run(0.2);
  EXPECT_TRUE(stray->activeSelf());
  EXPECT_EQ(game->lootLeft, 3);
  token->gameObject()->SetPosition(grid->CellCentre(lootCell));
  Run(0.1);
  EXPECT_FALSE(piece->activeSelf());
  EXPECT_EQ(game->lootLeft, 2);
  EXPECT_EQ(PlayCount("pop"), 1);
  EXPECT_EQ(PlayCount("clamps"), 1);
  EXPECT_TRUE(stray->activeSelf());
}

// The last piece picked up mid-slide: the camera closes in where the token comes to rest.
TEST_F(MazeTest, TheClosingZoomFramesTheTokenWhereItStops) {
  OpenOnTheChoice();
  Tap("Maze0");
  ASSERT_TRUE(RunUntilPlaying());
  TileGrid* grid = TestGrid({"......"});
  for (size_t i = 1; i < game->currentLoot.size(); ++i) game->currentLoot[i]->SetActive(false);
  game->lootLeft = 1;
  SceneObject* last = game->currentLoot[0].get();
  last->SetPosition(grid->CellCentre({2, 0}));
  PlaceToken(grid, {0, 0});
  token->MoveTo("right");
  ASSERT_TRUE(RunUntil([&] { return !last->activeSelf(); }, "the pickup", 1));
  EXPECT_TRUE(token->moving());
  EXPECT_FALSE(token->isPlaying);
  Run(3.1);
  const Vec3 cam = Camera::Main()->gameObject()->position();
  EXPECT_NEAR(cam.x, grid->CellCentre({5, 0}).x, 1e-3f);
  EXPECT_NEAR(Camera::Main()->orthographicSize, 2.5f, 1e-3f);
  EXPECT_TRUE(Celebrating());
}

// Every replay of a maze grows and pulses its loot afresh from the scene's own scale: the
// pulses of the last play are stopped, not added to.
TEST_F(MazeTest, ReplaysNeverPileUpLootPulses) {
  OpenOnTheChoice();
  SceneObject* piece = game->allLevels[0].container->GetChild(0)->GetChild(0);
  const Vec3 own = piece->localScale();
  for (int play = 0; play < 3; ++play) {
    game->LevelButtonClick(0);
    ASSERT_TRUE(RunUntilPlaying());
    Run(1.3);  // grown in and pulsing
    for (int i = 0; i < 40; ++i) {
      Run(0.1);
      EXPECT_GE(piece->localScale().x, own.x - 1e-4f);
      EXPECT_LE(piece->localScale().x, own.x * 1.1f + 1e-4f);
      EXPECT_LE(piece->localScale().y, own.y * 1.1f + 1e-4f);
    }
    if (play == 2) {
      // Exactly the two pulses of this play drive the piece (x and y); killing them here
      // leaves the scale for the back below to restore.
      EXPECT_EQ(Tweens::Kill(piece), 2);
    }
    TapBack();
    ASSERT_TRUE(game->view() == "main");
    EXPECT_FLOAT_EQ(piece->localScale().x, own.x);
    EXPECT_FALSE(Tweens::IsTweening(piece));
  }
}

// Back while the camera zooms out: the choice shows, and nothing of the maze plays on.
TEST_F(MazeTest, BackDuringTheOpeningZoomStopsIt) {
  OpenOnTheChoice();
  game->LevelButtonClick(2);
  ASSERT_TRUE(RunUntil([this] { return token->gameObject()->activeSelf(); }, "the zoom", 3));
  Run(1);
  ClearSounds();
  TapBack();
  EXPECT_EQ(game->view(), "main");
  Run(4);
  EXPECT_EQ(PlayCount("swish"), 0);
  EXPECT_FALSE(token->isPlaying);
  EXPECT_FALSE(token->gameObject()->activeSelf());
  for (const auto& level : game->allLevels) EXPECT_FALSE(level.container->activeSelf());
  EXPECT_FALSE(Tweens::IsTweening(Camera::Main()->gameObject()));
  // The choice still works.
  ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the maze choice", 4));
  Tap("Maze0");
  ASSERT_TRUE(RunUntilPlaying());
  EXPECT_EQ(game->currentLevel, game->allLevels[0].container);
}

TEST_F(MazeTest, BackDuringTheFirstVisitEndsItForGood) {
  ASSERT_TRUE(RunUntilPlaying());
  TapBack();
  EXPECT_EQ(game->view(), "main");
  EXPECT_EQ(Prefs::GetInt(GameMaze::kLandedKey), 1);
  EXPECT_EQ(game->state, Game::State::Complete);
  EXPECT_TRUE(BackButton::NeedConfirm);
  // A maze chosen now ends in the celebration.
  ASSERT_TRUE(RunUntil([this] { return ChoiceShown(); }, "the maze choice", 4));
  Tap("Maze1");
  SolveMaze();
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 3));
  // Back from the celebration returns to the choice and stops it.
  TapBack();
  EXPECT_EQ(game->view(), "main");
  EXPECT_FALSE(Celebrating());
}

// Swipes in every direction with one and two fingers, held arrow keys and taps, at every
// moment of a later visit: no crash, the token never leaves the floor, and the maze is still
// solved afterwards.
TEST_F(MazeTest, BadInputAtEveryMomentLeavesTheGamePlayable) {
  OpenOnTheChoice();
  Tap("Maze4");
  for (int t = 0; t < 90; ++t) {
    const Vec2 d = maze_plan::kDirections[t % 4];
    Swipe(d);
    if (t % 3 == 0) Swipe(d * -1, 1);
    if (t % 5 == 0) PressKey(static_cast<pr::Key>(static_cast<int>(pr::Key::Right) + t % 4), 5);
    if (t % 7 == 0) Tap(Vec2{160.0f + t, 90.0f});
    const TileGrid* grid = token->tilemap.get();
    if (grid && !token->moving() && token->gameObject()->activeInHierarchy()) {
      const Vec3 p = token->gameObject()->position();
      EXPECT_TRUE(grid->HasTileAt({p.x, p.y})) << "frame " << t;
    }
  }
  SolveMaze();
  ASSERT_TRUE(RunUntil([this] { return Celebrating(); }, "the celebration", 4));
}

}  // namespace
}  // namespace pr
