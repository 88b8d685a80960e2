#pragma once
// Tweens: changes over time of transforms, colours, camera size and plain values, with
// sequences and effects (punch, shake, jump, spiral). The engine's TweenManager steps them
// once a frame, after routines and before physics.
//
// Creating a tween returns a weak handle; chained setters on it set the options:
//
//   Tweens::Move(obj, {1, 2, 0}, 0.5f).SetDelay(0.2f).SetEase(Ease::OutBack)
//       .OnComplete([] { ... });
//   Tweens::Rotate(obj, 720, 1, RotateMode::Full).SetLoops(-1);
//   Tweens::Fade(sprite, 0, 0.3f).SetEase("InSine");
//   Tweens::To([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f);
//
//   SequenceRef s = Tweens::Sequence();
//   s.Append(Tweens::MoveX(a, 3, 1)).Join(Tweens::Scale(a, 2, 1))
//    .AppendInterval(0.5f).AppendCallback([] { ... }).SetLoops(2, LoopType::Yoyo);
//
// Timing. A tween starts at the next tween step after it is created, so options set in the
// same frame apply; that first step already advances it by the frame's delta. Its start value
// is read when its delay ends. Scaled time drives it unless SetUnscaledTime() is set.
//
// Values. Move* drive world position, MoveLocal* local position, MoveAnchored* a
// RectTransform's anchored position; the X and Y forms touch one axis only, so tweens of
// different axes compose. Rotate* go the shortest way by default (the difference wrapped into
// [-180, 180], ending exactly at the given angle), RotateMode::Full goes the raw difference
// (0 -> 720 spins twice), RotateMode::Relative rotates by the amount. Tint and Fade drive any
// component that implements Colored (Fade the alpha only). SetRelative makes the end value
// an offset from the start; From() swaps the ends: the tween runs from the given value to the
// current one. SetBackwards starts at the end and runs to the start.
//
// Easing. Every tween eases with kDefaultEase (easing.h) unless it names one: by enum, by
// name (case-insensitive; an unknown name warns and keeps the default), or by an
// AnimationCurve evaluated over normalised time 0..1. Effects ease their time too. A
// sequence's own timeline runs linearly unless SetEase is called on the sequence; the tweens
// in it keep their own easings.
//
// Loops. SetLoops(count, type): count is the number of plays (-1 forever). Restart jumps back
// to the start, Yoyo runs back and forth, Incremental adds one difference per loop (on a
// sequence it acts as Restart).
//
// Callbacks. OnStart (once, when the delay ends), OnUpdate (each step), OnStepComplete (each
// loop), OnComplete (the last loop ends, or Complete()), OnKill (the tween goes, completed or
// killed). They may create or kill tweens, this one included. A tween whose driven object or
// component, or whose SetTarget owner, has been destroyed stops silently at its next step:
// no callback fires, nothing is touched.
//
// Sequences own their tweens: once added, a tween is stepped only by its sequence (handle
// calls that play, pause, restart or complete it are ignored; killing it just leaves it out).
// Add tweens, and set their options, before the sequence's first step. Append puts one at the
// end, Join beside the previously added tween, Insert at a time, Prepend before everything.
//
// Killing. Tweens::Kill(target) takes every tween driving that object (or one of its
// components) or owned by it through SetTarget; KillById and KillAll likewise. With
// `complete` a top-level tween first jumps to its end and fires its completion; a tween
// inside a sequence is only left out.
//
// Keeping. SetAutoKill(false) keeps a tween after its end: it stays alive, paused on its end
// values, so that PlayBackwards() can run it back to the start values it recorded (and
// PlayForward() to its end again). It goes when it is killed or its target is destroyed.
//
// Scene tweens. Tweens may wait paused under a string id (a SceneTween of the scene data, or
// code that calls Pause); Tweens::PlayById starts every paused one with that id.
//
// Handles (TweenRef, SequenceRef) are ids: once a tween is dead every call on them does
// nothing and the queries read as inactive. Routines wait for one with WaitForTween
// (tween_wait.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/render/colored.h"
#include "platform/timing/curve.h"
#include "platform/timing/easing.h"
#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/core/scheduler.h"
#include "platform/core/time.h"

