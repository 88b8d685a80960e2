/*
 * Scrolls the world past a runner near x = 0 and decides when the run ends. StartGame moves the
 * state from Animation to Playing, and from then on Update shifts the road and background, brings
 * road pieces round again, fills the bar and watches the finish. PopulateRoadChunk furnishes each
 * piece it places ahead, and the bar decides whether that is an obstacle, food or the way to the
 * finish. Contacts arrive from outside through EatFood and UpdateLifes; the latter ends the run at
 * zero lives. The flags complete and failed shut each other out, so a run has a single ending.
 */
#include "games/runner/game_runner.h"

#include <algorithm>

#include "app/sound_controller.h"
#include "framework/leapfrog.h"
#include "framework/status_bar.h"
#include "games/runner/runner.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"
#include "platform/timing/tween.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {

void PlaySound(const char* key) {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound(key);
}

void SetShown(const ObjectRef& o, bool shown) {
  if (SceneObject* object = o.get()) object->SetActive(shown);
}

// An empty reference stays in the list as nullptr, so length and order match the input.
std::vector<SceneObject*> Pieces(const std::vector<ObjectRef>& refs) {
  std::vector<SceneObject*> out;
  for (const ObjectRef& r : refs) out.push_back(r.get());
  return out;
}

}  // namespace

void GameRunner::Start() {
  instance = this;
  Game::Start();
  RoadChunks.clear();
  // activeChunkID is an index into this list, so the order of the children is the order in which
  // the pieces take their turns.
  if (SceneObject* road = RoadChunksParent.get())
    for (const auto& child : road->children()) RoadChunks.emplace_back(child.get());
  if (RectTransform* row = Lifes.get()) {
    row->gameObject()->SetActive(false);
    lifes = std::clamp(lifes, 0, 5);
    ShowLives(*row->gameObject(), lifes);
  }
  SetShown(JumpButton, false);
  Camera* camera = Camera::Main();
  // Placed first and hung on the camera after, since the marker gives a world position.
  if (SceneObject* sun = Sun.get(); sun && camera) {
    if (RectTransform* at = SunPosition.get()) sun->SetPosition(RectCentreInWorld(*at, *camera));
    // The sun stays where it is in the sky when the camera moves for the run.
    sun->SetParent(camera->gameObject(), true);
  }
}

// Cleared only by its owner: a newer game may already have put itself there.
void GameRunner::OnDestroy() {
  if (instance == this) instance = nullptr;
}

Collider2D* GameRunner::PlayerCollider() const {
  SceneObject* p = player.get();
  return p ? p->GetComponent<Collider2D>() : nullptr;
}

// Without a bar this is never true, so no finish line is ever brought in.
bool GameRunner::barFull() const {
  const Slider* bar = slider.get();
  return bar && bar->value >= bar->maxValue;
}

void GameRunner::StartGame() {
  if (state != State::Animation) return;  // a second tap on the start control
  state = State::Playing;
  if (Animator* a = animator.get()) a->SetTrigger("Run");
  PlaySound("pop");
  SetShown(JumpButton, true);
  if (RectTransform* row = Lifes.get()) {
    row->gameObject()->SetActive(true);
    PopInLives(*row->gameObject(), 0.5f, 0.1f);
  }
  if (SceneObject* dress = DressUp.get()) {
    // A scale tween still running on the controls would work against the shrinking.
    Tweens::Kill(dress);
    Tweens::Scale(dress, 0, 0.3f).SetEase(Ease::InBack).OnComplete([ref = ObjectRef(dress)] {
      if (SceneObject* d = ref.get()) d->SetActive(false);
    });
  }
  if (SceneObject* stage = Stage.get()) Tweens::Scale(stage, 1, 0.6f);
  // The target is a position, not a distance: a view 20 units wide gives 20 * 0.5 * 0.4 = 4. The
  // sun, a child of the camera, goes along.
  if (Camera* camera = Camera::Main())
    Tweens::MoveX(camera->gameObject(), camera->viewSize().x * 0.5f * runCameraShift, 1.2f)
        .SetEase(Ease::InOutSine);
}

