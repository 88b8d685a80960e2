#include "platform/render/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/data/reflect.h"
#include "platform/data/scene_data.h"
#include "platform/render/texture.h"

namespace pr {
namespace {

using Configure = std::function<void(ParticleSystem&)>;

// Systems are built inside a construction scope, the way scene files build them, so their
// fields are set before they wake (and play on awake).
class ParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override { Random::Seed(7); }

  ParticleSystem* Make(const Configure& setup, SceneObject* parent = nullptr) {
    Engine::ConstructionScope scope(engine);
    SceneObject* o = engine.CreateObject("particles", parent);
    auto* ps = o->AddComponent<ParticleSystem>();
    // Still particles that live long and are only made when asked.
    ps->rateOverTime = 0;
    ps->startSpeed = {0, 0};
    ps->startLifetime = {10, 10};
    if (setup) setup(*ps);
    return ps;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
  }

  Engine engine;
};

TEST_F(ParticlesTest, EmitMakesParticlesUpToTheLimit) {
  struct Case {
    int max, emit, expected;
  } cases[] = {{10, 5, 5}, {10, 25, 10}, {10, 0, 0}, {10, -3, 0}, {0, 4, 0}};
  for (const Case& c : cases) {
    auto* ps = Make([&](ParticleSystem& p) {
      p.maxParticles = c.max;
      p.playOnAwake = false;
    });
    ps->Emit(c.emit);
    EXPECT_EQ(ps->particleCount(), c.expected) << "max " << c.max << " emit " << c.emit;
    // Emitting more into a full pool changes nothing.
    ps->Emit(c.max);
    EXPECT_EQ(ps->particleCount(), c.max) << "max " << c.max;
    EXPECT_FALSE(ps->isPlaying());
  }
  // Emitted particles live and move even when the system does not play.
  auto* moving = Make([](ParticleSystem& p) {
    p.playOnAwake = false;
    p.startSpeed = {2, 2};
    p.shape.angle = 0;
    p.shape.radius = 0;
  });
  moving->Emit(1);
  Frames(30);
  EXPECT_NEAR(moving->particles()[0].position.y, 1.0f, 0.02f);
}

TEST_F(ParticlesTest, ParticlesDieAtTheEndOfTheirLifetime) {
  auto* ps = Make([](ParticleSystem& p) {
    p.playOnAwake = false;
    p.startLifetime = {0.25f, 0.75f};
  });
  ps->Emit(50);
  Frames(14);  // 0.23 s: none is due yet
  EXPECT_EQ(ps->particleCount(), 50);
  Frames(16);  // 0.5 s: about half are gone
  EXPECT_GT(ps->particleCount(), 5);
  EXPECT_LT(ps->particleCount(), 45);
  for (const auto& p : ps->particles()) EXPECT_LT(p.age, p.lifetime);
  Frames(16);  // 0.77 s
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticlesTest, RateEmitsEvenlyAndBurstsFireAtTheirTime) {
  auto* rate = Make([](ParticleSystem& p) { p.rateOverTime = 30; });
  Frames(60);
  EXPECT_NEAR(rate->particleCount(), 30, 1);
  // Particles born within one step are spread over it, not all aged alike.
  std::set<float> ages;
  for (const auto& p : rate->particles()) ages.insert(p.age);
  EXPECT_GT(ages.size(), 25u);

  auto* ps = Make([](ParticleSystem& p) { p.bursts = {{0.5f, 7}, {1.0f, 3, 2, 0.25f}}; });
  Frames(29);  // 0.48 s
  EXPECT_EQ(ps->particleCount(), 0);
  Frames(2);  // 0.52 s
  EXPECT_EQ(ps->particleCount(), 7);
  Frames(30);  // 1.02 s
  EXPECT_EQ(ps->particleCount(), 10);
  Frames(15);  // 1.27 s
  EXPECT_EQ(ps->particleCount(), 13);
}

TEST_F(ParticlesTest, LoopingRepeatsBurstsAndOneShotEnds) {
  auto* loop = Make([](ParticleSystem& p) {
    p.duration = 1;
    p.bursts = {{0.2f, 5}};
    p.startLifetime = {0.5f, 0.5f};
  });
  auto* once = Make([](ParticleSystem& p) {
    p.duration = 1;
    p.looping = false;
    p.bursts = {{0.2f, 5}};
    p.rateOverTime = 20;
    p.startLifetime = {0.5f, 0.5f};
  });
  int loopBursts = 0;
  bool sawOnceNotEmittingButAlive = false;
  for (int i = 0; i < 200; ++i) {
    const int before = loop->particleCount();
    Frames(1);
    if (loop->particleCount() == before + 5) ++loopBursts;
    if (!once->isEmitting() && once->particleCount() > 0) {
      sawOnceNotEmittingButAlive = true;
      EXPECT_TRUE(once->isPlaying()) << "frame " << i;
    }
  }
  EXPECT_EQ(loopBursts, 4);  // at 0.2, 1.2, 2.2 and 3.2 s
  EXPECT_TRUE(loop->isPlaying());
  EXPECT_TRUE(loop->isEmitting());
  EXPECT_TRUE(sawOnceNotEmittingButAlive);

  // Duration plus the longest lifetime later the one-shot is over.
  auto* shot = Make([](ParticleSystem& p) {
    p.duration = 1;
    p.looping = false;
    p.rateOverTime = 20;
    p.startLifetime = {0.5f, 0.5f};
  });
  Frames(58);
  EXPECT_TRUE(shot->isEmitting());
  Frames(4);  // 1.03 s
  EXPECT_FALSE(shot->isEmitting());
  EXPECT_TRUE(shot->isPlaying());
  Frames(30);  // 1.53 s
  EXPECT_EQ(shot->particleCount(), 0);
  EXPECT_FALSE(shot->isPlaying());
  // Play starts it over.
  shot->Play();
  Frames(10);
  EXPECT_TRUE(shot->isEmitting());
  EXPECT_GT(shot->particleCount(), 0);
}

TEST_F(ParticlesTest, StartDelayHoldsEmission) {
  auto* ps = Make([](ParticleSystem& p) {
    p.startDelay = 0.5f;
    p.bursts = {{0, 4}};
  });
  Frames(29);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isPlaying());
  Frames(2);
  EXPECT_EQ(ps->particleCount(), 4);
}

