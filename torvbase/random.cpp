/*
 * Every function here takes the same mutex, so seeding, setting and stepping of the two state
 * words never interleave.
 */
#include "torvbase/random.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace torvbase {

namespace {

// A function-local static is built on first use, so it is ready even when a clsRandomState is
// constructed during static initialisation.
std::mutex& RandomMutex() {
    static std::mutex m;
    return m;
}

// The caller holds RandomMutex, which must not be locked twice.
void SeedLocked(clsRandomState& state) {
    state.s0 = static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::time(nullptr)));
    state.s1 = state.s0 + static_cast<std::uint64_t>(std::rand());
}

}  // namespace

clsRandomState::clsRandomState() {
    std::lock_guard<std::mutex> lock(RandomMutex());
    SeedLocked(*this);
}

std::uint64_t NextRandom() {
    std::lock_guard<std::mutex> lock(RandomMutex());
    std::uint64_t x = RandomState.s0;
    const std::uint64_t y = RandomState.s1;
    RandomState.s0 = y;
    x ^= x << 23;
    // From s0 = 1 and s1 = 2, x is 8388609 here, s1 becomes 8388675 and the result is 8388677.
    RandomState.s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
    return RandomState.s1 + y;
}

void SeedRandomState() {
    std::lock_guard<std::mutex> lock(RandomMutex());
    SeedLocked(RandomState);
}

// If both words are zero, NextRandom returns 0 until the state is set or seeded again.
void SetRandomState(std::uint64_t s0, std::uint64_t s1) {
    std::lock_guard<std::mutex> lock(RandomMutex());
    RandomState.s0 = s0;
    RandomState.s1 = s1;
}

}  // namespace torvbase
