// The look-ups answer exactly what they answered before their set-up was kept between calls:
// every interpolation form over a set of tables (ascending, descending, repeated and unordered
// nodes, one- and two-node axes, short data, 2DM) and method pairs, on a sequence of random,
// node, mid-cell, edge, outside and non-finite points that moves between neighbouring and far
// cells and stays in one, with and without derivatives. Each run's values, derivatives, caller
// cells and reports are hashed bit for bit (every NaN as one) and compared with
// data/lookup_hashes.txt, written by the look-ups as they stood before
// (ZELINT_WRITE_LOOKUP_HASHES=<file> writes it again). One form may differ in its last bits: the
// 2-D spline, which keeps its coefficients along both axes where it solved a spline along X on
// every call. Where it answers, the hashes take the answer of a copy of that earlier evaluation
// (INTEG_spline2DReference.h) and the look-up must agree with it within 1e-12.
//
// Beside that: the kept Akima preparations against the engine routines that prepare on every
// call, and the caches dropped by every change of the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "INTEG_spline2DReference.h"
#include "INTEG_testTable.h"
#include "recorded_hashes.h"
#include "tables/ENG_engineTables.h"
#include "tables/INTEG_table.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

enum : int {
    DEF = INTEG_table::DEFAULT,
    FORB = INTEG_table::FORBIDDEN,
    CONST = INTEG_table::CONSTANT,
    LIN = INTEG_table::LINEAR,
    CUB = INTEG_table::CUBIC,
    SPL = INTEG_table::SPLINE,
    AKI = INTEG_table::AKIMA
};

// splitmix64: the same sequence on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform(double a, double b) { return a + (b - a) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t m_state;
};

using Hash = testsupport::BitHash;

std::vector<double> axis(std::initializer_list<double> nodes) { return std::vector<double>(nodes); }

double surface(double x, double y, double z) { return std::cos(0.7 * x) * (1.0 + 0.3 * y) + 0.1 * x * y - 0.05 * z * z + 0.2 * z; }

struct TableCase {
    std::string name;
    std::vector<double> x, y, z;
    // Values from surface() unless given.
    std::vector<double> v;
    int nvShort = 0;  // values left out at the end
};

// Points along an axis: its nodes and their midpoints, just inside and outside its ends, far
// outside, and random ones over a range a little wider than the axis.
std::vector<double> axisPoints(const std::vector<double>& a, Random& random, int randomCount)
{
    std::vector<double> p;
    if (a.empty()) {
        p = {0.0, 1.0};
        return p;
    }
    double lo = a.front(), hi = a.front();
    for (double node : a) {
        if (std::isfinite(node)) {
            lo = std::min(lo, node);
            hi = std::max(hi, node);
        }
    }
    const double width = hi > lo ? hi - lo : 1.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        p.push_back(a[k]);
        if (k + 1 < a.size()) p.push_back(0.5 * (a[k] + a[k + 1]));
    }
    p.push_back(std::nextafter(a.front(), a.front() - width));
    p.push_back(std::nextafter(a.front(), a.front() + width));
    p.push_back(std::nextafter(a.back(), a.back() - width));
    p.push_back(std::nextafter(a.back(), a.back() + width));
    p.push_back(lo - 0.3 * width);
    p.push_back(hi + 0.3 * width);
    p.push_back(lo - 40.0 * width);
    for (int k = 0; k < randomCount; ++k) p.push_back(random.uniform(lo - 0.1 * width, hi + 0.1 * width));
    return p;
}

// A walk through the points: in list order (neighbouring cells, nodes approached from below),
// backwards, each point twice in a row, and random jumps; a NaN and an infinity among them.
std::vector<std::size_t> walk(std::size_t n, Random& random)
{
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < n; ++k) order.push_back(k);
    for (std::size_t k = n; k-- > 0;) order.push_back(k);
    for (std::size_t k = 0; k < n; k += 3) {
        order.push_back(k);
        order.push_back(k);
    }
    for (std::size_t k = 0; k < 2 * n; ++k) order.push_back(random.below(n));
    return order;
}

