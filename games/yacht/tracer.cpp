/*
 * Turns finger travel into a growing line. Activate measures the canvas scale, builds dots and
 * markers for the current zoom and starts the intro; only when that ends does _canTrace let Update
 * read the pointer. Update sums the pointer's travel near the drawn end in _delta, and
 * UpdateRatioByDelta converts it to the UiLine's endFraction. Pointer and touch radius are in
 * world units, the spline in line units, and _canvasScale joins the two. Complete closes input,
 * raises OnDrawComplete and clears the markers, whether the line was traced fully or is being
 * finished by GoToLastPoint.
 */
#include "games/yacht/tracer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "app/helper.h"
#include "app/pooler.h"
#include "app/sound_controller.h"
#include "framework/game.h"
#include "platform/base/log.h"
#include "platform/data/asset_fields.h"
#include "platform/data/register.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/line_graphic.h"
#include "platform/render/particles.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pr {
namespace {

// The traced fraction at or past which a stroke that ends finishes the line.
constexpr float kFinishAt = 0.9f;
// The edge ring's scale, in thirds of the camera's half-height (markers take two).
constexpr float kEdgeScale = 2.6f;

float CameraSize() {
  const Camera* cam = Camera::Main();
  // The fallback of 5 keeps the sizes and divisions based on this usable without a main camera.
  return cam ? cam->orthographicSize : 5.0f;
}

ParticleSystem* Trail() {
  Game* game = Game::Instance();
  return game ? game->emitParticle.get() : nullptr;
}

void SetScale(SceneObject* o, float s) {
  if (o) o->SetLocalScale({s, s, s});
}

}  // namespace

void Tracer::Awake() {
  line_ = GetComponent<UiLine>();
  rect_ = GetComponent<RectTransform>();
}

float Tracer::endFraction() const {
  const UiLine* l = line_.get();
  return l ? l->endFraction : 0.0f;
}

Affine2 Tracer::LineToWorld() const {
  if (RectTransform* rt = rect_.get()) {
    // The canvas places rectangles when it lays out; make sure this one is current.
    rt->SyncChain();
  }
  return gameObject()->LocalToWorld();
}

