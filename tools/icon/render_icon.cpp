// Renders SVG art to square PNG icons at build time, the way the game rasterises its art.
//
//   playroom_icon IN.svg OUT.png SIZE [PADDING [BACKGROUND]]
//
// PADDING (a fraction of SIZE, default 0) shrinks the art into the middle of the square, for
// icons whose platform masks the edges; BACKGROUND (RRGGBB) fills the square behind it, which is
// otherwise transparent.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/png_write.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) {
    std::fprintf(stderr, "usage: playroom_icon IN.svg OUT.png SIZE [PADDING [BACKGROUND]]\n");
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  const int size = std::atoi(argv[3]);
  const double padding = argc >= 5 ? std::atof(argv[4]) : 0.0;
  const unsigned long background = argc == 6 ? 0xFF000000ul | std::strtoul(argv[5], nullptr, 16) : 0;
  if (size < 1 || size > 4096 || padding < 0 || padding >= 0.5) {
    std::fprintf(stderr, "playroom_icon: size 1..4096 and padding 0..0.5 please\n");
    return 2;
  }
  std::ifstream file(in, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string svg = bytes.str();
  if (!file || svg.empty()) {
    std::fprintf(stderr, "playroom_icon: cannot read %s\n", in.c_str());
    return 1;
  }
  const int inner = static_cast<int>(size * (1 - 2 * padding) + 0.5);
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* art = rw ? IMG_LoadSizedSVG_RW(rw, inner, inner) : nullptr;
  if (rw) SDL_RWclose(rw);
  if (!art) {
    std::fprintf(stderr, "playroom_icon: cannot rasterise %s: %s\n", in.c_str(), SDL_GetError());
    return 1;
  }
  SDL_Surface* square = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(art, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(art);
  if (!square || !argb) {
    std::fprintf(stderr, "playroom_icon: out of memory\n");
    return 1;
  }
  SDL_FillRect(square, nullptr, static_cast<Uint32>(background));
  SDL_SetSurfaceBlendMode(argb, background ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_Rect at{(size - argb->w) / 2, (size - argb->h) / 2, argb->w, argb->h};
  SDL_BlitSurface(argb, nullptr, square, &at);
  SDL_FreeSurface(argb);
  std::string why;
  const bool saved = pr::SavePngChecked(square, out, why);
  SDL_FreeSurface(square);
  if (!saved) {
    std::fprintf(stderr, "playroom_icon: cannot write %s: %s\n", out.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
