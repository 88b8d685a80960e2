#pragma once
// The celebration at the end of every game: balloons rise from the bottom edge in shuffled
// colours and sway, confetti falls; each balloon pops when pressed, and the scene's Game counts
// the pops (after the seventh its follow-up action runs).
#include <vector>

#include "app/singleton.h"
#include "platform/audio/audio.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/ui/events.h"

namespace pr {

class ParticleSystem;
class RectTransform;

class VictorySystem : public Singleton<VictorySystem> {
 public:
  // Parent of the balloon objects; shown only during the celebration.
  ObjectRef BalloonsParent;
  // Balloon colours, shuffled at each run; must not be empty.
  std::vector<Color> Colors;
  // The children of BalloonsParent, in sibling order (collected at set-up).
  std::vector<Ref<RectTransform>> Balloons;
  Ref<ParticleSystem> ConfettiFlow;
  // Size of the canvas that holds the balloons.
  Vec2 _screenSize{};
  float _xStart = 0;
  float _dX = 0;

  // Registers, then hides everything.
  void Awake() override;
  void Start() override;

  void Run();
  void Stop();
  // The celebration is showing: its balloons are out, from Run until Stop.
  bool Running() const;

 private:
  // Collects the balloons and the layout numbers (at set-up, or at a run before it).
  void Collect();
  bool collected_ = false;
};

// One balloon of the celebration: an interface element whose child at index 1 is the tinted
// body image. Pressed, it pops once.
class Balloon : public Component, public IPointerDownHandler {
 public:
  // The body, which rocks.
  Ref<RectTransform> BalloonBody;
  ObjectRef rope;
  // The pop burst (a world-space emitter; placed under the balloon when it pops).
  Ref<ParticleSystem> ps;
  // Pop sounds, one picked at random.
  std::vector<ClipPtr> clips;
  // Rocking direction of the body, drawn at each run: +1 or -1.
  int invert = 1;
  bool _poped = false;
  Ref<RectTransform> _rectT;

  void Awake() override;
  void Run();
  // Pops the balloon (what a press does); nothing when already popped.
  void Pop();
  void OnPointerDown(const UiPointerEventData& e) override { Pop(); }
};

}  // namespace pr
