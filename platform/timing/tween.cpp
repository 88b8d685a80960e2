/*
 * Animates object, component and custom values over time. The factories at the end claim a slot in
 * an engine's manager and return a handle, whose setters edit that slot until the delay is over
 * and Begin fixes the start and end values. Each Tick moves the top-level tweens through Seek,
 * which writes a value with Apply or drives a sequence's children with SeekChildren, then fires
 * callbacks. Handles hold a slot index and a generation, so one that outlives its tween finds
 * nothing. Callbacks may kill or create tweens, which is why liveness is tested again after they
 * run.
 */
#include "platform/timing/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/ui/rect_transform.h"

namespace pr {

using detail::Pack;
using detail::TweenValue;
using detail::Unpack;

namespace {

// Frame deltas are floats summed in doubles; times closer than this count as equal, so a
// tween of 0.5 s at 60 fps ends on its 30th step.
constexpr double kEps = 1e-5;
// Stands for the span of an endless tween, so that spans can be compared and clamped without a
// separate case.
constexpr double kForever = std::numeric_limits<double>::infinity();
constexpr float kTau = 6.2831853f;
// The low 8 bits of a slot index pick the entry and the rest pick the chunk: slot 600 is entry 88
// of chunk 2.
constexpr uint32_t kChunkBits = 8;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
// A zero-length tween with many loops still fires a bounded number of loop callbacks a step.
constexpr int64_t kMaxLoopCallbacks = 1000;

// A function-local static is built on first use, so it does not depend on the order in which other
// files initialize. Handles reach their manager through this table, and one left over from a
// destroyed engine finds no entry.
SlotTable<TweenManager>& ManagerTable() {
  static SlotTable<TweenManager> table;
  return table;
}

enum class Prop : uint8_t {
  None, Position, LocalPosition, Anchored, Rotation, LocalRotation, Scale, Tint, OrthoSize, Custom
};
// Value and Jump run from a start to an end; Punch, Shake and Spiral add an offset to the start
// value; Sequence writes nothing itself and moves its children.
enum class Shape : uint8_t { Value, Punch, Shake, Jump, Spiral, Sequence };
// Dead is a slot whose tween has ended but which may still be in use further up the call stack; it
// becomes Free in FlushFree.
enum class State : uint8_t { Free, Alive, Dead };

// What a tween step reads: timing, values and targets. Callbacks and rarer data sit in Extra.
struct Core {
  // Raised when the tween dies and kept when the slot is reused, so old handles do not match the
  // next tenant.
  uint32_t generation = 1;
  State state = State::Free;
  Shape shape = Shape::Value;
  Prop prop = Prop::None;
  // Bit k stands for v[k]: 1 is x alone, 7 is x, y and z, 8 is alpha alone.
  uint8_t mask = 0;  // components of the value this tween writes
  Ease ease = kDefaultEase;
  LoopType loopType = LoopType::Restart;
  RotateMode rotateMode = RotateMode::Shortest;
  bool paused = false;
  bool valuesRead = false;  // the delay is over and the start values are known
  bool completed = false;
  // The given value is an offset from the value read at the start.
  bool relative = false;
  // Swaps the ends: the tween runs from the given value to the value it found.
  bool from = false;
  // Plays each loop from its end to its start, as a lasting setting; rewinding is the one-off
  // return asked for by a handle.
  bool backwards = false;
  bool unscaled = false;
  bool snapping = false;
  bool useCurve = false;
  // Mirrors whether onUpdate is set, so a step without one need not look it up in Extra.
  bool hasUpdate = false;
  bool autoKill = true;
  bool rewinding = false;  // PlayBackwards: runs back to its start, then pauses
  int loops = 1;  // -1: forever
  // Loop ends already counted; Seek compares against it to decide how many onStepComplete calls
  // are owed.
  int64_t loopsDone = 0;
  float delay = 0;
  float duration = 0;  // one loop; a sequence's is its timeline length
  double inverse = 0;  // 1 / duration, fixed when it starts
  double position = 0;  // seconds into its timeline, delay included
  TweenValue start, end;
  ObjectId object;        // driven object
  ComponentId component;  // driven component
  ObjectId ownerObject;   // SetTarget owners
  ComponentId ownerComponent;
  Colored* colored = nullptr;  // dereferenced only while `component` is live
  uint32_t parent = 0;         // slot of the owning sequence; 0 at top level
};

// One timeline entry, either a child tween or a callback. The generation lets a child that was
// killed on its own be skipped. Index 0 can mark a callback because slot 0 is never handed out.
struct SeqItem {
  double at = 0;
  uint32_t index = 0;  // 0: a callback
  uint32_t generation = 0;
  std::function<void()> callback;
};

struct Extra {
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
  std::function<TweenValue()> get;
  std::function<void(const TweenValue&)> set;
  TweenValue arg;  // the end value (or offset) as given
  std::string stringId;
  int intId = 0;
  bool hasIntId = false;
  AnimationCurve curve;
  // Effects.
  Vec3 amount;  // punch vector or shake strength
  int vibrato = 10;
  float elasticity = 1;
  float randomness = 90;
  bool fadeOut = true;
  float power = 0;
  int jumps = 1;
  SpiralDef spiral;
  std::vector<Vec3> points;  // shake waypoints, offsets from the start
  // Sequences.
  std::vector<SeqItem> items;
  double lastStart = 0;   // where Join puts the next tween
  double local = -1;      // the timeline time its children show; -1 before the first step
  int64_t shownLoop = 0;  // the loop its children show
};

// Chunks are held by pointer, so references to a Core or an Extra stay valid when a callback
// creates tweens and another chunk is added.
struct Chunk {
  Core core[kChunkSize];
  Extra extra[kChunkSize];
};

// The delay counts once, not per loop: a delay of 0.5, a duration of 2 and 3 loops give 6.5.
double SpanOf(const Core& c) {
  return c.loops < 0 ? kForever : c.delay + static_cast<double>(c.duration) * c.loops;
}

bool ComponentOn(ComponentId cid, ObjectId oid) {
  const Component* k = ComponentTable().Get(cid);
  return k && k->gameObject() && k->gameObject()->id() == oid;
}

// A tween belongs to an object if it drives it, names it as owner, or drives or names a component
// that sits on it. Empty ids are turned away first, since unset fields would match them.
bool TargetsObject(const Core& c, ObjectId id) {
  if (id.IsNone()) return false;
  return c.object == id || c.ownerObject == id || ComponentOn(c.component, id) ||
         ComponentOn(c.ownerComponent, id);
}

bool TargetsComponent(const Core& c, ComponentId id) {
  return !id.IsNone() && (c.component == id || c.ownerComponent == id);
}

// With mask 2, current (1, 2, 3) and v (9, 9, 9) give (1, 9, 3), so tweens on different axes of
// one value do not overwrite each other.
TweenValue Merge(TweenValue current, const TweenValue& v, uint8_t mask) {
  for (int k = 0; k < 4; ++k)
    if (mask & (1u << k)) current.v[k] = v.v[k];
  return current;
}

// One swing out towards the punch and back per vibrato, fading to nothing; the swings past
// the start are scaled by the elasticity.
float PunchWave(float e, int vibrato, float elasticity) {
  // For vibrato 10, e = 0.025 is the first peak: sin is 1 and the result 0.975. At e = 0.075 sin
  // is -1, giving -0.925, or about -0.46 with elasticity 0.5.
  const float w = std::sin(kTau * static_cast<float>(std::max(1, vibrato)) * e) * (1 - e);
  return w < 0 ? w * elasticity : w;
}

Vec3 ShakeAt(const std::vector<Vec3>& points, float e) {
  if (points.size() < 2) return {};
  // Ten shakes make 12 points, so e = 0.5 gives u = 5.5, halfway between points 5 and 6. The clamp
  // is needed because an ease may overshoot, and the limit on k keeps k + 1 in range at e = 1.
  const float u = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(points.size() - 1);
  const size_t k = std::min(static_cast<size_t>(u), points.size() - 2);
  return Lerp(points[k], points[k + 1], u - static_cast<float>(k));
}

Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Builds two directions square to the axis and circles in their plane, while the envelope scales
// both the radius and the travel along the axis.
Vec3 SpiralOffset(const SpiralDef& d, float duration, float e) {
  const float len = d.axis.Length();
  const Vec3 n = len > 1e-6f ? d.axis / len : Vec3{0, 0, 1};
  // Plane basis: x and y for the z axis.
  const Vec3 ref = std::fabs(n.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
  // Removing the part of ref that lies along the axis leaves a vector square to it. The choice of
  // ref keeps it well away from parallel, so the length divided by next is not near zero.
  Vec3 u = ref - n * (n.x * ref.x + n.y * ref.y + n.z * ref.z);
  u = u / u.Length();
  const Vec3 v = Cross(n, u);
  // ExpandThenContract is zero at both ends, so the object comes back to its start. The explicit
  // test is there because a float sine of pi is not exactly zero. Otherwise the offset keeps
  // growing and the tween ends away from its start.
  float envelope;
  if (d.mode == SpiralMode::ExpandThenContract)
    envelope = e <= 0 || e >= 1 ? 0 : std::sin(3.14159265f * e);
  else
    envelope = e;
  // The radius swings between half and full size, d.frequency times per loop.
  const float pulse = d.frequency > 0 ? 0.75f + 0.25f * std::cos(kTau * d.frequency * e) : 1.0f;
  const float r = d.radius * envelope * pulse;
  // Speed is in turns per second: speed 2 over a duration of 1.5 makes three full turns, whatever
  // the ease does in between.
  const float angle = kTau * d.speed * duration * e;
  return u * (r * std::cos(angle)) + v * (r * std::sin(angle)) + n * (d.depth * envelope);
}

}  // namespace

struct TweenManager::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  // Names a tween by slot and generation, so an entry left behind by a dead tween is recognized
  // even after its slot is reused.
  struct Entry {
    uint32_t index;
    uint32_t generation;
  };

