/*
 * Drives the render system through whole engine frames and checks the pixels it reads back. Most
 * tests build a small scene of sprites, masks or shapes, step the engine and compare the colour at
 * chosen world points or pixels with an expected value. The fixture holds the engine, the render
 * system, the main camera and the last frame read, so colours can only be looked up after a frame
 * has run. Other tests check camera conversions, the texture cache's raster sizes, overlays,
 * screenshots and loading from scene data. The last three tests set up their own engine, because
 * they need another surface size or a window.
 */
#include "platform/render/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/data/scene_data.h"
#include "platform/device/screen.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"
#include "platform/render/vector_shape.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

struct Rgb {
  int r, g, b;
};

// Pixels are packed as 0xAARRGGBB and the alpha is dropped: 0xff00ff00 gives {0, 255, 0}.
Rgb Unpack(uint32_t p) {
  return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
          static_cast<int>(p & 0xff)};
}

// Each channel is compared by itself and the limit is inclusive. The default of 3 absorbs rounding
// in tinting and blending; a tolerance of 0 asks for the exact colour.
bool Near(Rgb a, Rgb b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Lets a failing check print the colour it found. (-1,-1,-1) means the point looked up was off the
// surface.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

const Rgb kBlue{0, 0, 255};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kYellow{255, 255, 0};
// Must stay equal to the camera background set in SetUp, since many checks compare with it at
// tolerance 0.
const Rgb kBackground{20, 30, 40};

// A 160x90 software surface showing world x -8..8, y -4.5..4.5 (ten pixels per unit).
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(160, 90));
    rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
    camera = engine.CreateObject("camera")->AddComponent<Camera>();
    camera->orthographicSize = 4.5f;
    camera->backgroundColor = {20 / 255.0f, 30 / 255.0f, 40 / 255.0f, 1};
  }

  // Steps the engine n times but reads back only the last frame. A failed ASSERT in here returns
  // from this helper alone, so the calling test carries on with whatever pixels it had.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
    ASSERT_TRUE(rs.ReadPixels(pixels, width, height));
  }
  // The pixel under a world point.
  Rgb At(Vec2 world) const {
    const Vec3 s = camera->WorldToScreenPoint(world);
    // Screen y grows upwards from the bottom while rows count down from the top, hence the flip:
    // world (0, 0) is screen (80, 45), which is column 80, row 89 - 45 = 44. Before the first
    // Frame the height is 0, so the row is negative and the lookup gives {-1, -1, -1}.
    const int x = static_cast<int>(s.x), row = height - 1 - static_cast<int>(s.y);
    if (x < 0 || row < 0 || x >= width || row >= height) return {-1, -1, -1};
    return Pixel(x, row);
  }
  // Rows are stored one after the other without padding, so the index is row * width + x. There is
  // no range check here; At does its own before calling.
  Rgb Pixel(int x, int row) const { return Unpack(pixels[static_cast<size_t>(row) * width + x]); }

  // The art's file name serves as the object's name too. The returned component belongs to its
  // object in the engine, and tests change its fields before the next Frame to set up their case.
  // A size of 0 along one axis lets the art's aspect decide it.
  SpriteRenderer* Sprite(const std::string& art, Vec2 at, Vec2 size, Color tint = Color::White(),
                         SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject(art, parent);
    o->SetLocalPosition(at);
    auto* s = o->AddComponent<SpriteRenderer>();
    s->sprite = art;
    s->size = size;
    s->color = tint;
    return s;
  }

  // The order of these two matters: rs is constructed from engine, and as members are destroyed in
  // reverse, rs goes while engine still exists.
  Engine engine;
  RenderSystem rs{engine};
  Camera* camera = nullptr;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
};

TEST_F(RenderTest, ClearsWithTheMainCameraBackground) {
  Frame();
  ASSERT_EQ(width, 160);
  ASSERT_EQ(height, 90);
  EXPECT_EQ(Screen::width(), 160);
  EXPECT_EQ(Screen::height(), 90);
  // ASSERT rather than EXPECT, so that a wrong background stops at the first bad pixel and doesn't
  // report all 14400.
  for (uint32_t p : pixels) ASSERT_TRUE(Near(Unpack(p), kBackground, 0)) << Unpack(p);
}

TEST_F(RenderTest, SpriteIsTintedAndCrispAtItsPlace) {
  SpriteRenderer* s = Sprite("white_square.svg", {0, 0}, {2, 2}, {1, 0.5f, 0, 1});
  Frame();
  // White art times the tint gives the tint itself: 0.5 * 255 = 127.5, which the tolerance accepts
  // whichever way it is rounded.
  EXPECT_TRUE(Near(At({0, 0}), {255, 128, 0})) << At({0, 0});
  // Two units wide at ten pixels per unit: columns 70..89 exactly, rows 35..54.
  EXPECT_TRUE(Near(Pixel(70, 45), {255, 128, 0}));
  EXPECT_TRUE(Near(Pixel(89, 45), {255, 128, 0}));
  // The neighbours just outside must be exactly the background. With tolerance 0 even a faint
  // blend at the sprite's edge fails.
  EXPECT_TRUE(Near(Pixel(69, 45), kBackground, 0));
  EXPECT_TRUE(Near(Pixel(90, 45), kBackground, 0));
  EXPECT_TRUE(Near(Pixel(80, 34), kBackground, 0));
  EXPECT_TRUE(Near(Pixel(80, 35), {255, 128, 0}));

  // Colour tweens go through Colored.
  Colored* c = s;
  c->SetColor({0, 1, 0, 0.5f});
  EXPECT_EQ(c->GetColor(), (Color{0, 1, 0, 0.5f}));
  Frame();
  // Half-transparent green over the background (20, 30, 40): red 20 / 2 = 10, green (255 + 30) / 2
  // = 142.5, blue 40 / 2 = 20.
  EXPECT_TRUE(Near(At({0, 0}), {10, 143, 20})) << At({0, 0});
}

