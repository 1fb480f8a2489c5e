// Which edges of the instrumented code an input reached.  The sanitizer
// build compiles the modules under test with -fsanitize-coverage=trace-pc;
// every basic block then reports itself here.  In a build without that flag
// the map stays empty and the driver mutates blindly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

constexpr std::size_t kCoverageSize = 1 << 16;

// Hit counts per edge since the last reset, saturated at 255.
extern std::uint8_t coverage_map[kCoverageSize];
void reset_coverage();

}  // namespace fuzz
