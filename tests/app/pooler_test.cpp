/*
 * Checks how Pooler::Pool hands out scene objects: it builds a new one from a template while those
 * it has are busy, and otherwise gives back an idle one. The fixture registers two entries under
 * the same name, the second without a template, so a request for "dots" works only if the first
 * entry answers it.
 */
#include "app/pooler.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/data/scene_data.h"

namespace pr {
namespace {

class PoolerTest : public ::testing::Test {
 protected:
  PoolerTest() {
    std::vector<std::string> errors;
    dot = ParseTemplate(R"({"name": "Dot", "position": [1, 2]})", "Dot", "Dot.json", errors);
    EXPECT_TRUE(dot) << (errors.empty() ? "" : errors[0]);
    pooler = engine.CreateObject("Pools")->AddComponent<Pooler>();
    pooler->PoolObjects = {{"dots", dot.get(), {}}, {"dots", nullptr, {}}};
    parent = engine.CreateObject("Path");
    // The offset tells local from world positions: a template at (1, 2) placed under this parent
    // ends up at (11, 2, 0).
    parent->SetLocalPosition({10, 0, 0});
  }

  Engine engine;
  std::unique_ptr<Template> dot;
  Pooler* pooler = nullptr;
  SceneObject* parent = nullptr;
};

TEST_F(PoolerTest, CreatesWhileAllAreBusyAndReusesTheFirstFreeMember) {
  SceneObject* a = pooler->Pool("dots", parent);
  SceneObject* b = pooler->Pool("dots", parent);
  SceneObject* c = pooler->Pool("dots", parent);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(pooler->PoolObjects[0].pool.size(), 3u);
  EXPECT_TRUE(pooler->PoolObjects[1].pool.empty());  // later pools of that name are never used
  EXPECT_EQ(a->parent(), parent);
  EXPECT_EQ(a->position(), (Vec3{11, 2, 0}));  // the template's position relative to p

  // Only b is freed, so the next request must pass over the busy first member to find it.
  b->SetPosition({-5, -5, 0});
  b->SetActive(false);
  SceneObject* other = engine.CreateObject("Other");
  EXPECT_EQ(pooler->Pool("dots", other), b);
  EXPECT_TRUE(b->activeSelf());
  EXPECT_EQ(b->parent(), other);
  EXPECT_EQ(b->position(), (Vec3{-5, -5, 0}));  // reused members keep their world position
  EXPECT_EQ(pooler->PoolObjects[0].pool.size(), 3u);
}

TEST_F(PoolerTest, AMemberUnderAnInactiveParentIsFree) {
  SceneObject* holder = engine.CreateObject("Holder");
  SceneObject* a = pooler->Pool("dots", holder);
  // The member's own active flag stays on here; it counts as free because its parent is off.
  // Moving it under an active parent is enough to show it again.
  holder->SetActive(false);
  EXPECT_EQ(pooler->Pool("dots", parent), a);
  EXPECT_TRUE(a->activeInHierarchy());
}

TEST_F(PoolerTest, UnknownNameFailsAndCreatesNothing) {
  try {
    pooler->Pool("points", parent);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No pool with name points");
  }
  EXPECT_EQ(parent->childCount(), 0u);
}

TEST_F(PoolerTest, DestroyedMembersAreSkipped) {
  SceneObject* a = pooler->Pool("dots", parent);
  // Switched off first, so that being destroyed is the one reason left for not handing this member
  // out again.
  a->SetActive(false);
  engine.Destroy(a);
  SceneObject* b = pooler->Pool("dots", parent);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(pooler->PoolObjects[0].pool.size(), 2u);
}

}  // namespace
}  // namespace pr
