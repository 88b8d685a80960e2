/*
 * Checks how a text label breaks into lines, places its characters, picks its font and draws,
 * against a real engine and a software screen. Each test makes labels under one canvas, sets their
 * fields and reads lineCount, textSize or characters straight after; a changed field must show in
 * the next read. Positions are relative to the rectangle's centre with y upward, so a 390 wide
 * label runs from -195 to 195. Only the drawing test runs frames and compares pixels, and the
 * fitter test asks the canvas for a layout pass.
 */
#include "platform/ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/device/screen.h"
#include "platform/ui/layout.h"
#include "tests/hostile_files.h"
#include "tests/log_capture.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// A 400x200 headless screen with a canvas at one pixel per canvas unit.
class UiTextTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rs.InitHeadless(400, 200));
    Screen::SetSize(400, 200);
    root = CreateUiObject(engine, "Canvas");
    root->AddComponent<Canvas>();
  }
  // The screen size is static and outlives the fixture, so it is put back for tests that run later
  // in the same process.
  void TearDown() override { Screen::SetSize(1920, 1080); }

  Text* Label(const std::string& s, Vec2 size, int fontSize = 40) {
    SceneObject* o = CreateUiObject(engine, "Label", root);
    o->GetComponent<RectTransform>()->sizeDelta = size;
    auto* t = o->AddComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    return t;
  }
  // The width the text takes on one line.
  float Width(const std::string& s) {
    // The label is far wider than the strings measured here and set to overflow, so no wrapping
    // can shorten the result. It is destroyed and flushed at once, so that measuring leaves no
    // extra label under the canvas.
    Text* t = Label(s, {10000, 100});
    t->horizontalOverflow = HorizontalWrapMode::Overflow;
    const float w = t->textSize().x;
    engine.Destroy(t->gameObject());
    engine.FlushDestroyed();
    return w;
  }
  // Runs one fixed step and returns the picture, one 32-bit value per pixel, with blue in the low
  // byte and red in bits 16 to 23.
  std::vector<uint32_t> Frame() {
    engine.Frame(kFixedStep);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(rs.ReadPixels(px, w, h));
    return px;
  }

  // The render system holds a reference to the engine, so the engine must be declared first: it is
  // then built before it and destroyed after it.
  Engine engine;
  RenderSystem rs{engine};
  SceneObject* root = nullptr;
};

// Splits at spaces and drops empty pieces. For "a  b" the second space gives j == i == 2, which
// adds nothing, and the last word ends at the string's size.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

TEST_F(UiTextTest, WrapsAtSpacesToTheWidth) {
  const std::string s = "the quick brown fox jumps over the lazy dog again and again";
  const std::vector<std::string> words = Words(s);
  for (float width : {160.0f, 240.0f, 390.0f}) {
    Text* t = Label(s, {width, 400});
    const auto& cs = t->characters();
    // Spaces take part in the layout but get no character entry, so the count is the text's length
    // less its spaces.
    ASSERT_EQ(cs.size(), s.size() - std::count(s.begin(), s.end(), ' ')) << width;
    // Rebuild each line from its characters' places in the text: whole words, greedy.
    std::vector<std::string> lines(static_cast<size_t>(t->lineCount()));
    int lastIndex = -1, lastLine = 0;
    for (const TextCharacter& c : cs) {
      ASSERT_GE(c.line, lastLine);
      std::string& line = lines[static_cast<size_t>(c.line)];
      // A jump in index means a space was skipped between two characters of the same line. At the
      // start of a line the gap is the space where it broke, so none is added.
      if (!line.empty() && c.index != lastIndex + 1) line += ' ';
      line += static_cast<char>(c.codepoint);
      lastIndex = c.index;
      lastLine = c.line;
      // Inside the rectangle (a glyph's cell may overhang a little, like the j's tail).
      EXPECT_GE(c.corners[0].x, -width / 2 - 6) << width;
      EXPECT_LE(c.corners[2].x, width / 2 + 6) << width;
    }
    std::vector<std::string> rebuilt;
    for (const auto& l : lines)
      for (const auto& w : Words(l)) rebuilt.push_back(w);
    EXPECT_EQ(rebuilt, words) << width;  // no word was split
    // Greedy wrapping has two sides: the line itself fits, and the line with the next line's first
    // word would not. The last line has no next word and is left out.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_LE(Width(lines[i]), width + 0.5f) << lines[i];
      const std::string next = Words(lines[i + 1]).front();
      EXPECT_GT(Width(lines[i] + " " + next), width) << lines[i] << " | " << next;
    }
    // Lines are one line height apart.
    const float lineHeight = cs.front().corners[1].y - cs.back().corners[1].y;
    EXPECT_GT(lineHeight, 0);
    // The difference above runs from the top of the first line to the top of the last, which is
    // lineCount - 1 steps; the block's full height is shared by lineCount lines. The text must
    // therefore wrap to at least two lines, or this divides by zero.
    EXPECT_NEAR(lineHeight / static_cast<float>(t->lineCount() - 1),
                t->textSize().y / static_cast<float>(t->lineCount()), 6)
        << width;
  }
}