  // Keeps freed slots out of reuse until the outermost call that may run callbacks returns,
  // so a slot being stepped is never handed to a tween a callback creates.
  struct Busy {
    // Scopes nest, for instance when a callback kills another tween during a Tick; only the
    // outermost one releases slots.
    explicit Busy(Impl& m) : m(m) { ++m.busy; }
    ~Busy() {
      if (--m.busy == 0) m.FlushFree();
    }
    Impl& m;
  };

  Engine& engine;
  // The tables, looked up once: every step checks its targets in them.
  SlotTable<SceneObject>& objects = ObjectTable();
  SlotTable<Component>& components = ComponentTable();
  // This manager's key in ManagerTable, copied into each handle it gives out.
  Id<TweenManager> self;
  std::vector<std::unique_ptr<Chunk>> chunks;
  // One past the highest slot handed out so far; sweeps over the tweens run from 1 up to here.
  uint32_t used = 1;  // slot 0 is never handed out
  // Slots in freeList can be reused at once. Those in pendingFree still hold their closures and
  // wait for the outermost Busy scope to end.
  std::vector<uint32_t> freeList, pendingFree;
  std::vector<Entry> active;  // top-level tweens in creation order (stale entries skipped)
  int busy = 0;
  // Set when active holds entries of dead or newly nested tweens; the next Tick removes them.
  bool compact = false;

  Core& C(uint32_t i) { return chunks[i >> kChunkBits]->core[i & (kChunkSize - 1)]; }
  Extra& X(uint32_t i) { return chunks[i >> kChunkBits]->extra[i & (kChunkSize - 1)]; }
  Core* Find(uint32_t i, uint32_t gen) {
    if (i == 0 || i >= used) return nullptr;
    Core& c = C(i);
    return c.state == State::Alive && c.generation == gen ? &c : nullptr;
  }
  // Tests a Core that the caller already holds. The generation matters too, since the slot alone
  // does not say whose tween it is.
  static bool Alive(const Core& c, uint32_t gen) {
    return c.state == State::Alive && c.generation == gen;
  }
  // An unset id does not count against the tween, but one that is set and no longer valid does,
  // owners included. SetTarget therefore also ties the tween's life to that target.
  bool TargetsAlive(const Core& c) const {
    return (c.object.IsNone() || objects.Valid(c.object)) &&
           (c.component.IsNone() || components.Valid(c.component)) &&
           (c.ownerObject.IsNone() || objects.Valid(c.ownerObject)) &&
           (c.ownerComponent.IsNone() || components.Valid(c.ownerComponent));
  }

  uint32_t Allocate();
  TweenId Create(Shape shape, Prop prop, uint8_t mask, float duration);
  void FlushFree();
  void Die(uint32_t i, bool fireKill);
  bool Fire(uint32_t i, uint32_t gen, std::function<void()> Extra::*slot);

  TweenValue Read(uint32_t i);
  void Write(uint32_t i, TweenValue v);
  void Begin(uint32_t i);
  void Apply(uint32_t i, int64_t loop, double frac);
  double LocalAt(uint32_t i, int64_t loop, double frac);
  void Seek(uint32_t i, double pos, bool callbacks);
  void SeekChildren(uint32_t i, double local, bool callbacks);