void GameRunner::Update() {
  const float dt = engine().time().deltaTime;
  // Counted before the state check, so time spent dressing up is included.
  sceneSeconds_ += dt;
  if (state != State::Playing) return;
  Game::Update();

  if (SceneObject* road = RoadChunksParent.get()) {
    Vec3 p = road->localPosition();
    p.x -= speed * dt;
    road->SetLocalPosition(p);
  }
  // With speed 10 and a frame of 0.02 s the road moves 0.2 units, the near layer 0.1 and the far
  // one 0.02.
  const struct { std::vector<ObjectRef>* pieces; float factor; } layers[] = {
      {&Back1Chunks, 0.5f}, {&Back2Chunks, 0.1f}};
  for (const auto& layer : layers) {
    // The whole layer moves through the parent of its first piece, so its pieces must share that
    // parent.
    SceneObject* first = layer.pieces->empty() ? nullptr : (*layer.pieces)[0].get();
    if (SceneObject* parent = first ? first->parent() : nullptr) {
      Vec3 p = parent->localPosition();
      p.x -= layer.factor * speed * dt;
      parent->SetLocalPosition(p);
    }
  }

  // This check also guards the indexing in PopulateRoadChunk, which does none of its own.
  if (activeChunkID >= 0 && activeChunkID < static_cast<int>(RoadChunks.size()))
    if (SceneObject* active = RoadChunks[activeChunkID].get(); active && active->position().x < 0)
      PopulateRoadChunk();

  // A background piece goes ahead once it has left the view on the left.
  Camera* camera = Camera::Main();
  // Read anew each frame, because the camera is still gliding during the first 1.2 seconds of the
  // run.
  const float viewLeft = camera ? camera->visibleRect().min.x : 0;
  for (const auto& layer : layers) {
    std::vector<SceneObject*> pieces = Pieces(*layer.pieces);
    Leapfrog(pieces, kChunkLength, viewLeft);
  }

  if (Slider* bar = slider.get()) {
    if (lifes > 0) bar->SetValue(std::min(bar->value + speed / 100000.0f, bar->maxValue));
    // Replaces the normal progress: a bar that ends at 1 is full five seconds after set-up, even
    // if the run began later.
    if (debug_mode) bar->SetValue(sceneSeconds_ / 5);
  }

  // Only a finish that is on the road counts: one still waiting (inactive) wherever it stands,
  // or one reached after the last life has gone, does not complete the run.
  SceneObject* finish = Finish.get();
  if (finish && finish->activeInHierarchy() && !complete && !failed && finish->position().x < 0) {
    // Set before anything else, so the next frame cannot start the celebration again.
    complete = true;
    StartRoutine(CompleteGame());
    if (Collider2D* c = PlayerCollider()) c->SetEnabled(false);
    SetShown(JumpButton, false);
  }
}

// Takes the next of at most three pieces in turn and sets it one length ahead of the current one.
// From index 2 it wraps to 0; with the old piece at x = -0.1 the new one lands at 29.9.
void GameRunner::PopulateRoadChunk() {
  const int count = std::min<int>(3, static_cast<int>(RoadChunks.size()));
  if (count == 0) return;
  SceneObject* previous = RoadChunks[activeChunkID].get();
  activeChunkID = activeChunkID + 1 >= count ? 0 : activeChunkID + 1;
  SceneObject* piece = RoadChunks[activeChunkID].get();
  if (!piece || !previous) return;
  piece->SetPosition(previous->position() + Vec3{kChunkLength, 0, 0});

  const bool full = barFull();
  if (SceneObject* finish = Finish.get()) {
    const bool shown = finish->activeSelf();
    // freeChunks counts up here. Starting from 0, the first piece placed with a full bar only
    // raises it to 1, and the second carries the finish, which leaves the runner a stretch of road
    // in between.
    if (full && !shown && !complete && freeChunks >= 1) {
      finish->SetParent(piece, false);
      finish->SetLocalPosition({0, 0, 0});
      finish->SetActive(true);
    } else if (shown && complete) {
      finish->SetActive(false);
    } else if (full && !shown && !complete && freeChunks <= 0) {
      freeChunks += 1;
    }
  }

  // The holders are found by position, so the order of children inside a road piece matters.
  SceneObject* foodHolder = piece->GetChild(1);
  SceneObject* obstacleHolder = piece->GetChild(2);
  if (!full) {
    // About 65 pieces in 100 show obstacles, the others food.
    if (Random::Value() < 0.65f) {
      if (foodHolder) foodHolder->SetActive(false);
      if (obstacleHolder) obstacleHolder->SetActive(true);
    } else {
      if (obstacleHolder) obstacleHolder->SetActive(false);
      SceneObject* pool = Food.get();
      if (foodHolder && pool) {
        // Leftovers go back before the draw, so they can be drawn again and the holder never has
        // more than one item.
        while (foodHolder->childCount() > 0) {
          SceneObject* item = foodHolder->GetChild(0);
          item->SetParent(pool, false);
          item->SetLocalPosition({0, 0, 0});
        }
        // Any number of kinds: the draw is over what the pool holds.
        if (pool->childCount() > 0) {
          SceneObject* item = pool->GetChild(Random::Range(0, static_cast<int>(pool->childCount())));
          item->SetParent(foodHolder, false);
          // The upper bound is excluded, so the height is 0 or 1.
          item->SetLocalPosition({0, static_cast<float>(Random::Range(0, 2)), 0});
        }
        foodHolder->SetActive(true);
      }
    }
  } else if (obstacleHolder) {
    obstacleHolder->SetActive(false);
  }

  SceneObject* pool = Obstacles.get();
  // The holder's visibility was settled above, so an obstacle added on a food turn stays hidden
  // with it. Its height is kept from the pool; only x and z are reset.
  if (pool && obstacleHolder && pool->childCount() > 0) {
    SceneObject* item = pool->GetChild(0);
    const float y = item->localPosition().y;
    item->SetParent(obstacleHolder, false);
    item->SetLocalPosition({0, y, 0});
  }
}