TEST_F(RenderTest, FrontMostRendererWins) {
  struct Case {
    const char* layerA;
    int orderA;
    const char* layerB;
    int orderB;
    bool aInFront;
  };
  // The layer decides first and the order counts only within one layer: Foreground 0 beats Default
  // 99, and VeryFront -9 beats UI 9. Together the rows give Background, Default, Foreground, UI,
  // VeryFront from back to front.
  const Case cases[] = {
      {"Default", 1, "Default", 0, true},     {"Default", 0, "Default", 1, false},
      {"Foreground", 0, "Default", 99, true}, {"Background", 50, "Default", -50, false},
      {"VeryFront", -9, "UI", 9, true},       {"UI", 0, "Foreground", 0, true},
      {"Default", 3, "Default", 3, false},  // a tie: the later object (B) is in front
  };
  for (const Case& c : cases) {
    SpriteRenderer* a = Sprite("white_square.svg", {0, 0}, {2, 2}, {1, 0, 0, 1});
    SpriteRenderer* b = Sprite("white_square.svg", {0.5f, 0}, {2, 2}, {0, 1, 0, 1});
    a->sortingLayer = c.layerA;
    a->sortingOrder = c.orderA;
    b->sortingLayer = c.layerB;
    b->sortingOrder = c.orderB;
    Frame();
    // A covers x -1 to 1 and B covers -0.5 to 1.5, so x = 0.2 lies in both and shows whichever was
    // drawn last.
    EXPECT_TRUE(Near(At({0.2f, 0}), c.aInFront ? kRed : kGreen))
        << c.layerA << " " << c.orderA << " vs " << c.layerB << " " << c.orderB;
    // Both squares must go before the next case, or they would still cover the point it looks at.
    engine.Destroy(a->gameObject());
    engine.Destroy(b->gameObject());
  }
}

TEST_F(RenderTest, UnknownSortingLayerSortsAsDefaultAndWarnsOnce) {
  test::LogCapture log;
  SpriteRenderer* a = Sprite("white_square.svg", {0, 0}, {2, 2}, {1, 0, 0, 1});
  SpriteRenderer* b = Sprite("white_square.svg", {0, 0}, {2, 2}, {0, 1, 0, 1});
  // b was created later and would win a tie, so red shows that a's order 1 is compared with b's
  // order 0 as if both were in Default. Three frames with one log line show that the warning isn't
  // repeated.
  a->sortingLayer = "NoSuchLayerHere";
  a->sortingOrder = 1;
  b->sortingLayer = "Default";
  Frame(3);
  EXPECT_TRUE(Near(At({0, 0}), kRed));
  EXPECT_EQ(log.Count("NoSuchLayerHere"), 1);
  // Indexes count from 0 at the back, so the fifth layer has index 4.
  EXPECT_EQ(SortingLayerIndex("VeryFront"), 4);
}

// Quadrant art: red top-left, blue top-right, green bottom-left, yellow bottom-right.
struct FlipCase {
  // The settings are applied to the quadrant art, and the four colours are what must then be seen
  // in each quadrant of the screen, not of the art.
  bool flipX, flipY;
  float rotation;
  Vec2 scale;
  Rgb topLeft, topRight, bottomLeft, bottomRight;
};

class SpriteFlipTest : public RenderTest,
                       public ::testing::WithParamInterface<std::tuple<FlipCase, bool>> {};

TEST_P(SpriteFlipTest, QuadrantsLandWhereTheTransformPutsThem) {
  const auto& [c, cpu] = GetParam();
  // Each case runs with this off and on, and both ways of transforming must meet the same
  // expectations. It has to be set before the frame is drawn.
  rs.SetCpuTransforms(cpu);
  SpriteRenderer* s = Sprite("quadrants.svg", {0, 0}, {4, 4});
  s->flipX = c.flipX;
  s->flipY = c.flipY;
  s->gameObject()->SetLocalRotation(c.rotation);
  s->gameObject()->SetLocalScale({c.scale.x, c.scale.y, 1});
  Frame();
  EXPECT_TRUE(Near(At({-1, 1}), c.topLeft, 8)) << At({-1, 1});
  EXPECT_TRUE(Near(At({1, 1}), c.topRight, 8)) << At({1, 1});
  EXPECT_TRUE(Near(At({-1, -1}), c.bottomLeft, 8)) << At({-1, -1});
  EXPECT_TRUE(Near(At({1, -1}), c.bottomRight, 8)) << At({1, -1});
  // The sprite reaches 2 units from its centre along the axes and about 2.83 at the corners, so a
  // point 3 units up stays background at every rotation.
  EXPECT_TRUE(Near(At({0, 3}), kBackground, 0));
}

