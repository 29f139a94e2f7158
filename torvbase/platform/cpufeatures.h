#pragma once
// Processor feature tests.

namespace torvbase {

// True when the processor has the population-count instruction: the highest basic
// CPUID leaf must be at least 3 and bit 23 of ECX of leaf 1 must be set. Always
// false on processors without CPUID.
bool CpuHasPopCount();

// The decision of CpuHasPopCount from the raw CPUID answers, kept apart so that it
// can be checked for any processor.
constexpr bool PopCountFromCpuid(unsigned highestBasicLeaf, unsigned leaf1Ecx) {
    return highestBasicLeaf >= 3 && ((leaf1Ecx >> 23) & 1u) != 0;
}

}  // namespace torvbase
