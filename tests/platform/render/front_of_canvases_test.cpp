// Sorting groups that lift their world renderers in front of interface canvases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace pr {
namespace {

constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu,
                   kYellow = 0xffffff00u, kBackground = 0xff000000u;

// A 160x90 surface showing world x -8..8, y -4.5..4.5; overlays are screen quads of one colour.
class FrontOfCanvasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(160, 90));
    rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    camera->backgroundColor = {0, 0, 0, 1};
  }
  // A quad at screen pixels (x, y from the bottom-left) of size w x h.
  OverlayHandle Overlay(uint32_t argb, int order, float x, float y, float w, float h) {
    const TextureId id = rs.textures().Create(1, 1, &argb);
    return rs.AddOverlay(
        [id, x, y, w, h](RenderContext& ctx) {
          DrawOptions o;
          o.space = Space::Screen;
          o.pivot = {0, 0};
          ctx.DrawTexture(ctx.textures().Get(id), {1, 0, 0, 1, x, y}, {w, h}, o);
        },
        order);
  }
  // A square sprite of `colour` under `parent`, at a world point.
  SpriteRenderer* Square(SceneObject* parent, Vec2 at, Color colour, int sortingOrder = 0) {
    SceneObject* o = engine.CreateObject("square", parent);
    o->SetLocalPosition(at);
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = "white_square.svg";
    s->size = {2, 2};
    s->color = colour;
    s->sortingOrder = sortingOrder;
    return s;
  }
  SortingGroup* Lift(const std::string& name, int canvasOrder, SceneObject* parent = nullptr) {
    auto* g = engine.CreateObject(name, parent)->AddComponent<SortingGroup>();
    g->frontOfCanvases = true;
    g->canvasOrder = canvasOrder;
    return g;
  }
  // The pixel under a world point, after one frame.
  uint32_t At(Vec2 world) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!rs.ReadPixels(pixels, w, h)) return 0;
    const Vec3 s = camera->WorldToScreenPoint(world);
    return pixels[static_cast<size_t>(h - 1 - static_cast<int>(s.y)) * w +
                  static_cast<int>(s.x)];
  }
  void Frame() { engine.Frame(1.0f / 60); }

  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
};

TEST_F(FrontOfCanvasesTest, LiftedRenderersDrawBetweenTheCanvasesTheirOrderNames) {
  // A full-screen panel at order 5 and a strip across the middle at order 10.
  OverlayHandle panel = Overlay(kBlue, 5, 0, 0, 160, 90);
  OverlayHandle strip = Overlay(kYellow, 10, 0, 40, 160, 10);
  Square(nullptr, {-5, 0}, {1, 0, 0, 1});                        // world: behind both
  SortingGroup* sparkle = Lift("sparkle", 5);                    // after 5, before 10
  Square(sparkle->gameObject(), {0, 0}, {0, 1, 0, 1});
  Square(sparkle->gameObject(), {0, 1}, {1, 0, 0, 1}, -1);       // sorts behind its sibling
  Square(Lift("front", 99)->gameObject(), {5, 0}, {0, 1, 0, 1});  // after every canvas
  Frame();
  EXPECT_EQ(At({-5, 1}), kBlue);    // the world sprite under the panel
  EXPECT_EQ(At({0, 0}), kYellow);   // the strip is in front of the lifted sprite
  // Above the strip: the lifted sprites over the panel, sorted among themselves as usual.
  EXPECT_EQ(At({0, 0.8f}), kGreen);
  EXPECT_EQ(At({0, 1.5f}), kRed);
  EXPECT_EQ(At({5, 0}), kGreen);    // in front of the strip too
  // Cleared, the group draws with the world again.
  sparkle->frontOfCanvases = false;
  Frame();
  EXPECT_EQ(At({0, 0.8f}), kBlue);
}

TEST_F(FrontOfCanvasesTest, TheInnermostLiftingGroupDecidesAndNoCanvasStillDraws) {
  SortingGroup* outer = Lift("outer", 99);
  SortingGroup* inner = Lift("inner", 1, outer->gameObject());
  Square(inner->gameObject(), {0, 0}, {0, 1, 0, 1});
  Square(outer->gameObject(), {4, 0}, {0, 1, 0, 1});
  Frame();  // no overlay at all: lifted renderers still draw
  EXPECT_EQ(At({0, 0}), kGreen);
  OverlayHandle panel = Overlay(kBlue, 5, 0, 0, 160, 90);
  Frame();
  EXPECT_EQ(At({0, 0}), kBlue);   // lifted only above order 1
  EXPECT_EQ(At({4, 0}), kGreen);  // the outer group's own renderer is above order 5
  EXPECT_EQ(At({-6, 3}), kBlue);
  panel.Reset();
  Frame();
  EXPECT_EQ(At({-6, 3}), kBackground);
}

}  // namespace
}  // namespace pr
