/*
 * Deals sets of pictures and counts how many are completed. Start schedules the first
 * PopulateItems, which draws unused pictures into the row, clones them into loose halves and links
 * each clone to its picture through place. A half dropped on its picture reports to CompleteHalf,
 * which resumes play, starts PopulateItems again or ends the game. Each layout finishes by setting
 * the state to Playing, and dragItems holds the halves that ShowHelp chooses from.
 */
#include "games/halves/game_halfs.h"

#include <algorithm>

#include "app/sound_controller.h"
#include "games/halves/halfs_item.h"
#include "platform/core/clone.h"
#include "platform/physics/collider.h"
#include "platform/base/random.h"
#include "platform/data/register.h"

namespace pr {

void GameHalfs::Start() {
  instance = this;
  Game::Start();
  visibleCount = static_cast<int>(ItemPositions.size());
  Invoke("PopulateItems", 0.01f, [this] { StartRoutine(PopulateItems(0)); });
}

void GameHalfs::OnDestroy() {
  // The check keeps an old game that goes away late from clearing the pointer of a newer one.
  if (instance == this) instance = nullptr;
}

Routine GameHalfs::PopulateItems(float delay) {
  co_await WaitSeconds(0.6f);
  for (const Ref<HalfsItem>& item : visibleItems)
    if (HalfsItem* h = item.get()) Tweens::Scale(h->gameObject(), 0, 0.5f);
  completedCount = 0;
  visibleItems.clear();
  // The 0.5 s that CompleteHalf passes equals the shrink time, so new pictures start to grow just
  // as the old ones are gone, 1.1 s after the set was finished.
  co_await WaitSeconds(delay);

  // Drop pictures that went away with their objects, so the draws stay in range.
  AllItems.erase(std::remove(AllItems.begin(), AllItems.end(), nullptr), AllItems.end());
  for (int index = 0; index < visibleCount && !AllItems.empty(); ++index) {
    const int pick = Random::Range(0, static_cast<int>(AllItems.size()));
    HalfsItem* picture = AllItems[pick].get();
    visibleItems.emplace_back(picture);
    picture->SetSide(true);
    SceneObject* o = picture->gameObject();
    if (SceneObject* spot = ItemPositions[index].get()) o->SetPosition(spot->position());
    const Vec3 scale = o->localScale();
    // A picture already at scale 0 would grow to 0 and stay unseen, so it grows to 1 instead.
    const Vec3 own = (scale.x == 0 && scale.y == 0) ? Vec3{1, 1, 1} : scale;
    o->SetLocalScale({0, 0, 0});
    Tweens::Scale(o, own, 0.5f).SetDelay(index * 0.1f).SetEase(Ease::OutBack);
    AllItems.erase(AllItems.begin() + pick);
  }

  // Drawing from a copy of the set and erasing each draw gives a picture at most one loose half,
  // in random order.
  std::vector<Ref<HalfsItem>> pool = visibleItems;
  const int drags = std::min(DragPositions.size(), pool.size());
  for (int index = 0; index < drags; ++index) {
    const int pick = Random::Range(0, static_cast<int>(pool.size()));
    HalfsItem* picture = pool[pick].get();
    SceneObject* copy = Clone(*picture->gameObject(), dragParent.get());
    HalfsItem* half = copy ? copy->GetComponent<HalfsItem>() : nullptr;
    if (half) {
      half->place = picture->gameObject();
      half->complete = false;
      half->SetSide(false);
      dragItems.emplace_back(half);
      if (SceneObject* spot = DragPositions[index].get()) copy->SetPosition(spot->position());
      copy->SetLocalScale({0, 0, 0});
      Tweens::Scale(copy, 0.8f, 0.5f).SetDelay(index * 0.1f).SetEase(Ease::OutBack);
      // Only the right half of the picture takes presses.
      if (auto* box = copy->GetComponent<BoxCollider2D>()) {
        // A box of width 4 becomes 2 wide with its centre at 1, so it spans 0 to 2.
        const float w = box->size.x;
        box->size.x = w - w / 2;
        box->offset = {w * 0.25f, 0};
      }
    }
    pool.erase(pool.begin() + pick);
  }
  state = State::Playing;
  helpTimer = 0;
}

void GameHalfs::CompleteHalf(HalfsItem* item) {
  state = State::Animation;
  if (SoundController* sound = SoundController::Instance()) {
    sound->PlaySound("swish", 1);
    sound->PlaySound("pop", 1);
  }
  completedCount += 1;
  // With sets of 3 and 7 pictures, the first set leaves 4, enough for another; the second leaves
  // 1, so the celebration follows.
  if (completedCount == visibleCount) {
    // The set shrinks away 0.6 s from now, over 0.5 s; then the next one grows in.
    if (static_cast<int>(AllItems.size()) >= completedCount)
      StartRoutine(PopulateItems(0.5f));
    else
      StartRoutine(CompleteGame());
  } else {
    state = State::Playing;
  }
  dragItems.erase(std::remove(dragItems.begin(), dragItems.end(), Ref<HalfsItem>(item)),
                  dragItems.end());
}

void GameHalfs::ShowHelp() {
  helpSequence.Kill();
  dragItems.erase(std::remove(dragItems.begin(), dragItems.end(), nullptr), dragItems.end());
  if (!hand || dragItems.empty()) return;
  HalfsItem* half = dragItems[Random::Range(0, static_cast<int>(dragItems.size()))].get();
  const SceneObject* target = half->place.get();
  if (!target) return;
  // The finger takes the half where a child would and carries it onto its picture.
  const Vec3 grip = half->GripPoint();
  // The end point keeps the grip's offset from the half's origin: grip (2, -3) on a half at (1,
  // -3), with the picture at (0, 1), ends at (1, 1).
  ShowDragHelp(grip, target->position() + (grip - half->gameObject()->position()));
}

PR_REGISTER_COMPONENT(GameHalfs) {
  t.Base<Game>();
  t.Field("AllItems", &GameHalfs::AllItems);
  t.Field("ItemPositions", &GameHalfs::ItemPositions);
  t.Field("DragPositions", &GameHalfs::DragPositions);
  t.Field("dragParent", &GameHalfs::dragParent);
  t.Op("ShowHelp", &GameHalfs::ShowHelp);
}

}  // namespace pr
