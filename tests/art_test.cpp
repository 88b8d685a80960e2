// The SVG art under assets/art: every file rasterises with SDL_image's loader, keeps to the
// subset that loader reads, the sets the app asks for are complete, and each picture's halves
// line up with the whole picture.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pr {
namespace {

namespace fs = std::filesystem;

const fs::path kArt = fs::path(PLAYROOM_ASSET_DIR) / "art";
// The picture library's outline width, which is also the width of the outline along a cut.
constexpr int kOutline = 12;

// Lets unique_ptr release surfaces through SDL, which allocated them; a null pointer never reaches
// the deleter.
struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, FreeSurface>;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string rather than an error.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> ArtFiles() {
  std::vector<fs::path> files;
  // Iterating a missing directory would throw. An empty list lets the caller's count check report
  // the path instead.
  if (!fs::is_directory(kArt)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(kArt))
    if (entry.is_regular_file() && entry.path().extension() == ".svg")
      files.push_back(entry.path());
  // Directory order is unspecified, so sorting keeps the order of failures the same between runs.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Name(const fs::path& path) { return fs::relative(path, kArt).string(); }

// Rasterised `height` pixels high, the way the game loads art, as ARGB8888.
Surface Rasterise(const std::string& bytes, int height) {
  // The stream reads straight from the string without copying it, so bytes must stay alive until
  // the stream is closed.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  // A width of 0 makes the loader derive it from the picture's proportions: a 200 by 400 box at
  // height 400 comes out 200 wide. The call leaves the stream open, so it is closed here whether
  // or not loading worked.
  Surface raw(IMG_LoadSizedSVG_RW(rw, 0, height));
  SDL_RWclose(rw);
  if (!raw) return nullptr;
  return Surface(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

uint32_t Pixel(const SDL_Surface* s, int x, int y) {
  // The pitch is in bytes and may be larger than four times the width, so the row is found in
  // bytes and only then indexed by pixel. Nothing checks the range: x and y must lie inside the
  // surface.
  const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x];
}

int OpaquePixels(const SDL_Surface* s) {
  int n = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) n += (Pixel(s, x, y) >> 24) == 0xff;
  return n;
}

std::string WithoutComments(std::string svg) {
  for (size_t at = svg.find("<!--"); at != std::string::npos; at = svg.find("<!--", at)) {
    // The erased length includes the three characters of the end mark: in "a<!--x-->b" it is 6 + 3
    // - 1 = 8, which leaves "ab". A comment that is never closed takes the rest of the text with
    // it, which also ends the loop.
    const size_t end = svg.find("-->", at);
    svg.erase(at, end == std::string::npos ? std::string::npos : end + 3 - at);
  }
  return svg;
}

// Values of every `name="..."` attribute in the document.
std::vector<std::string> Attributes(const std::string& svg, const std::string& name) {
  std::vector<std::string> values;
  // The leading space keeps a search for "d" from matching the end of id="...". Only double-quoted
  // values directly after the equals sign are found.
  const std::string key = " " + name + "=\"";
  for (size_t at = svg.find(key); at != std::string::npos; at = svg.find(key, at + 1)) {
    const size_t begin = at + key.size(), end = svg.find('"', begin);
    if (end == std::string::npos) break;
    values.push_back(svg.substr(begin, end - begin));
  }
  return values;
}

std::string ViewBox(const std::string& svg) {
  const auto boxes = Attributes(svg, "viewBox");
  // A file without a viewBox gives an empty string, which fails the comparison with the expected
  // box.
  return boxes.empty() ? "" : boxes.front();
}

// Splits path data into commands and numbers the way a strict reader does: a sign or a second
// decimal point starts a new number, so "1040" stays one token.
std::vector<std::string> PathTokens(const std::string& d) {
  std::vector<std::string> tokens;
  std::string number;
  // Does nothing when no number is pending, so a run of separators adds no empty tokens.
  // BadArcFlags relies on that when it reads the first character of each token.
  auto flush = [&] {
    if (!number.empty()) tokens.push_back(number);
    number.clear();
  };
  for (size_t i = 0; i < d.size(); ++i) {
    const char ch = d[i];
    // A sign right after an e belongs to the exponent: "1e-5" stays one token, while "1-5" becomes
    // "1" and "-5".
    const bool exponent = !number.empty() && (number.back() == 'e' || number.back() == 'E');
    if (std::isdigit(static_cast<unsigned char>(ch)) || ((ch == '-' || ch == '+') && exponent)) {
      number += ch;
    } else if (ch == '-' || ch == '+') {
      flush();
      number += ch;
    } else if (ch == '.') {
      // "-3.5.5" therefore splits into "-3.5" and ".5".
      if (number.find('.') != std::string::npos) flush();
      number += ch;
    } else if ((ch == 'e' || ch == 'E') && !number.empty()) {
      // This has to come before the letter branch, or the e in "1e5" would be taken for a command.
      number += ch;
    } else if (std::isalpha(static_cast<unsigned char>(ch))) {
      flush();
      tokens.emplace_back(1, ch);
    } else {
      flush();
    }
  }
  // The last number may have no separator after it.
  flush();
  return tokens;
}

// Arc flags written without separators ("0 1040 0") are read wrongly by the loader: each arc must
// be seven numbers with lone 0s and 1s for its flags.
std::vector<std::string> BadArcFlags(const std::string& d) {
  std::vector<std::string> bad;
  const auto tokens = PathTokens(d);
  auto isNumber = [](const std::string& t) {
    return !std::isalpha(static_cast<unsigned char>(t[0]));
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] != "A" && tokens[i] != "a") continue;
    size_t end = i + 1;
    while (end < tokens.size() && isNumber(tokens[end])) ++end;
    // One letter may carry several arcs in a row, so any multiple of seven is accepted except none
    // at all. "a20 20 0 1040 0" has five numbers, because "1040" swallowed both flags and an x.
    if ((end - i - 1) % 7 != 0 || end == i + 1)
      bad.push_back("(arc of " + std::to_string(end - i - 1) + " numbers)");
    // In each group of seven the flags are the fourth and fifth numbers. In "20 20 0 10 1 80 0"
    // the fourth is "10", which is reported. The bound keeps an incomplete last group from being
    // read past its end.
    for (size_t j = i + 1; j + 6 < end; j += 7)
      for (size_t flag : {j + 3, j + 4})
        if (tokens[flag] != "0" && tokens[flag] != "1") bad.push_back(tokens[flag]);
  }
  return bad;
}