// Ten cases with both values of the flag make 20 tests. Positive angles turn counter-clockwise: at
// 90 the red top-left quadrant lands bottom-left. The flip comes before the rotation: flipX swaps
// the top to blue, red, then 90 degrees brings red to the top left and green to the top right.
// Rotating first would put yellow at the top left. At 30 degrees the sampled points still fall in
// their own quadrants.
INSTANTIATE_TEST_SUITE_P(
    Flips, SpriteFlipTest,
    ::testing::Combine(
        ::testing::Values(FlipCase{false, false, 0, {1, 1}, kRed, kBlue, kGreen, kYellow},
                          FlipCase{true, false, 0, {1, 1}, kBlue, kRed, kYellow, kGreen},
                          FlipCase{false, true, 0, {1, 1}, kGreen, kYellow, kRed, kBlue},
                          FlipCase{true, true, 0, {1, 1}, kYellow, kGreen, kBlue, kRed},
                          FlipCase{false, false, 0, {-1, 1}, kBlue, kRed, kYellow, kGreen},
                          FlipCase{false, false, 90, {1, 1}, kBlue, kYellow, kRed, kGreen},
                          FlipCase{false, false, -90, {1, 1}, kGreen, kRed, kYellow, kBlue},
                          FlipCase{false, false, 180, {1, 1}, kYellow, kGreen, kBlue, kRed},
                          FlipCase{true, false, 90, {1, 1}, kRed, kGreen, kBlue, kYellow},
                          FlipCase{false, false, 30, {1, 1}, kRed, kBlue, kGreen, kYellow}),
        ::testing::Bool()));

TEST_F(RenderTest, SortingGroupSortsItsSubtreeAsOneUnit) {
  SceneObject* group = engine.CreateObject("group");
  SortingGroup* g = group->AddComponent<SortingGroup>();
  // The squares are placed to overlap in pairs: inner covers x -1 to 1, below 0 to 2 and outside
  // -2 to 0. So x = -0.5 compares the group with the outsider, x = 0.5 compares the two children,
  // and at x = 1.5 only below is present.
  SpriteRenderer* inner = Sprite("white_square.svg", {0, 0}, {2, 2}, {1, 0, 0, 1}, group);
  SpriteRenderer* below = Sprite("white_square.svg", {1, 0}, {2, 2}, {0, 0, 1, 1}, group);
  inner->sortingOrder = 100;
  below->sortingOrder = 1;
  SpriteRenderer* outside = Sprite("white_square.svg", {-1, 0}, {2, 2}, {0, 1, 0, 1});
  outside->sortingOrder = 50;
  Frame();
  // The group sorts at order 0, so order 50 outside covers even the child at order 100.
  EXPECT_TRUE(Near(At({-0.5f, 0}), kGreen));
  // Inside the group its children sort by their own orders.
  EXPECT_TRUE(Near(At({0.5f, 0}), kRed));
  // Order 60 passes the outsider's 50 and lifts the whole subtree over it.
  g->sortingOrder = 60;
  Frame();
  EXPECT_TRUE(Near(At({-0.5f, 0}), kRed));
  // The group's layer outranks its order, so at order 60 it still falls behind a sprite in
  // Default.
  g->sortingLayer = "Background";
  Frame();
  EXPECT_TRUE(Near(At({-0.5f, 0}), kGreen));
  g->SetEnabled(false);  // without the group the orders mix freely
  Frame();
  EXPECT_TRUE(Near(At({-0.5f, 0}), kRed));
  EXPECT_TRUE(Near(At({1.5f, 0}), kBlue));
}

class MaskTest : public RenderTest {
 protected:
  // The mask art is a disc, so size sets its diameter when both sides are equal. The parent
  // matters as well: under a sorting group the mask reaches only that group's renderers.
  SpriteMask* Mask(Vec2 at, Vec2 size, SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject("mask", parent);
    o->SetLocalPosition(at);
    auto* m = o->AddComponent<SpriteMask>();
    m->sprite = "disc.svg";
    m->size = size;
    return m;
  }
};

TEST_F(MaskTest, InsideAndOutsideFollowTheMaskAlpha) {
  Mask({0, 0}, {4, 4});
  // The two sprites meet at x = 0, each covering one half of the disc, so a probe on the left
  // tests only the inside rule and one on the right only the outside rule.
  SpriteRenderer* inside = Sprite("white_square.svg", {-2, 0}, {4, 6}, {1, 0, 0, 1});
  inside->maskInteraction = MaskInteraction::VisibleInsideMask;
  SpriteRenderer* outside = Sprite("white_square.svg", {2, 0}, {4, 6}, {0, 1, 0, 1});
  outside->maskInteraction = MaskInteraction::VisibleOutsideMask;
  SpriteRenderer* plain = Sprite("white_square.svg", {0, 3.5f}, {1, 1}, {1, 1, 0, 1});
  Frame();
  EXPECT_TRUE(Near(At({-1, 0}), kRed));            // inside the disc
  EXPECT_TRUE(Near(At({-2, 2.5f}), kBackground));  // beyond it
  EXPECT_TRUE(Near(At({1, 0}), kBackground));      // outside-mask sprite, inside the disc
  EXPECT_TRUE(Near(At({2, 2.5f}), kGreen));
  EXPECT_TRUE(Near(At({0, 3.5f}), kYellow));  // not opted in, not masked
  EXPECT_TRUE(Near(At({-0.5f, 1.5f}), kRed));
  // The disc's edge is anti-aliased: a pixel on the rim is a blend.
  int partial = 0;
  // Row 33 is about 11.5 pixels above the centre. For a disc of radius 20 pixels the rim is then
  // about 16.4 pixels left of the centre, near column 63, well within the columns scanned.
  for (int x = 55; x < 80; ++x) {
    const Rgb p = Pixel(x, 33);
    // Red is 20 in the background and 255 in the sprite, so a value strictly between 30 and 225
    // can only come from partial coverage.
    partial += p.r > 30 && p.r < 225;
  }
  EXPECT_GE(partial, 1);

  // Nothing drawn of the mask itself: with no sprite opting in the disc is invisible.
  inside->maskInteraction = MaskInteraction::None;
  outside->SetEnabled(false);
  Frame();
  // No enabled sprite covers this point any more, so any colour but the background would have to
  // come from the mask itself.
  EXPECT_TRUE(Near(At({1, 0}), kBackground));
  EXPECT_TRUE(Near(At({-2, 2.5f}), kRed));
  (void)plain;
}

