/*
 * Draws every number from one shared Mersenne Twister, which starts from the system's random
 * device on first use until Seed resets it.
 */
#include "platform/base/random.h"

#include <random>

namespace pr {
namespace {
std::mt19937& Engine() {
  static std::mt19937 engine{std::random_device{}()};
  return engine;
}
}  // namespace

void Random::Seed(uint64_t seed) {
  // Folds the upper half into the lower, as the engine uses only 32 bits of seed.
  Engine().seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
}

uint32_t Random::Next() { return Engine()(); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // This distribution includes both ends, so Range(0, 3) asks for 0 to 2.
  std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
  return dist(Engine());
}

float Random::Value() {
  return static_cast<float>(Engine()() / static_cast<double>(std::mt19937::max()));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace pr
