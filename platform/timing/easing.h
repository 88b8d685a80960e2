#pragma once
// Easing functions: plain float(float) maps of normalised time 0..1 to progress, where 0
// maps to 0 and 1 to 1 (Back and Elastic overshoot on the way). The default easing of every
// tween lives here and nowhere else: kDefaultEase.
#include <cstdint>
#include <string_view>

namespace pr {

enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

// The easing of every tween that names none.
constexpr Ease kDefaultEase = Ease::OutQuad;

using EaseFunction = float (*)(float);

// The raw function of an easing (no clamping of its input).
EaseFunction GetEaseFunction(Ease ease);

// Eases `t`, clamped to 0..1; exactly 0 at 0 and exactly 1 at 1.
float EaseValue(Ease ease, float t);

// "InOutBack" for Ease::InOutBack.
std::string_view EaseName(Ease ease);

// Case-insensitive name lookup; false when the name is unknown.
bool TryParseEase(std::string_view name, Ease& out);
// As TryParseEase, but an unknown name logs a warning and gives kDefaultEase.
Ease ParseEase(std::string_view name);

}  // namespace pr
