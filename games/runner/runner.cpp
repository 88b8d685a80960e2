/*
 * Turns key presses, button calls and collider contacts into animation triggers and calls on the
 * running GameRunner. A contact is either food, handed to EatFood, or an obstacle, which costs a
 * life and then picks the pose from what is left. inAction is raised by Action and lowered by
 * FinishAction, which keeps a second jump from starting meanwhile. For dressing up, NextElement
 * and RandomizeMonster switch children on and off and share Show for the bounce.
 */
#include "games/runner/runner.h"

#include <vector>

#include "app/sound_controller.h"
#include "games/runner/game_runner.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/particles.h"
#include "platform/timing/animator.h"
#include "platform/timing/tween.h"

namespace pr {

namespace {

SoundController* Sound() { return SoundController::Instance(); }

// Hiding the old child is left to the caller.
void Show(SceneObject* group, int index) {
  SceneObject* child = group->GetChild(static_cast<size_t>(index));
  if (!child) return;
  child->SetActive(true);
  // A little bounce, so the change is seen.
  Tweens::Kill(child, true);
  Tweens::PunchScale(child, {0.15f, 0.15f, 0}, 0.3f);
}

}  // namespace

void Runner::Update() {
  if (Input::GetKeyDown(Key::W)) Action("Jump");
}

void Runner::Action(const std::string& code) {
  GameRunner* game = GameRunner::instance;
  if (code == "Jump") {
    // Jumps belong to the run: none before it, after the fall or past the finish.
    if (!game || !game->running()) return;
    if (SoundController* s = Sound()) s->PlaySound("jump");
    // Checked after the sound, so a press in mid-jump is heard but starts nothing. Slide and Fall
    // skip this test and can interrupt a jump.
    if (inAction) return;
  }
  inAction = true;
  if (Animator* a = animator.get()) a->SetTrigger(code);
}

void Runner::StartRun() {
  if (Animator* a = animator.get()) a->SetTrigger("Run");
}

void Runner::OnTriggerEnter2D(Collider2D& other) {
  GameRunner* game = GameRunner::instance;
  if (!game || game->state != Game::State::Playing) return;
  if (!game->running()) return;
  SceneObject* o = other.gameObject();
  // Only this exact object name counts as food; whatever else is touched costs a life.
  if (o->name() == "food")
    game->EatFood(o);
  else
    HitObstacle();
}

void Runner::HitObstacle() {
  if (SoundController* s = Sound()) {
    s->PlaySoundFromList("ouch", 1);
    s->PlaySound("thud");
  }
  GameRunner* game = GameRunner::instance;
  // The life goes first, because the pose depends on the new count: from 3 to 2 gives "Slide",
  // from 1 to 0 "Fall".
  game->UpdateLifes(-1);
  Action(game->lifes <= 0 ? "Fall" : "Slide");
}

void Runner::NextElement(SceneObject* parent, int direction) {
  if (!parent || parent->childCount() == 0) return;
  const int count = static_cast<int>(parent->childCount());
  int current = -1;
  for (int i = 0; i < count; ++i)
    if (parent->GetChild(i)->activeSelf()) {
      current = i;
      break;
    }
  // With none shown the search counts from the first child, except going back, which takes
  // the last.
  const int c = current < 0 ? 0 : current;
  int next;
  // With four children, forward from 3 gives 0 and back from 0 gives 3. A direction of 0 also goes
  // back.
  if (direction >= 1)
    next = c + 1 >= count ? 0 : c + 1;
  else if (current < 0)
    next = count - 1;
  else
    next = c - 1 < 0 ? count - 1 : c - 1;
  // Hidden before the next is shown: in a group of one both are the same child, which must end up
  // visible.
  parent->GetChild(c)->SetActive(false);
  Show(parent, next);
}

void Runner::RandomizeMonster() {
  if (SoundController* s = Sound()) s->PlaySound("magic");
  for (SceneObject* group : {Bodies.get(), Eyes.get(), Mouths.get(), Horns.get()}) {
    if (!group || group->childCount() == 0) continue;
    const int count = static_cast<int>(group->childCount());
    int last = -1;
    // Hides every shown child, and remembers the last of them so that the draw can avoid it.
    for (int i = 0; i < count; ++i)
      if (group->GetChild(i)->activeSelf()) {
        group->GetChild(i)->SetActive(false);
        last = i;
      }
    int pick = Random::Range(0, count);
    // A group of one has nothing else to draw.
    while (count > 1 && pick == last) pick = Random::Range(0, count);
    Show(group, pick);
  }
  if (ParticleSystem* magic = Magic.get()) {
    magic->gameObject()->SetPosition(gameObject()->position());
    // The first call only sets the flag. Later ones emit ten particles, provided the earlier ones
    // have died out.
    if (spawned && !magic->isEmitting() && magic->particleCount() == 0)
      magic->Emit(10);
    else
      spawned = true;
  }
}

PR_REGISTER_COMPONENT(Runner) {
  t.Field("Bodies", &Runner::Bodies);
  t.Field("Eyes", &Runner::Eyes);
  t.Field("Mouths", &Runner::Mouths);
  t.Field("Horns", &Runner::Horns);
  t.Field("Magic", &Runner::Magic);
  t.Field("animator", &Runner::animator);
  t.Field("inAction", &Runner::inAction);
  t.Field("spawned", &Runner::spawned);
  t.Op("Action", &Runner::Action);
  t.Op("StartRun", &Runner::StartRun);
  // Until this is called inAction stays set, and "Jump" makes its sound but no leap.
  t.Op("FinishAction", &Runner::FinishAction);
  t.Op("NextBody", &Runner::NextBody);
  t.Op("NextEyes", &Runner::NextEyes);
  t.Op("NextMouth", &Runner::NextMouth);
  t.Op("NextHorn", &Runner::NextHorn);
  t.Op("RandomizeMonster", &Runner::RandomizeMonster);
}

}  // namespace pr
