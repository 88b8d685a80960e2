/*
 * Runs a walk from stop to stop where pieces are matched with silhouettes, kPiecesPerStop at each.
 * PlaceDragItems deals the shuffled pieces out once, and from then on a piece's index in DragItems
 * gives its stop and its entry in spotAlpha_, so the order must not change. GoNextPoint starts the
 * scrolling in Update, which calls Stop when the marker arrives; OnPlaceComplete counts the
 * placements and schedules the next GoNextPoint or ends the game.
 */
#include "games/hedgehog/game_hedgehog.h"

#include <algorithm>

#include "app/extensions.h"
#include "app/sound_controller.h"
#include "framework/eyes.h"
#include "platform/data/register.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"

namespace pr {

namespace {

void SetCollider(DragPlace& piece, bool on) {
  if (auto* collider = piece.GetComponent<Collider2D>()) collider->SetEnabled(on);
}

}  // namespace

void GameHedgehog::Start() {
  instance = this;
  Game::Start();
  PlaceDragItems();
  GoNextPoint();
  if (Animator* a = animator.get()) a->SetSpeed(speed * 0.7f);
}

void GameHedgehog::OnDestroy() {
  if (instance == this) instance = nullptr;
}

SpriteRenderer* GameHedgehog::PlaceSprite(const DragPlace& piece) const {
  SceneObject* spot = piece.place.get();
  return spot ? spot->GetComponent<SpriteRenderer>() : nullptr;
}

void GameHedgehog::PlaceDragItems() {
  // Gaps are removed before the shuffle, so every group of pieces is full except perhaps the last,
  // and the loop below meets no null piece.
  DragItems.erase(std::remove(DragItems.begin(), DragItems.end(), nullptr), DragItems.end());
  Extensions::Shuffle(DragItems);
  spotAlpha_.assign(DragItems.size(), 1);
  // The silhouettes of a stop hang in a shuffled order, never each straight above its own
  // piece, so the child matches pictures rather than pushing them up.
  std::vector<int> slots = {0, 1, 2};
  for (size_t i = 0; i < DragItems.size(); ++i) {
    DragPlace* piece = DragItems[i].get();
    // With three per stop, piece 4 goes to stop 1, slot 1, which is local x 0; slots 0 and 2 lie
    // one spacing to either side.
    const size_t stop = i / kPiecesPerStop;
    const int slot = static_cast<int>(i % kPiecesPerStop);
    if (slot == 0) {
      // Only two of the six orders, 1 2 0 and 2 0 1, leave no silhouette above its own piece.
      // After eight tries the last order drawn is taken, which bounds the loop.
      for (int tries = 0; tries < 8; ++tries) {
        Extensions::Shuffle(slots);
        if (slots[0] != 0 && slots[1] != 1 && slots[2] != 2) break;
      }
    }
    SceneObject* stopPoint = stop < stopPoints.size() ? stopPoints[stop].get() : nullptr;
    SceneObject* o = piece->gameObject();
    if (stopPoint) {
      o->SetParent(stopPoint, false);
      o->SetLocalPosition({static_cast<float>(slot) * kSlotSpacing - kSlotSpacing, 0, 0});
      if (SceneObject* spot = piece->place.get()) {
        spot->SetParent(stopPoint, false);
        spot->SetLocalPosition(
            {static_cast<float>(slots[slot]) * kSlotSpacing - kSlotSpacing, spotHeight, 0});
      }
    }
    piece->UpdateStartValues();
    piece->canDrag = false;
    SetCollider(*piece, false);
    piece->autoPlace = false;
    if (SpriteRenderer* sprite = PlaceSprite(*piece)) {
      // The original alpha is kept for Stop to fade back to; a spot without a sprite keeps the
      // filler value 1.
      spotAlpha_[i] = sprite->color.a;
      sprite->color.a = 0;
    }
  }
  for (const ObjectRef& ref : stopPoints)
    if (SceneObject* stopPoint = ref.get())
      if (SceneObject* marker = stopPoint->GetChild(0)) marker->SetActive(false);
}

void GameHedgehog::ZoomTo(float halfHeight, float duration) {
  // The walk zoom lasts 2 s, so a short walk can reach Stop with it still running, and two tweens
  // would pull at one size.
  zoom_.Kill();
  if (Camera* camera = cam.get()) zoom_ = Tweens::OrthoSize(camera, halfHeight, duration);
}

void GameHedgehog::Play(const char* key) {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound(key);
}

void GameHedgehog::GoNextPoint() {
  if (lastStop()) return;
  if (Animator* a = animator.get()) a->SetTrigger("Walk");
  moving = true;
  completed = 0;
  ++currentStopIndex;
  if (SmartEyes* e = eyes.get()) {
    e->EyeState = EyeStates::FollowTarget;
    e->SetTarget(stopPoints[currentStopIndex].get());
  }
  ZoomTo(kWalkZoom, 2);
  state = State::Animation;
  helpTimer = 0;
}

void GameHedgehog::Update() {
  Game::Update();
  if (moving) {
    for (const MovingItem& layer : movingItems)
      if (SceneObject* o = layer.item.get()) {
        Vec3 p = o->localPosition();
        // A positive layer speed moves left, by 0.038 per frame for factor 1 and speed 2, so stops
        // come in from the right and are reached at x 0 or less.
        p.x += layer.speed * speed * -0.019f;
        o->SetLocalPosition(p);
      }
    SceneObject* stopPoint = stopPoints[currentStopIndex].get();
    if (!stopPoint || stopPoint->position().x <= 0) Stop();
    // Also replaces the Playing that Stop has just set, so play begins with the next frame.
    state = State::Animation;
    return;
  }
  // The celebration keeps its state; between stops the child may act.
  if (state == State::Complete) return;
  state = State::Playing;
  for (const Ref<DragPlace>& piece : DragItems)
    if (piece && piece->dragStarted) helpTimer = 0;
}

std::vector<DragPlace*> GameHedgehog::StopPieces() const {
  std::vector<DragPlace*> out;
  const int first = currentStopIndex * kPiecesPerStop;
  // Before the first stop the index is -1 and first is -3, which ends the loop at once; with three
  // per stop, index 1 covers pieces 3 to 5.
  for (int i = first; i >= 0 && i < first + kPiecesPerStop; ++i)
    if (i < static_cast<int>(DragItems.size()))
      if (DragPlace* piece = DragItems[i].get()) out.push_back(piece);
  return out;
}

void GameHedgehog::Stop() {
  moving = false;
  if (Animator* a = animator.get()) a->SetTrigger("Sit");
  const int first = currentStopIndex * kPiecesPerStop;
  for (int i = first; i < first + kPiecesPerStop && i < static_cast<int>(DragItems.size()); ++i) {
    DragPlace* piece = DragItems[i].get();
    if (!piece) continue;
    if (SpriteRenderer* sprite = PlaceSprite(*piece))
      Tweens::Fade(sprite, spotAlpha_[i], 0.5f).SetDelay(0.1f * static_cast<float>(i - first));
    piece->canDrag = true;
    SetCollider(*piece, true);
  }
  if (SmartEyes* e = eyes.get()) e->EyeState = EyeStates::FollowTouch;
  ZoomTo(kStopZoom, 1);
  state = State::Playing;
}

void GameHedgehog::OnPlaceComplete(SceneObject* transf) {
  if (state == State::Complete) return;
  // Compares the count before the increment, so with three pieces the branch runs on the third
  // placement and once per stop; GoNextPoint resets the count.
  if (completed++ == kPiecesPerStop - 1) {
    if (lastStop()) {
      // Update leaves only this state alone; in any other it would set Playing during the
      // celebration.
      state = State::Complete;
      StartRoutine(CompleteGame());
    } else {
      Play("clamps");
      Invoke("GoNextPoint", 0.75f, [this] { GoNextPoint(); });
    }
  }
  helpSequence.Kill();
  HideHelp();
  if (transf) EmitParticle(transf->position());
  Play("swish");
  Play("pop");
}

void GameHedgehog::ShowHelp() {
  Game::ShowHelp();
  helpSequence.Kill();
  for (DragPlace* piece : StopPieces()) {
    if (!piece->canDrag) continue;
    const SceneObject* spot = piece->place.get();
    // The hint is for the first draggable piece alone: if that one has no spot, later pieces are
    // not tried.
    if (!spot) return;
    ShowDragHelp(piece->gameObject()->position(), spot->position());
    return;
  }
}

PR_REGISTER_COMPONENT(GameHedgehog) {
  t.Base<Game>();
  t.Field("cam", &GameHedgehog::cam);
  t.Field("eyes", &GameHedgehog::eyes);
  t.Field("animator", &GameHedgehog::animator);
  t.Field("movingItems", &GameHedgehog::movingItems);
  t.Field("stopPoints", &GameHedgehog::stopPoints);
  t.Field("DragItems", &GameHedgehog::DragItems);
  t.Field("spotHeight", &GameHedgehog::spotHeight);
  t.Field("speed", &GameHedgehog::speed);
  t.Op("GoNextPoint", &GameHedgehog::GoNextPoint);
  t.Op("Stop", &GameHedgehog::Stop);
}

}  // namespace pr
