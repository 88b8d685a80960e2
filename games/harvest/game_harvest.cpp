/*
 * Drives each level as a cycle of walk, jump, sort and clear. Update scrolls the scenery until the
 * current stop marker reaches x 0, then StopBear opens the bear to taps; the first tap runs
 * OnJumpFinished, which sets the bucket pictures, drops the items and raises the buckets. Items
 * report back through OnItemPlaced, and a full count starts LevelComplete, which empties the
 * buckets and either calls GoNextPoint or ends the game. currentLevel picks a block of three
 * entries from the shuffled items, and spawnedItems is the list shared by spawning, slot search
 * and clearing.
 */
#include "games/harvest/game_harvest.h"

#include <algorithm>
#include <cmath>

#include "app/extensions.h"
#include "app/sound_controller.h"
#include "framework/click.h"
#include "games/harvest/harvest_item.h"
#include "platform/base/random.h"
#include "platform/core/clone.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"

namespace pr {

namespace {

// Squared distance at least kept between two items where they start to fall.
constexpr float kMinSpawnDistance2 = 2.5f;
// Draws of a spawn point before the farthest one found is taken (a small area cannot hold
// every item at the spacing).
constexpr int kSpawnDraws = 200;
// How far an item may go past the play area before it is put back.
constexpr float kLostMargin = 1.5f;

// A missing object, child or sprite yields a shared empty string, so the returned reference stays
// valid. A caller comparing pictures has to rule out empty first, as two missing sprites would
// match.
const std::string& SpriteOfChild(SceneObject* object, size_t index) {
  static const std::string none;
  if (!object || object->children().size() <= index) return none;
  const auto* sprite = object->children()[index]->GetComponent<SpriteRenderer>();
  return sprite ? sprite->sprite : none;
}

}  // namespace

void GameHarvest::Start() {
  Game::Start();
  instance = this;
  StartRoutine(SetBuckets());
  PlaceWalls();
  GoNextPoint();
  if (Animator* a = animator.get()) a->SetSpeed(speed * 0.3f);
  for (const ObjectRef& stop : stopPoints)
    if (SceneObject* s = stop.get(); s && !s->children().empty()) s->children()[0]->SetActive(false);
  // Shuffling last is early enough, since items is first read after the bear's jump. Both levels
  // index into this one order, so no prototype entry is used twice.
  Extensions::Shuffle(items);
}

void GameHarvest::OnDestroy() {
  // Another game may have set itself as instance in the meantime, and its pointer must survive
  // this one's end.
  if (instance == this) instance = nullptr;
}

Routine GameHarvest::SetBuckets() {
  co_await WaitSeconds(0.01f);
  for (size_t i = 0; i < bucketPoses.size() && i < buckets.size(); ++i) {
    SceneObject* bucket = buckets[i].get();
    const SceneObject* pose = bucketPoses[i].get();
    if (!bucket || !pose) continue;
    const Vec3 p = pose->position();
    bucket->SetPosition({p.x, bucket->position().y, p.z});
  }
  SetBucketsVisible(false, true);
}

void GameHarvest::SetBucketsVisible(bool isVisible, bool sceneLoad) {
  bucketsUp_ = isVisible;
  if (buckets.empty() || !buckets[0]) return;
  SceneObject* parent = buckets[0]->parent();
  if (!parent) return;
  const float y = isVisible ? 0.0f : -2.0f;
  // A slide still running would keep writing the parent's height against the new one.
  Tweens::Kill(parent);
  if (sceneLoad) {
    Vec3 p = parent->localPosition();
    p.y = y;
    parent->SetLocalPosition(p);
  } else {
    Tweens::MoveLocalY(parent, y, 1).SetEase(Ease::OutBack);
  }
}

void GameHarvest::SetBearButton(bool clickable) {
  if (Click* c = bearButton.get()) c->SetInteractable(clickable);
}

void GameHarvest::GoNextPoint() {
  if (Animator* a = animator.get()) a->SetTrigger("Go");
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("bear_go");
  completed = 0;
  moving = true;
  currentStopIndex += 1;
  state = State::Animation;
  helpTimer = 0;
  SetBearButton(false);
  // Drops a pending ActivateBearButton from a late tap, which would otherwise make the bear
  // tappable while it walks.
  CancelInvoke();
  bearJumped = false;
}

void GameHarvest::Update() {
  Game::Update();
  if (moving) {
    for (const MovingItem& m : movingItems) {
      SceneObject* o = m.item.get();
      if (!o) continue;
      // Along the layer's own x axis, by a fixed amount per frame.
      const float step = speed * m.speed * 0.019f;
      // The rotation is in degrees. A layer turned by 30 with a step of 0.076 moves about 0.066 in
      // x and 0.038 in y.
      const float r = o->localRotation() * 3.14159265f / 180.0f;
      Vec3 p = o->localPosition();
      p.x += step * std::cos(r);
      p.y += step * std::sin(r);
      o->SetLocalPosition(p);
    }
    const bool known = currentStopIndex >= 0 && currentStopIndex < static_cast<int>(stopPoints.size());
    SceneObject* stop = known ? stopPoints[currentStopIndex].get() : nullptr;
    // A missing marker ends the walk at once rather than walking forever.
    if (!stop || stop->position().x >= 0) StopBear();
    state = State::Animation;
  }
  hitTimer += engine().time().deltaTime;
  if (const Camera* cam = Camera::Main(); cam && cam->aspect() != wallAspect_) PlaceWalls();
  for (HarvestItem* item : LooseItems()) KeepInPlay(*item);
}

void GameHarvest::StopBear() {
  moving = false;
  if (Animator* a = animator.get()) a->SetTrigger("Idle");
  SetBearButton(true);
}

// Each tap shuts the button for half a second. Only the first at a stop starts OnJumpFinished: a
// second run would clear spawnedItems under the first and drop another load.
void GameHarvest::TouchBear() {
  SetBearButton(false);
  Invoke("ActivateBearButton", 0.5f, [this] { ActivateBearButton(); });
  SoundController* sound = SoundController::Instance();
  if (bearJumped) {
    if (sound) sound->PlaySound("bear_go");
    return;
  }
  bearJumped = true;
  if (Animator* a = animator.get()) a->SetTrigger("Jump");
  if (sound) sound->PlaySound("bear_up");
  StartRoutine(OnJumpFinished());
}

void GameHarvest::ActivateBearButton() { SetBearButton(true); }

Routine GameHarvest::OnJumpFinished() {
  // Level 2 starts at item 3, so its bucket 1 shows items[4]. The pictures must be in place before
  // spawning, since SpawnItem finds an item's bucket by comparing them.
  const int first = 3 * (currentLevel - 1);
  for (size_t k = 0; k < buckets.size(); ++k) {
    SceneObject* bucket = buckets[k].get();
    const size_t index = k + first;
    if (!bucket || bucket->children().size() < 2 || index >= items.size() || !items[index])
      continue;
    auto* picture = bucket->children()[1]->GetComponent<SpriteRenderer>();
    const auto* art = items[index]->GetComponent<SpriteRenderer>();
    if (picture && art) picture->sprite = art->sprite;
  }
  // A speed of 1.2 gives a wait of about 0.83 s; zero or less falls back to one second instead of
  // dividing by it.
  const float animSpeed = animator ? animator->speed : 1.0f;
  co_await WaitSeconds(animSpeed > 0 ? 1 / animSpeed : 1);

  spawnedPoses.clear();
  if (Camera* cam = Camera::Main()) Tweens::ShakePosition(cam->gameObject(), 0.5f, 0.2f, 10, 90, false, true);
  if (SoundController* sound = SoundController::Instance()) {
    sound->PlaySound("bear_down");
    sound->PlaySound("ground_hit");
  }
  // The size of this list selects the kind in SpawnItem, so it must start at zero for each level.
  spawnedItems.clear();
  SpawnItem();
  co_await WaitSeconds(0.02f);
  const size_t total = static_cast<size_t>(std::max(eachItemCount, 0)) * 3;
  // With eachItemCount 3 this runs to 9 items. A call that adds nothing would fail again at the
  // same count, so the loop has to stop there.
  while (spawnedItems.size() < total) {
    const size_t before = spawnedItems.size();
    SpawnItem();
    if (spawnedItems.size() == before) break;  // no prototype for this kind
    co_await WaitSeconds(0.02f);
  }
  co_await WaitSeconds(1);
  SetBucketsVisible(true, false);
}

Vec3 GameHarvest::GetRandomPosInCollider() const {
  const BoxCollider2D* box = spawnCollider.get();
  if (!box) return {0, throwHeight, 0};
  const Vec3 c = box->gameObject()->position();
  const Vec2 ext = box->WorldBounds().Size() * 0.5f;
  return {c.x + Random::Range(-ext.x, ext.x), c.y + Random::Range(-ext.y, ext.y), c.z};
}

void GameHarvest::SpawnItem() {
  const int n = eachItemCount > 0 ? eachItemCount : 1;
  // Kinds come in runs: with eachItemCount 3 on level 2, the fifth item gets index 4 / 3 + 6 - 3 =
  // 4. The early returns leave spawnedItems unchanged, which is how the caller notices a failure.
  const int index = static_cast<int>(spawnedItems.size()) / n + 3 * currentLevel - 3;
  if (index < 0 || index >= static_cast<int>(items.size()) || !items[index]) return;
  SceneObject* copy = Clone(*items[index], gameObject());
  if (!copy) return;
  copy->SetActive(true);

  Vec3 pos = GetRandomPosInCollider();
  if (!spawnedPoses.empty()) {
    auto nearest = [this](Vec3 p) {
      float best = 1e30f;
      for (const Vec3& q : spawnedPoses) {
        const Vec3 d = p - q;
        best = std::min(best, d.x * d.x + d.y * d.y + d.z * d.z);
      }
      return best;
    };
    float bestDistance = nearest(pos);
    // The first point counts as draw 0, so at most 199 more follow. A squared distance of 2.5 is a
    // gap of about 1.58, measured to the starting points and not to where the items have fallen
    // since.
    for (int draw = 1; draw < kSpawnDraws && bestDistance < kMinSpawnDistance2; ++draw) {
      const Vec3 p = GetRandomPosInCollider();
      const float d = nearest(p);
      if (d > bestDistance) {
        bestDistance = d;
        pos = p;
      }
    }
  }
  copy->SetPosition(pos);
  spawnedItems.emplace_back(copy);
  spawnedPoses.push_back(pos);

  // The item belongs to the bucket whose picture has the same sprite path. An empty kind is
  // excluded, as it would match a bucket without a picture.
  if (auto* item = copy->GetComponent<HarvestItem>()) {
    const std::string& kind = item->kind();
    for (const ObjectRef& b : buckets)
      if (SceneObject* bucket = b.get(); bucket && !kind.empty() && SpriteOfChild(bucket, 1) == kind)
        item->place = bucket;
  }
}

// Slots fill from the last child to the first. An item in flight is not yet a child of its slot,
// so its promise is checked too: with the last slot filled and the middle one promised, the first
// of three is returned.
SceneObject* GameHarvest::FreeSlot(SceneObject* bucket) const {
  if (!bucket || bucket->children().empty()) return nullptr;
  SceneObject* slots = bucket->children().back().get();
  const auto& list = slots->children();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    SceneObject* slot = it->get();
    if (!slot->children().empty()) continue;
    bool promised = false;
    for (const ObjectRef& ref : spawnedItems) {
      const SceneObject* o = ref.get();
      const HarvestItem* item = o ? o->GetComponent<HarvestItem>() : nullptr;
      if (item && item->targetSlot() == slot) promised = true;
    }
    if (!promised) return slot;
  }
  return nullptr;
}

