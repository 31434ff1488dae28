// The back end's in-place quicksort: middle element as pivot, an explicit
// stack, the smaller part first, so that no input can exhaust the stack.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

template <class T, class Before>
void Dx9QuickSort(T* a, uint32_t n, Before before) {
    if (n < 2) return;
    struct Range {
        int32_t lo, hi;
    };
    std::vector<Range> stack;
    stack.push_back({0, int32_t(n) - 1});
    while (!stack.empty()) {
        Range r = stack.back();
        stack.pop_back();
        while (r.lo < r.hi) {
            const T pivot = a[(r.lo + r.hi) / 2];
            int32_t i = r.lo, j = r.hi;
            while (i <= j) {
                while (before(a[i], pivot)) ++i;
                while (before(pivot, a[j])) --j;
                if (i <= j) std::swap(a[i++], a[j--]);
            }
            if (j - r.lo < r.hi - i) {
                if (i < r.hi) stack.push_back({i, r.hi});
                r.hi = j;
            } else {
                if (r.lo < j) stack.push_back({r.lo, j});
                r.lo = i;
            }
        }
    }
}
