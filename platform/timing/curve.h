#pragma once
// A keyed curve: values at key times joined by cubic Hermite segments shaped by each key's
// tangents (slopes in value per unit time). Outside the key range the curve holds its first
// or last value. An infinite tangent makes its segment a step (holds the left value).
// Scene data fills the keys; tweens use a curve over normalised time 0..1 as their easing.
#include <vector>

namespace pr {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<CurveKey> keys);

  // A straight line from (t0, v0) to (t1, v1), the tangents set to its slope.
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // A smooth step from (t0, v0) to (t1, v1): both tangents flat.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

  // Keeps the keys sorted by time; a key at an existing time replaces it.
  void AddKey(CurveKey key);
  const std::vector<CurveKey>& keys() const { return keys_; }
  bool empty() const { return keys_.empty(); }

  // 0 with no keys.
  float Evaluate(float time) const;

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace pr
