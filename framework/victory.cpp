/*
 * Stages the victory scene: a row of balloons that rise, sway and can be popped, with confetti
 * behind them. VictorySystem gathers the balloons and the canvas size in Collect, then Run places,
 * colours and shows them before it starts each Balloon's own motion. A Balloon runs on endless
 * tweens until Pop hides its parts, plays a burst and reports to the game. Both Run methods can be
 * called again and first clear what an earlier run left behind.
 */
#include "framework/victory.h"

#include <algorithm>

#include "app/extensions.h"
#include "app/helper.h"
#include "app/sound_controller.h"
#include "framework/game.h"
#include "platform/data/asset_fields.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/render/particles.h"
#include "platform/base/random.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/register.h"
#include "platform/timing/tween.h"
#include "platform/ui/image.h"

namespace pr {

namespace {

// The size of the canvas around `object`: the nearest canvas above it, else its own.
Vec2 CanvasSizeAround(SceneObject* object) {
  // A missing object, rectangle or canvas gives a default Vec2.
  if (!object) return {};
  auto* rect = object->GetComponent<RectTransform>();
  if (!rect) return {};
  // On the first frame the canvas may not have been fitted to the screen yet.
  if (Canvas* root = Canvas::RootCanvasOf(object)) root->UpdateLayout();
  if (RectTransform* canvas = Helper::GetCanvasFromParent(*rect)) return canvas->size();
  if (object->GetComponent<Canvas>()) return rect->size();
  return {};
}

}  // namespace

// ---- VictorySystem ----

void VictorySystem::Awake() {
  Singleton<VictorySystem>::Awake();
  // Keeps the balloons hidden and the confetti still until Run is called.
  Stop();
}

void VictorySystem::Start() {
  Collect();
  if (ParticleSystem* confetti = ConfettiFlow.get()) {
    if (const Camera* cam = Camera::Main()) {
      // The confetti is scaled in proportion to the view, with an orthographic size of 5 as scale
      // 1. A size of 2.5 gives scale 0.5 and speed 0.7; from 4 upwards the speed stays at 1.
      const float s = cam->orthographicSize / 5;
      confetti->gameObject()->SetLocalScale({s, s, s});
      confetti->simulationSpeed = std::clamp(s + 0.2f, 0.1f, 1.0f);
    }
  }
}

void VictorySystem::Collect() {
  collected_ = true;
  Balloons.clear();
  if (SceneObject* parent = BalloonsParent.get()) {
    for (const auto& child : parent->children())
      if (!child->destroyed()) Balloons.emplace_back(EnsureRectTransform(child.get()));
    _screenSize = CanvasSizeAround(parent);
  } else {
    _screenSize = CanvasSizeAround(gameObject());
  }
  _xStart = -_screenSize.x / 2;
  // N balloons split the width into N + 1 gaps, which keeps them off the edges and the divisor
  // above zero. Width 800 with 3 balloons gives _xStart -400 and _dX 200, so they stand at -200, 0
  // and 200.
  _dX = _screenSize.x / static_cast<float>(Balloons.size() + 1);
}

void VictorySystem::Run() {
  // Run may come before Start, so the balloons are gathered here if that has not happened yet.
  if (!collected_) Collect();
  Extensions::Shuffle(Colors);
  if (SceneObject* parent = BalloonsParent.get()) parent->SetActive(true);
  size_t k = 0;
  for (size_t i = 0; i < Balloons.size(); ++i) {
    RectTransform* rt = Balloons[i].get();
    if (!rt) continue;
    SceneObject* o = rt->gameObject();
    // A scale tween left from an earlier run would work against the new one.
    Tweens::Kill(o);
    o->SetLocalScale({0, 0, 1});
    Tweens::Scale(o, 1, 0.5f);
    o->SetLocalRotation(0);
    // The position follows i, so a balloon that is gone leaves its gap empty instead of moving the
    // others. The height is half the canvas below the anchor.
    rt->anchoredPosition = {_xStart + _dX * static_cast<float>(i + 1), -_screenSize.y / 2};
    if (!Colors.empty()) {
      if (SceneObject* body = o->GetChild(1))
        if (auto* image = body->GetComponent<Image>()) image->color = Colors[k];
      // Colours repeat when there are fewer than balloons: 3 colours on 5 balloons go 0, 1, 2, 0,
      // 1.
      k = (k + 1) % Colors.size();
    }
    o->SetActive(true);
  }
  // A separate pass, so that every balloon is placed and active before any of them starts to move.
  for (const auto& ref : Balloons)
    if (RectTransform* rt = ref.get())
      if (auto* balloon = rt->GetComponent<Balloon>()) balloon->Run();
  if (ParticleSystem* confetti = ConfettiFlow.get()) confetti->Play();
}

void VictorySystem::Stop() {
  if (SceneObject* parent = BalloonsParent.get()) parent->SetActive(false);
  if (ParticleSystem* confetti = ConfettiFlow.get()) confetti->Stop();
}

// ---- Balloon ----

void Balloon::Awake() { _rectT = EnsureRectTransform(gameObject()); }

void Balloon::Run() {
  // Lets Pop act again after an earlier run.
  _poped = false;
  // A pop of an earlier run must not hide this one.
  CancelInvoke("Deactivate");
  if (SceneObject* r = rope.get()) r->SetActive(true);
  RectTransform* body = BalloonBody.get();
  if (body) {
    body->gameObject()->SetActive(true);
    Tweens::Kill(body->gameObject());
  }
  RectTransform* rt = _rectT.get();
  // Despite its name this scales durations, so a larger value is slower: the rise takes 1 s at 0.5
  // and 2.6 s at 1.3.
  const float speed = Random::Range(0.5f, 1.3f);
  if (rt) {
    Ref<RectTransform> self(rt);
    Tweens::MoveAnchoredY(rt, 50, 2 * speed)
        .SetEase(Ease::InOutQuad)
        .OnStart([self, speed] {
          RectTransform* r = self.get();
          if (!r) return;
          // Steps 20 to the left, then swings 40 to the right and back, so the drift is centred on
          // the placed position: 100 swings between 80 and 120.
          const float x = r->anchoredPosition.x - 20;
          r->anchoredPosition.x = x;
          Tweens::MoveAnchoredX(r, x + 40, speed * 3)
              .SetEase(Ease::InOutQuad)
              .SetLoops(-1, LoopType::Yoyo);
        })
        .OnComplete([self, speed] {
          if (RectTransform* r = self.get())
            Tweens::MoveAnchoredY(r, -50, speed)
                .SetEase(Ease::InOutQuad)
                .SetLoops(-1, LoopType::Yoyo);
        });
  }
  const float r = Random::Range(0.0f, 1.0f);
  invert = r > 0.5f ? 1 : -1;
  if (body) {
    // The tilt starts at one end of the swing and the relative turn of 10 crosses to the other:
    // from -5 to 5, or from 5 to -5.
    body->gameObject()->SetLocalRotation(r > 0.5f ? -5.0f : 5.0f);
    Tweens::RotateLocal(body->gameObject(), 10.0f * static_cast<float>(invert), speed * 3,
                        RotateMode::Relative)
        .SetEase(Ease::InOutQuad)
        .SetLoops(-1, LoopType::Yoyo);
  }
}

void Balloon::Pop() {
  // One pop per run, so repeated taps neither replay the sound nor report to the game twice.
  if (_poped) return;
  _poped = true;
  if (SoundController* sound = SoundController::Instance()) {
    if (!clips.empty()) {
      const int pick = Random::Range(0, static_cast<int>(clips.size()));
      const ClipPtr& clip = clips[static_cast<size_t>(pick)];
      if (clip) sound->PlayAudio(clip, false, 1, 0);
    }
    sound->PlaySound("clamps");
  }
  RectTransform* body = BalloonBody.get();
  if (ParticleSystem* burst = ps.get()) {
    // The emitter lives in the world: put it under the balloon's body on screen.
    const Camera* cam = Camera::Main();
    if (cam && body) {
      const Vec2 screen = body->GetScreenRect().center();
      SceneObject* o = burst->gameObject();
      const Vec3 here = o->position();
      // The emitter's own depth is kept, so only its place on the screen changes. Without a camera
      // or a body it bursts where it stands.
      const float depth = cam->WorldToScreenPoint(here).z;
      o->SetPosition(cam->ScreenToWorldPoint({screen.x, screen.y, depth}));
    }
    burst->Emit(30);
  }
  if (body) body->gameObject()->SetActive(false);
  if (SceneObject* r = rope.get()) r->SetActive(false);
  // Body and rope vanish at once, but the object stays active for 3 s more. A Run in that time
  // cancels this call by its name.
  Invoke("Deactivate", 3, [this] { gameObject()->SetActive(false); });
  if (Game* game = Game::Instance()) game->BalloonPoped();
}

bool VictorySystem::Running() const {
  const SceneObject* parent = BalloonsParent.get();
  // Also false when the parent is active itself but something above it is not.
  return parent && parent->activeInHierarchy();
}

PR_REGISTER_COMPONENT(VictorySystem) {
  t.Field("BalloonsParent", &VictorySystem::BalloonsParent);
  t.Field("Colors", &VictorySystem::Colors);
  t.Field("ConfettiFlow", &VictorySystem::ConfettiFlow);
  t.Op("Run", &VictorySystem::Run);
  t.Op("Stop", &VictorySystem::Stop);
}

PR_REGISTER_COMPONENT(Balloon) {
  t.Field("BalloonBody", &Balloon::BalloonBody);
  t.Field("rope", &Balloon::rope);
  t.Field("ps", &Balloon::ps);
  t.Field("clips", &Balloon::clips);
  t.Op("Run", &Balloon::Run);
  t.Op("Pop", &Balloon::Pop);
}

}  // namespace pr