std::vector<HarvestItem*> GameHarvest::LooseItems() const {
  std::vector<HarvestItem*> out;
  for (const ObjectRef& ref : spawnedItems) {
    SceneObject* o = ref.get();
    if (!o || o->destroyed()) continue;
    auto* item = o->GetComponent<HarvestItem>();
    if (item && !item->placed) out.push_back(item);
  }
  return out;
}

float GameHarvest::PlayLeft() const {
  const Camera* cam = Camera::Main();
  if (!cam) return -6.0f;
  return cam->viewCenter().x - cam->viewSize().x * 0.5f + 0.8f;
}

void GameHarvest::PlaceWalls() {
  const Camera* cam = Camera::Main();
  if (!cam) return;
  wallAspect_ = cam->aspect();
  if (SceneObject* wall = leftWall.get()) {
    const auto* box = wall->GetComponent<BoxCollider2D>();
    const float half = box ? std::fabs(box->size.x) * 0.5f : 0.5f;
    Vec3 p = wall->position();
    // The wall's inner face sits 0.6 left of PlayLeft(). A view 16 wide around 0 gives PlayLeft()
    // -7.2, so a wall 1 wide is centred on -8.3 with its face at -7.8.
    p.x = PlayLeft() - 0.6f - half;
    wall->SetPosition(p);
  }
  if (SceneObject* wall = rightWall.get()) {
    const auto* box = wall->GetComponent<BoxCollider2D>();
    const float half = box ? std::fabs(box->size.x) * 0.5f : 0.5f;
    Vec3 p = wall->position();
    p.x = playRight + half;
    wall->SetPosition(p);
  }
}

