/*
 * Asks the processor for its raw CPUID answers and leaves the verdict to PopCountFromCpuid.
 */
#include "torvbase/platform/cpufeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace torvbase {

bool CpuHasPopCount() {
#if defined(__x86_64__) || defined(__i386__)
    const unsigned highest = __get_cpuid_max(0, nullptr);
    // The highest leaf is 0 where CPUID is missing, so that ends here too.
    if (highest < 3) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return PopCountFromCpuid(highest, ecx);
#else
    return false;
#endif
}

}  // namespace torvbase
