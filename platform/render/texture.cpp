#include "platform/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <chrono>
#include <future>
#include <thread>
#endif
#include <new>

#include "platform/base/log.h"
#include "platform/data/resources.h"
#include "platform/render/art_check.h"

namespace pr {

namespace {

uint64_t NextSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - suffix.size() + i])) != suffix[i])
      return false;
  return true;
}

// A decimal number at the front of `s` (no locale involved); advances `s` past it.
bool ParseNumber(std::string_view& s, float& out) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t' || s[i] == '\n')) ++i;
  double sign = 1, value = 0, scale = 1;
  bool digits = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) sign = s[i++] == '-' ? -1 : 1;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    value = value * 10 + (s[i++] - '0');
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      scale /= 10;
      value += (s[i++] - '0') * scale;
      digits = true;
    }
  }
  if (!digits) return false;
  out = static_cast<float>(sign * value);
  s.remove_prefix(i);
  return true;
}

// The value of attribute `name` inside the tag text `tag`, or empty.
std::string_view Attribute(std::string_view tag, std::string_view name) {
  size_t at = 0;
  while ((at = tag.find(name, at)) != std::string_view::npos) {
    const bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (startsWord && i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return {};
      const char quote = tag[i++];
      const size_t end = tag.find(quote, i);
      return end == std::string_view::npos ? std::string_view{} : tag.substr(i, end - i);
    }
    at += name.size();
  }
  return {};
}

// A length attribute in pixels at 96 dpi; false for percentages and unknown units.
bool ParseLength(std::string_view v, float& out) {
  if (!ParseNumber(v, out) || !(out > 0) || !std::isfinite(out)) return false;
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
  if (v.empty() || v == "px") return true;
  if (v == "pt")
    out *= 96.0f / 72.0f;
  else if (v == "pc")
    out *= 16.0f;
  else if (v == "mm")
    out *= 96.0f / 25.4f;
  else if (v == "cm")
    out *= 96.0f / 2.54f;
  else if (v == "in")
    out *= 96.0f;
  else
    return false;
  return true;
}

// The natural size of an SVG document from its root element: width and height, else the
// view box.
bool SvgNaturalSize(std::string_view text, Vec2& out) {
  const size_t start = text.find("<svg");
  if (start == std::string_view::npos) return false;
  const size_t end = text.find('>', start);
  if (end == std::string_view::npos) return false;
  const std::string_view tag = text.substr(start, end - start);
  float w = 0, h = 0;
  const bool hasW = ParseLength(Attribute(tag, "width"), w);
  const bool hasH = ParseLength(Attribute(tag, "height"), h);
  float box[4] = {0, 0, 0, 0};
  std::string_view vb = Attribute(tag, "viewBox");
  bool hasBox = true;
  for (float& v : box) hasBox = hasBox && ParseNumber(vb, v);
  hasBox = hasBox && box[2] > 0 && box[3] > 0 && std::isfinite(box[2]) && std::isfinite(box[3]);
  if (hasW && hasH) {
    out = {w, h};
  } else if (hasBox) {
    if (hasW)
      out = {w, w * box[3] / box[2]};
    else if (hasH)
      out = {h * box[2] / box[3], h};
    else
      out = {box[2], box[3]};
  } else {
    return false;
  }
  return std::isfinite(out.x) && std::isfinite(out.y) && out.x > 0 && out.y > 0;
}

SDL_Surface* ToArgb(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return converted;
}

// An SVG document rasterised `height` pixels high (zero: its natural size), and never wider
// than the largest raster (a very wide document gets fewer rows instead).
SDL_Surface* RasteriseSvg(const std::string& bytes, int height) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  SDL_Surface* s =
      height > 0 ? IMG_LoadSizedSVG_RW(rw, raster::kMaxEdge, height) : IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  return s;
}

