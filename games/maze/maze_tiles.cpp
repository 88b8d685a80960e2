/*
 * Walks the grid once in Awake and hangs one sprite object per drawn tile under the grid's own
 * object, counting them in tiles_.
 */
#include "games/maze/maze_tiles.h"

#include "platform/core/engine.h"
#include "platform/physics/tile_grid.h"
#include "platform/render/sprite.h"

namespace pr {

void MazeTiles::Awake() {
  const TileGrid* grid = gameObject()->GetComponent<TileGrid>();
  // The count doubles as the mark that the tiles exist, so a repeated call adds no second set.
  if (!grid || tiles_ > 0) return;
  const float size = grid->cellSize;
  for (int y = 0; y < grid->height(); ++y)
    for (int x = 0; x < grid->width(); ++x) {
      const TileGrid::Tile tile = grid->TileAt({x, y});
      if (tile == TileGrid::Tile::None) continue;
      const bool floor = tile == TileGrid::Tile::Floor;
      // No floor picture: the ground under the maze shows through as the floor.
      if (floor && floorSprite.empty()) continue;
      SceneObject* o = engine().CreateObject(floor ? "Floor" : "Wall", gameObject());
      // The half cell puts the sprite at the cell's centre: with size 1, cell (2, 0) lands at
      // (2.5, 0.5), relative to the grid's object.
      o->SetLocalPosition({(static_cast<float>(x) + 0.5f) * size, (static_cast<float>(y) + 0.5f) * size, 0});
      auto* sprite = o->AddComponent<SpriteRenderer>();
      sprite->sprite = floor ? floorSprite : wallSprite;
      // With cell size 1 and overlap 0.03, sprites 1.03 wide stand 1 apart.
      sprite->size = {size + overlap, size + overlap};
      sprite->sortingOrder = floor ? floorOrder : wallOrder;
      ++tiles_;
    }
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(MazeTiles) {
  t.Field("floorSprite", &MazeTiles::floorSprite);
  t.Field("wallSprite", &MazeTiles::wallSprite);
  t.Field("floorOrder", &MazeTiles::floorOrder);
  t.Field("wallOrder", &MazeTiles::wallOrder);
  t.Field("overlap", &MazeTiles::overlap);
}

}  // namespace pr
