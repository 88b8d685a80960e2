#pragma once
// Text labels on canvases, drawn with SDL2_ttf.
//
// A label is laid out at the pixel size its canvas scale needs (fontSize canvas units times
// the pixels per unit it is drawn at), so it is crisp at any window size: lines break at
// spaces to the rectangle's width (or overflow it), and each line's runs of characters are
// rendered anti-aliased (TTF_RenderUTF8_Blended) into one texture, remade only when the font,
// pixel size, text, style or line breaks change. Characters the font lacks come from the
// fallback font. While the drawn size keeps changing (a scale tween) the last texture is drawn
// scaled; once the size holds it is laid out again at exactly that size.
//
// Per-character geometry: characters() lists every visible character (no spaces) with the
// four corners of its glyph's cell in the label's local space and a colour multiplied with the
// label's. Changing them (ModifyCharacters, SetCharacter...) makes the label draw character by
// character from a glyph atlas until the text's layout changes or ResetCharacters is called;
// otherwise it draws as one texture.
//
// A missing font file is logged once, naming it; the label then draws nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace pr {

// Font names (from scene data) to files. "" is the default font; a name holding a '/' is a
// path. Every font file is found through ResolveFontFile, so another platform (the browser
// build) maps the names elsewhere with SetFontResolver.
inline constexpr const char* kDefaultFontName = "Comfortaa-Bold";
inline constexpr const char* kFallbackFontName = "DejaVuSans-Bold";
using FontResolver = std::function<std::string(const std::string& name)>;
// An empty resolver restores the default (the system font folders of the desktop build).
void SetFontResolver(FontResolver resolver);
std::string ResolveFontFile(const std::string& name);

enum class FontStyle { Normal, Bold, Italic, BoldItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// One visible character of a label, in the label's local space (canvas units).
struct TextCharacter {
  uint32_t codepoint = 0;
  int index = 0;  // position in the text, in code points
  int line = 0;
  Vec2 corners[4];               // bottom-left, top-left, top-right, bottom-right
  Color color = Color::White();  // multiplied with the label's colour
  Vec2 center() const { return (corners[0] + corners[2]) * 0.5f; }
};

class Text : public Graphic {
 public:
  std::string text;   // UTF-8; '\n' breaks lines
  std::string font;   // a font name; "" the default
  int fontSize = 40;  // canvas units
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;  // times the font's line height
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
  // The largest size from minSize to maxSize at which the text fits its rectangle.
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;

  Text();
  ~Text() override;

  // The visible characters, laid out now if needed (at the scale the label was last drawn
  // at, or its canvas's scale).
  const std::vector<TextCharacter>& characters();
  // The characters as laid out, before any change.
  const std::vector<TextCharacter>& layoutCharacters();
  // Changes show from the next draw on.
  std::vector<TextCharacter>& ModifyCharacters();
  void SetCharacterCorners(int i, const Vec2 corners[4]);
  void SetCharacterColor(int i, Color color);
  void ResetCharacters();
  bool charactersModified() const { return modified_; }

  int lineCount();
  // The laid-out text's extent in canvas units (the widest line by the lines' height).
  Vec2 textSize();
  // The size the text is drawn at in canvas units (after best fit).
  float appliedFontSize();
  // The label's font file could not be opened (nothing is drawn).
  bool fontMissing();

  void DrawGraphic(UiDrawContext& draw) override;
  Vec2 PreferredSize(float width) override;

  // Internal: what a layout is made from, and the layout itself (ui_text.cpp).
  struct Inputs;
  struct Layout;

 private:
  Inputs CurrentInputs();
  float EstimatePixelScale();
  // Makes layout_ current for `scale` pixels per unit. With `lenient` a layout of the same
  // inputs at another scale (within a quarter while the scale keeps moving) is kept.
  Layout* EnsureLayout(float scale, bool lenient, bool anyScale);
  void DrawWhole(UiDrawContext& d, Layout& l);
  void DrawCharacters(UiDrawContext& d, Layout& l);

  std::unique_ptr<Layout> layout_;
  std::vector<TextCharacter> chars_;
  bool modified_ = false;
  int settleFrames_ = 0;
  uint64_t settleFrame_ = ~uint64_t{0};
  float settleScale_ = 0;
  // Memo of the last preferred-size query.
  struct Preferred;
  std::unique_ptr<Preferred> preferred_;
};

}  // namespace pr
