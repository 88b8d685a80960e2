// The driving game played on its real scene, headless at 1/60 s frames: the car choice, the
// speed and lives rules, lanes, tokens, crashes, the finish and a child's bad input.
#include "games/driving/game_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sound_controller.h"
#include "framework/back_button.h"
#include "games/driving/car.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/particles.h"
#include "platform/render/sprite.h"
#include "platform/timing/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/rect_transform.h"
#include "tests/game_fixture.h"

namespace pr {
namespace {

class DrivingTest : public test::GameFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(Open()); }

  ::testing::AssertionResult Open(uint64_t seed = 1) {
    ::testing::AssertionResult started = Start({.scene = "driving", .seed = seed});
    if (!started) return started;
    Frames(1);
    game = GameDriver::instance;
    if (!game) return ::testing::AssertionFailure() << "no driving game in the scene";
    return ::testing::AssertionSuccess();
  }
  SceneObject* Choice(int i) const { return game->CarItemsParent->gameObject()->GetChild(i); }
  // Waits for the choice's buttons to grow in, then taps car `i`.
  void ChooseCar(int i) {
    ASSERT_TRUE(RunUntil([&] { return Choice(i)->localScale().x > 0.99f; }, "the car buttons", 2));
    Tap(Choice(i));
    ASSERT_NE(game->playerCar(), nullptr);
  }
  // Drives with the car in place; the speed's tweens and the car's glide settle. Without
  // `traffic` no bot is sent (the token still is), so nothing crashes unless a test says so.
  void Drive(bool traffic = false) {
    ChooseCar(0);
    car = game->playerCar();
    bots = game->tempCars;
    if (!traffic) game->tempCars.clear();
    Run(1.2);
  }
  // A flick across the middle of the screen, up (+1) or down (-1).
  void Swipe(float up, int finger = 0) {
    const Vec2 c{160, 90}, d{0, up};
    Press(c - d * 40, finger);
    for (int i = 1; i <= 4; ++i) {
      MoveTo(c - d * 40 + d * (20.0f * i), finger);
      Frames(1);
    }
    Release(c + d * 40, finger);
    Frames(1);
  }
  Collider2D& TokenCollider() const { return *game->SpeedUp->GetComponent<Collider2D>(); }
  // A bot placed where it meets nothing yet, so a test can hand its collider to a car.
  Car* AnyBot() const { return bots.at(0).get(); }
  // Sends bots (and sometimes the token) until the token is out.
  void SendToken() {
    for (int i = 0; i < 50 && !game->SpeedUp->activeSelf(); ++i) game->SpawnCarBot();
    ASSERT_TRUE(game->SpeedUp->activeSelf());
  }
  float Alpha(SceneObject* o) const { return o->GetComponent<SpriteRenderer>()->GetColor().a; }

  GameDriver* game = nullptr;
  Car* car = nullptr;
  std::vector<Ref<Car>> bots;
};

TEST_F(DrivingTest, TheChoiceOpensOverAStillRoad) {
  EXPECT_EQ(game->state, Game::State::Animation);
  EXPECT_GE(game->Cars.size(), 4u);
  ASSERT_EQ(game->CarItemsParent->gameObject()->childCount(), game->Cars.size());
  int special = 0;
  for (const Ref<Car>& c : game->Cars) {
    EXPECT_FALSE(c->gameObject()->activeSelf());
    special += c->specialService ? 1 : 0;
  }
  EXPECT_GE(special, 2);  // whichever car is chosen, a siren drives among the others
  EXPECT_FALSE(Shown("Lifes"));
  EXPECT_FALSE(Shown("Distance"));
  EXPECT_GE(game->RoadChunks.size(), 2u);
  const float road = Find("Road")->position().x;
  Run(1);
  EXPECT_EQ(Find("Road")->position().x, road);
  // Swipes before a car is chosen do nothing.
  Swipe(1);
  Swipe(-1);
  EXPECT_EQ(game->playerCar(), nullptr);
}

TEST_F(DrivingTest, ChoosingACarStartsTheDrive) {
  ChooseCar(2);
  Car* chosen = game->Cars[2].get();
  EXPECT_TRUE(chosen->isPlayer);
  EXPECT_EQ(game->player.get(), chosen->gameObject());
  EXPECT_EQ(game->tempCars.size(), game->Cars.size() - 1);
  EXPECT_EQ(game->state, Game::State::Playing);
  EXPECT_EQ(PlayCount("start_engine"), 1);
  EXPECT_TRUE(chosen->audioSource->isPlaying());
  EXPECT_TRUE(Shown("Lifes"));
  EXPECT_TRUE(Shown("Distance"));
  // A second button in the same moment changes nothing.
  CanvasGroup* group = game->CarItemsParent->GetComponent<CanvasGroup>();
  EXPECT_FALSE(group->interactable);
  game->SelectCar(4);
  EXPECT_FALSE(game->Cars[4]->isPlayer);
  EXPECT_EQ(game->player.get(), chosen->gameObject());
  Run(1.2);
  EXPECT_NEAR(Choice(2)->GetComponent<CanvasGroup>()->alpha, 0, 1e-3);
  EXPECT_NEAR(Choice(0)->localScale().x, 0, 1e-3);
  const float road = Find("Road")->position().x;
  Run(0.5);
  EXPECT_LT(Find("Road")->position().x, road);
}

