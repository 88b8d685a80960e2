/*
 * Lets code drive a 2D body whether or not Box2D holds one for it yet. Velocities, impulses and
 * forces go straight to the Box2D body when the handle leads to one; until then they wait in the
 * component's own members. The handle points to a record owned by the physics world. The
 * constructor also enters the component's id in a shared registry, from which CollectAll gathers
 * the live bodies.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>

#include <box2d/box2d.h>

#include "platform/physics/physics_world.h"

namespace pr {

namespace {
std::vector<ComponentId>& Registry() {
  static std::vector<ComponentId> ids;
  return ids;
}

b2Body* BodyOf(void* handle) { return handle ? static_cast<PhysicsBodyRecord*>(handle)->body : nullptr; }
}  // namespace

RigidBody2D::RigidBody2D() { Registry().push_back(id()); }

RigidBody2D::~RigidBody2D() {
  auto& ids = Registry();
  // The remaining ids keep their order, so CollectAll still yields creation order.
  ids.erase(std::remove(ids.begin(), ids.end(), id()), ids.end());
  // The record can outlive this component, so its owner pointer must not be left dangling.
  if (handle_) static_cast<PhysicsBodyRecord*>(handle_)->owner = nullptr;
}

// Appends to out without clearing it; ids that no longer resolve, or whose component is marked
// destroyed, are skipped.
void RigidBody2D::CollectAll(std::vector<RigidBody2D*>& out) {
  for (ComponentId id : Registry())
    if (Component* c = ComponentTable().Get(id))
      if (!c->destroyed()) out.push_back(static_cast<RigidBody2D*>(c));
}

void RigidBody2D::SetBodyType(BodyType type) {
  bodyType = type;
  if (b2Body* b = BodyOf(handle_)) PhysicsWorld::ApplyType(*this, *b);
}

Vec2 RigidBody2D::Velocity() const {
  if (b2Body* b = BodyOf(handle_)) return {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
  return velocity_;
}

void RigidBody2D::SetVelocity(Vec2 v) {
  velocity_ = v;
  if (b2Body* b = BodyOf(handle_)) {
    b->SetLinearVelocity({v.x, v.y});
    // Writing zero leaves a sleeping body asleep.
    if (v.x != 0 || v.y != 0) b->SetAwake(true);
  }
}

float RigidBody2D::AngularVelocity() const {
  // Box2D works in radians, this interface in degrees: pi radians per second reads as 180.
  if (b2Body* b = BodyOf(handle_)) return b->GetAngularVelocity() * kRad2Deg;
  return angularVelocity_;
}

void RigidBody2D::SetAngularVelocity(float degreesPerSecond) {
  angularVelocity_ = degreesPerSecond;
  if (b2Body* b = BodyOf(handle_)) {
    b->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    if (degreesPerSecond != 0) b->SetAwake(true);
  }
}

// Without a body, impulses add up: (1, 0) then (2, 0) leaves (3, 0) pending.
void RigidBody2D::AddImpulse(Vec2 impulse) {
  if (b2Body* b = BodyOf(handle_))
    b->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
  else
    pendingImpulse_ += impulse;
}

void RigidBody2D::AddForce(Vec2 force) {
  if (b2Body* b = BodyOf(handle_))
    b->ApplyForceToCenter({force.x, force.y}, true);
  else
    pendingForce_ += force;
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_ENUM(BodyType) {
  t.Value("Dynamic", BodyType::Dynamic);
  t.Value("Kinematic", BodyType::Kinematic);
  t.Value("Static", BodyType::Static);
}

PR_REGISTER_COMPONENT(RigidBody2D) {
  t.Field("bodyType", &RigidBody2D::bodyType);
  t.Field("gravityScale", &RigidBody2D::gravityScale);
  t.Field("mass", &RigidBody2D::mass);
  t.Field("linearDamping", &RigidBody2D::linearDamping);
  t.Field("angularDamping", &RigidBody2D::angularDamping);
  t.Field("fixedRotation", &RigidBody2D::fixedRotation);
  t.Field("friction", &RigidBody2D::friction);
  t.Field("bounciness", &RigidBody2D::bounciness);
  t.Field("simulated", &RigidBody2D::simulated);
}

}  // namespace pr
