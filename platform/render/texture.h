#pragma once
// Textures and their cache. Art files (SVG, PNG) load through the cache: an SVG is rasterised
// at the pixel size the screen needs and kept per (file, raster height), so art stays crisp at
// any window size; a PNG loads once. A missing or broken file is logged once, naming it, and
// then reads as none. Components may also make their own textures (text, shapes) from pixels.
//
// Every texture keeps its pixels on the CPU too (masks and the software transforms sample
// them; on SDL's software renderer, whose textures are surfaces in memory, those are the
// surface's own pixels, held once) and is surrounded by a one-texel transparent border, so its edges blend smoothly when
// it is drawn rotated. A texture that nothing drew for kIdleFrames frames is freed at the end
// of a frame: never hold a Texture* across frames; hold the path or the TextureId and ask
// again (an evicted id reads as none, so make the texture anew).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/handle.h"
#include "platform/base/math.h"
#include "platform/render/raster.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace pr {

class Texture;
using TextureId = Id<Texture>;

class Texture {
 public:
  Texture(SDL_Renderer* renderer, int width, int height, std::vector<uint32_t> pixelsWithBorder);
  // The same with its alpha layout found already (by a worker thread).
  Texture(SDL_Renderer* renderer, int width, int height, std::vector<uint32_t> pixelsWithBorder,
          const raster::AlphaLayout& layout);
  // A copy of `source` with `tint` multiplied into its pixels.
  static std::unique_ptr<Texture> Tinted(SDL_Renderer* renderer, const Texture& source, Color tint);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Size of the content in pixels (without the border).
  int width() const { return width_; }
  int height() const { return height_; }
  static constexpr int kBorder = 1;
  // Every content pixel has full alpha (drawn without blending when that is exact).
  bool opaque() const { return opaque_; }
  // Unique per texture for the life of the process (cache keys).
  uint64_t serial() const { return serial_; }
  bool valid() const { return texture_ != nullptr; }
  SDL_Texture* sdl() const { return texture_; }
  // The pixels including the border: (width + 2) x (height + 2), ARGB, straight alpha.
  raster::ImageView image() const;
  // The content's rectangle within image().
  raster::IntRect contentRect() const { return {kBorder, kBorder, width_, height_}; }
  // Where the content's alpha is (image coordinates); found on first use.
  const raster::AlphaLayout& layout() const;

 private:
  friend class TextureCache;
  Texture() = default;
  void Upload(SDL_Renderer* renderer);
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool opaque_ = false;
  mutable raster::AlphaLayout layout_;
  mutable bool analysed_ = false;
  uint64_t serial_ = 0;
  uint64_t lastUsed_ = 0;
  TextureId id_;  // for textures made through TextureCache::Create
  std::vector<uint32_t> pixels_;   // empty when the renderer's surface holds them
  uint32_t* shared_ = nullptr;     // the software renderer's surface pixels
  int sharedPitch_ = 0;            // in pixels
};

class TextureCache {
 public:
  static constexpr uint64_t kIdleFrames = 120;
  static constexpr int kMaxSize = 4096;

  explicit TextureCache(SDL_Renderer* renderer);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Relative art paths resolve against this folder (absolute paths are used as they are);
  // without one, against the "art" folder under Resources' asset root.
  void SetArtRoot(std::string folder) { root_ = std::move(folder); }
  const std::string& artRoot() const { return root_; }
  std::string Resolve(const std::string& path) const;
  // The largest texture side the renderer takes (and never more than kMaxSize).
  int maxSize() const { return maxSize_; }