TEST_F(DrivingTest, SpeedPitchAndPlace) {
  Drive();
  EXPECT_FLOAT_EQ(game->speed, 7);
  AudioSource* music = SoundController::Instance()->musicSource.get();
  EXPECT_NEAR(music->pitch(), 0.9f, 1e-4);
  EXPECT_NEAR(car->audioSource->pitch(), 0.9f, 1e-4);
  EXPECT_NEAR(car->gameObject()->position().x, -4.5f, 1e-3);
  for (int i = 0; i < 3; ++i) car->OnTriggerEnter2D(TokenCollider());
  EXPECT_FLOAT_EQ(game->speed, 10);
  EXPECT_EQ(PlayCount("speed_up"), 3);
  // A crash from 10 gives 10, and from 12 too (the fraction stays).
  car->OnTriggerEnter2D(*AnyBot()->collider());
  EXPECT_FLOAT_EQ(game->speed, 10);
  game->UpdateSpeed(2);
  car->OnTriggerEnter2D(*AnyBot()->collider());
  EXPECT_FLOAT_EQ(game->speed, 10);
  game->speed = 12.25f;
  game->UpdateLifes(-1);
  EXPECT_FLOAT_EQ(game->speed, 10.25f);
  // Faster cars sit farther right, up to x = 0.
  struct Case { float speed, x; };
  for (const Case& c : {Case{7, -4.5f}, Case{10, -4.5f}, Case{16, -2.5f}, Case{23.5f, 0}, Case{40, 0}})
    EXPECT_NEAR(GameDriver::PlayerXFor(c.speed), c.x, 1e-4) << c.speed;
  game->speed = 22.5f;
  game->UpdateSpeed(1);
  Run(1.1);
  EXPECT_NEAR(car->gameObject()->position().x, 0, 1e-3);
}

