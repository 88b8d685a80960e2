/*
 * Runs the snowman game in two phases told apart by `completed`: while it is -1 the balls in
 * snowBalls are placed one after another, and from 0 on it is the index of the decoration set on
 * offer. A finished placement arrives in OnPlaceComplete, which either spawns the next ball or
 * advances `completed` and lets NextDragSet swap the sets. For a decoration, OnStartPlacing must
 * come first: it records the piece, and just that piece can advance the game. After the last set
 * SnowmanFinished sets the state to Complete, and later placements are ignored.
 */
#include "games/snowman/game_snowman.h"

#include "app/helper.h"
#include "app/sound_controller.h"
#include "games/snowman/snowball.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/render/particles.h"
#include "platform/render/sprite.h"
#include "platform/timing/animator.h"

namespace pr {

namespace {

void PlaySound(const char* key) {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound(key);
}

// Scale `o` from nothing to `to` with a back ease-out.
void GrowIn(SceneObject* o, Vec3 to, float duration, float delay) {
  // An older tween is killed first, or it would go on changing the scale as well. A caller may
  // pass the object's own localScale() as `to`, because it is copied before the scale is zeroed
  // here.
  Tweens::Kill(o);
  o->SetLocalScale({0, 0, 0});
  Tweens::Scale(o, to, duration).SetDelay(delay).SetEase(Ease::OutBack);
}

}  // namespace

void GameSnowman::Start() {
  instance = this;
  Game::Start();
  ball_index = -1;
  SpawnBall();
  state = State::Playing;
  if (SceneObject* hill = Hill.get()) {
    const Vec3 p = hill->localPosition();
    // The hill starts 2 above its scene height. OnPlaceComplete later moves it to fixed heights,
    // not by steps from here.
    hill->SetLocalPosition({p.x, p.y + 2, p.z});
  }
  for (const ObjectRef& set : DragSets)
    if (SceneObject* s = set.get()) s->SetActive(false);
  completed = -1;
  for (const OtherItem& other : OtherItems)
    if (SceneObject* item = other.item.get()) item->SetActive(false);
  if (Animator* dance = a_controller.get()) dance->SetEnabled(false);
}

void GameSnowman::OnDestroy() {
  // Another game may have put itself in `instance` by now, and that pointer must survive.
  if (instance == this) instance = nullptr;
}

// An index past the last ball gives nullptr too; SpawnBall relies on this after raising ball_index
// without a check.
Snowball* GameSnowman::CurrentBall() const {
  if (ball_index < 0 || ball_index >= static_cast<int>(snowBalls.size())) return nullptr;
  return snowBalls[ball_index].get();
}

// An index out of range, including the -1 of the ball phase, gives an empty list.
std::vector<DragPlace*> GameSnowman::SetPieces(int index) const {
  std::vector<DragPlace*> out;
  if (index < 0 || index >= static_cast<int>(DragSets.size())) return out;
  const SceneObject* set = DragSets[index].get();
  if (!set) return out;
  for (size_t i = 1; i < set->childCount(); ++i)
    if (auto* piece = set->GetChild(i)->GetComponent<DragPlace>()) out.push_back(piece);
  return out;
}

void GameSnowman::SpawnBall() {
  ball_index += 1;
  Snowball* ball = CurrentBall();
  if (!ball) return;
  SceneObject* o = ball->gameObject();
  o->SetActive(true);
  o->SetPosition({Helper::X_Edge(), o->position().y, 0});
  // Taken after the move to the edge, so the ball's start position is the new one and not the one
  // from the scene.
  ball->UpdateStartValues();
  // Grows from almost nothing to 1, the scale at which rolling begins. A press during the growth
  // ends this tween and sets 1 at once (see Snowball::OnPointerDown).
  o->SetLocalScale({0.01f, 0.01f, 0});
  Tweens::Scale(o, 1, 0.5f).SetEase(Ease::OutBack);
}

void GameSnowman::OnStartPlacing(SceneObject* transf) {
  // A body ball leaves here, since `completed` is still -1 while balls are placed.
  if (completed < 0 || completed >= static_cast<int>(DragSets.size())) return;
  // One piece per set: the others wait, untouchable, until they shrink away.
  placing_ = transf;
  for (DragPlace* piece : SetPieces(completed))
    if (piece->gameObject() != transf) piece->canDrag = false;
  if (SceneObject* set = DragSets[completed].get(); set && set->childCount() > 0)
    if (auto* sprite = set->GetChild(0)->GetComponent<SpriteRenderer>())
      Tweens::Fade(sprite, 0, 0.5f);
  CheckFade();
}

void GameSnowman::CheckFade() {
  if (completed < 0 || completed >= static_cast<int>(DragSets.size())) return;
  SceneObject* set = DragSets[completed].get();
  if (!set) return;
  for (SceneObject* o : Helper::AllChildsIn(*set))
    if (o->name() == "fade")
      if (auto* sprite = o->GetComponent<SpriteRenderer>()) Tweens::Fade(sprite, 0, 0.2f);
}

// Balls 0 and 1 take the first branch. The third ball (ball_index 2) takes the second with
// `completed` still -1, which then becomes 0 and offers the first set; later calls are for
// decorations.
void GameSnowman::OnPlaceComplete(SceneObject* transf) {
  if (state == State::Complete) return;
  if (ball_index < 2) {
    // Must happen before SpawnBall raises ball_index: the spot belongs to the ball just placed,
    // and the hill goes to local y -2 after ball 0 and -3 after ball 1.
    if (Snowball* ball = CurrentBall()) ball->HideSpot();
    if (SceneObject* hill = Hill.get())
      Tweens::MoveLocalY(hill, -2.0f - static_cast<float>(ball_index), 1);
    SpawnBall();
    completed = -1;
  } else {
    if (completed < 0) {
      if (Snowball* ball = CurrentBall()) ball->HideSpot();
    } else if (placing_.get() != transf) {
      // Only the piece that started snapping in for the set on offer counts.
      return;
    }
    placing_ = nullptr;
    completed += 1;
    // `completed` has already advanced, so the eyes (2) appear once sets 0 and 1 are filled, and
    // the smile (5) once sets 0 to 4 are.
    switch (completed) {
      case 2: EnableItem("eyes"); break;
      case 3: EnableItem("left_foot"); break;
      case 4: EnableItem("right_foot"); break;
      case 5: EnableItem("smile"); break;
      default: break;
    }
    if (completed >= static_cast<int>(DragSets.size()))
      StartRoutine(SnowmanFinished());
    else
      NextDragSet();
  }
  EmitParticle(transf->position());
  PlaySound("pop");
  PlaySound("snow_impact");
}

// With `completed` past the last set no index matches, so the call just shrinks what is there;
// SnowmanFinished uses it that way. Shrunk sets stay active at scale 0 and are tweened to 0 again
// by later calls, with nothing to see.
void GameSnowman::NextDragSet() {
  for (int i = 0; i < static_cast<int>(DragSets.size()); ++i) {
    SceneObject* set = DragSets[i].get();
    if (!set) continue;
    if (i == completed) {
      set->SetActive(true);
      // Later sets wait longer: set 0 starts at once, set 6 after 0.6 s.
      const float delay = 0.1f * static_cast<float>(i);
      for (size_t c = 0; c < set->childCount(); ++c) {
        SceneObject* child = set->GetChild(c);
        if (c == 0) {
          // The panel grows back to its own scale, while the pieces below end at 1 whatever scale
          // they had.
          GrowIn(child, child->localScale(), 0.3f, delay);
          continue;
        }
        // Has to come before the piece is shrunk to 0.001, so the start values are taken from a
        // piece that is not yet shrunk.
        if (auto* piece = child->GetComponent<DragPlace>()) piece->UpdateStartValues();
        Tweens::Kill(child);
        child->SetLocalScale({0.001f, 0.001f, 0});
        Tweens::Scale(child, 1, 0.3f).SetDelay(delay).SetEase(Ease::OutBack);
      }
    } else if (set->activeSelf()) {
      for (size_t c = 0; c < set->childCount(); ++c) {
        SceneObject* child = set->GetChild(c);
        Tweens::Kill(child);
        Tweens::Scale(child, 0, 0.3f).SetEase(Ease::InBack);
      }
    }
  }
}

// Switches on each entry with this name; a name that is not in the list does nothing.
void GameSnowman::EnableItem(const std::string& name) {
  for (const OtherItem& other : OtherItems) {
    if (other.name != name) continue;
    SceneObject* item = other.item.get();
    if (!item) continue;
    item->SetActive(true);
    GrowIn(item, item->localScale(), 0.5f, 0);
  }
}

Routine GameSnowman::SnowmanFinished() {
  NextDragSet();
  state = State::Complete;
  HideHelp();
  StartRoutine(CompleteGame());
  // Longer than the 0.3 s in which the last set shrinks, so the leftover pieces are gone when the
  // dance starts.
  co_await WaitSeconds(0.75f);
  if (Animator* dance = a_controller.get()) {
    dance->SetEnabled(true);
    dance->SetTrigger("dance");
  }
}

void GameSnowman::ShowHelp() {
  helpSequence.Kill();
  if (!hand.get()) return;
  Vec3 a, b;
  if (completed < 0) {
    Snowball* ball = CurrentBall();
    if (!ball) return;
    a = ball->gameObject()->position();
    if (ball->ready) {
      const SceneObject* spot = ball->place.get();
      if (!spot) return;
      b = spot->position();
    } else {
      // Before the ball is ready its spot is hidden, so the hand shows the rolling instead: 3
      // units towards the middle, for example from x -4 to -1.
      b = a + Vec3{a.x > 0 ? -3.0f : 3.0f, 0, 0};
    }
  } else {
    const std::vector<DragPlace*> pieces = SetPieces(completed);
    if (pieces.empty()) return;
    // The pieces of a set share one place, so the first one's spot serves for whichever piece is
    // picked below.
    const SceneObject* spot = pieces.front()->place.get();
    if (!spot) return;
    a = pieces[Random::Range(0, static_cast<int>(pieces.size()))]->gameObject()->position();
    b = spot->position();
  }
  ShowDragHelp(a, b);
}

void GameSnowman::EmitParticle(Vec3 pos) {
  ParticleSystem* ps = emitParticle.get();
  if (!ps) return;
  ps->gameObject()->SetPosition(pos);
  ps->Emit(30);
}

PR_REGISTER_RECORD(GameSnowman::OtherItem) {
  t.Field("name", &GameSnowman::OtherItem::name);
  t.Field("item", &GameSnowman::OtherItem::item);
}

PR_REGISTER_COMPONENT(GameSnowman) {
  t.Base<Game>();
  t.Field("a_controller", &GameSnowman::a_controller);
  t.Field("Snowman", &GameSnowman::Snowman);
  t.Field("Hill", &GameSnowman::Hill);
  t.Field("snowBalls", &GameSnowman::snowBalls);
  t.Field("DragSets", &GameSnowman::DragSets);
  t.Field("OtherItems", &GameSnowman::OtherItems);
  t.Op("SpawnBall", &GameSnowman::SpawnBall);
  t.Op("NextDragSet", &GameSnowman::NextDragSet);
  t.Op("EnableItem", &GameSnowman::EnableItem);
  t.Op("CheckFade", &GameSnowman::CheckFade);
  t.Op("ShowHelp", &GameSnowman::ShowHelp);
}

}  // namespace pr