namespace pr {

class Camera;
class RectTransform;
class TweenManager;

enum class LoopType : uint8_t { Restart, Yoyo, Incremental };
enum class RotateMode : uint8_t { Shortest, Full, Relative };
enum class SpiralMode : uint8_t { ExpandThenContract, Expand };

// Shake: `vibrato` swings over the whole duration, each in a direction turned about 180
// degrees from the last, give or take `randomness` degrees. With `fadeOut` the swings shrink
// to nothing. The object ends where it started.
struct ShakeDef {
  Vec3 strength{1, 1, 0};
  int vibrato = 10;
  float randomness = 90;
  bool fadeOut = true;
  bool snapping = false;  // whole units
};

// Spiral on the local position, in the plane normal to `axis`. The radius (at most
// `radius`) grows and shrinks back to 0 (ExpandThenContract: the object returns to its
// start) or only grows (Expand); `frequency` pulses the radius that many times on the way.
// `speed` is in turns per second; `depth` moves along the axis the same way the radius goes.
struct SpiralDef {
  Vec3 axis{0, 0, 1};
  SpiralMode mode = SpiralMode::ExpandThenContract;
  float speed = 1;
  float frequency = 0;
  float depth = 0;
  float radius = 1;
  bool snapping = false;
};

struct TweenId {
  Id<TweenManager> manager;
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const TweenId&) const = default;
};

// What every handle can do; the option setters live in TweenOptions so that chains keep
// the handle's own type.
class TweenHandle {
 public:
  TweenId id() const { return id_; }
  // Alive: neither finished nor killed.
  bool IsActive() const;
  // Alive and not paused (waiting out its delay counts as playing).
  bool IsPlaying() const;
  // Seconds played after the delay, over all loops.
  float Elapsed() const;
  // One loop, or all of them (infinity for endless loops).
  float Duration(bool includeLoops = false) const;
  float Delay() const;
  int CompletedLoops() const;
  // Reached its end (a kept tween stays complete until it is played back).
  bool IsComplete() const;

  void Pause() const;
  void Play() const;
  // Back to the start (its start values are kept); plays again from the delay by default.
  void Restart(bool includeDelay = true) const;
  // Jumps to the end, fires the completion and kills it.
  void Complete() const;
  void Kill(bool complete = false) const;
  // Runs back towards the start values at the pace it came, and pauses there. For tweens
  // kept with SetAutoKill(false); a tween that has not started yet is left as it is.
  void PlayBackwards() const;
  // Runs on towards its end again (after PlayBackwards, or unpauses).
  void PlayForward() const;

 protected:
  void DoSetDelay(float seconds) const;
  void DoSetEase(Ease ease) const;
  void DoSetEase(std::string_view name) const;
  void DoSetEase(const AnimationCurve& curve) const;
  void DoSetLoops(int count, LoopType type) const;
  void DoSetRelative(bool relative) const;
  void DoFrom(bool from) const;
  void DoSetBackwards(bool backwards) const;
  void DoSetUnscaledTime(bool unscaled) const;
  void DoSetSnapping(bool snapping) const;
  void DoSetAutoKill(bool autoKill) const;
  void DoSetId(std::string id) const;
  void DoSetId(int id) const;
  void DoSetTarget(const SceneObject* object) const;
  void DoSetTarget(const Component* component) const;
  void DoOnStart(std::function<void()> fn) const;
  void DoOnUpdate(std::function<void()> fn) const;
  void DoOnStepComplete(std::function<void()> fn) const;
  void DoOnComplete(std::function<void()> fn) const;
  void DoOnKill(std::function<void()> fn) const;

  TweenId id_;
};

template <class Self>
class TweenOptions : public TweenHandle {
 public:
  Self SetDelay(float seconds) const { DoSetDelay(seconds); return self(); }
  Self SetEase(Ease ease) const { DoSetEase(ease); return self(); }
  Self SetEase(std::string_view name) const { DoSetEase(name); return self(); }
  Self SetEase(const char* name) const { DoSetEase(std::string_view(name)); return self(); }
  Self SetEase(const AnimationCurve& curve) const { DoSetEase(curve); return self(); }
  Self SetLoops(int count, LoopType type = LoopType::Restart) const {
    DoSetLoops(count, type);
    return self();
  }
  Self SetRelative(bool relative = true) const { DoSetRelative(relative); return self(); }
  Self From(bool from = true) const { DoFrom(from); return self(); }
  Self SetBackwards(bool backwards = true) const { DoSetBackwards(backwards); return self(); }
  Self SetUnscaledTime(bool unscaled = true) const { DoSetUnscaledTime(unscaled); return self(); }
  Self SetSnapping(bool snapping = true) const { DoSetSnapping(snapping); return self(); }
  Self SetAutoKill(bool autoKill = true) const { DoSetAutoKill(autoKill); return self(); }
  Self SetId(std::string id) const { DoSetId(std::move(id)); return self(); }
  Self SetId(const char* id) const { DoSetId(std::string(id)); return self(); }
  Self SetId(int id) const { DoSetId(id); return self(); }
  // An owner for kill-by-target; its destruction also stops the tween.
  Self SetTarget(const SceneObject* object) const { DoSetTarget(object); return self(); }
  Self SetTarget(const Component* component) const { DoSetTarget(component); return self(); }
  Self OnStart(std::function<void()> fn) const { DoOnStart(std::move(fn)); return self(); }
  Self OnUpdate(std::function<void()> fn) const { DoOnUpdate(std::move(fn)); return self(); }
  Self OnStepComplete(std::function<void()> fn) const {
    DoOnStepComplete(std::move(fn));
    return self();
  }
  Self OnComplete(std::function<void()> fn) const { DoOnComplete(std::move(fn)); return self(); }
  Self OnKill(std::function<void()> fn) const { DoOnKill(std::move(fn)); return self(); }

