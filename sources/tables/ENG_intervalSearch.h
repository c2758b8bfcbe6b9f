#pragma once
// The interval of an axis that holds a point, searched from a cursor's last interval: the
// routines' walk from node to node gives the same interval on every non-decreasing axis, but
// this search costs about 2·log2(k) comparisons for a point k intervals away (one pair when
// the point stays in its interval), so far jumps on long axes stay cheap.
#include <algorithm>
#include <cstdint>

namespace eng {

// For t(1) < v <= t(n) (n >= 2, t non-decreasing, positions from 1): the i in [1, n-1] with
// t(i) < v <= t(i+1). The search starts at `start`, clamped to [1, n-1], and gallops away
// from it in doubling steps before it bisects.
template <class Node>
std::int32_t findInterval(double v, std::int32_t n, std::int32_t start, Node t)
{
    const std::int32_t i = std::min(std::max(start, 1), n - 1);
    std::int32_t lo = 0, hi = 0;  // the answer lies in [lo, hi]: t(lo) < v <= t(hi + 1)
    if (t(i) < v) {
        if (v <= t(i + 1)) return i;
        lo = i + 1;
        for (std::int32_t step = 1;; step *= 2) {
            hi = lo + step;
            if (hi >= n - 1) {
                hi = n - 1;
                break;
            }
            if (v <= t(hi + 1)) break;
            lo = hi + 1;
        }
    } else {
        hi = i - 1;
        for (std::int32_t step = 1;; step *= 2) {
            lo = hi - step;
            if (lo <= 1) {
                lo = 1;
                break;
            }
            if (t(lo) < v) break;
            hi = lo - 1;
        }
    }
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        if (t(mid) < v) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

}  // namespace eng