// Falling for one second from rest, in world units, for systems placed in different ways.
TEST_F(ParticlesTest, GravityPullsDownInTheWorld) {
  struct Case {
    const char* name;
    ParticleSimulationSpace space;
    float rotation;
    float scale;
    ParticleScalingMode mode;
    float expectedFall;  // semi-implicit Euler at 60 steps: 9.81 * 61 / 120
  } cases[] = {
      {"local", ParticleSimulationSpace::Local, 0, 1, ParticleScalingMode::Hierarchy, 4.987f},
      {"world", ParticleSimulationSpace::World, 0, 1, ParticleScalingMode::Hierarchy, 4.987f},
      {"local turned", ParticleSimulationSpace::Local, 90, 1, ParticleScalingMode::Hierarchy,
       4.987f},
      {"local scaled", ParticleSimulationSpace::Local, 30, 2, ParticleScalingMode::Hierarchy,
       9.974f},
      {"world scaled", ParticleSimulationSpace::World, 0, 2, ParticleScalingMode::Hierarchy,
       9.974f},
      {"shape scaling", ParticleSimulationSpace::Local, 0, 2, ParticleScalingMode::Shape, 4.987f},
  };
  for (const Case& c : cases) {
    auto* ps = Make([&](ParticleSystem& p) {
      p.playOnAwake = false;
      p.gravityModifier = 1;
      p.simulationSpace = c.space;
      p.scalingMode = c.mode;
      p.shape.radius = 0;
    });
    ps->gameObject()->SetLocalRotation(c.rotation);
    ps->gameObject()->SetLocalScale({c.scale, c.scale, 1});
    ps->Emit(1);
    const Vec2 start = ps->WorldPosition(ps->particles()[0]);
    Frames(60);
    const Vec2 end = ps->WorldPosition(ps->particles()[0]);
    EXPECT_NEAR(end.x - start.x, 0, 1e-3f) << c.name;
    EXPECT_NEAR(start.y - end.y, c.expectedFall, 0.01f) << c.name;
  }
}