TEST(ArtTest, EveryFileRasterisesAt256) {
  const auto files = ArtFiles();
  // Without a minimum count, a wrong path would give an empty list and the loop would pass without
  // testing anything.
  ASSERT_GT(files.size(), 50u) << "no art under " << kArt;
  for (const auto& path : files) {
    SCOPED_TRACE(Name(path));
    Surface s = Rasterise(Read(path), 256);
    // This must stop the test rather than just record a failure, as the lines after it dereference
    // the surface.
    ASSERT_NE(s, nullptr) << SDL_GetError();
    EXPECT_EQ(s->h, 256);
    EXPECT_GT(s->w, 0);
    EXPECT_GT(OpaquePixels(s.get()), 0);
  }
}

// The checks search the text rather than parse the XML. Element names are matched by their
// beginning, and " font-" catches every attribute that starts that way. Comments are removed first
// so that a word in one doesn't count as markup.
TEST(ArtTest, FilesKeepToTheLoadersSubset) {
  const std::vector<std::string> elements = {
      "<text",   "<tspan", "<filter", "<mask", "<clipPath", "<style",  "<pattern",
      "<marker", "<image", "<font",   "<use",  "<symbol",   "<script", "<foreignObject"};
  const std::vector<std::string> attributes = {
      " filter=", " mask=",       " clip-path=", " style=",
      " href=",   " xlink:href=", " font-",      " marker-"};
  for (const auto& path : ArtFiles()) {
    SCOPED_TRACE(Name(path));
    const std::string svg = WithoutComments(Read(path));
    for (const auto& e : elements) EXPECT_EQ(svg.find(e), std::string::npos) << e;
    for (const auto& a : attributes) EXPECT_EQ(svg.find(a), std::string::npos) << a;

    // Gradients in user-space units only; every url(#id) names something defined here.
    std::set<std::string> ids;
    // All ids are gathered before any reference is checked, so a shape may refer to a gradient
    // defined further down.
    for (const auto& id : Attributes(svg, "id")) ids.insert(id);
    for (const char* tag : {"<linearGradient", "<radialGradient"})
      for (size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1)) {
        // Cut at the end of the opening tag, so the units must be given on the gradient itself and
        // not on something after it.
        const std::string open = svg.substr(at, svg.find('>', at) - at);
        EXPECT_NE(open.find("gradientUnits=\"userSpaceOnUse\""), std::string::npos) << open;
      }
    for (size_t at = svg.find("url(#"); at != std::string::npos; at = svg.find("url(#", at + 1)) {
      // Skips the five characters of "url(#", so "url(#sky)" is looked up as "sky".
      const size_t begin = at + 5;
      EXPECT_TRUE(ids.count(svg.substr(begin, svg.find(')', begin) - begin))) << svg.substr(at, 20);
    }
    for (const auto& d : Attributes(svg, "d"))
      for (const auto& flag : BadArcFlags(d)) ADD_FAILURE() << "arc flag " << flag << " in " << d;
  }
}