// The document with its root element sized `width` x `height` pixels and told to stretch its
// view box to that, so that rasterising it at its own size fills exactly that rectangle
// (strokes take the mean of the two scales). Empty when the root element cannot be found.
std::string StretchedSvg(const std::string& bytes, Vec2 natural, int width, int height) {
  const size_t start = bytes.find("<svg");
  if (start == std::string::npos) return {};
  const size_t end = bytes.find('>', start);
  if (end == std::string::npos) return {};
  std::string tag = bytes.substr(start, end - start);
  const bool selfClosing = !tag.empty() && tag.back() == '/';
  if (selfClosing) tag.pop_back();
  // Drop the attributes that are replaced.
  for (std::string_view name : {"width", "height", "preserveAspectRatio"}) {
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string::npos) {
      size_t i = at + name.size();
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      const bool word = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
      if (!word || i >= tag.size() || tag[i] != '=') {
        at += name.size();
        continue;
      }
      ++i;
      while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
      if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return {};
      const size_t close = tag.find(tag[i], i + 1);
      if (close == std::string::npos) return {};
      tag.erase(at, close + 1 - at);
    }
  }
  std::string added = " width=\"" + std::to_string(width) + "\" height=\"" +
                      std::to_string(height) + "\" preserveAspectRatio=\"none\"";
  if (Attribute(bytes.substr(start, end - start), "viewBox").empty()) {
    // Without a view box the natural size is the one to stretch.
    added += " viewBox=\"0 0 " + std::to_string(std::lround(natural.x)) + " " +
             std::to_string(std::lround(natural.y)) + "\"";
  }
  return bytes.substr(0, start) + tag + added + (selfClosing ? "/" : "") + bytes.substr(end);
}

}  // namespace

// ---- Texture ----

namespace {

// `argb` (rows `pitch` pixels apart) inside a one-texel border that repeats the nearest edge
// colour with zero alpha, so filtering across the edge fades the colour out instead of
// darkening it. Throws std::bad_alloc.
std::vector<uint32_t> Bordered(int width, int height, const uint32_t* argb, int pitch) {
  const int b = Texture::kBorder;
  const int fw = width + 2 * b, fh = height + 2 * b;
  std::vector<uint32_t> px(static_cast<size_t>(fw) * fh);
  for (int y = 0; y < fh; ++y) {
    const int sy = std::clamp(y - b, 0, height - 1);
    const uint32_t* src = argb + static_cast<size_t>(sy) * pitch;
    uint32_t* dst = px.data() + static_cast<size_t>(y) * fw;
    const bool borderRow = y < b || y >= fh - b;
    for (int x = 0; x < fw; ++x) {
      const int sx = std::clamp(x - b, 0, width - 1);
      const bool border = borderRow || x < b || x >= fw - b;
      dst[x] = border ? (src[sx] & 0x00ffffffu) : src[sx];
    }
  }
  return px;
}

bool SoftwareRenderer(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

}  // namespace

Texture::Texture(SDL_Renderer* renderer, int width, int height, std::vector<uint32_t> pixels)
    : width_(width), height_(height), serial_(NextSerial()), pixels_(std::move(pixels)) {
  const int fw = width + 2 * kBorder;
  opaque_ = true;
  for (int y = kBorder; y < kBorder + height && opaque_; ++y)
    for (int x = kBorder; x < kBorder + width; ++x)
      if ((pixels_[static_cast<size_t>(y) * fw + x] >> 24) != 0xffu) {
        opaque_ = false;
        break;
      }
  Upload(renderer);
}

Texture::Texture(SDL_Renderer* renderer, int width, int height, std::vector<uint32_t> pixels,
                 const raster::AlphaLayout& layout)
    : Texture(renderer, width, height, std::move(pixels)) {
  layout_ = layout;
  analysed_ = true;
}

void Texture::Upload(SDL_Renderer* renderer) {
  if (!renderer) return;
  const int fw = width_ + 2 * kBorder, fh = height_ + 2 * kBorder;
  // A software renderer's texture is a surface in memory: the pixels are written there and
  // read from there, so they are held once.
  const bool software = SoftwareRenderer(renderer);
  texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                               software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                               fw, fh);
  if (!texture_) {
    LogWarning(std::string("[render] cannot create a texture: ") + SDL_GetError());
    return;
  }
  void* locked = nullptr;
  int pitch = 0;
  if (software && SDL_LockTexture(texture_, nullptr, &locked, &pitch) == 0 && locked &&
      pitch >= fw * 4 && pitch % 4 == 0) {
    for (int y = 0; y < fh; ++y)
      std::memcpy(static_cast<uint8_t*>(locked) + static_cast<size_t>(y) * pitch,
                  pixels_.data() + static_cast<size_t>(y) * fw, static_cast<size_t>(fw) * 4);
    SDL_UnlockTexture(texture_);
    shared_ = static_cast<uint32_t*>(locked);
    sharedPitch_ = pitch / 4;
    std::vector<uint32_t>().swap(pixels_);
  } else {
    if (locked) SDL_UnlockTexture(texture_);
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), fw * 4);
  }
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
}