TEST_F(MaskTest, RangeAndGroupLimitWhichRenderersAMaskAffects) {
  SpriteMask* m = Mask({0, 0}, {2, 2});
  m->isCustomRangeActive = true;
  // The range includes its front end: order 5 is still masked, order 6 is not.
  m->backSortingOrder = 0;
  m->frontSortingOrder = 5;
  SpriteRenderer* inRange = Sprite("white_square.svg", {-3, 0}, {3, 3}, {1, 0, 0, 1});
  inRange->sortingOrder = 5;
  inRange->maskInteraction = MaskInteraction::VisibleOutsideMask;
  // Replaces the position given at creation. The sprite now covers x -2 to 1, so it contains the
  // disc and also has a corner outside it.
  inRange->gameObject()->SetLocalPosition({-0.5f, 0});
  SpriteRenderer* outOfRange = Sprite("white_square.svg", {3, 0}, {3, 3}, {0, 1, 0, 1});
  outOfRange->sortingOrder = 6;
  outOfRange->maskInteraction = MaskInteraction::VisibleOutsideMask;
  outOfRange->gameObject()->SetLocalPosition({2, 0});
  Frame();
  EXPECT_TRUE(Near(At({-0.5f, 0}), kBackground));  // cut out by the disc
  EXPECT_TRUE(Near(At({-1.8f, 1.3f}), kRed));
  EXPECT_TRUE(Near(At({0.7f, 0}), kGreen));  // order 6 is past the front of the range
  // Inside-mask with no mask in range shows nothing.
  outOfRange->maskInteraction = MaskInteraction::VisibleInsideMask;
  Frame();
  // Both sprites cover this point, yet neither shows: outOfRange has no mask to be inside of, and
  // inRange is cut away because the point is 0.7 from the centre of a disc of radius 1.
  EXPECT_TRUE(Near(At({0.7f, 0}), kBackground));
  EXPECT_TRUE(Near(At({1.8f, 1.3f}), kBackground));

  // A mask inside a sorting group masks only that group's renderers.
  engine.Destroy(m->gameObject());
  engine.Destroy(outOfRange->gameObject());
  SceneObject* group = engine.CreateObject("group");
  group->AddComponent<SortingGroup>();
  Mask({-0.5f, 0}, {2, 2}, group);
  Frame();
  EXPECT_TRUE(Near(At({-0.5f, 0}), kRed));
  // The group stands at the origin, so the sprite keeps its place and only its membership of the
  // group changes.
  inRange->gameObject()->SetParent(group);
  Frame();
  EXPECT_TRUE(Near(At({-0.5f, 0}), kBackground));
}

TEST_F(RenderTest, CameraConversionsRoundTripAtEveryAspect) {
  // The camera is moved off the origin on all three axes, so that a conversion which forgets its
  // position fails.
  camera->gameObject()->SetPosition({3, -2, -10});
  camera->orthographicSize = 4.5f;
  const int sizes[][2] = {{160, 90}, {120, 90}, {210, 90}, {90, 160}, {1, 1}, {2560, 1440}};
  for (const auto& wh : sizes) {
    // No frame is drawn between sizes: the conversions must follow the current Screen size at
    // once. The view's height stays 9 and only its width changes, for example 12 units at 120 x
    // 90.
    Screen::SetSize(wh[0], wh[1]);
    const float aspect = static_cast<float>(wh[0]) / static_cast<float>(wh[1]);
    EXPECT_FLOAT_EQ(camera->viewSize().y, 9);
    EXPECT_FLOAT_EQ(camera->viewSize().x, 9 * aspect);
    const WorldRect r = camera->visibleRect();
    EXPECT_NEAR(r.center().x, 3, 1e-5);
    EXPECT_NEAR(r.center().y, -2, 1e-5);
    const Vec3 centre = camera->WorldToScreenPoint({3, -2, 0});
    EXPECT_NEAR(centre.x, wh[0] / 2.0f, 1e-3);
    EXPECT_NEAR(centre.y, wh[1] / 2.0f, 1e-3);
    // The z of a screen point is the distance in front of the camera: 0 - (-10) = 10. Carrying it
    // along is what lets ScreenToWorldPoint give back the original z below.
    EXPECT_NEAR(centre.z, 10, 1e-5);
    const Vec3 corner = camera->ViewportToWorldPoint({0, 0, 0});
    EXPECT_NEAR(corner.x, r.min.x, 1e-4);
    EXPECT_NEAR(corner.y, r.min.y, 1e-4);
    const Vec3 top =
        camera->ScreenToWorldPoint({static_cast<float>(wh[0]), static_cast<float>(wh[1]), 0});
    EXPECT_NEAR(top.x, r.max.x, 1e-3);
    EXPECT_NEAR(top.y, r.max.y, 1e-3);
    for (Vec3 w : {Vec3{0, 0, 0}, Vec3{-7.25f, 3.5f, 1}, Vec3{12, -9, 4}}) {
      const Vec3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(w));
      EXPECT_NEAR(back.x, w.x, 1e-3);
      EXPECT_NEAR(back.y, w.y, 1e-3);
      EXPECT_NEAR(back.z, w.z, 1e-4);
      const Vec3 vp = camera->ViewportToWorldPoint(camera->WorldToViewportPoint(w));
      EXPECT_NEAR(vp.x, w.x, 1e-3);
      EXPECT_NEAR(vp.y, w.y, 1e-3);
    }
  }
}

