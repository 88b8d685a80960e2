#pragma once
// Tracer: one line of a tracing picture. It sits on an interface element that also carries a
// UiLine: the path shows as a row of small dots with numbered markers at its control points,
// and the line grows behind the finger while the finger stays near its drawn end. The yacht
// game frames the camera on each line in turn, activates its tracer and waits for
// OnDrawComplete.
//
// The traced amount is the distance the pointer has moved within `touchArea` of the drawn
// end, in any direction; it never decreases. Leaving the touch radius or lifting the finger
// ends the stroke (a new press near the end carries on); a stroke ending at 90 % or more
// finishes the line by itself.
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/data/scene_data.h"
#include "platform/render/line_graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/timing/curve.h"
#include "platform/timing/routine.h"
#include "platform/timing/tween.h"

namespace pr {


class Tracer : public Component {
 public:
  // Easing of the path dots' grow-in.
  AnimationCurve ScaleCurve;
  // Control point indices that get no numbered marker.
  std::vector<int> skip_points;
  // Camera half-height for this line; 0 or less: computed from the points.
  float customCamSize = 0;
  // Raised once, when the line is completed.
  Action OnDrawComplete;

  bool _canTrace = false;
  bool _traceStarted = false;
  std::vector<ObjectRef> pointDots;  // numbered markers, in creation order
  std::vector<ObjectRef> pathDots;   // small dots along the path, start to end
  Vec2 _mousePos{};
  Vec2 _mousePrevPos{};
  float _delta = 0;  // traced distance, world units
  float touchArea = 0.5f;  // world units around the drawn end where the finger counts
  int _popedID = 0;
  float _canvasScale = 1;  // world units per line unit
  float _popCount = 1;
  // Optional markers: one follows the pointer, one the drawn end.
  ObjectRef dot;
  ObjectRef dotEdge;

  void Awake() override;
  void Update() override;

  // The world centre of the line's control points (the camera's target).
  Vec3 GetCenterPos();
  // The camera half-height that frames the line.
  float GetCamSize();
  // Builds the dots and markers, clears the line and starts the intro.
  void Activate();
  void ResetLine();
  void CreatePathLine();
  Routine StartAnimation();
  // The drawn end of the line in world units.
  Vec2 EdgePosition();
  // `delta` in line units: the drawn fraction, and a rising note now and then.
  void UpdateRatioByDelta(float delta);
  void GoToLastPoint();
  void Complete();

  UiLine* line() const { return line_.get(); }
  float endFraction() const;
  // The line's own units -> world.
  Affine2 LineToWorld() const;

 private:
  void EndStroke();
  void Bounds(Vec2& lo, Vec2& hi) const;

  Ref<UiLine> line_;
  Ref<RectTransform> rect_;
  TweenRef finish_;
  bool completed_ = false;
};

}  // namespace pr
