#pragma once
// The 2D physics system: a fixed step of 1/60 s of scaled game time on Box2D, independent of
// the frame rate (an accumulator, at most 5 steps a frame), run in the engine's Physics stage
// (after tweens, before late updates). With the same seed and input a run is the same.
//
// Events. Collisions (two solid colliders touching) and triggers (a collider marked
// `isTrigger` overlapping any other, whatever the body types, bodiless colliders and objects
// moved by code included) are buffered during the step and delivered after it to every
// ContactHandler2D on the collider's object and, when different, on its body's object, for
// both sides. A fast object passing a trigger within one step gets one enter and one exit.
// Disabling a collider or its object, or SetSimulated(false), ends its touches with exit
// events; a destroyed collider's touches end silently (there is no object left to name). A
// handler may destroy, disable, move or re-type objects; an object destroyed before delivery
// gets nothing. Objects moved by code jump: only motion made by the step itself (velocities,
// gravity) is swept for triggers, so a piece moved back to the start of a road never brushes
// what it jumps over.
#include <memory>

#include "platform/base/math.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace pr {

struct Collision2D {
  Collider2D* collider = nullptr;  // the receiver's collider
  Collider2D* otherCollider = nullptr;
  Vec2 relativeVelocity;  // the other's velocity minus the receiver's, at first touch
  float relativeSpeed = 0;
  Vec2 point;   // a contact point
  Vec2 normal;  // from the receiver towards the other
};

// Implemented by components (next to Component) that want physics events on their object.
class ContactHandler2D {
 public:
  virtual ~ContactHandler2D() = default;
  virtual void OnTriggerEnter2D(Collider2D& other) {}
  virtual void OnTriggerExit2D(Collider2D& other) {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
};

// Scene data: one per scene, optional.
class Physics2DSettings : public Component {
 public:
  Vec2 gravity{0, -9.81f};
  void Awake() override;
};

class PhysicsWorld;

class PhysicsSystem : public System {
 public:
  static constexpr float kStep = 1.0f / 60.0f;
  static constexpr int kMaxStepsPerFrame = 5;

  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;

  void Physics(Engine&) override;

  // The system of an engine, or nullptr when it has none.
  static PhysicsSystem* Of(Engine& engine);

  Vec2 gravity() const;
  void SetGravity(Vec2 g);
  // Steps taken since the system was made (for tests and benchmarks).
  long steps() const { return steps_; }

 private:
  Engine& engine_;
  std::unique_ptr<PhysicsWorld> world_;
  float accumulator_ = 0;
  long steps_ = 0;
};

namespace physics2d {
Vec2 Gravity(Engine& engine);
void SetGravity(Engine& engine, Vec2 g);
}  // namespace physics2d

}  // namespace pr