std::unique_ptr<Texture> Texture::Tinted(SDL_Renderer* renderer, const Texture& source,
                                         Color tint) {
  std::unique_ptr<Texture> t(new Texture());
  t->width_ = source.width_;
  t->height_ = source.height_;
  t->serial_ = NextSerial();
  auto scale = [](float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 256.0f));
  };
  const uint32_t r = scale(tint.r), g = scale(tint.g), b = scale(tint.b), a = scale(tint.a);
  auto mul = [&](uint32_t p) {
    return (((p >> 24) * a >> 8) << 24) | ((((p >> 16) & 0xff) * r >> 8) << 16) |
           ((((p >> 8) & 0xff) * g >> 8) << 8) | ((p & 0xff) * b >> 8);
  };
  const raster::ImageView from = source.image();
  try {
    t->pixels_.resize(static_cast<size_t>(from.width) * from.height);
  } catch (const std::bad_alloc&) {
    // Not uploaded, so not valid: the draw is left out.
    LogError("[render] out of memory for a tinted copy of a texture; it is left out");
    t->pixels_.clear();
    return t;
  }
  for (int y = 0; y < from.height; ++y) {
    const uint32_t* src = from.pixels + static_cast<size_t>(y) * from.pitch;
    uint32_t* dst = t->pixels_.data() + static_cast<size_t>(y) * from.width;
    for (int x = 0; x < from.width; ++x) dst[x] = mul(src[x]);
  }
  // The alpha is only scaled: where it is and where it is empty stays.
  t->layout_ = source.layout();
  t->analysed_ = true;
  if (a < 256 && t->layout_.coreOpaque) t->layout_.core = {};
  t->opaque_ = source.opaque_ && a >= 256;
  t->Upload(renderer);
  return t;
}

Texture::~Texture() {
  if (texture_) SDL_DestroyTexture(texture_);
}

const raster::AlphaLayout& Texture::layout() const {
  if (!analysed_) {
    layout_ = raster::AnalyseAlpha(image(), contentRect());
    analysed_ = true;
  }
  return layout_;
}

raster::ImageView Texture::image() const {
  const int fw = width_ + 2 * kBorder;
  if (shared_) return {shared_, fw, height_ + 2 * kBorder, sharedPitch_};
  return {pixels_.data(), fw, height_ + 2 * kBorder, fw};
}

// ---- TextureCache ----

struct TextureCache::ArtFile {
  std::string bytes;
  bool svg = false;
  Vec2 natural;
  struct Raster {
    int height;  // the size asked for (the key); width 0: the art's own aspect
    int width;
    std::unique_ptr<Texture> texture;
  };
  std::vector<Raster> rasters;
  bool keep = false;  // rasters are never dropped for being idle
  // The SVG is known to rasterise. Behind a covered screen that check (a parse of the whole
  // document) is left to the first raster made aside, or to the first use uncovered.
  bool checked = true;
  bool asideFailed = false;  // a raster made aside failed: make them here (and log why)
};

TextureCache::TextureCache(SDL_Renderer* renderer) : renderer_(renderer), serial_(NextSerial()) {
  SDL_RendererInfo info;
  if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
    if (info.max_texture_width > 0) maxSize_ = std::min(maxSize_, info.max_texture_width);
    if (info.max_texture_height > 0) maxSize_ = std::min(maxSize_, info.max_texture_height);
  }
}