TEST_F(ParticlesTest, DragSlowsParticles) {
  auto* ps = Make([](ParticleSystem& p) {
    p.playOnAwake = false;
    p.startSpeed = {4, 4};
    p.shape.angle = 0;
    p.drag = 2;
  });
  ps->Emit(1);
  Frames(30);
  EXPECT_NEAR(ps->particles()[0].velocity.y, 4 * std::exp(-1.0f), 0.01f);
}

TEST_F(ParticlesTest, SimulationSpeedTwoHalvesTheTime) {
  Configure setup = [](ParticleSystem& p) {
    p.startSpeed = {1, 3};
    p.startLifetime = {0.8f, 0.8f};
    p.shape.type = ParticleShapeType::Circle;
    p.bursts = {{0, 20}};
  };
  Random::Seed(11);
  auto* normal = Make(setup);
  Frames(40);
  std::vector<Vec2> at40;
  for (const auto& p : normal->particles()) at40.push_back(p.position);
  normal->gameObject()->SetActive(false);

  Random::Seed(11);
  auto* fast = Make([&](ParticleSystem& p) {
    setup(p);
    p.simulationSpeed = 2;
  });
  Frames(20);
  ASSERT_EQ(fast->particleCount(), static_cast<int>(at40.size()));
  for (size_t i = 0; i < at40.size(); ++i) {
    EXPECT_NEAR(fast->particles()[i].position.x, at40[i].x, 1e-4f);
    EXPECT_NEAR(fast->particles()[i].position.y, at40[i].y, 1e-4f);
  }
  Frames(5);  // 0.83 s of its own time: the 0.8 s lifetime is over
  EXPECT_EQ(fast->particleCount(), 0);
}

TEST_F(ParticlesTest, StopPauseAndClear) {
  auto* ps = Make([](ParticleSystem& p) {
    p.rateOverTime = 60;
    p.startSpeed = {1, 1};
  });
  Frames(30);
  const int alive = ps->particleCount();
  ASSERT_GT(alive, 20);

  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());  // until its particles are gone
  const float y = ps->particles()[0].position.y;
  Frames(10);
  EXPECT_EQ(ps->particleCount(), alive);
  EXPECT_GT(ps->particles()[0].position.y, y);

  ps->Pause();
  EXPECT_FALSE(ps->isPlaying());
  const float paused = ps->particles()[0].position.y;
  Frames(10);
  EXPECT_EQ(ps->particles()[0].position.y, paused);
  ps->Play();  // resumes the stopped run: still not emitting
  Frames(1);
  EXPECT_GT(ps->particles()[0].position.y, paused);
  EXPECT_EQ(ps->particleCount(), alive);

  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());

  ps->Play();
  Frames(10);
  EXPECT_TRUE(ps->isEmitting());
  EXPECT_GT(ps->particleCount(), 5);
  ps->Clear();
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticlesTest, LocalParticlesTravelWithTheObjectWorldOnesStay) {
  for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
    const bool local = space == ParticleSimulationSpace::Local;
    SceneObject* parent = engine.CreateObject("parent");
    auto* ps = Make(
        [&](ParticleSystem& p) {
          p.playOnAwake = false;
          p.simulationSpace = space;
          p.shape.radius = 0;
        },
        parent);
    ps->gameObject()->SetLocalPosition({1, 1, 0});
    ps->Emit(1);
    parent->SetLocalPosition({5, 0, 0});
    parent->SetLocalRotation(90);
    Frames(1);
    const Vec2 at = ps->WorldPosition(ps->particles()[0]);
    const Vec2 expected = local ? Vec2{4, 1} : Vec2{1, 1};
    EXPECT_NEAR(at.x, expected.x, 1e-4f) << (local ? "local" : "world");
    EXPECT_NEAR(at.y, expected.y, 1e-4f) << (local ? "local" : "world");
  }
  // A moving world-space emitter leaves a trail along its path, not clumps per frame.
  auto* trail = Make([](ParticleSystem& p) {
    p.simulationSpace = ParticleSimulationSpace::World;
    p.rateOverTime = 600;
    p.shape.radius = 0;
  });
  Frames(1);
  trail->Clear();
  trail->gameObject()->SetLocalPosition({1, 0, 0});
  Frames(1);
  ASSERT_GE(trail->particleCount(), 9);
  std::set<float> xs;
  for (const auto& p : trail->particles()) {
    EXPECT_GE(p.position.x, -1e-4f);
    EXPECT_LE(p.position.x, 1 + 1e-4f);
    xs.insert(p.position.x);
  }
  EXPECT_GE(xs.size(), 9u);
}

