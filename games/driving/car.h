#pragma once
// One car of the driving game, the child's or a bot. Bots drift left at a share of the
// speed they were sent at (the child's car overtakes them); the child's car glides to its
// lane. Each car draws in its lane's order (lower lanes in front) through its sorting group,
// and reacts to what its trigger meets: the speed-up token, or another car.
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/timing/tween.h"

namespace pr {

class AudioSource;
class Collider2D;
class SpriteRenderer;

class Car : public Component, public ContactHandler2D {
 public:
  bool isPlayer = false;
  ObjectRef Body;
  std::vector<ObjectRef> Wheels;
  std::vector<Ref<SpriteRenderer>> OtherSprites;
  int line = 0;
  float speed = 0;
  float vertical_speed = 5;
  bool specialService = false;
  Ref<AudioSource> audioSource;

  static constexpr float kLaneStep = 2;  // lane n lies at world y = -2 n
  // Left of this a bot is out of sight on the widest screens (world x).
  static constexpr float kSilentX = -15;
  static float LaneY(int lane) { return -kLaneStep * static_cast<float>(lane); }

  void Start() override;
  void Update() override;

  // Plays the car's own sound at the sound service's volume.
  void StartCar();
  // One lane up (-1) or down (+1), kept within the three lanes.
  void ChangeLine(int delta);
  // The last life is gone: the car fades away and can hit nothing more.
  void LifesEnd();
  // Draws in front of cars of the lanes above: order lane + 1.
  void SetDrawingOrder(int order);
  int drawingOrder() const;
  Collider2D* collider() const;
  // Whether LifesEnd has run.
  bool faded() const { return faded_; }

  void OnTriggerEnter2D(Collider2D& other) override;

 private:
  void StartFlashing();

  TweenRef lineTween_;
  TweenRef shake_;
  bool faded_ = false;
};

}  // namespace pr
