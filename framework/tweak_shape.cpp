/*
 * Reads and writes colours through one small set of accessors, so the operations need not know
 * whether a vector shape or a tinted component carries them. Find picks the target in Awake,
 * Color1, Color2 and OutlineColor read it, and Write and SetColor1 change it. Colour changes end
 * in UpdateShape, which redraws the raster where a gradient needs it. The timed operations are
 * tweens that repeat this read, write and update path on every step.
 */
#include "framework/tweak_shape.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/device/screen.h"
#include "platform/timing/tween.h"

namespace pr {

PR_REGISTER_COMPONENT(TweakShape) {
  t.Field("shape", &TweakShape::shape);
  t.Field("FadedOutOnStart", &TweakShape::FadedOutOnStart);
  t.Field("fitScreen", &TweakShape::fitScreen);
  t.Field("PingPongToWhite", &TweakShape::PingPongToWhite);
  t.Field("color1", &TweakShape::color1);
  t.Op("UpdateShape", &TweakShape::UpdateShape);
  t.Op("SetColor", &TweakShape::SetColor);
  t.Op("SetGradient", &TweakShape::SetGradient);
  t.Op("SetGradientColor2", &TweakShape::SetGradientColor2);
  t.Op("SetAlpha", &TweakShape::SetAlpha);
  t.Op("Fade", &TweakShape::Fade);
  // FadeIn is overloaded; the cast selects the version without a delay.
  t.Op("FadeIn", static_cast<void (TweakShape::*)(float)>(&TweakShape::FadeIn));
  t.Op("FadeOut", &TweakShape::FadeOut);
  t.Op("ChangeGradientOffset", &TweakShape::ChangeGradientOffset);
  t.Op("AnimateColor", &TweakShape::AnimateColor);
  t.Op("FitScreen", &TweakShape::FitScreen);
}

void TweakShape::Awake() { Find(); }

// A shape wins over a tint. Otherwise the first live Colored component on the object is taken, and
// an earlier choice is kept on later calls.
void TweakShape::Find() {
  if (!shape) shape = GetComponent<VectorShape>();
  if (shape || tinted_) return;
  for (const auto& c : gameObject()->components())
    if (!c->destroyed() && c.get() != this && dynamic_cast<Colored*>(c.get())) {
      tinted_ = c.get();
      return;
    }
}

Colored* TweakShape::Tinted() const {
  Component* c = tinted_.get();
  return c ? dynamic_cast<Colored*>(c) : nullptr;
}

void TweakShape::Start() {
  // Read before the fade below, whose zero alpha could otherwise end up in the pulse's rest
  // colour.
  color1 = Color1();
  if (FadedOutOnStart) Fade(0, 0, 0);
  if (fitScreen) FitScreen();
  if (PingPongToWhite) {
    AnimateColor();
    // The first half runs at once and the next every 4 s. Both halves, 1 s and 3.5 s, fit into
    // that period, so each one ends before the next begins.
    InvokeRepeating(kPulse, 4, 4, [this] { AnimateColor(); });
  }
}

void TweakShape::OnDisable() { CancelInvoke(kPulse); }

Color TweakShape::Color1() const {
  if (VectorShape* s = shape.get()) return s->fillColor;
  if (Colored* c = Tinted()) return c->GetColor();
  return Color::White();
}

// Without a shape this is colour 1, so callers can read and write back both colours without a
// special case.
Color TweakShape::Color2() const {
  if (VectorShape* s = shape.get()) return s->fillColor2;
  return Color1();
}

Color TweakShape::OutlineColor() const {
  if (VectorShape* s = shape.get()) return s->outlineColor;
  return Color::Clear();
}

// On a tinted component only c1 has a place; c2 and outline are dropped.
void TweakShape::Write(Color c1, Color c2, Color outline) {
  if (VectorShape* s = shape.get()) {
    s->fillColor = c1;
    s->fillColor2 = c2;
    s->outlineColor = outline;
  } else if (Colored* c = Tinted()) {
    c->SetColor(c1);
  }
}

void TweakShape::SetColor1(Color c) {
  if (VectorShape* s = shape.get())
    s->fillColor = c;
  else if (Colored* t = Tinted())
    t->SetColor(c);
}

void TweakShape::UpdateShape() {
  // Our shapes have one material; only a gradient keeps its colours in its raster.
  if (VectorShape* s = shape.get(); s && s->fillType == ShapeFill::Gradient) s->Rebuild();
}

void TweakShape::SetColor(Color col) {
  // Both fill colours become col, alpha included, while the outline keeps its colour.
  Write(col, col, OutlineColor());
  UpdateShape();
}

void TweakShape::SetGradient(Color col1, Color col2) {
  const Color c1 = Color1();
  if (VectorShape* s = shape.get()) {
    s->fillColor = {col1.r, col1.g, col1.b, c1.a};
    s->fillType = ShapeFill::Gradient;
    s->fillColor2 = col2;
  } else {
    // A tint cannot hold a gradient, so col2 is ignored and only the hue changes.
    SetColor1({col1.r, col1.g, col1.b, c1.a});
  }
  UpdateShape();
}

void TweakShape::SetGradientColor2(Color col2) {
  // Looks the shape up again, so this also works before Awake has run.
  Find();
  if (VectorShape* s = shape.get()) s->fillColor2 = col2;
  UpdateShape();
}

void TweakShape::SetAlpha(float alpha) {
  Color c1 = Color1(), c2 = Color2(), o = OutlineColor();
  c1.a = c2.a = o.a = alpha;
  Write(c1, c2, o);
  UpdateShape();
}

// Start alpha and all three colours are captured at the call, not when the delay ends. A colour
// set while the fade is pending or running is therefore overwritten by the fade's next step.
void TweakShape::Fade(float val, float time, float delay) {
  const Color c1 = Color1(), c2 = Color2(), o = OutlineColor();
  const float start = c1.a;
  Ref<TweakShape> self(this);
  Tweens::To<float>([start] { return start; },
                    [self, c1, c2, o](float a) {
                      TweakShape* me = self.get();
                      if (!me) return;
                      Color f1 = c1, f2 = c2, fo = o;
                      f1.a = f2.a = fo.a = a;
                      me->Write(f1, f2, fo);
                      me->UpdateShape();
                    },
                    val, time)
      .SetDelay(delay)
      .SetTarget(this);
}

void TweakShape::ChangeGradientOffset(float endVal) {
  // Only a vector shape has a gradient offset.
  if (!shape) return;
  Ref<TweakShape> self(this);
  Tweens::To<float>([self] { return self && self->shape ? self->shape->gradientOffset : 0.0f; },
                    [self](float v) {
                      if (!self || !self->shape) return;
                      self->shape->gradientOffset = v;
                      self->UpdateShape();
                    },
                    endVal, 1)
      .SetTarget(this);
}

void TweakShape::AnimateColor() {
  const Color now = Color1();
  const Color d = now - color1;
  // Squared distance over all four channels. With a red color1, a red shape gives 0 and heads for
  // white; a white one gives 2 and returns to red.
  const bool atRest = d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
  Ref<TweakShape> self(this);
  Tweens::To<Color>([self] { return self ? self->Color1() : Color::White(); },
                    [self](Color c) {
                      if (!self) return;
                      self->SetColor1(c);
                      self->UpdateShape();
                    },
                    atRest ? Color::White() : color1, atRest ? 1.0f : 3.5f)
      .SetTarget(this);
}

void TweakShape::FitScreen() {
  VectorShape* s = shape.get();
  if (!s || s->points.size() != 4) return;
  const Camera* cam = Camera::Main();
  if (!cam) {
    LogWarning("[MyLog] TweakShape.FitScreen: no main camera");
    return;
  }
  SceneObject* o = gameObject();
  // Must come before the points are computed: they are local to the object, so moving it
  // afterwards would shift them off the corners.
  o->SetPosition({0, 0, 0});
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const Vec2 corners[4] = {{0, h}, {w, h}, {w, 0}, {0, 0}};  // screen points are y up
  for (int i = 0; i < 4; ++i)
    s->points[static_cast<size_t>(i)] =
        o->InverseTransformPoint(cam->ScreenToWorldPoint(Vec3(corners[i])).xy());
  // Called directly because UpdateShape would skip a solid or textured fill, and here the outline
  // itself has changed.
  s->Rebuild();
}

}  // namespace pr
