#pragma once
// Inside the physics system: the Box2D world and what it keeps for each body and collider.
// Only physics.cpp and rigid_body.cpp include this (it brings in Box2D).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <box2d/box2d.h>

#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"

namespace pr {

inline uint64_t IdKey(ComponentId id) { return (uint64_t(id.index) << 32) | id.generation; }

// A Box2D body: either a RigidBody2D's, or the static body of one collider without a body.
struct PhysicsBodyRecord {
  RigidBody2D* owner = nullptr;  // null for a static collider's body, or once the owner is gone
  ComponentId ownerId;
  b2Body* body = nullptr;
  b2Vec2 writtenPos{0, 0};  // the pose last read from or written to the object
  float writtenAngle = 0;
  b2Vec2 prevPos{0, 0};  // the pose at the end of the previous step (for trigger sweeps)
  float prevAngle = 0;
  bool massDirty = true;
  bool seen = false;
};

// One collider's part in the world: its fixtures on its body, and what they were made from.
struct PhysicsColliderRecord {
  ComponentId collider;
  uint64_t bodyKey = 0;  // key of its body record
  std::vector<b2Fixture*> fixtures;
  std::vector<float> shapeKey;  // everything the fixtures were made from
  bool trigger = false;
  uint32_t category = 1, mask = 0xFFFFFFFFu;
  bool seen = false;
};

class PhysicsWorld : public b2ContactListener, public b2ContactFilter {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  b2World& world() { return world_; }

  // Brings the Box2D world in line with the scene: bodies, fixtures, poses, fields.
  void Sync();
  // One fixed step, its trigger pass, and the buffered events.
  void Step(float dt);
  // Dynamic bodies' poses back to their objects.
  void WriteBack();
  // Delivers the buffered events in order, then forgets them.
  void Deliver();
  // Takes everything out (exits buffered for what stays alive).
  void Clear();
  bool empty() const { return bodies_.empty() && colliders_.empty(); }

  static void ApplyType(const RigidBody2D& rb, b2Body& body);

  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  // Solid contacts only (triggers are found by TriggerPass), through the 32-bit filter.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

 private:
  enum class EventKind { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };
  struct Event {
    EventKind kind;
    ComponentId a, b;  // colliders
    Vec2 relativeVelocity;  // b's minus a's
    Vec2 point, normal;     // normal from a towards b
  };
  using Pair = std::pair<uint64_t, uint64_t>;  // collider keys, smaller first

  PhysicsBodyRecord& BodyFor(RigidBody2D* rb, SceneObject* staticObject, uint64_t key);
  void RemoveCollider(uint64_t key);
  void RemoveBody(uint64_t key);
  void MakeFixtures(PhysicsColliderRecord& rec, PhysicsBodyRecord& body, float friction,
                    float bounciness);
  void TriggerPass();
  void EndPairsOf(uint64_t colliderKey);
  static Pair MakePair(uint64_t a, uint64_t b) { return a < b ? Pair{a, b} : Pair{b, a}; }

  b2World world_;
  std::map<uint64_t, std::unique_ptr<PhysicsBodyRecord>> bodies_;  // by owner or collider key
  std::map<uint64_t, PhysicsColliderRecord> colliders_;
  std::set<Pair> triggerPairs_;                   // overlapping now
  std::map<Pair, int> touching_;                  // solid contacts per collider pair
  std::map<uint64_t, ComponentId> idOf_;          // collider key to its id
  std::vector<Event> events_;
  std::vector<float> scratchKey_;
};

}  // namespace pr
