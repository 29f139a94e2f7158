// RandomState and NextRandom: the program's one xorshift128+ generator.
#pragma once

#include <cstdint>

namespace torvbase {

struct clsRandomState {
    std::uint64_t s0 = 0;
    std::uint64_t s1 = 0;
    // Seeded from the calendar time and the runtime's random number.
    clsRandomState();
};

// The global generator state (built at start-up, see globals.cpp). Step it
// only through NextRandom, which keeps steps of several threads apart.
extern clsRandomState RandomState;

// One step of the generator (shifts 23, 17, 26).
std::uint64_t NextRandom();

// s0 := the calendar time in seconds (low 32 bits), s1 := s0 + rand().
void SeedRandomState();

// Sets the state, e.g. to replay a sequence.
void SetRandomState(std::uint64_t s0, std::uint64_t s1);

}  // namespace torvbase
