/*
 * Reads scene-data values into sound clips and curves. Both readers report a bad value through
 * ctx.Error, whose false result they return, and then leave the out value as it was. A clip name
 * passes through ClipFilePath on its way to the loader, while a curve is first gathered key by key
 * in a local list.
 */
#include "platform/data/asset_fields.h"

#include <cmath>
#include <vector>

#include "platform/data/resources.h"

namespace pr {

std::string ClipFilePath(const std::string& name) {
  // A dot anywhere in the name selects the asset root, so "pop.v2" is taken as a file name and
  // gets no ".wav".
  if (name.find('.') != std::string::npos) return Resources::AssetPath(name);
  return Resources::GeneratedPath("sounds/" + name + ".wav");
}

bool FieldCodec<ClipPtr>::Read(const Data& in, ClipPtr& out, ReadContext& ctx) {
  if (in.isNull()) {
    out = nullptr;
    return true;
  }
  if (!in.isString()) return ctx.Error(std::string("expected a clip name, got ") + in.Describe());
  const std::string& name = in.string();
  if (name.empty() || !Resources::IsValidName(name))
    return ctx.Error("\"" + name + "\" is not a usable clip name");
  // Clips load on the main thread when the scene is built; parsing only checks the name.
  if (!ctx.checking()) out = Audio::LoadClip(ClipFilePath(name));
  return true;
}

bool FieldCodec<AnimationCurve>::Read(const Data& in, AnimationCurve& out, ReadContext& ctx) {
  const Data* keys = &in;
  // The keys may be a bare list or sit under "keys" in an object.
  if (in.isObject()) keys = in.Find("keys");
  if (!keys || !keys->isArray())
    return ctx.Error(std::string("expected a list of curve keys, got ") + in.Describe());
  std::vector<CurveKey> parsed;
  for (size_t i = 0; i < keys->items().size(); ++i) {
    const Data& k = keys->items()[i];
    ReadContext::Scope at(ctx, i);
    // Values that are not given stay 0, so [1, 5] becomes time 1, value 5 and flat tangents.
    float v[4] = {0, 0, 0, 0};
    if (k.isArray() && (k.items().size() == 2 || k.items().size() == 4)) {
      for (size_t j = 0; j < k.items().size(); ++j) {
        if (!k.items()[j].isNumber()) return ctx.Error("curve key values must be numbers");
        v[j] = static_cast<float>(k.items()[j].number());
      }
    } else if (k.isObject()) {
      const char* names[4] = {"time", "value", "inTangent", "outTangent"};
      for (int j = 0; j < 4; ++j)
        if (const Data* d = k.Find(names[j])) {
          if (!d->isNumber()) return ctx.Error(std::string(names[j]) + " must be a number");
          v[j] = static_cast<float>(d->number());
        }
    } else {
      return ctx.Error("a curve key is [time, value] or [time, value, inTangent, outTangent]");
    }
    for (float f : v)
      if (!std::isfinite(f)) return ctx.Error("curve key values must be finite");
    parsed.push_back(CurveKey{v[0], v[1], v[2], v[3]});
  }
  // Assigned only after every key has passed; the keys keep the order of the data.
  out = AnimationCurve(std::move(parsed));
  return true;
}

}  // namespace pr