TEST_F(ParticlesTest, ShapesPlaceAndAimParticles) {
  auto emit = [&](const ParticleShape& shape) {
    return Make([&](ParticleSystem& p) {
      p.playOnAwake = false;
      p.startSpeed = {1, 1};
      p.shape = shape;
    });
  };
  {
    ParticleShape s;
    s.type = ParticleShapeType::Cone;
    s.angle = 30;
    s.radius = 0.5f;
    auto* ps = emit(s);
    ps->Emit(200);
    for (const auto& p : ps->particles()) {
      EXPECT_EQ(p.position.y, 0);
      EXPECT_LE(std::fabs(p.position.x), 0.5f + 1e-5f);
      const float lean = std::atan2(p.velocity.x, p.velocity.y) * kRad2Deg;
      // The lean follows the place on the base: the edge leans the full angle.
      EXPECT_NEAR(lean, 30 * p.position.x / 0.5f, 1e-3f);
    }
  }
  {
    ParticleShape s;
    s.type = ParticleShapeType::Circle;
    s.radius = 2;
    s.arc = 90;
    s.emitFromEdge = true;
    auto* ps = emit(s);
    ps->Emit(200);
    for (const auto& p : ps->particles()) {
      EXPECT_NEAR(p.position.Length(), 2, 1e-4f);
      EXPECT_GE(p.position.x, -1e-4f);
      EXPECT_GE(p.position.y, -1e-4f);
      EXPECT_NEAR(p.velocity.x * 2, p.position.x, 1e-4f);  // radially outwards
      EXPECT_NEAR(p.velocity.y * 2, p.position.y, 1e-4f);
    }
  }
  {
    ParticleShape s;
    s.type = ParticleShapeType::Box;
    s.size = {4, 1};
    s.rotation = 180;  // emits downwards, snow from a cloud
    s.offset = {0, 3};
    auto* ps = emit(s);
    ps->Emit(200);
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& p : ps->particles()) {
      EXPECT_LE(std::fabs(p.position.x), 2 + 1e-4f);
      EXPECT_NEAR(p.position.y, 3, 0.5f + 1e-4f);
      EXPECT_NEAR(p.velocity.y, -1, 1e-4f);
      minX = std::min(minX, p.position.x);
      maxX = std::max(maxX, p.position.x);
    }
    EXPECT_LT(minX, -1.5f);
    EXPECT_GT(maxX, 1.5f);
  }
  {
    ParticleShape s;
    s.type = ParticleShapeType::Edge;
    s.length = 6;
    s.randomDirection = 1;
    auto* ps = emit(s);
    ps->Emit(200);
    int downwards = 0;
    for (const auto& p : ps->particles()) {
      EXPECT_EQ(p.position.y, 0);
      EXPECT_LE(std::fabs(p.position.x), 3 + 1e-4f);
      EXPECT_NEAR(p.velocity.Length(), 1, 1e-4f);
      downwards += p.velocity.y < 0;
    }
    EXPECT_GT(downwards, 20);  // random directions, not all up
  }
}

