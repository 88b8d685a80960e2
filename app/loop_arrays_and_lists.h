#pragma once
// Cyclic indexing into lists: -1 is the last element, count is the first again.
#include <stdexcept>
#include <vector>

namespace pr {

struct LoopArraysAndLists {
  // i wrapped into [0, count); an empty list returns i unchanged.
  template <class T>
  static int LoopID(const std::vector<T>& list, int i) {
    const int count = static_cast<int>(list.size());
    if (count == 0) return i;
    const int r = i % count;
    return r < 0 ? r + count : r;
  }

  // The element at LoopID; an empty list has none and throws std::out_of_range.
  template <class T>
  static const T& Loop(const std::vector<T>& list, int i) {
    if (list.empty()) throw std::out_of_range("Loop on an empty list");
    return list[static_cast<size_t>(LoopID(list, i))];
  }
};

}  // namespace pr