TEST_F(RenderTest, ScreenPointsMatchWhatIsDrawn) {
  camera->gameObject()->SetPosition({1, 1, 0});
  Frame();
  // A small sprite placed at the world point under a screen pixel shows at that pixel.
  const Vec3 w = camera->ScreenToWorldPoint({30.5f, 70.5f, 0});
  Sprite("white_square.svg", w.xy(), {0.3f, 0.3f}, {1, 0, 0, 1});
  Frame();
  EXPECT_TRUE(Near(Pixel(30, 90 - 1 - 70), kRed));
  // Window points (y down) and touches (normalised, y down) map onto the same pixels.
  const Vec2 fromWindow = rs.WindowToScreen({30.5f, 90 - 70.5f});
  EXPECT_NEAR(fromWindow.x, 30.5f, 1e-4);
  EXPECT_NEAR(fromWindow.y, 70.5f, 1e-4);
  // Touch y runs downwards, so 0.25 from the top is (1 - 0.25) * 90 = 67.5 from the bottom.
  const Vec2 fromTouch = rs.TouchToScreen({0.25f, 0.25f});
  EXPECT_NEAR(fromTouch.x, 40, 1e-4);
  EXPECT_NEAR(fromTouch.y, 67.5f, 1e-4);
}

TEST_F(RenderTest, ArtIsRasterisedAgainWhenItsScreenSizeSettles) {
  Sprite("disc.svg", {0, 0}, {2, 2}, {1, 0, 0, 1});
  Frame();
  EXPECT_EQ(rs.textures().Art("disc.svg", 20)->height(), 20);
  camera->orthographicSize = 4.5f / 1.1f;  // 10 % closer: the 20 px raster is reused at first
  Frame();
  // Taken before the size has settled, so that the later growth can only come from the new raster.
  const size_t before = rs.textures().textureCount();
  Frame(ArtRaster::kSettleFrames + 1);
  EXPECT_GT(rs.textures().textureCount(), before);  // then the exact 22 px raster is made
  EXPECT_EQ(rs.textures().Art("disc.svg", 22)->height(), 22);
  // An idle raster is dropped after a while.
  Frame(static_cast<int>(TextureCache::kIdleFrames) + 2);
  // Only the raster in use is left; the 20 pixel one has not been drawn with since the zoom
  // settled.
  EXPECT_EQ(rs.textures().textureCount(), 1u);
}

TEST_F(RenderTest, StretchedArtIsRasterisedAtTheSizeItIsDrawn) {
  // Square art drawn four units by one (40 x 10 pixels): the raster is made 40 x 10, not
  // 40 x 40 and squashed.
  Sprite("quadrants.svg", {0, 0}, {4, 1});
  Frame(ArtRaster::kSettleFrames + 2);
  // The count must be taken before the call to Art, which makes a raster when none fits. An
  // unchanged count afterwards proves that the lookup found the one already there.
  const size_t count = rs.textures().textureCount();
  // The arguments after the name are the height, the tolerance and the width. A tolerance of 0
  // accepts no near size.
  const Texture* t = rs.textures().Art("quadrants.svg", 10, 0, 40);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 40);
  EXPECT_EQ(t->height(), 10);
  EXPECT_EQ(rs.textures().textureCount(), count);  // the one the sprite drew with
  EXPECT_TRUE(Near(At({-1.5f, 0.25f}), kRed)) << At({-1.5f, 0.25f});
  EXPECT_TRUE(Near(At({1.5f, -0.25f}), kYellow)) << At({1.5f, -0.25f});
  // Art at its own aspect keeps one raster per height.
  EXPECT_EQ(rs.textures().Art("quadrants.svg", 10)->width(), 10);
}

