#pragma once
// The 2D renderer on SDL's renderer API. One code path draws into a window (accelerated
// renderer) or, headless, into an off-screen surface through the software renderer.
//
// Coordinates: world units are y up; the main camera's object position is the view centre and
// its orthographicSize is half the view height. Screen points are drawable pixels with (0,0)
// at the bottom-left corner, y up (Camera and RenderSystem convert window and touch points,
// which SDL gives y down). Texture coordinates (UvRect) are fractions of a texture's content
// from its top-left corner.
//
// Each frame (the Render stage): clear with the main camera's background colour; collect every
// enabled Renderer on active objects of all loaded scenes; sort by sorting layer, then sorting
// group, then order in layer, then hierarchy order (stable); draw; then the overlays (interface
// canvases) in their order. Masks (SpriteMask, a VectorShape marked as a mask) are not drawn:
// they limit the renderers that opt in through maskInteraction, within their sorting range.
// Masked drawing is composited on the CPU into a cached texture, which works the same on the
// software renderer (no custom blend modes there) and on accelerated ones.
//
// The software renderer blends and modulates slowly, so there: tinted draws use cached tinted
// copies, texel-for-texel draws skip their empty parts and copy their solid core unblended,
// stretched draws that keep still are resampled on the CPU once and cached, and rotated draws
// are resampled on the CPU and cached (angles in small steps, so a swaying one reuses them).
// Where the target's pixels are at hand, draws that change every frame (a zoom, a turn) are
// drawn straight into them instead (cpu_draw.h): stretched copies by a scaler of our own, and
// rotated ones from the frame's memory without a texture; a draw that comes again the next
// frame is at rest and goes the cached way, so a picture at rest does not depend on how it
// came there.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/render/damage.h"
#include "platform/render/raster.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Vertex;
union SDL_Event;

namespace pr {

class Camera;
class Texture;
class TextureCache;
class SortingGroup;
class Renderer;
namespace render_detail {
class DrawList;
}

enum class Space { World, Screen };
enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

struct UvRect {
  float x = 0, y = 0, w = 1, h = 1;
  bool operator==(const UvRect&) const = default;
};

struct DrawOptions {
  Color tint = Color::White();
  UvRect uv;
  // The point of the quad that the transform's origin sits on (fractions of its size).
  Vec2 pivot{0.5f, 0.5f};
  bool flipX = false;
  bool flipY = false;
  Space space = Space::World;
};

struct Vertex {
  Vec2 position;
  Color color = Color::White();
  Vec2 uv;  // fractions of the texture's content
};

// A mask as placed this frame: its texture's alpha, and where each drawable pixel falls in it.
struct MaskShape {
  const Texture* texture = nullptr;
  Affine2 pixelToTexel;  // SDL pixel (y down) -> texel of texture->image()
  float alphaCutoff = 0.5f;
};

// What renderers draw through during the Render stage. Valid only inside a Draw call or an
// overlay callback.
class RenderContext {
 public:
  RenderContext();
  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  const Camera* camera() const { return camera_; }
  // World units to pixels of the current view.
  float pixelsPerUnit() const { return ppu_; }
  uint64_t frame() const { return frame_; }
  TextureCache& textures() { return *textures_; }
  // From `space` to screen pixels (y up, origin bottom-left).
  Affine2 ToScreen(Space space) const;
  // Pixels per local unit along the x and y axes of `transform` once on screen.
  Vec2 PixelScale(const Affine2& transform, Space space) const;

  // Draws `texture` on a quad of `size` (local units of `transform`, which maps into
  // options.space), placed so that options.pivot sits on the transform's origin.
  void DrawTexture(const Texture* texture, const Affine2& transform, Vec2 size,
                   const DrawOptions& options = {});
  // Triangles through SDL_RenderGeometry (no texture: vertex colours only). Positions are in
  // `space`; indices refer to `vertices`. Masks do not apply to triangles.
  void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                     std::span<const int> indices, Space space = Space::World);

  // Where a texture drawn with these arguments would land: texel of the texture's image()
  // -> SDL pixel (y down). Masks use it to place their alpha.
  Affine2 TexelToPixel(const Texture& texture, const Affine2& transform, Vec2 size,
                       const DrawOptions& options) const;

