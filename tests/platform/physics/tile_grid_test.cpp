/*
 * Checks how a grid written as text answers questions about tiles and world points, and then which
 * colliders overlap, pair by pair and within a list. MakeGrid and Shape put one component on a new
 * object, and the tests adjust its fields and query it directly. No frame is ever run, so the
 * answers have to follow from the current fields and transforms.
 */
#include "platform/physics/tile_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/overlap.h"

namespace pr {
namespace {

// The position given is the lower left corner of cell (0, 0), not the middle of the grid. The
// engine owns the object, so the returned pointer is good only while that engine lives.
TileGrid* MakeGrid(Engine& engine, std::vector<std::string> rows, Vec3 at = {}, float cell = 1) {
  SceneObject* o = engine.CreateObject("Grid");
  o->SetLocalPosition(at);
  auto* grid = o->AddComponent<TileGrid>();
  grid->rows = std::move(rows);
  grid->cellSize = cell;
  return grid;
}

TEST(TileGrid, RowsReadTopFirstWithTheirTiles) {
  Engine engine;
  // Row 0 is the bottom line of the text; the last row is short.
  TileGrid* g = MakeGrid(engine, {"#.#x", "...", "#."});
  // The longest row sets the width, so cells missing from shorter rows read as None.
  EXPECT_EQ(g->width(), 4);
  EXPECT_EQ(g->height(), 3);
  struct Case {
    Cell cell;
    TileGrid::Tile tile;
  };
  const std::vector<Case> cases = {
      {{0, 0}, TileGrid::Tile::Wall},  {{1, 0}, TileGrid::Tile::Floor},
      {{2, 0}, TileGrid::Tile::None},  // past the short row
      {{2, 1}, TileGrid::Tile::Floor}, {{1, 2}, TileGrid::Tile::Floor},
      {{3, 2}, TileGrid::Tile::None},  // an unknown character
      {{-1, 0}, TileGrid::Tile::None}, {{0, 3}, TileGrid::Tile::None},
      {{0, -1}, TileGrid::Tile::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(g->TileAt(c.cell), c.tile) << c.cell.x << "," << c.cell.y;
  // Only floor is occupied for walking.
  EXPECT_TRUE(g->HasTile({1, 0}));
  EXPECT_FALSE(g->HasTile({0, 0}));
  // Two walls in the top line and one in the bottom line.
  EXPECT_EQ(g->CellsOf(TileGrid::Tile::Wall).size(), 3u);
}

TEST(TileGrid, WorldToCellFollowsTheObjectAndCellSize) {
  Engine engine;
  // Three by two cells of size 2 from (-3, -2) cover x from -3 to 3 and y from -2 to 2.
  TileGrid* g = MakeGrid(engine, {"...", "..."}, {-3, -2, 0}, 2);
  EXPECT_EQ(g->WorldToCell({-3, -2}), (Cell{0, 0}));
  EXPECT_EQ(g->WorldToCell({-1.01f, -0.01f}), (Cell{0, 0}));
  // A point on a shared edge belongs to the higher cell: (-1 + 3) / 2 = 1 and (0 + 2) / 2 = 1.
  EXPECT_EQ(g->WorldToCell({-1, 0}), (Cell{1, 1}));
  // (-3.5 + 3) / 2 = -0.25 has to round down to -1; cutting off the fraction would give 0 and
  // count the point as inside.
  EXPECT_EQ(g->WorldToCell({-3.5f, -2}), (Cell{-1, 0}));
  // Half a cell is added before scaling: x = -3 + 2.5 * 2 = 2, y = -2 + 1.5 * 2 = 1.
  const Vec3 c = g->CellCentre({2, 1});
  EXPECT_FLOAT_EQ(c.x, 2);
  EXPECT_FLOAT_EQ(c.y, 1);
  EXPECT_EQ(g->WorldToCell({c.x, c.y}), (Cell{2, 1}));
  EXPECT_TRUE(g->HasTileAt({c.x, c.y}));
  EXPECT_FALSE(g->HasTileAt({3.1f, 1}));
  // A moved parent carries the grid along.
  SceneObject* parent = engine.CreateObject("Maze");
  parent->SetLocalPosition({10, 0, 0});
  // With false the local position stays as it was, so the grid's corner moves to (7, -2) in the
  // world.
  g->gameObject()->SetParent(parent, false);
  EXPECT_EQ(g->WorldToCell({7.5f, -1.5f}), (Cell{0, 0}));
}

TEST(TileGrid, HostilePointsAndSizesLandOutside) {
  Engine engine;
  TileGrid* g = MakeGrid(engine, {"..."});
  // Converting NaN or a value such as 1e30 to int is undefined in C++, so these points need an
  // answer that does not rest on such a conversion.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(g->HasTileAt({nan, 0.5f}));
  EXPECT_FALSE(g->HasTileAt({1e30f, 0.5f}));
  EXPECT_FALSE(g->HasTileAt({-1e30f, 0.5f}));
  g->cellSize = 0;
  EXPECT_FALSE(g->HasTileAt({0.5f, 0.5f}));
  g->cellSize = -1;
  EXPECT_FALSE(g->HasTileAt({0.5f, 0.5f}));
  g->rows.clear();
  // A valid size again, so that the missing rows are the sole reason for the answer.
  g->cellSize = 1;
  EXPECT_FALSE(g->HasTileAt({0.5f, 0.5f}));
  EXPECT_EQ(g->width(), 0);
}

// ---- overlaps ----

template <class T>
T* Shape(Engine& engine, Vec3 at, Vec3 scale = {1, 1, 1}, float rotation = 0) {
  SceneObject* o = engine.CreateObject("Shape");
  o->SetLocalPosition(at);
  o->SetLocalScale(scale);
  o->SetLocalRotation(rotation);
  return o->AddComponent<T>();
}

TEST(ColliderOverlapShapes, PairsOfShapes) {
  Engine engine;
  auto* mover = Shape<CircleCollider2D>(engine, {});
  mover->radius = 0.5f;
  struct Case {
    const char* what;
    Collider2D* other;
    bool overlaps;
  };
  auto circle = [&](Vec3 at, float r, Vec3 scale = {1, 1, 1}) {
    auto* c = Shape<CircleCollider2D>(engine, at, scale);
    c->radius = r;
    return c;
  };
  auto box = [&](Vec3 at, Vec2 size, float rot = 0) {
    auto* b = Shape<BoxCollider2D>(engine, at, {1, 1, 1}, rot);
    b->size = size;
    return b;
  };
  // The mover reaches 0.5 from the origin, and exact contact counts as overlap. The scaled circle
  // has radius 0.5 * 2.1 = 1.05 and reaches in to x = 0.45. The box turned by 45 degrees has its
  // corner at 1.2 - 0.707 = 0.493, just inside the rim, while the box at 1.02 starts at 0.52, just
  // outside.
  const std::vector<Case> cases = {
      {"circles touching", circle({1, 0, 0}, 0.5f), true},
      {"circles apart", circle({1.01f, 0, 0}, 0.5f), false},
      {"scaled circle reaches", circle({1.5f, 0, 0}, 0.5f, {2.1f, 1, 1}), true},
      {"box beside", box({1, 0, 0}, {1, 1}), true},
      {"box past the rim", box({1.02f, 0, 0}, {1, 1}), false},
      // The box's corner is 0.55 from the circle's centre along the diagonal: apart.
      {"box corner near the diagonal", box({0.89f, 0.89f, 0}, {1, 1}), false},
      {"box turned 45 reaches in", box({1.2f, 0, 0}, {1, 1}, 45), true},
      {"box around the circle", box({}, {5, 5}), true},
      {"squashed circle", circle({0, 0, 0}, 0.5f, {0, 0, 1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CollidersOverlap(*mover, *c.other), c.overlaps) << c.what;

  // Boxes and polygons against each other.
  auto* a = box({10, 0, 0}, {2, 2});
  EXPECT_TRUE(CollidersOverlap(*a, *box({12, 0, 0}, {2, 2})));
  EXPECT_FALSE(CollidersOverlap(*a, *box({12.1f, 0, 0}, {2, 2})));
  // The upright bounds of the two do overlap, as the turned box reaches left to 12.3 - 1.414 =
  // 10.886, but its slanted side passes clear of the corner at (11, 1). Comparing bounds alone
  // would give the wrong answer.
  EXPECT_FALSE(CollidersOverlap(*a, *box({12.3f, 2.3f, 0}, {2, 2}, 45)));
  auto* tri = Shape<PolygonCollider2D>(engine, {10, 0, 0});
  tri->points = {{0.5f, 0}, {3, 0}, {3, 1}};
  EXPECT_TRUE(CollidersOverlap(*a, *tri));
  tri->points = {{0.5f, 0}, {3, 0}};
  EXPECT_FALSE(CollidersOverlap(*a, *tri)) << "two points hold nothing";
}

TEST(ColliderOverlapShapes, OnlyNamedLiveCandidatesCount) {
  Engine engine;
  auto* mover = Shape<CircleCollider2D>(engine, {});
  auto* loot = Shape<CircleCollider2D>(engine, {0.5f, 0, 0});
  auto* hidden = Shape<CircleCollider2D>(engine, {0.2f, 0, 0});
  hidden->gameObject()->SetActive(false);
  auto* off = Shape<BoxCollider2D>(engine, {0, 0.2f, 0});
  off->SetEnabled(false);
  auto* far = Shape<CircleCollider2D>(engine, {5, 0, 0});
  auto* button = Shape<BoxCollider2D>(engine, {0, -0.3f, 0});  // touching but not a candidate
  (void)button;
  // Each entry but loot has its own reason to be left out: inactive object, disabled collider, too
  // far away, the mover itself, null. Loot is listed twice and must be returned once.
  const std::vector<Collider2D*> hits =
      OverlapAmong(*mover, {loot, hidden, off, far, mover, nullptr, loot});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], loot);
}

}  // namespace
}  // namespace pr
