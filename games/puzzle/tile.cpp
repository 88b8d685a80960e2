#include "games/puzzle/tile.h"

#include <limits>

#include "games/puzzle/game_puzzle.h"
#include "platform/data/register.h"

namespace pr {

namespace {

// The piece lying on a place (its first child that carries a Tile), or nullptr.
Tile* PieceOn(SceneObject* slot) {
  if (!slot) return nullptr;
  for (size_t i = 0; i < slot->childCount(); ++i)
    if (Tile* t = slot->GetChild(i)->GetComponent<Tile>()) return t;
  return nullptr;
}

}  // namespace

void Tile::Start() {
  UpdateStartValues();
  canDrag = false;
}

void Tile::StopTweens() {
  move_.Kill();
  scale_.Kill();
}

bool Tile::OnAPlace() const {
  const SceneObject* slot = lastSlot.get();
  return slot && gameObject()->parent() == slot;
}

void Tile::OnPointerDown(const PointerEventData& e) {
  if (!canDrag || HeldByOtherPointer(e)) return;
  GamePuzzle* game = GamePuzzle::instance;
  Drag::OnPointerDown(e);
  StopTweens();
  SceneObject* o = gameObject();
  scale_ = Tweens::Scale(o, Vec3{GamePuzzle::tileScale, GamePuzzle::tileScale, 1}, 0.5f);
  if (game) {
    if (SceneObject* parent = game->ItemsParent.get()) o->SetParent(parent, true);
    game->HideHelp();
    game->helpTimer = 0;
  }
  GamePuzzle::sortingMax += 1;
  SetSortingOrder(GamePuzzle::sortingMax);
}

void Tile::OnPointerUp(const PointerEventData& e) {
  if (!dragStarted || !IsDragPointer(e)) return;
  dragStarted = false;
  if (!canDrag) return;
  GamePuzzle* game = GamePuzzle::instance;
  const float d = DistanceToNearestSlot();
  if (game && d < game->minDistance) {
    if (SceneObject* slot = NearestSlot()) {
      PlaceToSlot(slot);
      return;
    }
  }
  if (onBoard && lastSlot) {
    PlaceToSlot(lastSlot.get());
    return;
  }
  // Back to its tray row.
  StopTweens();
  const float s = game ? game->minScale : 1;
  move_ = Tweens::MoveLocal(gameObject(), startLocalPos, 0.5f);
  scale_ = Tweens::Scale(gameObject(), Vec3{s, s, 1}, 0.5f);
}

SceneObject* Tile::NearestSlot() const {
  GamePuzzle* game = GamePuzzle::instance;
  if (!game) return nullptr;
  const Vec3 at = gameObject()->position();
  SceneObject* best = nullptr;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const Ref<Tile>& ref : game->Slots) {
    Tile* slot = ref.get();
    if (!slot) continue;
    SceneObject* o = slot->gameObject();
    // From the tray only onto an empty place; a board piece may also swap.
    if (!onBoard && PieceOn(o)) continue;
    const float d = Distance(at, o->position());
    if (d < bestDistance) {
      bestDistance = d;
      best = o;
    }
  }
  return best;
}

float Tile::DistanceToNearestSlot() const {
  GamePuzzle* game = GamePuzzle::instance;
  float best = std::numeric_limits<float>::infinity();
  if (!game) return best;
  const Vec3 at = gameObject()->position();
  for (const Ref<Tile>& ref : game->Slots)
    if (Tile* slot = ref.get()) best = std::min(best, Distance(at, slot->gameObject()->position()));
  return best;
}

void Tile::PlaceToSlot(SceneObject* slot) {
  if (!slot) return;
  GamePuzzle* game = GamePuzzle::instance;
  Tile* other = PieceOn(slot);
  if (other == this) other = nullptr;
  SceneObject* from = lastSlot.get();
  SceneObject* o = gameObject();
  StopTweens();
  o->SetParent(slot, true);
  lastSlot = ObjectRef(slot);
  if (other) {
    // The two swap: the other piece goes where this one lay. When that place is taken (a
    // second finger put a piece there meanwhile) or there is none, it takes the nearest
    // empty place instead, so no piece is ever left without one.
    GamePuzzle::sortingMax += 1;
    SetSortingOrder(GamePuzzle::sortingMax);
    other->SetSortingOrder(GamePuzzle::sortingMax - 1);
    SceneObject* to = from;
    if (!to || to == slot || PieceOn(to)) {
      // Out of the place first, so that it counts as empty in the search.
      if (SceneObject* parent = game ? game->ItemsParent.get() : nullptr)
        other->gameObject()->SetParent(parent, true);
      const bool was = other->onBoard;
      other->onBoard = false;  // the nearest of the empty places
      to = other->NearestSlot();
      other->onBoard = was;
    }
    if (to) other->PlaceToSlot(to);
  }
  move_ = Tweens::MoveLocal(o, Vec3{0, 0, 0}, 0.5f);
  Ref<Tile> self(this);
  move_.OnComplete([self] {
    if (Tile* t = self.get()) t->PlacingComplete();
  });
  scale_ = Tweens::Scale(o, Vec3{GamePuzzle::tileScale, GamePuzzle::tileScale, 1}, 0.5f);
  const bool newTile = !onBoard;
  onBoard = true;
  if (game) game->BoardUpdated(this, newTile);
}

void Tile::PlacingComplete() {
  GamePuzzle* game = GamePuzzle::instance;
  if (!game) return;
  game->PlayPlaced();
  game->CheckPuzzle();
}

PR_REGISTER_COMPONENT(Tile) {
  t.Base<Drag>();
  t.Field("rowNum", &Tile::rowNum);
  t.Field("visible", &Tile::visible);
  t.Field("onBoard", &Tile::onBoard);
}

}  // namespace pr