void GameHarvest::KeepInPlay(HarvestItem& item) {
  // The finger or a tween moves these items, and a reset would fight it.
  if (item.dragStarted || item.thrown() || item.placed) return;
  SceneObject* o = item.gameObject();
  const Vec3 p = o->position();
  // With the default values an item counts as lost below y -3.7, above y 8 or beyond x 4.7.
  const bool lost = p.y < groundY - kLostMargin || p.x < PlayLeft() - kLostMargin ||
                    p.x > playRight + kLostMargin || p.y > throwHeight + 2 * kLostMargin;
  if (!lost) return;
  // std::clamp needs its lower bound not to exceed the upper, so the view must leave PlayLeft() at
  // or below playRight - 0.5.
  o->SetPosition({std::clamp(p.x, PlayLeft(), playRight - 0.5f), throwHeight, p.z});
  if (RigidBody2D* body = item.body()) {
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
  }
}

// Runs when an item has finished shrinking, not at the release. In debug mode one item ends the
// level, so others can still land during the two-second ending; levelEnding_ keeps them from
// starting LevelComplete twice.
void GameHarvest::OnItemPlaced(Vec2 pos) {
  EmitParticle({pos.x, pos.y, 0});
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("pop");
  completed += 1;
  if (levelEnding_) return;
  if (completed == eachItemCount * 3 || debug_mode) {
    levelEnding_ = true;
    StartRoutine(LevelComplete());
  }
}

