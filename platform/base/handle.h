#pragma once
// Generational ids: index plus generation. Index 0 is reserved so that a zero id means none;
// a slot's generation moves on when its owner goes, so an old id looks up as none.
#include <cstdint>
#include <vector>

namespace pr {

template <class Tag>
struct Id {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsNone() const { return index == 0; }
  explicit operator bool() const { return index != 0; }
  bool operator==(const Id&) const = default;
};

template <class T>
class SlotTable {
 public:
  using IdType = Id<T>;

  IdType Add(T* item) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back({});
    }
    slots_[index].item = item;
    return {index, slots_[index].generation};
  }

  void Remove(IdType id) {
    if (!Valid(id)) return;
    Slot& s = slots_[id.index];
    s.item = nullptr;
    ++s.generation;
    free_.push_back(id.index);
  }

  T* Get(IdType id) const { return Valid(id) ? slots_[id.index].item : nullptr; }

  bool Valid(IdType id) const {
    return id.index != 0 && id.index < slots_.size() && slots_[id.index].generation == id.generation &&
           slots_[id.index].item != nullptr;
  }

  size_t LiveCount() const { return slots_.size() - 1 - free_.size(); }

 private:
  struct Slot {
    T* item = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_{1};  // slot 0 is never handed out
  std::vector<uint32_t> free_;
};

}  // namespace pr
