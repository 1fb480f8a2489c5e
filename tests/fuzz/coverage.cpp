// The callback of GCC's trace-pc instrumentation.  This file itself must be
// compiled without the instrumentation, or the callback would call itself.
#include "fuzz/coverage.h"

#include <cstring>

namespace fuzz {

std::uint8_t coverage_map[kCoverageSize];

namespace {
std::uintptr_t previous_pc;
}

void reset_coverage()
{
    std::memset(coverage_map, 0, sizeof coverage_map);
    previous_pc = 0;
}

}  // namespace fuzz

// An edge is the pair of the block just left and the block entered, folded
// into the map; the shift keeps A->B apart from B->A.
extern "C" void __sanitizer_cov_trace_pc()
{
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const std::size_t edge = (pc ^ (fuzz::previous_pc >> 1)) % fuzz::kCoverageSize;
    fuzz::previous_pc = pc;
    std::uint8_t& hits = fuzz::coverage_map[edge];
    if (hits != 255)
        ++hits;
}