  // Masks limiting the drawing from now on (the render system sets them around each masked
  // renderer). `hideAll` draws nothing (inside a mask that is not there).
  void SetMasks(std::span<const MaskShape> masks, MaskInteraction mode);
  void ClearMasks();
  // Limits what is drawn from now on to `rect` (SDL pixels, y down); nullptr: no limit.
  void SetClipRect(const raster::IntRect* rect);

  // A drawing made straight into the target's pixels (ARGB rows from the top, y down), where
  // the target is a software surface; false (nothing recorded) elsewhere, so the caller draws
  // another way. `identity` stands for everything the drawing depends on; `draw` runs when
  // the frame is issued, in its place among the other draws, and must not keep references to
  // what may go before the end of the frame.
  //
  // With `bounds` (SDL pixels, y down), the drawing promises to touch nothing outside them and
  // nothing outside the target's clip; the frame may then redraw only a part of the screen
  // around it. Without, it may touch any pixel, and a frame that changes anything while it
  // shows is drawn whole.
  struct CpuTarget {
    uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    int width = 0;
    int height = 0;
    // Only pixels with clipX0 <= x < clipX1 and clipY0 <= y < clipY1 may change.
    int clipX0 = 0, clipY0 = 0;
    int clipX1 = 1 << 30, clipY1 = 1 << 30;
  };
  bool DrawOnCpu(uint64_t identity, std::function<void(const CpuTarget&)> draw,
                 const raster::IntRect* bounds = nullptr);

  // What this frame has drawn so far, as one number: two frames that drew the same get the
  // same signature (the picture is the same), any difference in what or where changes it.
  uint64_t signature() const;

  struct Stats {
    int draws = 0;
    int composites = 0;  // CPU resamples made this frame (cache misses)
    int stretches = 0;   // stretched copies drawn on the CPU this frame (draws in motion)
  };
  const Stats& stats() const { return stats_; }

 private:
  friend class RenderSystem;
  struct Command;
  struct Composites;
  Affine2 ToSdl(Space space) const;
  void DrawAxisAligned(const Texture& t, const Affine2& m, const raster::IntRect& src,
                       bool fullContent, Color tint);
  // `identity` names the texture's content in the frame's signature.
  void BlitLayout(SDL_Texture* texture, uint64_t identity, const raster::AlphaLayout& layout,
                  int dstX, int dstY, Color tint);
  // A stretched or mirrored copy drawn straight into the CPU target while it changes from
  // frame to frame; false (nothing recorded) where there is no such target or the draw is at
  // rest. `s` is in image texels.
  bool DrawStretchedOnCpu(const Texture& t, const SDL_Rect& s, const SDL_Rect& dst, bool flipH,
                          bool flipV, Color tint, bool copy);
  void DrawRotated(const Texture& t, const Affine2& m, const raster::IntRect& src, bool fullContent,
                   Color tint);
  // False when nothing was drawn: with `onlyRepeated`, a draw not also made the frame before
  // (the caller draws it another way); or when the composite cannot be made.
  bool DrawComposite(const Texture& t, const Affine2& m, const raster::IntRect& src, Color tint,
                     bool onlyRepeated = false);
  void DrawQuadGeometry(const Texture& t, const Affine2& m, const raster::IntRect& src, Color tint);
  void Begin(SDL_Renderer* renderer, TextureCache* textures, int width, int height,
             const Camera* camera, uint64_t frame, bool cpuTransforms, bool bakeTints);
  // The software surface the frame is issued onto (nullptr: none, draws go through SDL only).
  std::function<SDL_Surface*()> cpuTarget_;
  const Texture* Tinted(const Texture& t, Color tint);
  void Clear(Color background);
  void End();
  // Draws are recorded with the identity of their texture's content, and issued by Replay.
  void Emit(const Command& c, uint64_t identity);
  void EmitCopy(SDL_Texture* texture, uint64_t identity, const SDL_Rect& src, const SDL_Rect& dst,
                Color tint, int blend);
  void EmitGeometry(SDL_Texture* texture, uint64_t identity, const SDL_Vertex* vertices,
                    int vertexCount, const int* indices, int indexCount);
  // Issues the frame: whole, or only within `within` (the rest of the target keeps what
  // the frame before left there).
  void Replay(const raster::IntRect* within = nullptr);
  // This frame's draws as the damage finder sees them.
  void CollectPainted(std::vector<damage::Painted>& out) const;

