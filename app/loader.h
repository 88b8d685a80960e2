#pragma once
// The scene loader: the one object that survives scene changes. A change of scene closes
// the screen with a spiral iris of nested shapes, loads the next scene in the background
// with its activation held, releases it once the screen is covered, and opens the iris
// again when the new scene reports that it has loaded.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/timing/curve.h"
#include "platform/input/input.h"
#include "platform/core/object.h"
#include "platform/render/render.h"

namespace pr {

class SceneLoadOperation;
class Scene;

class Loader : public Component {
 public:
  // The persistent loader, or nullptr.
  static Loader* Instance() { return instance_.get(); }
  // Instantiates the "Loader" template when there is no loader yet.
  static Loader* Ensure();

  float totalTime = 1.5f;
  float elemsDelay = 0.06f;
  float spiral_speed = 1;
  float spiral_freq = 6;
  // The iris shapes; element 0 is the innermost, the hole.
  std::vector<ObjectRef> elements;
  AnimationCurve curveCollapse;
  AnimationCurve curveExpand;
  std::shared_ptr<SceneLoadOperation> asyncOperation;
  bool loading = false;
  ObjectRef hole;
  float screenScale = 0;
  ObjectRef content;

  // Hooks for the reminder service: app focus changes, and every scene load.
  std::vector<std::function<void(bool focused)>> focusChanged;
  std::vector<std::function<void()>> sceneLoaded;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void StartLoadScene(const std::string& sceneName);
  void ReloadScene();
  void Collapse();
  void OnCollapsed();
  void Expand();
  void OnExpanded();

 private:
  void OnSceneLoaded(Scene& scene);
  // The screen is covered and the pending load failed: report it and open again.
  void RecoverFromFailedLoad();
  // The iris is closed: nothing behind it shows this frame.
  bool IrisClosed() const;

  static inline Ref<Loader> instance_;
  int sceneLoadedToken_ = 0;
  FocusListener focus_;
  OverlayHandle overlay_;
  bool covered_ = false;
};

}  // namespace pr