TEST_F(UiTextTest, LineBreaksOverflowAndLongWords) {
  Text* t = Label("one\ntwo three", {1000, 100});
  EXPECT_EQ(t->lineCount(), 2);
  t->text = "one two three four five six";
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  t->rectTransform()->sizeDelta.x = 50;
  EXPECT_EQ(t->lineCount(), 1);
  EXPECT_GT(t->textSize().x, 300);
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  t->text = "abcdefghijklmnopqrstuvwxyz";
  EXPECT_GE(t->lineCount(), 3);  // a word longer than the line breaks inside it
  // Half of the 50 wide rectangle is 25; the other 2 units allow for a glyph's overhang.
  for (const TextCharacter& c : t->characters()) EXPECT_LE(c.corners[2].x, 27);
  // Truncated: only what fits the rectangle's height.
  t->text = "one\ntwo\nthree\nfour";
  t->verticalOverflow = VerticalWrapMode::Truncate;
  t->rectTransform()->sizeDelta.y = 100;
  // The text has at least four lines, but a height of 100 at font size 40 holds two. lineCount
  // tells the lines kept, not those the text would need.
  EXPECT_EQ(t->lineCount(), 2);
  t->text = "";
  EXPECT_EQ(t->lineCount(), 0);
  EXPECT_TRUE(t->characters().empty());
}

TEST_F(UiTextTest, CharacterGeometryFollowsAlignmentAndCodePoints) {
  Text* t = Label("Привет ★ мир", {390, 100}, 30);
  const auto& cs = t->characters();
  // Six letters, the star and three letters; the two spaces are not counted.
  ASSERT_EQ(cs.size(), 10u);
  EXPECT_EQ(cs[0].codepoint, 0x41fu);
  EXPECT_EQ(cs[6].codepoint, 0x2605u);  // from the fallback font
  // The index counts code points, spaces included: six letters and a space come before the star,
  // so it is 7. In UTF-8 bytes it would be 13, since each Cyrillic letter takes two.
  EXPECT_EQ(cs[6].index, 7);
  EXPECT_EQ(cs[7].index, 9);
  EXPECT_GT(cs[6].corners[2].x - cs[6].corners[1].x, 10);
  for (size_t i = 1; i < cs.size(); ++i) EXPECT_GT(cs[i].center().x, cs[i - 1].center().x);
  // Upper left: the first cell's top-left corner is the rectangle's.
  EXPECT_NEAR(cs[0].corners[1].x, -195, 2);
  EXPECT_NEAR(cs[0].corners[1].y, 50, 0.01f);
  // Centred both ways: the line sits symmetrically in the rectangle.
  t->alignment = TextAnchor::MiddleCenter;
  const auto& mid = t->characters();
  // With the origin at the rectangle's centre, the left and right ends of a centred line are
  // opposite numbers and add up to about 0. The same holds for the top and bottom edges below.
  const float left = mid.front().corners[0].x, right = mid.back().corners[2].x;
  EXPECT_NEAR(left + right, 0, 4);
  EXPECT_NEAR(mid.front().corners[0].y + mid.front().corners[1].y, 0, 2);
  t->alignment = TextAnchor::LowerRight;
  EXPECT_NEAR(t->characters().back().corners[2].x, 195, 4);
}