// The pool is inactive, so moving the food there both hides it and stops it from being hit again.
void GameRunner::EatFood(SceneObject* food) {
  PlaySound("eat");
  SceneObject* pool = Food.get();
  if (!food || !pool) return;
  food->SetParent(pool, false);
  food->SetLocalPosition({0, 0, 0});
}

void GameRunner::UpdateLifes(int delta) {
  if (SpriteRenderer* heart = BrokenHeart.get()) {
    SceneObject* h = heart->gameObject();
    // The fade belongs to the renderer and the rise to its object, so both are stopped; otherwise
    // a second hit within two seconds would mix with the old animation.
    Tweens::Kill(h);
    Tweens::Kill(heart);
    if (SceneObject* p = player.get()) h->SetPosition(p->position() + Vec3{0, 1, 0});
    Color c = heart->color;
    c.a = 1;
    heart->color = c;
    Tweens::Fade(heart, 0, 2);
    Tweens::MoveY(h, h->position().y + 2, 2);
  }
  // Kept within 0 to 5: a gain at 5 changes nothing, and a loss at 1 gives 0 and fails the run.
  lifes = std::clamp(lifes + delta, 0, 5);
  if (RectTransform* row = Lifes.get()) ShowLives(*row->gameObject(), lifes);
  if (lifes == 0) GameFailed();
}

// The state stays Playing, so Update goes on scrolling while speed sinks to 0 over two seconds. It
// is the failed flag that makes running() false and blocks the finish.
void GameRunner::GameFailed() {
  if (failed) return;
  failed = true;
  // Nothing more is hit: a further contact would fail the run a second time.
  if (Collider2D* c = PlayerCollider()) c->SetEnabled(false);
  if (SoundController* sound = SoundController::Instance()) sound->FadeMusicTo(0, 0.5f);
  // Timed to start as the music fade ends.
  Invoke("LifesEnd", 0.5f, [] { PlaySound("lifes_end"); });
  if (Slider* bar = slider.get()) bar->gameObject()->SetActive(false);
  Tweens::To<float>([this] { return speed; }, [this](float v) { speed = v; }, 0.0f, 2)
      .SetTarget(this);
  SetShown(JumpButton, false);
  ShowRestartAfterLoss();
}

// The names are case-sensitive: "lifes" is the number of lives, "Lifes" the row of icons.
PR_REGISTER_COMPONENT(GameRunner) {
  t.Base<Game>();
  t.Field("BrokenHeart", &GameRunner::BrokenHeart);
  t.Field("JumpButton", &GameRunner::JumpButton);
  t.Field("Sun", &GameRunner::Sun);
  t.Field("SunPosition", &GameRunner::SunPosition);
  t.Field("RoadChunksParent", &GameRunner::RoadChunksParent);
  t.Field("Obstacles", &GameRunner::Obstacles);
  t.Field("Food", &GameRunner::Food);
  t.Field("slider", &GameRunner::slider);
  t.Field("Finish", &GameRunner::Finish);
  t.Field("speed", &GameRunner::speed);
  t.Field("lifes", &GameRunner::lifes);
  t.Field("player", &GameRunner::player);
  t.Field("Lifes", &GameRunner::Lifes);
  t.Field("animator", &GameRunner::animator);
  t.Field("RoadChunks", &GameRunner::RoadChunks);
  t.Field("Back1Chunks", &GameRunner::Back1Chunks);
  t.Field("Back2Chunks", &GameRunner::Back2Chunks);
  t.Field("activeChunkID", &GameRunner::activeChunkID);
  t.Field("freeChunks", &GameRunner::freeChunks);
  t.Field("complete", &GameRunner::complete);
  t.Field("DressUp", &GameRunner::DressUp);
  t.Field("Stage", &GameRunner::Stage);
  t.Field("runCameraShift", &GameRunner::runCameraShift);
  t.Op("StartGame", &GameRunner::StartGame);
}

}  // namespace pr
