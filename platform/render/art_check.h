#pragma once
// What an art file must be before a decoder sees it: a regular file of bounded size, and for
// SVG a whole, well-formed document with an svg root. The decoders accept cut or corrupted
// documents without a word (and rasterise what they got), so the checks are ours.
#include <cstddef>
#include <string>
#include <string_view>

namespace pr {

// A picture file larger than this is not art of ours.
constexpr size_t kMaxArtBytes = size_t{16} << 20;

// The file's bytes; false with the reason in `why` (missing, a folder, too large).
bool ReadArtFile(const std::string& path, std::string& bytes, std::string& why);

// True for a complete SVG document: no NUL byte, well-formed XML (so a cut file fails), and
// an <svg> root element. Otherwise false with the reason in `why`.
bool CheckSvgDocument(std::string_view bytes, std::string& why);

}  // namespace pr