INTEG_table* build(const TableCase& c, OwnedTable& owned)
{
    INTEG_table& t = owned.table;
    const std::size_t nx = c.x.size(), ny = c.y.size(), nz = c.z.size();
    std::vector<double> v = c.v;
    if (v.empty()) {
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < std::max<std::size_t>(ny, 1); ++j)
                for (std::size_t k = 0; k < std::max<std::size_t>(nz, 1); ++k)
                    v.push_back(surface(c.x[i], ny > 0 ? c.y[j] : 0.0, nz > 0 ? c.z[k] : 0.0));
    }
    t.fillData("T", static_cast<int>(nx), c.x.data(), static_cast<int>(ny), ny > 0 ? c.y.data() : nullptr,
               static_cast<int>(nz), nz > 0 ? c.z.data() : nullptr, static_cast<int>(v.size()), v.data());
    t.m_name = c.name;
    // Direction flags as the file readers set them, from the first two nodes.
    if (nx >= 2) t.m_xAscending = c.x[1] > c.x[0];
    if (ny >= 2) t.m_yAscending = c.y[1] > c.y[0];
    if (nz >= 2) t.m_zAscending = c.z[1] > c.z[0];
    if (c.nvShort > 0) t.m_v.resize(t.m_v.size() - static_cast<std::size_t>(c.nvShort));
    return &t;
}

std::vector<TableCase> oneDimensional()
{
    return {
        {"up10", axis({0, 1, 2.5, 3, 4.25, 5, 6, 7.5, 8, 9}), {}, {}, {}},
        {"down8", axis({7, 6, 5.5, 4, 3, 2, 1, 0}), {}, {}, {}},
        {"repeated", axis({0, 1, 1, 2, 3, 4}), {}, {}, {}},
        {"unordered", axis({0, 2, 1, 3, 4, 6}), {}, {}, {}},
        {"two", axis({1, 3}), {}, {}, {}},
        {"three", axis({0, 1, 3}), {}, {}, {}},
        {"one", axis({2}), {}, {}, {}},
        {"short", axis({0, 1, 2, 3, 4}), {}, {}, {}, 2},
        {"long", axis({0, 0.5, 1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}), {}, {}, {}},
    };
}