TEST_F(UiTextTest, CharacterByCharacterDrawsLikeTheWholeLabel) {
  Text* t = Label("Wavy Тест Ω ★ jay", {380, 120}, 44);
  t->color = {0.1f, 0.2f, 0.6f, 1};
  t->alignment = TextAnchor::MiddleCenter;
  const std::vector<uint32_t> whole = Frame();
  t->ModifyCharacters();  // unchanged, but drawn glyph by glyph from now on
  ASSERT_TRUE(t->charactersModified());
  const std::vector<uint32_t> pieces = Frame();
  ASSERT_EQ(whole.size(), pieces.size());
  int inked = 0, differ = 0, worst = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    // Only blue is compared, the strongest channel of the label's colour. Separately drawn glyphs
    // may blend a little differently at their edges, so a pixel counts as different above 24
    // levels, and such pixels may be at most 1% of the inked ones: 20 for 2000.
    const int a = static_cast<int>(whole[i] & 0xff), b = static_cast<int>(pieces[i] & 0xff);
    inked += a > 20;
    differ += std::abs(a - b) > 24;
    worst = std::max(worst, std::abs(a - b));
  }
  EXPECT_GT(inked, 1000);
  EXPECT_LE(differ, inked / 100) << "worst " << worst;

  // One character recoloured and moved: only its place changes.
  t->SetCharacterColor(0, {1, 0, 0, 1});
  Vec2 moved[4];
  for (int k = 0; k < 4; ++k) moved[k] = t->characters()[0].corners[k] + Vec2{0, 40};
  t->SetCharacterCorners(0, moved);
  const std::vector<uint32_t> changed = Frame();
  const TextCharacter first = t->characters()[0];
  int red = 0;
  for (size_t i = 0; i < changed.size(); ++i) {
    const int r = static_cast<int>((changed[i] >> 16) & 0xff),
              b = static_cast<int>(changed[i] & 0xff);
    // The label's own colour has red near 25 and blue near 153, and 25 is not above 316, so it
    // does not count. The recoloured character, with red 255 and blue 0, does. Greys fail too, as
    // their red equals their blue.
    red += r > 2 * b + 10;
  }
  EXPECT_GT(red, 50);
  // layoutCharacters keeps the places the layout gave, while characters returns the edited ones,
  // so the two differ by exactly the 40 units added.
  EXPECT_NEAR(first.corners[0].y, t->layoutCharacters()[0].corners[0].y + 40, 0.01f);
  // A new text drops the changes.
  t->text = "Calm";
  // Reading the characters first makes sure the new text is laid out before the flag is checked.
  EXPECT_FALSE(t->characters().empty());
  EXPECT_FALSE(t->charactersModified());
  t->ModifyCharacters();
  t->ResetCharacters();
  EXPECT_FALSE(t->charactersModified());
}

TEST_F(UiTextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = Label("A rather long sentence that has to fit in a small box", {200, 90});
  t->bestFit = true;
  t->minSize = 8;
  t->maxSize = 60;
  const float size = t->appliedFontSize();
  EXPECT_LT(size, 60);
  EXPECT_GE(size, 8);
  EXPECT_LE(t->textSize().y, 90.5f);
  // The cast drops a fraction, so an applied size of 20 or 20.5 gives 22 here. fontSize takes
  // effect once bestFit is off.
  t->fontSize = static_cast<int>(size) + 2;  // one size up no longer fits
  t->bestFit = false;
  EXPECT_GT(t->textSize().y, 90);
  t->bestFit = true;
  t->text = "Hi";
  // A short text would fit at a larger size too, so maxSize is what stops it.
  EXPECT_FLOAT_EQ(t->appliedFontSize(), 60);
}

TEST_F(UiTextTest, PreferredSizeDrivesAFitter) {
  // The label starts far too small on purpose: the preferred width must come from the unwrapped
  // text, not from the 10 units it has now.
  Text* t = Label("Hello there", {10, 10});
  auto* fit = t->gameObject()->AddComponent<ContentSizeFitter>();
  fit->horizontalFit = fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  root->GetComponent<Canvas>()->UpdateLayout();
  const Rect r = t->rectTransform()->rect();
  EXPECT_NEAR(r.width, Width("Hello there"), 0.01f);
  EXPECT_EQ(t->lineCount(), 1);
  EXPECT_NEAR(r.height, t->textSize().y, 0.01f);
}

TEST_F(UiTextTest, FontNamesResolveThroughOneFunction) {
  EXPECT_EQ(ResolveFontFile(""), "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
  EXPECT_EQ(ResolveFontFile("DejaVuSans-Bold"),
            "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  EXPECT_EQ(ResolveFontFile("/fonts/x.ttf"), "/fonts/x.ttf");
  std::vector<std::string> asked;
  SetFontResolver([&](const std::string& name) {
    asked.push_back(name);
    return std::string("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  });
  Text* t = Label("Mapped", {300, 100});
  t->font = "Game";
  EXPECT_FALSE(t->characters().empty());
  // The resolver is shared by the whole process and captures a local vector by reference, so it
  // must be removed before this test returns. The checks above are EXPECTs, which do not return
  // early on failure.
  SetFontResolver({});
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Game"), asked.end());
  EXPECT_EQ(ResolveFontFile(""), "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
}

// SDL_ttf would read a folder as a font and wait for ever on a FIFO.
TEST_F(UiTextTest, AFontFileThatIsNoRegularFileIsMissing) {
  test::TempDataDir dir;
  for (test::Hostile kind : {test::Hostile::Folder, test::Hostile::Fifo, test::Hostile::Huge}) {
    SCOPED_TRACE(test::Name(kind));
    const std::string path = dir.File(std::string(test::Name(kind)) + ".ttf");
    ASSERT_TRUE(test::MakeHostile(kind, path));
    test::LogCapture log;
    Text* t = Label("Hello", {300, 100});
    t->font = path;
    EXPECT_TRUE(t->characters().empty());
    EXPECT_TRUE(t->fontMissing());
    // Both characters() and fontMissing() have been called by now, yet the error is logged once,
    // not once per call.
    EXPECT_EQ(log.Count("cannot open font '" + path + "'"), 1);
  }
}

}  // namespace
}  // namespace pr