namespace {

// An SVG document rasterised the way Art() asks: `pixelHeight` high, and stretched to
// `pixelWidth` when that is positive. `w` x `h` is the part of the surface that is the raster.
SDL_Surface* RasteriseArt(const std::string& bytes, Vec2 natural, int pixelWidth, int pixelHeight,
                          int& w, int& h) {
  SDL_Surface* s = nullptr;
  if (pixelWidth > 0) {
    const std::string stretched = StretchedSvg(bytes, natural, pixelWidth, pixelHeight);
    s = ToArgb(RasteriseSvg(stretched.empty() ? bytes : stretched, stretched.empty() ? pixelHeight : 0));
    w = pixelWidth;
  } else {
    s = ToArgb(RasteriseSvg(bytes, pixelHeight));
    // The rasteriser rounds its size up; a float error can add an (empty) row or column.
    w = std::max(1, static_cast<int>(std::ceil(natural.x * static_cast<float>(pixelHeight) /
                                                natural.y -
                                            0.01f)));
  }
  if (!s) return nullptr;
  w = std::min(s->w, w);
  h = std::min(s->h, pixelHeight);
  return s;
}

#ifndef __EMSCRIPTEN__
// A raster made off the main thread, ready to be uploaded: the pixels with their border and
// where their alpha is.
struct Prepared {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  raster::AlphaLayout layout;
};

Prepared PrepareRaster(const std::string& bytes, Vec2 natural, int pixelWidth, int pixelHeight) {
  Prepared out;
  int w = 0, h = 0;
  SDL_Surface* s = RasteriseArt(bytes, natural, pixelWidth, pixelHeight, w, h);
  if (!s) return out;
  try {
    if (w >= 1 && h >= 1 &&
        raster::WithinLimits(w, h, raster::kMaxEdge, int64_t{raster::kMaxEdge} * raster::kMaxEdge)) {
      out.pixels = Bordered(w, h, static_cast<const uint32_t*>(s->pixels), s->pitch / 4);
      out.width = w;
      out.height = h;
      const int fw = w + 2 * Texture::kBorder;
      out.layout = raster::AnalyseAlpha({out.pixels.data(), fw, h + 2 * Texture::kBorder, fw},
                                        {Texture::kBorder, Texture::kBorder, w, h});
    }
  } catch (const std::bad_alloc&) {
    out = Prepared();
  }
  SDL_FreeSurface(s);
  return out;
}

// Rasters made at once on worker threads: enough to prepare a scene's art while the screen
// is covered, and a core left for the frame loop.
int WorkerCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u));
}
#endif

}  // namespace

// A raster made (or waiting to be made) on a worker thread: the SVG's bytes go along, the
// pixels come back. (The browser build has no threads: there every raster is made at once.)
struct TextureCache::Job {
  std::string path;
  int height = 0;
  int width = 0;  // zero: the art's aspect
  bool started = false;
#ifndef __EMSCRIPTEN__
  std::future<Prepared> result;
#endif
};

TextureCache::~TextureCache() {
#ifndef __EMSCRIPTEN__
  for (auto& job : jobs_)
    if (job->started) job->result.wait();
#endif
}

TextureCache::Job* TextureCache::FindJob(const std::string& path) {
  for (auto& job : jobs_)
    if (job->path == path) return job.get();
  return nullptr;
}

bool TextureCache::RastersAside() const {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return !mainThreadOnly_;
#endif
}

TextureCache::Job* TextureCache::FindJob(const std::string& path, int pixelWidth,
                                         int pixelHeight) {
  for (auto& job : jobs_)
    if (job->path == path && job->height == pixelHeight && job->width == pixelWidth)
      return job.get();
  return nullptr;
}

