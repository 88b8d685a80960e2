// Eyes on 50 characters following a finger: one frame of the engine with nothing but the
// characters (two eyes each, pupils gliding, lids blinking on their rhythm).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "framework/eyes.h"
#include "platform/core/engine.h"
#include "platform/device/screen.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace pr {
namespace {

void BM_EyesFollowTheFinger50(benchmark::State& state) {
  Screen::SetSize(1920, 1080);
  Engine engine;
  InputSystem input;
  engine.AddSystem(&input);
  SceneObject* camObject = engine.CreateObject("Camera");
  camObject->SetLocalPosition({0, 0, -10});
  camObject->AddComponent<Camera>();
  for (int c = 0; c < 50; ++c) {
    SceneObject* character = engine.CreateObject("Character" + std::to_string(c));
    // Ten columns by five rows around the origin: c = 37 is column 7, row 3, so x = 3.5 and y = 1.
    character->SetLocalPosition({static_cast<float>(c % 10) * 1.5f - 7, static_cast<float>(c / 10) - 2, 0});
    for (int e = 0; e < 2; ++e) {
      SceneObject* o = engine.CreateObject("Eye", character);
      o->SetLocalPosition({e == 0 ? -0.2f : 0.2f, 0, 0});
      Eye* eye = o->AddComponent<Eye>();
      SceneObject* pupil = engine.CreateObject("Pupil", o);
      SceneObject* lid = engine.CreateObject("Lid", o);
      lid->SetLocalPosition({0, 0.3f, 0});
      eye->pupil = pupil;
      eye->eyelid = lid;
      // Called by hand once pupil and eyelid are assigned, so this call finds both set.
      eye->OnEnable();
    }
    SmartEyes* eyes = character->AddComponent<SmartEyes>();
    eyes->EyeState = EyeStates::FollowTouch;
  }
  // The finger goes down once and is never lifted, so the loop only has to move it; the frame
  // below runs untimed.
  input.PointerDown(0, {400, 300});
  engine.Frame(kFixedStep);
  int frame = 0;
  for (auto _ : state) {
    // The finger circles the screen.
    ++frame;
    // Stays on screen, x from 360 to 1560 and y from 240 to 840; at 0.05 radians a frame, one turn
    // takes about 126 frames.
    input.PointerMove(0, {960 + 600 * std::cos(frame * 0.05f), 540 + 300 * std::sin(frame * 0.05f)});
    engine.Frame(kFixedStep);
  }
  // Declared after the engine, input is destroyed before it, so it is taken out while both still
  // exist.
  engine.RemoveSystem(&input);
}
BENCHMARK(BM_EyesFollowTheFinger50)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
}  // namespace pr
