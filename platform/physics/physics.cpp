/*
 * Runs a Box2D world for an engine and keeps it matched to the scene's rigid bodies and colliders.
 * Once a fixed step is due, Physics calls Sync, then Step as often as needed, then WriteBack and
 * Deliver. Sync makes, updates and removes Box2D bodies and fixtures, the steps queue contact and
 * trigger events, WriteBack copies the new poses to the objects, and Deliver calls the handlers
 * last, when no step is running. Records keyed by component id link both sides and remember the
 * last pose and shape, which is how changes are noticed.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/base/log.h"
#include "platform/physics/physics_world.h"

namespace pr {

namespace {

// Maps each engine to its system. The pointers are not owned: the PhysicsSystem constructor enters
// them and its destructor takes them out.
std::map<Engine*, PhysicsSystem*>& Systems() {
  static std::map<Engine*, PhysicsSystem*> systems;
  return systems;
}

template <class T>
T* Resolve(ComponentId id) {
  // The cast is unchecked, so T must be a type the id is known to have; here the ids come from
  // collider records or from handler components.
  Component* c = ComponentTable().Get(id);
  return c && !c->destroyed() ? static_cast<T*>(c) : nullptr;
}

// The body a collider belongs to: the first RigidBody2D on its object or above it.
RigidBody2D* OwnerBody(const Collider2D& c) {
  for (SceneObject* o = c.gameObject(); o; o = o->parent())
    if (RigidBody2D* rb = o->GetComponent<RigidBody2D>()) return rb;
  return nullptr;
}

b2Vec2 PosOf(const SceneObject& o) {
  const Vec3 p = o.position();
  return {p.x, p.y};
}

constexpr float kCircle = 1, kPolygon = 2;  // the first entry of a shape key
// After the head a circle stores centre x, y and radius, and a polygon stores x, y pairs, so a
// circle's key has 7 entries and a box's has 12.
constexpr size_t kKeyHead = 4;  // kind, trigger, friction, bounciness

// The convex hull of the points, counter-clockwise, without points closer than Box2D welds.
std::vector<b2Vec2> Hull(std::vector<b2Vec2> p) {
  std::sort(p.begin(), p.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (p.size() < 3) return {};
  auto cross = [](b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<b2Vec2> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The closing point repeats the first one and is dropped.
  h.resize(k > 0 ? k - 1 : 0);
  std::vector<b2Vec2> out;
  const float weld = 4 * b2_linearSlop;
  // Each point is compared with the last one kept, not with its direct neighbour, so a run of tiny
  // edges cannot slip through one by one.
  for (b2Vec2 v : h)
    if (out.empty() || b2DistanceSquared(out.back(), v) > weld * weld) out.push_back(v);
  while (out.size() >= 2 && b2DistanceSquared(out.front(), out.back()) <= weld * weld) out.pop_back();
  if (out.size() < 3) return {};
  float area = 0;
  for (size_t i = 0; i < out.size(); ++i) area += b2Cross(out[i], out[(i + 1) % out.size()]);
  // `area` is twice the area and positive for this winding, so no absolute value is needed.
  // Slivers return an empty hull.
  if (area < 1e-6f) return {};
  return out;
}

// The angle takes the short way round: from 170 to -170 degrees the difference of -340 becomes 20,
// and t = 0.5 gives 180.
b2Transform Interpolate(const b2Transform& a, const b2Transform& b, float t) {
  b2Transform x;
  x.p = a.p + t * (b.p - a.p);
  const float aa = a.q.GetAngle();
  float d = b.q.GetAngle() - aa;
  while (d > b2_pi) d -= 2 * b2_pi;
  while (d < -b2_pi) d += 2 * b2_pi;
  x.q.Set(aa + t * d);
  return x;
}

// How far apart two angles in radians are, whole turns aside.
float AngleApart(float a, float b) {
  // std::remainder lands between minus and plus half a turn, so 359 and 1 degrees are 2 degrees
  // apart.
  return std::fabs(std::remainder(a - b, 2 * b2_pi));
}

b2AABB FixtureBounds(const b2Fixture& f, const b2Transform& xf) {
  b2AABB box;
  // Child 0 is enough because circle and polygon shapes have a single child.
  f.GetShape()->ComputeAABB(&box, xf, 0);
  return box;
}

b2AABB Union(const b2AABB& a, const b2AABB& b) {
  b2AABB u;
  u.Combine(a, b);
  return u;
}

}  // namespace

// ---- the world ----

PhysicsWorld::PhysicsWorld() : world_(b2Vec2(0, -9.81f)) {
  // The world is its own contact listener and filter, so BeginContact, EndContact and
  // ShouldCollide run from inside Box2D calls made here.
  world_.SetContactListener(this);
  world_.SetContactFilter(this);
}

PhysicsWorld::~PhysicsWorld() {
  world_.SetContactListener(nullptr);
  // The components may outlive this world, so their handles are cleared before the records they
  // point to are freed.
  for (auto& [key, rec] : bodies_)
    if (rec->owner) rec->owner->handle_ = nullptr;
}

void PhysicsWorld::ApplyType(const RigidBody2D& rb, b2Body& body) {
  const b2BodyType t = rb.bodyType == BodyType::Static      ? b2_staticBody
                       : rb.bodyType == BodyType::Kinematic ? b2_kinematicBody
                                                            : b2_dynamicBody;
  if (body.GetType() != t) body.SetType(t);
}

// Called for a body and again for each of its colliders during one Sync: the first call creates
// the record, the others find it and bring it up to date. Without `rb` the result is a static body
// at `staticObject`. Creation also marks the pose as written, so a new body is not taken as moved.
PhysicsBodyRecord& PhysicsWorld::BodyFor(RigidBody2D* rb, SceneObject* staticObject, uint64_t key) {
  auto it = bodies_.find(key);
  SceneObject* o = rb ? rb->gameObject() : staticObject;
  if (it == bodies_.end()) {
    auto rec = std::make_unique<PhysicsBodyRecord>();
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = PosOf(*o);
    def.angle = o->rotation() * kDeg2Rad;
    rec->body = world_.CreateBody(&def);
    rec->writtenPos = def.position;
    rec->writtenAngle = def.angle;
    if (rb) {
      rec->owner = rb;
      rec->ownerId = rb->id();
      rb->handle_ = rec.get();
      // The real type must be set before the velocities, because Box2D ignores velocities given to
      // a static body.
      ApplyType(*rb, *rec->body);
      rec->body->SetLinearVelocity({rb->velocity_.x, rb->velocity_.y});
      rec->body->SetAngularVelocity(rb->angularVelocity_ * kDeg2Rad);
      if (rb->pendingImpulse_.x != 0 || rb->pendingImpulse_.y != 0)
        rec->body->ApplyLinearImpulseToCenter({rb->pendingImpulse_.x, rb->pendingImpulse_.y}, true);
      if (rb->pendingForce_.x != 0 || rb->pendingForce_.y != 0)
        rec->body->ApplyForceToCenter({rb->pendingForce_.x, rb->pendingForce_.y}, true);
      rb->pendingImpulse_ = rb->pendingForce_ = {};
    }
    it = bodies_.emplace(key, std::move(rec)).first;
  }
  PhysicsBodyRecord& rec = *it->second;
  rec.seen = true;
  // Follow the object when code moved it since the pose was last read or written.
  const b2Vec2 p = PosOf(*o);
  const float angle = o->rotation() * kDeg2Rad;
  // The limit is a squared distance, so a shift below 0.00001 units counts as rounding. Poses
  // written by WriteBack are recorded too, so the simulation's own movement does not end up here.
  if (b2DistanceSquared(p, rec.writtenPos) > 1e-10f || AngleApart(angle, rec.writtenAngle) > 1e-5f) {
    rec.body->SetTransform(p, angle);
    // A sleeping body would otherwise hang at its new place without falling.
    rec.body->SetAwake(true);
    rec.writtenPos = p;
    rec.writtenAngle = angle;
  }
  if (rb) {
    ApplyType(*rb, *rec.body);
    b2Body& b = *rec.body;
    if (b.GetGravityScale() != rb->gravityScale) b.SetGravityScale(rb->gravityScale);
    if (b.GetLinearDamping() != rb->linearDamping) b.SetLinearDamping(rb->linearDamping);
    if (b.GetAngularDamping() != rb->angularDamping) b.SetAngularDamping(rb->angularDamping);
    if (b.IsFixedRotation() != rb->fixedRotation) {
      b.SetFixedRotation(rb->fixedRotation);
      // Box2D recomputes the mass from the densities when this flag changes, so the wanted mass
      // has to be set again at the end of Sync.
      rec.massDirty = true;
    }
  }
  return rec;
}

// Builds from the stored key rather than from the collider, so the fixtures match exactly what
// Sync compares next time. A shape that is too small gets no fixtures while its record stays.
void PhysicsWorld::MakeFixtures(PhysicsColliderRecord& rec, PhysicsBodyRecord& body, float friction,
                                float bounciness) {
  const std::vector<float>& k = rec.shapeKey;
  b2FixtureDef def;
  def.friction = friction;
  def.restitution = bounciness;
  def.isSensor = rec.trigger;
  // Solid shapes weigh their area at first and Sync scales the total to `mass` later; triggers add
  // no weight.
  def.density = rec.trigger ? 0.0f : 1.0f;
  // The contact callbacks get only fixtures and find the collider's record and id through this
  // key.
  def.userData.pointer = static_cast<uintptr_t>(IdKey(rec.collider));
  if (k[0] == kCircle) {
    b2CircleShape circle;
    circle.m_p.Set(k[kKeyHead], k[kKeyHead + 1]);
    circle.m_radius = k[kKeyHead + 2];
    if (circle.m_radius < 1e-3f) return;
    def.shape = &circle;
    rec.fixtures.push_back(body.body->CreateFixture(&def));
  } else {
    std::vector<b2Vec2> pts;
    for (size_t i = kKeyHead; i + 1 < k.size(); i += 2) pts.push_back({k[i], k[i + 1]});
    const std::vector<b2Vec2> hull = Hull(std::move(pts));
    if (hull.empty()) return;
    // Box2D polygons hold at most 8 vertices: a larger hull becomes a fan of convex pieces.
    for (size_t start = 1; start + 1 < hull.size(); start += b2_maxPolygonVertices - 2) {
      // Each piece starts at hull[0] and repeats the last vertex of the piece before, so no gap is
      // left. With 12 points and a limit of 8, the pieces are 0, 1 to 7 and then 0, 7 to 11.
      std::vector<b2Vec2> piece{hull[0]};
      for (size_t i = start; i < hull.size() && piece.size() < size_t(b2_maxPolygonVertices); ++i)
        piece.push_back(hull[i]);
      // A piece can be too thin even when the whole hull is not; it is left out because Box2D
      // cannot build a polygon from it.
      if (Hull(piece).size() < 3) continue;
      b2PolygonShape poly;
      poly.Set(piece.data(), static_cast<int32>(piece.size()));
      def.shape = &poly;
      rec.fixtures.push_back(body.body->CreateFixture(&def));
    }
  }
  if (!rec.trigger) body.massDirty = true;
}

void PhysicsWorld::EndPairsOf(uint64_t colliderKey) {
  for (auto it = triggerPairs_.begin(); it != triggerPairs_.end();) {
    if (it->first == colliderKey || it->second == colliderKey) {
      // Looks up both ids, so this must run before the collider's entry leaves idOf_.
      events_.push_back({EventKind::TriggerExit, idOf_[it->first], idOf_[it->second], {}, {}, {}});
      it = triggerPairs_.erase(it);
    } else {
      ++it;
    }
  }
}

void PhysicsWorld::RemoveCollider(uint64_t key) {
  auto it = colliders_.find(key);
  if (it == colliders_.end()) return;
  // The order matters: ending the trigger pairs and destroying the fixtures both queue exit events
  // that read idOf_, so that entry is erased last.
  EndPairsOf(key);
  auto body = bodies_.find(it->second.bodyKey);
  for (b2Fixture* f : it->second.fixtures)
    if (body != bodies_.end()) {
      body->second->body->DestroyFixture(f);  // ends its touches through EndContact
      body->second->massDirty = true;
    }
  colliders_.erase(it);
  idOf_.erase(key);
}

void PhysicsWorld::RemoveBody(uint64_t key) {
  // Keys are gathered first because RemoveCollider erases from the map being walked.
  std::vector<uint64_t> owned;
  for (auto& [ck, rec] : colliders_)
    if (rec.bodyKey == key) owned.push_back(ck);
  for (uint64_t ck : owned) RemoveCollider(ck);
  auto it = bodies_.find(key);
  if (it == bodies_.end()) return;
  if (RigidBody2D* rb = it->second->owner) {
    // The motion is handed back to the component, and BodyFor starts from it if the body is made
    // again, for example after being disabled and enabled.
    rb->velocity_ = {it->second->body->GetLinearVelocity().x, it->second->body->GetLinearVelocity().y};
    rb->angularVelocity_ = it->second->body->GetAngularVelocity() * kRad2Deg;
    rb->handle_ = nullptr;
  }
  world_.DestroyBody(it->second->body);
  bodies_.erase(it);
}

void PhysicsWorld::Clear() {
  std::vector<uint64_t> keys;
  for (auto& [k, rec] : bodies_) keys.push_back(k);
  for (uint64_t k : keys) RemoveBody(k);
  touching_.clear();
}

// Marks all records unseen, visits the live components, then removes whatever stayed unmarked.
void PhysicsWorld::Sync() {
  std::vector<RigidBody2D*> bodies;
  RigidBody2D::CollectAll(bodies);
  // Without a single rigid body nothing can move, so static colliders alone get no Box2D bodies.
  if (bodies.empty()) {
    if (!empty()) Clear();
    return;
  }
  for (auto& [k, rec] : bodies_) rec->seen = false;
  for (auto& [k, rec] : colliders_) rec.seen = false;

  // Done before the colliders so that a body without a collider is simulated as well.
  for (RigidBody2D* rb : bodies)
    if (rb->isActiveAndEnabled() && rb->simulated) BodyFor(rb, nullptr, IdKey(rb->id()));

  std::vector<Collider2D*> colliders;
  Collider2D::CollectAll(colliders);
  for (Collider2D* c : colliders) {
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    RigidBody2D* rb = OwnerBody(*c);
    float friction = 0.4f, bounciness = 0;
    uint64_t bodyKey;
    if (rb) {
      // Colliders under a disabled or unsimulated body are skipped, stay unseen and are removed
      // below; they do not turn into static ones.
      if (!rb->isActiveAndEnabled() || !rb->simulated) continue;
      bodyKey = IdKey(rb->id());
      friction = rb->friction;
      bounciness = rb->bounciness;
    } else {
      // A collider without a rigid body gets a static body of its own, filed under the collider's
      // id.
      bodyKey = IdKey(c->id());
    }
    PhysicsBodyRecord& body = BodyFor(rb, c->gameObject(), bodyKey);

    // The shape in the body's space: the collider's world transform seen from the body's pose.
    const b2Transform& xf = body.body->GetTransform();
    // The pose has scale 1 because Box2D bodies carry none, so `rel` puts the object's scale into
    // the shape: a box of size 1 on a body scaled by 2 gets corners at plus and minus 1.
    const Affine2 bodyPose = Affine2::TRS({xf.p.x, xf.p.y}, xf.q.GetAngle() * kRad2Deg, {1, 1});
    const Affine2 world = c->gameObject()->LocalToWorld();
    const Affine2 rel = bodyPose.Inverse() * world;
    // A reused buffer, which spares an allocation per collider; records take copies of it.
    std::vector<float>& key = scratchKey_;
    key.assign({0, c->isTrigger ? 1.0f : 0.0f, friction, bounciness});
    if (auto* circle = dynamic_cast<CircleCollider2D*>(c)) {
      key[0] = kCircle;
      const Vec2 centre = rel.Apply(c->offset);
      // Taken from the world transform, which is also right in body space because the body's pose
      // does not scale.
      const float scale = std::max(std::hypot(world.a, world.c), std::hypot(world.b, world.d));
      key.insert(key.end(), {centre.x, centre.y, std::fabs(circle->radius) * scale});
    } else if (auto* box = dynamic_cast<BoxCollider2D*>(c)) {
      key[0] = kPolygon;
      const Vec2 h{std::fabs(box->size.x) * 0.5f, std::fabs(box->size.y) * 0.5f};
      for (Vec2 corner : {Vec2{-h.x, -h.y}, Vec2{h.x, -h.y}, Vec2{h.x, h.y}, Vec2{-h.x, h.y}}) {
        const Vec2 p = rel.Apply(c->offset + corner);
        key.insert(key.end(), {p.x, p.y});
      }
    } else if (auto* poly = dynamic_cast<PolygonCollider2D*>(c)) {
      key[0] = kPolygon;
      for (Vec2 q : poly->points) {
        const Vec2 p = rel.Apply(c->offset + q);
        key.insert(key.end(), {p.x, p.y});
      }
    } else {
      continue;
    }

    const uint64_t ck = IdKey(c->id());
    auto it = colliders_.find(ck);
    if (it != colliders_.end()) {
      PhysicsColliderRecord& old = it->second;
      // Trigger flag, friction and bounciness are part of the key; the filter bits are not and
      // need their own comparison.
      bool same = old.bodyKey == bodyKey && old.category == c->category && old.mask == c->mask &&
                  old.shapeKey.size() == key.size();
      // The tolerance absorbs rounding while a body moves. Without it fixtures would be rebuilt
      // again and again, and each rebuild ends their solid contacts.
      for (size_t i = 0; same && i < key.size(); ++i) same = std::fabs(old.shapeKey[i] - key[i]) <= 1e-4f;
      if (same) {
        old.seen = true;
        continue;
      }
      if (old.bodyKey == bodyKey) {
        // Re-made in place (moved on its body, re-scaled): its trigger touches go on.
        for (b2Fixture* f : old.fixtures) body.body->DestroyFixture(f);
        old.fixtures.clear();
        old.shapeKey = key;
        old.trigger = c->isTrigger;
        old.category = c->category;
        old.mask = c->mask;
        old.seen = true;
        // Set here because MakeFixtures does so only for solid shapes, and the fixtures just
        // destroyed may have been solid.
        body.massDirty = true;
        MakeFixtures(old, body, friction, bounciness);
        continue;
      }
      // The collider now belongs to another body, so its old touches end and it is entered afresh.
      RemoveCollider(ck);
    }
    PhysicsColliderRecord& rec = colliders_[ck];
    rec.collider = c->id();
    rec.bodyKey = bodyKey;
    rec.shapeKey = key;
    rec.trigger = c->isTrigger;
    rec.category = c->category;
    rec.mask = c->mask;
    rec.seen = true;
    idOf_[ck] = c->id();
    MakeFixtures(rec, body, friction, bounciness);
  }

  std::vector<uint64_t> gone;
  for (auto& [k, rec] : colliders_)
    if (!rec.seen) gone.push_back(k);
  // Gathered first and removed after the walk, since removal erases from the map.
  for (uint64_t k : gone) RemoveCollider(k);
  gone.clear();
  for (auto& [k, rec] : bodies_)
    if (!rec->seen) gone.push_back(k);
  for (uint64_t k : gone) RemoveBody(k);

  // Dynamic bodies weigh what their `mass` says, spread as their solid shapes are.
  for (auto& [k, rec] : bodies_) {
    if (!rec->owner) continue;
    b2Body& b = *rec->body;
    // The floor keeps the mass positive when `mass` is zero or negative.
    const float want = std::max(rec->owner->mass, 1e-4f);
    if (b.GetType() != b2_dynamicBody) {
      // Only dynamic bodies have mass. The flag stays set so that the mass is worked out if the
      // body turns dynamic later.
      rec->massDirty = true;
      continue;
    }
    if (!rec->massDirty && std::fabs(b.GetMass() - want) < 1e-6f) continue;
    rec->massDirty = false;
    // Back to the mass by area first, so the ratio does not build on an earlier override. A solid
    // 2 by 1 box weighs 2; for a wanted mass of 6 the ratio is 3 and the inertia triples with it.
    b.ResetMassData();
    b2MassData md;
    b.GetMassData(&md);
    const float ratio = md.mass > 0 ? want / md.mass : 1;
    md.mass = want;
    md.I = b.IsFixedRotation() ? 0 : md.I * ratio;
    // A body without solid shapes has no inertia of its own, so it gets a small one in proportion
    // to its mass.
    if (md.I <= 0 && !b.IsFixedRotation()) md.I = want * 0.1f;
    b.SetMassData(&md);
  }
}

void PhysicsWorld::Step(float dt) {
  // TriggerPass needs the pose from before the step to follow each collider's path through it.
  for (auto& [k, rec] : bodies_) {
    rec->prevPos = rec->body->GetPosition();
    rec->prevAngle = rec->body->GetAngle();
  }
  world_.Step(dt, 8, 3);
  TriggerPass();
}

// Finds trigger touches by hand, since ShouldCollide turns sensors away. Each pair is sampled
// along the step, compared with the pairs touching after the previous step, and reported as
// entering or leaving.
void PhysicsWorld::TriggerPass() {
  struct Entry {
    uint64_t key;
    PhysicsColliderRecord* rec;
    PhysicsBodyRecord* body;
    b2Transform prev, now;
    b2AABB swept;
  };
  std::vector<Entry> all;
  bool anyTrigger = false;
  for (auto& [k, rec] : colliders_) {
    if (rec.fixtures.empty()) continue;
    auto b = bodies_.find(rec.bodyKey);
    if (b == bodies_.end()) continue;
    Entry e{k, &rec, b->second.get(), {}, b->second->body->GetTransform(), {}};
    e.prev.Set(b->second->prevPos, b->second->prevAngle);
    // The box covers the start and the end of the step, so a fast collider is still considered
    // against what it passed. The first fixture starts the union because b2AABB has no empty value
    // to start from.
    e.swept = Union(FixtureBounds(*rec.fixtures[0], e.prev), FixtureBounds(*rec.fixtures[0], e.now));
    for (size_t i = 1; i < rec.fixtures.size(); ++i)
      e.swept = Union(e.swept, Union(FixtureBounds(*rec.fixtures[i], e.prev),
                                     FixtureBounds(*rec.fixtures[i], e.now)));
    anyTrigger |= rec.trigger;
    all.push_back(e);
  }
  // `now` holds the pairs that overlap at the end of this step, `tested` those examined closely,
  // whether they touched or not.
  std::set<Pair> now, tested;
  if (anyTrigger) {
    for (const Entry& t : all) {
      if (!t.rec->trigger) continue;
      for (const Entry& o : all) {
        // Colliders of one body never trigger each other.
        if (o.key == t.key || o.body == t.body) continue;
        if (o.rec->trigger && o.key < t.key) continue;  // met from the other side
        if (!(t.rec->category & o.rec->mask) || !(o.rec->category & t.rec->mask)) continue;
        if (!b2TestOverlap(t.swept, o.swept)) continue;
        // Enough samples along the step that neither shape can jump over the other.
        const b2Vec2 moved = (t.now.p - t.prev.p) - (o.now.p - o.prev.p);
        const b2Vec2 ts = FixtureBounds(*t.rec->fixtures[0], t.now).GetExtents();
        const b2Vec2 os = FixtureBounds(*o.rec->fixtures[0], o.now).GetExtents();
        // Extents are half sizes, so `reach` is the smallest half width of the two first fixtures.
        // A relative move of 1 with a reach of 0.25 takes 4 samples; the count is kept between 1
        // and 64.
        const float reach = std::max(0.005f, std::min({ts.x, ts.y, os.x, os.y}));
        const int samples = std::clamp(int(std::ceil(moved.Length() / reach)), 1, 64);
        bool during = false, atEnd = false;
        // Starts at 1 because the pose at the start was the last sample of the step before.
        for (int s = 1; s <= samples && !atEnd; ++s) {
          const float f = float(s) / float(samples);
          // The last sample uses the exact final pose, so rounding in the interpolation cannot
          // affect `atEnd`.
          const b2Transform xa = s == samples ? t.now : Interpolate(t.prev, t.now, f);
          const b2Transform xb = s == samples ? o.now : Interpolate(o.prev, o.now, f);
          bool hit = false;
          for (b2Fixture* fa : t.rec->fixtures)
            for (b2Fixture* fb : o.rec->fixtures)
              hit = hit || b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, xa, xb);
          during |= hit;
          if (s == samples) atEnd = hit;
        }
        const Pair p = MakePair(t.key, o.key);
        const bool was = triggerPairs_.count(p) > 0;
        tested.insert(p);
        if (atEnd) now.insert(p);
        // A trigger crossed within one step has `during` set but not `atEnd`, so it queues an
        // enter and then, just below, an exit.
        if (!was && during)
          events_.push_back({EventKind::TriggerEnter, t.rec->collider, o.rec->collider, {}, {}, {}});
        if (!atEnd && (was || during))
          events_.push_back({EventKind::TriggerExit, t.rec->collider, o.rec->collider, {}, {}, {}});
      }
    }
  }
  // Pairs no longer even near each other (a pair tested above had its exit already).
  for (const Pair& p : triggerPairs_)
    if (!tested.count(p))
      events_.push_back({EventKind::TriggerExit, idOf_[p.first], idOf_[p.second], {}, {}, {}});
  // Only overlaps at the end of the step carry over, so a touch in passing is not ended a second
  // time in the next step.
  triggerPairs_.swap(now);
}

// Colliders meet only if each one's category is in the other's mask: category 1 with mask 0 meets
// nothing, whatever the other allows.
bool PhysicsWorld::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  if (a->IsSensor() || b->IsSensor()) return false;
  auto ra = colliders_.find(a->GetUserData().pointer);
  auto rb = colliders_.find(b->GetUserData().pointer);
  if (ra == colliders_.end() || rb == colliders_.end()) return false;
  return (ra->second.category & rb->second.mask) && (rb->second.category & ra->second.mask);
}

void PhysicsWorld::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  if (fa->IsSensor() || fb->IsSensor()) return;
  const uint64_t ka = fa->GetUserData().pointer, kb = fb->GetUserData().pointer;
  if (ka == kb) return;
  // Counts fixture contacts per collider pair. A polygon split into two pieces may begin twice,
  // but only the first contact queues an event and only the last one to end queues the exit.
  if (++touching_[MakePair(ka, kb)] != 1) return;
  b2WorldManifold m;
  contact->GetWorldManifold(&m);
  const b2Vec2 point = contact->GetManifold()->pointCount > 0 ? m.points[0] : fa->GetBody()->GetPosition();
  // The velocity of B as seen from A at the contact point, spin included. Deliver turns it round
  // for B's handlers.
  const b2Vec2 rel = fb->GetBody()->GetLinearVelocityFromWorldPoint(point) -
                     fa->GetBody()->GetLinearVelocityFromWorldPoint(point);
  events_.push_back({EventKind::CollisionEnter, idOf_[ka], idOf_[kb], {rel.x, rel.y},
                     {point.x, point.y}, {m.normal.x, m.normal.y}});
}

// Also runs while RemoveCollider destroys fixtures, which is why the ids must still be on record
// then.
void PhysicsWorld::EndContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  if (fa->IsSensor() || fb->IsSensor()) return;
  const uint64_t ka = fa->GetUserData().pointer, kb = fb->GetUserData().pointer;
  auto it = touching_.find(MakePair(ka, kb));
  if (it == touching_.end() || --it->second > 0) return;
  touching_.erase(it);
  events_.push_back({EventKind::CollisionExit, idOf_[ka], idOf_[kb], {}, {}, {}});
}

void PhysicsWorld::WriteBack() {
  for (auto& [k, rec] : bodies_) {
    // Bodies without an owner were made for lone colliders and, like static ones, are not moved by
    // the simulation.
    if (!rec->owner || rec->body->GetType() == b2_staticBody) continue;
    const b2Vec2 p = rec->body->GetPosition();
    const float angle = rec->body->GetAngle();
    // Bodies at rest are skipped, so their objects' transforms are not rewritten each frame.
    if (b2DistanceSquared(p, rec->writtenPos) <= 1e-12f && AngleApart(angle, rec->writtenAngle) <= 1e-7f)
      continue;
    SceneObject* o = rec->owner->gameObject();
    // The simulation is flat, so the object keeps its own z.
    o->SetPosition({p.x, p.y, o->position().z});
    o->SetRotation(angle * kRad2Deg);
    // Read back what the transform holds, so rounding in a parent's space is not taken as a move.
    rec->writtenPos = PosOf(*o);
    rec->writtenAngle = o->rotation() * kDeg2Rad;
  }
}

void PhysicsWorld::Deliver() {
  if (events_.empty()) return;
  std::vector<Event> events;
  // Takes the queue away first: events queued while handlers run wait for the next Deliver and do
  // not disturb this walk.
  events.swap(events_);
  std::vector<ContactHandler2D*> handlers;
  std::vector<ComponentId> ids;
  // Gathers handlers from the collider's object and, if it is a different one, from its body's
  // object. `ids` runs parallel to `handlers` so that each can be checked before its call.
  auto collect = [&](Collider2D& self) {
    handlers.clear();
    ids.clear();
    auto add = [&](SceneObject* o) {
      for (const auto& comp : o->components())
        if (!comp->destroyed())
          if (auto* h = dynamic_cast<ContactHandler2D*>(comp.get())) {
            handlers.push_back(h);
            ids.push_back(comp->id());
          }
    };
    add(self.gameObject());
    if (RigidBody2D* rb = OwnerBody(self))
      if (rb->gameObject() != self.gameObject()) add(rb->gameObject());
  };
  for (const Event& e : events) {
    // Each event is told twice, once from each collider's side. If either collider is gone,
    // neither side hears it.
    for (int side = 0; side < 2; ++side) {
      const ComponentId selfId = side == 0 ? e.a : e.b;
      const ComponentId otherId = side == 0 ? e.b : e.a;
      Collider2D* self = Resolve<Collider2D>(selfId);
      if (!self || !Resolve<Collider2D>(otherId)) continue;
      collect(*self);
      for (size_t i = 0; i < handlers.size(); ++i) {
        // A handler before may have destroyed this one, or either collider.
        if (!Resolve<Component>(ids[i])) continue;
        Collider2D* me = Resolve<Collider2D>(selfId);
        Collider2D* other = Resolve<Collider2D>(otherId);
        // With a collider gone nobody on this side can be told any more, while a missing handler
        // above only skips itself.
        if (!me || !other) break;
        switch (e.kind) {
          case EventKind::TriggerEnter: handlers[i]->OnTriggerEnter2D(*other); break;
          case EventKind::TriggerExit: handlers[i]->OnTriggerExit2D(*other); break;
          case EventKind::CollisionEnter:
          case EventKind::CollisionExit: {
            Collision2D c;
            c.collider = me;
            c.otherCollider = other;
            // Stored as B relative to A. If A rests and B moves at (0, -3), A's handlers get (0,
            // -3), B's get (0, 3), and both see a speed of 3.
            c.relativeVelocity = side == 0 ? e.relativeVelocity : e.relativeVelocity * -1.0f;
            c.relativeSpeed = c.relativeVelocity.Length();
            c.point = e.point;
            c.normal = side == 0 ? e.normal : e.normal * -1.0f;
            if (e.kind == EventKind::CollisionEnter)
              handlers[i]->OnCollisionEnter2D(c);
            else
              handlers[i]->OnCollisionExit2D(c);
            break;
          }
        }
      }
    }
  }
}

// ---- the system ----

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine), world_(std::make_unique<PhysicsWorld>()) {
  engine_.AddSystem(this);
  Systems()[&engine_] = this;
}

PhysicsSystem::~PhysicsSystem() {
  engine_.RemoveSystem(this);
  auto it = Systems().find(&engine_);
  // The check matters when a newer system has taken this engine's entry: the older one must not
  // erase it.
  if (it != Systems().end() && it->second == this) Systems().erase(it);
}

PhysicsSystem* PhysicsSystem::Of(Engine& engine) {
  auto it = Systems().find(&engine);
  return it == Systems().end() ? nullptr : it->second;
}

Vec2 PhysicsSystem::gravity() const {
  const b2Vec2 g = world_->world().GetGravity();
  return {g.x, g.y};
}

void PhysicsSystem::SetGravity(Vec2 g) { world_->world().SetGravity({g.x, g.y}); }

void PhysicsSystem::Physics(Engine& engine) {
  accumulator_ += engine.time().deltaTime;
  // The small addition counts a step that rounding left just short of complete.
  int steps = static_cast<int>(accumulator_ / kStep + 1e-4f);
  if (steps <= 0) return;
  accumulator_ -= steps * kStep;
  if (steps > kMaxStepsPerFrame) {
    steps = kMaxStepsPerFrame;
    accumulator_ = 0;  // a long stall is dropped, not caught up
  }
  // That same allowance can push the remainder slightly below zero.
  if (accumulator_ < 0) accumulator_ = 0;
  world_->Sync();
  if (world_->empty()) {
    // Sync may just have cleared the world and queued exits, so these are still handed out.
    world_->Deliver();
    return;
  }
  for (int i = 0; i < steps; ++i) {
    world_->Step(kStep);
    ++steps_;
  }
  world_->WriteBack();
  world_->Deliver();
}

// Applies the scene's gravity when the component wakes; without a physics system for the engine
// nothing happens.
void Physics2DSettings::Awake() {
  if (PhysicsSystem* s = PhysicsSystem::Of(engine())) s->SetGravity(gravity);
}

namespace physics2d {
Vec2 Gravity(Engine& engine) {
  PhysicsSystem* s = PhysicsSystem::Of(engine);
  // Without a system this reports the same gravity a new PhysicsWorld starts with.
  return s ? s->gravity() : Vec2{0, -9.81f};
}
void SetGravity(Engine& engine, Vec2 g) {
  if (PhysicsSystem* s = PhysicsSystem::Of(engine)) s->SetGravity(g);
}
}  // namespace physics2d

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(Physics2DSettings) { t.Field("gravity", &Physics2DSettings::gravity); }

}  // namespace pr