TEST_F(RenderTest, WideArtIsRasterisedAtTheWidthItIsDrawn) {
  // 200 x 10 art drawn 15.25 units wide keeps its aspect: 152.5 x 7.6 pixels. A raster sized
  // by its rounded height alone would be 160 wide and be stretched on every frame.
  Sprite("strip.svg", {0, 0}, {15.25f, 0});
  Frame(ArtRaster::kSettleFrames + 2);
  const size_t count = rs.textures().textureCount();
  // The height 7.6 rounds to 8, and at an aspect of 20 that alone would give the 160 named above.
  // Asking for 153 states the width on its own.
  const Texture* t = rs.textures().Art("strip.svg", 8, 0, 153);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 153);
  EXPECT_EQ(rs.textures().textureCount(), count);  // the one the sprite drew with
  // The sprite ends at 7.625 units, so these probes lie just over a pixel inside each end and show
  // that the art reaches its full width.
  EXPECT_TRUE(Near(At({7.5f, 0}), kRed)) << At({7.5f, 0});
  EXPECT_TRUE(Near(At({-7.5f, 0}), kRed)) << At({-7.5f, 0});
}

TEST_F(RenderTest, MissingOrBrokenArtLogsOnceAndDrawsNothing) {
  test::LogCapture log;
  Sprite("nowhere/missing.svg", {0, 0}, {4, 4}, {1, 0, 0, 1});
  Sprite("broken.svg", {3, 0}, {2, 2}, {1, 0, 0, 1});
  auto* mask = engine.CreateObject("mask")->AddComponent<SpriteMask>();
  mask->sprite = "nowhere/missing.svg";
  Frame(5);
  for (uint32_t p : pixels) ASSERT_TRUE(Near(Unpack(p), kBackground, 0));
  // A sprite and a mask both ask for this file during five frames, and still there is one message:
  // a failure is remembered per file, not per user.
  EXPECT_EQ(log.Count("missing.svg"), 1);
  EXPECT_EQ(log.Count("broken.svg"), 1);
}

TEST_F(RenderTest, RendererDestroyedMidFrameIsSkipped) {
  struct Destroyer : Component {
    SceneObject* target = nullptr;
    void Update() override {
      // Runs during the update part of the frame, ahead of drawing, so the same Frame call must
      // already leave the sprite out. Clearing target keeps a later Update from destroying it
      // again.
      if (target) engine().Destroy(target);
      target = nullptr;
    }
  };
  SpriteRenderer* s = Sprite("white_square.svg", {0, 0}, {2, 2}, {1, 0, 0, 1});
  Frame();
  EXPECT_TRUE(Near(At({0, 0}), kRed));
  engine.CreateObject("destroyer")->AddComponent<Destroyer>()->target = s->gameObject();
  Frame();
  EXPECT_TRUE(Near(At({0, 0}), kBackground));
}

TEST_F(RenderTest, OverlaysDrawAfterTheWorldInTheirOrder) {
  // Covers the whole view in the front layer, so an overlay that was sorted with the world's
  // sprites would be hidden or cut by red.
  Sprite("white_square.svg", {0, 0}, {16, 9}, {1, 0, 0, 1})->sortingLayer = "VeryFront";
  const uint32_t green = 0xff00ff00u, blue = 0xff0000ffu;
  TextureId g = rs.textures().Create(1, 1, &green);
  TextureId b = rs.textures().Create(1, 1, &blue);
  auto quad = [&](TextureId id) {
    // The id is captured by value because the callback runs long after quad has returned. The
    // texture is looked up again from its id at each draw.
    return [this, id](RenderContext& ctx) {
      DrawOptions o;
      o.space = Space::Screen;
      // A pivot of {0, 0} makes the translation (10, 10) the quad's bottom-left corner, so it
      // fills columns 10 to 49 and 10 to 39 pixels up from the bottom.
      o.pivot = {0, 0};
      ctx.DrawTexture(ctx.textures().Get(id), {1, 0, 0, 1, 10, 10}, {40, 30}, o);
    };
  };
  // Added in the opposite order to their numbers, so blue on top shows that the order value
  // decides and not the time of adding.
  OverlayHandle later = rs.AddOverlay(quad(b), 5);
  OverlayHandle earlier = rs.AddOverlay(quad(g), 1);
  Frame();
  // Screen space: (10,10) from the bottom-left corner, 40 x 30 pixels.
  EXPECT_TRUE(Near(Pixel(12, 89 - 12), kBlue));
  EXPECT_TRUE(Near(Pixel(49, 89 - 39), kBlue));
  EXPECT_TRUE(Near(Pixel(50, 89 - 39), kRed));
  earlier.SetOrder(9);
  Frame();
  EXPECT_TRUE(Near(Pixel(12, 89 - 12), kGreen));
  earlier.Reset();
  Frame();
  EXPECT_TRUE(Near(Pixel(12, 89 - 12), kBlue));
  { OverlayHandle gone = std::move(later); }
  // The moved-to handle took over the overlay and removed it on leaving its scope, so only the red
  // sprite remains.
  Frame();
  EXPECT_TRUE(Near(Pixel(12, 89 - 12), kRed));
}

