/*
 * Runs one drive from the car choice to the finish. SelectCar marks a car as the child's and calls
 * StartGame, which makes it the player, puts the rest into tempCars and sets the state to Playing;
 * until then Update returns at once. Update scrolls the scenery, and when the active road piece
 * passes x = 0 it sends a bot and lays another piece ahead. Contacts reported by Car change the
 * run through UpdateSpeed and UpdateLifes. It ends with CompleteGame behind the finish line, or
 * with LifesOut when the lives are gone.
 */
#include "games/driving/game_driver.h"

#include <algorithm>
#include <cmath>

#include "app/extensions.h"
#include "app/sound_controller.h"
#include "framework/status_bar.h"
#include "games/driving/car.h"
#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/data/register.h"
#include "platform/device/screen.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/sorting.h"
#include "platform/timing/tween_wait.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"

namespace pr {

namespace {
// The distance driven per frame is speed / kDistanceScale of the bar.
constexpr float kDistanceScale = 300000;
// A bot's own speed after a hit, as a share of the game's: it falls back faster.
constexpr float kHitFallBack = 1.3f;
// A piece at or left of -Wrap jumps right by Step, which is twice Wrap. One at -30.2 lands at
// 29.8, so the overshoot is kept and the spacing between pieces does not drift.
constexpr float kWaterWrap = 30, kWaterStep = 60;
constexpr float kCityWrap = 23.32f, kCityStep = 46.64f;
}  // namespace

// Three units of speed move the car one unit to the right: 16 gives 6 / 3 - 4.5 = -2.5 before the
// clamp, and from 23.5 on the car stays at 0.
float GameDriver::PlayerXFor(float s) { return std::clamp((s - 10) / 3 - 4.5f, kPlayerLeftX, 0.0f); }

// Normal pitch at speed 10, one and a half times that at speed 25.
float GameDriver::PitchFor(float s) { return (s - 10) / 30 + 1; }

void GameDriver::Start() {
  Game::Start();
  instance = this;
  // Nothing runs per frame until driving starts; Animation rather than Complete, so the base's
  // Complete still brings the celebration wherever it is called.
  state = State::Animation;
  RoadChunks.clear();
  if (SceneObject* road = RoadChunksParent.get())
    for (const auto& piece : road->children()) RoadChunks.push_back(piece.get());
  for (const Ref<Car>& car : Cars)
    if (Car* c = car.get()) c->gameObject()->SetActive(false);
  if (RectTransform* items = CarItemsParent.get()) {
    SceneObject* parent = items->gameObject();
    parent->SetActive(true);
    for (const auto& child : parent->children()) {
      // The scale set in the scene has to be read before it is zeroed, as it is the size the
      // button grows back to.
      const Vec3 own = child->localScale();
      child->SetLocalScale({0, 0, own.z});
      Tweens::Scale(child.get(), own, 0.7f)
          .SetEase(Ease::OutBack)
          .SetDelay(Random::Range(0.0f, 0.3f));
    }
  }
  if (SceneObject* row = Lifes.get()) row->SetActive(false);
  if (Slider* bar = slider.get()) bar->gameObject()->SetActive(false);
  if (SceneObject* token = SpeedUp.get()) token->SetActive(false);
}

void GameDriver::OnDestroy() {
  if (instance == this) instance = nullptr;
}

Car* GameDriver::playerCar() const {
  SceneObject* p = player.get();
  return p ? p->GetComponent<Car>() : nullptr;
}

float GameDriver::progress() const {
  const Slider* bar = slider.get();
  return bar ? bar->value : 0;
}

// False before the choice, after the last life and past the finish. Car asks this before it takes
// keys, tokens or crashes for the child's car.
bool GameDriver::driving() const { return player.get() && lifes > 0 && !complete; }

void GameDriver::SelectCar(int id) {
  // One choice per visit: a second button pressed in the same moment is ignored.
  if (carChosen_ || id < 0 || id >= static_cast<int>(Cars.size()) || !Cars[id].get()) return;
  carChosen_ = true;
  RectTransform* items = CarItemsParent.get();
  if (items)
    if (auto* group = items->GetComponent<CanvasGroup>()) {
      group->interactable = false;
      group->blocksRaycasts = false;
    }
  Car* car = Cars[id].get();
  car->isPlayer = true;
  car->StartCar();
  if (items) {
    SceneObject* parent = items->gameObject();
    for (size_t i = 0; i < parent->childCount(); ++i) {
      SceneObject* child = parent->GetChild(i);
      // The grow-in from Start can last up to a second with its delay, and would pull against the
      // shrinking if the choice comes early.
      Tweens::Kill(child);
      // Buttons and cars are matched by position: child i of CarItemsParent stands for Cars[i].
      // The chosen button waits half a second, so the others leave first.
      if (static_cast<int>(i) == id) {
        if (auto* group = child->GetComponent<CanvasGroup>())
          Tweens::To<float>([group] { return group->alpha; }, [group](float a) { group->alpha = a; },
                            0.0f, 0.5f)
              .SetDelay(0.5f)
              .SetTarget(child);
        else
          Tweens::Scale(child, 0, 0.5f).SetDelay(0.5f).SetEase(Ease::InBack);
      } else {
        Tweens::Scale(child, 0, 0.5f).SetEase(Ease::InBack);
      }
    }
  }
  StartGame();
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("start_engine");
}

void GameDriver::StartGame() {
  tempCars.clear();
  for (const Ref<Car>& ref : Cars) {
    Car* car = ref.get();
    if (!car) continue;
    SceneObject* o = car->gameObject();
    // SelectCar must have set isPlayer before this loop; with no car marked, all of them become
    // bots and player stays empty.
    if (car->isPlayer && !player.get()) {
      player = o;
      // The child's car meets bots and the token; bots meet only the child's car.
      if (Collider2D* c = car->collider()) {
        c->category = 1;
        c->mask = 2u | 4u;
        c->SetEnabled(true);
      }
      o->SetActive(true);
      o->SetPosition({kPlayerLeftX, 0, 0});
      // Its sound starts here: a player on an inactive car (at the choice) cannot start.
      car->StartCar();
      // A change of 0 leaves a speed of at least kMinSpeed as it is, but applies its pitch and
      // starts the move to its x. It needs player to be set already, since UpdateSpeed finds the
      // car through it.
      UpdateSpeed(0);
    } else {
      tempCars.push_back(ref);
    }
  }
  Extensions::Shuffle(tempCars);
  state = State::Playing;
  if (SceneObject* row = Lifes.get()) {
    row->SetActive(true);
    ShowLives(*row, lifes);
    PopInLives(*row, 0.5f, 0.1f);
  }
  if (Slider* bar = slider.get()) bar->gameObject()->SetActive(true);
}

void GameDriver::PlayerMove(const std::string& direction) {
  Car* car = playerCar();
  // Before the choice, after the last life and past the finish the swipes do nothing.
  if (!car || state != State::Playing || !driving()) return;
  // Any word other than "up" counts as down.
  car->ChangeLine(direction == "up" ? -1 : 1);
}

// Speed changes during a drive go through here, so that the pitch of the music and of the car's
// sound and the car's place on the screen keep in step with it.
void GameDriver::UpdateSpeed(int delta) {
  speed = std::max(kMinSpeed, speed + static_cast<float>(delta));
  const float pitch = PitchFor(speed);
  if (SoundController* sound = SoundController::Instance())
    if (AudioSource* music = sound->musicSource.get()) music->SetPitch(pitch);
  if (Car* car = playerCar()) {
    if (AudioSource* engineSound = car->audioSource.get()) engineSound->SetPitch(pitch);
    SceneObject* o = car->gameObject();
    // Two quick changes would otherwise leave two moves pulling the same car to different places.
    playerMove_.Kill();
    playerMove_ = Tweens::MoveX(o, PlayerXFor(speed), 1);
  }
}

void GameDriver::UpdateLifes(int delta) {
  lifes = std::clamp(lifes + delta, 0, kMaxLifes);
  if (SceneObject* row = Lifes.get()) ShowLives(*row, lifes);
  // Brings the speed back to around 10 and keeps its fraction: 14 gets -4 and ends at 10, 13.5
  // gets -3 and ends at 10.5. A speed below 10 is raised in the same way.
  if (delta == -1) UpdateSpeed(10 - static_cast<int>(std::trunc(speed)));
  // The test on delta keeps a call with 0 from starting the ending again when no lives are left.
  if (lifes == 0 && delta < 0) {
    // The restart button comes in the middle: a lost run has a way out besides back.
    ShowRestartAfterLoss();
    if (Car* car = playerCar()) car->LifesEnd();
    StartRoutine(LifesOut());
  }
}

Routine GameDriver::LifesOut() {
  if (SoundController* sound = SoundController::Instance()) sound->FadeMusicTo(0, 0.5f);
  co_await WaitSeconds(0.5f);
  // The service is looked up again after the wait, as it may have gone in that half second.
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("lifes_end");
}

void GameDriver::Update() {
  if (state != State::Playing) return;
  Game::Update();
  const float dt = engine().time().deltaTime;
  if (SceneObject* road = RoadChunksParent.get())
    road->SetPosition(road->position() + Vec3{-dt * speed, 0, 0});
  // The layers pass at different rates to give depth: at speed 10 the road moves 10 units a
  // second, the water 5 and the city 1. Water and city are moved through the parent of their first
  // piece.
  SceneObject* water = !WaterChunks.empty() && WaterChunks[0].get() ? WaterChunks[0]->parent() : nullptr;
  if (water) water->SetPosition(water->position() + Vec3{-0.5f * dt * speed, 0, 0});
  SceneObject* city = !CityChunks.empty() && CityChunks[0].get() ? CityChunks[0]->parent() : nullptr;
  if (city) city->SetPosition(city->position() + Vec3{-0.1f * dt * speed, 0, 0});

  if (activeChunkID >= 0 && activeChunkID < static_cast<int>(RoadChunks.size()))
    if (SceneObject* piece = RoadChunks[activeChunkID].get())
      if (piece->position().x < 0) {
        // A full bar stops new bots and tokens, so the road empties before the finish line comes.
        // This block runs once per piece, because PopulateRoadChunk makes the newly laid piece the
        // active one.
        if (progress() < 1) SpawnCarBot();
        PopulateRoadChunk();
      }

  auto leapfrog = [](const std::vector<ObjectRef>& pieces, float wrap, float step) {
    for (const ObjectRef& ref : pieces)
      if (SceneObject* p = ref.get())
        if (p->position().x <= -wrap) p->SetPosition(p->position() + Vec3{step, 0, 0});
  };
  leapfrog(WaterChunks, kWaterWrap, kWaterStep);
  leapfrog(CityChunks, kCityWrap, kCityStep);

  // Without lives the bar stands still, though the scenery above goes on moving. At speed 10 it
  // gains 10 / 300000 a frame, so 30000 frames take it from 0 to the 1 that PopulateRoadChunk
  // waits for.
  if (lifes > 0)
    if (Slider* bar = slider.get()) bar->SetValue(bar->value + speed / kDistanceScale);

  SceneObject* line = Finish.get();
  if (line && line->activeInHierarchy() && line->position().x < 0 && !complete) {
    // The line stays left of 0 in later frames too; the flag makes CompleteGame start only once.
    complete = true;
    StartRoutine(CompleteGame());
    if (Car* car = playerCar())
      if (Collider2D* c = car->collider()) c->SetEnabled(false);
  }
}

void GameDriver::PopulateRoadChunk() {
  const int count = static_cast<int>(RoadChunks.size());
  // With a single piece the search below for a different index would never end.
  if (count < 2) return;
  SceneObject* previous = RoadChunks[std::clamp(activeChunkID, 0, count - 1)].get();
  int next = activeChunkID;
  while (next == activeChunkID) next = Random::Range(0, count);
  SceneObject* piece = RoadChunks[next].get();
  if (!previous || !piece) return;
  // Measured from the previous piece and not from a fixed x: if that one already stands at -0.3,
  // the new one goes to kPieceLength - 0.3 and no gap opens.
  piece->SetPosition(previous->position() + Vec3{kPieceLength, 0, 0});
  activeChunkID = next;

  SceneObject* line = Finish.get();
  if (!line) return;
  const bool full = progress() >= 1;
  // freeChunks counts the pieces laid since the bar filled. Counting from 0, the first two calls
  // just raise it to 2 and the third puts the line on its piece, as a child, so that it scrolls in
  // with the road.
  if (full && !line->activeSelf() && !complete && freeChunks >= 2) {
    line->SetParent(piece, false);
    line->SetLocalPosition({0, 0, 0});
    line->SetActive(true);
  } else if (line->activeSelf() && complete) {
    // Road pieces are used again, so a line left on its piece would come round a second time.
    line->SetActive(false);
  } else if (full && !line->activeSelf() && !complete) {
    freeChunks = std::min(freeChunks + 1, 2);
  }
}

float GameDriver::ViewLeft() const {
  const Camera* cam = Camera::Main();
  if (!cam) return -12;
  const float aspect = Screen::height() > 0 ? static_cast<float>(Screen::width()) / Screen::height() : 1;
  // orthographicSize is half the height of the view, so times the aspect it is half the width:
  // size 5 on a 2:1 screen with the camera at x = 0 gives -10.
  return cam->gameObject()->position().x - cam->orthographicSize * aspect;
}

Car* GameDriver::NextFreeBot() {
  const int count = static_cast<int>(tempCars.size());
  // A bot whose back has passed this line is out of sight (cars are about 3.4 long).
  const float gone = ViewLeft() - 2;
  // Searches in a ring from spawnedCarIndex and tries each bot at most once: with four bots and
  // index 3 the order is 3, 0, 1, 2. The index stays on the bot returned, and SpawnCarBot steps
  // past it. When all are still in view the result is nullptr and no bot is sent.
  for (int k = 0; k < count; ++k) {
    if (spawnedCarIndex >= count) spawnedCarIndex = 0;
    Car* car = tempCars[spawnedCarIndex].get();
    if (car && (!car->gameObject()->activeSelf() || car->gameObject()->position().x < gone)) return car;
    spawnedCarIndex += 1;
  }
  return nullptr;
}

void GameDriver::SpawnCarBot() {
  if (SpawnPositions.size() < 3) return;
  const int lane = Random::Range(0, 3);
  if (Car* bot = NextFreeBot()) {
    SceneObject* o = bot->gameObject();
    o->SetActive(true);
    if (SceneObject* at = SpawnPositions[lane].get()) o->SetPosition(at->position());
    bot->line = lane;
    bot->SetDrawingOrder(lane + 1);
    // The bot keeps the speed of this moment even if the game's changes later. Setting it also
    // clears the faster fall-back from an earlier hit, just as the next lines restore the
    // collider.
    bot->speed = speed;
    if (Collider2D* c = bot->collider()) c->SetEnabled(true);
    if (AudioSource* audio = bot->audioSource.get()) {
      if (bot->specialService) {
        bot->StartCar();
      } else {
        audio->SetVolume(0);
      }
    }
    spawnedCarIndex += 1;
  }

  SceneObject* token = SpeedUp.get();
  // Sent in about seven of ten tries while no token is out, whether or not a bot was free, and in
  // a lane other than the one drawn for the bot.
  if (token && !token->activeSelf() && Random::Value() > 0.3f) {
    int tokenLane = lane;
    while (tokenLane == lane) tokenLane = Random::Range(0, 3);
    // One move at a time: a move left over from the last token would hide this one.
    Tweens::Kill(token);
    token->SetActive(true);
    if (SceneObject* at = SpawnPositions[tokenLane].get()) token->SetPosition(at->position());
    if (auto* group = token->GetComponent<SortingGroup>()) group->sortingOrder = tokenLane + 1;
    ObjectRef ref(token);
    // The trip takes 180 / speed seconds, 18 at speed 10 and 9 at speed 20, and is fixed at
    // launch. Reaching the end hides the token, which lets a later spawn send it again.
    Tweens::MoveX(token, -30, 10 / speed * 18).SetEase(Ease::Linear).OnComplete([ref] {
      if (SceneObject* t = ref.get()) t->SetActive(false);
    });
  }
}

void GameDriver::Explode(Vec3 pos) {
  ParticleSystem* fx = Explosion.get();
  if (!fx) return;
  fx->gameObject()->SetPosition(pos);
  fx->Play();
}

void GameDriver::SmokeCar(SceneObject* parent) {
  ParticleSystem* fx = Smoke.get();
  if (!fx || !parent) return;
  // There is a single smoke effect, so a new hit takes it away from the car that carried it
  // before.
  fx->gameObject()->SetParent(parent, false);
  fx->gameObject()->SetLocalPosition({1.2f, 0.66f, 0});
  fx->Play();
}

PR_REGISTER_COMPONENT(GameDriver) {
  t.Base<Game>();
  t.Field("Finish", &GameDriver::Finish);
  t.Field("slider", &GameDriver::slider);
  t.Field("CarItemsParent", &GameDriver::CarItemsParent);
  t.Field("RoadChunksParent", &GameDriver::RoadChunksParent);
  t.Field("Cars", &GameDriver::Cars);
  t.Field("Explosion", &GameDriver::Explosion);
  t.Field("Smoke", &GameDriver::Smoke);
  t.Field("Lifes", &GameDriver::Lifes);
  t.Field("SpeedUp", &GameDriver::SpeedUp);
  t.Field("lifes", &GameDriver::lifes);
  t.Field("speed", &GameDriver::speed);
  t.Field("car_speed_k", &GameDriver::car_speed_k);
  t.Field("SpawnPositions", &GameDriver::SpawnPositions);
  t.Field("WaterChunks", &GameDriver::WaterChunks);
  t.Field("CityChunks", &GameDriver::CityChunks);
  t.Op("SelectCar", &GameDriver::SelectCar);
  t.Op("StartGame", &GameDriver::StartGame);
  t.Op("PlayerMove", &GameDriver::PlayerMove);
}

}  // namespace pr