  // The art's natural size (SVG user units at 96 dpi, PNG pixels); false when the file is
  // missing or broken.
  bool ArtSize(const std::string& path, Vec2& out);
  // The art rasterised `pixelHeight` pixels high and, with a positive `pixelWidth`, that wide
  // (stretched to it; zero keeps the art's aspect). An existing raster whose sides are within
  // `tolerance` (a fraction) of these is reused; otherwise the SVG is rasterised at exactly
  // that size. PNG art has one raster whatever the size. nullptr when the file cannot load.
  // With a positive `standIn`, where rasters can be made on worker threads, a missing raster
  // is made there and one within `standIn` of the size is drawn meanwhile (a zoom that has just
  // come to rest does not stall on its large art); with none that near it is made at once.
  const Texture* Art(const std::string& path, int pixelHeight, float tolerance = 0,
                     int pixelWidth = 0, float standIn = 0);
  // The SVG art rasterised exactly `pixelHeight` pixels high when that raster exists; else
  // nullptr, and the raster is made on a worker thread (at once where there are no threads)
  // to be there on a later call. For large art needed at once (the iris on the first frame of
  // a transition), drawn meanwhile from a raster it already has.
  const Texture* ArtWhenReady(const std::string& path, int pixelHeight);
  // Off-screen runs (tests, screenshots) keep every raster on the main thread, so that what a
  // frame shows does not depend on how fast a worker was.
  void SetRasteriseOnMainThread(bool on) { mainThreadOnly_ = on; }
  // While the screen is covered (a change of scene behind the closed iris), a raster Art()
  // does not have yet is made on worker threads and the call answers nullptr meanwhile, so the
  // new scene's first frames do not stall on its art; uncovered, Art() waits for a raster
  // still being made rather than making it again. No effect where rasters stay on the main
  // thread.
  void SetScreenCovered(bool covered) { covered_ = covered; }
  bool screenCovered() const { return covered_; }
  // Rasters being made on worker threads (or waiting for one).
  size_t pendingRasters() const { return jobs_.size(); }
  // Waits for every raster being made and takes them in.
  void FinishPendingRasters();
  // The art's raster whose height is nearest `pixelHeight`, of those it has; nullptr if none.
  const Texture* NearestArt(const std::string& path, int pixelHeight);

  // The rasters of this art file stay however long they go unused (art that is drawn at
  // changing sizes now and then, such as the loader's iris, is then rasterised once per size).
  void KeepArt(const std::string& path);

  // A texture from ARGB pixels (straight alpha, rows top to bottom, `pitch` in pixels; zero
  // means `width`). Sizes below one pixel give none.
  TextureId Create(int width, int height, const uint32_t* argb, int pitch = 0);
  // Converts any SDL surface (a text line, say); the surface stays the caller's.
  TextureId CreateFromSurface(SDL_Surface* surface);
  const Texture* Get(TextureId id);
  void Release(TextureId id);

  // Called by the render system once per frame: frees what was not used for kIdleFrames.
  void EndFrame(uint64_t frame);
  void SetFrame(uint64_t frame) { frame_ = frame; }
  size_t textureCount() const;
  // Unique per cache for the life of the process: ids are only good with the cache that made them.
  uint64_t serial() const { return serial_; }

 private:
  struct ArtFile;
  ArtFile* LoadArt(const std::string& path);
  std::unique_ptr<Texture> MakeTexture(int width, int height, const uint32_t* argb, int pitch);
  std::unique_ptr<Texture> Rasterise(ArtFile& art, int pixelWidth, int pixelHeight);

  SDL_Renderer* renderer_;
  uint64_t serial_;
  std::string root_;
  int maxSize_ = kMaxSize;
  uint64_t frame_ = 0;
  std::unordered_map<std::string, std::unique_ptr<ArtFile>> art_;
  std::unordered_set<std::string> failed_;
  const std::string* lastPath_ = nullptr;  // the art file LoadArt found last (its key)
  ArtFile* lastArt_ = nullptr;
  SlotTable<Texture> ids_;
  std::vector<std::unique_ptr<Texture>> owned_;  // textures made through Create
  bool mainThreadOnly_ = false;
  bool covered_ = false;
  uint64_t takenFrame_ = ~uint64_t{0};  // the frame a finished raster was last taken in
  struct Job;
  std::vector<std::unique_ptr<Job>> jobs_;  // rasters being made on worker threads
  // Takes in finished rasters (all of them, waiting, with `wait`) and starts waiting jobs.
  void CollectJobs(bool wait = false);
  // Starts (or finds) the worker raster of `path` at that size; false where there are none.
  bool Defer(ArtFile& art, const std::string& path, int pixelWidth, int pixelHeight);
  // The job making that raster (any raster of `path`), or nullptr.
  Job* FindJob(const std::string& path, int pixelWidth, int pixelHeight);
  Job* FindJob(const std::string& path);
  // Rasters may be made on worker threads here.
  bool RastersAside() const;
  // Waits for that job and takes its raster in; nullptr when it failed.
  const Texture* FinishJob(Job& job);
};

}  // namespace pr