const Texture* TextureCache::FinishJob(Job& job) {
  const Texture* made = nullptr;
#ifndef __EMSCRIPTEN__
  const auto found = art_.find(job.path);
  ArtFile* art = found != art_.end() ? found->second.get() : nullptr;
  Prepared p;
  if (job.started)
    p = job.result.get();
  else if (art)
    p = PrepareRaster(art->bytes, art->natural, job.width, job.height);
  if (art && !p.pixels.empty()) {
    std::unique_ptr<Texture> tex;
    try {
      tex = std::make_unique<Texture>(renderer_, p.width, p.height, std::move(p.pixels), p.layout);
    } catch (const std::bad_alloc&) {
      LogError("[render] out of memory for a texture of '" + job.path + "'; it is left out");
    }
    if (tex) {
      tex->lastUsed_ = frame_;
      made = tex.get();
      art->checked = true;
      art->rasters.push_back({job.height, job.width, std::move(tex)});
    }
  }
  if (art && !made) art->asideFailed = true;
#endif
  Job* self = &job;
  jobs_.erase(std::find_if(jobs_.begin(), jobs_.end(),
                           [self](const std::unique_ptr<Job>& j) { return j.get() == self; }));
  return made;
}

void TextureCache::CollectJobs(bool wait) {
#ifndef __EMSCRIPTEN__
  // Taking a raster in uploads it: one a frame unless told to wait, so that several finished
  // together do not make one long frame.
  for (size_t i = 0; i < jobs_.size();) {
    Job& job = *jobs_[i];
    if (job.started && (wait || (takenFrame_ != frame_ &&
                                 job.result.wait_for(std::chrono::seconds(0)) ==
                                     std::future_status::ready))) {
      takenFrame_ = frame_;
      FinishJob(job);
      continue;
    }
    ++i;
  }
  int running = 0;
  for (const auto& job : jobs_) running += job->started ? 1 : 0;
  for (auto& job : jobs_) {
    if (running >= WorkerCount()) break;
    if (job->started) continue;
    const auto found = art_.find(job->path);
    if (found == art_.end()) continue;
    const ArtFile* art = found->second.get();
    job->result = std::async(std::launch::async, [bytes = art->bytes, natural = art->natural,
                                                  w = job->width, h = job->height] {
      return PrepareRaster(bytes, natural, w, h);
    });
    job->started = true;
    ++running;
  }
#else
  (void)wait;
  (void)takenFrame_;
#endif
}

void TextureCache::FinishPendingRasters() {
  while (!jobs_.empty()) CollectJobs(true);
}

bool TextureCache::Defer(ArtFile& art, const std::string& path, int pixelWidth,
                         int pixelHeight) {
#ifdef __EMSCRIPTEN__
  (void)art, (void)path, (void)pixelWidth, (void)pixelHeight;
  return false;
#else
  if (!RastersAside() || !art.svg || art.asideFailed) return false;
  if (!FindJob(path, pixelWidth, pixelHeight)) {
    auto job = std::make_unique<Job>();
    job->path = path;
    job->height = pixelHeight;
    job->width = pixelWidth;
    jobs_.push_back(std::move(job));
    CollectJobs();
  }
  return true;
#endif
}

const Texture* TextureCache::ArtWhenReady(const std::string& path, int pixelHeight) {
  ArtFile* art = LoadArt(path);
  if (!art) return nullptr;
  if (!art->svg) return Art(path, pixelHeight);
  if (!jobs_.empty()) CollectJobs();
  for (auto& r : art->rasters)
    if (r.width == 0 && r.height == pixelHeight) {
      r.texture->lastUsed_ = frame_;
      return r.texture.get();
    }
  if (!Defer(*art, path, 0, pixelHeight)) return Art(path, pixelHeight);
  return nullptr;
}

const Texture* TextureCache::NearestArt(const std::string& path, int pixelHeight) {
  ArtFile* art = LoadArt(path);
  if (!art) return nullptr;
  ArtFile::Raster* best = nullptr;
  for (auto& r : art->rasters)
    if (!best || std::abs(r.height - pixelHeight) < std::abs(best->height - pixelHeight))
      best = &r;
  if (!best) return nullptr;
  best->texture->lastUsed_ = frame_;
  return best->texture.get();
}

