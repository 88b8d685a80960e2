#pragma once
// The maze's token. A move slides it along a corridor, cell after cell, until the next cell
// is a wall or a side way opens, so the child decides only at crossroads. It takes arrow
// keys itself; touch reaches it through MoveTo("up"/"down"/"left"/"right"), which the scene
// binds to its swipe gestures. While it slides it picks up the loot it touches, and only
// the loot of the maze being played.
#include <string>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/timing/tween.h"

namespace pr {

class CircleCollider2D;
class GameMaze;
class TileGrid;

class PlayerMaze : public Component {
 public:
  static constexpr float kSecondsPerCell = 0.1f;

  Ref<GameMaze> game;
  Ref<TileGrid> tilemap;
  float cellSize = 1;
  bool isPlaying = false;

  void Update() override;
  // After the frame's tweens: the loot the token reached this frame.
  void LateUpdate() override;
  void OnDisable() override;

  void MoveTo(const std::string& direction);
  void MoveTo(Vec2 direction);
  bool IfAtCrossRoad(Vec3 position, Vec2 moveDirection) const;
  bool HasTileAtPosition(Vec3 position) const;
  void PickUpLoot(SceneObject* loot);
  void StartLevel(TileGrid* map);
  void GetInfo() const;

  // Where a slide from `from` in `direction` ends on `grid`, and over how many cells; the
  // same rule the token moves by, for planning.
  static Vec3 SlideEnd(const TileGrid& grid, Vec3 from, Vec2 direction, int* cells);
  // A slide is running.
  bool moving() const { return slide_.IsActive(); }
  // Where the token comes to rest: the end of the running slide, else where it stands.
  Vec3 restingPosition() const;
  // Ends a slide at once where the token is (a maze is left or cleared).
  void StopSlide();

 private:
  static bool IsHorizontal(Vec2 d);
  TweenRef slide_;
  Vec3 slideEnd_{};
};

}  // namespace pr
