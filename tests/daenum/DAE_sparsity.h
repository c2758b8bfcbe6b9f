#pragma once
// The sparsity record of a problem as generated code carries it (Base64 of little-endian 32-bit
// integers: neq, nelg, neld, NCOLSG, ICOLSG (1-based), NCOLSD, ICOLSD), and the pattern of a
// problem's rates found by perturbing every unknown at a few points; shared by the tests and
// benchmarks of the sparse methods.
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/TKI_base64.h"

namespace daeproblems {

// Rows (equations) of a pattern, each the 0-based unknowns it depends on.
using Pattern = std::vector<std::set<int>>;

// The record of the pattern; D holds the diagonal of the first `dynamic` rows. nelg and neld
// receive the two counts.
inline std::string sparsityRecordText(const Pattern& rows, int dynamic, int* nelg, int* neld)
{
    std::vector<std::int32_t> ncolsg, icolsg, ncolsd, icolsd;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ncolsg.push_back(static_cast<std::int32_t>(rows[r].size()));
        for (int c : rows[r]) icolsg.push_back(c + 1);
        const bool diagonal = static_cast<int>(r) < dynamic && rows[r].count(static_cast<int>(r)) > 0;
        ncolsd.push_back(diagonal ? 1 : 0);
        if (diagonal) icolsd.push_back(static_cast<std::int32_t>(r) + 1);
    }
    std::vector<std::int32_t> all = {static_cast<std::int32_t>(rows.size()),
                                     static_cast<std::int32_t>(icolsg.size()),
                                     static_cast<std::int32_t>(icolsd.size())};
    for (const auto* list : {&ncolsg, &icolsg, &ncolsd, &icolsd}) all.insert(all.end(), list->begin(), list->end());
    std::string bytes;
    for (std::int32_t v : all)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFFu));
    *nelg = static_cast<int>(icolsg.size());
    *neld = static_cast<int>(icolsd.size());
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The unknowns each rate depends on: those whose change of 1e-3 (relative, 1e-3 at least) at
// any of three points (the start and two scaled copies, a little off zero) changes the rate;
// the diagonal always.
template <class Rates>
Pattern probedPattern(Rates rates, const std::vector<double>& start)
{
    const std::size_t n = start.size();
    Pattern rows(n);
    for (double scale : {1.0, 0.7, 1.3}) {
        std::vector<double> y(n), base(n), moved(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = start[i] * scale + 0.01 * (1.0 + static_cast<double>(i));
        rates(y.data(), base.data());
        for (std::size_t j = 0; j < n; ++j) {
            const double saved = y[j];
            y[j] += 1e-3 * (std::fabs(saved) + 1.0);
            rates(y.data(), moved.data());
            y[j] = saved;
            for (std::size_t i = 0; i < n; ++i)
                if (moved[i] != base[i]) rows[i].insert(static_cast<int>(j));
        }
    }
    for (std::size_t i = 0; i < n; ++i) rows[i].insert(static_cast<int>(i));
    return rows;
}

}  // namespace daeproblems