  void Tick(const Time& t);
  void Restart(uint32_t i, bool includeDelay);
  void Complete(uint32_t i);
  template <class Pred>
  int KillWhere(Pred pred, bool complete);
  bool Add(uint32_t seq, const TweenId& child, double at, bool prepend);
};

// Resets only the Core. The Extra is already in its default state, either from a new chunk or
// because FlushFree cleared it.
uint32_t TweenManager::Impl::Allocate() {
  uint32_t i;
  if (!freeList.empty()) {
    i = freeList.back();
    freeList.pop_back();
  } else {
    // A chunk is added when the index first reaches it: slot 1 makes chunk 0, slot 256 makes chunk
    // 1.
    i = used++;
    if ((i >> kChunkBits) >= chunks.size()) chunks.push_back(std::make_unique<Chunk>());
  }
  Core& c = C(i);
  const uint32_t gen = c.generation;
  c = Core{};
  c.generation = gen;
  c.state = State::Alive;
  return i;
}

// Each new tween is entered as a top-level one. If it is later added to a sequence, its parent
// field keeps Tick from stepping it twice.
TweenId TweenManager::Impl::Create(Shape shape, Prop prop, uint8_t mask, float duration) {
  const uint32_t i = Allocate();
  Core& c = C(i);
  c.shape = shape;
  c.prop = prop;
  c.mask = mask;
  c.duration = duration > 0 ? duration : 0;  // also NaN
  active.push_back({i, c.generation});
  return {self, i, c.generation};
}

void TweenManager::Impl::FlushFree() {
  // Clearing a closure may kill further tweens, which land in pendingFree. The batch is therefore
  // swapped out first, and the loop runs until no new ones appear.
  while (!pendingFree.empty()) {
    std::vector<uint32_t> slots;
    slots.swap(pendingFree);
    ++busy;  // a closure's destructor could reach back in
    for (uint32_t i : slots) {
      X(i) = Extra{};
      C(i).state = State::Free;
      freeList.push_back(i);
    }
    --busy;
  }
}

// The state changes before callbacks run, so a callback that kills the same tween again returns at
// once. Children die before the sequence's own onKill fires. The slot itself is only queued here,
// so callers need a Busy scope to have it released.
void TweenManager::Impl::Die(uint32_t i, bool fireKill) {
  Core& c = C(i);
  if (c.state != State::Alive) return;
  c.state = State::Dead;
  ++c.generation;  // handles read as dead from here on
  pendingFree.push_back(i);
  compact = true;
  Extra& x = X(i);
  if (c.shape == Shape::Sequence)
    for (size_t k = 0; k < x.items.size(); ++k) {
      const SeqItem& it = x.items[k];
      if (it.index && Find(it.index, it.generation)) Die(it.index, fireKill);
    }
  if (fireKill && x.onKill) {
    // Moved out first because the callback may reach this tween's Extra while it runs.
    std::function<void()> fn = std::move(x.onKill);
    x.onKill = nullptr;
    fn();
  }
}

// Runs a callback of a live tween; false when the tween did not survive it. The callback is
// moved out while it runs so that it may replace itself.
bool TweenManager::Impl::Fire(uint32_t i, uint32_t gen, std::function<void()> Extra::*slot) {
  std::function<void()>& f = X(i).*slot;
  if (f) {
    std::function<void()> fn = std::move(f);
    f = nullptr;
    fn();
    // Put back for the next loop or step, unless the callback has set a successor for itself.
    if (!f) f = std::move(fn);
  }
  return Alive(C(i), gen);
}

// ---- values ----

TweenValue TweenManager::Impl::Read(uint32_t i) {
  Core& c = C(i);
  SceneObject* o = objects.Get(c.object);
  Component* k = components.Get(c.component);
  switch (c.prop) {
    case Prop::Position: return Pack(o->position());
    case Prop::LocalPosition: return Pack(o->localPosition());
    case Prop::Anchored: return Pack(static_cast<RectTransform*>(k)->anchoredPosition);
    case Prop::Rotation: return Pack(o->rotation());
    case Prop::LocalRotation: return Pack(o->localRotation());
    case Prop::Scale: return Pack(o->localScale());
    case Prop::Tint: return Pack(c.colored->GetColor());
    case Prop::OrthoSize: return Pack(static_cast<Camera*>(k)->orthographicSize);
    case Prop::Custom: return X(i).get();
    case Prop::None: break;
  }
  return {};
}

// A full mask writes the value straight out. A partial one first merges it with the present value,
// so components outside the mask keep what other code has set this frame.
void TweenManager::Impl::Write(uint32_t i, TweenValue v) {
  Core& c = C(i);
  SceneObject* o = objects.Get(c.object);
  Component* k = components.Get(c.component);
  const uint8_t m = c.mask;
  switch (c.prop) {
    case Prop::Position:
      o->SetPosition(Unpack<Vec3>(m == 7 ? v : Merge(Pack(o->position()), v, m)));
      break;
    case Prop::LocalPosition:
      o->SetLocalPosition(Unpack<Vec3>(m == 7 ? v : Merge(Pack(o->localPosition()), v, m)));
      break;
    case Prop::Anchored: {
      Vec2& p = static_cast<RectTransform*>(k)->anchoredPosition;
      p = Unpack<Vec2>(Merge(Pack(p), v, m));
      break;
    }
    case Prop::Rotation: o->SetRotation(v.v[0]); break;
    case Prop::LocalRotation: o->SetLocalRotation(v.v[0]); break;
    case Prop::Scale:
      o->SetLocalScale(Unpack<Vec3>(m == 7 ? v : Merge(Pack(o->localScale()), v, m)));
      break;
    case Prop::Tint:
      c.colored->SetColor(Unpack<Color>(m == 15 ? v : Merge(Pack(c.colored->GetColor()), v, m)));
      break;
    case Prop::OrthoSize: static_cast<Camera*>(k)->orthographicSize = v.v[0]; break;
    case Prop::Custom: X(i).set(v); break;
    case Prop::None: break;
  }
}

// The delay is over: read the start, work out the end, lay out effects and timelines.
void TweenManager::Impl::Begin(uint32_t i) {
  Core& c = C(i);
  Extra& x = X(i);
  c.valuesRead = true;
  if (c.duration <= kEps && c.loops < 0) {
    LogWarning("A zero-length tween cannot loop forever; it plays once");
    c.loops = 1;
  }
  // Zero marks a length too short to divide by; Seek handles that case before using the inverse.
  c.inverse = c.duration > kEps ? 1.0 / c.duration : 0;
  switch (c.shape) {
    case Shape::Sequence:
      // Items may be inserted in any order, but SeekChildren needs them by time. The stable sort
      // keeps items at equal times in the order they were added.
      std::stable_sort(x.items.begin(), x.items.end(),
                       [](const SeqItem& a, const SeqItem& b) { return a.at < b.at; });
      if (c.backwards) {
        // Visit every tween once in order so each reads its start, then run from the end.
        SeekChildren(i, c.duration, false);
        // A time beyond the end makes the first real seek count as a move backwards, so that
        // callbacks placed exactly at the end are crossed too.
        x.local = c.duration + 1;
      }
      return;
    case Shape::Value:
    case Shape::Jump: {
      const TweenValue cur = Read(i);
      TweenValue target = cur;
      // Components outside the mask keep the current value at both ends. With relative set, a
      // current x of 3 and a given 2 end at 5.
      for (int k = 0; k < 4; ++k)
        if (c.mask & (1u << k)) target.v[k] = c.relative ? cur.v[k] + x.arg.v[k] : x.arg.v[k];
      c.start = c.from ? target : cur;
      c.end = c.from ? cur : target;
      // Shifts the start, not the end, so the tween finishes on the exact angle given. For 350 to
      // 10, if WrapAngle folds -340 to 20, the start becomes -10 and the turn is 20 degrees.
      const bool rotation = c.prop == Prop::Rotation || c.prop == Prop::LocalRotation;
      if (rotation && c.rotateMode == RotateMode::Shortest && !c.relative)
        c.start.v[0] = c.end.v[0] - WrapAngle(c.end.v[0] - c.start.v[0]);
      return;
    }
    case Shape::Shake: {
      c.start = c.end = Read(i);
      const int n = std::max(1, x.vibrato);
      // The two extra points are the first and the last. They stay zero, so the shake leaves from
      // the start value and returns to it.
      x.points.assign(static_cast<size_t>(n) + 2, Vec3{});
      float angle = Random::Range(0.0f, 360.0f);
      for (int k = 1; k <= n; ++k) {
        // With 10 shakes the factor falls from 1 at the first to 0.1 at the tenth.
        const float fade = x.fadeOut ? 1 - static_cast<float>(k - 1) / static_cast<float>(n) : 1;
        const float a = angle * kDeg2Rad;
        x.points[k] = Vec3{x.amount.x * std::cos(a), x.amount.y * std::sin(a),
                           x.amount.z * Random::Range(-1.0f, 1.0f)} * fade;
        // Half a turn sends the next point to the opposite side; randomness is the largest
        // deviation from that, in degrees.
        angle += 180 + Random::Range(-x.randomness, x.randomness);
      }
      return;
    }
    case Shape::Punch:
    // Both work as offsets from this one value, so the given end value plays no part.
    case Shape::Spiral: c.start = c.end = Read(i); return;
  }
}

void TweenManager::Impl::Apply(uint32_t i, int64_t loop, double frac) {
  Core& c = C(i);
  Extra& x = X(i);
  // The two reasons to run in reverse cancel out: a backwards yoyo tween plays its odd loops
  // forwards.
  const bool reversed = c.backwards != (c.loopType == LoopType::Yoyo && (loop & 1));
  const float t = static_cast<float>(reversed ? 1 - frac : frac);
  // The ease is applied after the reversal, so a reversed loop retraces the same curve. The result
  // may leave the range 0 to 1.
  const float e = c.useCurve ? x.curve.Evaluate(t) : EaseValue(c.ease, t);
  TweenValue v = c.start;
  switch (c.shape) {
    case Shape::Value:
    case Shape::Jump: {
      // Each finished loop moves an incremental tween on by its whole distance: from 0 to 10,
      // halfway through loop 2, it shows 5 + 20 = 25.
      const float steps = c.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0;
      // Blending as two products lands exactly on the end value at e = 1.
      for (int k = 0; k < 4; ++k)
        v.v[k] = c.start.v[k] * (1 - e) + c.end.v[k] * e + (c.end.v[k] - c.start.v[k]) * steps;
      if (c.shape == Shape::Jump) {
        // Each jump is one parabola, zero at both ends. With two jumps, e = 0.25 gives hop 0.5 and
        // the full height x.power, and at e = 0.5 the object touches down between them.
        const float u = std::clamp(e, 0.0f, 1.0f) * static_cast<float>(x.jumps);
        const float hop = u - std::floor(u);
        v.v[1] += x.power * 4 * hop * (1 - hop);
      }
      break;
    }
    case Shape::Punch: {
      const float w = PunchWave(e, x.vibrato, x.elasticity);
      v.v[0] += x.amount.x * w;
      v.v[1] += x.amount.y * w;
      v.v[2] += x.amount.z * w;
      break;
    }
    case Shape::Shake: {
      const Vec3 d = ShakeAt(x.points, e);
      v.v[0] += d.x;
      v.v[1] += d.y;
      v.v[2] += d.z;
      break;
    }
    case Shape::Spiral: {
      const Vec3 d = SpiralOffset(x.spiral, c.duration, e);
      v.v[0] += d.x;
      v.v[1] += d.y;
      v.v[2] += d.z;
      break;
    }
    case Shape::Sequence: return;
  }
  // Rounds to whole numbers after all offsets are added, and before the mask is applied.
  if (c.snapping)
    for (float& f : v.v) f = std::round(f);
  Write(i, v);
}

// The timeline time a sequence shows at `frac` of loop `loop`.
double TweenManager::Impl::LocalAt(uint32_t i, int64_t loop, double frac) {
  const Core& c = C(i);
  const bool reversed = c.backwards != (c.loopType == LoopType::Yoyo && (loop & 1));
  const float t = static_cast<float>(reversed ? 1 - frac : frac);
  const float e = c.useCurve ? X(i).curve.Evaluate(t) : EaseValue(c.ease, t);
  return static_cast<double>(e) * c.duration;
}

// Puts tween `i` at `pos` seconds into its timeline, firing the callbacks it passes.
void TweenManager::Impl::Seek(uint32_t i, double pos, bool callbacks) {
  Core& c = C(i);
  const uint32_t gen = c.generation;
  // With a target gone there is nothing to write to, so the tween ends without firing onKill.
  if (!TargetsAlive(c)) {
    Die(i, false);
    return;
  }
  const bool finite = c.loops >= 0;
  const double span = SpanOf(c);
  pos = std::max(0.0, pos);
  // Snaps to the exact end so that rounding does not cost one more step.
  if (finite && pos >= span - kEps) pos = span;
  c.position = pos;
  if (!c.valuesRead) {
    // Still in the delay: the position is kept, but nothing is read or written yet.
    if (pos + kEps < c.delay) return;
    Begin(i);
    if (!Alive(c, gen)) return;
    if (callbacks && !Fire(i, gen, &Extra::onStart)) return;
  }

  const double active = std::max(0.0, pos - c.delay);
  int64_t loop, done;
  double frac;
  if (c.duration <= kEps) {
    // A zero-length tween shows the end of its last loop at once and counts them all as done.
    loop = c.loops - 1;
    done = c.loops;
    frac = 1;
  } else {
    // Loop ends reached; exactly on one, the finished loop shows its end.
    done = static_cast<int64_t>((active + kEps) * c.inverse);  // not negative: truncation floors
    // With 2 s loops, 5 s gives done = 2 and into = 1, so loop 2 at frac 0.5. At exactly 4 s into
    // is 0, and loop 1 is shown at its end instead of loop 2 at its start.
    const double into = active - static_cast<double>(done) * c.duration;
    if (finite && done >= c.loops) {
      loop = c.loops - 1;
      done = c.loops;
      frac = 1;
    } else if (done > 0 && into < kEps) {
      loop = done - 1;
      frac = 1;
    } else {
      loop = done;
      frac = std::clamp(into * c.inverse, 0.0, 1.0);
    }
  }

  if (c.shape == Shape::Sequence) {
    Extra& x = X(i);
    if (x.shownLoop > loop) x.shownLoop = loop;  // rewinding
    // Play out each loop passed on the way, so every tween and callback in it gets its turn.
    while (x.shownLoop < loop) {
      SeekChildren(i, LocalAt(i, x.shownLoop, 1), callbacks);
      if (!Alive(c, gen)) return;
      ++x.shownLoop;
      if (c.loopsDone < x.shownLoop) {  // not already counted on the frame it ended
        c.loopsDone = x.shownLoop;
        if (callbacks && !Fire(i, gen, &Extra::onStepComplete)) return;
      }
      // A yoyo loop turns round where the children already are. Other loop types must first put
      // them back at the start, silently.
      if (c.loopType != LoopType::Yoyo) {
        const double startLocal = LocalAt(i, x.shownLoop, 0);
        SeekChildren(i, startLocal, false);
        if (!Alive(c, gen)) return;
        // Both values lie off the timeline, on the side the loop comes from: -1 for a loop that
        // starts at 0, startLocal + 1 for a backwards one.
        x.local = startLocal > 0 ? startLocal + 1 : -1;  // callbacks at the start fire again
      }
    }
    SeekChildren(i, LocalAt(i, loop, frac), callbacks);
    if (!Alive(c, gen)) return;
  } else {
    Apply(i, loop, frac);
  }

  // The count is updated even when callbacks are off, so after a silent seek back the loops played
  // again are reported again. For a sequence, loops counted in the catch-up above are already
  // included and do not fire twice.
  const int64_t before = c.loopsDone;
  c.loopsDone = done;
  if (callbacks) {
    if (c.hasUpdate && !Fire(i, gen, &Extra::onUpdate)) return;
    for (int64_t k = before; k < done && k < before + kMaxLoopCallbacks; ++k)
      if (!Fire(i, gen, &Extra::onStepComplete)) return;
  }
  // onComplete fires on the change to complete, not on each seek at the end. Seeking back clears
  // the flag and lets it fire again.
  const bool wasComplete = c.completed;
  c.completed = finite && done >= c.loops;
  if (c.completed && !wasComplete && callbacks) Fire(i, gen, &Extra::onComplete);
}

// Moves a sequence's timeline to `local`: its tweens in time order going forwards (each
// reads its start when reached), in reverse order going back, so the earliest one's start
// wins on a rewind.
void TweenManager::Impl::SeekChildren(uint32_t i, double local, bool callbacks) {
  Core& c = C(i);
  Extra& x = X(i);
  const uint32_t gen = c.generation;
  const double old = x.local;
  if (local == old) return;
  // Stored before any child moves, so that a nested call sees the new time. Items cannot be added
  // once a sequence has started, so references into x.items hold through the loop.
  x.local = local;
  const bool forward = local > old;
  const size_t n = x.items.size();
  for (size_t s = 0; s < n; ++s) {
    const size_t k = forward ? s : n - 1 - s;
    const SeqItem& it = x.items[k];
    if (it.index == 0) {
      if (!callbacks || !it.callback) continue;
      // One end of the range is open, so a callback fires once per pass. For one at 1.0, the step
      // from 0.98 to 1.0 fires it, and the next step, from 1.0, does not.
      const bool crossed = forward ? old < it.at - kEps && it.at - kEps <= local
                                   : local <= it.at + kEps && it.at + kEps < old;
      if (!crossed) continue;
      it.callback();
      if (!Alive(c, gen)) return;
      continue;
    }
    Core* child = Find(it.index, it.generation);
    if (!child) continue;
    // Turns sequence time into the child's own time, delay included. The clamp lets a long step
    // that jumps past the child still leave it on its end values.
    const double t = std::clamp(local - it.at, 0.0, SpanOf(*child));
    if (forward) {
      if (local + kEps < it.at) continue;  // not reached yet
      // A child already in place is skipped, but one that has not started must be sought even at
      // time 0, or its start values would not be read.
      if (child->valuesRead && t == child->position) continue;
    } else if (!child->valuesRead || t == child->position) {
      continue;
    }
    Seek(it.index, t, callbacks);
    if (!Alive(c, gen)) return;
  }
}

// ---- control ----

void TweenManager::Impl::Tick(const Time& t) {
  Busy busyScope(*this);
  // Tweens created from here on (by callbacks) wait for the next step.
  const size_t n = active.size();
  for (size_t k = 0; k < n; ++k) {
    // Copied, because a callback that creates tweens can make the vector reallocate.
    const Entry e = active[k];
    Core* c = Find(e.index, e.generation);
    // Children are moved by their sequence; stepping them here as well would double their speed.
    if (!c || c->parent) continue;
    // A paused tween is still checked, so it does not linger after its target is destroyed.
    if (c->paused) {
      if (!TargetsAlive(*c)) Die(e.index, false);
      continue;
    }
    const double dt = c->unscaled ? t.unscaledDeltaTime : t.deltaTime;
    if (c->rewinding) {
      // Back to the start values; callbacks belong to the forward run.
      const double to = std::max(static_cast<double>(c->delay), c->position - dt);
      Seek(e.index, to, false);
      if (Alive(*c, e.generation) && to <= c->delay + kEps) {
        c->rewinding = false;
        c->paused = true;
      }
      continue;
    }
    Seek(e.index, c->position + dt, true);
    // onComplete has already fired inside Seek, so onKill follows it.
    if (Alive(*c, e.generation) && c->completed) {
      if (c->autoKill)
        Die(e.index, true);
      else
        c->paused = true;  // kept on its end values for PlayBackwards
    }
  }
  if (compact) {
    compact = false;
    active.erase(std::remove_if(active.begin(), active.end(),
                                [this](const Entry& e) {
                                  const Core* c = Find(e.index, e.generation);
                                  return !c || c->parent;
                                }),
                 active.end());
  }
}

// Start values read on the first run are kept, so a restart goes back to them and not to the
// target's present state. onStart does not fire again.
void TweenManager::Impl::Restart(uint32_t i, bool includeDelay) {
  Busy busyScope(*this);
  Core& c = C(i);
  c.completed = false;
  c.paused = false;
  const double pos = includeDelay ? 0.0 : c.delay;
  // Nothing has been written yet, so resetting the timer is enough.
  if (!c.valuesRead) {
    c.position = pos;
    return;
  }
  // The loop count falls back to 0 here, silently.
  Seek(i, pos, false);
  if (c.shape == Shape::Sequence && c.state == State::Alive) {
    Extra& x = X(i);
    x.local = x.local > 0 ? x.local + 1 : -1;  // callbacks at the start fire again
  }
}

void TweenManager::Impl::Complete(uint32_t i) {
  Busy busyScope(*this);
  Core& c = C(i);
  const uint32_t gen = c.generation;
  // An endless tween has no end to seek to, so the current loop becomes its last: with 3 loops
  // done it gets 4 in total.
  if (c.loops < 0) c.loops = static_cast<int>(std::max<int64_t>(c.loopsDone + 1, 1));
  Seek(i, SpanOf(c), true);
  if (!Alive(c, gen)) return;
  // A tween that had already completed and was kept alive does not get a second onComplete.
  if (!c.completed) {
    c.completed = true;
    if (!Fire(i, gen, &Extra::onComplete)) return;
  }
  Die(i, true);
}

template <class Pred>
int TweenManager::Impl::KillWhere(Pred pred, bool complete) {
  Busy busyScope(*this);
  int count = 0;
  // Fixed before callbacks run, so tweens they place in brand-new slots are left alone.
  const uint32_t end = used;
  for (uint32_t i = 1; i < end; ++i) {
    Core& c = C(i);
    if (c.state != State::Alive || !pred(c, X(i))) continue;
    ++count;
    // Three ways to end: silently if a target is gone, by jumping to the end if that was asked
    // for, or with onKill alone. A child inside a sequence cannot be completed by itself, so it
    // takes the last way.
    if (!TargetsAlive(c))
      Die(i, false);
    else if (complete && !c.parent)
      Complete(i);
    else
      Die(i, true);
  }
  return count;
}

// Takes a child that has not started over from the top level. A refusal is logged and leaves both
// tweens as they were, so the child still plays by itself.
bool TweenManager::Impl::Add(uint32_t seq, const TweenId& child, double at, bool prepend) {
  Core& s = C(seq);
  Extra& x = X(seq);
  Core* t = child.manager == self ? Find(child.index, child.generation) : nullptr;
  const char* problem = nullptr;
  if (!child.manager.IsNone() && child.manager != self)
    problem = "the tween belongs to another engine";
  else if (s.valuesRead)
    problem = "it has already started";
  else if (s.parent)
    problem = "it is inside another sequence";
  else if (!t)
    problem = "the tween is not alive";
  else if (child.index == seq || t->parent || t->valuesRead)
    problem = "the tween is already playing or in a sequence";
  else if (t->loops < 0)
    problem = "the tween loops forever";
  if (problem) {
    LogWarning(std::string("Tween not added to the sequence: ") + problem);
    return false;
  }
  // The timeline is laid out with the child's span as it is now, so its delay and loops should be
  // set before it is added.
  const double span = SpanOf(*t);
  if (prepend) {
    // Prepending 0.5 s moves items at 0 and 1 to 0.5 and 1.5, and lengthens the sequence by 0.5.
    for (SeqItem& it : x.items) it.at += span;
    s.duration += static_cast<float>(span);
    at = 0;
  }
  t->parent = seq;
  // Has the next Tick drop the child from the top-level list.
  compact = true;
  x.items.push_back({at, child.index, child.generation, nullptr});
  x.lastStart = at;
  // A joined tween shorter than what is already there does not change the length.
  s.duration = std::max(s.duration, static_cast<float>(at + span));
  return true;
}

// Every engine has one, made when the engine is built.
namespace {
std::unique_ptr<Scheduler> MakeTweens(Engine& e) { return std::make_unique<TweenManager>(e); }
// Engine::tweens looks the manager up by this number, and its cast relies on MakeTweens building a
// TweenManager.
const int kTweensKind = RegisterSchedulerKind(SchedulerStage::Tweens, MakeTweens);
}  // namespace

TweenManager& Engine::tweens() { return static_cast<TweenManager&>(SchedulerOfKind(kTweensKind)); }

// ---- manager ----

TweenManager::TweenManager(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  impl_->self = ManagerTable().Add(this);
}

TweenManager::~TweenManager() {
  // Removed first, so that closures destroyed with the slots cannot get back in through a handle.
  ManagerTable().Remove(impl_->self);
  // Nothing fires from here: closures may refer to things already gone.
  for (uint32_t i = 1; i < impl_->used; ++i) impl_->C(i).state = State::Dead;
}

void TweenManager::Tick(const Time& time) { impl_->Tick(time); }

int TweenManager::KillAll(bool complete) {
  // Children are left out because they end together with their sequence.
  return impl_->KillWhere([](const Core& c, const Extra&) { return c.parent == 0; }, complete);
}

int TweenManager::Kill(const SceneObject* target, bool complete) {
  if (!target) return 0;
  const ObjectId id = target->id();
  return impl_->KillWhere([id](const Core& c, const Extra&) { return TargetsObject(c, id); },
                          complete);
}

int TweenManager::Kill(const Component* target, bool complete) {
  if (!target) return 0;
  const ComponentId id = target->id();
  return impl_->KillWhere([id](const Core& c, const Extra&) { return TargetsComponent(c, id); },
                          complete);
}

int TweenManager::KillById(std::string_view id, bool complete) {
  // Tweens without an id hold an empty string, so an empty search would match them all.
  if (id.empty()) return 0;
  return impl_->KillWhere([id](const Core&, const Extra& x) { return x.stringId == id; }, complete);
}

int TweenManager::KillById(int id, bool complete) {
  // The flag is needed because 0 is a valid id and also the default.
  return impl_->KillWhere(
      [id](const Core&, const Extra& x) { return x.hasIntId && x.intId == id; }, complete);
}

// Resumes and counts only paused top-level tweens; ones already running are not restarted.
int TweenManager::PlayById(std::string_view id) {
  if (id.empty()) return 0;
  int count = 0;
  for (uint32_t i = 1; i < impl_->used; ++i) {
    Core& c = impl_->C(i);
    if (c.state != State::Alive || c.parent || !c.paused || impl_->X(i).stringId != id) continue;
    c.paused = false;
    ++count;
  }
  return count;
}

// Paused, delayed and nested tweens count too, as do those that merely name the object as owner.
bool TweenManager::IsTweening(const SceneObject* target) const {
  if (!target) return false;
  for (uint32_t i = 1; i < impl_->used; ++i) {
    const Core& c = impl_->C(i);
    if (c.state == State::Alive && TargetsObject(c, target->id())) return true;
  }
  return false;
}

int TweenManager::ActiveCount() const {
  int n = 0;
  for (uint32_t i = 1; i < impl_->used; ++i) {
    const Core& c = impl_->C(i);
    n += c.state == State::Alive && c.parent == 0;
  }
  return n;
}

// ---- handles ----

namespace {

// A short-lived view of one live tween. Callbacks can end that tween, so look it up again after
// running one.
struct Access {
  TweenManager::Impl* m = nullptr;
  uint32_t i = 0;
  Core* c = nullptr;
  Extra* x = nullptr;
  explicit operator bool() const { return c != nullptr; }
};

// Comes back empty if the manager is gone, the slot has a new tenant or the tween is dead; the
// handle methods then do nothing or return a neutral value.
Access Lookup(const TweenId& id) {
  TweenManager* mgr = ManagerTable().Get(id.manager);
  if (!mgr) return {};
  TweenManager::Impl& m = mgr->impl();
  Core* c = m.Find(id.index, id.generation);
  if (!c) return {};
  return {&m, id.index, c, &m.X(id.index)};
}

bool Nested(const Access& a, const char* what) {
  if (!a.c->parent) return false;
  LogWarning(std::string("Tween inside a sequence: ") + what + " ignored (control the sequence)");
  return true;
}

}  // namespace

bool TweenHandle::IsActive() const { return static_cast<bool>(Lookup(id_)); }

// Reads the tween's own flag alone: true during the delay, and also for a child whose sequence is
// paused.
bool TweenHandle::IsPlaying() const {
  Access a = Lookup(id_);
  return a && !a.c->paused;
}

// Counts from the end of the delay and runs on across loops.
float TweenHandle::Elapsed() const {
  Access a = Lookup(id_);
  return a ? static_cast<float>(std::max(0.0, a.c->position - a.c->delay)) : 0.0f;
}

float TweenHandle::Duration(bool includeLoops) const {
  Access a = Lookup(id_);
  if (!a) return 0;
  if (!includeLoops) return a.c->duration;
  return a.c->loops < 0 ? std::numeric_limits<float>::infinity() : a.c->duration * a.c->loops;
}

float TweenHandle::Delay() const {
  Access a = Lookup(id_);
  return a ? a.c->delay : 0.0f;
}

int TweenHandle::CompletedLoops() const {
  Access a = Lookup(id_);
  return a ? static_cast<int>(a.c->loopsDone) : 0;
}

void TweenHandle::Pause() const {
  if (Access a = Lookup(id_); a && !Nested(a, "Pause")) a.c->paused = true;
}

void TweenHandle::Play() const {
  if (Access a = Lookup(id_); a && !Nested(a, "Play")) a.c->paused = false;
}

void TweenHandle::Restart(bool includeDelay) const {
  if (Access a = Lookup(id_); a && !Nested(a, "Restart")) a.m->Restart(a.i, includeDelay);
}

void TweenHandle::Complete() const {
  if (Access a = Lookup(id_); a && !Nested(a, "Complete")) a.m->Complete(a.i);
}

// A child inside a sequence is killed without being completed, because its position belongs to the
// sequence. The Busy scope releases the slot once onKill has returned.
void TweenHandle::Kill(bool complete) const {
  Access a = Lookup(id_);
  if (!a) return;
  if (complete && !a.c->parent) {
    a.m->Complete(a.i);
    return;
  }
  TweenManager::Impl::Busy busyScope(*a.m);
  a.m->Die(a.i, true);
}

bool TweenHandle::IsComplete() const {
  Access a = Lookup(id_);
  return a && a.c->completed;
}

// Has no effect before the tween has started, as there are no start values to return to. Clearing
// completed lets onComplete fire again on a later forward run.
void TweenHandle::PlayBackwards() const {
  Access a = Lookup(id_);
  if (!a || Nested(a, "PlayBackwards") || !a.c->valuesRead) return;
  a.c->rewinding = true;
  a.c->paused = false;
  a.c->completed = false;
}

void TweenHandle::PlayForward() const {
  Access a = Lookup(id_);
  if (!a || Nested(a, "PlayForward")) return;
  a.c->rewinding = false;
  // A completed tween is already at its end and stays paused.
  if (!a.c->completed) a.c->paused = false;
}

void TweenHandle::DoSetAutoKill(bool autoKill) const {
  if (Access a = Lookup(id_)) a.c->autoKill = autoKill;
}

// The comparison also turns NaN into 0.
void TweenHandle::DoSetDelay(float seconds) const {
  if (Access a = Lookup(id_)) a.c->delay = seconds > 0 ? seconds : 0;
}

void TweenHandle::DoSetEase(Ease ease) const {
  if (Access a = Lookup(id_)) {
    a.c->ease = ease;
    a.c->useCurve = false;
  }
}

void TweenHandle::DoSetEase(std::string_view name) const {
  if (Access a = Lookup(id_)) {
    // The ease and the curve replace each other: the last one set wins.
    a.c->ease = ParseEase(name);
    a.c->useCurve = false;
  }
}

void TweenHandle::DoSetEase(const AnimationCurve& curve) const {
  Access a = Lookup(id_);
  if (!a) return;
  if (curve.empty()) {
    LogWarning("Empty easing curve ignored");
    return;
  }
  a.x->curve = curve;
  a.c->useCurve = true;
}

void TweenHandle::DoSetLoops(int count, LoopType type) const {
  if (Access a = Lookup(id_)) {
    // Negative counts mean forever and 0 is raised to 1.
    a.c->loops = count < 0 ? -1 : std::max(1, count);
    a.c->loopType = type;
  }
}

void TweenHandle::DoSetRelative(bool relative) const {
  // Begin reads this flag, and the one set by DoFrom, once; changing either after the start has no
  // effect on the end values.
  if (Access a = Lookup(id_)) a.c->relative = relative;
}
void TweenHandle::DoFrom(bool from) const {
  if (Access a = Lookup(id_)) a.c->from = from;
}
void TweenHandle::DoSetBackwards(bool backwards) const {
  if (Access a = Lookup(id_)) a.c->backwards = backwards;
}
void TweenHandle::DoSetUnscaledTime(bool unscaled) const {
  if (Access a = Lookup(id_)) a.c->unscaled = unscaled;
}
void TweenHandle::DoSetSnapping(bool snapping) const {
  if (Access a = Lookup(id_)) a.c->snapping = snapping;
}
void TweenHandle::DoSetId(std::string id) const {
  if (Access a = Lookup(id_)) a.x->stringId = std::move(id);
}
void TweenHandle::DoSetId(int id) const {
  if (Access a = Lookup(id_)) {
    a.x->intId = id;
    a.x->hasIntId = true;
  }
}
void TweenHandle::DoSetTarget(const SceneObject* object) const {
  // Passing null clears the owner. Otherwise the tween can be killed through it and ends when it
  // is destroyed.
  if (Access a = Lookup(id_)) a.c->ownerObject = object ? object->id() : ObjectId{};
}
void TweenHandle::DoSetTarget(const Component* component) const {
  if (Access a = Lookup(id_)) a.c->ownerComponent = component ? component->id() : ComponentId{};
}
void TweenHandle::DoOnStart(std::function<void()> fn) const {
  if (Access a = Lookup(id_)) a.x->onStart = std::move(fn);
}
void TweenHandle::DoOnUpdate(std::function<void()> fn) const {
  if (Access a = Lookup(id_)) {
    a.c->hasUpdate = static_cast<bool>(fn);
    a.x->onUpdate = std::move(fn);
  }
}
void TweenHandle::DoOnStepComplete(std::function<void()> fn) const {
  if (Access a = Lookup(id_)) a.x->onStepComplete = std::move(fn);
}
void TweenHandle::DoOnComplete(std::function<void()> fn) const {
  if (Access a = Lookup(id_)) a.x->onComplete = std::move(fn);
}
void TweenHandle::DoOnKill(std::function<void()> fn) const {
  if (Access a = Lookup(id_)) a.x->onKill = std::move(fn);
}

// ---- sequences ----

namespace {

// With building set, a started or nested sequence is refused here. Callers that go on to Add pass
// false, because Add makes the same checks and logs its own reason.
Access SequenceAccess(const TweenId& id, bool building) {
  Access a = Lookup(id);
  if (!a || a.c->shape != Shape::Sequence) return {};
  if (building && (a.c->valuesRead || a.c->parent)) {
    LogWarning("Sequence already started or nested; not changed");
    return {};
  }
  return a;
}

}  // namespace

// Places the tween at the present end: after a 1 s tween, a 2 s one is put at 1 and the length
// becomes 3.
SequenceRef SequenceRef::Append(const TweenRef& tween) const {
  if (Access a = SequenceAccess(id_, false)) a.m->Add(a.i, tween.id(), a.c->duration, false);
  return *this;
}

// Starts together with the tween added last, wherever that one was placed.
SequenceRef SequenceRef::Join(const TweenRef& tween) const {
  if (Access a = SequenceAccess(id_, false)) a.m->Add(a.i, tween.id(), a.x->lastStart, false);
  return *this;
}

SequenceRef SequenceRef::Insert(float atTime, const TweenRef& tween) const {
  if (Access a = SequenceAccess(id_, false))
    a.m->Add(a.i, tween.id(), std::max(0.0f, atTime), false);
  return *this;
}

SequenceRef SequenceRef::Prepend(const TweenRef& tween) const {
  if (Access a = SequenceAccess(id_, false)) a.m->Add(a.i, tween.id(), 0, true);
  return *this;
}

SequenceRef SequenceRef::AppendInterval(float seconds) const {
  // An interval is just extra length with no item, which pushes the next Append later.
  if (Access a = SequenceAccess(id_, true)) a.c->duration += std::max(0.0f, seconds);
  return *this;
}

SequenceRef SequenceRef::PrependInterval(float seconds) const {
  if (Access a = SequenceAccess(id_, true)) {
    const float s = std::max(0.0f, seconds);
    for (SeqItem& it : a.x->items) it.at += s;
    // Moved along with the items, so a following Join still lines up with the tween added last.
    a.x->lastStart += s;
    a.c->duration += s;
  }
  return *this;
}

SequenceRef SequenceRef::AppendCallback(std::function<void()> fn) const {
  // Takes no time itself: a tween appended next starts at the same moment.
  if (Access a = SequenceAccess(id_, true))
    a.x->items.push_back({a.c->duration, 0, 0, std::move(fn)});
  return *this;
}

SequenceRef SequenceRef::InsertCallback(float atTime, std::function<void()> fn) const {
  if (Access a = SequenceAccess(id_, true)) {
    const float at = std::max(0.0f, atTime);
    a.x->items.push_back({at, 0, 0, std::move(fn)});
    // Lengthens the timeline if needed, as a callback beyond its end would not be reached.
    a.c->duration = std::max(a.c->duration, at);
  }
  return *this;
}

// ---- entry points ----

namespace {

// The engine is found through the object's scene, so an object outside a scene is refused. Callers
// then return an empty ref.
TweenManager::Impl* ManagerOf(const SceneObject* o) {
  if (!o || o->destroyed() || !o->scene()) {
    LogWarning("Tween on a missing or destroyed object ignored");
    return nullptr;
  }
  return &o->engine().tweens().impl();
}

TweenManager::Impl* ManagerOf(const Component* k) {
  if (!k || k->destroyed() || !k->gameObject()) {
    LogWarning("Tween on a missing or destroyed component ignored");
    return nullptr;
  }
  return ManagerOf(k->gameObject());
}

// Sequences and custom tweens have no object to find an engine through, so they use the current
// one.
TweenManager::Impl* CurrentManager() {
  Engine* e = Engine::Current();
  if (!e) {
    LogWarning("Tween created with no engine running ignored");
    return nullptr;
  }
  return &e->tweens().impl();
}

// Records the goal only; the target's value is not read until Begin.
TweenRef ObjectTween(const SceneObject* o, Shape shape, Prop prop, uint8_t mask, TweenValue arg,
                     float duration) {
  TweenManager::Impl* m = ManagerOf(o);
  if (!m) return {};
  const TweenId id = m->Create(shape, prop, mask, duration);
  Core& c = m->C(id.index);
  c.object = o->id();
  m->X(id.index).arg = arg;
  return TweenRef(id);
}

TweenRef ComponentTween(const Component* k, Prop prop, uint8_t mask, TweenValue arg,
                        float duration) {
  TweenManager::Impl* m = ManagerOf(k);
  if (!m) return {};
  const TweenId id = m->Create(Shape::Value, prop, mask, duration);
  Core& c = m->C(id.index);
  c.component = k->id();
  m->X(id.index).arg = arg;
  return TweenRef(id);
}

TweenRef RotateTween(const SceneObject* o, Prop prop, float degrees, float duration,
                     RotateMode mode) {
  TweenRef t = ObjectTween(o, Shape::Value, prop, 1, Pack(degrees), duration);
  if (Access a = Lookup(t.id())) {
    a.c->rotateMode = mode;
    // Relative mode makes Begin add the degrees to the current angle, with no shortest-way
    // correction, so a turn of 720 stays two full turns.
    a.c->relative = mode == RotateMode::Relative;
  }
  return t;
}

TweenRef Effect(const SceneObject* o, Shape shape, Prop prop, uint8_t mask, float duration,
                Vec3 amount, int vibrato) {
  TweenRef t = ObjectTween(o, shape, prop, mask, {}, duration);
  if (Access a = Lookup(t.id())) {
    a.x->amount = amount;
    a.x->vibrato = vibrato;
  }
  return t;
}

TweenRef Shake(const SceneObject* o, Prop prop, uint8_t mask, float duration, const ShakeDef& d) {
  TweenRef t = Effect(o, Shape::Shake, prop, mask, duration, d.strength, d.vibrato);
  if (Access a = Lookup(t.id())) {
    a.x->randomness = d.randomness;
    a.x->fadeOut = d.fadeOut;
    a.c->snapping = d.snapping;
  }
  return t;
}

TweenRef JumpTween(const SceneObject* o, Prop prop, Vec3 to, float power, int jumps,
                   float duration, bool snapping) {
  TweenRef t = ObjectTween(o, Shape::Jump, prop, 7, Pack(to), duration);
  if (Access a = Lookup(t.id())) {
    a.x->power = power;
    a.x->jumps = std::max(1, jumps);
    a.c->snapping = snapping;
  }
  return t;
}

}  // namespace

TweenRef Tweens::Move(const SceneObject* o, Vec3 to, float d) {
  return ObjectTween(o, Shape::Value, Prop::Position, 7, Pack(to), d);
}
TweenRef Tweens::MoveX(const SceneObject* o, float to, float d) {
  // The zeros are placeholders: mask 1 keeps y and z out of both the calculation and the write.
  return ObjectTween(o, Shape::Value, Prop::Position, 1, Pack(Vec3{to, 0, 0}), d);
}
TweenRef Tweens::MoveY(const SceneObject* o, float to, float d) {
  return ObjectTween(o, Shape::Value, Prop::Position, 2, Pack(Vec3{0, to, 0}), d);
}
TweenRef Tweens::MoveLocal(const SceneObject* o, Vec3 to, float d) {
  return ObjectTween(o, Shape::Value, Prop::LocalPosition, 7, Pack(to), d);
}
TweenRef Tweens::MoveLocalX(const SceneObject* o, float to, float d) {
  return ObjectTween(o, Shape::Value, Prop::LocalPosition, 1, Pack(Vec3{to, 0, 0}), d);
}
TweenRef Tweens::MoveLocalY(const SceneObject* o, float to, float d) {
  return ObjectTween(o, Shape::Value, Prop::LocalPosition, 2, Pack(Vec3{0, to, 0}), d);
}
TweenRef Tweens::MoveAnchored(const RectTransform* rt, Vec2 to, float d) {
  return ComponentTween(rt, Prop::Anchored, 3, Pack(to), d);
}
TweenRef Tweens::MoveAnchoredX(const RectTransform* rt, float to, float d) {
  return ComponentTween(rt, Prop::Anchored, 1, Pack(Vec2{to, 0}), d);
}
TweenRef Tweens::MoveAnchoredY(const RectTransform* rt, float to, float d) {
  return ComponentTween(rt, Prop::Anchored, 2, Pack(Vec2{0, to}), d);
}

TweenRef Tweens::Rotate(const SceneObject* o, float degrees, float d, RotateMode mode) {
  return RotateTween(o, Prop::Rotation, degrees, d, mode);
}
TweenRef Tweens::RotateLocal(const SceneObject* o, float degrees, float d, RotateMode mode) {
  return RotateTween(o, Prop::LocalRotation, degrees, d, mode);
}

TweenRef Tweens::Scale(const SceneObject* o, float uniform, float d) {
  return ObjectTween(o, Shape::Value, Prop::Scale, 7, Pack(Vec3{uniform, uniform, uniform}), d);
}
TweenRef Tweens::Scale(const SceneObject* o, Vec3 to, float d) {
  return ObjectTween(o, Shape::Value, Prop::Scale, 7, Pack(to), d);
}
TweenRef Tweens::ScaleX(const SceneObject* o, float to, float d) {
  return ObjectTween(o, Shape::Value, Prop::Scale, 1, Pack(Vec3{to, 0, 0}), d);
}
TweenRef Tweens::ScaleY(const SceneObject* o, float to, float d) {
  return ObjectTween(o, Shape::Value, Prop::Scale, 2, Pack(Vec3{0, to, 0}), d);
}

TweenRef Tweens::TintImpl(const Component* c, Colored* colored, Color to, float d,
                          bool alphaOnly) {
  TweenRef t = ComponentTween(c, Prop::Tint, alphaOnly ? 8 : 15, Pack(to), d);
  // The component's id guards this pointer, as Seek checks that the component is live before the
  // pointer is used.
  if (Access a = Lookup(t.id())) a.c->colored = colored;
  return t;
}

TweenRef Tweens::OrthoSize(const Camera* camera, float size, float d) {
  return ComponentTween(camera, Prop::OrthoSize, 1, Pack(size), d);
}

TweenRef detail::CreateCustom(std::function<TweenValue()> get,
                              std::function<void(const TweenValue&)> set, TweenValue end, int dims,
                              float duration) {
  TweenManager::Impl* m = CurrentManager();
  if (!m) return {};
  const TweenId id = m->Create(Shape::Value, Prop::Custom,
                               static_cast<uint8_t>((1u << dims) - 1), duration);
  Extra& x = m->X(id.index);
  x.arg = end;
  x.get = std::move(get);
  x.set = std::move(set);
  // No target is recorded, so the tween does not end with whatever its closures refer to unless
  // SetTarget ties it to an owner.
  return TweenRef(id);
}

TweenRef Tweens::PunchPosition(const SceneObject* o, Vec3 punch, float d, int vibrato,
                               float elasticity) {
  TweenRef t = Effect(o, Shape::Punch, Prop::LocalPosition, 7, d, punch, vibrato);
  // At 0 the punch does not swing past the start at all; at 1 it swings equally far both ways.
  if (Access a = Lookup(t.id())) a.x->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  return t;
}
TweenRef Tweens::PunchScale(const SceneObject* o, Vec3 punch, float d, int vibrato,
                            float elasticity) {
  TweenRef t = Effect(o, Shape::Punch, Prop::Scale, 7, d, punch, vibrato);
  if (Access a = Lookup(t.id())) a.x->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  return t;
}
TweenRef Tweens::PunchRotation(const SceneObject* o, float degrees, float d, int vibrato,
                               float elasticity) {
  // An angle is a single number kept in v[0], so the degrees travel in the x part of the amount.
  TweenRef t = Effect(o, Shape::Punch, Prop::LocalRotation, 1, d, {degrees, 0, 0}, vibrato);
  if (Access a = Lookup(t.id())) a.x->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  return t;
}

TweenRef Tweens::ShakePosition(const SceneObject* o, float d, const ShakeDef& def) {
  return Shake(o, Prop::LocalPosition, 7, d, def);
}
TweenRef Tweens::ShakePosition(const SceneObject* o, float d, float strength, int vibrato,
                               float randomness, bool snapping, bool fadeOut) {
  return Shake(o, Prop::LocalPosition, 7, d,
               {{strength, strength, 0}, vibrato, randomness, fadeOut, snapping});
}
TweenRef Tweens::ShakeScale(const SceneObject* o, float d, const ShakeDef& def) {
  return Shake(o, Prop::Scale, 7, d, def);
}
TweenRef Tweens::ShakeScale(const SceneObject* o, float d, float strength, int vibrato,
                            float randomness, bool fadeOut) {
  return Shake(o, Prop::Scale, 7, d,
               {{strength, strength, 0}, vibrato, randomness, fadeOut, false});
}
TweenRef Tweens::ShakeRotation(const SceneObject* o, float d, float degrees, int vibrato,
                               float randomness, bool fadeOut) {
  return Shake(o, Prop::LocalRotation, 1, d,
               {{degrees, 0, 0}, vibrato, randomness, fadeOut, false});
}

TweenRef Tweens::Jump(const SceneObject* o, Vec3 to, float power, int jumps, float d,
                      bool snapping) {
  return JumpTween(o, Prop::Position, to, power, jumps, d, snapping);
}
TweenRef Tweens::JumpLocal(const SceneObject* o, Vec3 to, float power, int jumps, float d,
                           bool snapping) {
  return JumpTween(o, Prop::LocalPosition, to, power, jumps, d, snapping);
}

TweenRef Tweens::Spiral(const SceneObject* o, float d, const SpiralDef& def) {
  TweenRef t = ObjectTween(o, Shape::Spiral, Prop::LocalPosition, 7, {}, d);
  if (Access a = Lookup(t.id())) {
    a.x->spiral = def;
    a.c->snapping = def.snapping;
  }
  return t;
}

SequenceRef Tweens::Sequence() {
  TweenManager::Impl* m = CurrentManager();
  if (!m) return {};
  // Starts with no length; adding tweens, intervals and callbacks makes it grow.
  const TweenId id = m->Create(Shape::Sequence, Prop::None, 0, 0);
  m->C(id.index).ease = Ease::Linear;  // the timeline itself runs evenly
  return SequenceRef(id);
}

int Tweens::Kill(const SceneObject* target, bool complete) {
  if (!target || !target->scene()) return 0;
  // Goes through the target's own engine, whereas the calls by id below use the current one.
  return target->engine().tweens().Kill(target, complete);
}

int Tweens::Kill(const Component* target, bool complete) {
  if (!target || !target->gameObject() || !target->gameObject()->scene()) return 0;
  return target->engine().tweens().Kill(target, complete);
}

int Tweens::KillById(std::string_view id, bool complete) {
  Engine* e = Engine::Current();
  return e ? e->tweens().KillById(id, complete) : 0;
}

int Tweens::PlayById(std::string_view id) {
  Engine* e = Engine::Current();
  return e ? e->tweens().PlayById(id) : 0;
}

int Tweens::KillById(int id, bool complete) {
  Engine* e = Engine::Current();
  return e ? e->tweens().KillById(id, complete) : 0;
}

int Tweens::KillAll(bool complete) {
  Engine* e = Engine::Current();
  return e ? e->tweens().KillAll(complete) : 0;
}

bool Tweens::IsTweening(const SceneObject* target) {
  return target && target->scene() && target->engine().tweens().IsTweening(target);
}

}  // namespace pr
