// Looks at the SVG art the way the game sees it, and cuts the picture library into halves.
//
//   art_preview sheet OUT.png CELL FILE...   every file rasterised into a CELL-pixel square,
//                                            on one light contact sheet, labelled when a font
//                                            is found
//   art_preview pairs OUT.png CELL DIR       every whole picture in DIR beside its two halves,
//                                            apart and joined, to check that they line up
//   art_preview halves DIR                   writes <name>_left.svg and <name>_right.svg for
//                                            every whole picture <name>.svg in DIR
//
// Build on its own (it is not part of the game), from the top of the tree:
//   c++ -std=c++20 -O2 tools/art_preview/art_preview.cpp -o /tmp/art_preview
//       $(pkg-config --cflags --libs SDL2_image SDL2_ttf)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kInk = "#2B2440";
// Outline width of the picture library, in its 400-unit viewBox.
constexpr int kOutline = 12;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Rasterises `bytes` to fit a box of `w` x `h` pixels, keeping its aspect.
SDL_Surface* Rasterise(const std::string& bytes, int w, int h) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* natural = IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  if (!natural) return nullptr;
  const bool wide = natural->w * h > natural->h * w;
  SDL_FreeSurface(natural);
  rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* s = wide ? IMG_LoadSizedSVG_RW(rw, w, 0) : IMG_LoadSizedSVG_RW(rw, 0, h);
  SDL_RWclose(rw);
  if (!s) return nullptr;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return argb;
}

int Sheet(const std::string& out, int cell, const std::vector<std::string>& files) {
  TTF_Font* font = nullptr;
  if (TTF_Init() == 0) font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13);
  const int pad = 12, label = font ? 18 : 0;
  const int n = static_cast<int>(files.size());
  const int cols = std::max(1, std::min(n, static_cast<int>(std::ceil(std::sqrt(n * 1.4)))));
  const int rows = (n + cols - 1) / cols;
  const int cw = cell + pad, ch = cell + pad + label;
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, cols * cw + pad, rows * ch + pad, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 0xf4, 0xf1, 0xe8));
  for (int i = 0; i < n; ++i) {
    const int x = pad + (i % cols) * cw, y = pad + (i / cols) * ch;
    SDL_Rect box{x, y, cell, cell};
    SDL_FillRect(sheet, &box, SDL_MapRGB(sheet->format, 0xfc, 0xfb, 0xf7));
    SDL_Surface* art = Rasterise(ReadFile(files[i]), cell, cell);
    if (!art) {
      std::fprintf(stderr, "cannot rasterise %s: %s\n", files[i].c_str(), SDL_GetError());
      SDL_FillRect(sheet, &box, SDL_MapRGB(sheet->format, 0xff, 0x00, 0xff));
    } else {
      SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
      SDL_Rect at{x + (cell - art->w) / 2, y + (cell - art->h) / 2, art->w, art->h};
      SDL_BlitSurface(art, nullptr, sheet, &at);
      SDL_FreeSurface(art);
    }
    if (font) {
      SDL_Surface* text = TTF_RenderUTF8_Blended(font, fs::path(files[i]).stem().string().c_str(),
                                                 SDL_Color{0x40, 0x3a, 0x50, 0xff});
      if (text) {
        SDL_Rect at{x, y + cell + 2, text->w, text->h};
        SDL_BlitSurface(text, nullptr, sheet, &at);
        SDL_FreeSurface(text);
      }
    }
  }
  const int rc = IMG_SavePNG(sheet, out.c_str());
  SDL_FreeSurface(sheet);
  if (font) TTF_CloseFont(font);
  std::printf("%s: %d pieces, %dx%d cells\n", out.c_str(), n, cols, rows);
  return rc == 0 ? 0 : 1;
}

// Each row: the whole picture, its halves a little apart, and its halves joined.
int Pairs(const std::string& out, int cell, const fs::path& dir) {
  std::vector<fs::path> wholes;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() == ".svg" && !stem.ends_with("_left") && !stem.ends_with("_right"))
      wholes.push_back(entry.path());
  }
  std::sort(wholes.begin(), wholes.end());
  const int pad = 12, gap = cell / 10, n = static_cast<int>(wholes.size());
  const int rowW = 3 * cell + gap + 4 * pad, perRow = 2;
  const int rows = (n + perRow - 1) / perRow;
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(
      0, perRow * rowW + pad, rows * (cell + pad) + pad, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 0xf4, 0xf1, 0xe8));
  auto put = [&](const fs::path& file, int x, int y, int w) {
    SDL_Rect box{x, y, w, cell};
    SDL_FillRect(sheet, &box, SDL_MapRGB(sheet->format, 0xfc, 0xfb, 0xf7));
    SDL_Surface* art = Rasterise(ReadFile(file), w, cell);
    if (!art) {
      std::fprintf(stderr, "cannot rasterise %s\n", file.c_str());
      return;
    }
    SDL_SetSurfaceBlendMode(art, SDL_BLENDMODE_BLEND);
    SDL_Rect at{x, y, art->w, art->h};
    SDL_BlitSurface(art, nullptr, sheet, &at);
    SDL_FreeSurface(art);
  };
  for (int i = 0; i < n; ++i) {
    const int x = pad + (i % perRow) * rowW, y = pad + (i / perRow) * (cell + pad);
    const fs::path& whole = wholes[i];
    const fs::path l = dir / (whole.stem().string() + "_left.svg");
    const fs::path r = dir / (whole.stem().string() + "_right.svg");
    put(whole, x, y, cell);
    put(l, x + cell + pad, y, cell / 2);
    put(r, x + cell + pad + cell / 2 + gap, y, cell / 2);
    put(l, x + 2 * cell + gap + 2 * pad, y, cell / 2);
    put(r, x + 2 * cell + gap + 2 * pad + cell / 2, y, cell / 2);
  }
  const int rc = IMG_SavePNG(sheet, out.c_str());
  SDL_FreeSurface(sheet);
  std::printf("%s: %d pictures\n", out.c_str(), n);
  return rc == 0 ? 0 : 1;
}