std::string TextureCache::Resolve(const std::string& path) const {
  if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':')) return path;
  std::string root = root_;
  if (root.empty()) {
    const std::string assets = Resources::AssetRoot();
    if (!assets.empty()) root = assets + "/art";
  }
  if (root.empty()) return path;
  if (root.back() == '/') return root + path;
  return root + "/" + path;
}

TextureCache::ArtFile* TextureCache::LoadArt(const std::string& path) {
  // A sprite asks for its art's size and then its raster: the last file found is at hand.
  if (lastArt_ && lastArt_->checked && path == *lastPath_) return lastArt_;
  lastArt_ = nullptr;
  if (auto it = art_.find(path); it != art_.end()) {
    ArtFile* art = it->second.get();
    if (art->checked) {
      lastPath_ = &it->first;
      lastArt_ = art;
    }
    if (art->checked || (covered_ && RastersAside())) return art;
    // Not checked yet: a raster of it made aside is the check; failing that, the probe.
    while (Job* job = FindJob(path)) {
      FinishJob(*job);
      if (art->checked) return art;
    }
    SDL_Surface* probe = RasteriseSvg(art->bytes, 4);
    if (!probe) {
      LogWarning("[render] cannot load art '" + path + "': not a readable SVG: " + SDL_GetError());
      failed_.insert(path);
      art_.erase(it);
      lastArt_ = nullptr;
      return nullptr;
    }
    SDL_FreeSurface(probe);
    art->checked = true;
    return art;
  }
  if (path.empty() || failed_.count(path)) return nullptr;
  auto fail = [&](const std::string& why) -> ArtFile* {
    LogWarning("[render] cannot load art '" + path + "': " + why);
    failed_.insert(path);
    return nullptr;
  };
  auto art = std::make_unique<ArtFile>();
  std::string why;
  if (!ReadArtFile(Resolve(path), art->bytes, why)) return fail(why);
  const bool hasSvgElement = art->bytes.find("<svg") != std::string::npos;
  art->svg = EndsWithNoCase(path, ".svg") || hasSvgElement;
  if (art->svg) {
    // (SDL_image leaks the parse of a document without an svg element, and takes a cut or
    // corrupted one without a word.)
    if (!CheckSvgDocument(art->bytes, why)) return fail(why);
    // Rasterising at the natural size could ask for any size: the size must be written.
    if (!SvgNaturalSize(art->bytes, art->natural))
      return fail("no width and height or viewBox on the svg element");
    if (covered_ && RastersAside()) {
      art->checked = false;
    } else {
      // A small raster checks that the whole document parses.
      SDL_Surface* probe = RasteriseSvg(art->bytes, 4);
      if (!probe) return fail(std::string("not a readable SVG: ") + SDL_GetError());
      SDL_FreeSurface(probe);
    }
  } else {
    SDL_Surface* s = ToArgb(
        IMG_Load_RW(SDL_RWFromConstMem(art->bytes.data(), static_cast<int>(art->bytes.size())), 1));
    if (!s) return fail(std::string("not a readable image: ") + SDL_GetError());
    art->natural = {static_cast<float>(s->w), static_cast<float>(s->h)};
    auto tex = MakeTexture(s->w, s->h, static_cast<const uint32_t*>(s->pixels), s->pitch / 4);
    SDL_FreeSurface(s);
    if (!tex) return fail("empty image");
    art->rasters.push_back({0, 0, std::move(tex)});
    art->bytes.clear();  // the raster is all a bitmap ever needs
  }
  ArtFile* out = art.get();
  art_.emplace(path, std::move(art));
  return out;
}

void TextureCache::KeepArt(const std::string& path) {
  if (ArtFile* art = LoadArt(path)) art->keep = true;
}

bool TextureCache::ArtSize(const std::string& path, Vec2& out) {
  ArtFile* art = LoadArt(path);
  if (!art) return false;
  out = art->natural;
  return true;
}

