// The table of interface roles by component address keeps every entry through growth and
// removals (removing from a run of colliding entries must not lose the ones after it).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

#include "platform/ui/canvas.h"

namespace pr {
namespace {

TEST(UiRolesTest, AddsAndRemovalsInAnyOrderKeepEveryOtherEntry) {
  // Addresses no component has (never dereferenced), close together as real ones are.
  auto address = [](uint32_t k) {
    return reinterpret_cast<const Component*>(uintptr_t{0x7f0000001000} + uintptr_t{k} * 48);
  };
  std::unordered_map<uint32_t, unsigned> want;
  std::mt19937 random(7);
  for (int step = 0; step < 40000; ++step) {
    const uint32_t k = random() % 3000;
    if (random() % 3 == 0) {
      ui_detail::RemoveRoles(address(k));
      want.erase(k);
    } else {
      const unsigned role = 1u << (random() % 8);
      ui_detail::AddRole(address(k), role);
      want[k] |= role;
    }
    if (step % 4000 == 0 || step == 39999)
      for (uint32_t j = 0; j < 3000; ++j) {
        const auto it = want.find(j);
        ASSERT_EQ(ui_detail::RolesOf(address(j)), it == want.end() ? 0u : it->second)
            << "entry " << j << " at step " << step;
      }
  }
  for (const auto& [k, roles] : want) ui_detail::RemoveRoles(address(k));
  EXPECT_EQ(ui_detail::RolesOf(address(1)), 0u);
  EXPECT_EQ(ui_detail::RolesOf(nullptr), 0u);
}

}  // namespace
}  // namespace pr
