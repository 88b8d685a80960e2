/*
 * Walks the chunk list of a WAV held in memory and accepts it on reaching a sample chunk that fits
 * and follows a format chunk. Nothing is decoded, and chunks after the sample data are not looked
 * at. The first check that fails writes its reason and ends the walk.
 */
#include "platform/audio/wav_check.h"

#include <cstring>

namespace pr {
namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string ChunkName(const uint8_t* p) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(p[i]);
    name += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return name;
}

}  // namespace

bool CheckWavBytes(std::span<const uint8_t> bytes, std::string& why) {
  const size_t size = bytes.size();
  const uint8_t* p = bytes.data();
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) {
    why = "not a RIFF/WAVE file";
    return false;
  }
  // The RIFF size leaves out its own 8-byte header, so a 44-byte file declares 36. The sum is
  // 64-bit because a declared size near 4 GiB would wrap in 32 bits.
  const uint64_t riffEnd = uint64_t{8} + U32(p + 4);
  if (riffEnd > size) {
    why = "the header declares " + std::to_string(riffEnd) + " bytes, the file has " +
          std::to_string(size) + ": it is cut short";
    return false;
  }
  bool format = false;
  for (uint64_t at = 12; at + 8 <= riffEnd;) {
    const uint8_t* chunk = p + at;
    const uint64_t length = U32(chunk + 4);
    const std::string name = ChunkName(chunk);
    if (at + 8 + length > riffEnd) {
      why = "the \"" + name + "\" chunk declares " + std::to_string(length) + " bytes, only " +
            std::to_string(riffEnd - at - 8) + " follow: the file is cut short";
      return false;
    }
    if (name == "fmt ") {
      if (length < 16) {
        why = "the format chunk is too short";
        return false;
      }
      format = true;
    } else if (name == "data") {
      if (!format) {
        why = "the sample data comes before the format";
        return false;
      }
      return true;
    }
    // A length of 5 moves on by 14: 8 of header, 5 of data and 1 of padding.
    at += 8 + length + (length & 1);  // chunks are padded to an even length
  }
  why = format ? "no sample data" : "no format chunk";
  return false;
}

}  // namespace pr
