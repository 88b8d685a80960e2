// The bot's aiming helper for colliders: the world middle of a shape as its object's
// transform places it.
#include "framework/bot.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace pr {
namespace {

TEST(BotAim, ColliderCentreFollowsOffsetShapeAndTransform) {
  Engine engine;
  SceneObject* parent = engine.CreateObject("parent");
  parent->SetLocalPosition({10, 0, 2});
  parent->SetLocalRotation(90);
  parent->SetLocalScale({2, 2, 1});

  SceneObject* boxObject = engine.CreateObject("box", parent);
  boxObject->SetLocalPosition({1, 0, 0});
  boxObject->AddComponent<BoxCollider2D>()->offset = {0.5f, 0};

  SceneObject* circleObject = engine.CreateObject("circle");
  circleObject->SetLocalPosition({-3, 1, 0});
  circleObject->AddComponent<CircleCollider2D>()->offset = {0, 2};

  // A long strip with an extra point on its lower edge: the middle of its area, not the
  // mean of its points (which would sit lower).
  SceneObject* stripObject = engine.CreateObject("strip");
  auto* strip = stripObject->AddComponent<PolygonCollider2D>();
  strip->points = {{0, 0}, {2, 0}, {4, 0}, {4, 1}, {0, 1}};

  struct Case {
    const char* what;
    const Collider2D* collider;
    Vec3 centre;
  };
  const Case cases[] = {
      {"box under a turned, scaled parent", boxObject->GetComponent<BoxCollider2D>(), {10, 3, 2}},
      {"circle with an offset", circleObject->GetComponent<CircleCollider2D>(), {-3, 3, 0}},
      {"polygon", strip, {2, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 at = Bot::ColliderCentre(*c.collider);
    EXPECT_NEAR(at.x, c.centre.x, 1e-4f) << c.what;
    EXPECT_NEAR(at.y, c.centre.y, 1e-4f) << c.what;
    EXPECT_NEAR(at.z, c.centre.z, 1e-4f) << c.what;
  }
}

}  // namespace
}  // namespace pr
