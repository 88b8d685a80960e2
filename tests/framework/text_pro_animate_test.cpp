#include "framework/text_pro_animate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/base/random.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/render/render.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace pr {
namespace {

// A 400x200 headless screen with a canvas at one pixel per canvas unit and one label.
class TextProAnimateTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(400, 200));
    Screen::SetSize(400, 200);
    Random::Seed(7);
    SceneObject* root = CreateUiObject(engine, "Canvas");
    root->AddComponent<Canvas>();
    labelObject = CreateUiObject(engine, "Title", root);
    labelObject->GetComponent<RectTransform>()->sizeDelta = {380, 100};
    label = labelObject->AddComponent<Text>();
    label->fontSize = 40;
    label->horizontalOverflow = HorizontalWrapMode::Overflow;
  }
  void TearDown() override { Screen::SetSize(1920, 1080); }

  TextProAnimate* Animate(const std::string& text, AnimationMode mode, bool colors = false) {
    label->text = text;
    auto* a = labelObject->AddComponent<TextProAnimate>();
    a->MeshAnimationMode = mode;
    a->CurveScale = 3;
    a->animateColors = colors;
    return a;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFixedStep);
  }
  // How far character j is lifted from its rest pose (all four corners alike).
  float Lift(size_t j) {
    const TextCharacter& now = label->characters()[j];
    const TextCharacter& rest = label->layoutCharacters()[j];
    for (int k = 1; k < 4; ++k)
      EXPECT_NEAR(now.corners[k].y - rest.corners[k].y, now.corners[0].y - rest.corners[0].y,
                  1e-4f);
    EXPECT_FLOAT_EQ(now.corners[0].x, rest.corners[0].x);
    return now.corners[0].y - rest.corners[0].y;
  }

  Engine engine;
  RenderSystem rs{engine};
  SceneObject* labelObject = nullptr;
  Text* label = nullptr;
};

TEST_F(TextProAnimateTest, TheWaveLiftsTheQuarterLettersFirstAndTravels) {
  TextProAnimate* a = Animate("ABCDEFGH", AnimationMode::Wave);
  Frames(1);
  ASSERT_EQ(a->loopCount, 1);  // set up and stepped in its first frame
  ASSERT_EQ(label->characters().size(), 8u);
  EXPECT_NEAR(Lift(0), 0, 1e-4f);  // text fraction 0
  EXPECT_NEAR(Lift(2), 6, 1e-4f);  // a quarter: 2 x CurveScale
  EXPECT_NEAR(Lift(4), 0, 1e-4f);  // the middle
  EXPECT_NEAR(Lift(6), 6, 1e-4f);  // three quarters
  EXPECT_GT(Lift(1), 0);

  // Every frame the wave moves on by 1/50 of the text: after 50 frames it is where it began.
  Frames(1);
  EXPECT_GT(Lift(0), 0);
  EXPECT_LT(Lift(2), 6);
  Frames(49);
  EXPECT_NEAR(Lift(0), 0, 1e-3f);
  EXPECT_NEAR(Lift(2), 6, 1e-3f);
}

TEST_F(TextProAnimateTest, JitterTakesFourPosesASecondEachFromTheRest) {
  Animate("Hello", AnimationMode::Jitter);
  std::set<float> poses;
  for (int f = 0; f < 60; ++f) {
    Frames(1);
    poses.insert(label->characters()[0].corners[0].x);
  }
  // Four jumps in the first second besides the rest pose (a jitter step may leave a letter
  // where it was only by chance).
  EXPECT_EQ(poses.size(), 5u);
  Frames(60 * 20);
  const std::vector<TextCharacter> rest = label->layoutCharacters();
  const std::vector<TextCharacter>& now = label->characters();
  ASSERT_EQ(now.size(), rest.size());
  for (size_t j = 0; j < now.size(); ++j) {
    // Shifted at most 0.25 x CurveScale on each axis and tilted at most 5 degrees: after twenty
    // seconds of jumps no letter has wandered off.
    EXPECT_LE((now[j].center() - rest[j].center()).Length(), 0.75f * std::sqrt(2.0f) + 1e-3f);
    const Vec2 e0 = now[j].corners[3] - now[j].corners[0];
    const Vec2 r0 = rest[j].corners[3] - rest[j].corners[0];
    EXPECT_NEAR(e0.Length(), r0.Length(), 1e-3f);  // turned and moved, never stretched
    const float tilt = std::atan2(e0.y, e0.x) * kRad2Deg;
    EXPECT_LE(std::fabs(tilt), 5.01f);
  }
}

TEST_F(TextProAnimateTest, ColoursGoLetterByLetterSkippingSpacesButSpendingASteponThem) {
  label->color = Color{0.2f, 0.1f, 0.3f, 0.8f};
  TextProAnimate* a = Animate("A B", AnimationMode::Wave, true);
  a->SetEnabled(false);  // stepped by hand here
  a->StartAnimation();
  EXPECT_FLOAT_EQ(label->color.r, 1);  // the label lends its colour to the letters
  EXPECT_FLOAT_EQ(label->color.a, 0.8f);

  a->UpdateColors();
  const Color first = label->characters()[0].color;
  EXPECT_FALSE(first.r == 0.2f && first.g == 0.1f && first.b == 0.3f);
  EXPECT_FLOAT_EQ(label->characters()[1].color.r, 0.2f);  // B still in the label's colour
  EXPECT_EQ(a->currentCharacter, 1);
  a->UpdateColors();  // the space: nothing changes
  EXPECT_EQ(a->currentCharacter, 2);
  EXPECT_FLOAT_EQ(label->characters()[1].color.r, 0.2f);
  a->UpdateColors();
  EXPECT_EQ(a->currentCharacter, 0);  // wrapped
  EXPECT_FALSE(label->characters()[1].color.r == 0.2f && label->characters()[1].color.g == 0.1f);

  a->SetEnabled(true);
  a->SetEnabled(false);  // gives the label back as it was
  EXPECT_FLOAT_EQ(label->color.r, 0.2f);
  EXPECT_FALSE(label->charactersModified());
}

// A change of language while the title is hidden, to a shorter text: the next steps take the
// new letters' rest poses and the next letter to recolour is one of the new text.
TEST_F(TextProAnimateTest, ANewShorterTextSetWhileHiddenIsTakenUp) {
  TextProAnimate* a = Animate("Einstellungen", AnimationMode::Wave, true);
  Frames(10);
  EXPECT_EQ(a->currentCharacter, 10);
  labelObject->SetActive(false);
  Frames(1);
  label->text = "Ayarlar";
  Frames(5);
  labelObject->SetActive(true);
  Frames(1);
  EXPECT_EQ(a->characterCount(), 7);
  EXPECT_LT(a->currentCharacter, 7);
  ASSERT_EQ(label->characters().size(), 7u);
  EXPECT_EQ(label->characters()[6].codepoint, static_cast<uint32_t>('r'));
  for (size_t j = 0; j < 7; ++j) EXPECT_GE(Lift(j), 0);  // lifted from the new rest poses

  // The same without hiding, and to a text of one letter.
  label->text = "X";
  Frames(3);
  EXPECT_EQ(a->characterCount(), 1);
  EXPECT_EQ(a->currentCharacter, 0);
  label->text = "";
  Frames(3);  // nothing to move or recolour
  EXPECT_EQ(a->characterCount(), 0);
  label->text = "Back";
  Frames(2);
  EXPECT_EQ(label->characters().size(), 4u);
}

}  // namespace
}  // namespace pr
