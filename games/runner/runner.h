#pragma once
// The running character: a little monster dressed from alternative bodies, eyes, mouths and
// horns (exactly one of each group shown), whose poses are states of its animation controller
// (triggers "Run", "Jump", "Slide", "Fall"). Its trigger collider meets food and obstacles.
#include <string>

#include "platform/core/object.h"
#include "platform/physics/physics.h"

namespace pr {

class Animator;
class ParticleSystem;

class Runner : public Component, public ContactHandler2D {
 public:
  ObjectRef Bodies;
  ObjectRef Eyes;
  ObjectRef Mouths;
  ObjectRef Horns;
  Ref<ParticleSystem> Magic;
  Ref<Animator> animator;
  bool inAction = false;  // a jump, slide or fall is playing
  bool spawned = false;   // the randomize action has been used once

  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  // "Jump" from the jump button; "Slide" and "Fall" after an obstacle.
  void Action(const std::string& code);
  void StartRun();
  // Called by the end of the jump, slide and fall clips.
  void FinishAction() { inAction = false; }
  void NextBody(int direction) { NextElement(Bodies.get(), direction); }
  void NextEyes(int direction) { NextElement(Eyes.get(), direction); }
  void NextMouth(int direction) { NextElement(Mouths.get(), direction); }
  void NextHorn(int direction) { NextElement(Horns.get(), direction); }
  // Shows the next (direction >= 1) or previous alternative of the group, wrapping around.
  static void NextElement(SceneObject* elementsParent, int direction);
  void RandomizeMonster();

 private:
  void HitObstacle();
};

}  // namespace pr
