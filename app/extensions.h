#pragma once
// In-place shuffle used for every random order in the app: forward Fisher-Yates over the
// global random source (index i swaps with a uniform j in [i, count)).
#include <utility>
#include <vector>

#include "platform/base/random.h"

namespace pr {

struct Extensions {
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    const int count = static_cast<int>(list.size());
    for (int i = 0; i + 1 < count; ++i) {
      const int j = Random::Range(i, count);
      using std::swap;
      swap(list[i], list[j]);
    }
  }
};

}  // namespace pr