TEST_F(ParticlesTest, SameSeedSameParticles) {
  auto run = [&](uint64_t seed) {
    Random::Seed(seed);
    auto* ps = Make([](ParticleSystem& p) {
      p.rateOverTime = 40;
      p.startSpeed = {1, 4};
      p.startSize = {0.1f, 0.4f};
      p.startRotation = {0, 360};
      p.startColors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
      p.flutterSpeed = {1, 2};
      p.shape.type = ParticleShapeType::Circle;
      p.gravityModifier = 0.5f;
    });
    Frames(30);
    std::vector<float> state;
    for (const auto& p : ps->particles())
      state.insert(state.end(), {p.position.x, p.position.y, p.size, p.rotation, p.color.r,
                                 p.color.g, p.flutterPhase});
    ps->gameObject()->SetActive(false);
    return state;
  };
  const auto a = run(3), b = run(3), c = run(4);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(ParticlesTest, DisabledSystemStandsStill) {
  auto* ps = Make([](ParticleSystem& p) {
    p.rateOverTime = 30;
    p.startSpeed = {1, 1};
  });
  Frames(10);
  const int count = ps->particleCount();
  const float y = ps->particles()[0].position.y;
  ps->SetEnabled(false);
  Frames(10);
  EXPECT_EQ(ps->particleCount(), count);
  EXPECT_EQ(ps->particles()[0].position.y, y);
  ps->SetEnabled(true);
  Frames(1);
  EXPECT_GT(ps->particles()[0].position.y, y);
}

TEST_F(ParticlesTest, OverLifetimeValues) {
  ParticleSizeOverLifetime s;
  s.start = 1;
  s.end = 0;
  EXPECT_FLOAT_EQ(s.Evaluate(0.25f), 0.75f);
  // Keys from scene data become a curve of straight segments when the system wakes.
  auto* ps = Make([](ParticleSystem& p) {
    p.sizeOverLifetime.keys = {{1, 0}, {0, 0}, {0.2f, 1.5f}};
  });
  const auto& curve = ps->sizeOverLifetime;
  EXPECT_NEAR(curve.Evaluate(0.1f), 0.75f, 1e-4f);
  EXPECT_NEAR(curve.Evaluate(0.2f), 1.5f, 1e-4f);
  EXPECT_NEAR(curve.Evaluate(0.6f), 0.75f, 1e-4f);
  EXPECT_NEAR(curve.Evaluate(1.0f), 0.0f, 1e-4f);
}

TEST_F(ParticlesTest, ReadsFromSceneData) {
  const std::string json = R"({"objects": [{"name": "Confetti", "components": [{
    "type": "ParticleSystem", "fields": {
      "looping": false, "duration": 2, "startLifetime": 3, "startSpeed": [4, 8],
      "startColors": ["#ff4060", [0.2, 0.6, 1]], "gravityModifier": 0.4,
      "simulationSpace": "World", "look": "Rectangle", "flutterSpeed": [1, 3],
      "bursts": [{"time": 0, "count": 40}], "sortingOrder": 5,
      "shape": {"type": "Cone", "angle": 35, "radius": 0.2},
      "colorOverLifetime": {"start": [1, 1, 1, 1], "end": [1, 1, 1, 0]},
      "sizeOverLifetime": {"keys": [[0, 1], [1, 0.5]]}
    }}]}]})";
  std::vector<std::string> errors;
  auto data = ParseScene(json, "party.json", errors);
  ASSERT_TRUE(data) << (errors.empty() ? "" : errors[0]);
  Scene* scene = engine.CreateScene("party");
  ASSERT_TRUE(BuildScene(*data, *scene, errors)) << (errors.empty() ? "" : errors[0]);
  engine.ActivateScene(scene);
  auto* ps = scene->Find("Confetti")->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->looping);
  EXPECT_EQ(ps->startLifetime.min, 3);
  EXPECT_EQ(ps->startLifetime.max, 3);
  EXPECT_EQ(ps->startSpeed.max, 8);
  ASSERT_EQ(ps->startColors.size(), 2u);
  EXPECT_EQ(ps->simulationSpace, ParticleSimulationSpace::World);
  EXPECT_EQ(ps->look, ParticleLook::Rectangle);
  ASSERT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->bursts[0].count, 40);
  EXPECT_EQ(ps->shape.angle, 35);
  EXPECT_EQ(ps->sortingOrder, 5);
  EXPECT_NEAR(ps->sizeOverLifetime.Evaluate(0.5f), 0.75f, 1e-4f);
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 40);

  for (const char* bad :
       {R"("startSpeed": "fast")", R"("startSpeed": [1, 2, 3])", R"("look": "Blob")"}) {
    errors.clear();
    const std::string text = std::string(R"({"objects": [{"name": "P", "components": [{)") +
                             R"("type": "ParticleSystem", "fields": {)" + bad + "}}]}]}";
    EXPECT_FALSE(ParseScene(text, "bad.json", errors)) << bad;
    ASSERT_FALSE(errors.empty()) << bad;
    EXPECT_NE(errors[0].find("ParticleSystem."), std::string::npos) << errors[0];
  }
}

