// Values that repeat in a fixed pseudo-random order, shared by the benchmarks
// that build the same kind of table data.
#pragma once

namespace bench {

inline unsigned Mix(unsigned i) {
    i ^= i >> 16;
    i *= 0x45d9f3bu;
    i ^= i >> 16;
    return i;
}

}  // namespace bench
