/*
 * Emits, moves and draws 2D particles from settings held in scene data. Each late update turns
 * frame time into a step: live particles move first, then the cycle clock emits new ones from the
 * rate and the bursts, aged by the part of the step they have already lived. Live particles fill
 * the front of one array in birth order, and drawing turns them into a single batch of quads. The
 * quads sample either the named art or a built-in look, rasterised into an atlas on first need.
 * Play, Stop and Pause only set flags that the next step reads.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/base/random.h"
#include "platform/render/raster.h"
#include "platform/data/reflect.h"
#include "platform/render/texture.h"

namespace pr {

// ---- scene data ----

// A range reads as one number (both ends) or [min, max]. Only this file names the type in
// scene data.
template <>
struct FieldCodec<ParticleRange> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static std::string Name() { return "ParticleRange"; }
  // A failed read leaves `out` as it was. The two ends are stored as given, without sorting them.
  static bool Read(const Data& in, ParticleRange& out, ReadContext& ctx) {
    if (in.isNumber()) {
      float v = 0;
      if (!ReadValue(in, v, ctx)) return false;
      out = {v, v};
      return true;
    }
    if (in.isArray()) {
      // The Vec2 reader does the array checking; x becomes the minimum and y the maximum.
      Vec2 v;
      if (!ReadValue(in, v, ctx)) return false;
      out = {v.x, v.y};
      return true;
    }
    return ctx.Error(std::string("expected a number or [min, max], got ") + in.Describe());
  }
};

// The strings here and in the enums below are what scene data spells, so renaming one breaks
// scenes that use it.
PR_REGISTER_ENUM(ParticleShapeType) {
  t.Value("Cone", ParticleShapeType::Cone);
  t.Value("Circle", ParticleShapeType::Circle);
  t.Value("Box", ParticleShapeType::Box);
  t.Value("Edge", ParticleShapeType::Edge);
}
PR_REGISTER_ENUM(ParticleSimulationSpace) {
  t.Value("Local", ParticleSimulationSpace::Local);
  t.Value("World", ParticleSimulationSpace::World);
}
PR_REGISTER_ENUM(ParticleScalingMode) {
  t.Value("Hierarchy", ParticleScalingMode::Hierarchy);
  t.Value("Local", ParticleScalingMode::Local);
  t.Value("Shape", ParticleScalingMode::Shape);
}
PR_REGISTER_ENUM(ParticleLook) {
  t.Value("Circle", ParticleLook::Circle);
  t.Value("Square", ParticleLook::Square);
  t.Value("Rectangle", ParticleLook::Rectangle);
  t.Value("Star", ParticleLook::Star);
  t.Value("Sparkle", ParticleLook::Sparkle);
  t.Value("Soft", ParticleLook::Soft);
}
PR_REGISTER_RECORD(ParticleShape) {
  t.Field("type", &ParticleShape::type);
  t.Field("angle", &ParticleShape::angle);
  t.Field("radius", &ParticleShape::radius);
  t.Field("arc", &ParticleShape::arc);
  t.Field("emitFromEdge", &ParticleShape::emitFromEdge);
  t.Field("size", &ParticleShape::size);
  t.Field("length", &ParticleShape::length);
  t.Field("randomDirection", &ParticleShape::randomDirection);
  t.Field("offset", &ParticleShape::offset);
  t.Field("rotation", &ParticleShape::rotation);
}
PR_REGISTER_RECORD(ParticleBurst) {
  t.Field("time", &ParticleBurst::time);
  t.Field("count", &ParticleBurst::count);
  t.Field("cycles", &ParticleBurst::cycles);
  t.Field("interval", &ParticleBurst::interval);
}
PR_REGISTER_RECORD(ParticleGradient) {
  t.Field("start", &ParticleGradient::start);
  t.Field("end", &ParticleGradient::end);
}
// `curve` is not registered: Awake builds it from `keys`, and once it exists `start` and `end` are
// ignored.
PR_REGISTER_RECORD(ParticleSizeOverLifetime) {
  t.Field("start", &ParticleSizeOverLifetime::start);
  t.Field("end", &ParticleSizeOverLifetime::end);
  t.Field("keys", &ParticleSizeOverLifetime::keys);
}
// Values arrive here unchecked. The code limits them where it uses them: maxParticles in Reserve
// and EmitAt, startDelay in Play, duration in Simulate, simulationSpeed in LateUpdate.
PR_REGISTER_COMPONENT(ParticleSystem) {
  t.Field("sortingLayer", &ParticleSystem::sortingLayer);
  t.Field("sortingOrder", &ParticleSystem::sortingOrder);
  t.Field("duration", &ParticleSystem::duration);
  t.Field("looping", &ParticleSystem::looping);
  t.Field("playOnAwake", &ParticleSystem::playOnAwake);
  t.Field("startDelay", &ParticleSystem::startDelay);
  t.Field("startLifetime", &ParticleSystem::startLifetime);
  t.Field("startSpeed", &ParticleSystem::startSpeed);
  t.Field("startSize", &ParticleSystem::startSize);
  t.Field("startRotation", &ParticleSystem::startRotation);
  t.Field("angularVelocity", &ParticleSystem::angularVelocity);
  t.Field("startColor", &ParticleSystem::startColor);
  t.Field("startColors", &ParticleSystem::startColors);
  t.Field("gravityModifier", &ParticleSystem::gravityModifier);
  t.Field("drag", &ParticleSystem::drag);
  t.Field("simulationSpace", &ParticleSystem::simulationSpace);
  t.Field("simulationSpeed", &ParticleSystem::simulationSpeed);
  t.Field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
  t.Field("scalingMode", &ParticleSystem::scalingMode);
  t.Field("maxParticles", &ParticleSystem::maxParticles);
  t.Field("rateOverTime", &ParticleSystem::rateOverTime);
  t.Field("bursts", &ParticleSystem::bursts);
  t.Field("shape", &ParticleSystem::shape);
  t.Field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
  t.Field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  t.Field("look", &ParticleSystem::look);
  t.Field("texture", &ParticleSystem::texture);
  t.Field("flutterSpeed", &ParticleSystem::flutterSpeed);
  t.Field("tint", &ParticleSystem::tint);
  t.Op("Play", &ParticleSystem::Play);
  t.Op("Stop", &ParticleSystem::Stop);
  t.Op("Pause", &ParticleSystem::Pause);
  t.Op("Clear", &ParticleSystem::Clear);
  t.Op("Emit", &ParticleSystem::Emit);
}

namespace {

// World units per second squared, before gravityModifier and the system's scale.
constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.2831853f;
// Emission cycles one step may run through (a tiny looping duration against a long step).
constexpr int kMaxCyclesPerStep = 64;

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Counter-clockwise with y up: (0, 1) turned by 90 degrees becomes (-1, 0).
Vec2 Rotate(Vec2 v, float degrees) {
  const float r = degrees * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// A vector too short to have a usable direction gives `fallback`, which also avoids dividing by
// zero.
Vec2 Normalized(Vec2 v, Vec2 fallback) {
  const float l = v.Length();
  return l > 1e-6f ? v / l : fallback;
}

// ---- built-in looks ----
//
// Each look is rasterised once per process at sizes from 128 pixels wide down to 4, a factor
// of sqrt(2) apart, packed side by side into one atlas. A particle samples the size nearest
// kOversample times its own on screen, where every edge ramps over kRamp screen pixels. So
// even a renderer that samples the nearest texel (the software renderer's geometry path
// does) draws a smooth rim: the ramp spans more than a pixel, and the texel it picks is at
// most a fifth of the ramp away from the pixel's own place on it. Particles over 64 pixels
// wide sample the largest size magnified, with rims a little softer; keeping the atlas small
// keeps its one-time rasterising to a few milliseconds.

constexpr int kLevels = 11;
constexpr int kLargest = 128;
// Transparent texels between neighbouring levels, so sampling at the rim of one does not pick up
// the next.
constexpr int kGap = 2;
// Sizes the per-look arrays and bounds LookIndex. A new look needs this raised, a case in
// LookAlpha and a name in the enum registration.
constexpr int kLookCount = 6;
constexpr float kOversample = 2;
constexpr float kRamp = 1.3f;
// The ramp measured in atlas texels: 1.3 screen pixels at twice the size is 2.6 texels.
constexpr float kRampTexels = kRamp * kOversample;

// One look at every level, side by side along the top row. Empty `pixels` means it has not been
// built yet, which LookAtlas tests.
struct Atlas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::array<int, kLevels> levelWidth{};  // largest first
  std::array<UvRect, kLevels> levelUv{};
};

// Width over height. A particle's size is its width, so a rectangle of size 2 is 1 high.
float Aspect(ParticleLook look) { return look == ParticleLook::Rectangle ? 2.0f : 1.0f; }

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Signed distance (negative inside) from `p` to a rounded box of half size `h`.
float BoxDistance(Vec2 p, Vec2 h, float corner) {
  // Measures against the box shrunk by `corner`, then subtracts `corner` to round it. The root
  // covers points outside, the min term points inside. With half size 10, corner 2 and p = (13,
  // 0): qx = 5, qy = -8, so the distance is 5 + 0 - 2 = 3.
  const float qx = std::fabs(p.x) - (h.x - corner), qy = std::fabs(p.y) - (h.y - corner);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - corner;
}

// Signed distance from `p` to a closed polygon (even-odd inside test).
template <size_t N>
float PolygonDistance(Vec2 p, const std::array<Vec2, N>& poly) {
  // Holds the squared distance, so the root is taken once, after the loop.
  float best = 1e30f;
  bool inside = false;
  for (size_t i = 0, j = N - 1; i < N; j = i++) {
    const Vec2 a = poly[j], b = poly[i];
    const Vec2 e = b - a, w = p - a;
    // Position along the edge of the point nearest `p`, clamped so that it stays between the two
    // corners.
    const float t = Clamp01((w.x * e.x + w.y * e.y) / (e.x * e.x + e.y * e.y));
    const Vec2 d = w - e * t;
    best = std::min(best, d.x * d.x + d.y * d.y);
    // Counts edges crossed by a ray towards +x. An edge counts only when its ends lie on different
    // sides of p.y, so a corner shared by two edges is not counted twice and b.y - a.y cannot be
    // zero in the division.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * e.x) inside = !inside;
  }
  const float dist = std::sqrt(best);
  return inside ? -dist : dist;
}

// Corners alternate between the outer and inner radius, starting with a tip pointing straight up.
// Five points give ten corners, 36 degrees apart.
template <size_t Points>
std::array<Vec2, Points * 2> StarPolygon(float outer, float inner) {
  std::array<Vec2, Points * 2> poly{};
  for (size_t i = 0; i < Points * 2; ++i) {
    const float a =
        kTwoPi * 0.25f + static_cast<float>(i) * kTwoPi / static_cast<float>(Points * 2);
    const float r = i % 2 == 0 ? outer : inner;
    poly[i] = {r * std::cos(a), r * std::sin(a)};
  }
  return poly;
}

// Coverage of the look at `p` (pixels from the centre, y up) in a w x h level.
// Coverage from a signed distance in texels: 0.5 on the edge.
float Edge(float distance) { return Clamp01(0.5f - distance / kRampTexels); }

// Alpha of one texel. Most looks pass a signed distance through Edge; Soft and the glow of Sparkle
// fall off smoothly from the centre instead.
float LookAlpha(ParticleLook look, Vec2 p, float w, float h) {
  // The outline keeps the ramp and a transparent texel inside the level.
  const float inset = 0.5f + kRampTexels * 0.5f;
  // With an inset of 1.8, the 128 wide level gets r = 62.2. Edge reaches zero 1.3 texels further
  // out, at 63.5, which is the centre of the outermost texel. The floor of 0.5 matters at the 4
  // wide level, where 2 - 1.8 would leave only 0.2.
  const float r = std::max(0.5f, std::min(w, h) * 0.5f - inset);
  const float len = p.Length();
  switch (look) {
    case ParticleLook::Circle:
      return Edge(len - r);
    case ParticleLook::Square:
      return Edge(BoxDistance(p, {r, r}, 0.22f * r));
    case ParticleLook::Rectangle: {
      const Vec2 half{std::max(0.5f, w * 0.5f - inset), r};
      return Edge(BoxDistance(p, half, 0.3f * r));
    }
    case ParticleLook::Star: {
      // Rounded tips: the star shrunk by `round`, then grown back by it. Distances scale with
      // the polygon, so one unit polygon serves every size.
      static const auto unit = StarPolygon<5>(1, 0.48f);
      const float round = 0.1f * r, s = r - round;
      // The distance is found on the unit star, so it is multiplied by `s` to return to texels
      // before Edge sees it.
      return Edge(PolygonDistance(p / s, unit) * s - round);
    }
    case ParticleLook::Sparkle: {
      static const auto unit = StarPolygon<4>(1, 0.2f);
      // Texels beyond the reach of the ramp skip the polygon test, since their coverage would be
      // zero anyway.
      const float glint = len > r + kRampTexels ? 0 : Edge(PolygonDistance(p / r, unit) * r);
      // A round glow behind the spikes: 0.6 at the centre, fading to nothing at 0.62 of the
      // radius. The brighter of glow and spike wins, so the two do not add up.
      const float g = std::max(0.0f, 1.0f - len / (0.62f * r));
      return std::max(glint, 0.6f * g * g);
    }
    case ParticleLook::Soft: {
      // Squared falloff without a hard rim: at half the radius, 0.75 * 0.75 gives about 0.56.
      const float q = Clamp01(1.0f - (len / r) * (len / r));
      return q * q;
    }
  }
  return 0;
}

// Works in two passes, because the row stride is the total width and that is known only once all
// the levels have been laid out.
Atlas BuildAtlas(ParticleLook look) {
  Atlas atlas;
  const float aspect = Aspect(look);
  int x = 0;
  std::array<int, kLevels> left{};
  for (int i = 0; i < kLevels; ++i) {
    // Gives 128, 91, 64, 45, 32, 23, 16, 11, 8, 6 and 4. With ten gaps of 2 the atlas is 448 wide.
    atlas.levelWidth[i] = static_cast<int>(std::lround(kLargest * std::pow(0.5f, i * 0.5f)));
    left[i] = x;
    x += atlas.levelWidth[i] + kGap;
  }
  atlas.width = x - kGap;
  atlas.height = std::max(1, static_cast<int>(std::lround(kLargest / aspect)));
  // Texels are white even where transparent, so blending between texels at a rim changes only
  // alpha and the colour comes from the vertices.
  atlas.pixels.assign(static_cast<size_t>(atlas.width) * atlas.height,
                      raster::PackArgb(1, 1, 1, 0));
  for (int i = 0; i < kLevels; ++i) {
    const int lw = atlas.levelWidth[i];
    const int lh = std::max(1, static_cast<int>(std::lround(static_cast<float>(lw) / aspect)));
    for (int y = 0; y < lh; ++y)
      for (int px = 0; px < lw; ++px) {
        // The texel's centre relative to the level's centre. Rows run downwards while y points up,
        // hence the flipped second term.
        const Vec2 p{px + 0.5f - lw * 0.5f, lh * 0.5f - (y + 0.5f)};
        const float a = LookAlpha(look, p, static_cast<float>(lw), static_cast<float>(lh));
        atlas.pixels[static_cast<size_t>(y) * atlas.width + left[i] + px] =
            raster::PackArgb(1, 1, 1, a);
      }
    // All levels start at row 0, so v begins at 0 and only the height differs.
    atlas.levelUv[i] = {static_cast<float>(left[i]) / atlas.width, 0,
                        static_cast<float>(lw) / atlas.width,
                        static_cast<float>(lh) / atlas.height};
  }
  return atlas;
}

// Numbers from scene data that name no look draw circles.
int LookIndex(ParticleLook look) {
  const int i = static_cast<int>(look);
  return i >= 0 && i < kLookCount ? i : 0;
}

// Builds a look on first request and keeps it for the life of the process. The array does not
// move, so callers may hold on to the reference.
const Atlas& LookAtlas(ParticleLook look) {
  static std::array<Atlas, kLookCount> atlases;
  const int index = LookIndex(look);
  Atlas& a = atlases[index];
  // Maps an unknown number to the look its index stands for, so the switch in LookAlpha finds a
  // case.
  look = static_cast<ParticleLook>(index);
  if (a.pixels.empty()) a = BuildAtlas(look);
  return a;
}

// The atlases as textures, per texture cache (a few caches may live at once: tests, tools).
const Texture* LookTexture(TextureCache& cache, ParticleLook look) {
  struct Slot {
    uint64_t cache = 0;
    uint64_t lastUse = 0;
    std::array<TextureId, kLookCount> ids{};
  };
  static std::array<Slot, 4> slots;
  static uint64_t uses = 0;
  Slot* slot = nullptr;
  // Finds the slot of this cache by serial. Failing that, the least recently used slot is taken
  // over; untouched slots have lastUse 0 and go first. Its ids are reset, because ids handed out
  // by another cache mean nothing in this one.
  for (Slot& s : slots)
    if (s.cache == cache.serial()) slot = &s;
  if (!slot) {
    slot = &slots[0];
    for (Slot& s : slots)
      if (s.lastUse < slot->lastUse) slot = &s;
    *slot = Slot{cache.serial(), 0, {}};
  }
  slot->lastUse = ++uses;
  TextureId& id = slot->ids[LookIndex(look)];
  // The id is looked up on each call and the texture is created again from the atlas when the
  // cache has none for it.
  if (const Texture* t = cache.Get(id)) return t;
  const Atlas& atlas = LookAtlas(look);
  id = cache.Create(atlas.width, atlas.height, atlas.pixels.data());
  return cache.Get(id);
}

// The level nearest kOversample times `pixelWidth` in ratio (levels shrink by sqrt(2) each:
// the geometric mean of two neighbours is the boundary).
int LevelFor(const Atlas& atlas, float pixelWidth) {
  // A 30 pixel particle asks for 60 texels. 60 squared is 3600, below 128 * 91 and 91 * 64 but
  // above 64 * 45 = 2880, so the 64 wide level is chosen. Comparing squares avoids a root per
  // particle.
  pixelWidth *= kOversample;
  int level = 0;
  while (level + 1 < kLevels &&
         static_cast<float>(atlas.levelWidth[level] * atlas.levelWidth[level + 1]) >
             pixelWidth * pixelWidth)
    ++level;
  return level;
}

}  // namespace

// ---- values ----

float ParticleRange::Pick() const { return Random::Range(min, max); }

// The curve wins when there is one; otherwise size runs in a straight line from `start` to `end`.
// `t` is the fraction of the lifetime already lived.
float ParticleSizeOverLifetime::Evaluate(float t) const {
  if (!curve.empty()) return curve.Evaluate(t);
  return Lerp(start, end, t);
}

// ---- the system ----

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

// Turns the size keys into a curve and does the costly set-up before the first draw. A curve that
// is already filled is kept.
void ParticleSystem::Awake() {
  std::vector<Vec2>& keys = sizeOverLifetime.keys;
  if (!keys.empty() && sizeOverLifetime.curve.empty()) {
    // The slopes below are taken between neighbours, so the keys must be in time order.
    std::sort(keys.begin(), keys.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
    // Each key's tangents are the slopes of the segments beside it: straight lines.
    std::vector<CurveKey> curve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      curve[i].time = keys[i].x;
      curve[i].value = keys[i].y;
      auto slope = [&](size_t a, size_t b) {
        const float dt = keys[b].x - keys[a].x;
        // Two keys at the same time get a slope of 0 instead of a division by zero. For keys (0,
        // 0), (0.5, 1) and (1, 0), the middle one gets slopes 2 and -2.
        return dt > 1e-6f ? (keys[b].y - keys[a].y) / dt : 0.0f;
      };
      if (i > 0) curve[i].inTangent = slope(i - 1, i);
      if (i + 1 < keys.size()) curve[i].outTangent = slope(i, i + 1);
    }
    sizeOverLifetime.curve = AnimationCurve(std::move(curve));
  }
  Reserve();
  // Rasterised now, while the scene loads, rather than in the frame that first draws it.
  if (texture.empty()) LookAtlas(look);
}

// Enabling a system that is still playing leaves its cycle running rather than restarting it.
void ParticleSystem::OnEnable() {
  if (playOnAwake && !playing_) Play();
}

// Brings the buffers up to maxParticles, which may change at run time, so EmitAt and Draw both
// call it first. Storage grows but does not shrink. Lowering the limit cuts the end of the array,
// so the newest particles go.
void ParticleSystem::Reserve() {
  const int cap = std::clamp(maxParticles, 0, kParticleLimit);
  if (static_cast<int>(particles_.size()) < cap) particles_.resize(cap);
  if (count_ > cap) count_ = cap;
  if (indexedQuads_ < cap) {
    vertices_.resize(static_cast<size_t>(cap) * 4);
    indices_.resize(static_cast<size_t>(cap) * 6);
    // Indices depend only on the quad's number, so they are written once and only for new quads.
    // Quad 1 gets 4, 5, 6 and 4, 6, 7: two triangles sharing a diagonal, matching the corner order
    // Draw writes.
    for (int q = indexedQuads_; q < cap; ++q) {
      int* i = &indices_[static_cast<size_t>(q) * 6];
      const int v = q * 4;
      i[0] = v;
      i[1] = v + 1;
      i[2] = v + 2;
      i[3] = v;
      i[4] = v + 2;
      i[5] = v + 3;
    }
    indexedQuads_ = cap;
  }
}

// Resumes a paused system where it left off, or starts a new cycle. A system that is already
// emitting is left alone; one that was stopped but still has live particles starts over and keeps
// them.
void ParticleSystem::Play() {
  if (paused_) {
    paused_ = false;
    if (playing_) return;
  }
  if (playing_ && emitting_) return;
  playing_ = true;
  emitting_ = true;
  time_ = 0;
  delayLeft_ = std::max(0.0f, startDelay);
  rateCarry_ = 0;
  // The emitter may have moved since the last run, so the first step must not spread particles
  // from its old position.
  hasLastEmitter_ = false;
}

// Ends emission only. Particles already alive finish their lives, and `playing_` stays set until
// Simulate sees the last one go, unless none are left now.
void ParticleSystem::Stop(bool clearParticles) {
  emitting_ = false;
  if (clearParticles) Clear();
  if (count_ == 0) playing_ = false;
}

// Halts Simulate, while Draw goes on showing the frozen particles.
void ParticleSystem::Pause() { paused_ = true; }

void ParticleSystem::Clear() { count_ = 0; }

// Adds particles at once, whether or not the system is playing; LateUpdate moves them as long as
// any are alive. Those beyond the limit are dropped.
void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  EmitAt(count, 0);
}

// Hierarchy takes the object's whole transform, Local only the object's own scale, and Shape no
// scale at all: there EmitAt stretches just the birth positions.
Affine2 ParticleSystem::SystemToWorld() const {
  const SceneObject* o = gameObject();
  if (!o) return {};
  switch (scalingMode) {
    case ParticleScalingMode::Hierarchy:
      return o->LocalToWorld();
    case ParticleScalingMode::Local: {
      const Vec3 s = o->localScale();
      return Affine2::TRS(o->position().xy(), o->rotation(), {s.x, s.y});
    }
    case ParticleScalingMode::Shape:
      return Affine2::TRS(o->position().xy(), o->rotation(), {1, 1});
  }
  return {};
}

// One number for a scale that may differ per axis: the root of the area factor. Scales of 2 and 8
// give 4, and mirroring does not make it negative.
float ParticleSystem::ScaleOf(const Affine2& m) { return std::sqrt(std::fabs(m.Determinant())); }

Vec2 ParticleSystem::WorldPosition(const Particle& p) const {
  if (simulationSpace == ParticleSimulationSpace::World) return p.position;
  return SystemToWorld().Apply(p.position);
}

// Gravity in the simulation space, scaled with the system: world down, whatever the rotation.
Vec2 ParticleSystem::Gravity(const Affine2& toWorld) const {
  const Vec2 down{0, -kGravity * gravityModifier * ScaleOf(toWorld)};
  if (simulationSpace == ParticleSimulationSpace::World) return down;
  // The inverse takes out both rotation and scale. In a system scaled by 2, gravity is 19.62 in
  // the world and 9.81 in local units, so the motion keeps its proportions.
  return toWorld.Inverse().ApplyVector(down);
}

// Emits `count` particles that were born `ageSeconds` ago (0: now). The newest sit on top.
void ParticleSystem::EmitAt(int count, float ageSeconds) {
  Reserve();
  const int cap = std::min<int>(std::clamp(maxParticles, 0, kParticleLimit), particles_.size());
  const Affine2 toWorld = SystemToWorld();
  const float scale = ScaleOf(toWorld);
  const bool world = simulationSpace == ParticleSimulationSpace::World;
  // The angle of the transformed x axis, added to particles that live in world space.
  const float worldRotation = std::atan2(toWorld.c, toWorld.a) * kRad2Deg;
  Vec2 shapeScale{1, 1};
  if (scalingMode == ParticleScalingMode::Shape && gameObject())
    shapeScale = gameObject()->lossyScale().xy();
  const Vec2 gravity = Gravity(toWorld);

  // Stops quietly when the array is full, so older particles are not replaced by new ones.
  for (int n = 0; n < count && count_ < cap; ++n) {
    Vec2 pos, dir{0, 1};
    switch (shape.type) {
      case ParticleShapeType::Cone: {
        // One random number sets both place and direction, so the stream fans out without crossing
        // itself. With angle 30 and u = 0.5, a particle starts half a radius to the right and
        // leans 15 degrees that way.
        const float u = Random::Range(-1.0f, 1.0f);
        const float a = u * shape.angle * kDeg2Rad;
        pos = {u * shape.radius, 0};
        dir = {std::sin(a), std::cos(a)};
        break;
      }
      case ParticleShapeType::Circle: {
        const float a = Random::Range(0.0f, shape.arc) * kDeg2Rad;
        // The root spreads particles evenly over the area; a plain random radius would crowd them
        // at the centre.
        const float r =
            shape.emitFromEdge ? shape.radius : shape.radius * std::sqrt(Random::Value());
        dir = {std::cos(a), std::sin(a)};
        pos = dir * r;
        break;
      }
      case ParticleShapeType::Box:
        pos = {Random::Range(-0.5f, 0.5f) * shape.size.x,
               Random::Range(-0.5f, 0.5f) * shape.size.y};
        break;
      case ParticleShapeType::Edge:
        pos = {Random::Range(-0.5f, 0.5f) * shape.length, 0};
        break;
    }
    if (shape.randomDirection > 0) {
      const float a = Random::Range(0.0f, kTwoPi);
      // The blend can cancel out when the random direction points the opposite way; the shape's
      // own direction is used then.
      dir = Normalized(Lerp(dir, Vec2{std::cos(a), std::sin(a)}, Clamp01(shape.randomDirection)),
                       dir);
    }
    // The offset is added after the turn, so it is not rotated itself, but it is stretched by
    // `shapeScale` along with the position.
    pos = Rotate(pos, shape.rotation) + shape.offset;
    dir = Rotate(dir, shape.rotation);
    pos = {pos.x * shapeScale.x, pos.y * shapeScale.y};

    Particle& p = particles_[count_];
    p.age = 0;
    // Kept above zero because Draw divides the age by it.
    p.lifetime = std::max(1e-3f, startLifetime.Pick());
    const float speed = startSpeed.Pick();
    p.size = std::max(0.0f, startSize.Pick());
    p.rotation = startRotation.Pick();
    p.angularVelocity = angularVelocity.Pick();
    p.color = startColors.empty()
                  ? startColor
                  : startColors[Random::Range(0, static_cast<int>(startColors.size()))];
    p.flutterRate = flutterSpeed.Pick() * kTwoPi;
    p.flutterPhase = p.flutterRate != 0 ? Random::Range(0.0f, kTwoPi) : 0;
    // World particles take the emitter's rotation and scale once, at birth, and then ignore it.
    // Local ones stay in the system's units and Draw applies the current transform.
    if (world) {
      Vec2 origin = toWorld.Apply(pos);
      // Spread along the emitter's path over the step this particle was born in.
      if (hasLastEmitter_ && ageSeconds > 0 && lastStep_ > 0) {
        // If the emitter moved 4 units in a step of 0.1 seconds, a particle born 0.05 seconds ago
        // starts 2 units back along that path.
        const float back = Clamp01(ageSeconds / lastStep_);
        origin -= (Vec2{toWorld.tx, toWorld.ty} - lastEmitterOrigin_) * back;
      }
      p.position = origin;
      p.velocity = toWorld.ApplyVector(dir * speed);
      p.size *= scale;
      p.rotation += worldRotation;
    } else {
      p.position = pos;
      p.velocity = dir * speed;
    }
    // Catches up on the time already lived in a single step, with velocity updated before position
    // as in StepParticles. A particle that has already outlived its lifetime is skipped without
    // raising `count_`, so the next one reuses its slot.
    if (ageSeconds > 0) {
      p.age = ageSeconds;
      if (p.age >= p.lifetime) continue;
      p.velocity += gravity * ageSeconds;
      if (drag > 0) p.velocity = p.velocity * std::exp(-drag * ageSeconds);
      p.position += p.velocity * ageSeconds;
      p.rotation += p.angularVelocity * ageSeconds;
      p.flutterPhase += p.flutterRate * ageSeconds;
    }
    ++count_;
  }
}

// Fires the bursts whose cycle time lies in [from, to). The open end keeps a burst on the border
// of two steps from firing twice. Relies on `stepEnd_`, which Simulate sets first, to work out
// ages.
void ParticleSystem::EmitBursts(float from, float to) {
  for (const ParticleBurst& b : bursts) {
    const int cycles = std::clamp(b.cycles, 1, 1000);
    for (int c = 0; c < cycles; ++c) {
      // Time 0.5 with 3 cycles and interval 0.2 fires at 0.5, 0.7 and 0.9; with interval 0 all the
      // cycles fire together.
      const float at = b.time + static_cast<float>(c) * std::max(0.0f, b.interval);
      if (at >= from && at < to) EmitAt(b.count, stepEnd_ - at);
    }
  }
}

void ParticleSystem::StepParticles(float dt) {
  const Vec2 dv = Gravity(SystemToWorld()) * dt;
  // The exponential makes damping independent of how time is cut up: two half steps slow a
  // particle by the same factor as one whole step.
  const float damp = drag > 0 ? std::exp(-drag * dt) : 1.0f;
  // Closes the gaps left by dead particles in place. The order is kept, which is what leaves the
  // newest drawn on top.
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = (p.velocity + dv) * damp;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    p.flutterPhase += p.flutterRate * dt;
    // Takes off whole turns, so the cosine in Draw is unchanged while the phase stays small enough
    // for float precision.
    if (p.flutterPhase > kTwoPi * 64) p.flutterPhase -= kTwoPi * 64;
    particles_[kept++] = p;
  }
  count_ = kept;
}

void ParticleSystem::Simulate(float seconds) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (paused_ || !(seconds > 0)) return;
  // Must come before emission: EmitAt ages its newborns itself, and moving them here as well would
  // count their time twice.
  StepParticles(seconds);
  if (playing_ && emitting_) {
    // Emission runs on the cycle clock: `stepEnd_` is the cycle time the step ends at, so a
    // particle born at cycle time t has already lived stepEnd_ - t (less across a wrap).
    float left = seconds;
    lastStep_ = seconds;
    // The start delay uses up the front of the step. With 0.04 left and a step of 0.1, emission
    // still gets 0.06.
    const float used = std::min(delayLeft_, left);
    delayLeft_ -= used;
    left -= used;
    const float cycle = std::max(duration, 1e-3f);
    // Each pass covers the step up to the end of a cycle at most. With duration 1, time 0.95 and a
    // step of 0.1, the first pass runs from 0.95 to 1 with `stepEnd_` 1.05, the second from 0 to
    // 0.05. Time left after the last permitted pass is dropped.
    for (int guard = 0; left > 0 && emitting_ && guard < kMaxCyclesPerStep; ++guard) {
      const float from = time_;
      const float to = std::min(time_ + left, cycle);
      left -= to - from;
      stepEnd_ = to + left;  // the step's end on this cycle's clock
      if (rateOverTime > 0) {
        const float carry = rateCarry_;
        rateCarry_ += rateOverTime * (to - from);
        const int n = static_cast<int>(rateCarry_);
        rateCarry_ -= static_cast<float>(n);
        // The j-th particle is born when the running total reaches j. At rate 10 with 0.5 carried
        // over, a step from 0 to 0.25 emits three, born at 0.05, 0.15 and 0.25. The fraction left
        // over stays in `rateCarry_` for the next pass or step.
        for (int j = 1; j <= n; ++j) EmitAt(1, stepEnd_ - (from + (j - carry) / rateOverTime));
      }
      EmitBursts(from, to);
      time_ = to;
      if (time_ >= cycle) {
        if (looping) {
          time_ = 0;
        } else {
          emitting_ = false;
        }
      }
    }
    // Stored after emission, so that the next step can spread its births from here to wherever the
    // emitter is by then.
    if (gameObject()) {
      const Affine2 m = SystemToWorld();
      lastEmitterOrigin_ = {m.tx, m.ty};
      hasLastEmitter_ = true;
    }
  }
  // A cycle that has run out, or a system that was stopped, counts as playing until its last
  // particle is gone.
  if (playing_ && !emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::LateUpdate() {
  if (!playing_ && count_ == 0) return;
  const Time& t = engine().time();
  Simulate((useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime) * std::max(0.0f, simulationSpeed));
}

// Builds one quad per visible particle, all sharing one texture and one draw call. Quads are
// packed separately from the particles, since those too small or too faint are left out.
void ParticleSystem::Draw(RenderContext& ctx) {
  if (count_ == 0) return;
  Reserve();
  const bool local = simulationSpace == ParticleSimulationSpace::Local;
  const Affine2 toWorld = local ? SystemToWorld() : Affine2{};
  const float scale = local ? ScaleOf(toWorld) : 1.0f;
  const float baseRotation = local ? std::atan2(toWorld.c, toWorld.a) * kRad2Deg : 0.0f;
  const float ppu = ctx.pixelsPerUnit();

  const bool art = !texture.empty();
  Vec2 natural{1, 1};
  if (art && !ctx.textures().ArtSize(texture, natural)) return;
  const float aspect = art ? (natural.y > 0 ? natural.x / natural.y : 1.0f) : Aspect(look);
  const Atlas* atlas = art ? nullptr : &LookAtlas(look);
  const Texture* tex = art ? nullptr : LookTexture(ctx.textures(), look);
  if (!art && !tex) return;

  float largestHeightPx = 0;
  int quads = 0;
  for (int i = 0; i < count_; ++i) {
    const Particle& p = particles_[i];
    const float life = Clamp01(p.age / p.lifetime);
    const float width = p.size * scale * sizeOverLifetime.Evaluate(life);
    const float widthPx = std::fabs(width) * ppu;
    Color c = Mul(Mul(p.color, Lerp(colorOverLifetime.start, colorOverLifetime.end, life)), tint);
    // Negated comparisons, so a NaN width or alpha is skipped as well.
    if (!(widthPx > 0.05f) || !(c.a > 0.002f)) continue;
    float halfW = width * 0.5f;
    const float halfH = halfW / aspect;
    if (p.flutterRate != 0) {
      // Flutter imitates a card spinning about its upright axis: the width follows the cosine,
      // turning negative to show the mirrored side, and the colour darkens to 0.62 when edge-on.
      // The height was taken before this and does not change.
      const float f = std::cos(p.flutterPhase);
      halfW *= f;
      const float shade = 0.62f + 0.38f * std::fabs(f);
      c.r *= shade;
      c.g *= shade;
      c.b *= shade;
    }
    largestHeightPx = std::max(largestHeightPx, widthPx / aspect);
    const Vec2 at = local ? toWorld.Apply(p.position) : p.position;
    const float r = (p.rotation + baseRotation) * kDeg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    const Vec2 ax{cs * halfW, sn * halfW}, ay{-sn * halfH, cs * halfH};
    UvRect uv;
    // Chosen by the full width rather than the fluttered one, so a spinning particle does not jump
    // between levels.
    if (atlas) uv = atlas->levelUv[LevelFor(*atlas, widthPx)];
    Vertex* v = &vertices_[static_cast<size_t>(quads) * 4];
    // Corners go top left, top right, bottom right, bottom left, the order the indices from
    // Reserve expect. Texture v grows downwards, so the top corners take uv.y.
    v[0] = {at - ax + ay, c, {uv.x, uv.y}};
    v[1] = {at + ax + ay, c, {uv.x + uv.w, uv.y}};
    v[2] = {at + ax - ay, c, {uv.x + uv.w, uv.y + uv.h}};
    v[3] = {at - ax - ay, c, {uv.x, uv.y + uv.h}};
    ++quads;
  }
  if (quads == 0) return;
  if (art) {
    // Powers of two, so growing and shrinking particles do not rasterise the art anew.
    int height = 4;
    while (height < largestHeightPx && height < TextureCache::kMaxSize) height *= 2;
    // The largest particle decides the height for the whole batch: 50 pixels asks for 64. Doubling
    // stops once the cache's size limit is reached.
    tex = ctx.textures().Art(texture, height, 0.5f);
    if (!tex) return;
  }
  ctx.DrawTriangles(tex, std::span<const Vertex>(vertices_.data(), static_cast<size_t>(quads) * 4),
                    std::span<const int>(indices_.data(), static_cast<size_t>(quads) * 6),
                    Space::World);
}

}  // namespace pr