  SDL_Renderer* renderer_ = nullptr;
  TextureCache* textures_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  const Camera* camera_ = nullptr;
  Vec2 viewCentre_;
  float ppu_ = 1;
  uint64_t frame_ = 0;
  bool cpuTransforms_ = false;
  bool bakeTints_ = false;
  std::vector<raster::MaskLayer> masks_;
  std::vector<uint64_t> maskSerials_;  // the serial of each mask's texture
  raster::MaskMode maskMode_ = raster::MaskMode::None;
  uint64_t maskSignature_ = 0;
  bool clipOn_ = false;  // SetClipRect's limit, as recorded so far
  raster::IntRect clip_;
  Stats stats_;
  std::unique_ptr<Composites> composites_;
};

// Base of everything the world camera draws. Renderers take part from the moment they exist;
// each frame the render system picks those that are enabled on active objects of loaded
// scenes, so subclasses need no registration of their own.
class Renderer : public Component {
 public:
  Renderer();
  ~Renderer() override;

  // One of SortingLayerNames() (unknown names sort as "Default", with a warning).
  std::string sortingLayer = "Default";
  int sortingOrder = 0;
  MaskInteraction maskInteraction = MaskInteraction::None;

  virtual void Draw(RenderContext& ctx) = 0;

  // Masks are collected instead of drawn.
  virtual bool isMask() const { return false; }
  // The mask's alpha as placed this frame; false when there is nothing to mask with.
  virtual bool BuildMask(RenderContext& ctx, MaskShape& out) { return false; }
  // Whether this mask limits a renderer at (sorting layer index, order in layer).
  virtual bool MaskAffects(int layerIndex, int order) const { return true; }
};

// Keeps an overlay drawn; dropping it removes the overlay.
class OverlayHandle {
 public:
  OverlayHandle() = default;
  ~OverlayHandle() { Reset(); }
  OverlayHandle(OverlayHandle&& o) noexcept : system_(o.system_), id_(o.id_) { o.id_ = 0; }
  OverlayHandle& operator=(OverlayHandle&& o) noexcept;
  OverlayHandle(const OverlayHandle&) = delete;
  OverlayHandle& operator=(const OverlayHandle&) = delete;
  explicit operator bool() const { return id_ != 0; }
  void SetOrder(int order);
  void Reset();

 private:
  friend class RenderSystem;
  uint64_t system_ = 0;
  int id_ = 0;
};

enum class RendererChoice { Auto, Software, Accelerated };
// "auto", "software", "accelerated"; nullopt for anything else.
std::optional<RendererChoice> ParseRendererChoice(std::string_view name);
// Whether an OpenGL renderer string names a rasteriser that runs on the CPU (Mesa's llvmpipe,
// softpipe, swrast).
bool IsCpuRasteriser(std::string_view glRenderer);

class RenderSystem : public System {
 public:
  // Joins `engine`'s Render stage; must not outlive it.
  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // The most recently created render system still alive.
  static RenderSystem* Current();