std::vector<TableCase> twoDimensional()
{
    return {
        {"grid6x5", axis({0, 1, 2, 3.5, 4, 5}), axis({-2, -1, 0, 1.5, 3}), {}, {}},
        {"xdown", axis({5, 4, 3, 2, 1, 0}), axis({0, 1, 2, 3, 4}), {}, {}},
        {"bothdown", axis({5, 4, 2, 1, 0}), axis({3, 2, 1, 0, -1, -2}), {}, {}},
        {"yrepeated", axis({0, 1, 2, 3, 4}), axis({0, 1, 1, 2, 3}), {}, {}},
        {"tiny", axis({0, 1}), axis({0, 2}), {}, {}},
        {"row", axis({1}), axis({0, 1, 2, 4}), {}, {}},
        {"column", axis({0, 1, 2, 4}), axis({1}), {}, {}},
        {"narrow", axis({0, 1, 2}), axis({0, 1, 2, 3}), {}, {}},
        {"grid12", axis({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), axis({0, 0.5, 1, 2, 3, 4, 5, 5.5, 6, 7, 8, 9}), {}, {}},
        {"short2", axis({0, 1, 2, 3, 4}), axis({0, 1, 2, 3, 4}), {}, {}, 3},
    };
}

std::vector<TableCase> threeDimensional()
{
    return {
        {"cube", axis({0, 1, 2, 3}), axis({0, 2, 3}), axis({-1, 0, 1, 2, 4}), {}},
        {"cubedown", axis({3, 2, 1, 0}), axis({3, 2, 0}), axis({4, 2, 1, 0, -1}), {}},
    };
}

struct MethodPair {
    int method;
    int extrap;
};

std::string caseName(const std::string& table, const char* form, MethodPair m, bool derivatives)
{
    return table + "/" + form + "/" + std::to_string(m.method) + "-" + std::to_string(m.extrap) +
           (derivatives ? "/d" : "/v");
}

// The reports a look-up left, into the hash and out of the model.
void addReports(Hash& h, OwnedTable& owned)
{
    for (const t_recordedResult& r : owned.model.results) {
        h.add(r.code);
        h.add(r.message);
    }
    owned.model.results.clear();
}

std::map<std::string, std::uint64_t> computeHashes()
{
    std::map<std::string, std::uint64_t> hashes;
    Random random(20260101);
    const std::vector<MethodPair> pairs1 = {{LIN, LIN}, {LIN, CONST}, {CONST, CONST}, {SPL, SPL}, {SPL, LIN},
                                            {AKI, AKI}, {DEF, DEF}, {LIN, FORB},   {CUB, LIN}};
    for (const TableCase& c : oneDimensional()) {
        const std::vector<double> px = axisPoints(c.x, random, 12);
        std::vector<double> points = px;
        points.push_back(kNaN);
        points.push_back(kInf);
        const std::vector<std::size_t> order = walk(points.size(), random);
        for (const MethodPair& m : pairs1) {
            for (bool derivatives : {false, true}) {
                OwnedTable owned;
                INTEG_table* t = build(c, owned);
                Hash plain, history;
                int cell = -1;
                for (std::size_t k : order) {
                    double dx = -7.0;
                    plain.add(t->interp1D(m.method, m.extrap, points[k], derivatives ? &dx : nullptr));
                    plain.add(dx);
                    addReports(plain, owned);
                    dx = -7.0;
                    history.add(t->interpHist1D(m.method, m.extrap, points[k], &cell, derivatives ? &dx : nullptr));
                    history.add(dx);
                    history.add(cell);
                    addReports(history, owned);
                }
                hashes[caseName(c.name, "interp1D", m, derivatives)] = plain.value();
                hashes[caseName(c.name, "interpHist1D", m, derivatives)] = history.value();
            }
        }
        // The inverse through the same table (spline cache shared with the forward calls).
        for (const MethodPair& m : std::vector<MethodPair>{{LIN, LIN}, {SPL, SPL}, {LIN, CONST}}) {
            OwnedTable owned;
            INTEG_table* t = build(c, owned);
            Hash h;
            for (std::size_t k : order) {
                h.add(t->interp1D(m.method, m.extrap, points[k], nullptr));
                h.add(t->invInterp1D(m.method, m.extrap, t->interp1D(LIN, LIN, points[k], nullptr)));
                addReports(h, owned);
            }
            hashes[caseName(c.name, "inverse", m, false)] = h.value();
        }
    }

    const std::vector<MethodPair> pairs2 = {{LIN, LIN}, {LIN, CONST}, {CONST, CONST}, {SPL, SPL}, {CUB, CUB},
                                            {CUB, LIN}, {AKI, AKI},   {DEF, DEF},     {LIN, FORB}, {SPL, CONST}};
    for (const TableCase& c : twoDimensional()) {
        const std::vector<double> px = axisPoints(c.x, random, 6), py = axisPoints(c.y, random, 6);
        // Pairs of the axis points: each x with a y that walks along, plus non-finite ones.
        std::vector<std::pair<double, double>> points;
        for (std::size_t i = 0; i < px.size(); ++i) points.emplace_back(px[i], py[(i * 7) % py.size()]);
        for (std::size_t j = 0; j < py.size(); ++j) points.emplace_back(px[(j * 5) % px.size()], py[j]);
        for (int k = 0; k < 40; ++k) {
            // One draw after the other (y first, as the recorded hashes were made): the arguments
            // of one call may be evaluated in any order, and each compiler would pick other points.
            const std::size_t j = random.below(py.size());
            const std::size_t i = random.below(px.size());
            points.emplace_back(px[i], py[j]);
        }
        points.emplace_back(kNaN, py[0]);
        points.emplace_back(px[0], kInf);
        const std::vector<std::size_t> order = walk(points.size(), random);
        for (const MethodPair& m : pairs2) {
            for (bool derivatives : {false, true}) {
                OwnedTable owned;
                INTEG_table* t = build(c, owned);
                Hash plain, history;
                int cx = -1, cy = -1;
                // The 2-D spline keeps its coefficients along both axes and answers within 1e-12
                // of what it answered before: where it answers, the hashes take the answer of a
                // copy of the earlier evaluation at the same cells, and the look-up is compared
                // with that.
                std::unique_ptr<splineref::Spline2D> reference;
                if (m.method == SPL && t->m_nx >= 2 && t->m_ny >= 2 &&
                    t->m_v.size() >= static_cast<std::size_t>(t->m_nx) * static_cast<std::size_t>(t->m_ny))
                    reference = std::make_unique<splineref::Spline2D>(*t);
                const auto addAnswer = [&](Hash& h, double x, double y, double got, double dx, double dy, int cellX,
                                           int cellY, double endX, double endY) {
                    if (reference == nullptr || !owned.model.results.empty() || !std::isfinite(x) ||
                        !std::isfinite(y)) {
                        h.add(got);
                        h.add(dx);
                        h.add(dy);
                        return;
                    }
                    double rx = -7.0, ry = -7.0;
                    const double expected =
                        splineref::lookup(*reference, m.extrap, x, y, cellX, cellY, endX, endY, derivatives, &rx, &ry);
                    if (!(splineref::agrees(got, expected) && splineref::agrees(dx, rx) && splineref::agrees(dy, ry)))
                        ADD_FAILURE() << c.name << " at (" << x << ", " << y << "): " << got << ", " << dx << ", " << dy
                                      << " against " << expected << ", " << rx << ", " << ry;
                    h.add(expected);
                    h.add(rx);
                    h.add(ry);
                };
                for (std::size_t k : order) {
                    const double x = points[k].first, y = points[k].second;
                    double dx = -7.0, dy = -7.0;
                    const double got = t->interp2D(m.method, m.extrap, x, y, derivatives ? &dx : nullptr,
                                                   derivatives ? &dy : nullptr);
                    if (reference != nullptr && std::isfinite(x) && std::isfinite(y)) {
                        double endX = x, endY = y;
                        const int plainX = splineref::plainCell(t->m_x, t->m_nx, x, &endX);
                        const int plainY = splineref::plainCell(t->m_y, t->m_ny, y, &endY);
                        addAnswer(plain, x, y, got, dx, dy, plainX, plainY, endX, endY);
                    } else {
                        addAnswer(plain, x, y, got, dx, dy, 0, 0, x, y);
                    }
                    addReports(plain, owned);
                    dx = dy = -7.0;
                    const double gotHistory = t->interpHist2D(m.method, m.extrap, x, y, &cx, &cy,
                                                              derivatives ? &dx : nullptr, derivatives ? &dy : nullptr);
                    // The end value of an axis: its first or last node outside, the input inside.
                    const auto end = [](int cell, const std::vector<double>& a, double at) {
                        return cell == INTEG_table::kCellBefore ? a.front() : cell == INTEG_table::kCellAfter ? a.back() : at;
                    };
                    addAnswer(history, x, y, gotHistory, dx, dy, cx, cy, end(cx, t->m_x, x), end(cy, t->m_y, y));
                    history.add(cx);
                    history.add(cy);
                    addReports(history, owned);
                }
                hashes[caseName(c.name, "interp2D", m, derivatives)] = plain.value();
                hashes[caseName(c.name, "interpHist2D", m, derivatives)] = history.value();
            }
        }
    }

    const std::vector<MethodPair> pairs3 = {{LIN, LIN}, {LIN, CONST}, {CONST, CONST}, {SPL, SPL}, {DEF, DEF}};
    for (const TableCase& c : threeDimensional()) {
        const std::vector<double> px = axisPoints(c.x, random, 4), py = axisPoints(c.y, random, 4),
                                  pz = axisPoints(c.z, random, 4);
        std::vector<std::array<double, 3>> points;
        for (std::size_t i = 0; i < px.size(); ++i)
            points.push_back({px[i], py[(i * 3) % py.size()], pz[(i * 5) % pz.size()]});
        for (int k = 0; k < 40; ++k)
            points.push_back({px[random.below(px.size())], py[random.below(py.size())], pz[random.below(pz.size())]});
        points.push_back({px[0], kNaN, pz[0]});
        const std::vector<std::size_t> order = walk(points.size(), random);
        for (const MethodPair& m : pairs3) {
            for (bool derivatives : {false, true}) {
                OwnedTable owned;
                INTEG_table* t = build(c, owned);
                Hash plain, history;
                int cx = -1, cy = -1, cz = -1;
                for (std::size_t k : order) {
                    double dx = -7.0, dy = -7.0, dz = -7.0;
                    const auto& p = points[k];
                    plain.add(t->interp3D(m.method, m.extrap, p[0], p[1], p[2], derivatives ? &dx : nullptr,
                                          derivatives ? &dy : nullptr, derivatives ? &dz : nullptr));
                    plain.add(dx);
                    plain.add(dy);
                    plain.add(dz);
                    addReports(plain, owned);
                    dx = dy = dz = -7.0;
                    history.add(t->interpHist3D(m.method, m.extrap, p[0], p[1], p[2], &cx, &cy, &cz,
                                                derivatives ? &dx : nullptr, derivatives ? &dy : nullptr,
                                                derivatives ? &dz : nullptr));
                    history.add(dx);
                    history.add(dy);
                    history.add(dz);
                    history.add(cx);
                    history.add(cy);
                    history.add(cz);
                    addReports(history, owned);
                }
                hashes[caseName(c.name, "interp3D", m, derivatives)] = plain.value();
                hashes[caseName(c.name, "interpHist3D", m, derivatives)] = history.value();
            }
        }
    }

    // A 2DM table of three members.
    {
        const std::vector<MethodPair> pairs = {{LIN, LIN}, {SPL, SPL}, {AKI, AKI}, {LIN, CONST}};
        for (const MethodPair& m : pairs) {
            OwnedTable owned;
            INTEG_table& t = owned.table;
            t.m_type = "2DM";
            for (double p : {1.0, 2.0, 4.0}) {
                const double x[] = {0, 1, 2, 3, 5}, v[] = {p, p * p, 2 * p, 1 + p, 3 * p};
                INTEG_table member(5, x, 0, nullptr, 0, nullptr, v, "M");
                member.m_type = "1D";
                member.m_axis0Value = p;
                t.m_subTables.push_back(member);
            }
            Hash h;
            for (int k = 0; k < 200; ++k) {
                double d1 = -7.0, d2 = -7.0;
                const double p = k % 17 == 0 ? 2.0 : random.uniform(0.0, 5.0), x = k % 13 == 0 ? 3.0 : random.uniform(-1.0, 6.0);
                h.add(t.interp2D(m.method, m.extrap, p, x, &d1, &d2));
                h.add(d1);
                h.add(d2);
                h.add(t.interp1D(m.method, m.extrap, x, nullptr));
                addReports(h, owned);
            }
            hashes[caseName("2dm", "interp2D", m, true)] = h.value();
        }
    }
    return hashes;
}

std::string hashFile() { return std::string(TEST_DATA_DIR) + "/lookup_hashes.txt"; }

TEST(TableLookups, AnswerBitForBitAsBefore)
{
    const std::map<std::string, std::uint64_t> hashes = computeHashes();
    if (testsupport::compareWithRecordedHashes(hashes, hashFile(), "ZELINT_WRITE_LOOKUP_HASHES"))
        GTEST_SKIP() << "wrote " << hashes.size() << " hashes";
}

// The Akima look-ups from the kept preparations against the engine routines, which prepare the
// same data on every call: value and derivatives bit for bit at random points, at the nodes, on
// the cell edges and outside the table, in an order that revisits cells.
TEST(TableLookups, KeptAkimaAnswersAsTheEngineRoutines)
{
    Random random(7);
    std::vector<double> x, y;
    for (int k = 0; k < 9; ++k) x.push_back(k + 0.4 * std::sin(k));
    for (int k = 0; k < 7; ++k) y.push_back(0.5 * k + 0.2 * std::cos(k));
    std::vector<double> v1, v2;
    for (double a : x) v1.push_back(surface(a, 0.3, 0.0));
    for (double a : x)
        for (double b : y) v2.push_back(surface(a, b, 0.0));
    INTEG_table line, grid;
    ASSERT_TRUE(line.fillData("L", 9, x.data(), 0, nullptr, 0, nullptr, 9, v1.data()));
    ASSERT_TRUE(grid.fillData("G", 9, x.data(), 7, y.data(), 0, nullptr, 63, v2.data()));
    const std::vector<double> px = axisPoints(x, random, 30), py = axisPoints(y, random, 30);
    const std::int32_t nx = 9, ny = 7;
    for (int k = 0; k < 600; ++k) {
        const double p = px[random.below(px.size())], q = py[random.below(py.size())];
        SCOPED_TRACE(std::to_string(p) + ", " + std::to_string(q));
        double d = 0.0, raw = 0.0;
        const double value = line.interp1D(AKI, AKI, p, &d);
        const double expected = AKIMAMETHODP(x.data(), v1.data(), &nx, &p, &raw);
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
        EXPECT_EQ(std::memcmp(&d, &raw, sizeof d), 0);
        double dx = 0.0, dy = 0.0, rawX = 0.0, rawY = 0.0;
        const double z = grid.interp2D(AKI, AKI, p, q, &dx, &dy);
        const double zRaw = AKIMAMETHODP2(x.data(), y.data(), &nx, &ny, v2.data(), &p, &q, &rawX, &rawY);
        EXPECT_EQ(std::memcmp(&z, &zRaw, sizeof z), 0) << z << " " << zRaw;
        EXPECT_EQ(std::memcmp(&dx, &rawX, sizeof dx), 0);
        EXPECT_EQ(std::memcmp(&dy, &rawY, sizeof dy), 0);
    }
}

// The data of a table, its members as they are, into a table that never looked anything up.
void copyData(const INTEG_table& from, INTEG_table& to)
{
    to.m_name = from.m_name;
    to.m_type = from.m_type;
    to.m_nx = from.m_nx;
    to.m_ny = from.m_ny;
    to.m_nz = from.m_nz;
    to.m_x = from.m_x;
    to.m_y = from.m_y;
    to.m_z = from.m_z;
    to.m_v = from.m_v;
    to.m_tind = from.m_tind;
    to.m_texd = from.m_texd;
    to.m_ntin = from.m_ntin;
    to.m_ntex = from.m_ntex;
    std::copy(std::begin(from.m_tin), std::end(from.m_tin), to.m_tin);
    std::copy(std::begin(from.m_tex), std::end(from.m_tex), to.m_tex);
    to.m_xAscending = from.m_xAscending;
    to.m_yAscending = from.m_yAscending;
    to.m_zAscending = from.m_zAscending;
}

// Every change of the data drops what the look-ups kept: after each change the table answers
// what a table built afresh from the changed data answers (with the same owner, so the same
// reports), for every method that keeps something.
TEST(TableLookups, KeptPreparationsFollowEveryChange)
{
    const std::vector<double> x = axis({0, 1, 2, 3, 4, 5}), y = axis({0, 0.5, 1, 2, 3});
    std::vector<double> v;
    for (double a : x)
        for (double b : y) v.push_back(surface(a, b, 0.0));
    const std::string text2D = "X 6 0 1 2 3 4 5 Y 5 0 0.5 1 2 3 V " + [] {
        std::string values;
        for (int k = 0; k < 30; ++k) values += std::to_string(0.25 * k * k) + " ";
        return values;
    }();
    // An XML text of other values on the same axes, as the table writer writes it.
    std::string xml2D = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    {
        std::vector<double> w;
        for (int k = 0; k < 30; ++k) w.push_back(1.0 / (k + 1));
        INTEG_table other;
        other.fillData("T", 6, x.data(), 5, y.data(), 0, nullptr, 30, w.data());
        other.writeTableXML(xml2D);
    }

    struct Change {
        const char* what;
        std::function<void(INTEG_table&)> apply;
    };
    const std::vector<Change> changes = {
        {"changeValue", [](INTEG_table& t) { t.changeValue(3, 2, 1, 7.5); }},
        {"changeX", [](INTEG_table& t) { t.changeX(4, 3.25); }},
        {"changeY", [](INTEG_table& t) { t.changeY(2, 0.25); }},
        {"changeX out of order", [](INTEG_table& t) { t.changeX(2, 4.5); }},
        {"assignV", [v](INTEG_table& t) {
             std::vector<double> w = v;
             for (double& e : w) e = -e;
             t.assignV(static_cast<int>(w.size()), w.data());
         }},
        {"fillInterpMethods", [](INTEG_table& t) {
             const int in[] = {SPL, CONST}, ex[] = {CONST};
             t.fillInterpMethods(2, in, 1, ex);
         }},
        {"createDefaultInterpMethods", [](INTEG_table& t) {
             const int in[] = {CONST}, ex[] = {CONST};
             t.fillInterpMethods(1, in, 1, ex);
             t.createDefaultInterpMethods();
         }},
        {"readTableASCII_2d", [text2D](INTEG_table& t) {
             std::istringstream stream(text2D);
             std::string error;
             t.readTableASCII_2d("f.txt", &stream, error);
         }},
        {"readTableXML", [xml2D](INTEG_table& t) { t.readTableXML("f.xml", "f.xml", xml2D, 2, true); }},
        {"fewer values", [](INTEG_table& t) { t.m_v.resize(t.m_v.size() - 1); }},
        {"fewer nodes", [](INTEG_table& t) {
             t.m_x.pop_back();
             t.m_nx -= 1;
         }},
    };
    const std::vector<MethodPair> methods = {{LIN, LIN}, {SPL, SPL}, {AKI, AKI}, {CONST, CONST}, {DEF, DEF}};
    Random random(11);
    const std::vector<double> px = axisPoints(x, random, 8), py = axisPoints(y, random, 8);
    for (const Change& c : changes) {
        for (const MethodPair& m : methods) {
            SCOPED_TRACE(std::string(c.what) + " method " + std::to_string(m.method));
            OwnedTable kept, fresh;
            ASSERT_TRUE(kept.table.fillData("T", 6, x.data(), 5, y.data(), 0, nullptr, 30, v.data()));
            // Everything kept is made first.
            for (double p : px)
                for (double q : py) kept.table.interp2D(m.method, m.extrap, p, q, nullptr, nullptr);
            c.apply(kept.table);
            ASSERT_TRUE(kept.model.results.empty()) << kept.model.results.front().message;
            copyData(kept.table, fresh.table);
            Hash a, b;
            for (double p : px) {
                for (double q : py) {
                    double dx = 0.0, dy = 0.0;
                    a.add(kept.table.interp2D(m.method, m.extrap, p, q, &dx, &dy));
                    a.add(dx);
                    a.add(dy);
                    addReports(a, kept);
                    dx = dy = 0.0;
                    b.add(fresh.table.interp2D(m.method, m.extrap, p, q, &dx, &dy));
                    b.add(dx);
                    b.add(dy);
                    addReports(b, fresh);
                }
            }
            EXPECT_EQ(a.value(), b.value());
        }
    }
}

}  // namespace
