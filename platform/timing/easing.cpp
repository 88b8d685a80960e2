/*
 * Maps progress from 0 to 1 onto shaped progress and translates between easings and their names.
 * The functions sit in a table indexed by the Ease value, which serves lookup by value and by name
 * alike. EaseValue pins both ends before calling the function; callers that take the raw function
 * from GetEaseFunction get no such clamp.
 */
#include "platform/timing/easing.h"

#include <cmath>
#include <string>

#include "platform/base/log.h"

namespace pr {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kBack = 1.70158f;             // about a tenth of overshoot
constexpr float kBackInOut = kBack * 1.525f;  // the same overshoot for each half
// Multiplied by 10 * t, this gives the sine a period of 0.3 in t.
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;

float Linear(float t) { return t; }

float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float OutSine(float t) { return std::sin(t * kPi / 2); }
float InOutSine(float t) { return -(std::cos(kPi * t) - 1) / 2; }

// Powers: In is t^n, Out mirrors it, InOut joins a half of each.
template <int N>
float Pow(float x) {
  float r = 1;
  for (int i = 0; i < N; ++i) r *= x;
  return r;
}
template <int N>
float InPow(float t) { return Pow<N>(t); }
template <int N>
float OutPow(float t) { return 1 - Pow<N>(1 - t); }
template <int N>
float InOutPow(float t) {
  // The factor makes the halves meet at 0.5: for N = 3 the first half is 4 * t^3, which is 0.5 at
  // t = 0.5.
  return t < 0.5f ? Pow<N - 1>(2.0f) * Pow<N>(t) : 1 - Pow<N>(-2 * t + 2) / 2;
}

// The power alone would give about 0.001 at 0, hence the exact end value.
float InExpo(float t) { return t <= 0 ? 0 : std::exp2(10 * t - 10); }
float OutExpo(float t) { return t >= 1 ? 1 : 1 - std::exp2(-10 * t); }
float InOutExpo(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
}

// fmax keeps rounding, or a t outside the range, from putting a negative number under the root.
float InCirc(float t) { return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t)); }
float OutCirc(float t) { return std::sqrt(std::fmax(0.0f, 1 - (t - 1) * (t - 1))); }
float InOutCirc(float t) {
  return t < 0.5f ? (1 - std::sqrt(std::fmax(0.0f, 1 - 4 * t * t))) / 2
                  : (std::sqrt(std::fmax(0.0f, 1 - (2 - 2 * t) * (2 - 2 * t))) + 1) / 2;
}

// Dips below 0 before it rises: about -0.088 at t = 0.5. Targets must accept values outside 0 to
// 1.
float InBack(float t) { return (kBack + 1) * t * t * t - kBack * t * t; }
float OutBack(float t) {
  const float u = t - 1;
  return 1 + (kBack + 1) * u * u * u + kBack * u * u;
}
float InOutBack(float t) {
  constexpr float c = kBackInOut;
  // Uses the larger constant because each half is scaled down by 2.
  if (t < 0.5f) return (4 * t * t * ((c + 1) * 2 * t - c)) / 2;
  const float u = 2 * t - 2;
  return (u * u * ((c + 1) * u + c) + 2) / 2;
}

float InElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kElastic);
}
float OutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kElastic) + 1;
}
float InOutElastic(float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const float s = std::sin((20 * t - 11.125f) * kElasticInOut);
  return t < 0.5f ? -(std::exp2(20 * t - 10) * s) / 2 : (std::exp2(-20 * t + 10) * s) / 2 + 1;
}

// Four parabola arcs that meet at 1. The second is centred on 1.5 / d with its low point at 0.75,
// and at t = 2 / d it is back at 0.25 + 0.75 = 1. The later arcs are shallower.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
float InBounce(float t) { return 1 - OutBounce(1 - t); }
// Each half runs OutBounce at double speed, the first one mirrored, and both give 0.5 in the
// middle.
float InOutBounce(float t) {
  return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
}

struct Entry {
  const char* name;
  EaseFunction fn;
};

// In enum order.
constexpr Entry kTable[kEaseCount] = {
    {"Linear", Linear},
    {"InSine", InSine}, {"OutSine", OutSine}, {"InOutSine", InOutSine},
    {"InQuad", InPow<2>}, {"OutQuad", OutPow<2>}, {"InOutQuad", InOutPow<2>},
    {"InCubic", InPow<3>}, {"OutCubic", OutPow<3>}, {"InOutCubic", InOutPow<3>},
    {"InQuart", InPow<4>}, {"OutQuart", OutPow<4>}, {"InOutQuart", InOutPow<4>},
    {"InQuint", InPow<5>}, {"OutQuint", OutPow<5>}, {"InOutQuint", InOutPow<5>},
    {"InExpo", InExpo}, {"OutExpo", OutExpo}, {"InOutExpo", InOutExpo},
    {"InCirc", InCirc}, {"OutCirc", OutCirc}, {"InOutCirc", InOutCirc},
    {"InBack", InBack}, {"OutBack", OutBack}, {"InOutBack", InOutBack},
    {"InElastic", InElastic}, {"OutElastic", OutElastic}, {"InOutElastic", InOutElastic},
    {"InBounce", InBounce}, {"OutBounce", OutBounce}, {"InOutBounce", InOutBounce},
};

// Handles ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

// A value outside the enum, such as one cast from a bad number, gets the default easing.
EaseFunction GetEaseFunction(Ease ease) {
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kTable[i].fn : kTable[static_cast<int>(kDefaultEase)].fn;
}

// Returns exactly 0 and 1 at the ends whatever rounding the function has, and keeps t outside the
// range from reaching it.
float EaseValue(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 1;
  return GetEaseFunction(ease)(t);
}

std::string_view EaseName(Ease ease) {
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kTable[i].name : "";
}

// Ignores case, and leaves `out` untouched when nothing matches.
bool TryParseEase(std::string_view name, Ease& out) {
  for (int i = 0; i < kEaseCount; ++i)
    if (EqualsIgnoreCase(name, kTable[i].name)) {
      out = static_cast<Ease>(i);
      return true;
    }
  return false;
}

Ease ParseEase(std::string_view name) {
  // Left unset, as it is read only after a successful parse.
  Ease e;
  if (TryParseEase(name, e)) return e;
  LogWarning("Unknown easing \"" + std::string(name) + "\"; using " +
             std::string(EaseName(kDefaultEase)));
  return kDefaultEase;
}

}  // namespace pr
