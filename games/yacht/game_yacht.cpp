/*
 * Plays a picture line by line with one camera. Start gathers the tracers and hides them; after a
 * short delay GoToLine flies to the line at currentLineID and wakes its tracer once the zoom has
 * finished. The traced line reports back through OnSplineDrawComplete, whose routine either shows
 * the whole picture first or goes straight on, then advances currentLineID or completes the game.
 * finishing_ is raised with the last line and keeps a late zoom from waking a tracer again.
 */
#include "games/yacht/game_yacht.h"

#include <cmath>
#include <string>

#include "games/yacht/tracer.h"
#include "platform/data/register.h"
#include "platform/render/line_graphic.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"

namespace pr {

GameYacht* GameYacht::instance = nullptr;

namespace {
// A completed line runs to its end in 0.25 s; after that its guide is hidden under it.
constexpr float kGuideHideDelay = 0.3f;
}  // namespace

void GameYacht::Awake() { instance = this; }

void GameYacht::OnDestroy() {
  // Cleared only while it still points here, so a newer game that has already registered itself is
  // kept.
  if (instance == this) instance = nullptr;
}

void GameYacht::Start() {
  instance = this;
  Game::Start();
  // Collect before hiding: CollectLines skips inactive holders, and a tracer may sit on the holder
  // itself.
  CollectLines();
  for (const Ref<Tracer>& line : Lines)
    if (Tracer* t = line.get()) t->gameObject()->SetActive(false);
  // A start index outside the list falls back to the first line, so 7 with five lines begins at 0.
  if (currentLineID < 0 || currentLineID >= static_cast<int>(Lines.size())) currentLineID = 0;
  Invoke("InvokedStart", 0.75f, [this] { InvokedStart(); });
}

// Ids count the lines kept, not the children: with the second of three holders inactive, the third
// one's line gets id 1.
void GameYacht::CollectLines() {
  Lines.clear();
  SceneObject* parent = LinesParent.get();
  if (!parent) return;
  for (size_t i = 0; i < parent->childCount(); ++i) {
    SceneObject* holder = parent->GetChild(i);
    if (!holder || !holder->activeSelf()) continue;
    std::vector<Tracer*> found;
    holder->GetComponentsInChildren(found, false);
    for (Tracer* t : found)
      if (t->enabled()) {
        Lines.emplace_back(t);
        break;
      }
  }
}

Tracer* GameYacht::CurrentLine() const {
  if (currentLineID < 0 || currentLineID >= static_cast<int>(Lines.size())) return nullptr;
  return Lines[static_cast<size_t>(currentLineID)].get();
}

void GameYacht::InvokedStart() {
  if (Lines.empty()) {
    Complete();
    return;
  }
  GoToLine(currentLineID);
}

void GameYacht::MoveCamera(Vec3 to, float duration, Ease ease) {
  Camera* cam = Camera::Main();
  if (!cam) return;
  Tweens::Kill(cam->gameObject());
  Tweens::Move(cam->gameObject(), to, duration).SetEase(ease);
}

// Leaves currentLineID alone; the caller sets it first, because CurrentLine must already name the
// line being flown to.
void GameYacht::GoToLine(int id) {
  if (id < 0 || id >= static_cast<int>(Lines.size())) return;
  Tracer* line = Lines[static_cast<size_t>(id)].get();
  Camera* cam = Camera::Main();
  if (!line || !cam) return;
  const Vec3 c = line->GetCenterPos();
  const float size = line->GetCamSize();
  // MoveCamera kills the tweens on the camera object, so it runs before the size tween whose
  // completion wakes the line.
  MoveCamera({c.x, c.y, kCameraZ}, 1, kDefaultEase);
  Ref<Tracer> ref = line;
  // The tracer wakes only at the final zoom, because Activate derives the touch radius, dot
  // spacing and marker sizes from the camera's current size.
  Tweens::OrthoSize(cam, size, 1).OnComplete([this, ref, size] {
    Tracer* t = ref.get();
    if (!t || finishing_) return;
    // The trail and the success bursts match the zoom.
    if (ParticleSystem* burst = emitParticle.get()) {
      const float s = size / 3;
      burst->gameObject()->SetLocalScale({s, s, s});
    }
    t->gameObject()->SetActive(true);
    t->Activate();
  });
}

void GameYacht::OnSplineDrawComplete(bool skipPreview) {
  // Once the line has run to its end it covers its faint guide, which is then put away (no
  // need to draw what cannot be seen).
  if (Tracer* t = CurrentLine()) {
    // Taken now, since currentLineID may have moved on by the time the delayed call runs.
    ObjectRef holder = t->gameObject()->parent();
    ObjectRef own = t->gameObject();
    Invoke("HideGuide" + std::to_string(currentLineID), kGuideHideDelay, [holder, own] {
      SceneObject* h = holder.get();
      if (!h) return;
      for (size_t i = 0; i < h->childCount(); ++i) {
        SceneObject* c = h->GetChild(i);
        if (c && c != own.get() && c->GetComponent<UiLine>()) c->SetActive(false);
      }
    });
  }
  StartRoutine(SplineComplete(skipPreview));
}

Routine GameYacht::SplineComplete(bool skipPreview) {
  const bool last = currentLineID + 1 >= static_cast<int>(Lines.size());
  if (last) finishing_ = true;
  // The last line always returns to the whole picture, so the celebration is seen from the
  // overview (its confetti is sized by the camera when it starts).
  if (!skipPreview || last) {
    Camera* cam = Camera::Main();
    // The zoom-out takes one second per unit of size: from 1.5 to 4 it lasts 2.5 s, and the wait
    // below 3 s.
    const float d = cam ? std::fabs(kOverviewSize - cam->orthographicSize) : 0.0f;
    if (cam && d > 0) {
      MoveCamera({0, 0, kCameraZ}, d, Ease::InOutCubic);
      Tweens::OrthoSize(cam, kOverviewSize, d).SetEase(Ease::InOutCubic);
    } else if (cam) {
      MoveCamera({0, 0, kCameraZ}, 0.3f, Ease::InOutCubic);
    }
    co_await WaitSeconds(d + 0.5f);
  }
  if (last) {
    if (ParticleSystem* burst = emitParticle.get()) {
      const float s = kOverviewSize / 3;
      burst->gameObject()->SetLocalScale({s, s, s});
    }
    Complete();
  } else {
    // With skipPreview on an earlier line nothing is awaited, so this runs at once.
    ++currentLineID;
    GoToLine(currentLineID);
  }
}

PR_REGISTER_COMPONENT(GameYacht) {
  t.Base<Game>();
  t.Field("LinesParent", &GameYacht::LinesParent);
  t.Field("currentLineID", &GameYacht::currentLineID);
  t.Op("OnSplineDrawComplete", &GameYacht::OnSplineDrawComplete);
  t.Op("InvokedStart", &GameYacht::InvokedStart);
  t.Op("GoToLine", &GameYacht::GoToLine);
}

}  // namespace pr
