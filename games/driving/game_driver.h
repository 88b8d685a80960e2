#pragma once
// The driving game: the child picks a car and drives it along a three-lane road that scrolls
// from right to left, swiping between lanes to pass slower cars and to catch speed-up tokens.
// A crash costs a life and brings the speed back to 10; the bar fills with the distance
// driven, then two empty road pieces come by and the third carries the finish line, whose
// passing starts the celebration. Losing the last life fades the car away and brings the
// restart button. The speed sets the scroll, where the car sits on screen (faster is farther
// right) and the pitch of the music and of the engine.
#include <string>
#include <vector>

#include "framework/game.h"
#include "platform/core/object.h"

namespace pr {

class Car;
class ParticleSystem;
class RectTransform;
class Slider;

class GameDriver : public Game {
 public:
  static inline GameDriver* instance = nullptr;
  static constexpr float kPieceLength = 30;
  static constexpr float kMinSpeed = 7;
  static constexpr int kMaxLifes = 5;
  static constexpr float kPlayerLeftX = -4.5f;

  ObjectRef Finish;
  Ref<Slider> slider;
  Ref<RectTransform> CarItemsParent;
  ObjectRef RoadChunksParent;
  std::vector<Ref<Car>> Cars;
  std::vector<Ref<Car>> tempCars;
  Ref<ParticleSystem> Explosion;
  Ref<ParticleSystem> Smoke;
  ObjectRef Lifes;
  ObjectRef SpeedUp;
  int activeChunkID = 0;
  int lifes = 1;
  float speed = 1;
  float car_speed_k = 0.2f;
  std::vector<ObjectRef> SpawnPositions;
  std::vector<ObjectRef> RoadChunks;
  std::vector<ObjectRef> WaterChunks;
  std::vector<ObjectRef> CityChunks;
  int spawnedCarIndex = 0;
  ObjectRef player;
  bool complete = false;
  int freeChunks = 0;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void SelectCar(int id);
  void StartGame();
  // "up" moves the child's car one lane up, anything else one lane down.
  void PlayerMove(const std::string& direction);
  void PopulateRoadChunk();
  void SpawnCarBot();
  void Explode(Vec3 pos);
  void SmokeCar(SceneObject* parent);
  void UpdateSpeed(int delta);
  void UpdateLifes(int delta);

  // The child's car, or nullptr before the choice.
  Car* playerCar() const;
  // The bar's value, 0 before it exists.
  float progress() const;
  // Driving has started and the car is still in the race (lives left, finish not passed).
  bool driving() const;
  // The x where the child's car sits at this speed: -4.5 at 10 and below, 0 at 23.5 and above.
  static float PlayerXFor(float speed);
  // The music's pitch at this speed.
  static float PitchFor(float speed);

 private:
  // The bot to send next: the one in turn, or the next after it that has left the road
  // behind (a bot still in view is never pulled back to the start); nullptr when none has.
  Car* NextFreeBot();
  // The left edge of the camera's view, world x.
  float ViewLeft() const;
  Routine LifesOut();

  bool carChosen_ = false;
  TweenRef playerMove_;
};

}  // namespace pr