TEST_F(DrivingTest, HeartsShowTheLivesLeft) {
  Drive();
  SceneObject* row = Find("Lifes");
  auto lit = [&] {
    int n = 0;
    for (size_t i = 0; i < row->childCount(); ++i) n += row->GetChild(i)->activeSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(lit(), game->lifes);
  for (int lives : {3, 5, 1, 0}) {
    game->UpdateLifes(lives - game->lifes);
    EXPECT_EQ(lit(), lives) << lives;
    for (size_t i = 0; i < row->childCount(); ++i)
      EXPECT_EQ(row->GetChild(i)->activeSelf(), static_cast<int>(i) < lives) << i;
  }
  game->UpdateLifes(9);
  EXPECT_EQ(game->lifes, GameDriver::kMaxLifes);
}

TEST_F(DrivingTest, TheLastCrashEndsTheRun) {
  Drive();
  game->UpdateLifes(1 - game->lifes);
  ClearSounds();
  RectTransform* restart = game->ButtonRestart.get();
  const Vec2 hidden = restart->anchoredPosition;
  car->OnTriggerEnter2D(*AnyBot()->collider());
  EXPECT_EQ(game->lifes, 0);
  EXPECT_EQ(PlayCount("cars_crash"), 1);
  EXPECT_TRUE(game->Explosion->isPlaying());
  EXPECT_FALSE(car->collider()->enabled());
  EXPECT_EQ(PlayCount("lifes_end"), 0);
  Run(0.6);
  EXPECT_EQ(PlayCount("lifes_end"), 1);
  EXPECT_NEAR(SoundController::Instance()->musicSource->volume(), 0, 1e-3);
  EXPECT_GT(Alpha(car->Body.get()), 0.05f);
  Run(1.6);
  EXPECT_NEAR(Alpha(car->Body.get()), 0, 1e-3);
  for (const ObjectRef& wheel : car->Wheels) EXPECT_NEAR(Alpha(wheel.get()), 0, 1e-3);
  EXPECT_NE(restart->anchoredPosition.x, hidden.x);
  // The road goes on; the bar stands still; swipes move nothing; no celebration.
  const float bar = game->progress();
  const int lane = car->line;
  Swipe(lane == 0 ? -1 : 1);
  Run(1);
  EXPECT_EQ(car->line, lane);
  EXPECT_FLOAT_EQ(game->progress(), bar);
  EXPECT_FALSE(Celebrating());
  // The restart button starts the game afresh.
  Tap(restart->gameObject());
  ASSERT_TRUE(RunUntil([&] { return GameDriver::instance && GameDriver::instance != game &&
                                    GameDriver::instance->state == Game::State::Animation; },
                       "the game to restart", 4));
}

TEST_F(DrivingTest, LanesStopAtTheEdgesAndSortOnTheWay) {
  Drive();
  ASSERT_EQ(car->line, 1);
  EXPECT_EQ(car->drawingOrder(), 2);
  Swipe(1);
  EXPECT_EQ(car->line, 0);
  // Going up it keeps its front place for a second while it crosses.
  EXPECT_EQ(car->drawingOrder(), 2);
  Run(1.1);
  EXPECT_EQ(car->drawingOrder(), 1);
  EXPECT_NEAR(car->gameObject()->position().y, 0, 0.01f);
  Swipe(1);
  Run(0.5);
  EXPECT_EQ(car->line, 0);
  // Going down it comes to the front at once.
  Swipe(-1);
  EXPECT_EQ(car->line, 1);
  EXPECT_EQ(car->drawingOrder(), 2);
  Swipe(-1);
  Swipe(-1);
  EXPECT_EQ(car->line, 2);
  EXPECT_EQ(car->drawingOrder(), 3);
  Run(1.5);
  EXPECT_NEAR(car->gameObject()->position().y, -4, 0.01f);
  // The keys do the same.
  app().input().KeyDown(static_cast<Key>('w'));
  Frames(1);
  app().input().KeyUp(static_cast<Key>('w'));
  Frames(1);
  EXPECT_EQ(car->line, 1);
}

TEST_F(DrivingTest, ATokenIsCaughtOnceAndItsMoveEndsWithIt) {
  Drive();
  SendToken();
  SceneObject* token = game->SpeedUp.get();
  car->OnTriggerEnter2D(TokenCollider());
  EXPECT_FALSE(token->activeSelf());
  EXPECT_FALSE(Tweens::IsTweening(token));
  // The next token flies its whole way (in a lane the car keeps out of): no move left over
  // from the first hides it early.
  Run(3);
  SendToken();
  const Vec3 at = token->position();
  token->SetPosition({at.x, Car::LaneY((car->line + 1) % 3), at.z});
  float lastX = at.x;
  ASSERT_TRUE(RunUntil([&] {
    if (!token->activeSelf()) return true;
    lastX = token->position().x;
    return false;
  }, "the token's flight", 10 / game->speed * 18 + 1));
  EXPECT_LT(lastX, -29);
  // Bots pass tokens by.
  SendToken();
  AnyBot()->OnTriggerEnter2D(TokenCollider());
  EXPECT_TRUE(token->activeSelf());
}

TEST_F(DrivingTest, AHitBotSmokesFallsBackAndCannotHitAgain) {
  Drive(true);
  game->UpdateLifes(3 - game->lifes);
  // A bot right in front of the car in its lane: the physics brings them together.
  game->SpawnCarBot();
  Car* bot = nullptr;
  for (const Ref<Car>& c : game->tempCars)
    if (c->gameObject()->activeSelf()) bot = c.get();
  ASSERT_NE(bot, nullptr);
  bot->gameObject()->SetPosition(car->gameObject()->position() + Vec3{3.5f, 0, 0});
  bot->line = car->line;
  const float sent = bot->speed;
  ASSERT_TRUE(RunUntil([&] { return game->lifes == 2; }, "a crash", 4));
  Frames(1);
  EXPECT_EQ(PlayCount("cars_crash"), 1);
  EXPECT_FALSE(bot->collider()->enabled());
  EXPECT_GT(bot->speed, sent * 1.25f);
  EXPECT_EQ(game->Smoke->gameObject()->parent(), bot->gameObject());
  EXPECT_TRUE(game->Smoke->isPlaying());
  // It falls back through the car without a second crash.
  Run(3);
  EXPECT_EQ(game->lifes, 2);
  EXPECT_EQ(PlayCount("cars_crash"), 1);
}

TEST_F(DrivingTest, ASirenSoundsWhileItsCarComesByAndThenStops) {
  ChooseCar(0);
  Car* special = nullptr;
  for (const Ref<Car>& c : game->tempCars)
    if (c->specialService) special = c.get();
  ASSERT_NE(special, nullptr);
  // The only bot sent.
  game->tempCars = {special};
  game->spawnedCarIndex = 0;
  game->SpawnCarBot();
  ASSERT_TRUE(special->gameObject()->activeSelf());
  EXPECT_TRUE(special->audioSource->isPlaying());
  special->collider()->SetEnabled(false);  // it drives through
  special->gameObject()->SetPosition({Car::kSilentX + 0.5f, special->gameObject()->position().y, 0});
  Run(0.2);
  EXPECT_TRUE(special->audioSource->isPlaying());
  Run(1);
  EXPECT_FALSE(special->audioSource->isPlaying());
}

TEST_F(DrivingTest, ABotInViewIsNeverPulledBack) {
  Drive(true);
  std::vector<Vec3> before;
  for (int i = 0; i < 40; ++i) {
    before.clear();
    for (const Ref<Car>& c : game->tempCars) before.push_back(c->gameObject()->position());
    game->SpawnCarBot();
    for (size_t k = 0; k < game->tempCars.size(); ++k) {
      SceneObject* o = game->tempCars[k]->gameObject();
      // A bot that jumped back to a spawn point was out of sight (or never sent).
      if (o->position().x != before[k].x && before[k].x < 13.9f) EXPECT_LT(before[k].x, -12) << i;
    }
    Run(0.2);
  }
}

TEST_F(DrivingTest, AFullBarClearsTheRoadAndTheFinishEndsIt) {
  Drive(true);
  game->UpdateLifes(5 - game->lifes);
  game->slider->SetValue(0.9999f);
  ASSERT_TRUE(RunUntil([&] { return game->progress() >= 1; }, "a full bar", 2));
  // From here on no bot and no token is sent.
  std::vector<bool> active;
  for (const Ref<Car>& c : game->tempCars) active.push_back(c->gameObject()->activeSelf());
  int pieces = 0;
  int last = game->activeChunkID;
  ASSERT_TRUE(RunUntil([&] {
    if (game->activeChunkID != last) {
      last = game->activeChunkID;
      pieces += 1;
    }
    return game->Finish->activeSelf();
  }, "the finish line", 20));
  EXPECT_EQ(pieces, 3);  // two empty pieces, and the third carries the line
  EXPECT_EQ(game->Finish->parent(), game->RoadChunks[game->activeChunkID].get());
  for (size_t k = 0; k < game->tempCars.size(); ++k)
    if (!active[k]) EXPECT_FALSE(game->tempCars[k]->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return game->complete; }, "the finish passed", 10));
  EXPECT_LT(game->Finish->position().x, 0);
  EXPECT_FALSE(car->collider()->enabled());
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 2));
  // The passed line does not come by again; swipes now do nothing.
  ASSERT_TRUE(RunUntil([&] { return !game->Finish->activeSelf(); }, "the line gone", 10));
  const int lane = car->line;
  Swipe(lane == 0 ? -1 : 1);
  EXPECT_EQ(car->line, lane);
  ASSERT_TRUE(RunUntil([&] { return PlayCount("complete_game") == 1; }, "the fanfare", 2));
}

