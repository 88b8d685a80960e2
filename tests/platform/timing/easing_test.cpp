/*
 * Checks the easing functions and the keyed curves used to shape values over time. The easing
 * tests walk the whole enum by index for end points, clamping and name parsing, and compare chosen
 * curves with values that follow from their formulas. The curve test covers Hermite interpolation
 * between keys, holding of the end values, key order and replacement, and stepped segments.
 */
#include "platform/timing/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/timing/curve.h"
#include "tests/log_capture.h"

namespace pr {
namespace {

// Relies on the enum values running from 0 to kEaseCount - 1 without gaps. From 1 on they come in
// groups of three, with an In at i and its Out at i + 1, which the mirror loop in KnownMidValues
// needs.
Ease EaseAt(int i) { return static_cast<Ease>(i); }

TEST(Easing, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i < kEaseCount; ++i) {
    SCOPED_TRACE(std::string(EaseName(EaseAt(i))));
    EXPECT_EQ(EaseValue(EaseAt(i), 0), 0.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), 1), 1.0f);
    // The raw functions agree with the clamped ends, and inputs outside 0..1 clamp.
    EXPECT_NEAR(GetEaseFunction(EaseAt(i))(0), 0, 1e-3);
    // The raw functions get a tolerance where EaseValue must be exact. The usual InExpo formula,
    // 2^(10t - 10), gives 0.00098 at 0 and just fits.
    EXPECT_NEAR(GetEaseFunction(EaseAt(i))(1), 1, 1e-3);
    EXPECT_EQ(EaseValue(EaseAt(i), -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), 2), 1.0f);
    EXPECT_EQ(EaseValue(EaseAt(i), std::numeric_limits<float>::quiet_NaN()), 0.0f);
  }
}

TEST(Easing, KnownMidValues) {
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},     {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},    {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},  {Ease::InOutQuint, 0.75f, 0.984375f},
      {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::InSine, 0.5f, 0.29289322f},
      {Ease::InOutSine, 0.5f, 0.5f},    {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},  {Ease::InCirc, 0.5f, 0.1339746f},
      {Ease::OutCirc, 0.5f, 0.8660254f}, {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f}, {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::InOutElastic, 0.5f, 0.5f}, {Ease::InOutBack, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5);
  }
  // Every In is its Out mirrored.
  for (int i = 1; i + 2 < kEaseCount; i += 3)
    for (float t : {0.1f, 0.37f, 0.8f})
      EXPECT_NEAR(EaseValue(EaseAt(i), t), 1 - EaseValue(EaseAt(i + 1), 1 - t), 1e-5)
          << EaseName(EaseAt(i));
}

TEST(Easing, BackAndElasticOvershootBounceStaysInRange) {
  // The extremes start at the normal limits 0 and 1, so a result beyond them means that a sample
  // overshot.
  float backMin = 0, backMax = 1, elasticMax = 1, inOutMin = 0, inOutMax = 1;
  for (int k = 1; k < 1000; ++k) {
    const float t = k / 1000.0f;
    backMin = std::fmin(backMin, EaseValue(Ease::InBack, t));
    backMax = std::fmax(backMax, EaseValue(Ease::OutBack, t));
    inOutMin = std::fmin(inOutMin, EaseValue(Ease::InOutBack, t));
    inOutMax = std::fmax(inOutMax, EaseValue(Ease::InOutBack, t));
    elasticMax = std::fmax(elasticMax, EaseValue(Ease::OutElastic, t));
    for (Ease b : {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce}) {
      EXPECT_GE(EaseValue(b, t), 0.0f) << EaseName(b) << " at " << t;
      EXPECT_LE(EaseValue(b, t), 1.0f) << EaseName(b) << " at " << t;
    }
  }
  // The classic back constant overshoots by about a tenth.
  EXPECT_NEAR(backMin, -0.1f, 0.005f);
  EXPECT_NEAR(backMax, 1.1f, 0.005f);
  EXPECT_LT(inOutMin, -0.05f);
  EXPECT_GT(inOutMax, 1.05f);
  EXPECT_GT(elasticMax, 1.05f);
}

TEST(Easing, NamesParseCaseInsensitively) {
  for (int i = 0; i < kEaseCount; ++i) {
    // Reset on each pass, so a parse that left e untouched could not pass with the previous ease.
    Ease e = Ease::Linear;
    ASSERT_TRUE(TryParseEase(EaseName(EaseAt(i)), e));
    EXPECT_EQ(e, EaseAt(i));
  }
  test::LogCapture log;
  EXPECT_EQ(ParseEase("outBACK"), Ease::OutBack);
  EXPECT_EQ(ParseEase("INOUTSINE"), Ease::InOutSine);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(ParseEase("Wobbly"), kDefaultEase);
  EXPECT_EQ(ParseEase(""), kDefaultEase);
  EXPECT_EQ(log.Count("Wobbly"), 1);
  // Each of the two fallbacks logs one line, and only one of them mentions Wobbly; the mixed-case
  // names above log nothing.
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(Curve, HermiteSegmentsClampedOutsideTheKeys) {
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.0f);
  EXPECT_EQ(AnimationCurve({{0.3f, 7}}).Evaluate(-1), 7.0f);

  const AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
  for (float t : {0.0f, 0.5f, 1.3f, 2.0f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5);
  EXPECT_EQ(line.Evaluate(-3), 0.0f);
  EXPECT_EQ(line.Evaluate(9), 4.0f);

  // Flat tangents: the smooth step 3s^2 - 2s^3.
  const AnimationCurve smooth = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // 3 * 0.0625 - 2 * 0.015625 = 0.15625.
  EXPECT_NEAR(smooth.Evaluate(0.25f), 0.15625f, 1e-6);
  EXPECT_NEAR(smooth.Evaluate(0.5f), 0.5f, 1e-6);

  // Tangents scale with the segment length: a bump out of two keys at value 0.
  const AnimationCurve bump({{0, 0, 0, 2}, {2, 0, -2, 0}});
  EXPECT_NEAR(bump.Evaluate(1), 1.0f, 1e-6);  // h10*dt*2 + h11*dt*(-2) = (0.125 + 0.125) * 4

  // Keys given out of order are sorted; AddKey replaces a key at the same time.
  AnimationCurve c({{1, 10, 0, 0}, {0, 0, 0, 0}});
  EXPECT_NEAR(c.Evaluate(0.5f), 5, 1e-5);
  // Time 1 already has a key, so its value changes from 10 to 20 and the count stays at 2; the key
  // at 0.5 then makes it 3.
  c.AddKey({1, 20, 0, 0});
  c.AddKey({0.5f, 1, 0, 0});
  ASSERT_EQ(c.keys().size(), 3u);
  EXPECT_EQ(c.Evaluate(0.5f), 1.0f);
  EXPECT_EQ(c.Evaluate(1), 20.0f);

  // An infinite tangent holds the left value until the next key.
  const float inf = std::numeric_limits<float>::infinity();
  const AnimationCurve step({{0, 1, 0, inf}, {1, 3, inf, 0}});
  // Put into the Hermite formula, two infinite tangents would give infinity minus infinity, which
  // is NaN, so this segment needs a case of its own. At time 1 the next key's value applies.
  EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_EQ(step.Evaluate(1), 3.0f);
}

}  // namespace
}  // namespace pr
