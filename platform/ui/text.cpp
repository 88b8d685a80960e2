/*
 * Turns a label's string into positioned glyph runs with SDL_ttf, caches the result and draws it
 * as tinted white textures. A snapshot of the label's settings goes through font resolution,
 * per-character measuring, line breaking and alignment into a Layout, which is kept until the
 * settings or the pixel scale change. Layout works in pixels with y down from the rectangle's
 * top-left; queries and drawing convert to local units with y up. An unmodified label is drawn as
 * one texture shared with identical labels, while a label with edited characters draws quad by
 * quad from its own glyph atlas. Open fonts and label textures are process-wide state.
 */
#include "platform/ui/text.h"
#include "platform/base/utf8.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/data/register.h"
#include "platform/device/storage.h"
#include "platform/render/texture.h"

namespace pr {

// ---- font files ----

namespace {
// A function-local static is built on first use, so a resolver can be installed or asked for
// during static initialisation of another source file.
FontResolver& Resolver() {
  static FontResolver resolver;
  return resolver;
}

// A name containing a slash is taken as a path and returned untouched. Otherwise the table is
// tried first, and an unlisted name such as "Foo" becomes /usr/share/fonts/truetype/Foo.ttf.
// Nothing here checks that the file exists; FontCache::Open finds that out and logs it.
std::string DefaultResolve(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const std::string n = name.empty() ? kDefaultFontName : name;
  struct Known {
    const char* name;
    const char* file;
  };
  static const Known kKnown[] = {
      {"Comfortaa-Bold", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"},
      {"Comfortaa-Regular", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf"},
      {"Comfortaa-Light", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Light.ttf"},
      {"DejaVuSans-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
      {"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
  };
  for (const Known& k : kKnown)
    if (n == k.name) return k.file;
  return "/usr/share/fonts/truetype/" + n + ".ttf";
}
}  // namespace

// Passing an empty resolver brings DefaultResolve back. A layout that is already built keeps the
// files it was resolved with until it is rebuilt.
void SetFontResolver(FontResolver resolver) { Resolver() = std::move(resolver); }

std::string ResolveFontFile(const std::string& name) {
  return Resolver() ? Resolver()(name) : DefaultResolve(name);
}

// ---- open fonts ----

namespace {
constexpr int kMaxFonts = 32;
constexpr size_t kMaxFontBytes = size_t{64} << 20;  // the largest CJK fonts are about 20 MB
constexpr int kMaxPixelSize = 1000;
constexpr int kRunLength = 32;  // characters measured together (kerning stays inside a run)
// How many frames in a row the scale must hold before DrawGraphic insists on a layout made for
// exactly that scale.
constexpr int kSettleFrames = 6;
// The relative scale error accepted while the scale is still moving: a layout made for 2.0 may be
// drawn at up to 2.5 or down to 1.5.
constexpr float kTolerance = 0.25f;

// Owns the TTF_Font handles, keyed by file, pixel size and style. The style belongs to the key
// because TTF_SetFontStyle changes the font object itself, so two styles cannot share a handle.
class FontCache {
 public:
  // Fonts have to be closed before TTF_Quit. The library is shut down only when this cache started
  // it, so an initialisation made elsewhere is left alone.
  ~FontCache() {
    for (Entry& e : entries_) TTF_CloseFont(e.font);
    if (started_) TTF_Quit();
  }

  // nullptr when the file cannot be opened (logged once per file).
  TTF_Font* Open(const std::string& file, int px, int style) {
    // A failure is remembered by file alone, so a bad file is not tried again at another size or
    // style.
    if (failed_.count(file)) return nullptr;
    for (Entry& e : entries_)
      if (e.px == px && e.style == style && e.file == file) {
        // The clock grows with each successful Open, which gives the entries a strict order of
        // last use for the eviction below.
        e.used = ++clock_;
        return e.font;
      }
    if (!Start()) return nullptr;
    // SDL_ttf reads the file as it draws: a folder or a pipe must not get that far.
    if (const std::string why = CheckRegularFile(file, kMaxFontBytes); !why.empty()) {
      failed_.insert(file);
      LogError("[ui] cannot open font '" + file + "': " + why);
      return nullptr;
    }
    TTF_Font* f = TTF_OpenFont(file.c_str(), px);
    if (!f) {
      failed_.insert(file);
      LogError("[ui] cannot open font '" + file + "': " + TTF_GetError());
      return nullptr;
    }
    TTF_SetFontStyle(f, style);
    // The least recently used font is closed to make room, so a returned pointer stays good only
    // until enough other fonts have been opened. LayoutAt holds two at once, which works because
    // the first was used just before the second is opened. Code that draws later asks the cache
    // again instead of keeping the pointer.
    if (entries_.size() >= static_cast<size_t>(kMaxFonts)) {
      auto oldest =
          std::min_element(entries_.begin(), entries_.end(),
                           [](const Entry& a, const Entry& b) { return a.used < b.used; });
      TTF_CloseFont(oldest->font);
      entries_.erase(oldest);
    }
    entries_.push_back({file, px, style, f, ++clock_});
    return f;
  }

 private:
  bool Start() {
    // When SDL_ttf is already running, started_ stays false and the destructor will not call
    // TTF_Quit.
    if (started_ || TTF_WasInit()) return true;
    if (initFailed_) return false;
    if (TTF_Init() != 0) {
      initFailed_ = true;
      LogError(std::string("[ui] cannot start SDL_ttf: ") + TTF_GetError());
      return false;
    }
    started_ = true;
    return true;
  }

  struct Entry {
    std::string file;
    int px;
    int style;
    TTF_Font* font;
    uint64_t used;
  };
  std::vector<Entry> entries_;
  std::set<std::string> failed_;
  uint64_t clock_ = 0;
  bool started_ = false;
  bool initFailed_ = false;
};

FontCache& Fonts() {
  static FontCache cache;
  return cache;
}

int TtfStyle(FontStyle s) {
  switch (s) {
    case FontStyle::Bold:
      return TTF_STYLE_BOLD;
    case FontStyle::Italic:
      return TTF_STYLE_ITALIC;
    case FontStyle::BoldItalic:
      return TTF_STYLE_BOLD | TTF_STYLE_ITALIC;
    case FontStyle::Normal:
      break;
  }
  return TTF_STYLE_NORMAL;
}


// Space, no-break space and ideographic space. These characters get no glyph entry and do not
// count towards a line's width when they end it.
bool IsSpace(uint32_t cp) { return cp == ' ' || cp == 0xa0 || cp == 0x3000; }
}  // namespace

// ---- layout ----

struct Text::Inputs {
  // Everything the layout depends on apart from the pixel scale. The defaulted comparison decides
  // whether a cached layout is still valid, so a new setting that affects the layout must be added
  // here and in CurrentInputs, or changing it would leave the old layout in place.
  std::string text, font;
  int fontSize = 0;
  FontStyle style = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;
  HorizontalWrapMode horizontal = HorizontalWrapMode::Wrap;
  VerticalWrapMode vertical = VerticalWrapMode::Overflow;
  bool bestFit = false;
  int minSize = 0, maxSize = 0;
  Rect rect;
  bool operator==(const Inputs&) const = default;
};

// The finished result for one set of inputs at one scale. Runs serve the whole-label texture,
// glyphs serve the atlas, and chars holds the same characters as glyphs, in the same order, as
// corners in local units.
struct Text::Layout {
  Inputs inputs;
  float scale = 1;  // pixels per local unit it was made for
  int px = 0;
  bool ok = false;
  int lineHeight = 0, fontHeight = 0;
  int lines = 0;
  bool brokeWord = false;  // a word longer than the line was broken inside
  float widthPx = 0, heightPx = 0;
  // A piece of a line rendered in one call; (x, y) is its surface's top-left corner in pixels
  // from the rectangle's top-left (y down).
  struct Run {
    int font = 0;
    int x = 0, y = 0;
    std::string utf8;
  };
  struct Glyph {
    uint32_t cp = 0;
    int index = 0, line = 0, font = 0;
    int left = 0, top = 0, width = 0, height = 0;  // the glyph's cell, like a run's surface
  };
  std::vector<Run> runs;
  std::vector<Glyph> glyphs;
  std::vector<TextCharacter> chars;
  std::string files[2];
  int style = 0;

  std::string textureKey;  // what the whole label's texture shows (made on first draw)

  // The glyph atlas for drawing character by character.
  uint64_t atlasCache = 0;
  TextureId atlas;
  std::vector<UvRect> uv;

  // Converts pixels from the rectangle's top-left (y down) to local units (y up). With a rectangle
  // at (-50, -20) of size 100 by 40 and a scale of 2, pixel (20, 10) becomes (-50 + 10, -20 + 40 -
  // 5) = (-40, 15).
  Vec2 ToLocal(float x, float y) const {
    const Rect& r = inputs.rect;
    return {r.x + x / scale, r.y + r.height - y / scale};
  }
};

namespace {
// Slot 0 is the label's font and slot 1 the fallback. Slot 1 stays null when the fallback is the
// same file or cannot be opened.
struct Fonts2 {
  TTF_Font* f[2] = {nullptr, nullptr};
  int ascent[2] = {0, 0};
  int height[2] = {0, 0};
};

struct Metrics {
  int minx = 0, maxx = 0, advance = 0;
};

Metrics GlyphMetricsOf(TTF_Font* f, uint32_t cp) {
  Metrics m;
  int miny = 0, maxy = 0;
  // If SDL_ttf has no metrics for the character, it counts as having no width instead of keeping
  // half-filled values.
  if (TTF_GlyphMetrics32(f, cp, &m.minx, &m.maxx, &miny, &maxy, &m.advance) != 0) m = {};
  return m;
}

// Pen positions of a sequence of characters in pixels, measured as the renderer shapes them:
// each run's characters through the width of the run up to and including them, so the
// kerning the shaper applies shows in the positions.
struct Pens {
  std::vector<int> pen, advance;
  std::vector<Metrics> metrics;
  // Runs: [start, end) of characters measured together, their pen start.
  struct Span {
    size_t start, end;
    int pen;
  };
  std::vector<Span> spans;
};

Pens MeasurePens(const uint32_t* cps, const int* fonts, size_t n, const Fonts2& f2) {
  Pens out;
  out.pen.resize(n);
  out.advance.resize(n);
  out.metrics.resize(n);
  int pos = 0;
  size_t i = 0;
  std::string s;
  std::vector<size_t> ends;
  while (i < n) {
    // A run ends where the font changes or at kRunLength characters, so 70 characters of one font
    // are measured as runs of 32, 32 and 6. The limit also bounds the cost below, where every
    // prefix of the run is measured anew.
    size_t j = i;
    while (j < n && fonts[j] == fonts[i] && j - i < static_cast<size_t>(kRunLength)) ++j;
    TTF_Font* f = f2.f[fonts[i]];
    s.clear();
    ends.clear();
    for (size_t k = i; k < j; ++k) {
      AppendUtf8(s, cps[k]);
      ends.push_back(s.size());
    }
    const Metrics first = GlyphMetricsOf(f, cps[i]);
    // When the first glyph reaches left of the pen, the measured width includes that overhang, so
    // it is taken off again to get pen positions.
    const int left = std::min(0, first.minx);
    int prev = 0;
    for (size_t k = i; k < j; ++k) {
      const Metrics m = GlyphMetricsOf(f, cps[k]);
      int w = 0, h = 0;
      const std::string prefix = s.substr(0, ends[k - i]);
      if (TTF_SizeUTF8(f, prefix.c_str(), &w, &h) != 0) w = prev + m.advance;
      // The prefix width ends at the right side of character k, so subtracting that character's
      // own extent leaves its pen. With a prefix width of 12, an overhang of -2 and an advance of
      // 10, the first pen is 12 - 2 - 10 = 0.
      int pen = w + left - std::max(m.advance, m.maxx);
      // Pens never step backwards inside a run, even when a glyph's extent is larger than the
      // width it added.
      pen = std::max(pen, prev);
      out.pen[k] = pos + pen;
      out.advance[k] = m.advance;
      out.metrics[k] = m;
      prev = pen;
    }
    out.spans.push_back({i, j, pos});
    // The next run starts after the last character's advance, so there is no kerning across the
    // boundary. The drawn surfaces are cut at the same places and therefore match.
    pos += prev + out.advance[j - 1];
    i = j;
  }
  return out;
}

// The end of the last non-space character of [a, b) relative to `origin`.
int LineWidth(const Pens& p, const uint32_t* cps, size_t a, size_t b, int origin) {
  for (size_t k = b; k > a; --k)
    if (!IsSpace(cps[k - 1])) return p.pen[k - 1] + p.advance[k - 1] - origin;
  return 0;
}

struct LineRange {
  size_t a, b;  // code point indices into the whole text, b exclusive (trailing spaces dropped)
};

// Breaks one paragraph [p0, p1) into lines no wider than `wrap` pixels (0: no limit).
void BreakParagraph(const std::vector<uint32_t>& cps, const std::vector<int>& fonts, size_t p0,
                    size_t p1, float wrap, const Fonts2& f2, std::vector<LineRange>& out,
                    bool& brokeWord) {
  auto trimmed = [&](size_t a, size_t b) {
    while (b > a && IsSpace(cps[b - 1])) --b;
    return LineRange{a, b};
  };
  // An empty paragraph still yields one empty line, which is how blank lines keep their height.
  // The negated test also sends a NaN width down the unlimited path.
  if (!(wrap > 0) || p1 == p0) {
    out.push_back(trimmed(p0, p1));
    return;
  }
  const Pens p = MeasurePens(cps.data() + p0, fonts.data() + p0, p1 - p0, f2);
  auto pen = [&](size_t k) { return p.pen[k - p0]; };
  size_t start = p0;
  while (start < p1) {
    const int origin = pen(start);
    size_t lastBreak = start;  // a space after which the line may end (none while == start)
    size_t k = start;
    for (; k < p1; ++k) {
      // A space never causes a break by being too wide; it only marks a place where the line may
      // end. Spaces hanging over the edge are trimmed afterwards.
      if (IsSpace(cps[k])) {
        if (k > start) lastBreak = k;
        continue;
      }
      const float right = static_cast<float>(pen(k) + p.advance[k - p0] - origin);
      // Half a pixel of slack absorbs rounding. Requiring k > start puts at least one character on
      // each line, so the outer loop advances even when a single glyph is wider than the limit.
      if (right > wrap + 0.5f && k > start) break;
    }
    if (k >= p1) {
      out.push_back(trimmed(start, p1));
      break;
    }
    size_t end = lastBreak > start ? lastBreak : k;  // a word longer than the line breaks inside
    if (lastBreak == start) brokeWord = true;
    out.push_back(trimmed(start, end));
    // The spaces at the break belong to neither line. For "aa bbb" with 10-pixel characters and a
    // limit of 45, the last b would end at 50, so the line ends at the space (index 2) and the
    // next starts at index 3.
    start = end;
    while (start < p1 && IsSpace(cps[start])) ++start;
  }
}
}  // namespace

namespace {
// Lays the text out at `px` pixels per em. `truncate` drops lines below the rectangle.
std::unique_ptr<Text::Layout> LayoutAt(const Text::Layout& proto, int px, bool truncate) {
  auto l = std::make_unique<Text::Layout>();
  l->inputs = proto.inputs;
  l->scale = proto.scale;
  l->files[0] = proto.files[0];
  l->files[1] = proto.files[1];
  l->style = proto.style;
  l->px = px;
  Fonts2 f2;
  f2.f[0] = Fonts().Open(l->files[0], px, l->style);
  // Without the main font the layout comes back empty with ok false, never as null. Callers test
  // ok.
  if (!f2.f[0]) return l;
  f2.f[1] = l->files[1] != l->files[0] ? Fonts().Open(l->files[1], px, l->style) : nullptr;
  for (int i = 0; i < 2; ++i)
    if (f2.f[i]) {
      f2.ascent[i] = TTF_FontAscent(f2.f[i]);
      f2.height[i] = TTF_FontHeight(f2.f[i]);
    }
  l->ok = true;
  l->fontHeight = f2.height[0];
  // A spacing that is not finite counts as 1 and a negative one as 0. The line height is then kept
  // at 1 pixel or more: a line skip of 24 with a spacing of 1.5 gives 36.
  const float spacing =
      std::isfinite(l->inputs.lineSpacing) ? std::max(0.0f, l->inputs.lineSpacing) : 1.0f;
  l->lineHeight = std::max(
      1, static_cast<int>(std::lround(static_cast<float>(TTF_FontLineSkip(f2.f[0])) * spacing)));

  // Control characters other than line breaks are dropped; `index` keeps each kept code
  // point's place in the text as written.
  std::vector<uint32_t> cps;
  std::vector<int> index;
  {
    int written = 0;
    for (uint32_t cp : DecodeUtf8(l->inputs.text)) {
      // Counts every decoded code point, including the dropped ones: in "a", carriage return, "b"
      // the b keeps index 2 although it is the second character kept.
      const int at = written++;
      if (cp == '\t') cp = ' ';
      if (cp < 0x20 && cp != '\n') continue;
      cps.push_back(cp);
      index.push_back(at);
    }
  }
  // The fallback font is chosen only for a character the main font lacks and the fallback has.
  // Spaces stay with the main font, and a character missing from both does too.
  std::vector<int> fonts(cps.size(), 0);
  for (size_t i = 0; i < cps.size(); ++i)
    if (f2.f[1] && !IsSpace(cps[i]) && cps[i] != '\n' && !TTF_GlyphIsProvided32(f2.f[0], cps[i]) &&
        TTF_GlyphIsProvided32(f2.f[1], cps[i]))
      fonts[i] = 1;

  const Rect& rect = l->inputs.rect;
  const float rectW = rect.width * l->scale, rectH = rect.height * l->scale;
  // A wrap of 0 means no limit to BreakParagraph, so a rectangle without width does not put each
  // character on a line of its own.
  const float wrap = l->inputs.horizontal == HorizontalWrapMode::Wrap && rect.width > 0 ? rectW : 0;
  std::vector<LineRange> lines;
  if (!cps.empty()) {
    size_t p0 = 0;
    // The loop runs one step past the end to close the last paragraph. A text ending in a line
    // break therefore gets a final empty line.
    for (size_t i = 0; i <= cps.size(); ++i)
      if (i == cps.size() || cps[i] == '\n') {
        BreakParagraph(cps, fonts, p0, i, wrap, f2, lines, l->brokeWord);
        p0 = i + 1;
      }
  }
  int count = static_cast<int>(lines.size());
  // The last line counts with the font's full height rather than the line height. Three lines with
  // a line height of 24 and a font height of 22 take 2 * 24 + 22 = 70 pixels; truncated to a
  // rectangle 50 high, two remain, since 46 fits.
  auto blockHeight = [&](int n) { return n > 0 ? (n - 1) * l->lineHeight + l->fontHeight : 0; };
  if (truncate)
    while (count > 0 && static_cast<float>(blockHeight(count)) > rectH + 0.5f) --count;
  lines.resize(static_cast<size_t>(count));
  l->lines = count;
  l->heightPx = static_cast<float>(blockHeight(count));
  const Vec2 align = AnchorFraction(l->inputs.alignment);
  // align.y counts upwards while pixels count downwards, hence 1 - align.y. When the text is
  // taller than the rectangle the free space is negative, so middle alignment overflows equally at
  // both ends and lower alignment overflows at the top.
  const int offsetY = static_cast<int>(std::lround((rectH - l->heightPx) * (1 - align.y)));

  for (int li = 0; li < count; ++li) {
    const LineRange& r = lines[static_cast<size_t>(li)];
    // An empty line has nothing to draw but keeps its place, because line tops are computed from
    // li.
    if (r.b <= r.a) continue;
    // The line is measured again on its own, because the runs found while breaking started at the
    // paragraph's beginning and not at this line's.
    const Pens p = MeasurePens(cps.data() + r.a, fonts.data() + r.a, r.b - r.a, f2);
    const int width = LineWidth(p, cps.data() + r.a, 0, r.b - r.a, 0);
    l->widthPx = std::max(l->widthPx, static_cast<float>(width));
    const int lineX = static_cast<int>(std::lround((rectW - static_cast<float>(width)) * align.x));
    const int lineTop = offsetY + li * l->lineHeight;
    for (const Pens::Span& s : p.spans) {
      const int font = fonts[r.a + s.start];
      Text::Layout::Run run;
      run.font = font;
      // A rendered surface starts at the first glyph's overhang and not at the pen, so the run's
      // left edge moves by the same amount.
      run.x = lineX + s.pen + std::min(0, p.metrics[s.start].minx);
      // Surfaces are placed by their tops, so the difference in ascent lines up the baselines.
      // With ascents of 20 and 24 the fallback's run starts 4 pixels higher.
      run.y = lineTop + f2.ascent[0] - f2.ascent[font];
      bool visible = false;
      for (size_t k = s.start; k < s.end; ++k) {
        AppendUtf8(run.utf8, cps[r.a + k]);
        visible = visible || !IsSpace(cps[r.a + k]);
      }
      if (visible) l->runs.push_back(std::move(run));
    }
    for (size_t k = 0; k < r.b - r.a; ++k) {
      const uint32_t cp = cps[r.a + k];
      if (IsSpace(cp)) continue;
      const Metrics& m = p.metrics[k];
      const int font = fonts[r.a + k];
      Text::Layout::Glyph g;
      g.cp = cp;
      g.index = index[r.a + k];
      g.line = li;
      g.font = font;
      g.left = lineX + p.pen[k] + std::min(0, m.minx);
      g.width = std::max(m.advance, m.maxx) - std::min(0, m.minx);
      g.top = lineTop + f2.ascent[0] - f2.ascent[font];
      g.height = f2.height[font];
      l->glyphs.push_back(g);
    }
  }
  for (const Text::Layout::Glyph& g : l->glyphs) {
    TextCharacter c;
    c.codepoint = g.cp;
    c.index = g.index;
    c.line = g.line;
    const float x0 = static_cast<float>(g.left), x1 = static_cast<float>(g.left + g.width);
    const float y0 = static_cast<float>(g.top), y1 = static_cast<float>(g.top + g.height);
    // The corner order is bottom-left, top-left, top-right, bottom-right. Pixels count downwards,
    // so y1 is the bottom edge.
    c.corners[0] = l->ToLocal(x0, y1);
    c.corners[1] = l->ToLocal(x0, y0);
    c.corners[2] = l->ToLocal(x1, y0);
    c.corners[3] = l->ToLocal(x1, y1);
    l->chars.push_back(c);
  }
  return l;
}

bool Fits(const Text::Layout& l) {
  const Rect& r = l.inputs.rect;
  // A word broken inside counts as not fitting, so best fit prefers a smaller size to a split
  // word. Under wrapping the width is not tested here, as line breaking has already dealt with it.
  if (l.heightPx > r.height * l.scale + 0.5f || l.brokeWord) return false;
  return l.inputs.horizontal == HorizontalWrapMode::Wrap || l.widthPx <= r.width * l.scale + 0.5f;
}

std::unique_ptr<Text::Layout> BuildLayout(const Text::Layout& proto) {
  const Text::Inputs& in = proto.inputs;
  const bool truncate = in.vertical == VerticalWrapMode::Truncate;
  auto pixels = [&](float units) {
    const float v = units * proto.scale;
    // The size stays between 1 and kMaxPixelSize whatever the scale, and a product that is not
    // finite gives 1.
    return std::isfinite(v) ? std::clamp(static_cast<int>(std::lround(v)), 1, kMaxPixelSize) : 1;
  };
  if (!in.bestFit) return LayoutAt(proto, pixels(static_cast<float>(in.fontSize)), truncate);
  // The limits are ordered first, so minSize and maxSize may be given either way round.
  int lo = pixels(static_cast<float>(std::min(in.minSize, in.maxSize)));
  int hi = pixels(static_cast<float>(std::max(in.minSize, in.maxSize)));
  // The largest size that fits; the smallest when none does.
  std::unique_ptr<Text::Layout> best;
  while (lo <= hi) {
    // A binary search, which relies on larger sizes not fitting where smaller ones fail. With
    // limits of 10 and 40, size 25 is tried first; if it fits the search goes on in 26 to 40,
    // otherwise in 10 to 24.
    const int mid = lo + (hi - lo) / 2;
    auto l = LayoutAt(proto, mid, false);
    // A font that will not open fails at every size, so the search ends here.
    if (!l->ok) return l;
    if (Fits(*l)) {
      best = std::move(l);
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  const int px = best ? best->px : pixels(static_cast<float>(std::min(in.minSize, in.maxSize)));
  // The search laid the text out without dropping lines, since a truncated text would seem to fit.
  // The chosen size is laid out once more with the label's real overflow mode.
  return LayoutAt(proto, px, truncate);
}
}  // namespace

// ---- Text ----

struct Text::Preferred {
  // One remembered answer of PreferredSize: the inputs after its adjustments, the width asked for,
  // the scale and the resulting size in local units.
  Inputs inputs;
  float width = 0, scale = 0;
  Vec2 size;
};

Text::Text() = default;
Text::~Text() = default;

Text::Inputs Text::CurrentInputs() {
  Inputs in;
  in.text = text;
  in.font = font;
  in.fontSize = fontSize;
  in.style = fontStyle;
  in.alignment = alignment;
  in.lineSpacing = lineSpacing;
  in.horizontal = horizontalOverflow;
  in.vertical = verticalOverflow;
  in.bestFit = bestFit;
  in.minSize = minSize;
  in.maxSize = maxSize;
  // Without a RectTransform the rectangle stays empty at the origin. The text is then not wrapped,
  // and its alignment is relative to that point.
  if (RectTransform* rt = rectTransform()) in.rect = rt->rect();
  return in;
}

float Text::EstimatePixelScale() {
  SceneObject* o = gameObject();
  if (!o) return 1;
  const Canvas* c = canvas();
  const Affine2 m = (c ? c->WorldToScreen() : Affine2{}) * o->LocalToWorld();
  // The length on screen of one local unit along y, since (b, d) is the image of the local y axis.
  // Rotation does not change it. A collapsed or non-finite transform falls back to 1, so the
  // divisions by scale stay valid.
  const float s = std::hypot(m.b, m.d);
  return std::isfinite(s) && s > 1e-4f ? s : 1.0f;
}

// Returns a layout for the current settings, rebuilding only when needed. With anyScale, a layout
// of the same inputs is accepted whatever its scale; with lenient, one within kTolerance is;
// otherwise the scale has to match closely. The caller must convert pixels with the layout's own
// scale, which can differ from the one asked for. The pointer dies with the next rebuild.
Text::Layout* Text::EnsureLayout(float scale, bool lenient, bool anyScale) {
  Inputs in = CurrentInputs();
  const bool same = layout_ && layout_->inputs == in;
  if (same) {
    const float ratio = scale / layout_->scale;
    if (anyScale || std::fabs(ratio - 1) < 1e-4f || (lenient && std::fabs(ratio - 1) <= kTolerance))
      return layout_.get();
  }
  Layout proto;
  proto.inputs = std::move(in);
  proto.scale = scale;
  proto.files[0] = ResolveFontFile(font);
  proto.files[1] = ResolveFontFile(kFallbackFontName);
  proto.style = TtfStyle(fontStyle);
  layout_ = BuildLayout(proto);
  // A new scale of the same text keeps the characters' changes (they are in local units).
  if (!(same && modified_ && chars_.size() == layout_->chars.size())) {
    chars_ = layout_->chars;
    modified_ = false;
  }
  return layout_.get();
}

const std::vector<TextCharacter>& Text::characters() {
  // Queries accept any scale, so reading the characters between draws does not replace the layout
  // being drawn by one at an estimated scale.
  EnsureLayout(EstimatePixelScale(), false, true);
  return chars_;
}

const std::vector<TextCharacter>& Text::layoutCharacters() {
  // The reference points into the layout itself and is invalid after the next rebuild. It holds
  // the unmodified characters even while chars_ is edited.
  return EnsureLayout(EstimatePixelScale(), false, true)->chars;
}

std::vector<TextCharacter>& Text::ModifyCharacters() {
  EnsureLayout(EstimatePixelScale(), false, true);
  // Set after EnsureLayout, because a rebuild for changed text clears the flag, and the edits made
  // through the returned reference would then not be drawn.
  modified_ = true;
  return chars_;
}

void Text::SetCharacterCorners(int i, const Vec2 corners[4]) {
  auto& cs = ModifyCharacters();
  // The index counts visible characters. Spaces and line breaks have no entry, so it can differ
  // from the position in the text, which TextCharacter::index holds.
  if (i < 0 || static_cast<size_t>(i) >= cs.size()) return;
  std::copy(corners, corners + 4, cs[static_cast<size_t>(i)].corners);
}

void Text::SetCharacterColor(int i, Color color) {
  auto& cs = ModifyCharacters();
  if (i < 0 || static_cast<size_t>(i) >= cs.size()) return;
  cs[static_cast<size_t>(i)].color = color;
}

void Text::ResetCharacters() {
  modified_ = false;
  // Restores positions and colours from the layout. With modified_ cleared, the label goes back to
  // the shared whole-label texture.
  if (layout_) chars_ = layout_->chars;
}

int Text::lineCount() { return EnsureLayout(EstimatePixelScale(), false, true)->lines; }

Vec2 Text::textSize() {
  const Layout* l = EnsureLayout(EstimatePixelScale(), false, true);
  return Vec2{l->widthPx, l->heightPx} / l->scale;
}

float Text::appliedFontSize() {
  const Layout* l = EnsureLayout(EstimatePixelScale(), false, true);
  return static_cast<float>(l->px) / l->scale;
}

bool Text::fontMissing() { return !EnsureLayout(EstimatePixelScale(), false, true)->ok; }

Vec2 Text::PreferredSize(float width) {
  // Measures an adjusted copy, leaving layout_ and the edited characters alone. Best fit and
  // truncation are switched off, so the answer is the room the text wants at fontSize. A negative
  // width asks for unwrapped lines, and a width of 0 does not wrap either, because LayoutAt wraps
  // only into a positive width.
  Inputs in = CurrentInputs();
  in.bestFit = false;
  in.vertical = VerticalWrapMode::Overflow;
  if (width < 0)
    in.horizontal = HorizontalWrapMode::Overflow;
  else
    in.rect.width = width;
  const float scale = EstimatePixelScale();
  // A single answer is kept, so asking for two widths in turn measures each time.
  if (preferred_ && preferred_->inputs == in && preferred_->width == width &&
      preferred_->scale == scale)
    return preferred_->size;
  Layout proto;
  proto.inputs = in;
  proto.scale = scale;
  proto.files[0] = ResolveFontFile(font);
  proto.files[1] = ResolveFontFile(kFallbackFontName);
  proto.style = TtfStyle(fontStyle);
  auto l = BuildLayout(proto);
  if (!preferred_) preferred_ = std::make_unique<Preferred>();
  preferred_->inputs = std::move(in);
  preferred_->width = width;
  preferred_->scale = scale;
  preferred_->size = l->ok ? Vec2{l->widthPx, l->heightPx} / scale : Vec2{0, 0};
  return preferred_->size;
}

// ---- drawing ----

namespace {
// Rendered label textures shared by labels that look the same, keyed by what they show.
struct SharedText {
  // The serial of the texture cache that id belongs to. An entry with a different serial is
  // treated as absent and its id is not looked up.
  uint64_t cache = 0;
  TextureId id;
  int x = 0, y = 0;  // the texture's top-left in pixels from the rectangle's top-left
  uint64_t lastFrame = 0;
};
std::unordered_map<std::string, SharedText>& SharedTexts() {
  static std::unordered_map<std::string, SharedText> m;
  return m;
}

std::string TextureKey(const Text::Layout& l) {
  // Colour and scale are left out on purpose: the textures are white and get tinted when drawn,
  // and the pixel size already fixes the image. LayoutAt drops control characters, so the
  // separators cannot occur inside a run's text.
  std::string k = l.files[0] + '\x1f' + l.files[1] + '\x1f' + std::to_string(l.px) + '\x1f' +
                  std::to_string(l.style);
  for (const Text::Layout::Run& r : l.runs)
    k += '\x1e' + std::to_string(r.font) + ',' + std::to_string(r.x) + ',' + std::to_string(r.y) +
         ',' + r.utf8;
  return k;
}

SDL_Surface* ToArgb(SDL_Surface* s) {
  // Takes over the surface: it is either returned as it is or freed after conversion. The caller
  // frees just the result, which may be null.
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

// Lays `s`'s alpha over `alpha` (w wide) at (x, y).
void Over(std::vector<float>& alpha, int w, int h, SDL_Surface* s, int x, int y) {
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int sy = 0; sy < s->h; ++sy) {
    const int ty = y + sy;
    if (ty < 0 || ty >= h) continue;
    // The pitch is in bytes and may exceed the row's width, so the row address is computed on
    // bytes before the cast to pixels.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        static_cast<size_t>(sy) * s->pitch);
    for (int sx = 0; sx < s->w; ++sx) {
      const int tx = x + sx;
      if (tx < 0 || tx >= w) continue;
      const float a = static_cast<float>(row[sx] >> 24) / 255.0f;
      float& d = alpha[static_cast<size_t>(ty) * w + tx];
      // Coverage is combined instead of overwritten, so neighbouring runs whose surfaces overlap
      // do not erase each other's edges. Two layers of 0.5 give 0.5 + 0.5 * 0.5 = 0.75.
      d = a + d * (1 - a);
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

std::vector<uint32_t> WhiteWithAlpha(const std::vector<float>& alpha) {
  std::vector<uint32_t> px(alpha.size());
  // Colour is full white everywhere and only the alpha varies, so a tint gives the exact text
  // colour. An alpha of 0.5 becomes 128, giving 0x80ffffff.
  for (size_t i = 0; i < alpha.size(); ++i)
    px[i] = (static_cast<uint32_t>(std::lround(std::clamp(alpha[i], 0.0f, 1.0f) * 255.0f)) << 24) |
            0xffffffu;
  return px;
}

Affine2 Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
}  // namespace

void Text::DrawWhole(UiDrawContext& d, Layout& l) {
  if (l.runs.empty()) return;
  TextureCache& cache = d.ctx.textures();
  auto& shared = SharedTexts();
  if (l.textureKey.empty()) l.textureKey = TextureKey(l);
  const std::string& key = l.textureKey;
  const Texture* t = nullptr;
  SharedText* entry = nullptr;
  if (auto it = shared.find(key); it != shared.end() && it->second.cache == cache.serial()) {
    t = cache.Get(it->second.id);
    entry = &it->second;
  }
  if (!t) {
    std::vector<SDL_Surface*> surfaces;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (const Layout::Run& r : l.runs) {
      // The font is asked for again instead of being stored in the layout, since the cache may
      // have closed it in the meantime.
      TTF_Font* f = Fonts().Open(l.files[r.font], l.px, l.style);
      SDL_Surface* s =
          f ? ToArgb(TTF_RenderUTF8_Blended(f, r.utf8.c_str(), SDL_Color{255, 255, 255, 255}))
            : nullptr;
      // A failed run is stored as null, so that surfaces[i] keeps matching l.runs[i] below.
      surfaces.push_back(s);
      if (!s) continue;
      if (!any) {
        x0 = r.x;
        y0 = r.y;
        x1 = r.x + s->w;
        y1 = r.y + s->h;
        any = true;
      }
      x0 = std::min(x0, r.x);
      y0 = std::min(y0, r.y);
      x1 = std::max(x1, r.x + s->w);
      y1 = std::max(y1, r.y + s->h);
    }
    const int w = x1 - x0, h = y1 - y0;
    // A label larger than the texture limit gets no texture and is not drawn.
    if (any && w > 0 && h > 0 && w <= cache.maxSize() && h <= cache.maxSize()) {
      std::vector<float> alpha(static_cast<size_t>(w) * h, 0.0f);
      for (size_t i = 0; i < surfaces.size(); ++i)
        if (surfaces[i]) Over(alpha, w, h, surfaces[i], l.runs[i].x - x0, l.runs[i].y - y0);
      const std::vector<uint32_t> px = WhiteWithAlpha(alpha);
      if (shared.size() > 256) {
        // Entries nothing drew for a while: the cache has freed their textures by now.
        for (auto it = shared.begin(); it != shared.end();)
          if (it->second.cache != cache.serial() ||
              it->second.lastFrame + TextureCache::kIdleFrames < d.ctx.frame())
            it = shared.erase(it);
          else
            ++it;
      }
      // Inserted after the pruning, so the new entry cannot be swept away. The entry pointer stays
      // valid because unordered_map does not move its elements.
      SharedText& e = shared[key];
      e.cache = cache.serial();
      e.id = cache.Create(w, h, px.data());
      e.x = x0;
      e.y = y0;
      t = cache.Get(e.id);
      entry = &e;
    }
    for (SDL_Surface* s : surfaces)
      if (s) SDL_FreeSurface(s);
  }
  if (!t || !entry) return;
  entry->lastFrame = d.ctx.frame();
  DrawOptions o;
  o.tint = DrawColor(d.alpha);
  // The pivot is the texture's top-left corner, matching the point that ToLocal gives for its
  // first pixel.
  o.pivot = {0, 1};
  o.space = d.space;
  // The key does not contain the rectangle, so the place comes from this label's own layout, and a
  // shared texture lands correctly in labels of different sizes.
  const Vec2 topLeft = l.ToLocal(static_cast<float>(entry->x), static_cast<float>(entry->y));
  const Vec2 size{static_cast<float>(t->width()) / l.scale,
                  static_cast<float>(t->height()) / l.scale};
  d.ctx.DrawTexture(t, d.matrix * Translation(topLeft), size, o);
}

void Text::DrawCharacters(UiDrawContext& d, Layout& l) {
  TextureCache& cache = d.ctx.textures();
  // The atlas belongs to this layout and is made again when the texture cache has changed or has
  // dropped it. Moving or recolouring characters does not touch it.
  const Texture* atlas = l.atlasCache == cache.serial() ? cache.Get(l.atlas) : nullptr;
  if (!atlas) {
    // Every glyph side by side in rows, one texel apart.
    constexpr int kRowWidth = 1024;
    std::vector<SDL_Surface*> surfaces;
    std::vector<std::pair<int, int>> at;
    int x = 0, y = 0, rowH = 0, w = 0;
    for (const Layout::Glyph& g : l.glyphs) {
      TTF_Font* f = Fonts().Open(l.files[g.font], l.px, l.style);
      SDL_Surface* s =
          f ? ToArgb(TTF_RenderGlyph32_Blended(f, g.cp, SDL_Color{255, 255, 255, 255})) : nullptr;
      surfaces.push_back(s);
      const int sw = s ? s->w : 0, sh = s ? s->h : 0;
      // With x at 1000 a glyph 40 wide would end at 1040, so it starts a new row. Requiring x > 0
      // lets a glyph wider than the row stand alone instead of leaving an empty row.
      if (x > 0 && x + sw > kRowWidth) {
        x = 0;
        y += rowH + 1;
        rowH = 0;
      }
      at.emplace_back(x, y);
      x += sw + 1;
      w = std::max(w, x);
      rowH = std::max(rowH, sh);
    }
    const int h = y + rowH;
    // A glyph that could not be rendered keeps a zero rectangle, which the drawing loop skips.
    l.uv.assign(l.glyphs.size(), UvRect{0, 0, 0, 0});
    if (w > 0 && h > 0 && h <= cache.maxSize()) {
      std::vector<float> alpha(static_cast<size_t>(w) * h, 0.0f);
      for (size_t i = 0; i < surfaces.size(); ++i) {
        if (!surfaces[i]) continue;
        Over(alpha, w, h, surfaces[i], at[i].first, at[i].second);
        l.uv[i] = {static_cast<float>(at[i].first) / static_cast<float>(w),
                   static_cast<float>(at[i].second) / static_cast<float>(h),
                   static_cast<float>(surfaces[i]->w) / static_cast<float>(w),
                   static_cast<float>(surfaces[i]->h) / static_cast<float>(h)};
      }
      if (l.atlasCache == cache.serial()) cache.Release(l.atlas);
      const std::vector<uint32_t> px = WhiteWithAlpha(alpha);
      l.atlas = cache.Create(w, h, px.data());
      l.atlasCache = cache.serial();
      atlas = cache.Get(l.atlas);
    }
    for (SDL_Surface* s : surfaces)
      if (s) SDL_FreeSurface(s);
  }
  if (!atlas) return;
  const Color base = DrawColor(d.alpha);
  // Characters and glyphs pair up by position. The caller of ModifyCharacters may have resized the
  // list, so the shorter length limits the loop.
  const size_t n = std::min(chars_.size(), l.glyphs.size());
  for (size_t i = 0; i < n; ++i) {
    const TextCharacter& c = chars_[i];
    const UvRect uv = l.uv[i];
    if (!(uv.w > 0) || !(uv.h > 0)) continue;
    const Color tint{base.r * c.color.r, base.g * c.color.g, base.b * c.color.b,
                     base.a * c.color.a};
    if (!(tint.a > 0)) continue;
    const Vec2 bl = c.corners[0], tl = c.corners[1], tr = c.corners[2], br = c.corners[3];
    const Vec2 u = br - bl, v = tl - bl;
    // Zero when the top and bottom edges are the same vector. For a 10 by 12 cell, moving the
    // top-right corner 2 to the right gives a skew of 2 against a limit of about 0.022, so that
    // character is drawn as triangles.
    const Vec2 skew = (tr - tl) - u;
    if (skew.Length() <= 1e-3f * std::max(1.0f, u.Length() + v.Length())) {
      // A parallelogram: one textured quad, drawn like any rotated or scaled art.
      DrawOptions o;
      o.tint = tint;
      o.uv = uv;
      o.pivot = {0, 0};
      o.space = d.space;
      // The matrix maps the unit square onto the character, with u and v as its axes and the
      // bottom-left corner as its origin, so a size of 1 by 1 fills the cell.
      d.ctx.DrawTexture(atlas, d.matrix * Affine2{u.x, v.x, u.y, v.y, bl.x, bl.y}, {1, 1}, o);
    } else {
      // Texture rows count downwards, so the bottom corners take uv.y + uv.h.
      const Vertex verts[4] = {{d.matrix.Apply(bl), tint, {uv.x, uv.y + uv.h}},
                               {d.matrix.Apply(tl), tint, {uv.x, uv.y}},
                               {d.matrix.Apply(tr), tint, {uv.x + uv.w, uv.y}},
                               {d.matrix.Apply(br), tint, {uv.x + uv.w, uv.y + uv.h}}};
      const int idx[6] = {0, 1, 2, 0, 2, 3};
      d.ctx.DrawTriangles(atlas, verts, idx, d.space);
    }
  }
}

void Text::DrawGraphic(UiDrawContext& d) {
  if (text.empty()) return;
  const float s = d.PixelScale().y;
  if (!(s > 1e-4f) || !std::isfinite(s)) return;
  // A label may be drawn more than once in a frame, so the settle counter moves at most once per
  // frame number.
  if (d.ctx.frame() != settleFrame_) {
    settleFrame_ = d.ctx.frame();
    if (std::fabs(s - settleScale_) > 1e-4f * s) {
      settleScale_ = s;
      settleFrames_ = 0;
    } else {
      ++settleFrames_;
    }
  }
  // While the scale is changing, a layout within kTolerance is stretched, so a zoom does not
  // render the text again in each frame. If the scale jumps from 1 to 1.2 and stays, the old
  // layout serves that frame and the next five, and the sixth after the jump builds a sharp one. A
  // larger jump rebuilds at once.
  Layout* l = EnsureLayout(s, settleFrames_ < kSettleFrames, false);
  if (!l->ok) return;
  if (modified_)
    DrawCharacters(d, *l);
  else
    DrawWhole(d, *l);
}

// ---- scene data ----

PR_REGISTER_ENUM(FontStyle) {
  t.Value("Normal", FontStyle::Normal);
  t.Value("Bold", FontStyle::Bold);
  t.Value("Italic", FontStyle::Italic);
  t.Value("BoldItalic", FontStyle::BoldItalic);
}
PR_REGISTER_ENUM(HorizontalWrapMode) {
  t.Value("Wrap", HorizontalWrapMode::Wrap);
  t.Value("Overflow", HorizontalWrapMode::Overflow);
}
PR_REGISTER_ENUM(VerticalWrapMode) {
  t.Value("Truncate", VerticalWrapMode::Truncate);
  t.Value("Overflow", VerticalWrapMode::Overflow);
}
PR_REGISTER_COMPONENT(Text) {
  t.Base<Graphic>();
  // The registered fields are the label's settings. The layout and the edits to single characters
  // are derived at run time and are not among them.
  t.Field("text", &Text::text);
  t.Field("font", &Text::font);
  t.Field("fontSize", &Text::fontSize);
  t.Field("fontStyle", &Text::fontStyle);
  t.Field("alignment", &Text::alignment);
  t.Field("lineSpacing", &Text::lineSpacing);
  t.Field("horizontalOverflow", &Text::horizontalOverflow);
  t.Field("verticalOverflow", &Text::verticalOverflow);
  t.Field("bestFit", &Text::bestFit);
  t.Field("minSize", &Text::minSize);
  t.Field("maxSize", &Text::maxSize);
}

}  // namespace pr
