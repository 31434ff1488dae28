// How a cost grows with its input, measured in one run: the shortest of a
// few runs at sizes n, 2n, 4n and 8n, the runs of the four sizes taking
// turns so that a burst of other work on the machine weighs on all of them
// alike. The result is the growth per doubling over the three doublings (the
// cube root of t(8n) / t(n)): a linear cost gives about 2, a quadratic one
// about 4. Three doublings spread the one step a linear cost takes when its
// data outgrow the processor's caches, which over two doublings of a loaded
// machine came close to 3.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace scaling {

// run(size) returns the seconds its measured part took (set-up excluded).
template <class Run>
double DoublingRatio(uint32_t size, int reps, Run&& run) {
    double t[4] = {1e30, 1e30, 1e30, 1e30};
    for (int i = 0; i < reps; ++i)
        for (int k = 0; k < 4; ++k) t[k] = std::min(t[k], run(size << k));
    return std::cbrt(t[3] / std::max(t[0], 1e-9));
}

// Processor seconds the process (all of its threads) spent since
// construction: other work on a loaded machine takes the processor away
// from a test, but does not add to these.
struct Stopwatch {
    double start = Now();
    double Seconds() const { return Now() - start; }
    static double Now() {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

}  // namespace scaling
