/*
 * Builds small scenes, steps them frame by frame and checks both where the objects end up and
 * which contact events were reported. World owns the engine, the physics and one shared log; Box
 * gives an object a collider and a Recorder, and Body adds a rigid body, without which a collider
 * counts as static. Run advances the engine, the physics calls the Recorders, and these append
 * text entries that Count later matches. A test therefore sets up its scene first, runs it, and
 * reads positions and log entries afterwards.
 */
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/rigid_body.h"

namespace pr {
namespace {

// Writes every physics event its object gets as "enter:other", "exit:other", "hit:other".
class Recorder : public Component, public ContactHandler2D {
 public:
  // Points into the World that made the object, so the recorders of one World write to a single
  // list in order of delivery. Null keeps a recorder silent.
  std::vector<std::string>* log = nullptr;
  // Runs after the entry is logged, so a handler that destroys the other object cannot lose the
  // record of meeting it.
  std::function<void(Collider2D&)> onEnter;
  // Overwritten at each collision enter, as is the normal, so the value belongs to the latest hit.
  float lastSpeed = 0;
  Vec2 lastNormal;

  void OnTriggerEnter2D(Collider2D& other) override {
    Add("enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit2D(Collider2D& other) override { Add("exit", other); }
  void OnCollisionEnter2D(const Collision2D& c) override {
    lastSpeed = c.relativeSpeed;
    lastNormal = c.normal;
    Add("hit", *c.otherCollider);
  }
  // Logged as "part", which keeps the end of a collision apart from "exit", the end of a trigger
  // overlap.
  void OnCollisionExit2D(const Collision2D& c) override { Add("part", *c.otherCollider); }

 private:
  // The receiver's name goes before the "<", as in "crate<hit:ground", so the two sides of one
  // contact leave different entries and can be counted separately.
  void Add(const char* what, Collider2D& other) {
    if (log) log->push_back(gameObject()->name() + "<" + what + ":" + other.gameObject()->name());
  }
};

// Members are built in the order they are declared, and physics takes the engine in its
// constructor, so engine has to stay above it. They are torn down in reverse, physics before
// engine.
struct World {
  Engine engine;
  PhysicsSystem physics{engine};
  std::vector<std::string> log;

  SceneObject* Box(const std::string& name, Vec3 at, Vec2 size, bool trigger = false) {
    SceneObject* o = engine.CreateObject(name);
    o->SetPosition(at);
    auto* box = o->AddComponent<BoxCollider2D>();
    box->size = size;
    box->isTrigger = trigger;
    o->AddComponent<Recorder>()->log = &log;
    return o;
  }
  RigidBody2D* Body(SceneObject* o, BodyType type) {
    auto* rb = o->AddComponent<RigidBody2D>();
    rb->bodyType = type;
    return rb;
  }
  // By default one frame lasts exactly one fixed physics step; pass another dt to let frame rate
  // and step rate differ.
  void Run(int frames, float dt = PhysicsSystem::kStep) {
    for (int i = 0; i < frames; ++i) engine.Frame(dt);
  }
  // Compares whole entries: "crate<hit:ground" does not count "crate<part:ground".
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
  }
};

TEST(Physics, DynamicBoxFallsAndRestsOnTheGroundWithOneHitAtItsImpactSpeed) {
  World w;
  w.Box("ground", {0, -1}, {20, 2});  // top at y = 0, no body: static
  SceneObject* crate = w.Box("crate", {0, 5}, {1, 1});
  w.Body(crate, BodyType::Dynamic);
  w.Run(180);
  EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);  // written back to the object
  EXPECT_EQ(w.Count("crate<hit:ground"), 1);
  EXPECT_EQ(w.Count("ground<hit:crate"), 1);
  // Falling 4.5 units under 9.81: about sqrt(2 g h) = 9.4 units per second at the touch.
  EXPECT_NEAR(crate->GetComponent<Recorder>()->lastSpeed, 9.4f, 0.6f);
  EXPECT_NEAR(crate->GetComponent<Recorder>()->lastNormal.y, -1, 1e-3f);  // towards the ground
}

TEST(Physics, TheStepIsFixedWhateverTheFrameRate) {
  auto fallAfterOneSecond = [](float dt) {
    World w;
    SceneObject* ball = w.engine.CreateObject("ball");
    ball->SetPosition({0, 10});
    ball->AddComponent<CircleCollider2D>();
    w.Body(ball, BodyType::Dynamic);
    // Rounded because 1 / dt in float may land just under a whole number, and a plain cast would
    // then drop a frame.
    w.Run(static_cast<int>(std::lround(1.0f / dt)), dt);
    return std::pair{ball->position().y, w.physics.steps()};
  };
  const auto at60 = fallAfterOneSecond(1.0f / 60);
  for (float dt : {1.0f / 30, 1.0f / 120, 1.0f / 20}) {
    const auto other = fallAfterOneSecond(dt);
    EXPECT_EQ(other.second, at60.second) << dt;
    // Equality within float rounding is fair here because the same number of equal steps repeats
    // the same arithmetic.
    EXPECT_FLOAT_EQ(other.first, at60.first) << dt;
  }
  // Half of 9.81 is a fall of 4.905 units in one second, from 10 to about 5.1; the tolerance
  // leaves room for stepwise integration.
  EXPECT_NEAR(at60.first, 10 - 0.5f * 9.81f, 0.2f);
}

TEST(Physics, SameSetUpSameRun) {
  auto run = [] {
    World w;
    w.Box("ground", {0, -1}, {20, 2});
    std::vector<SceneObject*> crates;
    for (int i = 0; i < 20; ++i) {
      // Five columns 0.7 apart hold crates 0.6 wide, and each crate starts 0.9 higher than the one
      // before. Crate 7 is in column 2: x = 2 * 0.7 - 1.5 = -0.1, y = 1 + 6.3 = 7.3.
      crates.push_back(w.Box("c" + std::to_string(i), {(i % 5) * 0.7f - 1.5f, 1.0f + i * 0.9f, 0}, {0.6f, 0.6f}));
      w.Body(crates.back(), BodyType::Dynamic)->bounciness = 0.3f;
    }
    w.Run(240);
    std::vector<float> out;
    for (SceneObject* c : crates) out.insert(out.end(), {c->position().x, c->position().y, c->rotation()});
    return out;
  };
  // Compared without tolerance: a difference in the last bit of any position or angle fails the
  // test. Each run builds its own World.
  EXPECT_EQ(run(), run());
}

// Triggers meet whatever the body types, objects moved by code included.
struct TriggerCase {
  const char* what;
  // When false, moverType is ignored; targetHasBody and targetType pair up in the same way.
  bool moverHasBody;
  BodyType moverType;
  bool byVelocity;  // moved by the physics (a velocity) rather than by code
  bool targetHasBody;
  BodyType targetType;
  float speed;  // units per second, along x, through a 0.2 wide trigger at x = 0
};

TEST(Physics, AnObjectPassingATriggerEntersAndLeavesExactlyOnce) {
  const TriggerCase cases[] = {
      {"kinematic moved by code past a bodiless trigger", true, BodyType::Kinematic, false, false,
       BodyType::Static, 3},
      {"bodiless collider moved by code past a kinematic trigger", false, BodyType::Static, false,
       true, BodyType::Kinematic, 3},
      {"static moved by code past a static trigger", true, BodyType::Static, false, true,
       BodyType::Static, 3},
      {"dynamic without gravity", true, BodyType::Dynamic, true, false, BodyType::Static, 3},
      {"fast kinematic: 2 units a step past a 0.2 trigger", true, BodyType::Kinematic, true, false,
       BodyType::Static, 120},
      {"fast dynamic", true, BodyType::Dynamic, true, true, BodyType::Kinematic, 120},
  };
  for (const TriggerCase& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    SceneObject* gate = w.Box("gate", {0, 0}, {0.2f, 2}, true);
    if (c.targetHasBody) w.Body(gate, c.targetType);
    SceneObject* car = w.Box("car", {-5, 0}, {0.5f, 0.5f});
    RigidBody2D* rb = c.moverHasBody ? w.Body(car, c.moverType) : nullptr;
    if (rb) rb->gravityScale = 0;
    // There is no null check here, so a row with byVelocity set must also set moverHasBody.
    if (c.byVelocity) rb->SetVelocity({c.speed, 0});
    // At speed 3 the car covers 0.05 units a frame and needs about 200 frames for the 10 units,
    // within the limit of 240. At speed 120 it stands at -5, -3, -1, 1, 3, 5. Car and gate overlap
    // only while the car is within 0.25 + 0.1 = 0.35 of x = 0, so no step ends inside the gate and
    // the events must come from the path between steps.
    for (int i = 0; i < 240 && car->position().x < 5; ++i) {
      if (!c.byVelocity) car->SetPosition(car->position() + Vec3{c.speed / 60, 0, 0});
      w.Run(1);
    }
    // Stops the case if the car never got past, since the counts below would then prove nothing.
    ASSERT_GE(car->position().x, 5);
    // Extra frames give a late or repeated event time to show up in the counts.
    w.Run(3);
    EXPECT_EQ(w.Count("car<enter:gate"), 1);
    EXPECT_EQ(w.Count("car<exit:gate"), 1);
    EXPECT_EQ(w.Count("gate<enter:car"), 1);
    EXPECT_EQ(w.Count("gate<exit:car"), 1);
    EXPECT_EQ(w.Count("car<hit:gate"), 0);  // a trigger never collides
  }
}

TEST(Physics, EventsComeAfterTheStepAndAHandlerMayDestroyTheOther) {
  World w;
  SceneObject* runner = w.Box("runner", {0, 0}, {1, 1}, true);
  w.Body(runner, BodyType::Kinematic);
  SceneObject* food = w.Box("food", {3, 0}, {0.5f, 0.5f});
  SceneObject* rock = w.Box("rock", {3, 0}, {0.5f, 0.5f});
  runner->GetComponent<Recorder>()->onEnter = [&](Collider2D& other) {
    if (other.gameObject() == food) w.engine.Destroy(food);
  };
  for (int i = 0; i < 60; ++i) {
    // Both start at the same place and move together, so they reach the runner in the same step:
    // contact is at 0.5 + 0.25 = 0.75 units, about 23 frames from x = 3.
    food->SetPosition(food->position() - Vec3{0.1f, 0, 0});
    rock->SetPosition(rock->position() - Vec3{0.1f, 0, 0});
    w.Run(1);
    // Leaves before the next SetPosition, because food has been destroyed by then and its pointer
    // must not be used again.
    if (w.Count("runner<enter:food") > 0) break;
  }
  EXPECT_EQ(w.Count("runner<enter:food"), 1);
  EXPECT_EQ(w.Count("runner<enter:rock"), 1);  // the same step, still delivered
  w.Run(5);
  // The text "food<" appears only where food is the receiver, so this also rules out its own enter
  // event from the step in which it was destroyed.
  for (const std::string& e : w.log) EXPECT_EQ(e.find("food<"), std::string::npos) << e;
  EXPECT_EQ(w.Count("runner<exit:food"), 0);  // a destroyed object gets and gives nothing
}

TEST(Physics, DisablingEndsTouchesWithExits) {
  const std::vector<std::pair<const char*, std::function<void(SceneObject*, RigidBody2D*)>>> ways = {
      {"collider disabled", [](SceneObject* o, RigidBody2D*) { o->GetComponent<BoxCollider2D>()->SetEnabled(false); }},
      {"object inactive", [](SceneObject* o, RigidBody2D*) { o->SetActive(false); }},
      {"not simulated", [](SceneObject*, RigidBody2D* rb) { rb->SetSimulated(false); }},
  };
  for (const auto& [what, end] : ways) {
    SCOPED_TRACE(what);
    World w;
    w.Box("zone", {0, 0}, {4, 4}, true);
    SceneObject* bee = w.Box("bee", {0, 0}, {0.5f, 0.5f});
    RigidBody2D* rb = w.Body(bee, BodyType::Kinematic);
    w.Run(2);
    ASSERT_EQ(w.Count("zone<enter:bee"), 1);
    end(bee, rb);
    w.Run(2);
    EXPECT_EQ(w.Count("zone<exit:bee"), 1);
    // Still one: ending the touch must not be followed by a second enter.
    EXPECT_EQ(w.Count("zone<enter:bee"), 1);
  }
}

TEST(Physics, FilterCategoriesKeepCollidersApart) {
  World w;
  SceneObject* ground = w.Box("ground", {0, -1}, {20, 2});
  ground->GetComponent<BoxCollider2D>()->category = 2;
  SceneObject* ghost = w.Box("ghost", {0, 2}, {1, 1});
  // Clears the bit that the ground has as its category. The ground's own mask is left alone, so a
  // refusal by one side is enough to keep the pair apart.
  ghost->GetComponent<BoxCollider2D>()->mask = ~2u;  // passes through the ground
  w.Body(ghost, BodyType::Dynamic);
  SceneObject* button = w.Box("button", {0, 1}, {3, 3}, true);
  button->GetComponent<BoxCollider2D>()->mask = 0;  // pointer only
  w.Run(60);
  EXPECT_LT(ghost->position().y, -1);
  // The message is evaluated only on failure, when the log has a first entry to show.
  EXPECT_TRUE(w.log.empty()) << w.log.front();
}

TEST(Physics, SwitchingABodyTypeTakesEffect) {
  World w;
  w.Box("ground", {0, -1}, {20, 2});
  SceneObject* apple = w.Box("apple", {0, 3}, {0.5f, 0.5f});
  RigidBody2D* rb = w.Body(apple, BodyType::Kinematic);
  w.Run(30);
  EXPECT_FLOAT_EQ(apple->position().y, 3);  // kinematic: no gravity
  rb->SetBodyType(BodyType::Dynamic);
  rb->mass = 2;
  w.Run(120);
  EXPECT_NEAR(apple->position().y, 0.25f, 0.03f);
  rb->SetBodyType(BodyType::Kinematic);
  rb->SetVelocity({0, 1});
  w.Run(60);
  // One second at 1 unit per second lifts the apple from its resting height of 0.25 to 1.25.
  EXPECT_NEAR(apple->position().y, 1.25f, 0.03f);
}

TEST(Physics, ScenesWithoutBodiesPayNothing) {
  World w;
  // The boxes stand edge to edge and every second one is a trigger, yet with no body in the scene
  // neither steps nor events are expected.
  for (int i = 0; i < 50; ++i) w.Box("button" + std::to_string(i), {float(i), 0}, {1, 1}, i % 2 == 0);
  w.Run(30);
  EXPECT_EQ(w.physics.steps(), 0);
  EXPECT_TRUE(w.log.empty());
}

TEST(Physics, ShapesFollowScaleParentsAndOddPolygons) {
  World w;
  w.Box("ground", {0, -1}, {40, 2});
  // A child collider under a scaled, rotated body, and a polygon of 12 points (a fan inside).
  SceneObject* cart = w.engine.CreateObject("cart");
  cart->SetPosition({-3, 4});
  cart->SetLocalScale({2, 2, 1});
  w.Body(cart, BodyType::Dynamic)->fixedRotation = true;
  SceneObject* wheel = w.engine.CreateObject("wheel", cart);
  // Under the scale of 2 this is one world unit below the cart, so the wheel touches the ground
  // first and carries the cart.
  wheel->SetLocalPosition({0, -0.5f, 0});
  wheel->AddComponent<CircleCollider2D>()->radius = 0.25f;  // radius 0.5 in the world
  SceneObject* disc = w.engine.CreateObject("disc");
  disc->SetPosition({3, 4});
  auto* poly = disc->AddComponent<PolygonCollider2D>();
  // Points lie 30 degrees apart on a circle of radius 0.5. Point 9 is straight down, so with
  // rotation fixed the disc rests on it with its centre at 0.5.
  for (int i = 0; i < 12; ++i)
    poly->points.push_back({std::cos(i * 0.5236f) * 0.5f, std::sin(i * 0.5236f) * 0.5f});
  w.Body(disc, BodyType::Dynamic)->fixedRotation = true;
  w.Run(240);
  EXPECT_NEAR(wheel->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(disc->position().y, 0.5f, 0.05f);
}

TEST(Physics, ColliderWorldBoundsFollowTheTransform) {
  Engine engine;
  SceneObject* o = engine.CreateObject("o");
  o->SetPosition({2, 1});
  o->SetLocalRotation(90);
  o->SetLocalScale({2, 1, 1});
  auto* box = o->AddComponent<BoxCollider2D>();
  box->size = {1, 3};
  box->offset = {0.5f, 0};  // local x: 2 world units along world y after the turn
  // The offset scales to (1, 0) and turns to (0, 1), which puts the centre at (2, 2). The size
  // scales to 2 by 3 and turns to 3 wide, 2 high, hence 0.5 to 3.5 and 1 to 3.
  const Bounds2 b = box->WorldBounds();
  EXPECT_NEAR(b.min.x, 0.5f, 1e-4f);
  EXPECT_NEAR(b.max.x, 3.5f, 1e-4f);
  EXPECT_NEAR(b.min.y, 1.0f, 1e-4f);
  EXPECT_NEAR(b.max.y, 3.0f, 1e-4f);
  auto* circle = o->AddComponent<CircleCollider2D>();
  circle->radius = 0.5f;
  EXPECT_NEAR(circle->WorldBounds().Size().x, 2.0f, 1e-4f);  // round under the larger scale
  o->SetLocalScale({0, 0, 1});
  EXPECT_TRUE(box->WorldBounds().Empty());
}

}  // namespace
}  // namespace pr
