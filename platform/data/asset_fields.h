#pragma once
// Scene-data field kinds for assets: sound clips and keyed curves. Include this in the
// .cpp that registers a type with such fields.
//
//   "clip": "pop"                      a synthesised sound: <generated>/sounds/pop.wav
//   "clip": "sounds/door.wav"          a file under the asset root (a name with an extension)
//   "curve": [[0, 0], [1, 1]]          keys [time, value] (tangents 0) or
//            [[0, 0, 0, 2], [1, 1, 0, 0]]   [time, value, inTangent, outTangent]
#include <string>

#include "platform/audio/audio.h"
#include "platform/timing/curve.h"
#include "platform/data/reflect.h"

namespace pr {

// The file a clip name in scene data stands for.
std::string ClipFilePath(const std::string& name);

template <>
struct FieldCodec<ClipPtr> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static std::string Name() { return "AudioClip"; }
  static bool Read(const Data& in, ClipPtr& out, ReadContext& ctx);
};

template <>
struct FieldCodec<AnimationCurve> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static std::string Name() { return "AnimationCurve"; }
  static bool Read(const Data& in, AnimationCurve& out, ReadContext& ctx);
};

}  // namespace pr