TEST_F(RenderTest, TrianglesDrawThroughTheSamePath) {
  // The handle has to be kept in a variable: the overlay lasts only as long as its handle, and a
  // discarded one would be gone before the frame.
  OverlayHandle h = rs.AddOverlay([](RenderContext& ctx) {
    const Vertex v[3] = {
        {{-2, -2}, {0, 1, 0, 1}, {}}, {{2, -2}, {0, 1, 0, 1}, {}}, {{0, 2}, {0, 1, 0, 1}, {}}};
    const int idx[3] = {0, 1, 2};
    // No texture is given, so the triangle shows its vertex colours alone.
    ctx.DrawTriangles(nullptr, v, idx, Space::World);
    const int bad[3] = {0, 1, 7};  // out of range: ignored
    ctx.DrawTriangles(nullptr, v, bad, Space::World);
  });
  Frame();
  EXPECT_TRUE(Near(At({0, 0}), kGreen));
  EXPECT_TRUE(Near(At({0, 3}), kBackground));
}

TEST_F(RenderTest, ScreenshotWritesTheFrameAsPng) {
  test::TempDataDir dir;
  Sprite("white_square.svg", {-4, 0}, {2, 2}, {1, 0, 0, 1});
  const std::string path = dir.File("shot.png");
  // No Frame comes first: saving has to produce the picture of the current scene itself.
  ASSERT_TRUE(rs.SaveScreenshot(path));
  SDL_Surface* s = IMG_Load(path.c_str());
  ASSERT_NE(s, nullptr);
  // Converted so that Unpack's channel order fits whatever format the PNG was loaded in. The copy
  // is independent, so the loaded surface can be freed right away.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  ASSERT_EQ(argb->w, 160);
  ASSERT_EQ(argb->h, 90);
  auto px = [&](int x, int y) {
    // The pitch is in bytes and may include padding, so it is divided by 4 to step in pixels.
    return Unpack(static_cast<const uint32_t*>(argb->pixels)[y * (argb->pitch / 4) + x]);
  };
  EXPECT_TRUE(Near(px(40, 45), kRed));
  EXPECT_TRUE(Near(px(120, 45), kBackground));
  SDL_FreeSurface(argb);
  test::LogCapture log;
  EXPECT_FALSE(rs.SaveScreenshot(dir.File("no/such/folder/shot.png")));
  EXPECT_TRUE(log.Contains("shot.png"));
}

TEST_F(RenderTest, RenderersLoadFromSceneData) {
  std::vector<std::string> errors;
  auto data = ParseScene(R"({"objects": [
    {"name": "Group", "components": [{"type": "SortingGroup", "fields": {"sortingOrder": 3}}],
     "children": [
      {"name": "Square", "position": [-2, 0], "components": [{"type": "SpriteRenderer", "fields": {
        "sprite": "white_square.svg", "size": [2, 2], "color": [1, 0, 0], "flipX": true,
        "sortingLayer": "Foreground", "maskInteraction": "VisibleOutsideMask"}}]},
      {"name": "Hole", "position": [-2, 0], "components": [{"type": "SpriteMask", "fields": {
        "sprite": "disc.svg", "size": [1, 1], "alphaCutoff": 0.5}}]}]},
    {"name": "Shape", "position": [2, 0], "components": [{"type": "VectorShape", "fields": {
      "points": [[-1, -1], [1, -1], [1, 1], [-1, 1]], "fillType": "Gradient",
      "fillColor": [0, 1, 0], "fillColor2": [0, 1, 0], "outlineWidth": 0.2,
      "outlineColor": [0, 0, 1]}}]}
  ]})",
                         "render.json", errors);
  ASSERT_NE(data, nullptr) << (errors.empty() ? "" : errors.front());
  Scene* scene = engine.CreateScene("render.json");
  ASSERT_TRUE(BuildScene(*data, *scene, errors)) << (errors.empty() ? "" : errors.front());
  // The scene data holds no camera. The one made in SetUp is still the one that draws after this
  // call.
  engine.ActivateScene(scene, false);
  Frame();
  EXPECT_TRUE(Near(At({-2.7f, 0.7f}), kRed));
  EXPECT_TRUE(Near(At({-2, 0}), kBackground));  // the mask's hole
  EXPECT_TRUE(Near(At({2, 0}), kGreen));
  // The shape's right edge is at 2 + 1 = 3, where the outline covers the green fill.
  EXPECT_TRUE(Near(At({3, 0}), kBlue));
}

TEST(RenderSurface, TinyAndEmptySurfacesDoNotBreak) {
  test::LogCapture log;
  Engine engine;
  RenderSystem rs(engine);
  // An empty surface is refused without spoiling the object: the same render system is set up
  // again below with a valid size.
  EXPECT_FALSE(rs.InitHeadless(0, 0));
  EXPECT_FALSE(rs.ready());
  engine.Frame(kFixedStep);  // no target: nothing happens
  ASSERT_TRUE(rs.InitHeadless(1, 1));
  rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
  engine.CreateObject("camera")->AddComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
  SceneObject* o = engine.CreateObject("s");
  auto* s = o->AddComponent<SpriteRenderer>();
  s->sprite = "disc.svg";
  s->size = {10, 10};
  s->maskInteraction = MaskInteraction::VisibleOutsideMask;
  o->SetLocalRotation(33);
  auto* m = engine.CreateObject("m")->AddComponent<SpriteMask>();
  m->sprite = "disc.svg";
  auto* shape = engine.CreateObject("v")->AddComponent<VectorShape>();
  shape->points = VectorShape::Ellipse({3, 2});
  shape->outlineWidth = 0.2f;
  for (int i = 0; i < 3; ++i) engine.Frame(kFixedStep);
  o->SetLocalScale({1e-6f, 1e-6f, 1});  // far below a pixel
  engine.Frame(kFixedStep);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  // Nothing is asserted about colour. The point is that masks, outlines and rotated art get
  // through frames on a single pixel and that it can still be read.
  ASSERT_TRUE(rs.ReadPixels(px, w, h));
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
}