void Tracer::Bounds(Vec2& lo, Vec2& hi) const {
  const UiLine* l = line_.get();
  lo = hi = {};
  if (!l || l->points.empty()) return;
  // Seeded with the first point, not zero; otherwise a line far from the origin would get a box
  // stretched back to it. No points gives an empty box at zero.
  lo = hi = l->points[0];
  for (const Vec2& p : l->points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
}

Vec3 Tracer::GetCenterPos() {
  Vec2 lo, hi;
  Bounds(lo, hi);
  // Through the line's own transform, so any canvas scale or placement frames it right.
  const Vec2 c = LineToWorld().Apply((lo + hi) * 0.5f);
  return {c.x, c.y, 0};
}

float Tracer::GetCamSize() {
  if (customCamSize > 0) return customCamSize;
  Vec2 lo, hi;
  Bounds(lo, hi);
  const Affine2 m = LineToWorld();
  // The root of the determinant is the transform's average scale: 0.01 on both axes gives 0.0001,
  // hence 0.01. The absolute value lets mirrored lines work too.
  const float scale = std::sqrt(std::fabs(m.Determinant()));
  const float w = std::fabs(lo.x - hi.x) * scale;
  float h = std::fabs(hi.y - lo.y) * scale;
  const float ratio = Helper::screenRatio();
  if (ratio > 0 && h < w && h <= w / ratio) h = w / ratio;
  // The line's height with 40 % margin, as a half-height.
  return h * 1.4f * 0.5f;
}

void Tracer::Activate() {
  completed_ = false;
  _canTrace = false;
  _traceStarted = false;
  _delta = 0;
  _popedID = 0;
  const Affine2 m = LineToWorld();
  _canvasScale = std::sqrt(std::fabs(m.Determinant()));
  // Written as a negation so that NaN is caught as well as zero; Update divides by this value.
  if (!(_canvasScale > 0)) _canvasScale = 1;
  CreatePathLine();
  if (UiLine* l = line_.get()) l->endFraction = 0;
  // Follows CreatePathLine, because the animation works on the dots and markers just made. Its
  // wait of at least half a second leaves time to set _popCount below before tracing opens.
  StartRoutine(StartAnimation());
  const UiLine* l = line_.get();
  const float length = l ? const_cast<UiLine*>(l)->spline().Length() : 0.0f;
  // How many notes the line plays, at least one: a length of 1200 at camera size 2 gives 1200 / 60
  // = 20, a note per twentieth.
  _popCount = std::max(1.0f, length / (CameraSize() * 30));
}

void Tracer::ResetLine() {
  if (UiLine* l = line_.get()) l->endFraction = 0;
}

void Tracer::CreatePathLine() {
  UiLine* l = line_.get();
  Pooler* pooler = Pooler::Instance();
  if (!l || !pooler) return;
  const Spline& spline = l->spline();
  const float h = CameraSize();
  // The radius scales with the camera, so the finger has the same tolerance on screen at any zoom.
  touchArea = h / 2.5f;
  const float length = spline.Length();
  // Dot count: length 1000 at camera size 2 gives 2000 / 25 = 80. A very short line gets 0, which
  // skips the loop and its division by n.
  const int n = static_cast<int>(length / (h * 0.25f)) / 25;
  // A scene without the pools logs why and traces without dots or markers.
  try {
    for (int i = 0; i < n; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(n);
      SceneObject* d = pooler->Pool("dots", gameObject());
      if (!d) continue;
      if (RectTransform* rt = d->GetComponent<RectTransform>())
        rt->anchoredPosition = spline.PointAt(f);
      SetScale(d, 0);
      const Vec2 t = spline.TangentAt(f);
      d->SetLocalRotation(std::atan2(t.y, t.x) * kRad2Deg - 60);
      pathDots.emplace_back(d);
    }
    const auto& pts = l->points;
    for (int k = 0; k < static_cast<int>(pts.size()); ++k) {
      // The object's name keeps the control point's index, while the visible number counts only
      // markers made: with point 1 skipped, point[2] shows 2.
      if (std::find(skip_points.begin(), skip_points.end(), k) != skip_points.end()) continue;
      SceneObject* p = pooler->Pool("points", gameObject());
      if (!p) continue;
      p->SetName("point[" + std::to_string(k) + "]");
      if (RectTransform* rt = p->GetComponent<RectTransform>())
        rt->anchoredPosition = pts[static_cast<size_t>(k)];
      SetScale(p, 0);
      pointDots.emplace_back(p);
    }
  } catch (const std::runtime_error& e) {
    LogError(std::string("[tracer] ") + e.what());
  }
}

Routine Tracer::StartAnimation() {
  for (const ObjectRef& d : pathDots) SetScale(d.get(), 0);
  for (const ObjectRef& p : pointDots) SetScale(p.get(), 0);
  const float s = CameraSize() / 3;
  const size_t count = pathDots.size();
  for (size_t i = 0; i < count; ++i) {
    TweenRef t = Tweens::Scale(pathDots[i].get(), s, 0.2f).SetDelay(static_cast<float>(i) * 0.01f);
    // A curve without keys leaves the tween's default easing in place.
    if (!ScaleCurve.keys().empty()) t.SetEase(ScaleCurve);
  }
  const float P = static_cast<float>(count);
  int number = 0;
  for (const ObjectRef& ref : pointDots) {
    SceneObject* p = ref.get();
    if (!p) continue;
    Tweens::Scale(p, 2 * s, 0.5f).SetEase(Ease::OutBack).SetDelay(P * 0.001f * static_cast<float>(number));
    ++number;
    Text* label = p->GetComponent<Text>();
    if (!label) label = p->GetComponentInChildren<Text>(true);
    if (label) label->text = std::to_string(number);
  }
  // Long enough for the last marker to grow in: 80 dots and 5 markers wait 0.4 + 0.5 s, and the
  // fifth marker is done at 0.82 s.
  co_await WaitSeconds(P * 0.001f * static_cast<float>(pointDots.size()) + 0.5f);
  if (completed_) co_return;
  _canTrace = true;
  // The ring that shows where the finger goes: on the drawn end, a little larger than a marker.
  if (SceneObject* e = dotEdge.get()) {
    const Vec2 at = EdgePosition();
    e->SetPosition({at.x, at.y, 0});
    // Clears an earlier tween on the ring, so two scale animations never compete for it.
    Tweens::Kill(e);
    const float full = kEdgeScale * s;
    ObjectRef ring = e;
    // Grown in, it breathes gently until the line is done (Complete stops it).
    Tweens::Scale(e, full, 0.3f).SetEase(Ease::OutBack).OnComplete([ring, full] {
      if (SceneObject* r = ring.get())
        Tweens::Scale(r, full * 1.15f, 0.45f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    });
  }
}

Vec2 Tracer::EdgePosition() {
  UiLine* l = line_.get();
  if (!l) return gameObject()->position().xy();
  return LineToWorld().Apply(l->spline().PointAt(l->endFraction));
}

void Tracer::Update() {
  if (!_canTrace) return;
  const Camera* cam = Camera::Main();
  if (!cam) return;
  const Vec2 screen = Input::mousePosition();
  _mousePos = cam->ScreenToWorldPoint({screen.x, screen.y, 0}).xy();
  const Vec2 edge = EdgePosition();
  if (SceneObject* d = dot.get()) d->SetPosition({_mousePos.x, _mousePos.y, 0});
  if (SceneObject* e = dotEdge.get()) e->SetPosition({edge.x, edge.y, 0});
  const float dist = (edge - _mousePos).Length();
  if (Input::GetMouseButtonDown(0)) {
    // Restarting from the press keeps the jump between two strokes out of the travel. _delta
    // itself is kept, so a new stroke continues the drawn part.
    _mousePrevPos = _mousePos;
    if (dist < touchArea) {
      _traceStarted = true;
      if (ParticleSystem* trail = Trail()) trail->Play();
    }
  }
  if (!_traceStarted) return;
  if (ParticleSystem* trail = Trail()) trail->gameObject()->SetPosition({_mousePos.x, _mousePos.y, 0});
  if (dist < touchArea) {
    // Counts the pointer's path length, not its progress along the spline. Travel outside the
    // radius is not added.
    _delta += (_mousePos - _mousePrevPos).Length();
    _mousePrevPos = _mousePos;
    UpdateRatioByDelta(_delta / _canvasScale);
  }
  if (!_canTrace) return;  // completed by that step
  // The middle test also ends a stroke whose release frame was not seen. dist is the value from
  // before this frame's growth.
  if (Input::GetMouseButtonUp(0) || !Input::GetMouseButton(0) || dist > touchArea) {
    EndStroke();
    if (endFraction() >= kFinishAt) GoToLastPoint();
  }
}

// May run twice for one stroke, from Update and then from Complete; the second call changes
// nothing.
void Tracer::EndStroke() {
  _traceStarted = false;
  if (ParticleSystem* trail = Trail()) trail->Stop();
}

void Tracer::UpdateRatioByDelta(float delta) {
  UiLine* l = line_.get();
  if (!l) return;
  const float length = l->spline().Length();
  // A line without length counts as fully traced instead of dividing by zero, and overshoot is cut
  // to 1.
  const float r = length > 0 ? std::clamp(delta / length, 0.0f, 1.0f) : 1.0f;
  l->endFraction = r;
  const float step = 1.0f / _popCount;
  // At most one note per call. With a step of 0.05 and three notes played, the next sounds once r
  // passes 0.2; the value passed along rises with r towards 2.
  if (r > static_cast<float>(_popedID) * step + step) {
    if (SoundController* sound = SoundController::Instance())
      sound->PlaySound("pop", std::min(r + 1, 2.0f));
    ++_popedID;
  }
  if (r >= 1) Complete();
}

void Tracer::GoToLastPoint() {
  // Completing first closes input, so Update stops writing endFraction and the tween below is its
  // only writer. Listeners therefore hear of completion up to a quarter second before the line is
  // visibly full.
  Complete();
  _delta = 0;
  UiLine* l = line_.get();
  if (!l) return;
  finish_.Kill();
  Ref<UiLine> ref = l;
  finish_ = Tweens::To<float>(
                [ref] { return ref ? ref->endFraction : 1.0f; },
                [ref](float v) {
                  if (UiLine* line = ref.get()) line->endFraction = std::clamp(v, 0.0f, 1.0f);
                },
                1.0f, 0.25f)
                .SetEase(Ease::Linear)
                .SetTarget(this);
}

void Tracer::Complete() {
  // Only an open line can complete, and the flag drops before the callbacks, so OnDrawComplete
  // fires once per activation even if a listener calls back in.
  if (!_canTrace) return;
  _canTrace = false;
  completed_ = true;
  // A line finished mid-stroke ends the stroke too: no trail through what follows.
  EndStroke();
  OnDrawComplete.Invoke();
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("complete_spline");
  for (const ObjectRef& d : pathDots)
    if (SceneObject* o = d.get()) o->SetActive(false);
  if (SceneObject* e = dotEdge.get()) {
    // Stops the endless breathing, which would otherwise fight the shrink to zero.
    Tweens::Kill(e);
    Tweens::Scale(e, 0, 0.2f);
  }
  for (const ObjectRef& ref : pointDots) {
    SceneObject* p = ref.get();
    if (!p) continue;
    CanvasGroup* group = p->GetComponent<CanvasGroup>();
    if (!group) {
      p->SetActive(false);
      continue;
    }
    Ref<CanvasGroup> g = group;
    ObjectRef o = p;
    Tweens::To<float>([g] { return g ? g->alpha : 0.0f; },
                      [g](float v) {
                        if (CanvasGroup* c = g.get()) c->alpha = v;
                      },
                      0.0f, 0.3f)
        .SetTarget(p)
        .OnComplete([g, o] {
          // Hidden before its alpha returns to 1, so the marker does not flash and is opaque when
          // shown again.
          if (SceneObject* m = o.get()) m->SetActive(false);
          if (CanvasGroup* c = g.get()) c->alpha = 1;
        });
  }
}

// Only authored settings and references are registered; values such as touchArea and _canvasScale
// are worked out during Activate.
PR_REGISTER_COMPONENT(Tracer) {
  t.Field("ScaleCurve", &Tracer::ScaleCurve);
  t.Field("skip_points", &Tracer::skip_points);
  t.Field("customCamSize", &Tracer::customCamSize);
  t.Field("OnDrawComplete", &Tracer::OnDrawComplete);
  t.Field("dot", &Tracer::dot);
  t.Field("dotEdge", &Tracer::dotEdge);
  t.Op("Activate", &Tracer::Activate);
  t.Op("ResetLine", &Tracer::ResetLine);
}

}  // namespace pr