// ---- drawing ----

// A 320x180 surface showing world x -8..8, y -4.5..4.5 (twenty pixels per unit).
class ParticlesDrawTest : public ParticlesTest {
 protected:
  void SetUp() override {
    ParticlesTest::SetUp();
    ASSERT_TRUE(rs.InitHeadless(320, 180));
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    camera->backgroundColor = {0.16f, 0.2f, 0.33f, 1};
  }
  uint32_t Pixel(Vec2 world) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(rs.ReadPixels(px, w, h));
    const Vec3 s = camera->WorldToScreenPoint(world);
    const int x = static_cast<int>(s.x), row = h - 1 - static_cast<int>(s.y);
    return px[static_cast<size_t>(row) * w + x];
  }

  RenderSystem rs{engine};
  Camera* camera = nullptr;
};

TEST_F(ParticlesDrawTest, AllParticlesInOneDrawTintedPerParticle) {
  auto* ps = Make([](ParticleSystem& p) {
    p.playOnAwake = false;
    p.look = ParticleLook::Square;
    p.startSize = {1, 1};
    p.startColor = {1, 0, 0, 1};
    p.shape.radius = 0;
  });
  ps->Emit(30);
  Frames(1);
  EXPECT_EQ(rs.stats().draws, 1);
  EXPECT_EQ(Pixel({0, 0}), 0xffff0000u);
  EXPECT_EQ(Pixel({2, 0}), Pixel({-7.5f, 4}));  // background

  ps->tint = {0, 0, 1, 1};  // red times blue: black
  Frames(1);
  EXPECT_EQ(Pixel({0, 0}), 0xff000000u);

  ps->SetEnabled(false);
  Frames(1);
  EXPECT_EQ(rs.stats().draws, 0);
  ps->SetEnabled(true);
  engine.Destroy(ps->gameObject());
  Frames(1);
  EXPECT_EQ(rs.stats().draws, 0);
}

TEST_F(ParticlesDrawTest, ParticlesHaveASmoothRoundRim) {
  auto* dot = Make([](ParticleSystem& p) {
    p.playOnAwake = false;
    p.startSize = {3, 3};  // 60 pixels across
    p.shape.radius = 0;
  });
  dot->Emit(1);
  Frames(1);
  const uint32_t background = Pixel({-7.5f, 4});
  EXPECT_EQ(Pixel({0, 1.3f}), 0xffffffffu);
  EXPECT_EQ(Pixel({0.9f, 0.9f}), 0xffffffffu);  // radius 1.27
  EXPECT_EQ(Pixel({1.12f, 1.12f}), background);   // radius 1.58, inside the quad
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(rs.ReadPixels(px, w, h));
  int between = 0;
  for (uint32_t p : px) between += p != background && p != 0xffffffffu;
  EXPECT_GT(between, 100);  // the rim is about 190 pixels long
}