TEST(ArtTest, PathTokensSplitArcFlagsStrictly) {
  EXPECT_TRUE(BadArcFlags("M150 40 a20 20 0 1 0 40 0").empty());
  // Commas count as separators, and "-3.5.5" supplies the last two of the second arc's seven
  // numbers.
  EXPECT_TRUE(BadArcFlags("M150 40 a20,20 0 1,0 40,0 A5 5 0 0 1 -3.5.5").empty());
  EXPECT_EQ(BadArcFlags("M150 40 a20 20 0 1040 0"), std::vector<std::string>{"(arc of 5 numbers)"});
  EXPECT_EQ(BadArcFlags("M0 0 A20 20 0 0 1 40 0 20 20 0 10 1 80 0"),
            std::vector<std::string>{"10"});
}

TEST(ArtTest, SetsAreCompleteWithTheirBoxes) {
  struct Piece {
    std::string file, viewBox;
  };
  std::vector<Piece> pieces = {
      {"splash/hand.svg", "0 0 256 320"},       {"splash/splash_bg.svg", "0 0 1920 1080"},
      {"ui/button_round.svg", "0 0 256 256"},   {"ui/button_back.svg", "0 0 256 256"},
      {"ui/button_restart.svg", "0 0 256 256"}, {"ui/button_play.svg", "0 0 256 256"},
      {"ui/button_options.svg", "0 0 256 256"}, {"ui/button_close.svg", "0 0 256 256"},
      {"ui/panel.svg", "0 0 512 384"},          {"ui/slider_track.svg", "0 0 512 64"},
      {"ui/slider_fill.svg", "0 0 512 64"},     {"ui/slider_knob.svg", "0 0 128 128"},
      {"ui/hand_pointer.svg", "0 0 256 256"},   {"ui/balloon.svg", "0 0 200 240"},
      {"ui/balloon_string.svg", "0 0 40 240"},  {"ui/button_rate.svg", "0 0 256 256"},
      {"ui/button_privacy.svg", "0 0 256 256"}, {"ui/speaker.svg", "0 0 128 128"},
      {"menu/menu_bg.svg", "0 0 1920 1080"},    {"menu/game_pairs.svg", "0 0 400 400"},
      {"menu/game_logic.svg", "0 0 400 400"},   {"menu/game_puzzle.svg", "0 0 400 400"},
      {"menu/game_memo.svg", "0 0 400 400"},    {"menu/game_tangram.svg", "0 0 400 400"},
      {"menu/game_runner.svg", "0 0 400 400"},  {"menu/game_harvest.svg", "0 0 400 400"},
      {"menu/game_driving.svg", "0 0 400 400"}, {"menu/game_snowman.svg", "0 0 400 400"},
      {"menu/game_maze.svg", "0 0 400 400"},    {"menu/game_hedgehog.svg", "0 0 400 400"},
      {"menu/game_halves.svg", "0 0 400 400"},  {"menu/game_bugs.svg", "0 0 400 400"},
      {"menu/game_hammer.svg", "0 0 400 400"},  {"menu/game_yacht.svg", "0 0 400 400"},
      {"menu/promo_colors.svg", "0 0 400 400"}, {"menu/promo_numbers.svg", "0 0 400 400"}};
  for (int i = 0; i < 7; ++i)
    pieces.push_back({"splash/letter_" + std::to_string(i) + ".svg", "0 0 200 240"});
  for (int i = 0; i < 10; ++i)
    pieces.push_back({"loader/iris_" + std::to_string(i) + ".svg", "0 0 512 512"});
  for (const auto& p : pieces) {
    SCOPED_TRACE(p.file);
    // Existence is asserted first because Read would turn a missing file into an empty string, and
    // the failure would then look like a wrong box.
    ASSERT_TRUE(fs::exists(kArt / p.file));
    EXPECT_EQ(ViewBox(Read(kArt / p.file)), p.viewBox);
  }

  int wholes = 0;
  for (const auto& entry : fs::directory_iterator(kArt / "pictures")) {
    const std::string stem = entry.path().stem().string();
    if (stem.ends_with("_left") || stem.ends_with("_right")) {
      // Cutting at the last underscore keeps names that contain one: "red_car_left" leads to
      // "red_car.svg".
      const std::string whole = stem.substr(0, stem.rfind('_')) + ".svg";
      EXPECT_TRUE(fs::exists(kArt / "pictures" / whole)) << stem << " has no whole picture";
      EXPECT_EQ(ViewBox(Read(entry.path())), "0 0 200 400") << stem;
      continue;
    }
    // Pairs are checked both ways: a half needs its whole above, and a whole needs both halves
    // below. The count keeps an empty folder from passing.
    ++wholes;
    SCOPED_TRACE(stem);
    EXPECT_EQ(ViewBox(Read(entry.path())), "0 0 400 400");
    EXPECT_TRUE(fs::exists(kArt / "pictures" / (stem + "_left.svg")));
    EXPECT_TRUE(fs::exists(kArt / "pictures" / (stem + "_right.svg")));
  }
  EXPECT_GE(wholes, 16);
}