Routine GameHarvest::LevelComplete() {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("clamps");
  co_await WaitSeconds(1);
  SetBucketsVisible(false, false);
  // The slide down takes one second, so the items are removed once the buckets are down.
  co_await WaitSeconds(1);
  ClearBuckets();
  levelEnding_ = false;
  if (currentLevel >= 2) {
    StartRoutine(CompleteGame());
    // The bear jumps for joy as the balloons come up (the clip alone: nothing falls).
    if (Animator* a = animator.get()) a->SetTrigger("Jump");
    SetBearButton(false);
    if (Click* c = bearButton.get()) c->SetEnabled(false);
    CancelInvoke();
  } else {
    currentLevel += 1;
    GoNextPoint();
  }
}

// Destroy is called while the child lists are walked, so it must leave those lists unchanged
// during the call. Of a bucket's own children only those with a HarvestItem go, which keeps its
// picture and slots for the next level.
void GameHarvest::ClearBuckets() {
  Engine& e = engine();
  for (const ObjectRef& b : buckets) {
    SceneObject* bucket = b.get();
    if (!bucket || bucket->children().empty()) continue;
    SceneObject* slots = bucket->children().back().get();
    for (const auto& slot : slots->children())
      for (const auto& child : slot->children()) e.Destroy(child.get());
    // A full bucket holds further items itself, in front of its slots.
    for (const auto& child : bucket->children())
      if (child->GetComponent<HarvestItem>()) e.Destroy(child.get());
  }
  // Items of the level still loose (a level ended early in debug mode) go too, so the next
  // level starts clean.
  for (const ObjectRef& ref : spawnedItems)
    if (SceneObject* o = ref.get(); o && !o->destroyed()) e.Destroy(o);
  spawnedItems.clear();
}

void GameHarvest::PlayHarvestHit() {
  // All items share this timer, so a pile landing together gives one sound per half second at
  // most. It starts at 1 to let the first hit through.
  if (hitTimer > 0.5f) {
    if (SoundController* sound = SoundController::Instance()) sound->PlaySound("harvest_hit");
    hitTimer = 0;
  }
}

PR_REGISTER_COMPONENT(GameHarvest) {
  t.Base<Game>();
  t.Field("eachItemCount", &GameHarvest::eachItemCount);
  t.Field("speed", &GameHarvest::speed);
  t.Field("movingItems", &GameHarvest::movingItems);
  t.Field("stopPoints", &GameHarvest::stopPoints);
  t.Field("animator", &GameHarvest::animator);
  t.Field("bearButton", &GameHarvest::bearButton);
  t.Field("spawnCollider", &GameHarvest::spawnCollider);
  t.Field("items", &GameHarvest::items);
  t.Field("bucketPoses", &GameHarvest::bucketPoses);
  t.Field("buckets", &GameHarvest::buckets);
  t.Field("leftWall", &GameHarvest::leftWall);
  t.Field("rightWall", &GameHarvest::rightWall);
  t.Field("playRight", &GameHarvest::playRight);
  t.Field("groundY", &GameHarvest::groundY);
  t.Field("throwHeight", &GameHarvest::throwHeight);
  t.Op("TouchBear", &GameHarvest::TouchBear);
  t.Op("ActivateBearButton", &GameHarvest::ActivateBearButton);
  t.Op("GoNextPoint", &GameHarvest::GoNextPoint);
  t.Op("StopBear", &GameHarvest::StopBear);
  t.Op("ClearBuckets", &GameHarvest::ClearBuckets);
}

}  // namespace pr