// The document's drawing: everything between the root tag and its end.
bool Body(const std::string& svg, std::string& body) {
  const size_t open = svg.find("<svg");
  const size_t start = open == std::string::npos ? open : svg.find('>', open);
  const size_t end = svg.rfind("</svg>");
  if (start == std::string::npos || end == std::string::npos || end < start) return false;
  body = svg.substr(start + 1, end - start - 1);
  return true;
}

// Rows where the picture is solid across the whole cut band of one half, as [begin, end) runs
// in viewBox units. The band never covers a pixel the picture leaves clear, so it cannot poke
// out of a pointed tip or a narrow neck.
using Runs = std::vector<std::pair<int, int>>;
bool CutRuns(const std::string& svg, Runs& left, Runs& right) {
  SDL_Surface* s = Rasterise(svg, 400, 400);
  if (!s || s->w != 400 || s->h != 400) {
    if (s) SDL_FreeSurface(s);
    return false;
  }
  auto solid = [&](int x0, int x1, int y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = x0; x < x1; ++x)
      if ((row[x] >> 24) < 250) return false;
    return true;
  };
  auto scan = [&](int x0, int x1) {
    Runs runs;
    int begin = -1;
    for (int y = 0; y <= s->h; ++y) {
      const bool on = y < s->h && solid(x0, x1, y);
      if (on && begin < 0) begin = y;
      if (!on && begin >= 0) {
        if (y - begin >= 3) runs.emplace_back(begin, y);
        begin = -1;
      }
    }
    return runs;
  };
  left = scan(200 - kOutline, 200);
  right = scan(200, 200 + kOutline);
  SDL_FreeSurface(s);
  return !left.empty() && !right.empty();
}

std::string Half(const std::string& name, const std::string& body, const Runs& runs, bool left) {
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"400\" "
         "viewBox=\"0 0 200 400\">\n"
      << "<!-- The " << (left ? "left" : "right") << " half of " << name
      << ".svg, cut by tools/art_preview: edit the whole picture and cut again. -->\n"
      << "<g transform=\"translate(" << (left ? 0 : -200) << " 0)\">" << body << "</g>\n";
  // The outline along the cut, as wide as the picture's own.
  for (const auto& [b, e] : runs)
    out << "<rect x=\"" << (left ? 200 - kOutline : 0) << "\" y=\"" << b << "\" width=\""
        << kOutline << "\" height=\"" << e - b << "\" fill=\"" << kInk << "\"/>\n";
  out << "</svg>\n";
  return out.str();
}

int Halves(const fs::path& dir) {
  int failures = 0;
  std::vector<fs::path> wholes;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".svg") continue;
    if (stem.size() > 5 && (stem.ends_with("_left") || stem.ends_with("_right"))) continue;
    wholes.push_back(entry.path());
  }
  std::sort(wholes.begin(), wholes.end());
  for (const auto& path : wholes) {
    const std::string svg = ReadFile(path), name = path.stem().string();
    std::string body;
    Runs left, right;
    if (!Body(svg, body) || !CutRuns(svg, left, right)) {
      std::fprintf(stderr, "%s: cannot cut\n", path.c_str());
      ++failures;
      continue;
    }
    WriteFile(dir / (name + "_left.svg"), Half(name, body, left, true));
    WriteFile(dir / (name + "_right.svg"), Half(name, body, right, false));
    std::printf("%s: cut along", name.c_str());
    for (const auto& [b, e] : left) std::printf(" %d-%d", b, e);
    std::printf("\n");
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sheet" && argc >= 5)
    return Sheet(argv[2], std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
  if (mode == "pairs" && argc == 5) return Pairs(argv[2], std::atoi(argv[3]), argv[4]);
  if (mode == "halves" && argc == 3) return Halves(argv[2]);
  std::fprintf(stderr,
               "usage: art_preview sheet OUT.png CELL FILE...\n"
               "       art_preview pairs OUT.png CELL PICTURE_DIR\n"
               "       art_preview halves PICTURE_DIR\n");
  return 2;
}
