// How a cost grows with its input, measured in one run: the shortest of a
// few runs at sizes n, 2n and 4n, the runs of the three sizes taking turns
// so that a burst of other work on the machine weighs on all of them alike.
// The result is the growth per doubling over the two doublings (the square
// root of t(4n) / t(n)): a linear cost gives about 2 (a little more once the
// data outgrow the processor's caches), a quadratic one about 4.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace scaling {

// run(size) returns the seconds its measured part took (set-up excluded).
template <class Run>
double DoublingRatio(uint32_t size, int reps, Run&& run) {
    double t[3] = {1e30, 1e30, 1e30};
    for (int i = 0; i < reps; ++i)
        for (int k = 0; k < 3; ++k) t[k] = std::min(t[k], run(size << k));
    return std::sqrt(t[2] / std::max(t[0], 1e-9));
}

// Seconds since construction.
struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

}  // namespace scaling
