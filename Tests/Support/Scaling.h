// How a cost grows with its input, measured in one run: the shortest of a
// few runs at size n and at size 2n. A linear cost gives a ratio near 2, a
// quadratic one near 4; the shortest run is the one least disturbed by the
// sanitizers' bookkeeping and by other work on the machine.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>

namespace scaling {

// run(size) returns the seconds its measured part took (set-up excluded).
template <class Run>
double Shortest(uint32_t size, int reps, Run&& run) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i) best = std::min(best, run(size));
    return best;
}

template <class Run>
double DoublingRatio(uint32_t size, int reps, Run&& run) {
    const double small = Shortest(size, reps, run);
    const double large = Shortest(2 * size, reps, run);
    return large / std::max(small, 1e-9);
}

// Seconds since construction.
struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

}  // namespace scaling
