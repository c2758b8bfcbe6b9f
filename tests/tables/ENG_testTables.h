#pragma once
// Engine tables laid out as generated deck code keeps them, for the tests of the J routines.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tables/ENG_engineTables.h"

namespace engtest {

// The switches of CONVEDP that the routines read, set for the life of the object.
class Switches {
public:
    Switches(bool warnExtrapolation, bool keepCell, bool print)
    {
        std::memset(CONVEDP, 0, sizeof CONVEDP);
        CONVEDP[6] = warnExtrapolation ? -1 : 0;
        CONVEDP[7] = keepCell ? -1 : 0;
        CONVEDP[9] = print ? -1 : 0;
    }
    ~Switches() { std::memset(CONVEDP, 0, sizeof CONVEDP); }
    Switches(const Switches&) = delete;
    Switches& operator=(const Switches&) = delete;
};

struct Call {
    double value = 0.0;
    double d1 = 0.0;  // dy/dx, or the derivative along the first axis
    double d2 = 0.0;  // the derivative along the second axis (2-D)
    std::int32_t lintab = -1;
    std::int32_t lindom = -1;
    std::int32_t iok = -99;
};

// TAB(1 ... 3N+8) and the physical bounds, ITAB with N, both flags set.
struct Table1D {
    std::vector<double> tab;
    std::int32_t itab[8] = {};
    std::int32_t L = 0;
    std::int32_t lflag[2] = {-1, -1};

    Table1D(const std::vector<double>& x, const std::vector<double>& y, double minimum, double maximum)
    {
        const auto n = static_cast<std::int32_t>(x.size());
        L = 3 * n + 10;
        tab.assign(static_cast<std::size_t>(L), 0.0);
        std::copy(x.begin(), x.end(), tab.begin());
        std::copy(y.begin(), y.end(), tab.begin() + n);
        tab[static_cast<std::size_t>(L - 2)] = minimum;
        tab[static_cast<std::size_t>(L - 1)] = maximum;
        itab[0] = n;
    }
    double& at(std::int32_t position) { return tab[static_cast<std::size_t>(position - 1)]; }

    Call first(double x, const std::string& name = "CALLER")
    {
        Call c;
        J00010P(&x, &c.value, &c.d1, &c.lintab, &c.lindom, &c.iok, name.data(), static_cast<std::int64_t>(name.size()),
                itab, &L, lflag, tab.data());
        return c;
    }
    Call second(double x, const std::string& name = "CALLER")
    {
        Call c;
        J00020P(&x, &c.value, &c.d1, &c.lintab, &c.lindom, &c.iok, name.data(), static_cast<std::int64_t>(name.size()),
                itab, &L, lflag, tab.data());
        return c;
    }
};

// A 2-D table: first axis a1 (N1), second axis a2 (N2), values v with the second-axis index
// fastest, then the two cell states and the bounds of the first and of the second axis.
struct Table2D {
    std::vector<double> tab;
    std::int32_t itab[10] = {};
    std::int32_t L = 0;
    std::int32_t lflag[2] = {-1, -1};

    Table2D(const std::vector<double>& a1, const std::vector<double>& a2, const std::vector<double>& v,
            double min1, double max1, double min2, double max2)
    {
        const auto n1 = static_cast<std::int32_t>(a1.size()), n2 = static_cast<std::int32_t>(a2.size());
        L = n1 * n2 + n1 + n2 + 40;
        tab.assign(static_cast<std::size_t>(L), 0.0);
        std::copy(a1.begin(), a1.end(), tab.begin());
        std::copy(a2.begin(), a2.end(), tab.begin() + n1);
        std::copy(v.begin(), v.end(), tab.begin() + n1 + n2);
        tab[static_cast<std::size_t>(L - 4)] = min1;
        tab[static_cast<std::size_t>(L - 3)] = max1;
        tab[static_cast<std::size_t>(L - 2)] = min2;
        tab[static_cast<std::size_t>(L - 1)] = max2;
        itab[0] = n1;
        itab[7] = n2;
    }
    double& at(std::int32_t position) { return tab[static_cast<std::size_t>(position - 1)]; }

    using Routine = void (*)(const double*, const double*, double*, double*, double*, std::int32_t*, std::int32_t*,
                             std::int32_t*, const char*, std::int64_t, std::int32_t*, const std::int32_t*,
                             std::int32_t*, double*);
    Call call(Routine routine, double p1, double p2)
    {
        Call c;
        const char name[6] = {'T', 'A', 'B', 'L', 'E', ' '};
        routine(&p1, &p2, &c.value, &c.d1, &c.d2, &c.lintab, &c.lindom, &c.iok, name, 6, itab, &L, lflag, tab.data());
        return c;
    }
    Call akimaFirst(double p1, double p2) { return call(J00014P, p1, p2); }
    Call akimaSecond(double p1, double p2)
    {
        Call c;
        char name[12];
        J00024P(&p1, &p2, &c.value, &c.d1, &c.d2, &c.lintab, &c.lindom, &c.iok, name, 12, itab, &L, lflag, tab.data());
        return c;
    }
    Call linearFirst(double p1, double p2) { return call(J00015, p1, p2); }
    Call linearSecond(double p1, double p2) { return call(J00025, p1, p2); }
};

// The values with all their digits, separated by blanks, and a line feed: a line of input for
// the reference scripts.
inline std::string numberLine(const std::vector<double>& values)
{
    std::string text;
    char buffer[32];
    for (double v : values) {
        std::snprintf(buffer, sizeof buffer, "%.17g ", v);
        text += buffer;
    }
    return text + "\n";
}

// Values of f on the grid, second-axis index fastest.
template <class F>
std::vector<double> gridValues(const std::vector<double>& a1, const std::vector<double>& a2, F f)
{
    std::vector<double> v;
    for (double p1 : a1)
        for (double p2 : a2) v.push_back(f(p1, p2));
    return v;
}

}  // namespace engtest
