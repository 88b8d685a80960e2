#pragma once
// The animation controller: small state machines of keyed clips, written in scene data.
//
// An Animator has named parameters (float, int, bool, trigger), states and transitions.
// Each state plays one clip: tracks that key the local position, rotation or scale, or the
// colour of a Colored component, of the animator's object or of a descendant (by path), plus
// events that run bound actions at clip times. A clip loops or plays once; a once clip that
// names `next` goes on to that state when it ends, else it holds its last frame.
//
//   { "type": "Animator", "fields": {
//       "parameters": [ { "name": "Jump", "type": "Trigger" },
//                       { "name": "time", "type": "Float", "value": 0.8 } ],
//       "states": [
//         { "name": "Idle", "loop": true, "tracks": [
//             { "property": "ScaleY", "keys": [ { "time": 0, "value": 1 },
//                 { "time": 0.5, "value": 1.05, "ease": "InOutSine" },
//                 { "time": 1, "value": 1, "ease": "InOutSine" } ] } ] },
//         { "name": "Jump", "next": "Idle", "tracks": [
//             { "path": "Body", "property": "PositionY", "curve": [[0, 0], [0.3, 1], [0.6, 0]] } ],
//           "events": [ { "time": 0.6, "action": { "target": "Runner", "op": "FinishAction" } } ] } ],
//       "transitions": [ { "from": "*", "to": "Jump", "trigger": "Jump" } ] } }
//
// Keys. A key's `ease` shapes the segment that arrives at it (default Linear, so keys read as
// straight lines unless they ask otherwise). Single-valued properties (PositionX, PositionY,
// Rotation, ScaleX, ScaleY, UniformScale, Alpha) read `value`; Position and Scale read
// `vector` (x and y only: z stays as it is); Color reads `color`. A single-valued track may
// give a keyed `curve` (platform/data/asset_fields.h) in place of keys. Before the first key a
// track holds the first value, after the last key the last one.
//
// Timing. The controller steps in the late stage of the frame, after updates, routines and
// tweens, so a trigger set anywhere in a frame acts in that frame and the clip's values are
// what gets drawn. A clip's time advances by the scaled frame time times `speed` times the
// state's own `speed`. A state's `length` defaults to its last key or event time.
//
// Transitions are tried in list order once per frame, the first whose conditions all hold
// fires (one per frame). `from` names a state, or "*" / "" for any state; an any-state
// transition does not re-enter the current state unless it waits on a trigger. `trigger` is
// shorthand for a trigger condition. Triggers stay set until a transition that uses them
// fires (which consumes them) or ResetTrigger. `exitTime` (>= 0) also waits until the
// current clip has played that fraction of its length.
//
// The scene data is settled at the first use (a parameter call or the first step), so
// fields set by code after AddComponent still count. Names that do not exist (a parameter, a
// state) are logged once per name and otherwise ignored; getters of unknown parameters read
// 0 / false.
#include <string>
#include <vector>

#include "platform/timing/curve.h"
#include "platform/timing/easing.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/data/reflect.h"
#include "platform/data/scene_data.h"

namespace pr {

class Colored;

enum class AnimParameterType { Float, Int, Bool, Trigger };
enum class AnimProperty {
  Position,
  PositionX,
  PositionY,
  Rotation,
  Scale,
  ScaleX,
  ScaleY,
  UniformScale,
  Color,
  Alpha
};
enum class AnimConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

// An easing named in scene data ("OutBack"); an unknown name is a load error.
struct AnimEase {
  Ease value = Ease::Linear;
};

template <>
struct FieldCodec<AnimEase> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static std::string Name() { return "Ease"; }
  static bool Read(const Data& in, AnimEase& out, ReadContext& ctx);
};

class Animator : public Component {
 public:
  // The starting value: a float, an int (rounded), a bool (non-zero is true); triggers
  // start unset.
  struct Parameter {
    std::string name;
    AnimParameterType type = AnimParameterType::Float;
    float value = 0;
  };
  struct Key {
    float time = 0;
    float value = 0;
    Vec3 vector;
    pr::Color color{1, 1, 1, 1};
    AnimEase ease;
  };
  struct Track {
    std::string path;  // "" the animator's own object
    AnimProperty property = AnimProperty::PositionX;
    std::vector<Key> keys;
    AnimationCurve curve;
  };
  struct Event {
    float time = 0;
    Action action;
  };
  struct State {
    std::string name;
    float length = 0;
    bool loop = false;
    float speed = 1;
    std::string next;  // a once clip goes on to this state at its end
    std::vector<Track> tracks;
    std::vector<Event> events;
  };
  struct Condition {
    std::string parameter;
    AnimConditionMode mode = AnimConditionMode::If;
    float threshold = 0;
  };
  struct Transition {
    std::string from;  // "" or "*": any state
    std::string to;
    std::string trigger;
    std::vector<Condition> conditions;
    float exitTime = -1;
  };

  // Scene data.
  std::vector<Parameter> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::string defaultState;  // "" the first state
  float speed = 1;           // playback speed of every clip

  void LateUpdate() override;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetInteger(const std::string& name, int value);
  void SetFloat(const std::string& name, float value);
  void SetBool(const std::string& name, bool value);
  float GetFloat(const std::string& name);
  int GetInteger(const std::string& name);
  bool GetBool(const std::string& name);
  bool HasParameter(const std::string& name);
  // Switches to the state now, from the start of its clip.
  void Play(const std::string& stateName);
  void SetSpeed(float value) { speed = value; }

  // "" before the first state is entered or when there are no states.
  std::string currentStateName() const;
  // Clip time of the current state in seconds (wrapped for a looping clip).
  float stateTime() const { return time_; }
  // Advances by `dt` seconds of clip time now (LateUpdate does this with the frame time).
  void Step(float dt);

 private:
  struct ParamValue {
    std::string name;
    AnimParameterType type = AnimParameterType::Float;
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Target {
    ObjectRef object;
    ComponentId coloredId;
    Colored* colored = nullptr;
    bool resolved = false;
  };

  void Build();
  ParamValue* FindParam(const std::string& name, const char* use);
  ParamValue* FindParam(const std::string& name, AnimParameterType type, const char* use);
  int FindState(const std::string& name) const;
  void Enter(int state);
  bool Holds(const Transition& t, int to) const;
  void TryTransitions();
  void Advance(float dt);
  void FireEvents(const State& s, float from, float to);
  void Apply();
  Target& TargetOf(size_t track);
  float Length(const State& s) const;
  void WarnOnce(const std::string& key, const std::string& message);

  bool built_ = false;
  std::vector<ParamValue> params_;
  std::vector<float> lengths_;
  int current_ = -1;
  float time_ = 0;
  float eventTime_ = -1;  // clip time up to which events have run (-1: none yet)
  bool ended_ = false;
  std::vector<Target> targets_;  // the current state's tracks
  std::vector<std::string> warned_;
};

}  // namespace pr
