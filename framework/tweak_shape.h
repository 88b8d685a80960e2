#pragma once
// Colour operations on a flat shape: one colour, a gradient, opacity, timed fades, a sliding
// gradient, a pulse to white and back, and stretching a four-point shape over the screen.
//
// The shape is the VectorShape on the same object. An object without one (an interface
// Image, a SpriteRenderer) is driven through its Colored tint instead: colour 1 and colour 2
// are then both that tint and there is no outline colour, so the same fades work on the
// back button's ring, which lives on an interface canvas.
#include <string>

#include "platform/render/colored.h"
#include "platform/core/object.h"
#include "platform/render/vector_shape.h"

namespace pr {

class TweakShape : public Component {
 public:
  Ref<VectorShape> shape;
  bool FadedOutOnStart = false;
  bool fitScreen = false;
  bool PingPongToWhite = false;
  // Colour 1 as it was at start: the rest colour of the pulse.
  Color color1 = Color::White();

  void Awake() override;
  void Start() override;
  void OnDisable() override;

  // Colour changes on solid and textured fills are tints and need no new raster; a gradient
  // bakes its colours, so it is rebuilt.
  void UpdateShape();
  void SetColor(Color col);
  // Colour 1 takes col1's red, green and blue and keeps its alpha; colour 2 takes all of col2.
  void SetGradient(Color col1, Color col2);
  void SetGradientColor2(Color col2);
  void SetAlpha(float alpha);
  // Animates the alpha of colour 1, colour 2 and the outline from colour 1's alpha to `val`;
  // their red, green and blue stay as they were at the call.
  void Fade(float val, float time, float delay);
  void FadeIn(float time) { Fade(1, time, 0); }
  void FadeIn(float time, float delay) { Fade(1, time, delay); }
  void FadeOut(float time) { Fade(0, time, 0); }
  void ChangeGradientOffset(float endVal);
  // One half of the pulse: to white over 1 s when at rest, else back to color1 over 3.5 s.
  void AnimateColor();
  // A four-point shape's points on the screen's corners (top-left, top-right, bottom-right,
  // bottom-left), the object at the world origin; other shapes are left alone.
  void FitScreen();

  // What the operations read and write, whichever component carries the colour.
  Color Color1() const;
  Color Color2() const;
  Color OutlineColor() const;

 private:
  static constexpr const char* kPulse = "AnimateColor";
  void Find();
  Colored* Tinted() const;
  void Write(Color c1, Color c2, Color outline);
  void SetColor1(Color c);

  Ref<Component> tinted_;  // the Colored component used when there is no shape
};

}  // namespace pr
