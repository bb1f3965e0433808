// Counts heap allocations made through operator new in the benchmark process, so benchmarks can
// report allocations per frame. Linked into every benchmark executable.
#pragma once

#include <cstdint>

namespace bench {
uint64_t allocationCount();
}  // namespace bench
