#include "platform/render/render.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>

#include "platform/base/hash.h"
#include "platform/render/camera.h"
#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/device/screen.h"
#include "platform/render/png_write.h"
#include "platform/render/sorting.h"
#include "platform/render/cpu_draw.h"
#include "platform/render/texture.h"

namespace pr {

namespace {

template <class T>
void EraseFrom(std::vector<T*>& v, T* p) {
  auto it = std::find(v.begin(), v.end(), p);
  if (it != v.end()) v.erase(it);
}

std::vector<RenderSystem*>& LiveSystems() {
  static std::vector<RenderSystem*> live;
  return live;
}

uint64_t g_nextSystemSerial = 1;

uint8_t Byte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color SdlColor(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

uint64_t Mix(uint64_t h, uint64_t v) { return HashMix(h, v); }

int64_t Quantise(float v, float steps) { return std::llround(static_cast<double>(v) * steps); }

uint64_t Bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

uint64_t MixRect(uint64_t h, const SDL_Rect& r) {
  for (int v : {r.x, r.y, r.w, r.h}) h = Mix(h, static_cast<uint64_t>(static_cast<int64_t>(v)));
  return h;
}

uint64_t MixColor(uint64_t h, SDL_Color c) {
  return Mix(h, (uint64_t{c.r} << 24) | (uint64_t{c.g} << 16) | (uint64_t{c.b} << 8) | c.a);
}

bool Finite(const Affine2& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.tx) && std::isfinite(m.ty);
}

Affine2 Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

SDL_Rect SdlRect(const raster::IntRect& r) { return {r.x, r.y, r.w, r.h}; }

// The pixels a drawing on the CPU may change.
raster::IntRect TargetClip(const RenderContext::CpuTarget& t) {
  const int x0 = std::max(0, t.clipX0), y0 = std::max(0, t.clipY0);
  const int x1 = std::min(t.width, t.clipX1), y1 = std::min(t.height, t.clipY1);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The whole pixels around a span of the target, one more each side for the smoothed edge of
// a filtered draw; anything not finite: the whole plane.
raster::IntRect FloatBounds(float x0, float y0, float x1, float y1) {
  constexpr float kFar = 1e8f;
  if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
    return {-static_cast<int>(kFar), -static_cast<int>(kFar), 2 * static_cast<int>(kFar),
            2 * static_cast<int>(kFar)};
  const int ix0 = static_cast<int>(std::floor(std::clamp(x0, -kFar, kFar))) - 1;
  const int iy0 = static_cast<int>(std::floor(std::clamp(y0, -kFar, kFar))) - 1;
  const int ix1 = static_cast<int>(std::ceil(std::clamp(x1, -kFar, kFar))) + 1;
  const int iy1 = static_cast<int>(std::ceil(std::clamp(y1, -kFar, kFar))) + 1;
  return {ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
}


// Linear terms are kept to 1/65536, translations to 1/8 pixel.
constexpr float kLinearSteps = 65536.0f;
constexpr float kShiftSteps = 8.0f;

// A mask in a fingerprint: its texture, its placement (quantised as above) and its cutoff.
uint64_t MixMask(uint64_t h, uint64_t serial, const Affine2& toImage, float cutoff) {
  h = Mix(h, serial);
  for (float v : {toImage.a, toImage.b, toImage.c, toImage.d})
    h = Mix(h, static_cast<uint64_t>(Quantise(v, kLinearSteps)));
  for (float v : {toImage.tx, toImage.ty})
    h = Mix(h, static_cast<uint64_t>(Quantise(v, kShiftSteps)));
  return Mix(h, static_cast<uint64_t>(Quantise(cutoff, 1024)));
}

}  // namespace

PR_REGISTER_ENUM(MaskInteraction) {
  t.Value("None", MaskInteraction::None);
  t.Value("VisibleInsideMask", MaskInteraction::VisibleInsideMask);
  t.Value("VisibleOutsideMask", MaskInteraction::VisibleOutsideMask);
}

PR_REGISTER_COMPONENT(Renderer) {
  t.Field("sortingLayer", &Renderer::sortingLayer);
  t.Field("sortingOrder", &Renderer::sortingOrder);
  t.Field("maskInteraction", &Renderer::maskInteraction);
}

Renderer::Renderer() { render_detail::AddRenderer(this); }

Renderer::~Renderer() { render_detail::RemoveRenderer(this); }

// ---- composites: CPU-resampled draws, cached while their inputs stay the same ----

// What the frame draws onto the target, recorded while the renderers draw and issued to
// SDL afterwards (or not at all when it is what the screen shows already).
struct RenderContext::Command {
  enum Kind : uint8_t { Clear, Copy, CopyEx, Geometry, Clip, Cpu } kind = Clear;
  SDL_Texture* texture = nullptr;
  SDL_Rect src{}, dst{};
  SDL_FRect dstF{};
  double angle = 0;
  int flip = 0;
  SDL_Color color{};
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  bool on = false;       // Clip: a clip rectangle is set (dst)
  bool floatDst = false;  // CopyEx: dstF instead of dst
  size_t vertexBegin = 0, vertexCount = 0, indexBegin = 0, indexCount = 0;
  size_t cpuDraw = 0;  // Cpu: index into the frame's CPU drawings
  bool cpuBounded = false;  // Cpu: stays within cpuBounds and the clip
  raster::IntRect cpuBounds;
  // What the damage finder knows of a draw (not of a Clip, which only limits later draws).
  damage::Painted paint;
};

struct RenderContext::Composites {
  struct Key {
    uint64_t serial = 0;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    int64_t a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    uint64_t masks = 0;  // where the masks lie relative to the picture
    bool operator==(const Key&) const = default;
    uint64_t Hash() const {
      uint64_t h = serial;
      for (int64_t v :
           {int64_t{sx}, int64_t{sy}, int64_t{sw}, int64_t{sh}, a, b, c, d, tx, ty, int64_t{cx},
            int64_t{cy}, int64_t{cw}, int64_t{ch}})
        h = Mix(h, static_cast<uint64_t>(v));
      return Mix(h, masks);
    }
  };
  struct Entry {
    Key key;
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;    // the picture, at the texture's top-left
    int tw = 0, th = 0;  // the texture, which may be larger
    uint64_t lastUsed = 0;
    uint64_t version = 0;  // changes whenever the pixels do
    raster::AlphaLayout layout;
    // The layout is found on the first reuse (most fresh composites of a moving sprite are
    // one-offs); the pixels wait for it.
    bool analysed = false;
    std::vector<uint32_t> pixels;
  };
  std::unordered_map<uint64_t, Entry> entries;
  // Draws not kept as composites, by key hash: the last frame they were seen in and, for one
  // blended straight onto the target, its pixels in that frame's memory (made again the
  // next frame, it is kept from those).
  struct Candidate {
    uint64_t frame = 0;
    const uint32_t* pixels = nullptr;
    int w = 0, h = 0;
  };
  std::unordered_map<uint64_t, Candidate> candidates;
  // Since which frame something has come every frame, and the last frame it came in.
  struct Streak {
    uint64_t since = 0, last = 0;
  };
  // Notes that `key` came in `frame`; whether it came without a break since an earlier frame
  // (a draw at rest, a mask that stays where it is).
  static bool Continues(std::unordered_map<uint64_t, Streak>& streaks, uint64_t key,
                        uint64_t frame) {
    Streak& streak = streaks[key];
    if (streak.last == 0 || streak.last + 1 < frame) streak.since = frame;
    streak.last = frame;
    return streak.since < frame;
  }
  // Stretched copies drawn on the CPU target while they change, by draw.
  std::unordered_map<uint64_t, Streak> stretched;
  raster::CpuScratch cpuScratch;
  std::vector<uint32_t> buffer;
  // Pixel buffers of composites that went, kept for the next ones: a moving or zooming sprite
  // makes a new composite every frame, and fresh memory from the system costs a page fault
  // per page (large buffers are mapped, not taken from the heap).
  std::vector<std::vector<uint32_t>> spare;
  static constexpr size_t kSpareBuffers = 8;
  static constexpr size_t kSpareBytes = size_t{64} << 20;
  // Textures of composites that went, for the next ones (SDL makes and frees the memory of
  // each texture anew): one at least as large serves, its top-left part used.
  struct SpareTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  std::vector<SpareTexture> spareTextures;
  static constexpr size_t kSpareTextures = 8;
  SDL_Texture* TakeTexture(SDL_Renderer* renderer, int w, int h, int& tw, int& th) {
    size_t best = spareTextures.size();
    const int64_t want = int64_t{w} * h;
    for (size_t i = 0; i < spareTextures.size(); ++i) {
      const SpareTexture& t = spareTextures[i];
      const int64_t area = int64_t{t.w} * t.h;
      // Not one far larger than needed: the memory stays held while it is used.
      if (t.w < w || t.h < h || area > 4 * want + 4096) continue;
      if (best == spareTextures.size() ||
          area < int64_t{spareTextures[best].w} * spareTextures[best].h)
        best = i;
    }
    if (best < spareTextures.size()) {
      const SpareTexture t = spareTextures[best];
      spareTextures.erase(spareTextures.begin() + static_cast<std::ptrdiff_t>(best));
      tw = t.w;
      th = t.h;
      return t.texture;
    }
    tw = w;
    th = h;
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  }
  void KeepTexture(SDL_Texture* texture, int w, int h) {
    if (!texture) return;
    spareTextures.push_back({texture, w, h});
    if (spareTextures.size() > kSpareTextures) {
      SDL_DestroyTexture(spareTextures.front().texture);
      spareTextures.erase(spareTextures.begin());
    }
  }
  // The pixels of composites drawn straight onto the target, kept until the frame is issued
  // and through the next frame (which may keep them as a composite): memory for this frame
  // and the one before, each reused from frame to frame and grown to what a frame took.
  struct FrameMemory {
    std::vector<std::unique_ptr<uint32_t[]>> blocks;
    std::vector<size_t> sizes;
    size_t used = 0;   // of the last block
    size_t total = 0;  // taken in its frame
    size_t want = 0;   // the size of the next block
    int idleFrames = 0;
    uint32_t* Take(size_t n) {
      total += n;
      if (!blocks.empty() && used + n <= sizes.back()) {
        uint32_t* p = blocks.back().get() + used;
        used += n;
        return p;
      }
      const size_t size = std::max({n, want, sizes.empty() ? size_t{0} : 2 * sizes.back()});
      blocks.emplace_back(new uint32_t[size]);  // not cleared: the resampler writes every pixel
      sizes.push_back(size);
      used = n;
      return blocks.back().get();
    }
    // For another frame. Blocks go after a while unused.
    void Reset() {
      idleFrames = total ? 0 : idleFrames + 1;
      if (blocks.size() > 1 || idleFrames > 60) {
        want = blocks.size() > 1 ? total : 0;
        blocks.clear();
        sizes.clear();
      }
      used = 0;
      total = 0;
    }
  };
  struct FramePixels {
    FrameMemory memory[2];
    int current = 0;
    uint64_t frame = ~uint64_t{0};
    // At the start of recording; a frame recorded again (a screenshot) adds to its memory.
    void Begin(uint64_t f) {
      if (f == frame) return;
      frame = f;
      current ^= 1;
      memory[current].Reset();
    }
    uint32_t* Take(size_t n) { return memory[current].Take(n); }
  };
  FramePixels framePixels;
  std::vector<SDL_Vertex> vertices;  // DrawTriangles' converted vertices, kept between calls
  std::vector<raster::MaskLayer> shifted;
  struct TintedEntry {
    std::unique_ptr<Texture> texture;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<uint64_t, TintedEntry> tinted;
  // Mask coverage over the screen pixels the masks reach, by mask signature: a sprite moving
  // under a still mask (an animal rising from a hole) is composited anew every frame, and
  // measuring the mask each time was most of that.
  struct CoverageEntry {
    raster::IntRect at;  // screen pixels (y down)
    std::vector<float> values;
    uint64_t lastUsed = 0;
  };
  std::unordered_map<uint64_t, CoverageEntry> coverage;
  // Mask signatures seen: a map is made only for masks that were in the same place the frame
  // before (masks that move with their sprite are sampled per pixel).
  std::unordered_map<uint64_t, Streak> coverageSeen;
  static constexpr int64_t kMaxCoverage = int64_t{1} << 21;  // pixels of one map
  // The coverage map of the masks with `signature` on a width x height target; nullptr while
  // they have not stayed put, or when a map would be too large.
  const CoverageEntry* CoverageFor(uint64_t signature, std::span<const raster::MaskLayer> masks,
                                   int width, int height, uint64_t frame) {
    if (masks.empty()) return nullptr;
    const bool still = Continues(coverageSeen, signature, frame);
    auto found = coverage.find(signature);
    if (found == coverage.end() && still) {
      raster::IntRect at{};
      for (const raster::MaskLayer& l : masks) {
        const Affine2 toPixel = l.toImage.Inverse();
        if (!Finite(toPixel)) continue;
        const float iw = static_cast<float>(l.image.width), ih = static_cast<float>(l.image.height);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        // A texel beyond the image on each side: bilinear samples reach half a texel out.
        for (Vec2 p : {Vec2{-1, -1}, Vec2{iw + 1, -1}, Vec2{-1, ih + 1}, Vec2{iw + 1, ih + 1}}) {
          const Vec2 q = toPixel.Apply(p);
          x0 = std::min(x0, q.x);
          y0 = std::min(y0, q.y);
          x1 = std::max(x1, q.x);
          y1 = std::max(y1, q.y);
        }
        at = damage::Union(at, FloatBounds(x0, y0, x1, y1));
      }
      at = damage::Intersection(at, {0, 0, width, height});
      if (at.w <= 0 || at.h <= 0 || int64_t{at.w} * at.h > kMaxCoverage) return nullptr;
      try {
        CoverageEntry made;
        made.at = at;
        made.values.resize(static_cast<size_t>(at.w) * at.h);
        raster::MeasureCoverage(masks, at.x, at.y, at.w, at.h, made.values.data());
        found = coverage.emplace(signature, std::move(made)).first;
      } catch (const std::bad_alloc&) {
        return nullptr;  // measured per pixel instead
      }
    }
    if (found == coverage.end()) return nullptr;
    found->second.lastUsed = frame;
    return &found->second;
  }

  std::vector<Command> commands;
  std::vector<std::function<void(const CpuTarget&)>> cpuDraws;
  std::vector<SDL_Vertex> commandVertices;
  std::vector<int> commandIndices;
  uint64_t signature = 0;
  uint64_t nextVersion = 1;

  ~Composites() { Clear(); }
  void Clear() {
    for (auto& [hash, e] : entries)
      if (e.texture) SDL_DestroyTexture(e.texture);
    entries.clear();
    for (const SpareTexture& t : spareTextures) SDL_DestroyTexture(t.texture);
    spareTextures.clear();
    candidates.clear();
    stretched.clear();
    tinted.clear();
    coverage.clear();
    coverageSeen.clear();
  }
  // Keeps a buffer that is done with for a later composite, within the limits; frees it else.
  void Recycle(std::vector<uint32_t>& pixels) {
    size_t bytes = pixels.size() * sizeof(uint32_t);
    for (const auto& b : spare) bytes += b.size() * sizeof(uint32_t);
    if (!pixels.empty() && spare.size() < kSpareBuffers && bytes <= kSpareBytes)
      spare.push_back(std::move(pixels));
    std::vector<uint32_t>().swap(pixels);
  }
  // `buffer` sized to `count` pixels, from the smallest kept buffer that holds them where
  // there is one. Its old contents stay: the resampler writes every pixel.
  void TakeBuffer(size_t count) {
    size_t best = spare.size();
    for (size_t i = 0; i < spare.size(); ++i)
      if (spare[i].size() >= count && (best == spare.size() || spare[i].size() < spare[best].size()))
        best = i;
    if (best < spare.size()) {
      if (!buffer.empty()) std::swap(buffer, spare[best]);
      else buffer = std::move(spare[best]);
      if (spare[best].empty()) spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(best));
    }
    buffer.resize(count);
  }
  // A composite not drawn in this frame or the one before goes.
  void Evict(uint64_t frame) {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.lastUsed + 1 < frame) {
        KeepTexture(it->second.texture, it->second.tw, it->second.th);
        Recycle(it->second.pixels);
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
    DropUnused(candidates, frame, [](const Candidate& c) { return c.frame; });
    DropUnused(stretched, frame, [](const Streak& e) { return e.last; });
    DropUnused(tinted, frame, [](const TintedEntry& e) { return e.lastUsed; });
    DropUnused(coverage, frame, [](const CoverageEntry& e) { return e.lastUsed; });
    DropUnused(coverageSeen, frame, [](const Streak& e) { return e.last; });
  }
  // Erases the entries of `map` whose last use (`last` of the value) was before the frame
  // before `frame`.
  template <class Map, class Last>
  static void DropUnused(Map& map, uint64_t frame, Last last) {
    for (auto it = map.begin(); it != map.end();) {
      if (last(it->second) + 1 < frame)
        it = map.erase(it);
      else
        ++it;
    }
  }
};

// ---- RenderContext ----

RenderContext::RenderContext() : composites_(std::make_unique<Composites>()) {}

RenderContext::~RenderContext() = default;

void RenderContext::Begin(SDL_Renderer* renderer, TextureCache* textures, int width, int height,
                          const Camera* camera, uint64_t frame, bool cpuTransforms,
                          bool bakeTints) {
  bakeTints_ = bakeTints;
  renderer_ = renderer;
  textures_ = textures;
  width_ = width;
  height_ = height;
  camera_ = camera;
  frame_ = frame;
  cpuTransforms_ = cpuTransforms;
  float half = 5;
  viewCentre_ = {};
  if (camera) {
    half = std::max(camera->orthographicSize, 1e-4f);
    viewCentre_ = camera->viewCenter();
  }
  ppu_ = static_cast<float>(height) / (2 * half);
  stats_ = {};
  clipOn_ = false;
  ClearMasks();
  Composites& k = *composites_;
  k.framePixels.Begin(frame);
  k.commands.clear();
  k.cpuDraws.clear();
  k.commandVertices.clear();
  k.commandIndices.clear();
  k.signature = Mix(Mix(0x5eed, static_cast<uint64_t>(width)), static_cast<uint64_t>(height));
}

void RenderContext::Clear(Color background) {
  Command c;
  c.kind = Command::Clear;
  c.color = SdlColor(background);
  c.color.a = 255;
  Emit(c, 0);
}

void RenderContext::End() { ClearMasks(); }

Affine2 RenderContext::ToScreen(Space space) const {
  if (space == Space::Screen) return {};
  return {ppu_,
          0,
          0,
          ppu_,
          width_ * 0.5f - viewCentre_.x * ppu_,
          height_ * 0.5f - viewCentre_.y * ppu_};
}

Affine2 RenderContext::ToSdl(Space space) const {
  const Affine2 flip{1, 0, 0, -1, 0, static_cast<float>(height_)};
  return flip * ToScreen(space);
}

Vec2 RenderContext::PixelScale(const Affine2& transform, Space space) const {
  const Affine2 m = ToScreen(space) * transform;
  return {std::hypot(m.a, m.c), std::hypot(m.b, m.d)};
}

void RenderContext::SetMasks(std::span<const MaskShape> masks, MaskInteraction mode) {
  masks_.clear();
  maskSerials_.clear();
  maskMode_ = raster::MaskMode::None;
  maskSignature_ = 0;
  if (mode == MaskInteraction::None) return;
  uint64_t h = static_cast<uint64_t>(mode);
  for (const MaskShape& m : masks) {
    if (!m.texture) continue;
    masks_.push_back({m.texture->image(), m.pixelToTexel, m.alphaCutoff});
    maskSerials_.push_back(m.texture->serial());
    h = MixMask(h, m.texture->serial(), m.pixelToTexel, m.alphaCutoff);
  }
  // Outside of no mask is everywhere; inside of no mask is nowhere (an empty list).
  if (masks_.empty() && mode == MaskInteraction::VisibleOutsideMask) return;
  maskMode_ = mode == MaskInteraction::VisibleInsideMask ? raster::MaskMode::Inside
                                                         : raster::MaskMode::Outside;
  maskSignature_ = h;
}

void RenderContext::ClearMasks() {
  masks_.clear();
  maskSerials_.clear();
  maskMode_ = raster::MaskMode::None;
  maskSignature_ = 0;
}

namespace {
// An upright draw of a raster within a pixel of its drawn size (or up to two pixels larger)
// is placed texel for texel on whole pixels, centred where it belongs, as unmasked draws are
// (DrawAxisAligned); other maps are kept.
Affine2 TexelForTexel(const Affine2& m, const raster::IntRect& src) {
  const float w = m.a * static_cast<float>(src.w), h = m.d * static_cast<float>(src.h);
  auto fits = [](float drawn, int raster) {
    const float over = static_cast<float>(raster) - drawn;
    return over > -1 && over <= 2;
  };
  if (!(w > 0) || !(h > 0) || !fits(w, src.w) || !fits(h, src.h)) return m;
  const float x = std::round(m.tx + (w - static_cast<float>(src.w)) * 0.5f);
  const float y = std::round(m.ty + (h - static_cast<float>(src.h)) * 0.5f);
  return {1, 0, 0, 1, x, y};
}

// The texture's content rectangle that `uv` selects, in content texels.
raster::IntRect SourceRect(const Texture& t, const UvRect& uv) {
  const float tw = static_cast<float>(t.width()), th = static_cast<float>(t.height());
  const int x0 = std::clamp(static_cast<int>(std::lround(uv.x * tw)), 0, t.width());
  const int y0 = std::clamp(static_cast<int>(std::lround(uv.y * th)), 0, t.height());
  const int x1 = std::clamp(static_cast<int>(std::lround((uv.x + uv.w) * tw)), 0, t.width());
  const int y1 = std::clamp(static_cast<int>(std::lround((uv.y + uv.h) * th)), 0, t.height());
  return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

// Source texel (relative to the source rect, y down) -> local point of the quad.
Affine2 QuadMatrix(const raster::IntRect& src, Vec2 size, const DrawOptions& o) {
  const float left = -o.pivot.x * size.x, bottom = -o.pivot.y * size.y;
  const float sx = size.x / static_cast<float>(src.w), sy = size.y / static_cast<float>(src.h);
  return {o.flipX ? -sx : sx,
          0,
          0,
          o.flipY ? sy : -sy,
          left + (o.flipX ? size.x : 0),
          bottom + (o.flipY ? 0 : size.y)};
}
}  // namespace

Affine2 RenderContext::TexelToPixel(const Texture& texture, const Affine2& transform, Vec2 size,
                                    const DrawOptions& options) const {
  const raster::IntRect src = SourceRect(texture, options.uv);
  if (src.w < 1 || src.h < 1) return {};
  Affine2 m = ToSdl(options.space) * transform * QuadMatrix(src, size, options);
  // Placed on whole pixels where a draw of it would be.
  if (std::fabs(m.b) <= 1e-4f * std::fabs(m.d) && std::fabs(m.c) <= 1e-4f * std::fabs(m.a))
    m = TexelForTexel(m, src);
  return m * Translation(-static_cast<float>(Texture::kBorder + src.x),
                         -static_cast<float>(Texture::kBorder + src.y));
}

namespace {
// A rotated draw that turns a little each frame (a swaying balloon) would be resampled each
// frame. Its angle is kept to steps that move its corners by under half a pixel and its centre
// to whole pixels, so that nearby frames share one cached raster.
Affine2 SnapRotation(const Affine2& m, const raster::IntRect& src) {
  const float w = static_cast<float>(src.w), h = static_cast<float>(src.h);
  const float radius = 0.5f * std::sqrt((m.a * m.a + m.c * m.c) * w * w +
                                        (m.b * m.b + m.d * m.d) * h * h);
  if (!(radius > 1) || !(radius < 1e6f)) return m;
  float pow2 = 1;
  while (pow2 < radius) pow2 *= 2;
  const double step = std::clamp(1.0 / pow2, 0.1 * kDeg2Rad, 2.0 * kDeg2Rad);
  const double angle = std::atan2(static_cast<double>(m.c), static_cast<double>(m.a));
  const double snapped = std::round(angle / step) * step;
  // The rest of the linear part (scale, skew, mirroring) with the angle taken out.
  const double cs = std::cos(angle), sn = std::sin(angle);
  auto keep = [](double v) { return std::round(v * 1024.0) / 1024.0; };
  const double sa = keep(cs * m.a + sn * m.c), sb = keep(cs * m.b + sn * m.d);
  const double sc = keep(-sn * m.a + cs * m.c), sd = keep(-sn * m.b + cs * m.d);
  const double qc = std::cos(snapped), qs = std::sin(snapped);
  Affine2 q{static_cast<float>(qc * sa - qs * sc), static_cast<float>(qc * sb - qs * sd),
            static_cast<float>(qs * sa + qc * sc), static_cast<float>(qs * sb + qc * sd), 0, 0};
  const Vec2 centre = m.Apply({w * 0.5f, h * 0.5f});
  const Vec2 half = q.ApplyVector({w * 0.5f, h * 0.5f});
  q.tx = std::round(centre.x) - half.x;
  q.ty = std::round(centre.y) - half.y;
  return q;
}

// The axis-aligned bounds of the source rectangle `src` placed by `m`.
void QuadBounds(const Affine2& m, const raster::IntRect& src, float& minX, float& maxX,
                float& minY, float& maxY) {
  const float w = static_cast<float>(src.w), h = static_cast<float>(src.h);
  const Vec2 corners[4] = {m.Apply({0, 0}), m.Apply({w, 0}), m.Apply({0, h}), m.Apply({w, h})};
  minX = maxX = corners[0].x;
  minY = maxY = corners[0].y;
  for (const Vec2& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
}
}  // namespace

void RenderContext::DrawTexture(const Texture* texture, const Affine2& transform, Vec2 size,
                                const DrawOptions& options) {
  if (!texture || !renderer_ || !texture->valid() || !(options.tint.a > 0)) return;
  if (!(std::fabs(size.x) > 0) || !(std::fabs(size.y) > 0)) return;
  if (maskMode_ == raster::MaskMode::Inside && masks_.empty()) return;
  const raster::IntRect src = SourceRect(*texture, options.uv);
  if (src.w < 1 || src.h < 1) return;
  const Affine2 m = ToSdl(options.space) * transform * QuadMatrix(src, size, options);
  if (!Finite(m)) return;
  // Cull what lies wholly off the target or is too thin to see.
  float minX, maxX, minY, maxY;
  QuadBounds(m, src, minX, maxX, minY, maxY);
  if (maxX <= 0 || maxY <= 0 || minX >= static_cast<float>(width_) ||
      minY >= static_cast<float>(height_))
    return;
  const float area = static_cast<float>(src.w) * static_cast<float>(src.h);
  if (std::fabs(m.Determinant()) * area < 0.05f) return;
  ++stats_.draws;
  Color tint = options.tint;
  if (bakeTints_ && !(tint.r >= 1 && tint.g >= 1 && tint.b >= 1 && tint.a >= 1)) {
    texture = Tinted(*texture, tint);
    if (!texture) return;
    tint = Color::White();
  }
  const bool axisAligned =
      std::fabs(m.b) <= 1e-4f * std::fabs(m.d) && std::fabs(m.c) <= 1e-4f * std::fabs(m.a);
  const bool fullContent =
      src.x == 0 && src.y == 0 && src.w == texture->width() && src.h == texture->height();
  if (maskMode_ != raster::MaskMode::None)
    DrawComposite(*texture, axisAligned ? TexelForTexel(m, src) : m, src, tint);
  else if (axisAligned)
    DrawAxisAligned(*texture, m, src, fullContent, tint);
  else if (cpuTransforms_)
    DrawComposite(*texture, SnapRotation(m, src), src, tint);
  else
    DrawRotated(*texture, m, src, fullContent, tint);
}

// A texel-for-texel draw in pieces: nothing where the texture is empty, a copy where it is
// solid, blending only around that (the software renderer blends slowly).
// (dstX, dstY) is where image point (0, 0) lands.
void RenderContext::BlitLayout(SDL_Texture* texture, uint64_t identity,
                               const raster::AlphaLayout& layout, int dstX, int dstY, Color tint) {
  const raster::IntRect& v = layout.visible;
  if (v.w <= 0 || v.h <= 0) return;
  const bool plain = tint.r >= 1 && tint.g >= 1 && tint.b >= 1 && tint.a >= 1;
  auto piece = [&](const raster::IntRect& r, bool copy) {
    if (r.w <= 0 || r.h <= 0) return;
    const SDL_Rect s{r.x, r.y, r.w, r.h};
    const SDL_Rect d{dstX + r.x, dstY + r.y, r.w, r.h};
    EmitCopy(texture, identity, s, d, tint, copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  };
  const raster::IntRect& c = layout.core;
  if (c.w <= 0 || c.h <= 0) {
    piece(v, false);
    return;
  }
  piece({v.x, v.y, v.w, c.y - v.y}, false);
  piece({v.x, c.y + c.h, v.w, v.y + v.h - (c.y + c.h)}, false);
  piece({v.x, c.y, c.x - v.x, c.h}, false);
  piece({c.x + c.w, c.y, v.x + v.w - (c.x + c.w), c.h}, false);
  if (layout.coreOpaque) piece(c, plain);
}

// The software renderer modulates colour very slowly; it draws tinted copies instead, kept
// while they are used.
const Texture* RenderContext::Tinted(const Texture& t, Color tint) {
  uint64_t key = t.serial();
  for (float v : {tint.r, tint.g, tint.b, tint.a}) key = Mix(key, Byte(v));
  Composites::TintedEntry& e = composites_->tinted[key];
  if (!e.texture) e.texture = Texture::Tinted(renderer_, t, tint);
  if (!e.texture->valid()) {
    composites_->tinted.erase(key);
    return nullptr;
  }
  e.lastUsed = frame_;
  return e.texture.get();
}

void RenderContext::DrawAxisAligned(const Texture& t, const Affine2& m, const raster::IntRect& src,
                                    bool fullContent, Color tint) {
  float x0 = m.tx, x1 = m.tx + m.a * static_cast<float>(src.w);
  float y0 = m.ty, y1 = m.ty + m.d * static_cast<float>(src.h);
  const bool flipH = x1 < x0, flipV = y1 < y0;
  if (flipH) std::swap(x0, x1);
  if (flipV) std::swap(y0, y1);
  SDL_Rect dst;
  // A raster within a pixel of the size it is drawn at (or up to two pixels larger, which
  // overdraws by at most one pixel a side) is drawn texel for texel, centred where it belongs.
  auto fits = [](float drawn, int raster) {
    const float over = static_cast<float>(raster) - drawn;
    return over > -1 && over <= 2;
  };
  if (fits(x1 - x0, src.w) && fits(y1 - y0, src.h)) {
    dst = {static_cast<int>(std::lround((x0 + x1 - static_cast<float>(src.w)) * 0.5f)),
           static_cast<int>(std::lround((y0 + y1 - static_cast<float>(src.h)) * 0.5f)), src.w,
           src.h};
  } else {
    const int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
    dst = {ix0, iy0, std::max(1, static_cast<int>(std::lround(x1)) - ix0),
           std::max(1, static_cast<int>(std::lround(y1)) - iy0)};
  }
  const bool flipped = flipH || flipV;
  if (fullContent && !flipped && dst.w == src.w && dst.h == src.h) {
    BlitLayout(t.sdl(), t.serial(), t.layout(), dst.x - Texture::kBorder,
               dst.y - Texture::kBorder, tint);
    return;
  }
  // The software renderer stretches slowly: a shrunk draw of a whole texture that stays put is
  // resampled once onto exactly its destination rectangle and then copied from the cache.
  // (Magnified or partial draws stay with SDL, which does not fade the edges of the source.)
  const float sx = static_cast<float>(dst.w) / static_cast<float>(src.w);
  const float sy = static_cast<float>(dst.h) / static_cast<float>(src.h);
  if (cpuTransforms_ && fullContent && sx <= 1.05f && sy <= 1.05f) {
    const Affine2 exact{flipH ? -sx : sx,
                        0,
                        0,
                        flipV ? -sy : sy,
                        static_cast<float>(flipH ? dst.x + dst.w : dst.x),
                        static_cast<float>(flipV ? dst.y + dst.h : dst.y)};
    if (DrawComposite(t, exact, src, tint, true)) return;
  }
  const SDL_Rect s{src.x + Texture::kBorder, src.y + Texture::kBorder, src.w, src.h};
  const bool copy = t.opaque() && tint.a >= 1 && !flipped;
  if ((flipped || dst.w != src.w || dst.h != src.h) &&
      DrawStretchedOnCpu(t, s, dst, flipH, flipV, tint, copy))
    return;
  const SDL_BlendMode blend = copy ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  if (!flipped) {
    EmitCopy(t.sdl(), t.serial(), s, dst, tint, blend);
  } else {
    Command c;
    c.kind = Command::CopyEx;
    c.texture = t.sdl();
    c.src = s;
    c.dst = dst;
    c.flip = (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);
    c.color = SdlColor(tint);
    c.blend = blend;
    Emit(c, t.serial());
  }
}

bool RenderContext::DrawStretchedOnCpu(const Texture& t, const SDL_Rect& s, const SDL_Rect& dst,
                                       bool flipH, bool flipV, Color tint, bool copy) {
  if (!cpuTarget_ || maskMode_ != raster::MaskMode::None) return false;
  const SDL_Color c = SdlColor(tint);
  uint64_t identity = Mix(Mix(0x57e7c4, t.serial()), (uint64_t{flipH} << 2) | (uint64_t{flipV} << 1) | copy);
  identity = MixColor(MixRect(MixRect(identity, s), dst), c);
  // A draw that came the frame before too is at rest: it goes to SDL as it always did, so a
  // picture at rest is the same whichever way it came there.
  if (Composites::Continues(composites_->stretched, identity, frame_)) return false;
  raster::StretchBlit b;
  b.source = {s.x, s.y, s.w, s.h};
  b.visible = t.layout().visible;
  b.dest = {dst.x, dst.y, dst.w, dst.h};
  b.clip = clipOn_ ? clip_ : raster::IntRect{0, 0, width_, height_};
  if (clipOn_) identity = MixRect(identity, {clip_.x, clip_.y, clip_.w, clip_.h});
  b.flipX = flipH;
  b.flipY = flipV;
  b.tint = (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
  b.blend = !copy;
  const raster::ImageView image = t.image();
  raster::CpuScratch* scratch = &composites_->cpuScratch;
  ++stats_.stretches;
  const raster::IntRect bounds = damage::Intersection(b.dest, b.clip);
  return DrawOnCpu(
      identity,
      [image, b, scratch](const CpuTarget& target) {
        raster::StretchBlit within = b;
        within.clip = damage::Intersection(b.clip, TargetClip(target));
        raster::DrawStretched(image, within,
                              {target.pixels, target.pitch, target.width, target.height},
                              *scratch);
      },
      &bounds);
}

void RenderContext::DrawRotated(const Texture& t, const Affine2& m, const raster::IntRect& src,
                                bool fullContent, Color tint) {
  const float w = static_cast<float>(src.w), h = static_cast<float>(src.h);
  const Vec2 u{m.a * w, m.c * w}, v{m.b * h, m.d * h};
  const float lu = u.Length(), lv = v.Length();
  if (lu < 1e-3f || lv < 1e-3f) return;
  if (std::fabs(u.x * v.x + u.y * v.y) > 0.01f * lu * lv) {  // skewed: no rectangle fits
    DrawQuadGeometry(t, m, src, tint);
    return;
  }
  const double angle = std::atan2(u.y, u.x) * static_cast<double>(kRad2Deg);
  const bool mirrored = u.x * v.y - u.y * v.x < 0;
  const Vec2 c = m.Apply({w * 0.5f, h * 0.5f});
  SDL_Rect s{src.x + Texture::kBorder, src.y + Texture::kBorder, src.w, src.h};
  float dw = lu, dh = lv;
  if (fullContent) {
    // Take the transparent border along so the rotated edges blend.
    const int b = Texture::kBorder;
    s = {0, 0, src.w + 2 * b, src.h + 2 * b};
    dw = lu * static_cast<float>(s.w) / w;
    dh = lv * static_cast<float>(s.h) / h;
  }
  const SDL_FRect d{c.x - dw * 0.5f, c.y - dh * 0.5f, dw, dh};
  Command cmd;
  cmd.kind = Command::CopyEx;
  cmd.texture = t.sdl();
  cmd.src = s;
  cmd.dstF = d;
  cmd.floatDst = true;
  cmd.angle = angle;
  cmd.flip = mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
  cmd.color = SdlColor(tint);
  Emit(cmd, t.serial());
}

void RenderContext::DrawQuadGeometry(const Texture& t, const Affine2& m, const raster::IntRect& src,
                                     Color tint) {
  const float w = static_cast<float>(src.w), h = static_cast<float>(src.h);
  const raster::ImageView img = t.image();
  const float iw = static_cast<float>(img.width), ih = static_cast<float>(img.height);
  const float u0 = static_cast<float>(src.x + Texture::kBorder) / iw,
              v0 = static_cast<float>(src.y + Texture::kBorder) / ih;
  const float u1 = u0 + w / iw, v1 = v0 + h / ih;
  const SDL_Color c = SdlColor(tint);
  const Vec2 p[4] = {m.Apply({0, 0}), m.Apply({w, 0}), m.Apply({w, h}), m.Apply({0, h})};
  const SDL_Vertex verts[4] = {{{p[0].x, p[0].y}, c, {u0, v0}},
                               {{p[1].x, p[1].y}, c, {u1, v0}},
                               {{p[2].x, p[2].y}, c, {u1, v1}},
                               {{p[3].x, p[3].y}, c, {u0, v1}}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  EmitGeometry(t.sdl(), t.serial(), verts, 4, indices, 6);
}

bool RenderContext::DrawComposite(const Texture& t, const Affine2& m, const raster::IntRect& src,
                                  Color tint, bool onlyRepeated) {
  float minX, maxX, minY, maxY;
  QuadBounds(m, src, minX, maxX, minY, maxY);
  // One pixel of margin holds the faded edge.
  const int ox = static_cast<int>(std::floor(minX)) - 1,
            oy = static_cast<int>(std::floor(minY)) - 1;
  const int ex = static_cast<int>(std::ceil(maxX)) + 1, ey = static_cast<int>(std::ceil(maxY)) + 1;
  const int cx0 = std::max(ox, 0), cy0 = std::max(oy, 0);
  const int cx1 = std::min(ex, width_), cy1 = std::min(ey, height_);
  if (cx1 <= cx0 || cy1 <= cy0) return true;

  Composites::Key key;
  key.serial = t.serial();
  key.sx = src.x;
  key.sy = src.y;
  key.sw = src.w;
  key.sh = src.h;
  key.a = Quantise(m.a, kLinearSteps);
  key.b = Quantise(m.b, kLinearSteps);
  key.c = Quantise(m.c, kLinearSteps);
  key.d = Quantise(m.d, kLinearSteps);
  key.tx = Quantise(m.tx - static_cast<float>(ox), kShiftSteps);
  key.ty = Quantise(m.ty - static_cast<float>(oy), kShiftSteps);
  key.cx = cx0 - ox;
  key.cy = cy0 - oy;
  key.cw = cx1 - cx0;
  key.ch = cy1 - cy0;
  if (maskMode_ != raster::MaskMode::None) {
    // Where the masks are relative to the picture matters, not where both are: a masked piece
    // moving with its mask (a pupil in a walking character's eye) keeps its composite.
    uint64_t h = static_cast<uint64_t>(maskMode_);
    const Affine2 origin = Translation(static_cast<float>(ox), static_cast<float>(oy));
    for (size_t i = 0; i < masks_.size(); ++i)
      h = MixMask(h, maskSerials_[i], masks_[i].toImage * origin, masks_[i].cutoff);
    key.masks = h;
  }
  Composites& cache = *composites_;
  const uint64_t hash = key.Hash();
  // The masks' coverage, measured once while they stay where they are.
  const Composites::CoverageEntry* coverage =
      maskMode_ != raster::MaskMode::None
          ? cache.CoverageFor(maskSignature_, masks_, width_, height_, frame_)
          : nullptr;
  const int bw = key.cw, bh = key.ch;
  // Resamples the draw into `out` (bw x bh pixels).
  auto resample = [&](uint32_t* out) {
    // The quantised map, so that the cached picture is what the key describes.
    const Affine2 q{
        static_cast<float>(key.a) / kLinearSteps, static_cast<float>(key.b) / kLinearSteps,
        static_cast<float>(key.c) / kLinearSteps, static_cast<float>(key.d) / kLinearSteps,
        static_cast<float>(key.tx) / kShiftSteps, static_cast<float>(key.ty) / kShiftSteps};
    // Buffer pixel -> position relative to (ox, oy) -> source texel -> image texel.
    const Affine2 toSource = Translation(static_cast<float>(Texture::kBorder + src.x),
                                         static_cast<float>(Texture::kBorder + src.y)) *
                             q.Inverse() *
                             Translation(static_cast<float>(key.cx), static_cast<float>(key.cy));
    cache.shifted.clear();
    for (const raster::MaskLayer& l : masks_)
      cache.shifted.push_back(
          {l.image, l.toImage * Translation(static_cast<float>(cx0), static_cast<float>(cy0)),
           l.cutoff});
    const raster::IntRect imageRect{src.x + Texture::kBorder, src.y + Texture::kBorder, src.w,
                                    src.h};
    raster::CoverageView view;
    if (coverage)
      view = {coverage->values.data(), coverage->at.x - cx0, coverage->at.y - cy0,
              coverage->at.w, coverage->at.h};
    raster::ResampleAffine(t.image(), imageRect, toSource, out, bw, bh, cache.shifted, maskMode_,
                           coverage ? &view : nullptr);
  };
  // Where the target's pixels are at hand, a draw that the frame before did not make (a
  // turning or zooming sprite makes a new one every frame) is resampled into the frame's
  // memory and blended straight onto the target: only a draw that comes again is kept.
  const bool direct = !onlyRepeated && cpuTarget_ && maskMode_ == raster::MaskMode::None;
  const uint32_t* kept = nullptr;  // this draw's pixels from the frame before
  if (onlyRepeated || direct) {
    // Made only when the same draw comes again the next frame (what moves is left to SDL).
    auto found = cache.entries.find(hash);
    if (found == cache.entries.end() || !(found->second.key == key)) {
      auto [seen, fresh] = cache.candidates.try_emplace(hash);
      Composites::Candidate& last = seen->second;
      const bool repeated = !fresh && last.frame + 1 == frame_;
      const bool sameSize = last.pixels && last.w == bw && last.h == bh;
      if (repeated && sameSize) kept = last.pixels;
      // Drawn again in the same frame (a screenshot): its pixels are there already.
      const uint32_t* again = !fresh && last.frame == frame_ && sameSize ? last.pixels : nullptr;
      if (!again) last = {frame_, nullptr, 0, 0};
      if (!repeated && onlyRepeated) return false;
      if (!repeated) {
        const uint32_t* pixels = again;
        if (!pixels) {
          uint32_t* made = nullptr;
          try {
            made = cache.framePixels.Take(static_cast<size_t>(bw) * bh);
          } catch (const std::bad_alloc&) {
            LogError("[render] out of memory for a " + std::to_string(bw) + " x " +
                     std::to_string(bh) + " composite; not drawn");
            return false;
          }
          resample(made);
          ++stats_.composites;
          last = {frame_, made, bw, bh};
          pixels = made;
        }
        const SDL_Color c = SdlColor(tint);
        const uint32_t argb =
            (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
        const raster::IntRect clip = clipOn_ ? clip_ : raster::IntRect{0, 0, width_, height_};
        uint64_t identity = MixColor(Mix(Mix(Mix(0xd1ec7, hash), static_cast<uint64_t>(cx0)),
                                         static_cast<uint64_t>(cy0)),
                                     c);
        if (clipOn_) identity = MixRect(identity, {clip.x, clip.y, clip.w, clip.h});
        raster::CpuScratch* scratch = &cache.cpuScratch;
        const raster::ImageView image{pixels, bw, bh, bw};
        const raster::IntRect bounds = damage::Intersection({cx0, cy0, bw, bh}, clip);
        return DrawOnCpu(
            identity,
            [image, cx0, cy0, clip, argb, scratch](const CpuTarget& target) {
              raster::DrawImage(image, cx0, cy0, damage::Intersection(clip, TargetClip(target)),
                                argb, {target.pixels, target.pitch, target.width, target.height},
                                *scratch);
            },
            &bounds);
      }
    }
  }
  Composites::Entry& e = cache.entries[hash];
  if (!e.texture || !(e.key == key)) {
    if (e.texture && (e.tw < bw || e.th < bh)) {
      cache.KeepTexture(e.texture, e.tw, e.th);
      e.texture = nullptr;
    }
    if (!e.texture) {
      e.texture = cache.TakeTexture(renderer_, bw, bh, e.tw, e.th);
      if (!e.texture) return false;
    }
    e.w = bw;
    e.h = bh;
    e.key = key;
    const SDL_Rect picture{0, 0, bw, bh};
    if (kept) {
      if (!e.pixels.empty()) cache.Recycle(e.pixels);
      SDL_UpdateTexture(e.texture, &picture, kept, bw * 4);
      // Seen twice already: its layout is worth finding now.
      e.layout = raster::AnalyseAlpha({kept, bw, bh, bw}, {0, 0, bw, bh});
      e.analysed = true;
      e.version = cache.nextVersion++;
      e.lastUsed = frame_;
      BlitLayout(e.texture, e.version, e.layout, cx0, cy0, tint);
      return true;
    }
    try {
      if (!e.pixels.empty()) cache.Recycle(e.pixels);  // the entry's last picture, unread
      cache.TakeBuffer(static_cast<size_t>(bw) * bh);
    } catch (const std::bad_alloc&) {
      // Out of memory the draw goes to SDL as it is.
      LogError("[render] out of memory for a " + std::to_string(bw) + " x " +
               std::to_string(bh) + " composite; drawn without it");
      cache.KeepTexture(e.texture, e.tw, e.th);
      cache.entries.erase(hash);
      return false;
    }
    resample(cache.buffer.data());
    SDL_UpdateTexture(e.texture, &picture, cache.buffer.data(), bw * 4);
    e.layout = {{0, 0, bw, bh}, {}, false};
    e.analysed = false;
    e.version = cache.nextVersion++;
    e.pixels.swap(cache.buffer);
    ++stats_.composites;
  } else if (!e.analysed) {
    e.analysed = true;
    e.layout = raster::AnalyseAlpha({e.pixels.data(), e.w, e.h, e.w}, {0, 0, e.w, e.h});
    cache.Recycle(e.pixels);
  }
  e.lastUsed = frame_;
  BlitLayout(e.texture, e.version, e.layout, cx0, cy0, tint);
  return true;
}

void RenderContext::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                                  std::span<const int> indices, Space space) {
  if (!renderer_ || vertices.empty()) return;
  const Affine2 m = ToSdl(space);
  std::vector<SDL_Vertex>& out = composites_->vertices;
  out.resize(vertices.size());
  float us = 1, vs = 1, uo = 0, vo = 0;
  if (texture) {
    const raster::ImageView img = texture->image();
    us = static_cast<float>(texture->width()) / static_cast<float>(img.width);
    vs = static_cast<float>(texture->height()) / static_cast<float>(img.height);
    uo = static_cast<float>(Texture::kBorder) / static_cast<float>(img.width);
    vo = static_cast<float>(Texture::kBorder) / static_cast<float>(img.height);
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vec2 p = m.Apply(vertices[i].position);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    out[i] = {{p.x, p.y},
              SdlColor(vertices[i].color),
              {uo + vertices[i].uv.x * us, vo + vertices[i].uv.y * vs}};
  }
  for (int i : indices)
    if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return;
  SDL_Texture* t = texture && texture->valid() ? texture->sdl() : nullptr;
  ++stats_.draws;
  EmitGeometry(t, t ? texture->serial() : 0, out.data(), static_cast<int>(out.size()),
               indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size()));
}

void RenderContext::SetClipRect(const raster::IntRect* rect) {
  clipOn_ = rect != nullptr;
  if (rect) clip_ = *rect;
  Command c;
  c.kind = Command::Clip;
  c.on = rect != nullptr;
  if (rect) c.dst = {rect->x, rect->y, rect->w, rect->h};
  Emit(c, 0);
}

// ---- the frame's commands ----

void RenderContext::Emit(const Command& command, uint64_t identity) {
  Composites& k = *composites_;
  Command c = command;
  uint64_t h = Mix(0xd1a7, c.kind);
  h = Mix(h, identity);
  h = MixRect(MixRect(h, c.src), c.dst);
  for (float v : {c.dstF.x, c.dstF.y, c.dstF.w, c.dstF.h}) h = Mix(h, Bits(v));
  h = Mix(h, static_cast<uint64_t>(std::llround(c.angle * 1e6)));
  h = Mix(h, static_cast<uint64_t>(c.flip) | (static_cast<uint64_t>(c.blend) << 8) |
                 (uint64_t{c.on} << 16));
  h = MixColor(h, c.color);
  for (size_t i = 0; i < c.vertexCount; ++i) {
    const SDL_Vertex& v = k.commandVertices[c.vertexBegin + i];
    for (float f : {v.position.x, v.position.y, v.tex_coord.x, v.tex_coord.y}) h = Mix(h, Bits(f));
    h = MixColor(h, v.color);
  }
  for (size_t i = 0; i < c.indexCount; ++i)
    h = Mix(h, static_cast<uint64_t>(k.commandIndices[c.indexBegin + i]));
  if (c.kind == Command::Cpu && c.cpuBounded) h = MixRect(h, SdlRect(c.cpuBounds));
  if (c.kind != Command::Clip) {
    // A draw depends on the clip it is made under (SetClipRect), and touches nothing outside.
    if (clipOn_) h = MixRect(Mix(h, 0xc11b), SdlRect(clip_));
    c.paint.key = h;
    c.paint.exact = true;
    raster::IntRect b{0, 0, width_, height_};
    switch (c.kind) {
      case Command::Copy:
        b = {c.dst.x, c.dst.y, c.dst.w, c.dst.h};
        // A stretched copy samples differently once clipped.
        c.paint.exact = c.src.w == c.dst.w && c.src.h == c.dst.h;
        break;
      case Command::CopyEx: {
        const float x = c.floatDst ? c.dstF.x : static_cast<float>(c.dst.x);
        const float y = c.floatDst ? c.dstF.y : static_cast<float>(c.dst.y);
        const float w = c.floatDst ? c.dstF.w : static_cast<float>(c.dst.w);
        const float hh = c.floatDst ? c.dstF.h : static_cast<float>(c.dst.h);
        const double rad = c.angle * 3.14159265358979323846 / 180.0;
        const float cs = static_cast<float>(std::fabs(std::cos(rad)));
        const float sn = static_cast<float>(std::fabs(std::sin(rad)));
        const float ex = 0.5f * (w * cs + hh * sn), ey = 0.5f * (w * sn + hh * cs);
        // SDL turns through a surface it sizes and places with its own rounding: a pixel more.
        b = FloatBounds(x + w * 0.5f - ex - 1, y + hh * 0.5f - ey - 1, x + w * 0.5f + ex + 1,
                        y + hh * 0.5f + ey + 1);
        c.paint.exact = false;
        break;
      }
      case Command::Geometry: {
        if (c.vertexCount == 0) {
          b = {};
          break;
        }
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (size_t i = 0; i < c.vertexCount; ++i) {
          const SDL_FPoint& p = k.commandVertices[c.vertexBegin + i].position;
          x0 = std::min(x0, p.x);
          y0 = std::min(y0, p.y);
          x1 = std::max(x1, p.x);
          y1 = std::max(y1, p.y);
        }
        b = FloatBounds(x0, y0, x1, y1);
        c.paint.exact = false;
        break;
      }
      case Command::Cpu:
        if (c.cpuBounded)
          b = c.cpuBounds;
        else
          c.paint.exact = false;
        break;
      default:
        break;
    }
    b = damage::Intersection(b, {0, 0, width_, height_});
    if (clipOn_) b = damage::Intersection(b, clip_);
    c.paint.bounds = b;
  }
  k.signature = Mix(k.signature, h);
  k.commands.push_back(c);
}

void RenderContext::CollectPainted(std::vector<damage::Painted>& out) const {
  out.clear();
  for (const Command& c : composites_->commands)
    if (c.kind != Command::Clip) out.push_back(c.paint);
}

void RenderContext::EmitCopy(SDL_Texture* texture, uint64_t identity, const SDL_Rect& src,
                             const SDL_Rect& dst, Color tint, int blend) {
  Command c;
  c.kind = Command::Copy;
  c.texture = texture;
  c.src = src;
  c.dst = dst;
  c.color = SdlColor(tint);
  c.blend = static_cast<SDL_BlendMode>(blend);
  Emit(c, identity);
}

void RenderContext::EmitGeometry(SDL_Texture* texture, uint64_t identity,
                                 const SDL_Vertex* vertices, int vertexCount, const int* indices,
                                 int indexCount) {
  Composites& k = *composites_;
  Command c;
  c.kind = Command::Geometry;
  c.texture = texture;
  c.vertexBegin = k.commandVertices.size();
  c.vertexCount = static_cast<size_t>(vertexCount);
  k.commandVertices.insert(k.commandVertices.end(), vertices, vertices + vertexCount);
  c.indexBegin = k.commandIndices.size();
  c.indexCount = indices ? static_cast<size_t>(indexCount) : 0;
  if (indices) k.commandIndices.insert(k.commandIndices.end(), indices, indices + indexCount);
  Emit(c, identity);
}

bool RenderContext::DrawOnCpu(uint64_t identity, std::function<void(const CpuTarget&)> draw,
                              const raster::IntRect* bounds) {
  if (!cpuTarget_ || !draw || maskMode_ != raster::MaskMode::None) return false;
  Composites& k = *composites_;
  Command c;
  c.kind = Command::Cpu;
  c.cpuDraw = k.cpuDraws.size();
  if (bounds) {
    c.cpuBounded = true;
    c.cpuBounds = *bounds;
  }
  k.cpuDraws.push_back(std::move(draw));
  ++stats_.draws;
  Emit(c, identity);
  return true;
}

uint64_t RenderContext::signature() const { return composites_->signature; }

void RenderContext::Replay(const raster::IntRect* within) {
  Composites& k = *composites_;
  // The clip in force: the frame's own (a Clip command), limited to `within`.
  bool clipOn = false;
  raster::IntRect clip{0, 0, width_, height_};
  raster::IntRect effective{0, 0, width_, height_};
  auto applyClip = [&] {
    const raster::IntRect own = clipOn ? clip : raster::IntRect{0, 0, width_, height_};
    effective = within ? damage::Intersection(own, *within) : own;
    if (within || clipOn) {
      // An empty clip: SDL takes a zero-sized rectangle as no clip at all, so draws are
      // skipped instead (below).
      const SDL_Rect r = SdlRect(effective);
      if (effective.w > 0 && effective.h > 0) SDL_RenderSetClipRect(renderer_, &r);
    } else {
      SDL_RenderSetClipRect(renderer_, nullptr);
    }
  };
  if (within) applyClip();
  for (const Command& c : k.commands) {
    if (c.kind == Command::Clip) {
      clipOn = c.on;
      clip = {c.dst.x, c.dst.y, c.dst.w, c.dst.h};
      applyClip();
      continue;
    }
    if ((within || clipOn) && !damage::Intersects(c.paint.bounds, effective)) continue;
    switch (c.kind) {
      case Command::Clear:
        SDL_SetRenderDrawColor(renderer_, c.color.r, c.color.g, c.color.b, 255);
        if (within) {
          // A clear ignores the clip; a fill keeps to it.
          SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
          const SDL_Rect r = SdlRect(effective);
          SDL_RenderFillRect(renderer_, &r);
        } else {
          SDL_RenderClear(renderer_);
        }
        break;
      case Command::Clip:
        break;
      case Command::Copy:
      case Command::CopyEx:
        // The software renderer scales, turns and mirrors a copy through a surface of the
        // destination's size: a draw blown up far beyond any screen (a scene scaled to a
        // sliver of a view) would ask for terabytes. It draws nothing instead.
        if (!raster::WithinLimits(
                c.floatDst ? c.dstF.w : c.dst.w, c.floatDst ? c.dstF.h : c.dst.h,
                std::max(8 * raster::kMaxEdge, 2 * std::max(width_, height_)),
                std::max<int64_t>(16 * raster::kMaxArea, int64_t{4} * width_ * height_))) {
          raster::LogRefused("a draw", c.floatDst ? c.dstF.w : c.dst.w,
                             c.floatDst ? c.dstF.h : c.dst.h);
          break;
        }
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        SDL_SetTextureBlendMode(c.texture, c.blend);
        if (c.kind == Command::Copy)
          SDL_RenderCopy(renderer_, c.texture, &c.src, &c.dst);
        else if (c.floatDst)
          SDL_RenderCopyExF(renderer_, c.texture, &c.src, &c.dstF, c.angle, nullptr,
                            static_cast<SDL_RendererFlip>(c.flip));
        else
          SDL_RenderCopyEx(renderer_, c.texture, &c.src, &c.dst, c.angle, nullptr,
                           static_cast<SDL_RendererFlip>(c.flip));
        break;
      case Command::Cpu: {
        // What SDL has queued lands first.
        SDL_RenderFlush(renderer_);
        SDL_Surface* target = cpuTarget_ ? cpuTarget_() : nullptr;
        if (!target || target->format->BytesPerPixel != 4) break;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) break;
        CpuTarget t{static_cast<uint32_t*>(target->pixels), target->pitch / 4, target->w,
                    target->h};
        if (within || clipOn) {
          t.clipX0 = effective.x;
          t.clipY0 = effective.y;
          t.clipX1 = effective.x + effective.w;
          t.clipY1 = effective.y + effective.h;
        }
        k.cpuDraws[c.cpuDraw](t);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        break;
      }
      case Command::Geometry:
        if (c.texture) {
          SDL_SetTextureColorMod(c.texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(c.texture, 255);
          SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, c.texture, k.commandVertices.data() + c.vertexBegin,
                           static_cast<int>(c.vertexCount),
                           c.indexCount ? k.commandIndices.data() + c.indexBegin : nullptr,
                           static_cast<int>(c.indexCount));
        break;
    }
  }
  if (within) SDL_RenderSetClipRect(renderer_, nullptr);
}

// ---- overlays ----

OverlayHandle& OverlayHandle::operator=(OverlayHandle&& o) noexcept {
  if (this != &o) {
    Reset();
    system_ = o.system_;
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

// ---- the render system ----

RenderSystem::RenderSystem(Engine& engine)
    : engine_(engine),
      serial_(g_nextSystemSerial++),
      drawList_(std::make_unique<render_detail::DrawList>()) {
  engine_.AddSystem(this);
  LiveSystems().push_back(this);
}

RenderSystem::~RenderSystem() {
  Shutdown();
  engine_.RemoveSystem(this);
  EraseFrom(LiveSystems(), this);
}

RenderSystem* RenderSystem::Current() {
  return LiveSystems().empty() ? nullptr : LiveSystems().back();
}

void RenderSystem::SetArtRoot(const std::string& folder) {
  artRoot_ = folder;
  if (textures_) textures_->SetArtRoot(folder);
}

void RenderSystem::Shutdown() {
  // Textures go before the renderer that owns them.
  ctx_.composites_->Clear();
  textures_.reset();
  if (watching_) SDL_DelEventWatch(&RenderSystem::WatchWindow, this);
  watching_ = false;
  dpiSeen_ = {};
  Invalidate();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
  surface_ = nullptr;
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ownsVideo_ = false;
}

void RenderSystem::AfterInit() {
  ctx_.cpuTarget_ = nullptr;
  if (surface_ && surface_->format->format == SDL_PIXELFORMAT_ARGB8888) {
    ctx_.cpuTarget_ = [this] { return surface_; };
  } else if (window_ && software_) {
    // The software renderer draws on the window's framebuffer surface.
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    const Uint32 f = s ? s->format->format : 0;
    if (f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888)
      ctx_.cpuTarget_ = [this] { return SDL_GetWindowSurface(window_); };
  }
  textures_ = std::make_unique<TextureCache>(renderer_);
  textures_->SetArtRoot(artRoot_);
  textures_->SetRasteriseOnMainThread(surface_ != nullptr);
  UpdateSize();
}

// A window that was covered, resized or restored shows what it showed before only if it is
// drawn again.
int RenderSystem::WatchWindow(void* self, SDL_Event* e) {
  auto* rs = static_cast<RenderSystem*>(self);
  if (e->type == SDL_WINDOWEVENT && rs->window_ &&
      e->window.windowID == SDL_GetWindowID(rs->window_)) {
    switch (e->window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        rs->Invalidate();
        break;
      default:
        break;
    }
  }
  if (e->type == SDL_RENDER_TARGETS_RESET || e->type == SDL_RENDER_DEVICE_RESET) rs->Invalidate();
  return 0;
}

std::optional<RendererChoice> ParseRendererChoice(std::string_view name) {
  if (name == "auto") return RendererChoice::Auto;
  if (name == "software") return RendererChoice::Software;
  if (name == "accelerated") return RendererChoice::Accelerated;
  return std::nullopt;
}

bool IsCpuRasteriser(std::string_view glRenderer) {
  std::string lower(glRenderer);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (lower.find(cpu) != std::string::npos) return true;
  return false;
}

namespace {
// The OpenGL renderer string of the current context ("llvmpipe (LLVM 15.0.6, 256 bits)"),
// empty when the renderer does not run on OpenGL.
std::string GlRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return {};
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}
// Whether the machine has a graphics device at all (Linux: a DRM node or an NVIDIA device).
// Without one, OpenGL can only be a CPU rasteriser, and trying it would load it (tens of MiB).
bool HasGraphicsDevice() {
#if defined(__linux__)
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("render", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}
}  // namespace

bool RenderSystem::OpenWindow(const std::string& title, int width, int height, bool software) {
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, width), std::max(1, height),
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    LogError(std::string("[render] cannot open a window: ") + SDL_GetError());
    return false;
  }
  if (software) {
    // SDL would otherwise present even its software renderer through an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  } else {
    const Uint32 vsync = engine_.time().vSync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer_) {
    LogError(std::string("[render] cannot create a renderer: ") + SDL_GetError());
    return false;
  }
  return true;
}

bool RenderSystem::InitWindow(const std::string& title, int width, int height,
                              RendererChoice choice) {
  Shutdown();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      LogError(std::string("[render] cannot start video: ") + SDL_GetError());
      return false;
    }
    ownsVideo_ = true;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  std::string why = choice == RendererChoice::Auto ? "" : " (as asked)";
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // SDL's own choice of driver (SDL_RENDER_DRIVER) is left alone.
  const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
  if (choice == RendererChoice::Auto && !(driver && *driver) && !HasGraphicsDevice()) {
    choice = RendererChoice::Software;
    why = " (no graphics device: OpenGL here would run on the CPU)";
  }
#endif
  if (!OpenWindow(title, width, height, choice == RendererChoice::Software)) {
    Shutdown();
    return false;
  }
#ifndef __EMSCRIPTEN__
  // Where OpenGL is only a CPU rasteriser, SDL's software renderer on the window's own
  // framebuffer does the same work for a fraction of the time and memory.
  if (choice == RendererChoice::Auto) {
    const std::string gl = GlRendererName(renderer_);
    if (IsCpuRasteriser(gl)) {
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      if (!OpenWindow(title, width, height, true)) {
        Shutdown();
        return false;
      }
      why = " (OpenGL here is " + gl + ", a CPU rasteriser)";
    } else if (!gl.empty()) {
      why = " on " + gl;
    }
  }
#endif
  SDL_RendererInfo info;
  const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
  software_ = !known || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  cpuTransforms_ = software_;
  Log(std::string("[render] renderer: ") + (known && info.name ? info.name : "unknown") + why);
  SDL_AddEventWatch(&RenderSystem::WatchWindow, this);
  watching_ = true;
  AfterInit();
  return true;
}

bool RenderSystem::InitHeadless(int width, int height) {
  Shutdown();
  if (width < 1 || height < 1) {
    LogError("[render] a headless surface needs a positive size");
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    LogError(std::string("[render] cannot create the software renderer: ") + SDL_GetError());
    Shutdown();
    return false;
  }
  cpuTransforms_ = true;
  software_ = true;
  AfterInit();
  return true;
}

bool RenderSystem::UpdateSize() {
  if (!renderer_) return false;
  int w = 0, h = 0;
  if (surface_) {
    w = surface_->w;
    h = surface_->h;
  } else {
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
  }
  if (w < 1 || h < 1) return false;
  width_ = w;
  height_ = h;
  Screen::SetSize(w, h);
  if (window_) {
    float ddpi = 0;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // The display's density is asked for again only when the window changed size or display.
    const int display = SDL_GetWindowDisplayIndex(window_);
    const std::array<int, 5> seen{w, h, ww, wh, display};
    if (seen == dpiSeen_) return true;
    dpiSeen_ = seen;
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ww > 0)
#ifdef __EMSCRIPTEN__
      // The browser's figure is per drawing pixel already: 96 per CSS inch times the
      // device pixel ratio.
      Screen::SetDpi(ddpi);
#else
      Screen::SetDpi(ddpi * static_cast<float>(w) / static_cast<float>(ww));
#endif
  }
  return true;
}

bool RenderSystem::Record() {
  if (!UpdateSize()) return false;
  const uint64_t frame = engine_.time().frameCount;
  textures_->SetFrame(frame);
  const Camera* camera = Camera::Main();
  ctx_.Begin(renderer_, textures_.get(), width_, height_, camera, frame, cpuTransforms_, software_);
  ctx_.Clear(camera ? camera->backgroundColor : Color::Black());
  render_detail::DrawList& list = *drawList_;
  auto drawItem = [&](const render_detail::DrawList::Item& item) {
    // Something drawn earlier may have destroyed or disabled this one.
    if (!render_detail::DrawList::Live(item.id, item.renderer)) return;
    const bool masked = item.renderer->maskInteraction != MaskInteraction::None;
    if (masked) ctx_.SetMasks(list.MasksFor(item, ctx_), item.renderer->maskInteraction);
    item.renderer->Draw(ctx_);
    if (masked) ctx_.ClearMasks();
  };
  if (camera) {
    list.Collect(engine_);
    for (const render_detail::DrawList::Item& item : list.items()) drawItem(item);
  }
  // World renderers lifted in front of canvases draw before the first overlay above them.
  size_t lifted = 0;
  auto drawLiftedBelow = [&](int overlayOrder, bool all) {
    if (!camera) return;
    const auto& items = list.lifted();
    for (; lifted < items.size() && (all || items[lifted].canvasOrder < overlayOrder); ++lifted)
      drawItem(items[lifted]);
  };
  // Overlays may add or remove overlays while they draw: walk a sorted list of ids.
  std::vector<std::pair<int, int>> order;
  for (const Overlay& o : overlays_) order.emplace_back(o.order, o.id);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [ord, id] : order) {
    auto it = std::find_if(overlays_.begin(), overlays_.end(),
                           [id = id](const Overlay& o) { return o.id == id; });
    if (it == overlays_.end() || !it->draw) continue;
    drawLiftedBelow(ord, false);
    const auto draw = it->draw;  // the overlay may remove itself while drawing
    draw(ctx_);
  }
  drawLiftedBelow(0, true);
  ctx_.End();
  return true;
}

void RenderSystem::DrawFrame() {
  if (!Record()) return;
  ctx_.Replay();
  // Off screen the target now holds this picture; a window shows it once presented.
  if (surface_) {
    shown_ = ctx_.signature();
    ctx_.CollectPainted(shownPaint_);
  } else {
    Invalidate();
  }
}

void RenderSystem::Invalidate() {
  shown_.reset();
  shownPaint_.clear();
}

bool RenderSystem::KeepsPixels() const {
  // An accelerated renderer's back buffer is undefined after a present; the software
  // renderer draws on a surface (its own, or the window's framebuffer) that keeps them.
  return software_ && ctx_.cpuTarget_ != nullptr;
}

void RenderSystem::Present(const damage::Region& region) {
  if (!window_) {
    SDL_RenderFlush(renderer_);
    return;
  }
#ifndef __EMSCRIPTEN__
  if (!region.full && KeepsPixels()) {
    // Only the parts drawn again go to the window.
    std::vector<SDL_Rect> rects;
    rects.reserve(region.rects.size());
    for (const raster::IntRect& r : region.rects) rects.push_back(SdlRect(r));
    SDL_RenderFlush(renderer_);
    if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) == 0)
      return;
  }
#endif
  SDL_RenderPresent(renderer_);
}

void RenderSystem::Render(Engine&) {
  if (!renderer_) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  lastFrame_ = {};
  if (Record() && shown_ != ctx_.signature()) {
    ctx_.CollectPainted(paint_);
    damage::Region region;
    if (shown_ && KeepsPixels())
      region = damage::Find(shownPaint_, paint_, width_, height_);
    else
      region.full = true;
    if (region.full) {
      ctx_.Replay();
      lastFrame_.drawnPixels = int64_t{width_} * height_;
    } else {
      for (const raster::IntRect& r : region.rects) ctx_.Replay(&r);
      lastFrame_.drawnPixels = region.Area();
      if (checkDamage_ && surface_ && !region.rects.empty()) CheckDamage();
    }
    const Clock::time_point drawn = Clock::now();
    if (region.full || !region.rects.empty()) {
      Present(region);
      ++framesDrawn_;
      lastFrame_.drawn = true;
    }
    shown_ = ctx_.signature();
    std::swap(shownPaint_, paint_);
    lastFrame_.presentSeconds = std::chrono::duration<double>(Clock::now() - drawn).count();
    lastFrame_.drawSeconds = std::chrono::duration<double>(drawn - start).count();
  } else {
    lastFrame_.drawSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  const uint64_t frame = engine_.time().frameCount;
  textures_->EndFrame(frame);
  ctx_.composites_->Evict(frame);
}

void RenderSystem::CheckDamage() {
  std::vector<uint32_t> parts, whole;
  int w = 0, h = 0;
  if (!ReadPixels(parts, w, h)) return;
  ctx_.Replay();
  if (!ReadPixels(whole, w, h) || parts.size() != whole.size()) return;
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i] != whole[i]) {
      ++damageMismatches_;
      LogError("[render] frame " + std::to_string(engine_.time().frameCount) +
               " drawn in parts differs from the whole frame at (" +
               std::to_string(i % static_cast<size_t>(w)) + ", " +
               std::to_string(i / static_cast<size_t>(w)) + ")");
      return;
    }
}

bool RenderSystem::ReadPixels(std::vector<uint32_t>& argb, int& width, int& height) {
  if (!renderer_ || width_ < 1 || height_ < 1) return false;
  width = width_;
  height = height_;
  argb.assign(static_cast<size_t>(width) * height, 0);
  SDL_RenderFlush(renderer_);
  if (surface_) {
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(surface_->pixels) + static_cast<size_t>(y) * surface_->pitch);
      std::copy(row, row + width, argb.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  } else if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(),
                                  width * 4) != 0) {
    LogError(std::string("[render] cannot read the frame back: ") + SDL_GetError());
    return false;
  }
  for (uint32_t& p : argb) p |= 0xff000000u;
  return true;
}

