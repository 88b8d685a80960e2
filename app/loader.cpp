/*
 * Covers the screen with an iris while one scene replaces another. StartLoadScene begins a held
 * background load and Collapse shrinks the shapes; a timer then calls OnCollapsed, which lets the
 * new scene activate. The engine's scene-loaded handler leads to Expand, and OnExpanded ends the
 * cycle. The flag loading spans the whole cycle and blocks a second request, while covered_ spans
 * only the time between the closed iris and the scene's arrival or failure. The first Loader to
 * wake also ties the reminders to focus changes and scene loads.
 */
#include "app/loader.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/iris.h"
#include "app/language.h"
#include "app/notifications.h"
#include "app/sound_controller.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/data/scene_data.h"
#include "platform/data/scene_manager.h"
#include "platform/render/texture.h"
#include "platform/timing/tween.h"

namespace pr {
namespace {

// A text of the language table; empty without a table or the key.
std::string LanguageText(const std::string& key) {
  const Language* language = Language::Instance();
  return language ? language->GetString(key).value_or(std::string()) : std::string();
}

// Reminders to come back, set while the app is away: two, three and four weeks on, at the
// time of day the app was left.
void ScheduleComebackReminders() {
  const auto now = std::chrono::system_clock::now();
  for (int days : {14, 21, 28}) {
    Notifications* notifications = Notifications::Instance();
    if (!notifications) return;
    notifications->ScheduleNotification(LanguageText("n_stagnation_title"),
                                        LanguageText("n_stagnation_text"),
                                        SameLocalTimeDaysLater(now, days));
  }
}

// The app is in use again: the reminders are not needed.
void CancelComebackReminders() {
  if (Notifications* notifications = Notifications::Instance())
    notifications->CancelNotifications();
}

}  // namespace

Loader* Loader::Ensure() {
  if (Loader* l = Instance()) return l;
  const Template* t = Resources::LoadTemplate("Loader");
  if (!t) return nullptr;
  SceneObject* root = Instantiate(*t, nullptr);
  // Only the root object is searched, so the template has to carry its Loader there.
  return root ? root->GetComponent<Loader>() : nullptr;
}

// The first Loader to wake becomes the persistent one; a later one destroys its own object. The
// hooks are added in the first branch alone, so a duplicate cannot schedule the reminders a second
// time.
void Loader::Awake() {
  Loader* current = instance_.get();
  if (!current) {
    engine().DontDestroyOnLoad(gameObject());
    instance_ = this;
    focusChanged.push_back([](bool focused) {
      if (focused) {
        CancelComebackReminders();
      } else {
        ScheduleComebackReminders();
      }
    });
    sceneLoaded.push_back(CancelComebackReminders);
  } else if (current != this) {
    engine().Destroy(gameObject());
  }
  engine().time().vSync = false;
  engine().time().targetFrameRate = 60;
}

// Measures the view's diagonal in world units, so that a shape scaled by it reaches the corners,
// plus 1% to spare. A view of 6 by 8 units has a diagonal of 10 and gives a screenScale of 10.1.
void Loader::Start() {
  if (!elements.empty()) hole = elements[0];
  if (const Camera* cam = Camera::Main()) {
    const Vec3 a = cam->ViewportToWorldPoint({0, 0, 0});
    const Vec3 b = cam->ViewportToWorldPoint({1, 1, 0});
    const Vec3 d = b - a;
    screenScale = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 1.01f;
  }
  if (hole) hole->SetLocalScale({screenScale, screenScale, 0});
  if (gameObject()->childCount() > 0) content = gameObject()->GetChild(0);
  if (content) content->SetActive(false);
}

// Keeps the iris centred on the main camera and sized to its zoom during a load: orthographicSize
// 3 gives scale 1, and 6 gives scale 2. Doing this each frame also follows a camera that comes
// with the new scene.
void Loader::Update() {
  if (!loading) return;
  if (const Camera* cam = Camera::Main()) {
    const float s = cam->orthographicSize;
    gameObject()->SetLocalScale({s / 3, s / 3, 0});
    const Vec3 p = cam->gameObject()->position();
    gameObject()->SetPosition({p.x, p.y, 0});
  }
  // A load can still fail after OnCollapsed has released it, so it is polled here. Waiting for
  // covered_ keeps a failure during the closing animation for OnCollapsed, which makes the same
  // check.
  if (covered_ && asyncOperation && asyncOperation->failed()) RecoverFromFailedLoad();
}

bool Loader::IrisClosed() const {
  if (!content || !content->activeInHierarchy() || !hole || !hole->activeInHierarchy())
    return false;
  const IrisShape* look = hole->GetComponent<IrisShape>();
  const Camera* cam = Camera::Main();
  if (!look || !cam) return false;
  // The smaller side decides the radius. At orthographicSize 5 the limit is 5e-7 units; on a
  // screen 2000 pixels high one pixel is 10 / 2000 = 0.005 units, so the limit is a ten-thousandth
  // of a pixel.
  const Vec3 sc = hole->lossyScale();
  const float radius = 0.5f * std::min(std::abs(look->size.x * sc.x), std::abs(look->size.y * sc.y));
  // Below a thousandth of a pixel on any screen: no pixel of the scene shows.
  return radius <= 1e-7f * std::abs(cam->orthographicSize);
}

void Loader::LateUpdate() {
  // After this frame's tweens: while the iris is closed, the scene's art not rasterised yet
  // (a new scene's first frames) is made on worker threads instead of stalling the frame.
  if (RenderSystem* render = RenderSystem::Current())
    if (render->ready()) render->textures().SetScreenCovered(IrisClosed());
}

void Loader::OnEnable() {
  sceneLoadedToken_ = engine().AddSceneLoadedHandler([this](Scene& s) { OnSceneLoaded(s); });
  // The iris draws above the world and every interface canvas.
  if (RenderSystem* render = RenderSystem::Current())
    overlay_ = render->AddOverlay(
        [this](RenderContext& ctx) {
          if (content && content->activeInHierarchy()) DrawIris(ctx, elements);
        },
        1 << 20);
  focus_ = Input::AddFocusListener([this](bool focused) {
    for (size_t i = 0; i < focusChanged.size(); ++i) focusChanged[i](focused);
  });
}

void Loader::OnDisable() {
  // LateUpdate no longer refreshes this flag once the component is disabled, so it is cleared
  // here.
  if (RenderSystem* render = RenderSystem::Current())
    if (render->ready()) render->textures().SetScreenCovered(false);
  // The handler captures this, so it must not outlive the enabled component; the same goes for the
  // focus listener and the overlay below.
  engine().RemoveSceneLoadedHandler(sceneLoadedToken_);
  sceneLoadedToken_ = 0;
  focus_.Reset();
  overlay_.Reset();
}

void Loader::OnDestroy() {
  // A destroyed duplicate must not unregister the surviving Loader.
  if (instance_.get() == this) instance_ = nullptr;
}

// A request made while another is running is dropped, not queued; loading stays set until
// OnExpanded.
void Loader::StartLoadScene(const std::string& sceneName) {
  if (loading) return;
  loading = true;
  covered_ = false;
  if (SceneManager* scenes = SceneManager::Current()) {
    asyncOperation = scenes->LoadSceneAsync(sceneName);
    // Without this hold the new scene could appear before the iris has closed.
    asyncOperation->allowSceneActivation = false;
  } else {
    LogError("[MyLog] no scene manager to load " + sceneName);
    // The iris still closes; OnCollapsed then finds no operation and opens it again.
    asyncOperation = nullptr;
  }
  Collapse();
  if (SoundController* sound = SoundController::Instance())
    if (sound->musicSource) sound->FadeMusicTo(0, 0.75f);
}

void Loader::ReloadScene() {
  SceneManager* scenes = SceneManager::Current();
  StartLoadScene(scenes ? scenes->activeSceneName() : std::string());
}

void Loader::Collapse() {
  if (content) content->SetActive(true);
  const int n = static_cast<int>(elements.size());
  const float S = screenScale, T = totalTime, d = elemsDelay;
  // Each shape starts d after the previous one, and D is shortened so that all finish within T.
  // With T = 1.5, d = 0.06 and five shapes, D is 1.2; the last starts at 0.24 and ends at 1.44.
  const float D = T - d * static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    SceneObject* e = elements[static_cast<size_t>(i)].get();
    if (!e) continue;
    Tweens::Kill(e);
    e->SetLocalScale({S, S, 0});
    if (i > 0) {
      // Spreads the final sizes evenly: with five shapes and S = 8, elements 1 to 4 end at 2, 4, 6
      // and 8. The outermost thus stays at full size while the hole goes to 0.
      const float to = n > 1 ? S / static_cast<float>(n - 1) * static_cast<float>(i) : S;
      Tweens::Scale(e, to, D).SetDelay(d * static_cast<float>(i)).SetEase(curveCollapse);
    } else {
      Tweens::Scale(e, 0, D).SetEase(Ease::OutQuint);
    }
    SpiralDef spiral;
    spiral.axis = {0, 0, 1};
    spiral.mode = SpiralMode::ExpandThenContract;
    spiral.speed = spiral_speed;
    spiral.frequency = spiral_freq;
    spiral.depth = 0;
    spiral.snapping = false;
    // Same length and delay as the scale tween, so both end together.
    Tweens::Spiral(e, D, spiral).SetDelay(d * static_cast<float>(i));
  }
  // Timed separately from the tweens, so the load goes on even when elements is empty.
  Invoke("OnCollapsed", T, [this] { OnCollapsed(); });
}

