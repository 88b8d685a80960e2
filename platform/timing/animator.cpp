/*
 * Plays keyed clips as a small state machine and writes the sampled values to scene objects.
 * LateUpdate calls Step, which settles the scene data through Build, lets TryTransitions pick a
 * state, moves clip time and fires events in Advance, then writes the tracks in Apply. The
 * parameter setters only change params_, which Holds reads on the next step, while Play switches
 * and applies at once. Enter resets clip time, event mark and cached targets together, so every
 * state change goes through it. The registrations at the end give the scene data its field and op
 * names.
 */
#include "platform/timing/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/data/asset_fields.h"
#include "platform/render/colored.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"

namespace pr {

// `out` is written only after the name parses, so a failed read leaves it as it was.
bool FieldCodec<AnimEase>::Read(const Data& in, AnimEase& out, ReadContext& ctx) {
  if (!in.isString()) return ctx.Error(std::string("expected an easing name, got ") + in.Describe());
  Ease e = Ease::Linear;
  if (!TryParseEase(in.string(), e)) return ctx.Error("unknown easing \"" + in.string() + "\"");
  out.value = e;
  return true;
}

namespace {

bool IsAnyState(const std::string& from) { return from.empty() || from == "*"; }

// Decides whether a track reads `value` or a curve; the three others need a vector or a colour
// from their keys.
bool SingleValued(AnimProperty p) {
  return p != AnimProperty::Position && p != AnimProperty::Scale && p != AnimProperty::Color;
}

// The keys around `time`: the segment's two keys and the eased progress between them.
struct Sample {
  const Animator::Key* a;
  const Animator::Key* b;
  // 0 when `a` and `b` are the same key, so blending gives that key's value unchanged.
  float t;
};
// Needs at least one key, sorted by time. With keys at 0, 0.5 and 1 and time 0.75, `hi` stops at
// 2, the segment is 0.5 to 1 and s is 0.5 before easing. The negated test also sends a NaN time to
// the first key.
Sample SampleKeys(const std::vector<Animator::Key>& keys, float time) {
  if (keys.size() == 1 || !(time > keys.front().time)) return {&keys.front(), &keys.front(), 0};
  if (time >= keys.back().time) return {&keys.back(), &keys.back(), 0};
  // Passes over keys at exactly `time`, so of two keys sharing a time the later one starts the
  // segment. That makes a jump in value possible.
  size_t hi = 1;
  while (hi < keys.size() - 1 && keys[hi].time <= time) ++hi;
  const Animator::Key& a = keys[hi - 1];
  const Animator::Key& b = keys[hi];
  const float span = b.time - a.time;
  // Guards the division should both keys share a time.
  const float s = span > 0 ? (time - a.time) / span : 1;
  return {&a, &b, EaseValue(b.ease.value, s)};
}

}  // namespace

// The key carries a prefix such as "state:" or "param:", so a state and a parameter of the same
// name each get their own warning. Build and Play share the "state:" keys, so a missing state is
// logged once whichever meets it first.
void Animator::WarnOnce(const std::string& key, const std::string& message) {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  const SceneObject* o = gameObject();
  LogWarning("[Animator] " + (o ? o->Path() : std::string("?")) + ": " + message);
}

// Settles the parameter table and the clips' lengths from the scene data, checks the names
// the data uses and enters the default state. Runs once, at the first need.
void Animator::Build() {
  // Later edits to the parameter list are not picked up, since this returns at once after the
  // first run.
  if (built_) return;
  built_ = true;
  params_.clear();
  for (const Parameter& p : parameters) {
    // The first declaration of a name wins; later ones are logged and dropped.
    if (std::any_of(params_.begin(), params_.end(),
                    [&](const ParamValue& v) { return v.name == p.name; })) {
      WarnOnce("dup:" + p.name, "parameter \"" + p.name + "\" is declared twice");
      continue;
    }
    // A trigger matches none of the cases below, so it keeps `b` false.
    ParamValue v{p.name, p.type, 0, 0, false};
    if (p.type == AnimParameterType::Float) v.f = p.value;
    // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (p.type == AnimParameterType::Int) v.i = static_cast<int>(std::lround(p.value));
    if (p.type == AnimParameterType::Bool) v.b = p.value != 0;
    params_.push_back(std::move(v));
  }
  for (State& s : states) {
    for (Track& tr : s.tracks) {
      // SampleKeys and Length rely on this order. The sort is stable so keys at the same time stay
      // as written, which decides the value on each side of a jump.
      std::stable_sort(tr.keys.begin(), tr.keys.end(),
                       [](const Key& a, const Key& b) { return a.time < b.time; });
      // Apply ignores such a curve and uses the track's keys, if it has some.
      if (!tr.curve.empty() && !SingleValued(tr.property))
        WarnOnce("curve:" + s.name, "state \"" + s.name +
                                        "\": a curve drives single-valued properties only");
    }
    // Events at the same time run in the order they were written.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    if (!s.next.empty() && FindState(s.next) < 0)
      WarnOnce("state:" + s.next, "no state \"" + s.next + "\"");
  }
  // Runs parallel to `states`, both indexed by current_, so the state list must keep its size and
  // order from here on. It is filled after the sort because Length reads the last key as the
  // latest.
  lengths_.clear();
  for (const State& s : states) lengths_.push_back(Length(s));
  for (const Transition& t : transitions) {
    if (!IsAnyState(t.from) && FindState(t.from) < 0)
      WarnOnce("state:" + t.from, "no state \"" + t.from + "\"");
    if (FindState(t.to) < 0) WarnOnce("state:" + t.to, "no state \"" + t.to + "\"");
    // Called only for the warning on a missing or mistyped parameter; the result is not needed
    // here.
    if (!t.trigger.empty()) FindParam(t.trigger, AnimParameterType::Trigger, "transition");
    for (const Condition& c : t.conditions) FindParam(c.parameter, "transition");
  }
  // current_ stays -1, which makes Step and Apply return early.
  if (states.empty()) return;
  int start = defaultState.empty() ? 0 : FindState(defaultState);
  if (start < 0) {
    WarnOnce("state:" + defaultState, "no state \"" + defaultState + "\"");
    start = 0;
  }
  Enter(start);
}

float Animator::Length(const State& s) const {
  if (s.length > 0) return s.length;
  float end = 0;
  for (const Track& tr : s.tracks) {
    if (!tr.keys.empty()) end = std::max(end, tr.keys.back().time);
    if (!tr.curve.empty()) end = std::max(end, tr.curve.keys().back().time);
  }
  for (const Event& e : s.events) end = std::max(end, e.time);
  return end;
}

// The pointer points into params_, which is filled only in Build, so callers must run Build first.
Animator::ParamValue* Animator::FindParam(const std::string& name, const char* use) {
  for (ParamValue& p : params_)
    if (p.name == name) return &p;
  WarnOnce("param:" + name, std::string(use) + ": no parameter \"" + name + "\"");
  return nullptr;
}

// A parameter of another type counts as missing, so a setter cannot write a field that the
// parameter's type does not use.
Animator::ParamValue* Animator::FindParam(const std::string& name, AnimParameterType type,
                                          const char* use) {
  ParamValue* p = FindParam(name, use);
  if (p && p->type != type) {
    WarnOnce("type:" + name, std::string(use) + ": parameter \"" + name + "\" is of another type");
    return nullptr;
  }
  return p;
}

// Takes the first state of that name; callers test for a negative result.
int Animator::FindState(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Only raises the flag. The state changes when TryTransitions next runs and a transition that
// waits on it holds.
void Animator::SetTrigger(const std::string& name) {
  Build();
  if (ParamValue* p = FindParam(name, AnimParameterType::Trigger, "SetTrigger")) p->b = true;
}

// Takes back a trigger that no transition has consumed yet.
void Animator::ResetTrigger(const std::string& name) {
  Build();
  if (ParamValue* p = FindParam(name, AnimParameterType::Trigger, "ResetTrigger")) p->b = false;
}

void Animator::SetInteger(const std::string& name, int value) {
  Build();
  if (ParamValue* p = FindParam(name, AnimParameterType::Int, "SetInteger")) p->i = value;
}

void Animator::SetFloat(const std::string& name, float value) {
  Build();
  if (ParamValue* p = FindParam(name, AnimParameterType::Float, "SetFloat")) p->f = value;
}

void Animator::SetBool(const std::string& name, bool value) {
  Build();
  if (ParamValue* p = FindParam(name, AnimParameterType::Bool, "SetBool")) p->b = value;
}

// Not const, because the first call may have to build the table and a missing name is recorded as
// warned.
float Animator::GetFloat(const std::string& name) {
  Build();
  ParamValue* p = FindParam(name, AnimParameterType::Float, "GetFloat");
  return p ? p->f : 0;
}

int Animator::GetInteger(const std::string& name) {
  Build();
  ParamValue* p = FindParam(name, AnimParameterType::Int, "GetInteger");
  return p ? p->i : 0;
}

bool Animator::GetBool(const std::string& name) {
  Build();
  ParamValue* p = FindParam(name, AnimParameterType::Bool, "GetBool");
  return p && p->b;
}

// Searches without FindParam so that asking about an unknown name logs nothing.
bool Animator::HasParameter(const std::string& name) {
  Build();
  return std::any_of(params_.begin(), params_.end(),
                     [&](const ParamValue& p) { return p.name == name; });
}

// Ignores transitions and exit times and consumes no triggers. Naming the current state restarts
// it. As the first call on an animator it makes Build enter the default state, but nothing of that
// state is applied before the switch.
void Animator::Play(const std::string& stateName) {
  Build();
  const int s = FindState(stateName);
  if (s < 0) {
    WarnOnce("state:" + stateName, "Play: no state \"" + stateName + "\"");
    return;
  }
  Enter(s);
  Apply();
}

std::string Animator::currentStateName() const {
  return current_ >= 0 && current_ < static_cast<int>(states.size()) ? states[current_].name : "";
}

// Needs a valid index. The event mark starts at -1, below 0, so that an event at time 0 passes the
// `e.time > from` test. Fresh targets_ entries make TargetOf look the objects up again. Nothing is
// written to the scene until Apply.
void Animator::Enter(int state) {
  current_ = state;
  time_ = 0;
  eventTime_ = -1;
  ended_ = false;
  targets_.assign(states[state].tracks.size(), Target{});
}

// A condition on a parameter of the wrong kind, or an unknown one, never holds.
bool Animator::Holds(const Transition& t, int to) const {
  // A transition to an unknown state is skipped, so later ones in the list still get their turn.
  if (to < 0) return false;
  if (IsAnyState(t.from)) {
    // Without this, an any-state transition on a bool that stays true would re-enter its state on
    // each step and hold the clip at its start. A trigger is used up by firing, so it may restart
    // the state, whether given as `trigger` or as a condition.
    if (to == current_ && t.trigger.empty() &&
        std::none_of(t.conditions.begin(), t.conditions.end(), [&](const Condition& c) {
          for (const ParamValue& p : params_)
            if (p.name == c.parameter) return p.type == AnimParameterType::Trigger;
          return false;
        }))
      return false;
  } else if (t.from != states[current_].name) {
    return false;
  }
  // With length 2 and exitTime 0.75 this waits until time_ reaches 1.5. In a loop time_ is the
  // position within the current cycle. A once clip that has ended passes whatever the fraction,
  // and a zero-length clip never waits.
  if (t.exitTime >= 0) {
    const float length = lengths_[current_];
    if (length > 0 && time_ < t.exitTime * length && !ended_) return false;
  }
  // Looks up without logging, since Build has already reported unknown names.
  auto find = [&](const std::string& name) -> const ParamValue* {
    for (const ParamValue& p : params_)
      if (p.name == name) return &p;
    return nullptr;
  };
  if (!t.trigger.empty()) {
    const ParamValue* p = find(t.trigger);
    if (!p || p->type != AnimParameterType::Trigger || !p->b) return false;
  }
  for (const Condition& c : t.conditions) {
    const ParamValue* p = find(c.parameter);
    if (!p) return false;
    // Brings each type to one float so every mode works on it: a set bool or trigger is 1, an
    // unset one 0. A true bool therefore satisfies Equals with threshold 1.
    const float v = p->type == AnimParameterType::Float ? p->f
                    : p->type == AnimParameterType::Int ? static_cast<float>(p->i)
                                                        : (p->b ? 1.0f : 0.0f);
    bool ok = false;
    switch (c.mode) {
      // If and IfNot ignore the threshold.
      case AnimConditionMode::If: ok = v != 0; break;
      case AnimConditionMode::IfNot: ok = v == 0; break;
      case AnimConditionMode::Greater: ok = v > c.threshold; break;
      case AnimConditionMode::Less: ok = v < c.threshold; break;
      case AnimConditionMode::Equals: ok = v == c.threshold; break;
      case AnimConditionMode::NotEqual: ok = v != c.threshold; break;
    }
    if (!ok) return false;
  }
  // A transition with neither trigger nor conditions gets here too, so it fires as soon as its
  // `from` and exit time allow.
  return true;
}

// List order is priority: the first transition that holds wins, and the return after Enter leaves
// the rest for the next step.
void Animator::TryTransitions() {
  for (const Transition& t : transitions) {
    const int to = FindState(t.to);
    if (!Holds(t, to)) continue;
    // The triggers the transition waited on are used up.
    for (ParamValue& p : params_) {
      // Only triggers are cleared; bools and numbers keep their values, and so do triggers this
      // transition does not name.
      if (p.type != AnimParameterType::Trigger) continue;
      bool used = p.name == t.trigger;
      for (const Condition& c : t.conditions) used = used || c.parameter == p.name;
      if (used) p.b = false;
    }
    Enter(to);
    return;
  }
}

// The state's own speed is multiplied in by Step: a frame of 0.02 s at speed 2 in a state of speed
// 0.5 advances the clip by 0.02.
void Animator::LateUpdate() { Step(engine().time().deltaTime * speed); }

// Transitions come first, so a state entered here already advances by this step at its own speed.
// Apply comes last, so it writes the values for the new clip time.
void Animator::Step(float dt) {
  Build();
  if (current_ < 0) return;
  TryTransitions();
  Advance(dt * states[current_].speed);
  Apply();
}

// Events between the last run time (exclusive) and `to` (inclusive); an event at 0 runs on
// the clip's first step.
void Animator::FireEvents(const State& s, float from, float to) {
  // Remembered to notice a switch made by an action. As the next range starts where this one
  // ended, an event at exactly `to` is not run again by it.
  const int state = current_;
  for (const Event& e : s.events) {
    if (e.time > from && e.time <= to) {
      e.action.Invoke();
      // An event may switch state or destroy this object: stop here if so.
      if (current_ != state || destroyed()) return;
    }
  }
}

void Animator::Advance(float dt) {
  // A negative, NaN or infinite step is ignored, so a negative speed holds the clip rather than
  // playing it backwards. An ended clip stays at its end while Apply goes on writing its last
  // frame.
  if (ended_ || !(dt >= 0) || !std::isfinite(dt)) return;
  const State& s = states[current_];
  const int state = current_;
  const float length = lengths_[current_];
  float t = time_ + dt;
  if (s.loop && length > 0) {
    // Whole cycles within one step are rare (a long frame, a high speed); cap them.
    for (int cycles = 0; t >= length && cycles < 4; ++cycles) {
      // With length 1, time_ 0.9 and a step of 0.3, t is 1.2: the events up to 1 run here, then
      // those from the start up to 0.2 run below.
      FireEvents(s, eventTime_, length);
      if (current_ != state || destroyed()) return;
      t -= length;
      // Back below 0, so that events at time 0 run again in the new cycle.
      eventTime_ = -1;
    }
    // Drops the cycles beyond the cap together with their events: with length 1 and t at 6.5, four
    // cycles leave 2.5, which becomes 0.5.
    if (t >= length) t = std::fmod(t, length);
    time_ = t;
    FireEvents(s, eventTime_, t);
    // If an action switched state, Enter has already reset the mark for the new clip and it must
    // not be overwritten.
    if (current_ == state) eventTime_ = t;
    return;
  }
  if (t >= length) {
    // Set to exactly the length, so Apply shows the end of the clip however far the step overshot.
    // The surplus time is not carried into the next state.
    time_ = length;
    FireEvents(s, eventTime_, length);
    if (current_ != state || destroyed()) return;
    eventTime_ = length;
    ended_ = true;
    if (!s.next.empty()) {
      const int next = FindState(s.next);
      if (next >= 0) {
        // Objects that the next state does not key would otherwise stay short of their end values.
        // This must precede Enter, which replaces targets_ and resets time_.
        Apply();  // the clip's last frame, then the next state's first
        Enter(next);
      }
    }
    return;
  }
  time_ = t;
  FireEvents(s, eventTime_, t);
  if (current_ == state) eventTime_ = t;
}

// Resolves a track's object once per entry into the state. The reference points into targets_, so
// it must not be kept across Enter.
Animator::Target& Animator::TargetOf(size_t track) {
  Target& target = targets_[track];
  if (target.resolved) return target;
  // Set before the search, so a path that finds nothing is not searched again on each step.
  target.resolved = true;
  const Track& tr = states[current_].tracks[track];
  SceneObject* o = tr.path.empty() ? gameObject() : gameObject()->Find(tr.path);
  if (!o) {
    WarnOnce("path:" + tr.path, "no object at \"" + tr.path + "\"");
    return target;
  }
  target.object = o;
  if (tr.property == AnimProperty::Color || tr.property == AnimProperty::Alpha) {
    // The first component that is Colored gets the colour. Its id is kept beside the pointer so
    // that Apply can check the component still exists.
    for (const auto& c : o->components())
      if (auto* colored = dynamic_cast<Colored*>(c.get())) {
        target.coloredId = c->id();
        target.colored = colored;
        break;
      }
    if (!target.colored) WarnOnce("colored:" + tr.path, "\"" + o->name() + "\" has no colour");
  }
  return target;
}

// Tracks are written in list order, so where two set the same property the later one wins.
void Animator::Apply() {
  if (current_ < 0 || !gameObject()) return;
  const State& s = states[current_];
  for (size_t i = 0; i < s.tracks.size(); ++i) {
    const Track& tr = s.tracks[i];
    if (tr.keys.empty() && tr.curve.empty()) continue;
    Target& target = TargetOf(i);
    SceneObject* o = target.object.get();
    if (!o) continue;
    const bool useCurve = !tr.curve.empty() && SingleValued(tr.property);
    // Reached by a vector or colour track that has only a curve. SampleKeys needs at least one
    // key, so the track is skipped.
    if (!useCurve && tr.keys.empty()) continue;
    float v = 0;
    Vec3 vec;
    Color col;
    if (useCurve) {
      // The curve is read at clip time in seconds, and key easings play no part.
      v = tr.curve.Evaluate(time_);
    } else {
      const Sample k = SampleKeys(tr.keys, time_);
      // All three kinds are blended, and the switch below uses the one that suits the property.
      v = Lerp(k.a->value, k.b->value, k.t);
      vec = {Lerp(k.a->vector.x, k.b->vector.x, k.t), Lerp(k.a->vector.y, k.b->vector.y, k.t), 0};
      col = {Lerp(k.a->color.r, k.b->color.r, k.t), Lerp(k.a->color.g, k.b->color.g, k.t),
             Lerp(k.a->color.b, k.b->color.b, k.t), Lerp(k.a->color.a, k.b->color.a, k.t)};
    }
    // Read afresh for each track, so separate X and Y tracks combine. An object at (3, 4, 5) with
    // PositionX at 1 goes to (1, 4, 5).
    Vec3 p = o->localPosition();
    Vec3 sc = o->localScale();
    switch (tr.property) {
      case AnimProperty::Position: o->SetLocalPosition({vec.x, vec.y, p.z}); break;
      case AnimProperty::PositionX: o->SetLocalPosition({v, p.y, p.z}); break;
      case AnimProperty::PositionY: o->SetLocalPosition({p.x, v, p.z}); break;
      case AnimProperty::Rotation: o->SetLocalRotation(v); break;
      case AnimProperty::Scale: o->SetLocalScale({vec.x, vec.y, sc.z}); break;
      case AnimProperty::ScaleX: o->SetLocalScale({v, sc.y, sc.z}); break;
      case AnimProperty::ScaleY: o->SetLocalScale({sc.x, v, sc.z}); break;
      case AnimProperty::UniformScale: o->SetLocalScale({v, v, sc.z}); break;
      case AnimProperty::Color:
      case AnimProperty::Alpha: {
        // The id is looked up before the raw pointer is used, because the component may have been
        // removed since TargetOf found it.
        if (!target.colored || !ComponentTable().Get(target.coloredId)) break;
        if (tr.property == AnimProperty::Color) {
          target.colored->SetColor(col);
        } else {
          // Keeps the current red, green and blue. A Color track writes alpha as well, so an Alpha
          // track must come after it to take effect.
          Color c = target.colored->GetColor();
          c.a = v;
          target.colored->SetColor(c);
        }
        break;
      }
    }
  }
}

// The strings are the spellings used in scene data, so renaming one breaks scenes that use it.
PR_REGISTER_ENUM(AnimParameterType) {
  t.Value("Float", AnimParameterType::Float);
  t.Value("Int", AnimParameterType::Int);
  t.Value("Bool", AnimParameterType::Bool);
  t.Value("Trigger", AnimParameterType::Trigger);
}
PR_REGISTER_ENUM(AnimProperty) {
  t.Value("Position", AnimProperty::Position);
  t.Value("PositionX", AnimProperty::PositionX);
  t.Value("PositionY", AnimProperty::PositionY);
  t.Value("Rotation", AnimProperty::Rotation);
  t.Value("Scale", AnimProperty::Scale);
  t.Value("ScaleX", AnimProperty::ScaleX);
  t.Value("ScaleY", AnimProperty::ScaleY);
  t.Value("UniformScale", AnimProperty::UniformScale);
  t.Value("Color", AnimProperty::Color);
  t.Value("Alpha", AnimProperty::Alpha);
}
PR_REGISTER_ENUM(AnimConditionMode) {
  t.Value("If", AnimConditionMode::If);
  t.Value("IfNot", AnimConditionMode::IfNot);
  t.Value("Greater", AnimConditionMode::Greater);
  t.Value("Less", AnimConditionMode::Less);
  t.Value("Equals", AnimConditionMode::Equals);
  t.Value("NotEqual", AnimConditionMode::NotEqual);
}
PR_REGISTER_RECORD(Animator::Parameter) {
  t.Field("name", &Animator::Parameter::name);
  t.Field("type", &Animator::Parameter::type);
  t.Field("value", &Animator::Parameter::value);
}
// `ease` is read by the FieldCodec for AnimEase, so a misspelt easing is an error at load.
PR_REGISTER_RECORD(Animator::Key) {
  t.Field("time", &Animator::Key::time);
  t.Field("value", &Animator::Key::value);
  t.Field("vector", &Animator::Key::vector);
  t.Field("color", &Animator::Key::color);
  t.Field("ease", &Animator::Key::ease);
}
PR_REGISTER_RECORD(Animator::Track) {
  t.Field("path", &Animator::Track::path);
  t.Field("property", &Animator::Track::property);
  t.Field("keys", &Animator::Track::keys);
  t.Field("curve", &Animator::Track::curve);
}
PR_REGISTER_RECORD(Animator::Event) {
  t.Field("time", &Animator::Event::time);
  t.Field("action", &Animator::Event::action);
}
PR_REGISTER_RECORD(Animator::State) {
  t.Field("name", &Animator::State::name);
  t.Field("length", &Animator::State::length);
  t.Field("loop", &Animator::State::loop);
  t.Field("speed", &Animator::State::speed);
  t.Field("next", &Animator::State::next);
  t.Field("tracks", &Animator::State::tracks);
  t.Field("events", &Animator::State::events);
}
PR_REGISTER_RECORD(Animator::Condition) {
  t.Field("parameter", &Animator::Condition::parameter);
  t.Field("mode", &Animator::Condition::mode);
  t.Field("threshold", &Animator::Condition::threshold);
}
PR_REGISTER_RECORD(Animator::Transition) {
  t.Field("from", &Animator::Transition::from);
  t.Field("to", &Animator::Transition::to);
  t.Field("trigger", &Animator::Transition::trigger);
  t.Field("conditions", &Animator::Transition::conditions);
  t.Field("exitTime", &Animator::Transition::exitTime);
}
// The fields hold the data that Build settles. The ops are the calls that bound actions can make
// by name; the getters are not among them.
PR_REGISTER_COMPONENT(Animator) {
  t.Field("parameters", &Animator::parameters);
  t.Field("states", &Animator::states);
  t.Field("transitions", &Animator::transitions);
  t.Field("defaultState", &Animator::defaultState);
  t.Field("speed", &Animator::speed);
  t.Op("SetTrigger", &Animator::SetTrigger);
  t.Op("ResetTrigger", &Animator::ResetTrigger);
  t.Op("SetInteger", &Animator::SetInteger);
  t.Op("SetFloat", &Animator::SetFloat);
  t.Op("SetBool", &Animator::SetBool);
  t.Op("Play", &Animator::Play);
  t.Op("SetSpeed", &Animator::SetSpeed);
}

}  // namespace pr
