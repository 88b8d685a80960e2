/*
 * Answers which tile a cell holds and converts between world points and cells, reading the text
 * rows directly with no cached copy. Lookups outside the grid yield no tile, so WorldToCell can
 * return (-1, -1) for unusable input and callers may pass that straight to TileAt.
 */
#include "platform/physics/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace pr {

int TileGrid::width() const {
  size_t w = 0;
  for (const std::string& row : rows) w = std::max(w, row.size());
  return static_cast<int>(w);
}

TileGrid::Tile TileGrid::TileAt(Cell cell) const {
  if (cell.y < 0 || cell.y >= height() || cell.x < 0) return Tile::None;
  // Rows are stored top first, so y is flipped: with 3 rows, y = 0 reads rows[2]. The height check
  // above also rules out an empty grid.
  const std::string& row = rows[rows.size() - 1 - static_cast<size_t>(cell.y)];
  if (static_cast<size_t>(cell.x) >= row.size()) return Tile::None;
  switch (row[static_cast<size_t>(cell.x)]) {
    case '.':
      return Tile::Floor;
    case '#':
      return Tile::Wall;
    default:
      return Tile::None;
  }
}

Cell TileGrid::WorldToCell(Vec2 world) const {
  const Vec2 local = gameObject() ? gameObject()->InverseTransformPoint(world) : world;
  // A degenerate cell size puts everything outside the grid.
  if (!(cellSize > 0)) return {-1, -1};
  // Floor, unlike a cast, keeps points just left of the origin outside: -0.2 with cell size 0.5
  // gives -1, not 0.
  const float cx = std::floor(local.x / cellSize);
  const float cy = std::floor(local.y / cellSize);
  // Far points (or NaN) land outside rather than overflowing the int.
  if (!(std::fabs(cx) < 1e6f) || !(std::fabs(cy) < 1e6f)) return {-1, -1};
  return {static_cast<int>(cx), static_cast<int>(cy)};
}

// Does no range check. With cell size 2, cell (1, 0) has its local centre at (3, 1).
Vec3 TileGrid::CellCentre(Cell cell) const {
  const Vec2 local{(static_cast<float>(cell.x) + 0.5f) * cellSize,
                   (static_cast<float>(cell.y) + 0.5f) * cellSize};
  if (!gameObject()) return {local.x, local.y, 0};
  const Vec2 w = gameObject()->TransformPoint(local);
  return {w.x, w.y, gameObject()->position().z};
}

std::vector<Cell> TileGrid::CellsOf(Tile tile) const {
  std::vector<Cell> out;
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x)
      if (TileAt({x, y}) == tile) out.push_back({x, y});
  return out;
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(TileGrid) {
  t.Field("cellSize", &TileGrid::cellSize);
  t.Field("rows", &TileGrid::rows);
}

}  // namespace pr
