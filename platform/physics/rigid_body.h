#pragma once
// 2D rigid bodies on Box2D. A body owns the enabled colliders (collider.h) on its own object
// and on descendants without a body of their own; colliders with no body above them are
// static, in an engine that has at least one body (scenes without bodies pay nothing).
//
// Objects moved by code (positions set, tweens, a moving parent) carry their body along before
// the next step, so kinematic and static bodies move with their objects. Dynamic bodies write
// their position and rotation back to the object after each step. Shapes follow the object's
// world scale and are re-made when it or a collider's fields change.
//
// The fields are read every frame before the step, so setting them by code works as well as
// the setters; the setters also apply at once to a body that exists.
#include "platform/base/math.h"
#include "platform/core/object.h"

namespace pr {

enum class BodyType { Dynamic, Kinematic, Static };

class RigidBody2D : public Component {
 public:
  RigidBody2D();
  ~RigidBody2D() override;

  BodyType bodyType = BodyType::Dynamic;
  float gravityScale = 1;
  float mass = 1;  // dynamic bodies: total mass (density follows from the shapes' area)
  float linearDamping = 0;
  float angularDamping = 0.05f;
  bool fixedRotation = false;
  float friction = 0.4f;  // of every collider of the body
  float bounciness = 0;   // restitution, 0..1
  bool simulated = true;  // false: no part in the physics at all (no contacts, no triggers)

  BodyType Type() const { return bodyType; }
  void SetBodyType(BodyType type);
  // World units per second.
  Vec2 Velocity() const;
  void SetVelocity(Vec2 v);
  float AngularVelocity() const;  // degrees per second, counter-clockwise
  void SetAngularVelocity(float degreesPerSecond);
  void AddImpulse(Vec2 impulse);
  void AddForce(Vec2 force);
  bool Simulated() const { return simulated; }
  void SetSimulated(bool on) { simulated = on; }

  // Every body that exists, in creation order.
  static void CollectAll(std::vector<RigidBody2D*>& out);

 private:
  friend class PhysicsWorld;
  // What the world keeps for this body between frames (owned by the world).
  void* handle_ = nullptr;
  Vec2 velocity_;  // wanted before the body exists, or read back after a step
  float angularVelocity_ = 0;
  Vec2 pendingImpulse_, pendingForce_;
};

}  // namespace pr
