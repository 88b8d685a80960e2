#pragma once
// The one global uniform random source. The app never seeds it; `--seed N` does, for tests
// and replays. Integer ranges exclude the upper bound, float ranges include both ends.
#include <cstdint>

namespace pr {

class Random {
 public:
  static void Seed(uint64_t seed);
  static int Range(int minInclusive, int maxExclusive);  // returns min when max <= min
  static float Range(float minInclusive, float maxInclusive);
  static float Value();  // [0, 1]
  static uint32_t Next();
};

}  // namespace pr
