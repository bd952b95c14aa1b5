#pragma once
// Wall-clock seconds for the benchmarks' figures.
#include <chrono>

namespace wdx::bench {

using Clock = std::chrono::steady_clock;

// Seconds from t0 to now.
inline double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace wdx::bench