const Texture* TextureCache::Art(const std::string& path, int pixelHeight, float tolerance,
                                 int pixelWidth, float standIn) {
  ArtFile* art = LoadArt(path);
  if (!art) return nullptr;
  if (!jobs_.empty()) CollectJobs();
  if (!art->svg) {
    if (art->rasters.empty()) {  // evicted: decode again
      lastArt_ = nullptr;
      art_.erase(path);
      art = LoadArt(path);
      if (!art || art->rasters.empty()) return nullptr;
    }
    Texture* t = art->rasters.front().texture.get();
    t->lastUsed_ = frame_;
    return t;
  }
  // Every raster within the limits; a zero size draws nothing.
  if (const double wide = pixelWidth > 0 ? pixelWidth
                                         : static_cast<double>(art->natural.x) * pixelHeight /
                                               static_cast<double>(art->natural.y);
      !raster::WithinLimits(wide, pixelHeight, maxSize_ - 2 * Texture::kBorder)) {
    const raster::RasterSize fit = raster::FitRasterSize(wide, pixelHeight, "art '" + path + "'",
                                                         maxSize_ - 2 * Texture::kBorder);
    if (fit.empty()) return nullptr;
    pixelHeight = fit.h;
    if (pixelWidth > 0) pixelWidth = fit.w;
  }
  const int side = maxSize_ - 2 * Texture::kBorder;
  if (pixelWidth > 0) {
    pixelWidth = std::clamp(pixelWidth, 1, std::max(1, side));
    pixelHeight = std::clamp(pixelHeight, 1, std::max(1, side));
  } else {
    const float aspect = art->natural.x / art->natural.y;
    const int limit =
        std::max(1, std::min(side, static_cast<int>(side / std::max(aspect, 1e-3f))));
    pixelHeight = std::clamp(pixelHeight, 1, limit);
  }
  // A stretched raster's width, or the width a raster of the art's aspect has at `height`.
  auto widthOf = [&](int width, int height) {
    return width > 0 ? width
                     : static_cast<int>(std::lround(art->natural.x * static_cast<float>(height) /
                                                    art->natural.y));
  };
  const int wantWidth = widthOf(pixelWidth, pixelHeight);
  // The raster nearest the size among those within `within` of it, or nullptr.
  auto nearest = [&](float within) {
    ArtFile::Raster* best = nullptr;
    int bestDiff = 0;
    for (auto& r : art->rasters) {
      const int dh = std::abs(r.height - pixelHeight);
      if (static_cast<float>(dh) > within * static_cast<float>(pixelHeight)) continue;
      // A stretched request needs a raster of its width too.
      int dw = 0;
      if (pixelWidth > 0 || r.width > 0) {
        dw = std::abs(widthOf(r.width, r.height) - wantWidth);
        if (static_cast<float>(dw) > std::max(0.5f, within * static_cast<float>(wantWidth)))
          continue;
      }
      if (!best || dh + dw < bestDiff) {
        best = &r;
        bestDiff = dh + dw;
      }
    }
    return best;
  };
  ArtFile::Raster* best = nearest(tolerance);
  if (!best && standIn > tolerance && RastersAside())
    if (ArtFile::Raster* near = nearest(standIn))
      if (FindJob(path, pixelWidth, pixelHeight) || Defer(*art, path, pixelWidth, pixelHeight)) {
        near->texture->lastUsed_ = frame_;
        return near->texture.get();
      }
  if (!best) {
    // Behind a covered screen the raster is made aside; uncovered, one being made is waited
    // for (it was started frames ago).
    if (covered_)
      for (const auto& job : jobs_)
        if (job->path == path &&
            static_cast<float>(std::abs(job->height - pixelHeight)) <=
                tolerance * static_cast<float>(pixelHeight) &&
            static_cast<float>(std::abs(widthOf(job->width, job->height) - wantWidth)) <=
                std::max(0.5f, tolerance * static_cast<float>(wantWidth)))
          return nullptr;  // one near enough is on its way
    if (Job* job = FindJob(path, pixelWidth, pixelHeight)) {
      if (covered_) return nullptr;
      if (const Texture* made = FinishJob(*job)) return made;
    } else if (covered_ && Defer(*art, path, pixelWidth, pixelHeight)) {
      return nullptr;
    }
    auto tex = Rasterise(*art, pixelWidth, pixelHeight);
    if (!tex) {
      lastArt_ = nullptr;
      art_.erase(path);
      LogWarning("[render] cannot load art '" + path + "': rasterising failed: " + SDL_GetError());
      failed_.insert(path);
      return nullptr;
    }
    art->rasters.push_back({pixelHeight, pixelWidth, std::move(tex)});
    best = &art->rasters.back();
  }
  best->texture->lastUsed_ = frame_;
  return best->texture.get();
}

