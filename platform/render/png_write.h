#pragma once
// PNG files written with every write checked: SDL_image writes through a buffered stream
// whose failure at close (a full disk) it does not report, so a cut file would pass as saved.
// The picture is encoded in memory and written with storage's checked write.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace pr {

// The surface as PNG bytes; false with the reason in `why`.
bool EncodePng(SDL_Surface* surface, std::vector<uint8_t>& out, std::string& why);

// Encodes and writes the file; false with the reason in `why`, and then no file claims to
// hold the picture.
bool SavePngChecked(SDL_Surface* surface, const std::string& path, std::string& why);

}  // namespace pr