bool RenderSystem::SaveScreenshot(const std::string& path) {
  if (!renderer_) return false;
  DrawFrame();
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  bool read = false;
  try {
    read = ReadPixels(pixels, w, h);
  } catch (const std::bad_alloc&) {
    LogError("[render] out of memory for the screenshot '" + path + "'");
  }
  if (window_) {
    SDL_RenderPresent(renderer_);
    shown_ = ctx_.signature();
    ctx_.CollectPainted(shownPaint_);
  }
  if (!read) return false;
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
  // Encoded in memory and written with every write checked: a full disk is a failure.
  std::string why = s ? "" : SDL_GetError();
  const bool ok = s && SavePngChecked(s, path, why);
  if (!ok) LogError("[render] cannot write screenshot '" + path + "': " + why);
  if (s) SDL_FreeSurface(s);
  return ok;
}

Vec2 RenderSystem::WindowToScreen(Vec2 p) const {
  float sx = 1, sy = 1;
  if (window_) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (ww > 0 && wh > 0) {
      sx = static_cast<float>(width_) / static_cast<float>(ww);
      sy = static_cast<float>(height_) / static_cast<float>(wh);
    }
  }
  return {p.x * sx, static_cast<float>(height_) - p.y * sy};
}

Vec2 RenderSystem::TouchToScreen(Vec2 n) const {
  return {n.x * static_cast<float>(width_), (1 - n.y) * static_cast<float>(height_)};
}

OverlayHandle RenderSystem::AddOverlay(std::function<void(RenderContext&)> draw, int order) {
  OverlayHandle h;
  h.system_ = serial_;
  h.id_ = nextOverlay_++;
  overlays_.push_back({h.id_, order, std::move(draw)});
  return h;
}

void RenderSystem::RemoveOverlay(int id) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                 [id](const Overlay& o) { return o.id == id; }),
                  overlays_.end());
}

void RenderSystem::SetOverlayOrder(int id, int order) {
  for (Overlay& o : overlays_)
    if (o.id == id) o.order = order;
}

void OverlayHandle::SetOrder(int order) {
  for (RenderSystem* s : LiveSystems())
    if (s->serial_ == system_) s->SetOverlayOrder(id_, order);
}

void OverlayHandle::Reset() {
  if (id_ == 0) return;
  for (RenderSystem* s : LiveSystems())
    if (s->serial_ == system_) s->RemoveOverlay(id_);
  id_ = 0;
}

}  // namespace pr