std::unique_ptr<Texture> TextureCache::Rasterise(ArtFile& art, int pixelWidth, int pixelHeight) {
  int w = 0, h = 0;
  SDL_Surface* s = RasteriseArt(art.bytes, art.natural, pixelWidth, pixelHeight, w, h);
  if (!s) return nullptr;
  auto tex = MakeTexture(w, h, static_cast<const uint32_t*>(s->pixels), s->pitch / 4);
  SDL_FreeSurface(s);
  return tex;
}

std::unique_ptr<Texture> TextureCache::MakeTexture(int width, int height, const uint32_t* argb,
                                                   int pitch) {
  if (width < 1 || height < 1 || !argb) return nullptr;
  // The last guard: makers fit their rasters to the limits first (text atlases only to the
  // edge), so only a size that no texture can have is refused here.
  constexpr int64_t kLargest = int64_t{raster::kMaxEdge} * raster::kMaxEdge;
  if (!raster::WithinLimits(width, height, raster::kMaxEdge, kLargest)) {
    raster::FitRasterSize(width, height, "a texture", raster::kMaxEdge, kLargest);
    return nullptr;
  }
  if (pitch <= 0) pitch = width;
  // Out of memory, the picture is left out and the app goes on.
  try {
    return std::make_unique<Texture>(renderer_, width, height, Bordered(width, height, argb, pitch));
  } catch (const std::bad_alloc&) {
    LogError("[render] out of memory for a " + std::to_string(width) + " x " +
             std::to_string(height) + " texture; it is left out");
    return nullptr;
  }
}

TextureId TextureCache::Create(int width, int height, const uint32_t* argb, int pitch) {
  auto tex = MakeTexture(width, height, argb, pitch);
  if (!tex) return {};
  tex->lastUsed_ = frame_;
  const TextureId id = ids_.Add(tex.get());
  tex->id_ = id;
  owned_.push_back(std::move(tex));
  return id;
}

TextureId TextureCache::CreateFromSurface(SDL_Surface* surface) {
  if (!surface) return {};
  SDL_Surface* s = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!s) return {};
  const TextureId id = Create(s->w, s->h, static_cast<const uint32_t*>(s->pixels), s->pitch / 4);
  SDL_FreeSurface(s);
  return id;
}

const Texture* TextureCache::Get(TextureId id) {
  Texture* t = ids_.Get(id);
  if (t) t->lastUsed_ = frame_;
  return t;
}

void TextureCache::Release(TextureId id) {
  Texture* t = ids_.Get(id);
  if (!t) return;
  ids_.Remove(id);
  owned_.erase(
      std::find_if(owned_.begin(), owned_.end(), [t](const auto& p) { return p.get() == t; }));
}

void TextureCache::EndFrame(uint64_t frame) {
  auto idle = [frame](const Texture& t) { return frame > t.lastUsed_ + kIdleFrames; };
  for (auto& [path, art] : art_)
    if (!art->keep)
      art->rasters.erase(std::remove_if(art->rasters.begin(), art->rasters.end(),
                                      [&](const ArtFile::Raster& r) { return idle(*r.texture); }),
                       art->rasters.end());
  for (auto it = owned_.begin(); it != owned_.end();) {
    if (idle(**it)) {
      ids_.Remove((*it)->id_);
      it = owned_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t TextureCache::textureCount() const {
  size_t n = owned_.size();
  for (const auto& [path, art] : art_) n += art->rasters.size();
  return n;
}

}  // namespace pr