void Loader::OnCollapsed() {
  // Stops every tween, not just the iris's, before the scene changes.
  Tweens::KillAll();
  // Set before activation is released, because OnSceneLoaded clears it again.
  covered_ = true;
  if (!asyncOperation) {
    RecoverFromFailedLoad();
    return;
  }
  asyncOperation->allowSceneActivation = true;
  if (asyncOperation->failed()) RecoverFromFailedLoad();
}

void Loader::RecoverFromFailedLoad() {
  // A scene that cannot be loaded must not leave the screen covered: stay where we are.
  const std::string name = asyncOperation ? asyncOperation->sceneName() : std::string();
  LogError("[MyLog] scene \"" + name + "\" could not be loaded; staying on the current scene");
  asyncOperation = nullptr;
  // Stops Update from reporting the same failure again. The flag loading stays set until the iris
  // has reopened.
  covered_ = false;
  Expand();
}

void Loader::OnSceneLoaded(Scene&) {
  covered_ = false;
  Expand();
  for (size_t i = 0; i < sceneLoaded.size(); ++i) sceneLoaded[i]();
}

void Loader::Expand() {
  const int n = static_cast<int>(elements.size());
  const float S = screenScale, T = totalTime, d = elemsDelay;
  // Opening takes three quarters of totalTime and starts with the outermost shape. With the
  // defaults and five shapes, D is 1.125 - 0.3 = 0.825; the hole starts last, at 0.24, and needs
  // 0.825 / 1.5 = 0.55, so it ends at 0.79.
  const float D = T * 0.75f - d * static_cast<float>(n);
  int j = 0;
  for (int index = n - 1; index >= 0; --index, ++j) {
    SceneObject* e = elements[static_cast<size_t>(index)].get();
    if (!e) continue;
    Tweens::Kill(e);
    if (index > 0) {
      Tweens::Scale(e, S, D).SetDelay(d * static_cast<float>(j)).SetEase(curveExpand);
    } else {
      Tweens::Scale(e, S, D / 1.5f).SetDelay(d * static_cast<float>(n - 1)).SetEase(Ease::InExpo);
    }
  }
  Invoke("OnExpanded", T * 0.75f, [this] { OnExpanded(); });
}

// Only now can StartLoadScene accept another request.
void Loader::OnExpanded() {
  loading = false;
  if (content) content->SetActive(false);
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/asset_fields.h"

namespace pr {

PR_REGISTER_COMPONENT(Loader) {
  t.Field("totalTime", &Loader::totalTime);
  t.Field("elemsDelay", &Loader::elemsDelay);
  t.Field("spiral_speed", &Loader::spiral_speed);
  t.Field("spiral_freq", &Loader::spiral_freq);
  t.Field("elements", &Loader::elements);
  t.Field("curveCollapse", &Loader::curveCollapse);
  t.Field("curveExpand", &Loader::curveExpand);
  t.Op("StartLoadScene", &Loader::StartLoadScene);
  t.Op("ReloadScene", &Loader::ReloadScene);
}

}  // namespace pr
