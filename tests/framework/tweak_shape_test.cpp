/*
 * Checks colour, alpha, gradient, pulse and screen-fit changes that a TweakShape makes on a
 * VectorShape or a plain sprite, and the outline values and pixels of an OutlinedSprite. The first
 * fixture builds an object, steps an engine by fixed frames and reads the fields back, with sample
 * times placed just before, inside or just after an effect. A component's flags must be set before
 * its first frame, so some tests ask for an object that has not started yet. The second fixture
 * draws on a headless surface and reads pixels.
 */
#include "framework/tweak_shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/outlined_sprite.h"
#include "platform/render/camera.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/device/screen.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"

namespace pr {
namespace {

// Compares channel by channel, so a failure tells which of the four is off; the tolerance absorbs
// float rounding in interpolated colours.
void ExpectColor(Color actual, Color expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// The driver and every component refer to the engine, so it is declared first and destroyed last.
// The shape pointer follows the latest Make call, not a particular object.
class TweakShapeTest : public ::testing::Test {
 protected:
  // A red square with a blue outline, its TweakShape started.
  TweakShape* Make(const std::string& name = "Shape", bool start = true) {
    SceneObject* o = engine.CreateObject(name);
    shape = o->AddComponent<VectorShape>();
    shape->points = VectorShape::Rectangle({2, 2});
    shape->fillColor = {1, 0, 0, 1};
    shape->fillColor2 = {0, 1, 0, 1};
    shape->outlineColor = {0, 0, 1, 1};
    shape->outlineWidth = 0.1f;
    auto* t = o->AddComponent<TweakShape>();
    // The first frame starts the component, which then finds its shape and stores colour 1. Tests
    // that set a start flag pass false and run this frame themselves.
    if (start) run.RunFrames(1);
    return t;
  }

  Engine engine;
  FixedStepDriver run{engine};
  VectorShape* shape = nullptr;
};

TEST_F(TweakShapeTest, FindsItsShapeAndRemembersColourOneAtStart) {
  TweakShape* t = Make();
  EXPECT_EQ(t->shape.get(), shape);
  ExpectColor(t->color1, {1, 0, 0, 1});
}

TEST_F(TweakShapeTest, SetColorAndGradient) {
  TweakShape* t = Make();
  t->SetColor({0.2f, 0.4f, 0.6f, 0.5f});
  ExpectColor(shape->fillColor, {0.2f, 0.4f, 0.6f, 0.5f});
  ExpectColor(shape->fillColor2, {0.2f, 0.4f, 0.6f, 0.5f});
  ExpectColor(shape->outlineColor, {0, 0, 1, 1});

  // Colour 1 keeps its own alpha; colour 2 takes the given one.
  shape->fillColor = {1, 1, 1, 0.3f};
  t->SetGradient({0, 0.5f, 1, 0.9f}, {1, 0, 0, 0.7f});
  EXPECT_EQ(shape->fillType, ShapeFill::Gradient);
  ExpectColor(shape->fillColor, {0, 0.5f, 1, 0.3f});
  ExpectColor(shape->fillColor2, {1, 0, 0, 0.7f});

  t->SetGradientColor2({0, 0, 0, 1});
  ExpectColor(shape->fillColor2, {0, 0, 0, 1});
}

TEST_F(TweakShapeTest, SetAlphaThenDelayedFadeShowsNothingUntilTheDelayEnds) {
  TweakShape* t = Make();
  t->SetAlpha(0);
  EXPECT_EQ(shape->fillColor.a, 0);
  EXPECT_EQ(shape->fillColor2.a, 0);
  EXPECT_EQ(shape->outlineColor.a, 0);

  t->Fade(0.8f, 0.5f, 0.4f);
  // The fade waits 0.4 s and then takes 0.5 s. The checks fall at 0.38 s (still waiting), 0.48 s
  // (0.08 s into the fade) and 0.93 s (past its end at 0.9 s).
  run.RunSeconds(0.38);
  EXPECT_EQ(shape->fillColor.a, 0);
  EXPECT_EQ(shape->outlineColor.a, 0);
  run.RunSeconds(0.1);
  EXPECT_GT(shape->fillColor.a, 0);
  EXPECT_LT(shape->fillColor.a, 0.8f);
  run.RunSeconds(0.45);
  ExpectColor(shape->fillColor, {1, 0, 0, 0.8f});
  ExpectColor(shape->fillColor2, {0, 1, 0, 0.8f});
  ExpectColor(shape->outlineColor, {0, 0, 1, 0.8f});
}

TEST_F(TweakShapeTest, FadeKeepsTheColoursOfTheCallAndZeroTimeLandsAtOnce) {
  TweakShape* t = Make();
  t->Fade(0.2f, 1, 0);
  run.RunFrames(1);
  // Only the alpha is carried over, so the fade's progress is left alone while the rest of the
  // colour turns cyan. Red at the end shows that the fade writes the colour it took when called.
  shape->fillColor = {0, 1, 1, shape->fillColor.a};  // changed by other code meanwhile
  run.RunSeconds(1.05);
  ExpectColor(shape->fillColor, {1, 0, 0, 0.2f});

  t->Fade(0.6f, 0, 0);
  // With no duration and no delay a single frame is enough to reach the target alpha.
  run.RunFrames(1);
  ExpectColor(shape->fillColor, {1, 0, 0, 0.6f});
  ExpectColor(shape->outlineColor, {0, 0, 1, 0.6f});
}

TEST_F(TweakShapeTest, FadedOutOnStart) {
  TweakShape* t = Make("Shape", false);
  // Set before any frame has run, because the flag is read when the component starts.
  t->FadedOutOnStart = true;
  run.RunFrames(2);
  EXPECT_EQ(shape->fillColor.a, 0);
  EXPECT_EQ(shape->outlineColor.a, 0);
  ExpectColor(t->color1, {1, 0, 0, 1});  // taken before the fade
}

TEST_F(TweakShapeTest, GradientOffsetSlidesOverOneSecond) {
  TweakShape* t = Make();
  shape->fillType = ShapeFill::Gradient;
  t->ChangeGradientOffset(0.5f);
  // Half of the one-second slide, so the offset must lie strictly between 0 and 0.5; the next run
  // goes to 1.05 s, just past the end.
  run.RunSeconds(0.5);
  EXPECT_GT(shape->gradientOffset, 0);
  EXPECT_LT(shape->gradientOffset, 0.5f);
  run.RunSeconds(0.55);
  EXPECT_FLOAT_EQ(shape->gradientOffset, 0.5f);
}

// The fill goes from red to white, so red stays at 1 throughout and green, rising from 0 to 1,
// shows how far the pulse has come.
TEST_F(TweakShapeTest, PulseGoesToWhiteAndBackEveryEightSeconds) {
  TweakShape* t = Make("Shape", false);
  t->PingPongToWhite = true;
  run.RunFrames(1);
  run.RunSeconds(1.1);
  ExpectColor(shape->fillColor, Color::White());
  run.RunSeconds(2.8);  // 3.9 s: still white
  ExpectColor(shape->fillColor, Color::White());
  run.RunSeconds(2);  // 5.9 s: on the way back
  EXPECT_LT(shape->fillColor.g, 1);
  EXPECT_GT(shape->fillColor.g, 0);
  run.RunSeconds(1.7);  // 7.6 s: at rest
  ExpectColor(shape->fillColor, {1, 0, 0, 1});
  run.RunSeconds(1);  // 8.6 s: the next cycle is under way
  EXPECT_GT(shape->fillColor.g, 0.1f);
}

TEST_F(TweakShapeTest, APulseDisabledAndEnabledDoesNotResume) {
  TweakShape* t = Make("Shape", false);
  t->PingPongToWhite = true;
  run.RunFrames(1);
  // Two seconds falls inside the stretch where the fill is held white, so the component is
  // switched off with the shape at white.
  run.RunSeconds(2);
  t->SetEnabled(false);
  t->SetEnabled(true);
  run.RunSeconds(10);
  ExpectColor(shape->fillColor, Color::White());
}

TEST_F(TweakShapeTest, FitScreenOnlyForFourPoints) {
  Camera* cam = engine.CreateObject("Main Camera")->AddComponent<Camera>();
  cam->orthographicSize = 5;
  cam->gameObject()->SetPosition({1, 2, -10});
  for (size_t n : {3u, 4u, 5u}) {
    SCOPED_TRACE(n);
    TweakShape* t = Make("Shape" + std::to_string(n));
    // Identical points form no real outline, so a call that wrongly touched three or five points
    // would show at once.
    shape->points.assign(n, Vec2{0.5f, 0.5f});
    shape->gameObject()->SetPosition({3, 3, 0});
    t->FitScreen();
    if (n != 4) {
      EXPECT_EQ(shape->points, std::vector<Vec2>(n, Vec2{0.5f, 0.5f}));
      EXPECT_EQ(shape->gameObject()->position(), Vec3(3, 3, 0));
      continue;
    }
    // The object moves to the origin, which makes its local points equal to world positions.
    EXPECT_EQ(shape->gameObject()->position(), Vec3(0, 0, 0));
    const float halfWidth = 5.0f * static_cast<float>(Screen::width()) / Screen::height();
    // Corners run top left, top right, bottom right, bottom left around the camera at (1, 2). With
    // half height 5 the top is 2 + 5 = 7 and the bottom 2 - 5 = -3; on a 1920x1080 screen the half
    // width is 8.89, giving x from -7.89 to 9.89.
    const Vec2 expected[4] = {{1 - halfWidth, 7}, {1 + halfWidth, 7}, {1 + halfWidth, -3},
                              {1 - halfWidth, -3}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(shape->points[i].x, expected[i].x, 1e-3f) << i;
      EXPECT_NEAR(shape->points[i].y, expected[i].y, 1e-3f) << i;
    }
  }
}

TEST_F(TweakShapeTest, WithoutAShapeItTintsTheObjectsColour) {
  SceneObject* o = engine.CreateObject("Ring");
  auto* sprite = o->AddComponent<SpriteRenderer>();
  sprite->color = {1, 1, 0, 0.5f};
  auto* t = o->AddComponent<TweakShape>();
  run.RunFrames(1);
  EXPECT_FALSE(t->shape);
  // Only the alpha changes, from 0.5 to 1; the sprite's yellow is kept.
  t->Fade(1, 0, 0);
  run.RunFrames(1);
  ExpectColor(sprite->color, {1, 1, 0, 1});
  t->SetColor({0, 0, 1, 1});
  ExpectColor(sprite->color, {0, 0, 1, 1});
}

// ---- outlined sprite ----

TEST_F(TweakShapeTest, OutlineValuesFollowTheComponent) {
  SceneObject* o = engine.CreateObject("Piece");
  auto* sprite = o->AddComponent<SpriteRenderer>();
  auto* outline = o->AddComponent<OutlinedSprite>();
  // No frame has run yet, so the sprite link and the property values must be in place as soon as
  // the component is added.
  EXPECT_EQ(outline->spriteRenderer.get(), sprite);
  EXPECT_EQ(outline->properties().GetFloat("_Outline"), 1);
  ExpectColor(outline->properties().GetColor("_OutlineColor"), Color::White());
  EXPECT_EQ(outline->properties().GetFloat("_OutlineSize"), 1);

  outline->color = {1, 0, 0, 1};
  outline->outlineSize = 4;
  run.RunFrames(1);  // every frame while enabled
  ExpectColor(outline->properties().GetColor("_OutlineColor"), {1, 0, 0, 1});
  EXPECT_EQ(outline->properties().GetFloat("_OutlineSize"), 4);

  outline->SetEnabled(false);
  // Read without another frame: disabling must switch the outline off itself, since the per-frame
  // update no longer runs.
  EXPECT_EQ(outline->properties().GetFloat("_Outline"), 0);
}

// Ten pixels per world unit on a 160x90 surface.
class OutlineRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(160, 90));
    rs.SetArtRoot(std::string(PLAYROOM_TEST_DATA) + "/art");
    auto* cam = engine.CreateObject("camera")->AddComponent<Camera>();
    // The orthographic size is half the view height, so 90 rows cover 9 units.
    cam->orthographicSize = 4.5f;
    cam->backgroundColor = Color::Black();
  }
  // The screen size is shared by the whole process, so it is put back for the tests that follow.
  void TearDown() override { Screen::SetSize(1920, 1080); }
  // Draws a fresh frame on each call, so a change made just before, such as disabling the outline,
  // is in the pixel returned.
  uint32_t Pixel(int x, int row) {
    engine.Frame(kFixedStep);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(rs.ReadPixels(px, w, h));
    // Pixels are stored row by row: (68, 45) on a surface 160 wide is index 45 x 160 + 68 = 7268.
    // The mask drops the top byte and leaves the three colour channels.
    return px[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)] &
           0xffffffu;
  }

  Engine engine;
  RenderSystem rs{engine};
};

TEST_F(OutlineRenderTest, DrawsTheOutlineAroundTheSpriteOnly) {
  SceneObject* o = engine.CreateObject("Piece");
  auto* sprite = o->AddComponent<SpriteRenderer>();
  sprite->sprite = "white_square.svg";
  sprite->size = {2, 2};  // columns 70..89, rows 35..54
  auto* outline = o->AddComponent<OutlinedSprite>();
  outline->color = {1, 0, 0, 1};
  outline->outlineSize = 3;
  EXPECT_EQ(Pixel(68, 45), 0xff0000u);  // two pixels left of the square
  EXPECT_EQ(Pixel(80, 45), 0xffffffu);  // the sprite stays in front
  EXPECT_EQ(Pixel(60, 45), 0x000000u);  // beyond the outline
  outline->SetEnabled(false);
  EXPECT_EQ(Pixel(68, 45), 0x000000u);
}

}  // namespace
}  // namespace pr