  // A resizable, high-DPI aware window. Auto takes the accelerated renderer (vsync per
  // Time::vSync) unless its OpenGL is a CPU rasteriser, where SDL's software renderer on the
  // window's framebuffer is much cheaper; the software renderer also when nothing else runs.
  // The renderer taken is logged.
  bool InitWindow(const std::string& title, int width, int height,
                  RendererChoice choice = RendererChoice::Auto);
  // An off-screen 32-bit surface drawn by the software renderer; needs no video subsystem.
  bool InitHeadless(int width, int height);
  bool ready() const { return renderer_ != nullptr; }
  bool headless() const { return surface_ != nullptr; }
  // Drawable size in pixels as of the last frame.
  int width() const { return width_; }
  int height() const { return height_; }
  SDL_Window* window() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return renderer_; }
  TextureCache& textures() { return *textures_; }
  void SetArtRoot(const std::string& folder);
  // Rotated and skewed draws resampled on the CPU and cached (on by default for the software
  // renderer, where SDL's own rotation is slow); accelerated renderers rotate on the GPU.
  void SetCpuTransforms(bool on) { cpuTransforms_ = on; }
  bool cpuTransforms() const { return cpuTransforms_; }

  // The Render stage. The frame is recorded as the renderers draw; when that is exactly what
  // the target shows already (nothing moved, appeared, changed colour or text), it is neither
  // issued nor presented.
  void Render(Engine& engine) override;
  // Draws the current state without presenting it.
  void DrawFrame();
  // The next frame is drawn and presented whatever it shows (the window lost its picture).
  void Invalidate();
  // Frames drawn and presented by Render so far.
  uint64_t framesDrawn() const { return framesDrawn_; }
  // Off screen, for tests: every frame drawn in parts is drawn again whole and compared; a
  // difference is logged as an error and counted.
  void SetCheckDamage(bool on) { checkDamage_ = on; }
  uint64_t damageMismatches() const { return damageMismatches_; }
  struct FrameTimes {
    bool drawn = false;
    // Pixels drawn again (the whole target, or the parts that changed, on software targets).
    int64_t drawnPixels = 0;
    double drawSeconds = 0;     // recording, and issuing when drawn
    double presentSeconds = 0;  // present (window) or flush (off screen)
  };
  const FrameTimes& lastFrame() const { return lastFrame_; }
  // Draws the current state and writes it as a PNG.
  bool SaveScreenshot(const std::string& path);
  // The current target's pixels, ARGB with rows from the top; alpha is forced opaque.
  bool ReadPixels(std::vector<uint32_t>& argb, int& width, int& height);

  // Window points (SDL mouse events: y down, in window units) to screen pixels (y up).
  Vec2 WindowToScreen(Vec2 windowPoint) const;
  // Normalised touch points (SDL finger events: 0..1, y down) to screen pixels (y up).
  Vec2 TouchToScreen(Vec2 normalized) const;

  // Draws after the world, lowest order first (ties: the order they were added). Overlays draw
  // with Space::Screen or Space::World as they like; interface canvases use this.
  [[nodiscard]] OverlayHandle AddOverlay(std::function<void(RenderContext&)> draw, int order = 0);

  const RenderContext::Stats& stats() const { return ctx_.stats(); }

 private:
  friend class OverlayHandle;
  void Shutdown();
  void AfterInit();
  // Records the current state into the context; false when there is nothing to draw on.
  bool Record();
  bool OpenWindow(const std::string& title, int width, int height, bool software);
  static int WatchWindow(void* self, SDL_Event* event);
  bool UpdateSize();
  void RemoveOverlay(int id);
  void SetOverlayOrder(int id, int order);

  Engine& engine_;
  uint64_t serial_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  bool ownsVideo_ = false;
  bool cpuTransforms_ = false;
  bool software_ = false;
  int width_ = 0;
  int height_ = 0;
  std::string artRoot_;
  std::unique_ptr<TextureCache> textures_;
  RenderContext ctx_;
  std::unique_ptr<render_detail::DrawList> drawList_;
  struct Overlay {
    int id;
    int order;
    std::function<void(RenderContext&)> draw;
  };
  std::vector<Overlay> overlays_;
  int nextOverlay_ = 1;
  // Draws only the parts of the target that changed, and presents only those: where the
  // target keeps its pixels from one frame to the next (software targets).
  bool KeepsPixels() const;
  void Present(const damage::Region& region);
  std::optional<uint64_t> shown_;  // signature of what the target shows
  std::vector<damage::Painted> shownPaint_;  // the draws that made it
  std::vector<damage::Painted> paint_;
  uint64_t framesDrawn_ = 0;
  FrameTimes lastFrame_;
  bool watching_ = false;
  std::array<int, 5> dpiSeen_{};  // sizes and display the density was last read for
  bool checkDamage_ = false;
  uint64_t damageMismatches_ = 0;
  void CheckDamage();
};

namespace render_detail {
// Renderers and sorting groups announce themselves for the draw list (sorting.cpp).
void AddRenderer(Renderer* renderer);
void RemoveRenderer(Renderer* renderer);
void AddGroup(SortingGroup* group);
void RemoveGroup(SortingGroup* group);
}  // namespace render_detail

}  // namespace pr
