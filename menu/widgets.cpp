/*
 * Implements small interface components that share no state with one another and registers them by
 * name for scene data. The slider label changes when its method is called; the dragger, cursor and
 * frame-rate label do their work in per-frame updates that read the pointer or the engine's time
 * step. The screenshot component polls a key late in the frame, builds a file name from language,
 * device and scene, then saves the frame directly or enlarged.
 */
#include "menu/widgets.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/language.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/render/png_write.h"
#include "platform/render/render.h"
#include "platform/timing/tween.h"
#include "platform/ui/text.h"

namespace pr {

// ---- SliderValueIndicator ----

void SliderValueIndicator::UpdateValue(float value) {
  if (!text) return;
  const float percent = value * 100;
  // Infinity and NaN show 0, because converting them to an integer is undefined. 0.999 shows 99,
  // so 100 appears only once the value reaches 1.
  text->text = std::isfinite(percent) ? std::to_string(static_cast<long long>(std::trunc(percent))) : "0";
}

// ---- UIElementDragger ----

void UIElementDragger::OnPointerDown(const UiPointerEventData&) { dragging = true; }
void UIElementDragger::OnPointerUp(const UiPointerEventData&) { dragging = false; }

void UIElementDragger::Update() {
  if (!dragging) return;
  const Vec2 p = Input::mousePosition();
  gameObject()->SetPosition({p.x, p.y, 0});
}

// ---- CustomCursor ----

void CustomCursor::Update() {
  if (const Camera* cam = Camera::Main()) {
    const Vec2 p = Input::mousePosition();
    const Vec3 world = cam->ScreenToWorldPoint({p.x, p.y, 0});
    // Only x and y follow the pointer; keeping the object's own z leaves its depth as the scene
    // set it.
    gameObject()->SetPosition({world.x, world.y, gameObject()->position().z});
  }
  if (Input::GetMouseButtonDown(0)) {
    Scale(0.8f);
  } else if (Input::GetMouseButtonUp(0)) {
    Scale(1);
  }
}

void CustomCursor::Scale(float value) {
  if (Tweens::IsTweening(gameObject())) return;
  Tweens::Scale(gameObject(), value, 0.2f);
}

// ---- FPSDisplay ----

void FPSDisplay::Start() {
  // A label assigned by scene data wins; otherwise the Text on the same object is used.
  if (!fpsText) fpsText = GetComponent<Text>();
  timeLeft = updateInterval;
}

void FPSDisplay::Update() {
  const float dt = engine().time().deltaTime;
  if (dt <= 0) return;  // a paused frame has no rate
  timeLeft -= dt;
  // Sums the rate of each frame, so the label shows the mean of the rates and not frames divided
  // by time. Frames of 0.01 s and 0.03 s give (100 + 33.3) / 2 = 66.7.
  accum += 1 / dt;
  ++frames;
  if (timeLeft <= 0) {
    char line[32];
    std::snprintf(line, sizeof line, "%.1f FPS", frames > 0 ? accum / static_cast<float>(frames) : 0.0f);
    if (fpsText) fpsText->text = line;
    accum = 0;
    frames = 0;
    // Restarts from the full interval; time by which the last frame overshot it is not carried
    // over.
    timeLeft = updateInterval;
  }
}

// ---- TakeScreenshot ----

const char* TakeScreenshot::DeviceName(Device d) {
  switch (d) {
    case Device::phone65: return "phone65";
    case Device::phone55: return "phone55";
    case Device::ipad: return "ipad";
  }
  // Reached only by a value outside the enumerators, which a cast integer can hold.
  return "phone65";
}

void TakeScreenshot::Awake() {
  if (customPath.empty()) return;
  std::error_code ec;
  // The error_code overloads don't throw, and the code is not examined here; a folder that could
  // not be made shows up when a capture fails to save.
  if (!std::filesystem::exists(customPath, ec)) std::filesystem::create_directories(customPath, ec);
}

void TakeScreenshot::LateUpdate() {
  if (Input::GetKeyDown(Key::L)) ScreenshotCapture();
}

// The size parameters don't enter the name, so captures at different scales share one. Language
// "en", an ipad and a scene "Menu" give "Screenshots/en_ipad_Menu.png" with the default folder.
std::string TakeScreenshot::ScreenShotName(int, int) const {
  const Scene* scene = engine().activeScene();
  return customPath + "/" + Language::enabledLangCode + "_" + DeviceName(device) + "_" +
         (scene ? scene->name() : std::string()) + ".png";
}

void TakeScreenshot::ScreenshotCapture() {
  RenderSystem* render = RenderSystem::Current();
  if (!render) return;
  const std::string name = ScreenShotName(render->width() * scale, render->height() * scale);
  bool saved = false;
  if (scale <= 1) {
    saved = render->SaveScreenshot(name);
  } else {
    // Larger captures: the frame's pixels, each repeated scale x scale times.
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
    // A scale above 8 makes no image and ends in the error line below.
    if (render->ReadPixels(argb, w, h) && w > 0 && h > 0 && scale <= 8) {
      const int sw = w * scale, sh = h * scale;
      SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
      if (out) {
        for (int y = 0; y < sh; ++y) {
          // The pitch counts bytes and may include padding, so each row is located in bytes before
          // the cast to pixels.
          auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
          // Integer division maps scale x scale output pixels to one source pixel: with w = 100
          // and scale 2, output (5, 3) reads 1 * 100 + 2 = 102.
          for (int x = 0; x < sw; ++x) row[x] = argb[static_cast<size_t>((y / scale) * w + x / scale)];
        }
        std::string why;
        saved = SavePngChecked(out, name, why);
        if (!saved) LogError("screenshot " + name + ": " + why);
        SDL_FreeSurface(out);
      }
    }
  }
  if (saved) {
    Log("Screenshot saved: " + name);
  } else {
    LogError("could not save the screenshot " + name);
  }
}

// ---- scene data ----

PR_REGISTER_COMPONENT(SliderValueIndicator) {
  t.Field("text", &SliderValueIndicator::text);
  t.Op("UpdateValue", &SliderValueIndicator::UpdateValue);
}
PR_REGISTER_COMPONENT(UIElementDragger) { t.Field("dragging", &UIElementDragger::dragging); }
PR_REGISTER_COMPONENT(CustomCursor) { t.Op("Scale", &CustomCursor::Scale); }
PR_REGISTER_COMPONENT(FPSDisplay) {
  // Only the settings are registered; the running sums and the countdown stay private to the
  // measuring.
  t.Field("fpsText", &FPSDisplay::fpsText);
  t.Field("updateInterval", &FPSDisplay::updateInterval);
}
PR_REGISTER_ENUM(TakeScreenshot::Device) {
  t.Value("phone65", TakeScreenshot::Device::phone65);
  t.Value("phone55", TakeScreenshot::Device::phone55);
  t.Value("ipad", TakeScreenshot::Device::ipad);
}
PR_REGISTER_COMPONENT(TakeScreenshot) {
  t.Field("scale", &TakeScreenshot::scale);
  t.Field("device", &TakeScreenshot::device);
  t.Field("customPath", &TakeScreenshot::customPath);
  t.Op("ScreenshotCapture", &TakeScreenshot::ScreenshotCapture);
}

}  // namespace pr
