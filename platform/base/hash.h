#pragma once
// Combining values into one 64-bit fingerprint (what a frame draws, what a cached picture
// was made from). Each step runs the splitmix64 finaliser, so small differences in any input
// (a pixel further on, a version one higher) spread over all bits and do not cancel out.
#include <cstdint>

namespace pr {

inline uint64_t HashMix(uint64_t h, uint64_t v) {
  uint64_t x = h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

}  // namespace pr
