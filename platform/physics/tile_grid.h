#pragma once
// A grid of square cells from scene data: each row a text, top row first, one character per
// cell: '.' a floor tile (walkable), '#' a wall tile, anything else no tile. The grid lies in
// its object's local space with cell (0, 0) at the bottom-left corner, its lower-left corner
// at the local origin; x counts columns to the right, y rows upward.
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

struct Cell {
  int x = 0;
  int y = 0;
  bool operator==(const Cell&) const = default;
};

class TileGrid : public Component {
 public:
  enum class Tile : char { None = ' ', Floor = '.', Wall = '#' };

  float cellSize = 1;
  // Top row first; rows may differ in length (missing cells hold no tile).
  std::vector<std::string> rows;

  int width() const;
  int height() const { return static_cast<int>(rows.size()); }

  Tile TileAt(Cell cell) const;
  // The cell holds a floor tile: the walkable cells of a maze.
  bool HasTile(Cell cell) const { return TileAt(cell) == Tile::Floor; }
  // The cell containing a world point (through the object's world transform).
  Cell WorldToCell(Vec2 world) const;
  // The world point at the middle of a cell.
  Vec3 CellCentre(Cell cell) const;
  bool HasTileAt(Vec2 world) const { return HasTile(WorldToCell(world)); }
  // Every cell holding that tile, row by row from the bottom.
  std::vector<Cell> CellsOf(Tile tile) const;
};

}  // namespace pr