TEST_F(ParticlesDrawTest, ConfettiAndSparklePicture) {
  camera->backgroundColor = {0.18f, 0.22f, 0.38f, 1};
  const std::vector<Color> bright = {{1, 0.25f, 0.38f, 1}, {1, 0.8f, 0.1f, 1},
                                     {0.2f, 0.75f, 1, 1},  {0.4f, 0.9f, 0.3f, 1},
                                     {0.75f, 0.4f, 1, 1},  {1, 0.55f, 0.15f, 1}};
  auto confetti = [&](Vec2 at, float lean) {
    return Make([&](ParticleSystem& p) {
      p.looping = false;
      p.duration = 1;
      p.bursts = {{0, 80}};
      p.startLifetime = {3.5f, 4.5f};
      p.startSpeed = {12, 22};
      p.startSize = {0.3f, 0.42f};
      p.startRotation = {0, 360};
      p.angularVelocity = {-200, 200};
      p.startColors = bright;
      p.gravityModifier = 0.35f;
      p.drag = 2.2f;
      p.simulationSpace = ParticleSimulationSpace::World;
      p.look = ParticleLook::Rectangle;
      p.flutterSpeed = {0.8f, 2.2f};
      p.shape.angle = 22;
      p.shape.radius = 0.2f;
      p.shape.rotation = lean;
      p.colorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
      p.sizeOverLifetime.keys = {{0, 1}, {0.8f, 1}, {1, 0.6f}};
      p.gameObject()->SetLocalPosition(at);
    });
  };
  confetti({-7.5f, -4.6f}, -32);
  confetti({7.5f, -4.6f}, 32);
  auto* stars = Make([&](ParticleSystem& p) {
    p.looping = false;
    p.bursts = {{0, 14}};
    p.startLifetime = {1.5f, 2.2f};
    p.startSpeed = {3, 5};
    p.startSize = {0.45f, 0.7f};
    p.startRotation = {-20, 20};
    p.angularVelocity = {-60, 60};
    p.startColors = {{1, 0.85f, 0.2f, 1}, {1, 0.6f, 0.75f, 1}};
    p.drag = 2.5f;
    p.look = ParticleLook::Star;
    p.shape.type = ParticleShapeType::Circle;
    p.shape.radius = 0.3f;
    p.gameObject()->SetLocalPosition({-1.8f, 1.5f});
  });
  auto* sparkle = Make([&](ParticleSystem& p) {
    p.rateOverTime = 30;
    p.startLifetime = {0.6f, 1.1f};
    p.startSpeed = {0.1f, 0.5f};
    p.startSize = {0.5f, 1.0f};
    p.startColors = {{1, 1, 0.7f, 1}, {0.75f, 0.95f, 1, 1}, {1, 0.8f, 0.95f, 1}};
    p.look = ParticleLook::Sparkle;
    p.shape.type = ParticleShapeType::Circle;
    p.shape.radius = 1.2f;
    p.sizeOverLifetime.keys = {{0, 0}, {0.3f, 1}, {1, 0}};
    p.gameObject()->SetLocalPosition({2.6f, 1.6f});
  });
  auto* snow = Make([&](ParticleSystem& p) {
    p.rateOverTime = 18;
    p.startLifetime = {5, 5};
    p.startSpeed = {0.5f, 1.0f};
    p.startSize = {0.12f, 0.3f};
    p.startColor = {1, 1, 1, 0.9f};
    p.look = ParticleLook::Soft;
    p.shape.type = ParticleShapeType::Box;
    p.shape.size = {17, 0.1f};
    p.shape.rotation = 180;
    p.shape.randomDirection = 0.25f;
    p.sortingOrder = -1;
    p.gameObject()->SetLocalPosition({0, 4.8f});
  });
  Frames(50);
  EXPECT_EQ(stars->particleCount(), 14);
  EXPECT_GT(sparkle->particleCount(), 10);
  EXPECT_GT(snow->particleCount(), 5);
  ASSERT_TRUE(rs.SaveScreenshot("/tmp/particles-check.png"));
  // Confetti of several colours is on the picture.
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(rs.ReadPixels(px, w, h));
  std::set<uint32_t> hues;
  for (uint32_t p : px) {
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi > 180 && hi - lo > 120) hues.insert((r > 127) << 2 | (g > 127) << 1 | (b > 127));
  }
  EXPECT_GE(hues.size(), 4u);
}

}  // namespace
}  // namespace pr
