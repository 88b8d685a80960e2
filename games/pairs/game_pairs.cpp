/*
 * Runs a laundry game: socks go from a basket into a washer, are washed, then hang on lines to be
 * matched in two rounds. Taps on the washer and basket move gameState from Closed through Opened,
 * Loaded and Ready to Finished, with routines and tween callbacks making the later steps. From
 * there SockClick drives play and HangSocksAnimation sets up each round. isInteractable is the
 * shared gate: a step closes it on starting and whatever ends the sequence must open it again, or
 * taps stay dead. hanging_ additionally blocks socks in flight.
 */
#include "games/pairs/game_pairs.h"

#include <algorithm>
#include <cmath>

#include "app/extensions.h"
#include "app/helper.h"
#include "app/sound_controller.h"
#include "framework/card_turn.h"
#include "framework/click.h"
#include "platform/base/random.h"
#include "platform/data/register.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/render/sorting.h"
#include "platform/render/sprite.h"
#include "platform/timing/tween_wait.h"

namespace pr {

namespace {

// The point the socks fly through on their way into the drum, and around which they come to rest.
constexpr Vec3 kHoleCentre{0, -1, 0};
constexpr Vec3 kPunch{0.05f, 0.05f, 0};
// Seconds of washing. The water takes half of this to rise before the wash and half to fall during
// it.
constexpr float kWorkTime = 5;

void Play(const char* key) {
  if (SoundController* sound = SoundController::Instance()) sound->PlaySound(key);
}

// Passes null through, so calls can be nested without checking each level.
SceneObject* Child(SceneObject* o, size_t i) { return o ? o->GetChild(i) : nullptr; }

// Returns a copy of the child list, so a caller's loop does not depend on the parent's list
// staying unchanged.
std::vector<SceneObject*> ChildrenOf(const SceneObject* o) {
  std::vector<SceneObject*> out;
  if (o)
    for (const auto& c : o->children()) out.push_back(c.get());
  return out;
}

}  // namespace

void GamePairs::Start() {
  instance = this;
  Game::Start();
  // The low water mark: the rise in WasherWorkAnimation starts here, and playing it backwards
  // returns here.
  if (SceneObject* w = water.get()) w->SetLocalPosition({-1.3f, -1.8f, 0});
}

void GamePairs::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GamePairs::SetCollider(SceneObject* o, bool enabled) {
  if (!o) return;
  if (Collider2D* c = o->GetComponent<Collider2D>()) c->SetEnabled(enabled);
}

// ---- the washer ----

void GamePairs::WasherClick() {
  if (!isInteractable) return;
  switch (gameState) {
    case GameState::Closed:
      isInteractable = false;
      gameState = GameState::Opened;
      OpenWasher();
      break;
    case GameState::Ready:
      // The state stays Ready during the wash, so this flag is what keeps a second tap from
      // starting another one.
      isInteractable = false;
      StartRoutine(WasherWorkAnimation());
      break;
    case GameState::Finished:
      // The state stays Finished through both stages: only the first tap opens the washer,
      // or a tap while socks are matched would hang the first group again over them.
      if (roundStarted_) return;
      roundStarted_ = true;
      // Stays closed until HangSocksAnimation has landed the last sock.
      isInteractable = false;
      OpenWasher();
      StartRound_1();
      break;
    default:
      isInteractable = false;
      break;
  }
}

void GamePairs::WasherPunch() {
  // A punch on a punch would take the swollen scale as its rest.
  punch_.Complete();
  if (SceneObject* w = washer.get()) punch_ = Tweens::PunchScale(w, kPunch, 0.3f, 10, 1);
}

void GamePairs::OpenWasher() {
  Play("door_open");
  WasherPunch();
  SceneObject* door = Child(washer.get(), 0);
  CardTurn* turn = door ? door->GetComponent<CardTurn>() : nullptr;
  if (!turn) return;
  // Two door tweens would both write the angle. The new one starts from the angle the door has
  // now, so an interrupted swing goes on without a jump.
  doorTurn_.Kill();
  doorTurn_ = Tweens::To<float>([turn] { return turn->angle(); },
                                [turn](float a) { turn->SetAngle(a); }, 180, 1)
                  .SetEase(Ease::OutBack)
                  .SetTarget(turn)
                  .OnComplete([this] {
                    // Also runs when the door opens after the wash; BasketClick then ignores the
                    // tap because the state is no longer Opened.
                    if (SceneObject* b = basket.get())
                      if (Click* click = b->GetComponent<Click>()) click->SetInteractable(true);
                  });
}

void GamePairs::BasketClick() {
  // One load: a second tap while the socks fly would send them into the drum again.
  if (gameState != GameState::Opened || loading_) return;
  loading_ = true;
  if (SceneObject* b = basket.get())
    if (Click* click = b->GetComponent<Click>()) click->SetInteractable(false);
  StartRoutine(SocksBasketAnimation());
}

Routine GamePairs::SocksBasketAnimation() {
  SceneObject* b = basket.get();
  if (!b) co_return;
  // Both basket tweens are kept after they end, so that the same ones can be played backwards once
  // the basket is empty.
  basketMove_ = Tweens::MoveLocal(b, {2, -0.5f, 0}, 0.5f).SetAutoKill(false);
  basketTurn_ = Tweens::RotateLocal(b, 100, 0.5f).SetAutoKill(false);
  co_await WaitForTween(basketTurn_);

  const std::vector<SceneObject*> socks = ChildrenOf(Child(basket.get(), 0));
  for (size_t i = 0; i < socks.size(); ++i) {
    SceneObject* sock = socks[i];
    const Vec3 pos = sock->position();
    // Points from the hole to the sock. The flight goes 3 units the other way, through the hole
    // and beyond: a sock at (2, -1, 0) has direction (1, 0, 0), ends at (-1, -1, 0) and passes the
    // hole after 2 units. The jump afterwards brings it back into the drum.
    Vec3 dir{pos.x - kHoleCentre.x, pos.y - kHoleCentre.y, pos.z - kHoleCentre.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // A sock exactly on the hole has no direction, so it gets zero and stays there instead of
    // dividing by zero.
    dir = len > 0 ? Vec3{dir.x / len, dir.y / len, dir.z / len} : Vec3{};
    // The callbacks keep the id, not the pointer, and look the sock up each time in case it has
    // been destroyed.
    const ObjectId id = sock->id();
    // Shared so that the flag outlives this loop pass and the renderers are switched only once.
    auto masked = std::make_shared<bool>(false);
    Tweens::Move(sock, {pos.x - dir.x * 3, pos.y - dir.y * 3, pos.z - dir.z * 3}, 0.5f)
        .SetDelay(static_cast<float>(i) * 0.02f)
        .OnUpdate([id, masked] {
          SceneObject* s = ObjectTable().Get(id);
          if (!s || *masked) return;
          const Vec3 p = s->position();
          // From this point the sock is drawn only inside the mask, so it does not show outside
          // the opening as it flies on.
          if (std::fabs(p.x - kHoleCentre.x) < 0.1f && std::fabs(p.y - kHoleCentre.y) < 0.1f) {
            std::vector<Renderer*> renderers;
            s->GetComponentsInChildren(renderers, true);
            for (Renderer* r : renderers) r->maskInteraction = MaskInteraction::VisibleInsideMask;
            *masked = true;
          }
        })
        .OnComplete([id] {
          SceneObject* s = ObjectTable().Get(id);
          if (!s) return;
          // A random x within half a unit of the centre, so the socks do not land in one spot.
          const Vec3 to{kHoleCentre.x + Random::Range(-0.5f, 0.5f), kHoleCentre.y - 0.3f,
                        kHoleCentre.z};
          Tweens::Jump(s, to, 0.2f, 1, 0.5f).SetEase(Ease::OutCubic);
        });
  }
  // Waits for the launches, not the landings: 10 socks give 0.2 s, the last having left at 0.18 s.
  // The closing door takes another second, during which the late socks finish their flight.
  co_await WaitSeconds(static_cast<float>(socks.size()) * 0.02f);

  Play("cloth_thud");
  gameState = GameState::Loaded;
  WasherPunch();
  CloseWasher();
  basketMove_.PlayBackwards();
  basketTurn_.PlayBackwards();
}

void GamePairs::CloseWasher() {
  // The washer takes no taps from here until WasherWorkAnimation ends; in between, the button's
  // collider is the one switched on.
  SetCollider(washer.get(), false);
  SceneObject* door = Child(washer.get(), 0);
  CardTurn* turn = door ? door->GetComponent<CardTurn>() : nullptr;
  if (!turn) return;
  doorTurn_.Kill();
  doorTurn_ = Tweens::To<float>([turn] { return turn->angle(); },
                                [turn](float a) { turn->SetAngle(a); }, 0, 1)
                  .SetEase(Ease::InExpo)
                  .SetTarget(turn)
                  .OnComplete([this] {
                    WasherPunch();
                    Play("door_close");
                    Camera* cam = Camera::Main();
                    SceneObject* panel = Child(washer.get(), 1);
                    if (!cam || !panel) return;
                    const Vec3 at = panel->position();
                    const float z = cam->gameObject()->position().z;
                    // The camera slides to the washer's panel but keeps its own z, so only the
                    // framing changes.
                    Tweens::Move(cam->gameObject(), {at.x, at.y, z}, 2).SetTarget(this);
                    Tweens::OrthoSize(cam, 1, 2).SetTarget(this).OnComplete([this] {
                      // Ready is set only when the zoom has ended, so the wash cannot be started
                      // while the camera is still moving.
                      gameState = GameState::Ready;
                      SetCollider(button.get(), true);
                      isInteractable = true;
                    });
                  });
}

Routine GamePairs::WasherWorkAnimation() {
  SetCollider(washer.get(), false);
  SetCollider(button.get(), false);
  // Pressed in to 0.7; the end of the wash lets it out to 0.743.
  if (SceneObject* b = button.get()) Tweens::MoveLocalY(b, 0.7f, 1);
  co_await WaitSeconds(1);

  Play("button");
  if (Camera* cam = Camera::Main()) {
    // Back from the close-up to the whole room, ending with the one-second wait below.
    Tweens::Move(cam->gameObject(), {0, 0, -10}, 1).SetTarget(this);
    Tweens::OrthoSize(cam, 3, 1).SetTarget(this);
  }
  co_await WaitSeconds(1);

  std::vector<SceneObject*> loaded;
  if (SceneObject* group = Child(basket.get(), 0)) {
    // As children of the washer the socks are carried along by its shaking. The list is taken from
    // the group after the move.
    group->SetParent(washer.get(), true);
    loaded = ChildrenOf(group);
  }
  if (SceneObject* w = water.get()) {
    // Kept alive after it ends so that the drain can replay it in reverse.
    waterMove_ = Tweens::MoveLocal(w, {1, -0.7f, 0}, kWorkTime / 2).SetAutoKill(false);
    Play("water_flow");
    co_await WaitForTween(waterMove_);
  }

  Tweens::PlayById("washer_work");
  Play("washer_work");
  if (SceneObject* w = washer.get()) {
    Tweens::ShakeRotation(w, kWorkTime, 3, 20, 90, false);
    Tweens::ShakePosition(w, kWorkTime, ShakeDef{{0.05f, 0.02f, 0}, 20, 90, true, false});
  }
  for (SceneObject* sock : loaded) {
    SpiralDef spiral;
    // Each sock gets its own spiral frequency and spin, so the load tumbles unevenly.
    spiral.frequency = static_cast<float>(Random::Range(30, 60));
    spiral.radius = 0.25f;
    Tweens::Spiral(sock, kWorkTime, spiral);
    Tweens::RotateLocal(sock, static_cast<float>(Random::Range(590, 1000)), kWorkTime,
                        RotateMode::Relative);
  }
  co_await WaitSeconds(kWorkTime / 2);

  // Half-way through the 5 s wash the water starts to fall, and its 2.5 s run ends together with
  // the shaking.
  waterMove_.PlayBackwards();
  Play("water_flow");
  co_await WaitSeconds(kWorkTime / 2);

  if (SceneObject* b = button.get()) Tweens::MoveLocalY(b, 0.743f, 0.5f);
  co_await WaitSeconds(0.5f);

  Play("button");
  // The state changes before the gate and collider open, so the next washer tap already takes the
  // Finished branch.
  gameState = GameState::Finished;
  isInteractable = true;
  SetCollider(washer.get(), true);
}

// Only the visible shaking: it leaves gameState and the tap gates alone.
void GamePairs::WasherWorking() {
  SceneObject* w = washer.get();
  if (!w) return;
  Tweens::ShakePosition(w, kWorkTime, ShakeDef{{0.05f, 0.01f, 0}, 15, 90, false, false});
  Tweens::ShakeRotation(w, kWorkTime, 3, 30, 90, false);
  Tweens::PlayById("washer_work");
}

// ---- the window and the lines ----

void GamePairs::StartRound_1() {
  hanging_ = true;
  // The two routines overlap. HangSocksAnimation chooses DryArea, which MoveToWindowAnimation
  // reads only 0.9 s in, so the choice is made by then.
  StartRoutine(MoveToWindowAnimation());
  StartRoutine(HangSocksAnimation(SocksRound_1.get()));
}

void GamePairs::StartRound_2() {
  hanging_ = true;
  StartRoutine(HangSocksAnimation(SocksRound_2.get()));
}

Routine GamePairs::MoveToWindowAnimation() {
  co_await WaitSeconds(0.4f);
  const float k = Helper::isIpad() ? 4 : 4.8f;
  SceneObject* win = Window.get();
  if (SceneObject* room = LaundryRoom.get(); room && win) {
    const Vec3 w = win->position();
    // Scaling by k also multiplies the window's offset, and the move cancels it. For a room at the
    // origin with scale 1, a window at (1, 0.5) and k = 4 would land at (4, 2), so the room goes
    // to (-4, -2) and the window ends in the centre.
    Tweens::Move(room, {-w.x * k, -w.y * k, 0}, 2);
    Tweens::Scale(room, k, 2);
  }
  for (size_t i = 0; i < 2; ++i)
    if (SceneObject* part = Child(Child(win, 0), i)) Tweens::Scale(part, 0.6f, 2);
  if (SceneObject* pane = Child(win, 1))
    if (SpriteRenderer* sprite = pane->GetComponent<SpriteRenderer>()) Tweens::Fade(sprite, 0, 2);
  co_await WaitSeconds(0.5f);

  SceneObject* area = DryArea.get();
  if (!area) co_return;
  for (SceneObject* line : ChildrenOf(area)) {
    // The lines start 5 units low and rise to where they stood. The sock targets were read earlier
    // from these resting places, so they still fit.
    const Vec3 p = line->localPosition();
    line->SetLocalPosition({p.x, p.y - 5, p.z});
    Tweens::MoveLocal(line, p, 0.5f);
  }
  // Shown only after the lines have been lowered, so they are not seen in place first.
  area->SetActive(true);
  // With the 0.5 s above this makes 2 s, the length of the room's move and scaling.
  co_await WaitSeconds(1.5f);
  // The room is blown up to the window's scale now and the window fills the view: the
  // washer, the basket and the wall are put away, so that the software renderer does not
  // scale them every frame (the camera's colour is the wall's). The socks of the second
  // group still set off from the washer's place.
  SceneObject* wall = LaundryRoom ? LaundryRoom->Find("Backdrop") : nullptr;
  for (SceneObject* o : {washer.get(), basket.get(), wall})
    if (o) o->SetActive(false);
}

void GamePairs::DryingAreaFitScreen() {
  const float ratio = Helper::screenRatio();
  // A 4:3 screen (1.33) takes the tablet layout. A 16:9 screen (1.78) takes the normal one at
  // about 0.82 of its size, and a ratio of 2.165 gives full size.
  if (ratio < 1.75f) {
    DryArea = IpadDryArea;
  } else {
    DryArea = NormalDryArea;
    if (SceneObject* area = DryArea.get()) Tweens::Scale(area, ratio / 2.165f, 0.1f);
  }
}

Routine GamePairs::HangSocksAnimation(SceneObject* socksParent) {
  DryingAreaFitScreen();
  // Lets the 0.1 s scaling of the drying area finish, since the sites' positions are read below.
  co_await WaitSeconds(0.1f);
  if (!socksParent) co_return;

  const std::vector<SceneObject*> socks = ChildrenOf(socksParent);
  const Vec3 from = washer ? washer->position() : Vec3{};
  for (SceneObject* sock : socks) {
    sock->SetPosition(from);
    sock->SetLocalRotation(sock->localRotation() + static_cast<float>(Random::Range(0, 360)));
    const ObjectId id = sock->id();
    // One listener per sock: hung a second time, it would otherwise answer each tap twice.
    if (std::find(listening_.begin(), listening_.end(), id) != listening_.end()) continue;
    listening_.push_back(id);
    if (Click* click = sock->GetComponent<Click>())
      click->methods.AddListener([this, id] { OnSockPressed(ObjectTable().Get(id)); });
  }
  socksSites.clear();
  for (SceneObject* line : ChildrenOf(DryArea.get()))
    for (SceneObject* site : ChildrenOf(line)) socksSites.emplace_back(site);
  socksParent->SetActive(true);
  // Shuffling the places keeps equal socks from hanging in a fixed arrangement.
  Extensions::Shuffle(socksSites);

  std::vector<TweenRef> flights;
  // Stops at the shorter list, so neither socks nor places are read past their end.
  for (size_t i = 0; i < socks.size() && i < socksSites.size(); ++i) {
    SceneObject* sock = socks[i];
    SceneObject* site = socksSites[i].get();
    if (!site) continue;
    const float delay = static_cast<float>(i) * 0.02f;
    Tweens::Rotate(sock, site->rotation(), 2).SetDelay(delay);
    SceneObject* clamp = sock->GetChild(0);
    const ObjectId clampId = clamp ? clamp->id() : ObjectId{};
    flights.push_back(Tweens::Move(sock, site->position(), 2).SetDelay(delay).OnComplete([clampId] {
      SceneObject* c = ObjectTable().Get(clampId);
      if (!c) return;
      // The clamp appears only when its sock has landed, one unit above its place, and drops onto
      // it.
      c->SetActive(true);
      const Vec3 p = c->localPosition();
      c->SetLocalPosition({p.x, p.y + 1, p.z});
      Tweens::MoveLocal(c, p, 0.5f);
    }));
  }
  co_await WaitSeconds(0.1f);
  co_await WaitSeconds(0.02f * static_cast<float>(socks.size()));
  // Taps wait for the last sock to land: a sock taken in flight would snap back onto its
  // line when its flight ends, even after it has been matched.
  const std::vector<TweenRef>* landing = &flights;  // the wait captures no owning value
  co_await WaitUntil([landing] {
    // The list lives in this routine's frame, so the pointer stays valid for the whole wait.
    for (const TweenRef& f : *landing)
      if (f.IsActive()) return false;
    return true;
  });
  hanging_ = false;
  isInteractable = true;
}

// ---- matching ----

bool GamePairs::Matched(const SceneObject* sock) const {
  return sock && std::find(matched_.begin(), matched_.end(), sock->id()) != matched_.end();
}

// Socks still to be matched. The first group stays active during the second round, so its socks
// are left out by their matched ids rather than by the group.
std::vector<SceneObject*> GamePairs::HangingSocks() const {
  std::vector<SceneObject*> out;
  for (const ObjectRef& group : {SocksRound_1, SocksRound_2}) {
    SceneObject* g = group.get();
    if (!g || !g->activeInHierarchy()) continue;
    for (SceneObject* sock : ChildrenOf(g))
      if (!Matched(sock)) out.push_back(sock);
  }
  return out;
}

void GamePairs::OnSockPressed(SceneObject* sock) {
  // A tap on the sock already held is ignored too, or it would be compared with itself and count
  // as a pair.
  if (!sock || hanging_ || !isInteractable || Matched(sock) || sock == activeSock.get()) return;
  StartRoutine(SockClick(sock));
}

Routine GamePairs::SockClick(SceneObject* sock) {
  if (!isInteractable || sock == activeSock.get()) co_return;
  Tweens::Scale(sock, 1.3f, 0.3f).SetEase(Ease::OutBack);
  if (SortingGroup* group = sock->GetComponent<SortingGroup>()) {
    group->sortingLayer = "VeryFront";
    // Each sock taken goes above the earlier ones: with maxOrder 5 and a sock at 2, both become 6.
    maxOrder = std::max(maxOrder, group->sortingOrder) + 1;
    group->sortingOrder = maxOrder;
  }
  if (SceneObject* clamp = sock->GetChild(0)) {
    Tweens::Kill(clamp, true);  // a drop still running ends on its place first
    const ObjectId clampId = clamp->id();
    // The clamp rises 0.3 and is hidden at the top; a mismatch reverses exactly this.
    Tweens::MoveLocalY(clamp, clamp->localPosition().y + 0.3f, 0.5f).OnComplete([clampId] {
      if (SceneObject* c = ObjectTable().Get(clampId)) c->SetActive(false);
    });
  }
  // The first sock is only remembered. The gate stays open so that a second can be taken.
  if (!activeSock) {
    activeSock = sock;
    co_return;
  }
  isInteractable = false;
  // The sock is held by reference across the wait and read again afterwards, as it may be gone by
  // then.
  const ObjectRef sockRef(sock);
  co_await WaitSeconds(0.7f);

  SceneObject* first = activeSock.get();
  SceneObject* second = sockRef.get();
  if (!first || !second) {
    activeSock = nullptr;
    isInteractable = true;
    co_return;
  }
  // Equal object names make a pair.
  if (first->name() == second->name()) {
    completedSocks += 1;
    // Out of play at once: neither can be taken again while they fly away.
    matched_.push_back(first->id());
    matched_.push_back(second->id());
    SetCollider(first, false);
    SetCollider(second, false);
    // Side by side around the centre of the view, where the window was brought; the 0.6 s wait
    // outlasts this move.
    Tweens::Move(first, {-0.5f, 0, 0}, 0.5f);
    Tweens::Move(second, {0.5f, 0, 0}, 0.5f);
    co_await WaitSeconds(0.6f);
    if (SceneObject* win = Window.get()) EmitParticle(win->position());
    Play("pop");
    for (SceneObject* s : {activeSock.get(), sockRef.get()})
      if (s) Tweens::Move(s, {0, -6, 0}, 0.5f);
    co_await WaitSeconds(0.2f);
    Play("swish");
    co_await WaitSeconds(0.1f);
    activeSock = nullptr;
    // completedSocks counts pairs, not single socks. When all are found, an active second group
    // means this was the last round; otherwise that group is hung now.
    if (completedSocks != kPairs) {
      isInteractable = true;
    } else if (SocksRound_2 && SocksRound_2->activeInHierarchy()) {
      Complete();
    } else {
      // The second round counts from zero, while matched_ keeps the first round's socks out of
      // play.
      completedSocks = 0;
      Play("clamps");
      hanging_ = true;
      StartRoutine(HangSocksAnimation(SocksRound_2.get()));
    }
    co_return;
  }
  for (SceneObject* s : {second, first}) {
    if (SceneObject* clamp = s->GetChild(0)) {
      // Finishing a rise still under way puts the clamp at its full height, so going down 0.3 ends
      // exactly where it hung.
      Tweens::Kill(clamp, true);
      const ObjectId clampId = clamp->id();
      Tweens::MoveLocalY(clamp, clamp->localPosition().y - 0.3f, 0.5f).OnStart([clampId] {
        if (SceneObject* c = ObjectTable().Get(clampId)) c->SetActive(true);
      });
    }
    Tweens::Scale(s, 1, 0.3f).SetEase(Ease::OutBack);
  }
  if (SoundController* sound = SoundController::Instance()) sound->PlayWrong();
  co_await WaitSeconds(0.05f);
  activeSock = nullptr;
  // With the 0.05 s before, this covers the 0.3 s shrink, so no sock is taken while still swollen.
  co_await WaitSeconds(0.3f);
  isInteractable = true;
}

// ---- knobs ----

void GamePairs::SwitcherClick(ObjectRef switcher) {
  SceneObject* knob = switcher.get();
  // A knob still turning is left alone; a relative turn started on top would end at the wrong
  // angle.
  if (!knob || Tweens::IsTweening(knob)) return;
  StartRoutine(SwitcherRotate(knob));
  if (BoxCollider2D* box = knob->GetComponent<BoxCollider2D>()) box->SetEnabled(false);
}

Routine GamePairs::SwitcherRotate(SceneObject* switcher) {
  constexpr float kDuration = 1;
  constexpr float kInterval = 0.1f;
  const ObjectRef knob(switcher);
  Tweens::RotateLocal(switcher, -180, kDuration, RotateMode::Relative).SetEase(Ease::Linear);
  // The small addend keeps a quotient just under 10 from being cut to 9. Ten clicks 0.1 s apart
  // fill the one-second turn, so the collider comes back as the knob stops.
  const int clicks = static_cast<int>(kDuration / kInterval + 1e-4f);
  for (int i = 0; i < clicks; ++i) {
    Play("switcher");
    co_await WaitSeconds(kInterval);
  }
  if (SceneObject* k = knob.get())
    if (BoxCollider2D* box = k->GetComponent<BoxCollider2D>()) box->SetEnabled(true);
}

PR_REGISTER_ENUM(GamePairs::GameState) {
  t.Value("Closed", GamePairs::GameState::Closed);
  t.Value("Opened", GamePairs::GameState::Opened);
  t.Value("Loaded", GamePairs::GameState::Loaded);
  t.Value("Ready", GamePairs::GameState::Ready);
  t.Value("Working", GamePairs::GameState::Working);
  t.Value("Finished", GamePairs::GameState::Finished);
}

// The strings are independent of the member names: renaming a member leaves its registered name as
// it was.
PR_REGISTER_COMPONENT(GamePairs) {
  t.Base<Game>();
  t.Field("washer", &GamePairs::washer);
  t.Field("button", &GamePairs::button);
  t.Field("basket", &GamePairs::basket);
  t.Field("IpadDryArea", &GamePairs::IpadDryArea);
  t.Field("NormalDryArea", &GamePairs::NormalDryArea);
  t.Field("water", &GamePairs::water);
  t.Field("Window", &GamePairs::Window);
  t.Field("LaundryRoom", &GamePairs::LaundryRoom);
  t.Field("SocksRound_1", &GamePairs::SocksRound_1);
  t.Field("SocksRound_2", &GamePairs::SocksRound_2);
  t.Op("WasherClick", &GamePairs::WasherClick);
  t.Op("BasketClick", &GamePairs::BasketClick);
  t.Op("SwitcherClick", &GamePairs::SwitcherClick);
  t.Op("WasherPunch", &GamePairs::WasherPunch);
  t.Op("WasherWorking", &GamePairs::WasherWorking);
  t.Op("StartRound_2", &GamePairs::StartRound_2);
}

}  // namespace pr