// Side by side, the halves are the whole picture except for the outline along the cut; a half
// left behind when its picture changed shows up here.
TEST(ArtTest, HalvesLineUpWithTheWholePicture) {
  for (const auto& entry : fs::directory_iterator(kArt / "pictures")) {
    const std::string stem = entry.path().stem().string();
    if (stem.ends_with("_left") || stem.ends_with("_right")) continue;
    SCOPED_TRACE(stem);
    const fs::path dir = entry.path().parent_path();
    // At 400 pixels high, one pixel is one viewBox unit, so kOutline can be used directly as a
    // pixel count.
    Surface whole = Rasterise(Read(entry.path()), 400);
    Surface left = Rasterise(Read(dir / (stem + "_left.svg")), 400);
    Surface right = Rasterise(Read(dir / (stem + "_right.svg")), 400);
    ASSERT_TRUE(whole && left && right);
    // The sizes are asserted before the loops because Pixel does no range check and the loops use
    // fixed bounds.
    ASSERT_EQ(whole->w, 400);
    ASSERT_EQ(left->w, 200);
    ASSERT_EQ(right->w, 200);
    int differ = 0, cutInk = 0, cutRows = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 400; ++x) {
        const bool onLeft = x < 200;
        // Column 250 of the whole picture, for example, is column 50 of the right half.
        const int hx = onLeft ? x : x - 200;
        // Skips the outline and one more pixel for its softened edge on each side of the cut.
        // Columns 0 to 186 are compared with the left half and 213 to 399 with the right.
        if (onLeft ? x >= 200 - kOutline - 1 : x <= 200 + kOutline) continue;
        // Compared premultiplied: a clear pixel's colour means nothing.
        const uint32_t a = Pixel(whole.get(), x, y),
                       b = Pixel(onLeft ? left.get() : right.get(), hx, y);
        const int alphaA = static_cast<int>(a >> 24), alphaB = static_cast<int>(b >> 24);
        bool same = std::abs(alphaA - alphaB) <= 8;
        // Blue, green and red in turn, each multiplied by its alpha. For opaque pixels, a channel
        // difference of 8 gives 8 * 255 = 2040 and passes, while 9 gives 2295 and fails.
        for (int shift : {0, 8, 16})
          same = same && std::abs(static_cast<int>((a >> shift) & 0xff) * alphaA -
                                  static_cast<int>((b >> shift) & 0xff) * alphaB) <= 8 * 255;
        // Each differing pixel is counted, but only the first is reported, so a stale half doesn't
        // flood the log.
        if (!same && differ++ == 0) ADD_FAILURE() << "first difference at " << x << "," << y;
      }
      // Where the picture is solid across a half's cut band, that half shows dark outline there.
      auto solid = [&](int x0, int x1) {
        // Alpha from 250 up counts as solid, which tolerates slight rounding by the rasteriser.
        for (int x = x0; x < x1; ++x)
          if ((Pixel(whole.get(), x, y) >> 24) < 250) return false;
        return true;
      };
      auto ink = [](uint32_t p) {
        return ((p >> 16) & 0xff) < 0x50 && ((p >> 8) & 0xff) < 0x50 && (p & 0xff) < 0x60;
      };
      if (solid(200 - kOutline, 200)) {
        ++cutRows;
        // Samples the middle of the band: column 194 of the left half, and below, column 6 of the
        // right half in its own coordinates.
        cutInk += ink(Pixel(left.get(), 200 - kOutline / 2, y));
      }
      if (solid(200, 200 + kOutline)) {
        ++cutRows;
        cutInk += ink(Pixel(right.get(), kOutline / 2, y));
      }
    }
    EXPECT_EQ(differ, 0);
    // With no solid rows, the equality below would hold as 0 == 0 and prove nothing.
    EXPECT_GT(cutRows, 0);
    EXPECT_EQ(cutInk, cutRows);
  }
}

// The balloon is tinted by multiplying with a colour, so it must carry no colour of its own.
TEST(ArtTest, BalloonIsGreyForTinting) {
  Surface s = Rasterise(Read(kArt / "ui" / "balloon.svg"), 256);
  ASSERT_NE(s, nullptr);
  int light = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const uint32_t p = Pixel(s.get(), x, y);
      // Partly transparent pixels, such as those on softened edges, are left out so that only
      // solid paint is judged.
      if ((p >> 24) != 0xff) continue;
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      // Grey means the three channels are close together; a spread of up to 40 is allowed for a
      // slight cast.
      EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 40) << "at " << x << "," << y;
      light += std::min({r, g, b}) > 200;
      // Stops at the first coloured pixel instead of reporting thousands.
      if (HasFailure()) return;
    }
  // More than a quarter of the picture must be light, because multiplying can only darken: a dark
  // balloon would hide the tint.
  EXPECT_GT(light, s->w * s->h / 4);
}

}  // namespace
}  // namespace pr
