/*
 * Stores curve keys in time order and evaluates the cubic Hermite segment around a given time. The
 * constructor and AddKey both keep the order that the binary search in Evaluate relies on.
 */
#include "platform/timing/curve.h"

#include <algorithm>
#include <cmath>

namespace pr {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero, so the slope becomes 0.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

void AnimationCurve::AddKey(CurveKey key) {
  // Finds the first key not earlier than the new one, which is either the key to replace or the
  // place to insert.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const CurveKey& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time)
    *it = key;
  else
    keys_.insert(it, key);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (!(time > keys_.front().time)) return keys_.front().value;  // also NaN
  if (time >= keys_.back().time) return keys_.back().value;
  // First key after `time`; the segment is [hi - 1, hi].
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& a = *(hi - 1);
  const CurveKey& b = *hi;
  const float dt = b.time - a.time;
  if (!(dt > 0)) return b.value;
  // An infinite slope would turn the sum below into infinity or NaN.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s = (time - a.time) / dt;
  const float s2 = s * s, s3 = s2 * s;
  // Hermite weights: at s = 0.5 both values weigh 0.5 and the tangents 0.125 and -0.125, scaled by
  // dt.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace pr