 private:
  Self self() const { return static_cast<const Self&>(*this); }
};

class TweenRef : public TweenOptions<TweenRef> {
 public:
  TweenRef() = default;
  explicit TweenRef(TweenId id) { id_ = id; }
};

class SequenceRef : public TweenOptions<SequenceRef> {
 public:
  SequenceRef() = default;
  explicit SequenceRef(TweenId id) { id_ = id; }
  operator TweenRef() const { return TweenRef(id_); }  // NOLINT: a sequence is a tween

  SequenceRef Append(const TweenRef& tween) const;
  SequenceRef AppendInterval(float seconds) const;
  SequenceRef AppendCallback(std::function<void()> fn) const;
  // Starts together with the previously added tween.
  SequenceRef Join(const TweenRef& tween) const;
  SequenceRef Insert(float atTime, const TweenRef& tween) const;
  SequenceRef InsertCallback(float atTime, std::function<void()> fn) const;
  // Moves everything already in the sequence later by the tween's length.
  SequenceRef Prepend(const TweenRef& tween) const;
  SequenceRef PrependInterval(float seconds) const;
};

// The entry points. Object and component tweens go to their object's engine; plain value
// tweens and sequences to Engine::Current(). A null or destroyed target gives a dead handle.
class Tweens {
 public:
  static TweenRef Move(const SceneObject* o, Vec3 to, float duration);
  static TweenRef MoveX(const SceneObject* o, float to, float duration);
  static TweenRef MoveY(const SceneObject* o, float to, float duration);
  static TweenRef MoveLocal(const SceneObject* o, Vec3 to, float duration);
  static TweenRef MoveLocalX(const SceneObject* o, float to, float duration);
  static TweenRef MoveLocalY(const SceneObject* o, float to, float duration);
  static TweenRef MoveAnchored(const RectTransform* rt, Vec2 to, float duration);
  static TweenRef MoveAnchoredX(const RectTransform* rt, float to, float duration);
  static TweenRef MoveAnchoredY(const RectTransform* rt, float to, float duration);

  static TweenRef Rotate(const SceneObject* o, float degrees, float duration,
                         RotateMode mode = RotateMode::Shortest);
  static TweenRef RotateLocal(const SceneObject* o, float degrees, float duration,
                              RotateMode mode = RotateMode::Shortest);

  // Local scale.
  static TweenRef Scale(const SceneObject* o, float uniform, float duration);
  static TweenRef Scale(const SceneObject* o, Vec3 to, float duration);
  static TweenRef ScaleX(const SceneObject* o, float to, float duration);
  static TweenRef ScaleY(const SceneObject* o, float to, float duration);

  template <class T>
    requires std::is_base_of_v<Component, T> && std::is_base_of_v<Colored, T>
  static TweenRef Tint(const T* c, Color to, float duration) {
    return TintImpl(c, const_cast<T*>(c), to, duration, false);
  }
  template <class T>
    requires std::is_base_of_v<Component, T> && std::is_base_of_v<Colored, T>
  static TweenRef Fade(const T* c, float alpha, float duration) {
    return TintImpl(c, const_cast<T*>(c), Color{0, 0, 0, alpha}, duration, true);
  }

  static TweenRef OrthoSize(const Camera* camera, float size, float duration);

  // Plain values through a getter and a setter; T is float, Vec2, Vec3 or Color.
  template <class T>
  static TweenRef To(std::type_identity_t<std::function<T()>> get,
                     std::type_identity_t<std::function<void(T)>> set, T end, float duration);

  // Effects. Punch swings from the start towards start + punch and back, `vibrato` times;
  // `elasticity` (0..1) is how far each swing goes back past the start. They end at the start.
  static TweenRef PunchPosition(const SceneObject* o, Vec3 punch, float duration, int vibrato = 10,
                                float elasticity = 1);
  static TweenRef PunchScale(const SceneObject* o, Vec3 punch, float duration, int vibrato = 10,
                             float elasticity = 1);
  static TweenRef PunchRotation(const SceneObject* o, float degrees, float duration,
                                int vibrato = 10, float elasticity = 1);
  // Local position, local scale, local rotation (strength.x in degrees).
  static TweenRef ShakePosition(const SceneObject* o, float duration, const ShakeDef& def = {});
  static TweenRef ShakePosition(const SceneObject* o, float duration, float strength,
                                int vibrato = 10, float randomness = 90, bool snapping = false,
                                bool fadeOut = true);
  static TweenRef ShakeScale(const SceneObject* o, float duration, const ShakeDef& def = {});
  static TweenRef ShakeScale(const SceneObject* o, float duration, float strength,
                             int vibrato = 10, float randomness = 90, bool fadeOut = true);
  static TweenRef ShakeRotation(const SceneObject* o, float duration, float degrees = 90,
                                int vibrato = 10, float randomness = 90, bool fadeOut = true);
  // Moves to `to` (world, or local position) in `jumps` parabolic hops of `power` height.
  static TweenRef Jump(const SceneObject* o, Vec3 to, float power, int jumps, float duration,
                       bool snapping = false);
  static TweenRef JumpLocal(const SceneObject* o, Vec3 to, float power, int jumps, float duration,
                            bool snapping = false);
  static TweenRef Spiral(const SceneObject* o, float duration, const SpiralDef& def = {});

