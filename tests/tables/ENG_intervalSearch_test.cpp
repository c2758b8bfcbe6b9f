// The interval search against a literal walk from node to node, on random axes with repeated
// values, from random start intervals.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tables/ENG_intervalSearch.h"

namespace {

// One node at a time from the start: down while t(i) >= v, then up while v > t(i+1).
std::int32_t walk(const std::vector<double>& t, double v, std::int32_t start)
{
    const auto n = static_cast<std::int32_t>(t.size());
    std::int32_t i = std::min(std::max(start, 1), n - 1);
    while (t[i - 1] >= v) --i;
    while (v > t[i]) ++i;
    return i;
}

TEST(IntervalSearch, SameIntervalAsTheNodeWalk)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<int> size(2, 70), step(0, 3);
    long checked = 0;
    for (int table = 0; table < 2000; ++table) {
        std::vector<double> t(static_cast<std::size_t>(size(random)));
        double value = 0.0;
        for (std::size_t k = 0; k < t.size(); ++k) {
            if (k == 0 || step(random) != 0) value += 1.0;  // repeats stay where step is 0
            t[k] = value;
        }
        if (t.back() == t.front()) continue;
        const auto n = static_cast<std::int32_t>(t.size());
        std::uniform_int_distribution<std::int32_t> start(-2, n + 2);
        std::uniform_real_distribution<double> where(t.front(), t.back());
        for (int k = 0; k < 50; ++k) {
            // Nodes themselves as often as points between them.
            double v = (k % 2 == 0) ? t[static_cast<std::size_t>(start(random) % n + n) % t.size()] : where(random);
            if (!(v > t.front())) v = t.back();
            const std::int32_t s = start(random);
            const std::int32_t found = eng::findInterval(v, n, s, [&](std::int32_t m) { return t[m - 1]; });
            ASSERT_EQ(found, walk(t, v, s)) << "n " << n << " start " << s << " v " << v;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50000);
}

}  // namespace
