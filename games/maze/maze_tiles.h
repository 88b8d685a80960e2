#pragma once
// Draws a maze's TileGrid: one sprite per wall cell (and per floor cell when a floor picture
// is named), made once when the grid's object first exists, so the maze's look follows its
// grid data and never drifts from it.
#include <string>

#include "platform/core/object.h"

namespace pr {

class MazeTiles : public Component {
 public:
  std::string floorSprite = "maze/floor.svg";
  std::string wallSprite = "maze/wall.svg";
  int floorOrder = -20;
  int wallOrder = -19;
  // Tiles overlap their neighbours a little so rows of them show no seams.
  float overlap = 0.03f;

  void Awake() override;

  int tileCount() const { return tiles_; }

 private:
  int tiles_ = 0;
};

}  // namespace pr