  static SequenceRef Sequence();

  // Kill tweens whose target (the driven object or component, or a SetTarget owner) is this
  // object or one of its components, or this component; with `complete` they jump to their
  // end and fire completion first. Return how many went.
  static int Kill(const SceneObject* target, bool complete = false);
  static int Kill(const Component* target, bool complete = false);
  static int KillById(std::string_view id, bool complete = false);
  static int KillById(int id, bool complete = false);
  static int KillAll(bool complete = false);
  // Unpauses every paused top-level tween with this id; returns how many.
  static int PlayById(std::string_view id);
  static bool IsTweening(const SceneObject* target);

 private:
  static TweenRef TintImpl(const Component* c, Colored* colored, Color to, float duration,
                           bool alphaOnly);
  template <class T>
  static TweenRef ToImpl(std::function<T()> get, std::function<void(T)> set, T end, float duration);
};

// Steps every tween of one engine. Tweens live in a pool of fixed-size chunks; handles
// are index and generation.
class TweenManager : public Scheduler {
 public:
  explicit TweenManager(Engine& engine);
  ~TweenManager() override;
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The frame's tween step.
  void Tick(const Time& time);
  // As the engine's scheduler: tweens of destroyed targets stop at their own next step; when
  // the engine goes, the rest are killed.
  void Step(const Time& time) override { Tick(time); }
  void EngineEnding() override { KillAll(); }

  int KillAll(bool complete = false);
  int Kill(const SceneObject* target, bool complete = false);
  int Kill(const Component* target, bool complete = false);
  int KillById(std::string_view id, bool complete = false);
  int KillById(int id, bool complete = false);
  int PlayById(std::string_view id);
  bool IsTweening(const SceneObject* target) const;
  // Live tweens that are not inside a sequence.
  int ActiveCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// ---- plain value tweens ----

namespace detail {
// Up to four floats: float, Vec2, Vec3 and Color all travel as this.
struct TweenValue {
  float v[4] = {0, 0, 0, 0};
};
inline TweenValue Pack(float f) { return {{f, 0, 0, 0}}; }
inline TweenValue Pack(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
inline TweenValue Pack(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
inline TweenValue Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }
template <class T>
T Unpack(const TweenValue& t);
template <>
inline float Unpack<float>(const TweenValue& t) { return t.v[0]; }
template <>
inline Vec2 Unpack<Vec2>(const TweenValue& t) { return {t.v[0], t.v[1]}; }
template <>
inline Vec3 Unpack<Vec3>(const TweenValue& t) { return {t.v[0], t.v[1], t.v[2]}; }
template <>
inline Color Unpack<Color>(const TweenValue& t) { return {t.v[0], t.v[1], t.v[2], t.v[3]}; }
template <class T>
constexpr int kDims = std::is_same_v<T, float> ? 1 : std::is_same_v<T, Vec2> ? 2
                    : std::is_same_v<T, Vec3>  ? 3 : 4;

TweenRef CreateCustom(std::function<TweenValue()> get, std::function<void(const TweenValue&)> set,
                      TweenValue end, int dims, float duration);
}  // namespace detail

template <class T>
TweenRef Tweens::To(std::type_identity_t<std::function<T()>> get,
                    std::type_identity_t<std::function<void(T)>> set, T end, float duration) {
  return ToImpl<T>(std::move(get), std::move(set), end, duration);
}

template <class T>
TweenRef Tweens::ToImpl(std::function<T()> get, std::function<void(T)> set, T end, float duration) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                    std::is_same_v<T, Color>,
                "Tweens::To drives float, Vec2, Vec3 or Color");
  if (!get || !set) return {};
  return detail::CreateCustom([g = std::move(get)] { return detail::Pack(g()); },
                              [s = std::move(set)](const detail::TweenValue& v) {
                                s(detail::Unpack<T>(v));
                              },
                              detail::Pack(end), detail::kDims<T>, duration);
}

}  // namespace pr