TEST_F(DrivingTest, BadInputNeverLosesTheCar) {
  Drive();
  game->UpdateLifes(5 - game->lifes);
  // Swipes at every moment, with two fingers now and then, through crashes.
  for (int i = 0; i < 60; ++i) {
    const float dir = (i * 7 % 5) < 2 ? 1.0f : -1.0f;
    if (i % 9 == 4) {
      Press({100, 90}, 0);
      Press({220, 90}, 1);
      MoveTo({60, 130}, 0);
      MoveTo({260, 40}, 1);
      Release({60, 130}, 0);
      Release({260, 40}, 1);
    } else {
      Swipe(dir);
    }
    if (i % 25 == 0) car->OnTriggerEnter2D(*AnyBot()->collider());
    const Vec3 p = car->gameObject()->position();
    ASSERT_GE(car->line, 0);
    ASSERT_LE(car->line, 2);
    ASSERT_GE(p.y, -4.01f);
    ASSERT_LE(p.y, 0.01f);
    ASSERT_GE(p.x, -4.51f);
    ASSERT_LE(p.x, 0.01f);
  }
  EXPECT_GT(game->lifes, 0);
  // Back during the drive leaves for the menu.
  Tap("BackButton");
  if (BackButton::NeedConfirm) Tap("BackButton");
  ASSERT_TRUE(RunUntil([&] { return engine().activeScene() && engine().activeScene()->name() == "menu"; },
                       "the menu", 5));
}

TEST_F(DrivingTest, BackDuringTheCelebrationLeaves) {
  Drive();
  game->slider->SetValue(1);
  ASSERT_TRUE(RunUntil([&] { return Celebrating(); }, "the celebration", 25));
  Swipe(1);
  Swipe(-1);
  Tap("BackButton");
  if (BackButton::NeedConfirm) Tap("BackButton");
  ASSERT_TRUE(RunUntil([&] { return engine().activeScene() && engine().activeScene()->name() == "menu"; },
                       "the menu", 5));
}

}  // namespace
}  // namespace pr