TEST(RenderWindow, DrawsIntoAWindowAndReadsItBack) {
  // The dummy video driver gives a window without a display (software renderer).
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  Engine engine;
  RenderSystem rs(engine);
  if (!rs.InitWindow("test", 64, 48)) GTEST_SKIP() << "no video driver";
  EXPECT_FALSE(rs.headless());
  engine.CreateObject("camera")->AddComponent<Camera>()->backgroundColor = {0, 1, 0, 1};
  engine.Frame(kFixedStep);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(rs.ReadPixels(px, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_TRUE(Near(Unpack(px[w * 10 + 10]), kGreen, 0));
  EXPECT_EQ(Screen::width(), 64);
  // The render system takes up the new size during the next frame, so its width is checked only
  // after that.
  SDL_SetWindowSize(rs.window(), 1, 1);
  engine.Frame(kFixedStep);
  EXPECT_EQ(rs.width(), 1);
  // Passes if the frame simply returns while the window is minimised.
  SDL_MinimizeWindow(rs.window());
  engine.Frame(kFixedStep);
}

// A picture to look at: art and shapes together.
TEST(RenderPicture, WritesTheCheckImage) {
  // The only check made is that the file could be written; whether the picture is right has to be
  // judged by eye.
  Engine engine;
  RenderSystem rs(engine);
  ASSERT_TRUE(rs.InitHeadless(640, 360));
  rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
  auto* cam = engine.CreateObject("camera")->AddComponent<Camera>();
  cam->orthographicSize = 4.5f;
  auto shape = [&](std::vector<Vec2> pts, Vec3 at, Color fill, int order) {
    auto* v = engine.CreateObject("shape")->AddComponent<VectorShape>();
    v->gameObject()->SetLocalPosition(at);
    v->points = std::move(pts);
    v->fillColor = fill;
    v->outlineWidth = 0.12f;
    v->outlineColor = {0.17f, 0.17f, 0.23f, 1};
    v->sortingOrder = order;
    return v;
  };
  auto* hill = shape(VectorShape::Ellipse({9, 3}), {-3, -5, 0}, {0.45f, 0.8f, 0.3f, 1}, 0);
  hill->fillType = VectorShape::Fill::Gradient;
  hill->fillColor2 = {0.7f, 0.95f, 0.4f, 1};
  shape(VectorShape::Ellipse({8, 2.5f}), {6, -5.2f, 0}, {0.3f, 0.7f, 0.3f, 1}, 1);
  shape(VectorShape::Star(5, 1.1f, 0.5f), {5.5f, 2.5f, 0}, {1, 0.85f, 0.2f, 1}, 2)
      ->gameObject()
      ->SetLocalRotation(12);
  shape(VectorShape::Rectangle({2.4f, 1.2f}, 0.3f), {-5.8f, 2.8f, 0}, {1, 1, 1, 1}, 2);
  auto sprite = [&](const char* art, Vec3 at, float height, float rot, int order) {
    auto* s = engine.CreateObject(art)->AddComponent<SpriteRenderer>();
    s->sprite = art;
    // Only the height is given, so each picture keeps its own aspect.
    s->size = {0, height};
    s->sortingOrder = order;
    s->gameObject()->SetLocalPosition(at);
    s->gameObject()->SetLocalRotation(rot);
    return s;
  };
  auto* back = sprite("backdrop.svg", {0, 0, 0}, 9, 0, 0);
  // The layer puts the backdrop behind the hill, although both have order 0.
  back->sortingLayer = "Background";
  sprite("cloud.svg", {1.8f, 3.2f, 0}, 1.1f, 0, 1);
  sprite("cloud.svg", {-7.2f, 0.9f, 0}, 0.8f, 0, 1)->flipX = true;
  sprite("sun.svg", {-3.5f, 2.6f, 0}, 2.6f, 0, 3);
  sprite("house.svg", {0.5f, -1.2f, 0}, 3.4f, 0, 4);
  sprite("balloon.svg", {3.4f, 0.2f, 0}, 2.4f, -15, 5);
  sprite("balloon.svg", {-6.4f, -1.2f, 0}, 1.6f, 10, 5)->color = {0.6f, 0.8f, 1, 1};
  // A mask: the star shows only inside the disc.
  auto* m = engine.CreateObject("mask")->AddComponent<SpriteMask>();
  m->sprite = "disc.svg";
  m->size = {1.6f, 1.6f};
  m->gameObject()->SetLocalPosition({-3.5f, -2.8f, 0});
  // The star's centre is 0.4 to the right of the disc's, so the cut edge shows it off centre.
  auto* masked =
      shape(VectorShape::Star(6, 1.2f, 0.6f), {-3.1f, -2.8f, 0}, {0.9f, 0.3f, 0.9f, 1}, 6);
  masked->maskInteraction = MaskInteraction::VisibleInsideMask;
  for (int i = 0; i < 10; ++i) engine.Frame(kFixedStep);
  ASSERT_TRUE(rs.SaveScreenshot("/tmp/render-check.png"));
}

}  // namespace
}  // namespace pr
