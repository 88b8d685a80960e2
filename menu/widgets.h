#pragma once
// Small interface widgets that scene data attaches where needed: a slider's value as a
// percentage, a draggable element, a pointer-following cursor, a frame-rate label and a
// screenshot key for development.
#include <string>

#include "platform/core/object.h"
#include "platform/ui/events.h"

namespace pr {

class Text;

class SliderValueIndicator : public Component {
 public:
  Ref<Text> text;
  // Shows value x 100, truncated to a whole number (0.5 shows 50).
  void UpdateValue(float value);
};

class UIElementDragger : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool dragging = false;
  void OnPointerDown(const UiPointerEventData& e) override;
  void OnPointerUp(const UiPointerEventData& e) override;
  // While dragging, the element sits at the pointer (screen pixels, as overlay canvases are).
  void Update() override;
};

class CustomCursor : public Component {
 public:
  void Update() override;
  // Scales to `value` over 0.2 s unless an animation is running on the cursor already.
  void Scale(float value);
};

class FPSDisplay : public Component {
 public:
  Ref<Text> fpsText;
  float updateInterval = 0.5f;
  float accum = 0;
  int frames = 0;
  float timeLeft = 0;

  void Start() override;
  void Update() override;
};

class TakeScreenshot : public Component {
 public:
  enum class Device { phone65 = 0, phone55 = 1, ipad = 2 };
  int scale = 1;
  Device device = Device::phone65;
  std::string customPath = "Screenshots";

  void Awake() override;
  // After every per-frame step: the key L captures.
  void LateUpdate() override;
  void ScreenshotCapture();
  std::string ScreenShotName(int width, int height) const;
  static const char* DeviceName(Device d);
};

}  // namespace pr
