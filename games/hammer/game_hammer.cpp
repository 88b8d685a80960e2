#include "games/hammer/game_hammer.h"

#include <string>

#include "framework/back_button.h"
#include "games/hammer/hole.h"
#include "platform/base/random.h"
#include "platform/data/asset_fields.h"
#include "platform/data/register.h"
#include "platform/render/sprite.h"
#include "platform/ui/text.h"

namespace pr {

namespace {

SpriteRenderer* HammerSprite(SceneObject* hammer) {
  return hammer ? hammer->GetComponentInChildren<SpriteRenderer>(true) : nullptr;
}

}  // namespace

void GameHammer::Start() {
  instance = this;
  Game::Start();
  // The game has one view: its back button takes taps and asks for a second one, whatever a
  // game visited before left in the app-wide flags (one that was left in the middle of a view
  // change leaves them switched off).
  BackButton::NeedConfirm = true;
  BackButton::Interactable = true;
  if (SceneObject* field = GameRect.get()) {
    rest_ = field->localPosition();
    restRecorded_ = true;
  }
  ShowCount();
  StartRoutine(StartGame());
}

void GameHammer::OnDestroy() {
  if (instance == this) instance = nullptr;
}

Routine GameHammer::StartGame() {
  co_await WaitSeconds(0.01f);
  for (size_t i = 0; i < newHoles.size() && i < hPoses.size(); ++i) {
    Hole* hole = newHoles[i].get();
    const SceneObject* spot = hPoses[i].get();
    if (hole && spot) hole->gameObject()->SetPosition(spot->position());
  }
  co_await WaitSeconds(0.6f);
  state = State::Playing;
  ShowAnyFreeAnimal();
}

void GameHammer::Update() {
  Game::Update();
  // The hand leaves with the animal it showed, and is asked for again a moment later.
  if (helpSequence.IsActive()) {
    const Hole* shown = helpHole_.get();
    if (!shown || !shown->active || state != State::Playing) {
      HideHelp();
      helpTimer = timeToHelp - kHelpRetry;
    }
  }
  if (state != State::Playing) return;
  timer += engine().time().deltaTime;
  if (timer >= game_time) TimeUp();
}

void GameHammer::TimeUp() {
  Complete();
  // No more animals come up; those that are up finish their round by themselves.
  CancelInvoke("ShowAnyFreeAnimal");
  SceneObject* counter = smashedCountHolder.get();
  if (!counter && smashedCountTxt) counter = smashedCountTxt->gameObject();
  const SceneObject* finish = smashedCountFinishPos.get();
  if (counter && finish) {
    Tweens::Move(counter, finish->position(), kCounterFlight).SetEase(Ease::InQuart);
    Tweens::Scale(counter, kCounterScale, kCounterFlight).SetEase(Ease::InQuart);
  }
}

void GameHammer::ShowAnyFreeAnimal() {
  const int holes = std::min<int>(kDrawnHoles, static_cast<int>(newHoles.size()));
  if (holes > 0) {
    int r = Random::Range(0, holes);
    rand = r;
    // The hole drawn last is drawn again while it is busy; any other hole is taken as drawn
    // (and shows nothing when busy).
    if (r == lastID) {
      const Hole* last = newHoles[r].get();
      if (last && !last->free) {
        r = Random::Range(0, holes);
        rand = r;
      }
    }
    lastID = r;
    if (Hole* hole = newHoles[r].get()) hole->ShowAnimal();
  }
  Invoke("ShowAnyFreeAnimal", Random::Range(0.5f, 2.0f), [this] { ShowAnyFreeAnimal(); });
}


void GameHammer::ShowCount() {
  if (Text* label = smashedCountTxt.get()) label->text = std::to_string(smashedCount);
}

void GameHammer::AnimalHit(Vec2 pos) {
  smashedCount += 1;
  if (helpSequence.IsActive()) HideHelp();
  helpTimer = 0;
  ShowCount();

  // A newer hit takes the hammer over: the swing and the fade of the one before stop, so
  // their delayed fade-out cannot hide this one.
  swing_.Kill();
  fade_.Kill();
  if (SceneObject* hammer = Hammer.get()) {
    hammer->SetPosition({pos.x, pos.y, 0});
    SpriteRenderer* sprite = HammerSprite(hammer);
    if (sprite) fade_ = Tweens::Fade(sprite, 1, kHammerFade);
    if (SceneObject* head = hammer->GetChild(0)) {
      head->SetLocalRotation(-45);
      const Ref<SpriteRenderer> spriteRef(sprite);
      swing_ = Tweens::RotateLocal(head, 0, kHammerSwing).OnComplete([this, spriteRef] {
        ShakeField();
        if (SpriteRenderer* s = spriteRef.get())
          fade_ = Tweens::Fade(s, 0, kHammerFade).SetDelay(kHammerStay);
      });
    }
  }

  if (SoundController* sound = SoundController::Instance()) {
    sound->PlaySound(hammerSound ? "hammer_1" : "hammer_2", 1);
    hammerSound = !hammerSound;
    if (!ouches.empty())
      sound->PlayAudio(ouches[Random::Range(0, static_cast<int>(ouches.size()))], false, 1, 0);
  }
}

void GameHammer::ShakeField() {
  SceneObject* field = GameRect.get();
  if (!field) return;
  // Every shake starts from the rest position, so shakes that overlap never add up to a
  // drift of the field.
  shake_.Kill();
  if (restRecorded_) field->SetLocalPosition(rest_);
  shake_ = Tweens::ShakePosition(field, kShakeTime, kShakeStrength, 10, 90, false, true);
}

void GameHammer::ShowHelp() {
  helpSequence.Kill();
  SceneObject* h = hand.get();
  Hole* up = nullptr;
  for (const Ref<Hole>& ref : newHoles)
    if (Hole* hole = ref.get(); hole && hole->active && hole->Animal) up = hole;
  if (!h || !up) {
    helpTimer = timeToHelp - kHelpRetry;
    return;
  }
  helpHole_ = up;
  h->SetPosition(up->Animal->position() + Vec3{0.1f, 0.5f, 0});
  h->SetRotation(0);
  h->SetLocalScale({1, 1, 1});
  helpSequence = Tweens::Sequence()
                     .Append(Tweens::Scale(h, 0.85f, 0.2f))
                     .Append(Tweens::Scale(h, 1, 0.2f))
                     .AppendInterval(0.2f)
                     .SetLoops(-1);
}

Color GameHammer::GetRandomColor() const {
  if (EyesColors.empty()) return Color::White();
  return EyesColors[Random::Range(0, static_cast<int>(EyesColors.size()))];
}

PR_REGISTER_COMPONENT(GameHammer) {
  t.Base<Game>();
  t.Field("GameRect", &GameHammer::GameRect);
  t.Field("Hammer", &GameHammer::Hammer);
  t.Field("EyesColors", &GameHammer::EyesColors);
  t.Field("smashedCountTxt", &GameHammer::smashedCountTxt);
  t.Field("smashedCountHolder", &GameHammer::smashedCountHolder);
  t.Field("smashedCountFinishPos", &GameHammer::smashedCountFinishPos);
  t.Field("game_time", &GameHammer::game_time);
  t.Field("newHoles", &GameHammer::newHoles);
  t.Field("hPoses", &GameHammer::hPoses);
  t.Field("ouches", &GameHammer::ouches);
  t.Op("ShowAnyFreeAnimal", &GameHammer::ShowAnyFreeAnimal);
}

}  // namespace pr
