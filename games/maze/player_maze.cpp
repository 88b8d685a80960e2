/*
 * Moves the token in whole slides and collects the loot it passes. Keys and the registered MoveTo
 * end in MoveTo(Vec2), which asks SlideEnd for the stopping place and starts one tween to it.
 * While isPlaying is set, LateUpdate tests the token's collider against the current loot, and
 * PickUpLoot counts GameMaze's lootLeft down until the maze is complete. The tilemap and isPlaying
 * have to be set before any move is taken.
 */
#include "games/maze/player_maze.h"

#include <cmath>
#include <vector>

#include "app/sound_controller.h"
#include "games/maze/game_maze.h"
#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/overlap.h"
#include "platform/physics/tile_grid.h"

namespace pr {

namespace {

bool HasTile(const TileGrid& grid, Vec3 p) { return grid.HasTileAt({p.x, p.y}); }

// Looks only across the direction of travel: moving right or left it tests the cells above and
// below, otherwise those to the left and right.
bool SideOpen(const TileGrid& grid, Vec3 p, Vec2 d, float step) {
  const bool horizontal = std::fabs(d.x) > std::fabs(d.y);
  const Vec3 side = horizontal ? Vec3{0, step, 0} : Vec3{step, 0, 0};
  return HasTile(grid, p + side) || HasTile(grid, p - side);
}

}  // namespace

bool PlayerMaze::IsHorizontal(Vec2 d) {
  const auto near = [](Vec2 a, Vec2 b) {
    const Vec2 e = a - b;
    // The tolerance is on the squared distance, so a vector may be off by about 0.00001; {2, 0}
    // does not count as horizontal.
    return e.x * e.x + e.y * e.y < 1e-10f;
  };
  return near(d, {-1, 0}) || near(d, {1, 0});
}

// Steps cell by cell until the next cell has no tile or the cell just entered has an opening at
// its side. Going right from (0, 0) with tiles at (1, 0), (2, 0), (3, 0) and (2, 1), it stops at
// (2, 0) with 2 cells. Openings beside the starting cell are not tested, so the token can leave a
// crossing.
Vec3 PlayerMaze::SlideEnd(const TileGrid& grid, Vec3 from, Vec2 direction, int* cells) {
  const float step = grid.cellSize;
  Vec3 p = from;
  int n = 0;
  // No slide runs past the grid: a bound even for a hostile grid or direction.
  const int limit = grid.width() + grid.height() + 1;
  // A direction that is not one of the four units moves nowhere.
  const float len = std::fabs(direction.x) + std::fabs(direction.y);
  // With a zero direction q would equal p, and cells would be counted without any movement.
  if (step > 0 && std::isfinite(len) && len > 0) {
    while (n < limit) {
      const Vec3 q = p + Vec3{direction.x * step, direction.y * step, 0};
      if (!HasTile(grid, q)) break;
      p = q;
      ++n;
      if (SideOpen(grid, q, direction, step)) break;
    }
  }
  if (cells) *cells = n;
  return p;
}

void PlayerMaze::Update() {
  if (!isPlaying) return;
  // With several keys down in one frame, the first direction that is open wins; MoveTo refuses the
  // rest while the token is moving.
  if (Input::GetKeyDown(Key::Up)) MoveTo(Vec2{0, 1});
  if (Input::GetKeyDown(Key::Down)) MoveTo(Vec2{0, -1});
  if (Input::GetKeyDown(Key::Left)) MoveTo(Vec2{-1, 0});
  if (Input::GetKeyDown(Key::Right)) MoveTo(Vec2{1, 0});
}

void PlayerMaze::MoveTo(const std::string& direction) {
  if (direction == "up")
    MoveTo(Vec2{0, 1});
  else if (direction == "down")
    MoveTo(Vec2{0, -1});
  else if (direction == "left")
    MoveTo(Vec2{-1, 0});
  else if (direction == "right")
    MoveTo(Vec2{1, 0});
}

void PlayerMaze::MoveTo(Vec2 direction) {
  SoundController* sound = SoundController::Instance();
  const TileGrid* grid = tilemap.get();
  // A move asked for during a slide is dropped, not queued.
  if (!sound || !grid || !isPlaying || moving()) return;
  const Vec3 at = gameObject()->position();
  int n = 0;
  const Vec3 end = SlideEnd(*grid, at, direction, &n);
  const Vec3 d = end - at;
  // Blocked at once: no sound and no tween.
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
  sound->PlaySound("move");
  slideEnd_ = end;
  // Time grows with the number of cells, so long and short slides run at the same speed.
  slide_ = Tweens::Move(gameObject(), end, static_cast<float>(n) * kSecondsPerCell).SetTarget(this);
}

Vec3 PlayerMaze::restingPosition() const {
  return moving() ? slideEnd_ : gameObject()->position();
}

// Leaves the token where it is, possibly between two cells; a new maze sets its position
// afterwards.
void PlayerMaze::StopSlide() {
  slide_.Kill();
  slide_ = {};
}

void PlayerMaze::OnDisable() { StopSlide(); }

bool PlayerMaze::IfAtCrossRoad(Vec3 position, Vec2 moveDirection) const {
  const TileGrid* grid = tilemap.get();
  if (!grid) return false;
  // Only the axis matters to SideOpen, so left and right both become {1, 0}; whatever is not
  // horizontal is tested as vertical.
  const Vec2 d = IsHorizontal(moveDirection) ? Vec2{1, 0} : Vec2{0, 1};
  return SideOpen(*grid, position, d, cellSize);
}

bool PlayerMaze::HasTileAtPosition(Vec3 position) const {
  const TileGrid* grid = tilemap.get();
  return grid && HasTile(*grid, position);
}

void PlayerMaze::LateUpdate() {
  GameMaze* g = game.get();
  const Collider2D* trigger = gameObject()->GetComponent<Collider2D>();
  if (!g || !trigger || !isPlaying) return;
  // Only the current maze's loot counts: a stray collider (a button, a wall with one, the
  // start mat) is never collected.
  std::vector<Collider2D*> loot;
  for (const ObjectRef& piece : g->currentLoot)
    if (SceneObject* o = piece.get())
      if (Collider2D* c = o->GetComponent<Collider2D>()) loot.push_back(c);
  // Runs during slides as well, so loot is collected in passing and not only where the token
  // stops.
  for (Collider2D* hit : OverlapAmong(*trigger, loot)) PickUpLoot(hit->gameObject());
}

void PlayerMaze::PickUpLoot(SceneObject* loot) {
  GameMaze* g = game.get();
  // A piece is switched off when picked up, so a second hit on it cannot lower the count again.
  if (!g || !loot || !loot->activeSelf()) return;
  if (!g->IsCurrentLoot(loot)) return;
  g->EmitParticle(loot->position());
  loot->SetActive(false);
  if (SoundController* sound = SoundController::Instance()) {
    sound->PlaySound("pop");
    sound->PlaySound("clamps");
  }
  g->lootLeft -= 1;
  if (g->lootLeft == 0) g->CompleteMaze();
}

void PlayerMaze::StartLevel(TileGrid* map) {
  tilemap = map;
  cellSize = map ? map->cellSize : 1;
}

void PlayerMaze::GetInfo() const {
  Log(std::string("[MyLog] Has crossroad") +
      (IfAtCrossRoad(gameObject()->position(), {1, 0}) ? "True" : "False"));
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(PlayerMaze) {
  t.Field("game", &PlayerMaze::game);
  t.Field("tilemap", &PlayerMaze::tilemap);
  t.Field("cellSize", &PlayerMaze::cellSize);
  t.Field("isPlaying", &PlayerMaze::isPlaying);
  // MoveTo is overloaded; the cast selects the version that takes a word.
  t.Op("MoveTo", static_cast<void (PlayerMaze::*)(const std::string&)>(&PlayerMaze::MoveTo));
  t.Op("GetInfo", &PlayerMaze::GetInfo);
}

}  // namespace pr
