// The main camera: the first enabled camera on an active object, in hierarchy order.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace pr {
namespace {

TEST(CameraMainTest, IsTheFirstEnabledCameraOnAnActiveObjectInHierarchyOrder) {
  Engine engine;
  EXPECT_EQ(Camera::Main(), nullptr);
  SceneObject* rig = engine.CreateObject("rig");
  Camera* hidden = engine.CreateObject("hidden", rig)->AddComponent<Camera>();
  hidden->gameObject()->SetActive(false);
  Camera* off = engine.CreateObject("off", rig)->AddComponent<Camera>();
  off->SetEnabled(false);
  // Made first, but later in the hierarchy than `first` (a later root).
  Camera* later = engine.CreateObject("later")->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), later);  // the only one that counts
  Camera* first = engine.CreateObject("first", rig)->AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), later);
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::Main(), hidden);
  engine.Destroy(hidden->gameObject());
  engine.Frame(1.0f / 60);  // destruction happens at the end of the frame
  EXPECT_EQ(Camera::Main(), later);
  rig->SetActive(false);
  later->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace pr
