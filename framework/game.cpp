/*
 * Runs the parts shared by the mini-games: drag events, idle help, back and restart buttons, and
 * the ending. Start hides the hand, enters Animation and hooks the buttons; the idle timer counts
 * only once a game sets Playing. Complete leaves that state for good as far as this code goes and
 * starts a timed routine for celebration, sound and the restart button. Subclasses shape the
 * behaviour through the virtual drag handlers, ShowHelp and BackButtonClick.
 */
#include "framework/game.h"

#include "app/helper.h"
#include "app/loader.h"
#include "app/sound_controller.h"
#include "framework/victory.h"
#include "platform/ui/canvas.h"
#include "platform/render/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/reflect.h"
#include "platform/core/scene.h"
#include "platform/ui/controls.h"

namespace pr {

namespace {

// The back button's list of click actions, found through the type registry: the first
// component of `object` with a registered Action field named "ClickActions". The registry
// keeps the game base free of the back button's header; nullptr when there is none.
Action* FindClickActions(SceneObject* object) {
  for (const auto& c : object->components()) {
    if (c->destroyed()) continue;
    const ComponentType* type = Registry::Get().TypeOf(*c);
    if (!type) continue;
    const FieldInfo* field = type->FindField("ClickActions");
    // The exact type check must come before the cast below, which would otherwise accept a field
    // of the same name but another type.
    if (!field || !field->address || !field->type || field->type->type() != typeid(Action))
      continue;
    return static_cast<Action*>(field->address(type->Self(c.get())));
  }
  return nullptr;
}

}  // namespace

void Game::OnEnable() {
  // The handlers are virtual, so a subclass's override receives the event. The lambdas hold a
  // plain `this`, which makes the resets in OnDisable necessary.
  startDrag_ = DragPlace::StartDrag.Subscribe([this](SceneObject* t) { OnStartDrag(t); });
  placeComplete_ =
      DragPlace::PlaceComplete.Subscribe([this](SceneObject* t) { OnPlaceComplete(t); });
  startPlacing_ = DragPlace::StartPlacing.Subscribe([this](SceneObject* t) { OnStartPlacing(t); });
  cancelPlacing_ =
      DragPlace::CancelPlacing.Subscribe([this](SceneObject* t) { OnCancelPlacing(t); });
}

void Game::OnDisable() {
  startDrag_.Reset();
  placeComplete_.Reset();
  startPlacing_.Reset();
  cancelPlacing_.Reset();
}

void Game::Start() {
  if (Scene* scene = gameObject()->scene()) hand = scene->FindDeep("HelpHand");
  // The hand is hidden by zero scale, not deactivated; ShowDragHelp brings it back by setting the
  // scale to 1.
  if (SceneObject* h = hand.get()) h->SetLocalScale({0, 0, 0});
  state = State::Animation;
  Loader::Ensure();
  HookButtons();
  if (RectTransform* back = ButtonBack.get()) {
    // On the first frame the canvas may not have been fitted to the screen yet.
    if (Canvas* root = Canvas::RootCanvasOf(back->gameObject())) root->UpdateLayout();
    // Stays zero without a back button or a canvas above it, and CenterRestartButton computes its
    // goal from it.
    if (RectTransform* canvas = Helper::GetCanvasFromParent(*back)) canvasSize = canvas->size();
  }
}

// The back path goes through the back button's own click actions (it asks for two taps
// where needed); a back object without one falls back to its plain button. The restart path
// is the restart object's button.
void Game::HookButtons() {
  // A second pass would add the listeners again, and one click would then run its action twice.
  if (buttonsHooked_) return;
  buttonsHooked_ = true;
  // The listeners keep a Ref and test it when clicked, since the buttons are separate objects.
  Ref<Game> self(this);
  if (RectTransform* back = ButtonBack.get()) {
    auto onBack = [self] {
      if (Game* g = self.get()) g->BackButtonClick();
    };
    if (Action* actions = FindClickActions(back->gameObject()))
      actions->AddListener(onBack);
    else if (auto* button = back->GetComponent<Button>())
      button->onClick.AddListener(onBack);
    else
      LogWarning("[MyLog] Game: no back button on " + back->gameObject()->Path());
  }
  if (RectTransform* restart = ButtonRestart.get()) {
    if (auto* button = restart->GetComponent<Button>())
      button->onClick.AddListener([self] {
        if (Game* g = self.get()) g->RestartGame();
      });
    else
      LogWarning("[MyLog] Game: no restart button on " + restart->gameObject()->Path());
  }
}

void Game::Update() {
  // Once the timer reaches timeToHelp this returns early, so ShowHelp fires once per idle spell.
  // Only HideHelp sets the timer back to zero here, which arms it again.
  if (state != State::Playing || helpTimer >= timeToHelp) return;
  helpTimer += engine().time().deltaTime;
  if (helpTimer >= timeToHelp) ShowHelp();
}

void Game::ShowDragHelp(Vec3 from, Vec3 to) {
  helpSequence.Kill();
  SceneObject* h = hand.get();
  if (!h) return;
  h->SetPosition(from);
  h->SetRotation(0);
  h->SetLocalScale({1, 1, 1});
  // One round takes 1.8 s (0.2 + 1 + 0.2 + 0.4) and ends at `from` with scale 1, just as it began,
  // so the endless loop has no jump.
  helpSequence = Tweens::Sequence()
                     .Append(Tweens::Scale(h, 0.9f, 0.2f))
                     .Append(Tweens::Move(h, to, 1))
                     .Append(Tweens::Scale(h, 1, 0.2f))
                     .Append(Tweens::Move(h, from, 0.4f))
                     .SetLoops(-1);
}

void Game::HideHelp() {
  if (SceneObject* h = hand.get()) {
    // Kill first, then shrink: in the opposite order the kill would end the shrinking tween as
    // well.
    Tweens::Kill(h);
    Tweens::Scale(h, 0, 0.3f);
  }
  helpTimer = 0;
  helpSequence.Kill();
}

void Game::BackButtonClick() {
  HideHelp();
  LoadMainMenu();
}

void Game::EmitParticle(Vec3 pos) {
  ParticleSystem* ps = emitParticle.get();
  if (!ps) return;
  ps->gameObject()->SetPosition(pos);
  ps->Emit(8);
}

void Game::LoadMainMenu() {
  if (Loader* loader = Loader::Ensure()) loader->StartLoadScene("menu");
}

void Game::RestartGame() {
  if (Loader* loader = Loader::Ensure()) loader->ReloadScene();
}

void Game::Complete() {
  if (state == State::Complete) return;
  // Set before the routine starts, so repeated calls cannot run the ending twice; it also stops
  // the idle timer.
  state = State::Complete;
  StartRoutine(CompleteGame());
}

// Music fades out at once, the fanfare plays at 0.5 s and the music returns at 5 s. The sound
// controller is looked up again after each wait, as it may have changed in the meantime.
Routine Game::CompleteGame() {
  if (VictorySystem* victory = VictorySystem::Instance()) victory->Run();
  ShowRestartButton();
  if (SoundController* sound = SoundController::Instance()) sound->SetMusicFadeOut(true);
  co_await WaitSeconds(0.5f);
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound("complete_game");
  co_await WaitSeconds(4.5f);
  if (SoundController* sound = SoundController::Instance()) sound->SetMusicFadeOut(false);
}

void Game::ShowRestartButton() {
  RectTransform* restart = ButtonRestart.get();
  if (!restart) return;
  // Ends an earlier move so that two tweens do not pull the button to different places.
  restartTween_.Kill();
  restartTween_ = Tweens::MoveAnchored(restart, {-350, -350}, 0.75f).SetEase(Ease::OutBack);
}

void Game::ShowRestartAfterLoss() {
  HideHelp();
  CenterRestartButton();
}

void Game::CenterRestartButton() {
  RectTransform* restart = ButtonRestart.get();
  if (!restart) return;
  restartTween_.Kill();
  // Also ends tweens on the button that were not started through restartTween_.
  Tweens::Kill(restart);
  const Vec2 size = restart->size();
  // Half the canvas plus half the button, negated: a 1920 by 1080 canvas and a 200 by 200 button
  // give (-1060, -640). Start must have filled canvasSize before this.
  const Vec2 to{-canvasSize.x / 2 - size.x / 2, -canvasSize.y / 2 - size.y / 2};
  restartTween_ = Tweens::MoveAnchored(restart, to, 0.75f).SetEase(Ease::OutBack);
}

void Game::BalloonPoped() {
  ballonsPoped += 1;
  if (ballonsPoped < 7) return;
  // Reset at the seventh pop, so the next seven balloons trigger the action again.
  ballonsPoped = 0;
  Invoke("RunAfterBalloons", 0.75f, [this] { RunAfterBalloons(); });
}

void Game::RunAfterBalloons() { AfterBallons.Invoke(); }

PR_REGISTER_ENUM(Game::State) {
  t.Value("Animation", Game::State::Animation);
  t.Value("Playing", Game::State::Playing);
  t.Value("Idle", Game::State::Idle);
  t.Value("Complete", Game::State::Complete);
}

PR_REGISTER_RECORD(Game::MovingItem) {
  t.Field("item", &Game::MovingItem::item);
  t.Field("speed", &Game::MovingItem::speed);
}

// BackButtonClick and ShowHelp are virtual, so calling them through these member pointers reaches
// a subclass's override.
PR_REGISTER_COMPONENT(Game) {
  t.Field("debug_mode", &Game::debug_mode);
  t.Field("emitParticle", &Game::emitParticle);
  t.Field("ButtonBack", &Game::ButtonBack);
  t.Field("ButtonRestart", &Game::ButtonRestart);
  t.Field("AfterBallons", &Game::AfterBallons);
  t.Field("timeToHelp", &Game::timeToHelp);
  t.Field("sceneDelay", &Game::sceneDelay);
  t.Op("HideHelp", &Game::HideHelp);
  t.Op("LoadMainMenu", &Game::LoadMainMenu);
  t.Op("RestartGame", &Game::RestartGame);
  t.Op("Complete", &Game::Complete);
  t.Op("ShowRestartButton", &Game::ShowRestartButton);
  t.Op("CenterRestartButton", &Game::CenterRestartButton);
  t.Op("ShowRestartAfterLoss", &Game::ShowRestartAfterLoss);
  t.Op("BalloonPoped", &Game::BalloonPoped);
  t.Op("RunAfterBalloons", &Game::RunAfterBalloons);
  t.Op("BackButtonClick", &Game::BackButtonClick);
  t.Op("ShowHelp", &Game::ShowHelp);
}

}  // namespace pr
