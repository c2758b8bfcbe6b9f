// Interpolation by method: the public calls in one to three dimensions and their history forms,
// the 2DM form, the data check, the cell search, the dispatch of a located point to the method's
// cell routine, and the cell-crossing tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "core/TKI_numberText.h"
#include "kernel/INTEG_simula.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableTexts.h"

namespace {

const int kAssertCode = 215;
const int kForbiddenCode = 244;
const int kDataCode = 245;
// Serves a method that is not listed or has no cell routine in the dimension, and also an unlisted
// extrapolation when validExtrapolation is called for an inverse look-up.
const int kMethodCode = 246;
const int kConstantExtrapolationCode = 247;
const int kExtrapolationCode = 248;
const int kExtrapolationForbiddenCode = 249;
const int kNoDefaultMethodCode = 255;
const int kNoDefaultExtrapolationCode = 256;
const int kPartialDerivativesCode = 268;
const int kNoDerivativesCode = 284;

const char* const k2DMOnly = "Special 2DM Tables only allow 2D interpolation";
const char* const kEmptyTable = "Trying to interpolate in an empty table (name= ";
const char* const kNotEnoughPoints =
    " has not enough points for interpolation or extrapolation operations.\nPlease try adding at least 2 points.";
const char* const kShortData = " has not enough data for the counts of its axes.";
const char* const kEmpty2DM = "Trying  to interpolate in a 2DM table without data (table name= ";
const char* const kAkima2DDescending = " using AKIMA in 2D tables with axis in descending order";
const char* const k3DDescending = " with axis in descending order, except if you use LINEAR method";
const char* const kUnnamedTable = "TABLE";

// Indexed by the number of dimensions, hence the empty entry at 0.
const char* const kDimensionText[4] = {"", "1D", "2D", "3D"};

// A caller may pass the address of this shared variable in place of a derivative it does not want.
// It is recognized by address, and the cell dispatch then treats it much like a null pointer.
double* const kDummy = &INTEG_simula::s_dummyReal;

void zero(double* out)
{
    if (out != nullptr) *out = 0.0;
}

bool isFiniteInput(double x) { return std::isfinite(x); }

// The name shown in messages that must name something.
std::string shownName(const std::string& name) { return name.empty() ? kUnnamedTable : name; }

std::string coordinate(double value) { return formatReal(value, 17); }

bool inList(const std::int32_t* list, int used, int code)
{
    // The count is clamped to the size of the list, so a negative count finds nothing and one that
    // is too large does not read past the end.
    const int n = used < 0 ? 0 : (used > INTEG_table::kMethodListSize ? INTEG_table::kMethodListSize : used);
    for (int i = 0; i < n; ++i)
        if (list[i] == code) return true;
    return false;
}

// The first axis of at least two nodes decides for an order test of the whole table.
bool firstLongAxisDescending(const INTEG_table& t, int axes)
{
    // An axis with fewer than two nodes has no direction of its own, so the test moves to the next
    // one. With nx = 1, ny = 5 and two axes, Y decides; the last axis in play decides whatever its
    // count.
    if (t.m_nx >= 2 || axes < 2) return !t.m_xAscending;
    if (t.m_ny >= 2 || axes < 3) return !t.m_yAscending;
    return !t.m_zAscending;
}

}  // namespace

// --- the data check -----------------------------------------------------------------------------

namespace {

// The first n nodes strictly monotonic (n >= 2, NaN never passes), in the direction findCell
// takes from the end nodes.
bool strictlyMonotonic(const double* a, int n, bool* ascending)
{
    if (n < 2) return false;
    *ascending = a[n - 1] > a[0];
    // The comparison is negated so that equal nodes fail along with unordered ones: 1, 2, 2, 3 is
    // refused at i = 2. The kept cell and the short-axis search both depend on this strictness.
    for (int i = 1; i < n; ++i)
        if (!(*ascending ? a[i - 1] < a[i] : a[i - 1] > a[i])) return false;
    return true;
}

// Turns the list into one bit per code, so codes 1 and 3 give 2 + 8 = 10 and repeats make no
// difference. Codes outside 0 to 31 have no bit, which is why methodListed and extrapolationListed
// still search the list for those.
std::uint32_t listedBits(const std::int32_t* list, int used)
{
    std::uint32_t bits = 0;
    for (int code = 0; code < 32; ++code)
        if (inList(list, used, code)) bits |= std::uint32_t{1} << code;
    return bits;
}

}  // namespace

// Which of the nodes of `cell` findCell gives the cell on n strictly monotonic nodes: the first
// cell both, the last one both, the others their first node only, except the second cell,
// whose first node the first cell takes.
void INTEG_table::keepCell(t_lookups::t_axisCell& axis, int n, int cell)
{
    axis.cell = cell;
    // With 5 nodes, cell 0 owns nodes 0 and 1, cell 1 owns neither end, cell 2 owns node 2, and
    // cell 3 owns nodes 3 and 4. These flags must follow findCell's rule, or a repeated look-up on
    // a node would change its cell depending on the one before.
    axis.holdsFirst = cell != 1;
    axis.holdsSecond = cell == 0 || cell == n - 2;
}

// Collects in one pass what the look-ups would otherwise test on every call: dimension, sufficient
// data, axis order, listed codes and which short cuts apply. The fast paths of interp1D and
// interp2D read the result without rebuilding it.
INTEG_table::t_lookups& INTEG_table::planLookups()
{
    // Starting from a fresh plan also drops the kept cells and the Akima slopes and cubics, which
    // belonged to the former data.
    m_lookups = t_lookups();
    t_lookups& k = m_lookups;
    // The shape records counts and sizes, not contents: a node or value overwritten in place
    // leaves these eight numbers as they were.
    const std::int64_t shape[8] = {m_nx, m_ny, m_nz, static_cast<std::int64_t>(m_x.size()),
                                   static_cast<std::int64_t>(m_y.size()), static_cast<std::int64_t>(m_z.size()),
                                   static_cast<std::int64_t>(m_v.size()), static_cast<std::int64_t>(m_type.size())};
    std::copy(std::begin(shape), std::end(shape), k.shape);
    // What type() gives, without storing it: the look-ups store it where they always did
    // (is2DM), and a cell routine called directly does not.
    k.is2DM = m_type.empty() ? m_axis0Value != kNoAxis0Value : m_type == "2DM";
    k.dims = dimension();
    // checkDim's own tests, as it makes them.
    const bool shortAxis = m_x.size() < static_cast<std::size_t>(m_nx) ||
                           (k.dims > 1 && m_y.size() < static_cast<std::size_t>(m_ny)) ||
                           (k.dims > 2 && m_z.size() < static_cast<std::size_t>(m_nz));
    // True exactly when checkDim would return 2 for the table's own dimension, so both must change
    // together. A single value is left out because checkDim answers it directly.
    k.goesOn = k.dims > 0 && m_v.size() > 1 && !shortAxis && m_v.size() >= static_cast<std::size_t>(nv());
    // Stricter than goesOn, which accepts surplus values. When nv() gives 12, a table with 13
    // values goes on but is not exact; it stays off the bilinear short cut and is refused by
    // cellLinearInterp2D.
    k.exactValues = static_cast<long long>(m_v.size()) == static_cast<long long>(nv());
    const std::vector<double>* axes[3] = {&m_x, &m_y, &m_z};
    const std::int32_t counts[3] = {m_nx, m_ny, m_nz};
    for (int a = 0; a < 3; ++a) {
        // Ensures that the order test reads only nodes that exist. An axis that fails is not
        // strict, keeps direction 1.0 and is searched by findCell each time.
        const bool held = counts[a] >= 2 && axes[a]->size() >= static_cast<std::size_t>(counts[a]);
        bool ascending = true;
        k.axes[a].strict = held && strictlyMonotonic(axes[a]->data(), counts[a], &ascending);
        k.axes[a].direction = ascending ? 1.0 : -1.0;
        // Cell 0 is only a starting point; findCellKept tests it against x before using it.
        keepCell(k.axes[a], counts[a], 0);
    }
    k.methods = listedBits(m_tin, m_ntin);
    k.extrapolations = listedBits(m_tex, m_ntex);
    k.linearListed = (k.methods >> LINEAR & 1u) != 0;
    k.defaultLinear = m_tind == LINEAR;
    // A 2DM table is answered by its member tables, so none of the direct short cuts may apply to
    // it.
    const bool ownDimension = !k.is2DM && k.goesOn;
    k.own1D = ownDimension && k.dims == 1;
    // Two nodes, with the values goesOn promises, mean that any cell found inside has both c and c
    // + 1, so the fast path can index without checks.
    k.linear1D = k.own1D && m_nx >= 2;
    k.linear2D = ownDimension && k.dims == 2 && m_nx >= 2 && m_ny >= 2 && k.exactValues;
    k.planned = true;
    return k;
}

inline bool INTEG_table::methodListed(int code)
{
    // A shift by a negative amount or by 32 and more is undefined, so such codes search the list
    // itself.
    if (code < 0 || code > 31) return inList(m_tin, m_ntin, code);
    return (lookups().methods >> code & 1u) != 0;
}

inline bool INTEG_table::extrapolationListed(int code)
{
    if (code < 0 || code > 31) return inList(m_tex, m_ntex, code);
    return (lookups().extrapolations >> code & 1u) != 0;
}

// Resolves DEFAULT and answers 0 for a code that is unset or not listed. It reports nothing: the
// callers fall back to the general route, where validMethod names the problem.
inline int INTEG_table::listedMethod(int method)
{
    const int code = method == DEFAULT ? m_tind : method;
    return code >= 1 && methodListed(code) ? code : 0;
}

namespace {

// findCell for a finite x on 3 to kShortAxis strictly monotonic nodes, where its answer is the
// cell rule alone: before and after outside, the first cell from the first node to the second
// one inclusive, the last cell from the last but one node to the last, and in between the cell
// of the last node at or before x, found by a bisection that does not branch on the nodes (no
// mispredicted jumps on a short axis); `rising` tells the direction.
constexpr int kShortAxis = 64;

template <bool rising>
int shortAxisCell(const double* a, int n, double x, double* endValue)
{
    const auto atOrBefore = [x](double node) { return rising ? node <= x : node >= x; };
    // The outside tests come first because the search below assumes that x lies between the end
    // nodes.
    if (rising ? x < a[0] : x > a[0]) {
        *endValue = a[0];
        return INTEG_table::kCellBefore;
    }
    if (rising ? x > a[n - 1] : x < a[n - 1]) {
        *endValue = a[n - 1];
        return INTEG_table::kCellAfter;
    }
    *endValue = x;
    // The second node belongs to cell 0, as in findCell; without the equality test the search
    // would put it in cell 1.
    if (!atOrBefore(a[1]) || x == a[1]) return 0;
    // The last of a[1] ... a[n - 2] at or before x (a[1] is).
    const double* base = a + 1;
    int length = n - 2;
    // The answer always lies among the `length` nodes from base on, and base itself is at or
    // before x. For nodes 0 to 5 and x = 3.5, base starts at node 1 with length 4, moves to node 3
    // as 3 <= 3.5, then stays as 4 > 3.5, giving cell 3. The last node is not a candidate, so x =
    // 5 gives cell 4.
    while (length > 1) {
        const int half = length / 2;
        base = atOrBefore(base[half]) ? base + half : base;
        // Takes off the smaller half in both outcomes. For a length of 5, half is 2 and 3 remain:
        // enough for the first 2 nodes if base stayed and exactly the last 3 if it moved.
        length -= half;
    }
    return static_cast<int>(base - a);
}

}  // namespace

// The plan is the table's present one (the data answer its shape).
__attribute__((always_inline)) inline int INTEG_table::findCellKept(t_lookups& plan, int axis, const double* a, int n, double x, double* endValue)
{
    // Looks first at the cell of the previous look-up on this axis, which answers runs of nearby
    // points without a search. x must be finite; the callers test that before they come here.
    t_lookups::t_axisCell& kept = plan.axes[axis];
    // An axis with repeated or unordered nodes, or with fewer than two, has no cell rule the short
    // cuts could rely on, so it keeps findCell's exact answer.
    if (!kept.strict) return findCell(a, n, x, endValue);
    if (holdsCell(kept, a, x)) {
        *endValue = x;
        return kept.cell;
    }
    // A long axis: findCell's own search, whose guess from the nodes' spread finds the cell
    // of a near-even axis at once.
    const int cell = n < 3 || n > kShortAxis ? findCell(a, n, x, endValue)
                     : kept.direction > 0.0  ? shortAxisCell<true>(a, n, x, endValue)
                                             : shortAxisCell<false>(a, n, x, endValue);
    // Only a real cell is kept. The negative codes for outside would make the next test read
    // around a cell that does not exist, and the former cell remains a good guess when x comes
    // back.
    if (cell >= 0) keepCell(kept, n, cell);
    return cell;
}

bool INTEG_table::is2DM()
{
    // Must come before lookups(): the length of m_type is part of the plan's shape, so filling it
    // afterwards would leave a plan that no longer matches the table.
    if (m_type.empty()) type();
    return lookups().is2DM;
}

void INTEG_table::reportTooFewPoints()
{
    topClass()->runErrReport(kDataCode, ("Table " + m_name + kNotEnoughPoints).c_str());
}

void INTEG_table::reportShortData()
{
    topClass()->runErrReport(kDataCode, ("Table " + m_name + kShortData).c_str());
}

// Returns 0 after a report, 1 when *result already holds the answer and 2 when the caller should
// go on to the cell search. On 0 *result is not written, so the caller's preset value is what the
// look-up returns. The two unnamed arguments have no effect.
int INTEG_table::checkDim(int wanted, int, int, double* result, double* d1, double* d2, double* d3)
{
    if (is2DM() && wanted != 2) {
        topClass()->runErrReport(kAssertCode, k2DMOnly);
        return 0;
    }
    t_lookups& kept = lookups();
    // The usual case ends here on the plan alone. Otherwise the tests below are made one by one,
    // in an order that finds which report fits.
    if (kept.dims == wanted && kept.goesOn) return 2;
    const int d = dimension();
    if (d == 0) {
        topClass()->runErrReport(kDataCode, (kEmptyTable + m_name + ")").c_str());
        return 0;
    }
    if (d != wanted) {
        const std::string text = "Trying to use a " + std::to_string(d) + "D table (named " + m_name +
                                 ") to interpolate in " + std::to_string(wanted) + "D format";
        topClass()->runErrReport(kDataCode, text.c_str());
        return 0;
    }
    // A single value is constant everywhere, so it is the answer for any point and the derivatives
    // are 0. This comes after the dimension tests, so a wrong dimension is still reported.
    if (m_v.size() == 1) {
        zero(d1);
        zero(d2);
        zero(d3);
        *result = m_v[0];
        return 1;
    }
    if (m_v.empty()) {
        reportTooFewPoints();
        return 0;
    }
    // Every later step reads the nodes and values the counts promise.
    const bool shortAxis = m_x.size() < static_cast<std::size_t>(m_nx) ||
                           (d > 1 && m_y.size() < static_cast<std::size_t>(m_ny)) ||
                           (d > 2 && m_z.size() < static_cast<std::size_t>(m_nz));
    // Only a shortage is refused here. Surplus values pass and are left to the cell routines, of
    // which the linear and constant ones in 2-D and 3-D insist on the exact number.
    if (shortAxis || m_v.size() < static_cast<std::size_t>(nv())) {
        reportShortData();
        return 0;
    }
    return 2;
}

// --- the cell search ----------------------------------------------------------------------------

int INTEG_table::findCell(const double* a, int n, double x, double* endValue)
{
    // Leaves *endValue untouched, so callers set it to x beforehand.
    if (!isFiniteInput(x)) return 0;
    *endValue = x;
    if (n < 2) return 0;
    // The end nodes alone set the direction, and equal ends count as descending.
    const bool ascending = a[n - 1] > a[0];
    if (ascending) {
        if (x < a[0]) {
            *endValue = a[0];
            return kCellBefore;
        }
        if (x > a[n - 1]) {
            *endValue = a[n - 1];
            return kCellAfter;
        }
        // With two nodes every inside point returns here, and with three the next test settles the
        // rest. The guess below therefore runs only with four nodes or more and x strictly between
        // a[1] and a[n - 2], which keeps its divisor away from 0.
        if (x <= a[1]) return 0;
        if (x >= a[n - 2]) return n - 2;
    } else {
        if (x > a[0]) {
            *endValue = a[0];
            return kCellBefore;
        }
        if (x < a[n - 1]) {
            *endValue = a[n - 1];
            return kCellAfter;
        }
        if (x >= a[1]) return 0;
        if (x <= a[n - 2]) return n - 2;
    }
    // A proportional guess between a[1] and a[n - 2], then bisection from it.
    const double ratio = (x - a[1]) * (n - 3) / (a[n - 2] - a[1]);
    int lo = 1, hi = n - 2, probe = (lo + hi) / 2;
    // The upper bound gives k <= n - 4, so a[k + 2] is at most a[n - 2] and the reads stay on the
    // axis.
    if (ratio >= 0.0 && ratio < n - 3) {
        // For nodes 0, 10, 20, 30, 40, 50 and x = 27 the ratio is 17 * 3 / 30 = 1.7, so k = 1, and
        // 20 <= 27 < 30 confirms cell 2 without a search.
        const int k = static_cast<int>(ratio);
        const bool inK1 = ascending ? a[k + 1] <= x && x < a[k + 2] : a[k + 1] >= x && x > a[k + 2];
        if (inK1) return k + 1;
        // A point exactly on the next node belongs to the cell that starts there; rounding in the
        // ratio can leave the guess one cell short.
        if (x == a[k + 2]) return k + 2;
        // A failed guess is still used as the first probe, since the point is often near it; later
        // probes are midpoints.
        probe = k + 1;
    }
    // Throughout, a[lo] is at or before x and a[hi] is beyond it, so the loop ends with the one
    // cell between them.
    while (hi - lo > 1) {
        if (ascending ? x >= a[probe] : x <= a[probe])
            lo = probe;
        else
            hi = probe;
        probe = (lo + hi) / 2;
    }
    return lo;
}

int INTEG_table::findCellHist(const double* a, int n, double x, int guess, double* endValue)
{
    *endValue = x;
    // A single node goes on to the tests below, where any x off that node is outside, while
    // findCell would answer cell 0. Its equal ends count as descending, so an x above the node is
    // reported as before it.
    if (n < 1) return 0;
    const bool ascending = a[n - 1] > a[0];
    // "at or beyond" and "before" a node in the axis's direction.
    const auto atOrBeyond = [&](double node) { return ascending ? x >= node : x <= node; };
    const auto before = [&](double node) { return ascending ? x < node : x > node; };
    int lo = 0, hi = n - 1;
    // Accepts only the number of a real cell. A guess of -1, or an outside code from an earlier
    // call, starts a full search over all the nodes.
    if (guess >= 0 && guess < n - 1) {
        const int g = guess;
        if (atOrBeyond(a[g])) {
            // Cells here are half open, so a point on an inner node belongs to the cell that
            // starts there: x on node 1 of a longer axis gives cell 1, where findCell gives cell
            // 0. The guessed cell and its two neighbours are tried before the bisection, which
            // suits points that move in small steps.
            if (before(a[g + 1])) return g;
            if (g + 2 < n && before(a[g + 2])) return g + 1;
            // The failed guess still tells which side x lies on, so one bound moves to g and the
            // search covers only that side.
            lo = g;
        } else {
            if (g > 0 && atOrBeyond(a[g - 1])) return g - 1;
            hi = g;
        }
    }
    // After a failed guess only one of the two outside tests can succeed, because the other bound
    // has already been compared with x.
    if (before(a[lo])) {
        *endValue = a[lo];
        return kCellBefore;
    }
    if (ascending ? x > a[hi] : x < a[hi]) {
        *endValue = a[hi];
        return kCellAfter;
    }
    // Keeps x at or beyond a[lo] and not beyond a[hi]. A point on the last node ends in the last
    // cell, n - 2.
    while (hi - lo > 1) {
        const int mid = (hi + lo) / 2;
        if (atOrBeyond(a[mid]))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// --- the dispatch -------------------------------------------------------------------------------

int INTEG_table::validExtrapolation(int extrap, const char* dimensionText, bool inverse)
{
    // Returns the code to use, or 0 once a report has been made, so callers return at once on 0
    // without reporting again. DEFAULT is replaced by the table's own code, and a stored code
    // below 1 means that none is set.
    int code = extrap;
    if (code == DEFAULT) {
        code = m_texd;
        if (code < 1) {
            topClass()->runErrReport(kNoDefaultExtrapolationCode, m_name.c_str());
            return 0;
        }
    }
    if (!extrapolationListed(code)) {
        const std::string text = interpMethodName(code);
        // An inverse look-up reports under another code, whose texts come in a different order:
        // the method name first, then the dimension joined with the table name.
        if (inverse)
            topClass()->runErrReport(kMethodCode, text.c_str(), (std::string(dimensionText) + " " + m_name).c_str());
        else
            topClass()->runErrReport(kExtrapolationCode, dimensionText, text.c_str(), m_name.c_str());
        return 0;
    }
    return code;
}

// Works like validExtrapolation for the method list: 0 means refused and reported. x and y serve
// only the message of a 2-D table and do not affect the answer.
int INTEG_table::validMethod(int method, int dims, double x, double y)
{
    int code = method;
    if (code == DEFAULT) {
        code = m_tind;
        if (code < 1) {
            topClass()->runErrReport(kNoDefaultMethodCode, m_name.c_str());
            return 0;
        }
    }
    if (!methodListed(code)) {
        // A 2-D table also names the point.
        const std::string table = dims == 2 ? std::string(kDimensionText[2]) + " " + shownName(m_name) + ", X= " +
                                                  coordinate(x) + " Y= " + coordinate(y)
                                            : std::string(kDimensionText[dims]) + " " + m_name;
        topClass()->runErrReport(kMethodCode, interpMethodName(code).c_str(), table.c_str());
        return 0;
    }
    return code;
}

namespace {

// The reports of a method or extrapolation the dimension does not have.
void refuseInside(INTEG_table& t, int method, const char* dimensionText)
{
    t.topClass()->runErrReport(kMethodCode, interpMethodName(method).c_str(),
                               (std::string(dimensionText) + " " + t.m_name).c_str());
}

// Used when CONSTANT extrapolation has asked for the method at the edge of the table and that
// method has no cell routine in the dimension.
void refuseConstant(INTEG_table& t, int method, const char* dimensionText)
{
    t.topClass()->runErrReport(kConstantExtrapolationCode, dimensionText, interpMethodName(method).c_str(),
                               t.m_name.c_str());
}

void refuseExtrapolation(INTEG_table& t, int extrap, const char* dimensionText)
{
    t.topClass()->runErrReport(kExtrapolationCode, dimensionText, interpMethodName(extrap).c_str(),
                               t.m_name.c_str());
}

void refuseForbidden(INTEG_table& t, const char* dimensionText, const std::string& coordinates)
{
    const std::string text = std::string(dimensionText) + " " + shownName(t.m_name) + coordinates;
    t.topClass()->runErrReport(kExtrapolationForbiddenCode, text.c_str());
}

void refuseOrder(INTEG_table& t, const std::string& text)
{
    t.topClass()->runErrReport(kForbiddenCode, text.c_str());
}

// A refusal of a code inside the table: as an extrapolation outside it (CONSTANT evaluates the
// method at the nearest point of the box), as a method inside.
void refuseMethod(INTEG_table& t, int method, bool outside, const char* dimensionText)
{
    if (outside)
        refuseConstant(t, method, dimensionText);
    else
        refuseInside(t, method, dimensionText);
}

}  // namespace

// Decides what a located point may do. Combinations the dimension does not support are refused
// first; then an outside point takes its extrapolation code, and an inside point the method. On a
// table from 0 to 10 with x = 12, LINEAR extrapolation evaluates at 12, while CONSTANT falls
// through and evaluates the method at endX = 10.
double INTEG_table::cellInterp1D(int method, int extrap, double x, int cell, double endX, double* dx)
{
    const char* const dim = kDimensionText[1];
    // Both a null pointer and the shared dummy mean that no slope is needed, which also avoids the
    // refusals that concern derivatives.
    const bool wanted = dx != nullptr && dx != kDummy;
    const auto M = [method] { return interpMethodName(method); };
    const int resolved = method == DEFAULT ? m_tind : method;
    const int resolvedExtrap = extrap == DEFAULT ? m_texd : extrap;
    // An axis with a count of 0 is not in use and its flag is ignored. Akima is refused only when
    // no axis in use rises.
    const bool anyAscending = m_xAscending || (m_ny != 0 && m_yAscending) || (m_nz != 0 && m_zAscending);
    if (resolved == AKIMA && !anyAscending) {
        refuseOrder(*this, "Forbidden to interpolate in the 1D table " + m_name + " using method " + M() +
                               " when axys 1 is in descending order");
        return 0.0;
    }
    // Tests the extrapolation as well as the method, so a CUBIC extrapolation with a slope is
    // refused even for a point inside the table; insideCell1D steps aside in that case.
    if (wanted && (resolved == CUBIC || resolvedExtrap == CUBIC)) {
        topClass()->runErrReport(kNoDerivativesCode, dim, M().c_str());
        return 0.0;
    }

    // The cell routine of a code at a point; false for a code without one in 1-D.
    const auto evaluate = [&](int code, double at, double* result) {
        // The cell is passed on as found, so an outside code reaches the routine; the linear and
        // constant ones turn it into the first or last cell through tableWorkCell.
        switch (code) {
        case CONSTANT: *result = cellConstantInterp1D(at, cell, wanted, dx); return true;
        case LINEAR: *result = cellLinearInterp1D(at, cell, wanted, dx); return true;
        case SPLINE: *result = cellSplineInterp1D(at, cell, wanted, dx); return true;
        case AKIMA: *result = cellAkimaInterp1D(at, cell, wanted, dx); return true;
        default: return false;
        }
    };
    double result = 0.0;
    const bool outside = cell < 0;
    if (outside) {
        const int e = validExtrapolation(extrap, dim, false);
        if (e == 0) return 0.0;
        // FORBIDDEN gets past validExtrapolation like any other listed code and is refused here,
        // where the point is known and can go into the message.
        if (e == FORBIDDEN) {
            refuseForbidden(*this, dim, ", X= " + coordinate(x));
            return 0.0;
        }
        if (e != CONSTANT) {
            if (evaluate(e, x, &result)) return result;
            refuseExtrapolation(*this, e, dim);
            return 0.0;
        }
    }
    const int m = validMethod(method, 1);
    if (m == 0) return 0.0;
    // For an outside point this is the CONSTANT case: the method is evaluated at the end node
    // nearest to x.
    if (evaluate(m, outside ? endX : x, &result)) return result;
    refuseMethod(*this, m, outside, dim);
    return 0.0;
}

double INTEG_table::cellInterp2D(int method, int extrap, double x, double y, int cellX, int cellY,
                                 double endX, double endY, double* dx, double* dy)
{
    const char* const dim = kDimensionText[2];
    // Both derivatives or none: one null or dummy pointer switches off the pair.
    const bool wanted = dx != nullptr && dy != nullptr && dx != kDummy && dy != kDummy;
    const auto M = [method] { return interpMethodName(method); };
    const int resolved = method == DEFAULT ? m_tind : method;
    const bool sameOrder = allAxesInSameOrder(nullptr);
    // Only LINEAR, CUBIC and SPLINE accept one rising and one falling axis; the remaining codes
    // need both in the same order.
    if (resolved != LINEAR && resolved != CUBIC && resolved != SPLINE && !sameOrder) {
        refuseOrder(*this, "It if forbidden to interpolate using method " + M() + " method in 2D table " + m_name +
                               " when the axes are not ordered in the same ascending/descending order");
        return 0.0;
    }
    // The extrapolation is compared as passed, without resolving DEFAULT. insideCell2D makes the
    // same comparison for splines, and the two must stay alike or a point would be answered on one
    // route and refused on the other.
    if (wanted && resolved != LINEAR && extrap != LINEAR && !sameOrder) {
        refuseOrder(*this, "Error trying to calculate the derivatives for the 2D table " + m_name + " using method " +
                               M() + ". The 2 axes must be in the same ascending/descending order");
        return 0.0;
    }
    // Akima needs three nodes on each axis; smaller tables are answered bilinearly.
    const bool akimaAsLinear = m_nx <= 2 || m_ny <= 2;

    // The cell routine of a code at a point; false for a code without one in 2-D.
    const auto evaluate = [&](int code, double ax, double ay, double* result) {
        switch (code) {
        case CONSTANT: *result = cellConstantInterp2D(ax, ay, cellX, cellY, wanted, dx, dy); return true;
        case LINEAR: *result = cellLinearInterp2D(ax, ay, cellX, cellY, wanted, dx, dy); return true;
        case CUBIC: *result = cellCubicInterp2D(ax, ay, cellX, cellY, wanted, dx, dy); return true;
        case SPLINE: *result = cellSplineInterp2D(ax, ay, cellX, cellY, wanted, dx, dy); return true;
        case AKIMA:
            *result = akimaAsLinear ? cellLinearInterp2D(ax, ay, cellX, cellY, wanted, dx, dy)
                                    : cellAkimaInterp2D(ax, ay, cellX, cellY, wanted, dx, dy);
            return true;
        default: return false;
        }
    };
    double result = 0.0;
    // One axis outside is enough. On the axis that is still inside, the end value equals the
    // coordinate itself, so CONSTANT moves the point only along the axis it left.
    const bool outside = cellX < 0 || cellY < 0;
    if (outside) {
        const int e = validExtrapolation(extrap, dim, false);
        if (e == 0) return 0.0;
        if (e == FORBIDDEN) {
            refuseForbidden(*this, dim, ", X= " + coordinate(x) + " Y= " + coordinate(y));
            return 0.0;
        }
        if (e != CONSTANT) {
            if (evaluate(e, x, y, &result)) return result;
            refuseExtrapolation(*this, e, dim);
            return 0.0;
        }
    }
    const int m = validMethod(method, 2, x, y);
    if (m == 0) return 0.0;
    if (evaluate(m, outside ? endX : x, outside ? endY : y, &result)) return result;
    refuseMethod(*this, m, outside, dim);
    return 0.0;
}

double INTEG_table::cellInterp3D(int method, int extrap, double x, double y, double z, int cellX,
                                 int cellY, int cellZ, double endX, double endY, double endZ,
                                 double* dx, double* dy, double* dz)
{
    const char* const dim = kDimensionText[3];
    // Unlike in two dimensions, the dummy switches derivatives off only when all three pointers
    // are the dummy; a single dummy among real pointers is simply written to.
    const bool wanted = dx != nullptr && dy != nullptr && dz != nullptr &&
                        !(dx == kDummy && dy == kDummy && dz == kDummy);
    const auto M = [method] { return interpMethodName(method); };
    const int resolved = method == DEFAULT ? m_tind : method;
    const int resolvedExtrap = extrap == DEFAULT ? m_texd : extrap;
    const bool sameOrder = allAxesInSameOrder(nullptr);
    if (resolved != LINEAR && !sameOrder) {
        refuseOrder(*this, "Forbidden to interpolate in a 3D table (name:" + m_name + ") using method " + M() +
                               " when axes are not ordered in the same ascending/descending order");
        return 0.0;
    }
    if (wanted) {
        const bool plainExtrap = resolvedExtrap == CONSTANT || resolvedExtrap == LINEAR;
        const bool methodGives = resolved == CONSTANT || resolved == LINEAR || resolved == SPLINE;
        // CONSTANT, LINEAR and SPLINE can give derivatives, and only SPLINE does so with an
        // extrapolation other than CONSTANT or LINEAR. The test does not look at the cells, so
        // LINEAR with FORBIDDEN is refused even for an inside point when derivatives are wanted.
        if (!methodGives || (!plainExtrap && resolved != SPLINE)) {
            topClass()->runErrReport(kNoDerivativesCode, dim, "");
            return 0.0;
        }
        if (!(resolved == LINEAR && plainExtrap) && !sameOrder) {
            refuseOrder(*this, "Error trying to calculate the derivatives for the 3D table " + m_name +
                                   " using method " + M() + ". The 3 axes must be in the same ascending/descending order");
            return 0.0;
        }
    }

    // The cell routine of a code at a point; false for a code without one in 3-D.
    const auto evaluate = [&](int code, double ax, double ay, double az, double* result) {
        // CUBIC and AKIMA have no routine here, so they end in the default case and the caller of
        // this lambda makes the report that fits.
        switch (code) {
        case CONSTANT:
            *result = cellConstantInterp3D(ax, ay, az, cellX, cellY, cellZ, wanted, dx, dy, dz);
            return true;
        case LINEAR: *result = cellLinearInterp3D(ax, ay, az, cellX, cellY, cellZ, wanted, dx, dy, dz); return true;
        case SPLINE: *result = cellSplineInterp3D(ax, ay, az, cellX, cellY, cellZ, wanted, dx, dy, dz); return true;
        default: return false;
        }
    };
    double result = 0.0;
    const bool outside = cellX < 0 || cellY < 0 || cellZ < 0;
    if (outside) {
        const int e = validExtrapolation(extrap, dim, false);
        if (e == 0) return 0.0;
        if (e == FORBIDDEN) {
            refuseForbidden(*this, dim, ", X= " + coordinate(x) + " Y= " + coordinate(y) + " Z= " + coordinate(z));
            return 0.0;
        }
        if (e != CONSTANT) {
            if (evaluate(e, x, y, z, &result)) return result;
            refuseExtrapolation(*this, e, dim);
            return 0.0;
        }
    }
    const int m = validMethod(method, 3);
    if (m == 0) return 0.0;
    if (evaluate(m, outside ? endX : x, outside ? endY : y, outside ? endZ : z, &result)) return result;
    refuseMethod(*this, m, outside, dim);
    return 0.0;
}

// --- the public calls ---------------------------------------------------------------------------

// The look-ups of a table whose data answer the dimension asked (checkDim goes on) take their
// cells from findCellKept and, inside the table with a listed method the dimension has, go to
// the method's cell routine straight away: what cellInterp1D and cellInterp2D do there, without
// the tests that only the refusals and the extrapolations need.

double INTEG_table::interp1D(int method, int extrap, double x, double* dx)
{
    // A table of its own dimension at a point inside it, no derivative wanted, a listed method
    // with a cell routine: only the cell and the value.
    t_lookups& ready = m_lookups;
    // Uses the plan as it stands and never builds one: a new or reshaped table fails `planned` or
    // sameShape() and takes the general route, which prepares the plan for the next call. An empty
    // m_type is sent there too, because is2DM has to fill it first.
    if (dx == nullptr && ready.planned && !m_type.empty() && ready.own1D && sameShape() && isFiniteInput(x)) {
        const int m = listedMethod(method);
        // Akima wants an axis that rises (the only one of a 1-D table).
        if (m == LINEAR || m == SPLINE || (m == AKIMA && m_xAscending)) {
            double endX = x;
            const int cell = findCellKept(ready, 0, m_x.data(), m_nx, x, &endX);
            // An outside point falls through, and the general route finds its cell again and
            // applies the extrapolation.
            if (cell >= 0) {
                // cellLinearInterp1D of a cell with its upper node and value.
                if (m == LINEAR && ready.linear1D) {
                    const std::size_t c = static_cast<std::size_t>(cell);
                    return blend1D(cellCoordinate(m_x.data(), c, x), m_v[c], m_v[c + 1]);
                }
                if (m == LINEAR) return cellLinearInterp1D(x, cell, false, nullptr);
                if (m == SPLINE) return ready.linear1D ? splineInside1D(x, cell) : cellSplineInterp1D(x, cell, false, nullptr);
                // cellAkimaInterp1D once its slopes and cubics are kept, on rising nodes.
                const std::size_t n = static_cast<std::size_t>(m_nx);
                // Four coefficients for each of the n - 1 cells, so 16 for 5 nodes; a different
                // size means that the cubics are not prepared yet, and cellAkimaInterp1D answers
                // instead.
                if (m_nx >= 4 && ready.axes[0].strict && ready.axes[0].direction > 0.0 &&
                    ready.akimaCubics.size() == 4 * (n - 1)) {
                    double scratch = 0.0;
                    return eng::akimaPrepared1D(m_x.data(), m_v.data(), ready.akimaSlopes.data(),
                                                ready.akimaCubics.data(), m_nx, x, &scratch, cell + 1);
                }
                return cellAkimaInterp1D(x, cell, false, nullptr);
            }
        }
    }
    return interp1DAnyCase(method, extrap, x, dx);
}

double INTEG_table::interp1DAnyCase(int method, int extrap, double x, double* dx)
{
    zero(dx);
    // NaN and infinity give 1.0 without a report, and the slope has already been set to 0.
    if (!isFiniteInput(x)) return 1.0;
    const bool table2DM = is2DM();
    t_lookups& kept = lookups();
    // checkDim is called only when the plan shows an obstacle, and it then either reports or
    // answers a single value. A refusal returns the 1.0 set here.
    if (table2DM || kept.dims != 1 || !kept.goesOn) {
        double result = 1.0;
        if (checkDim(1, method, extrap, &result, dx, nullptr, nullptr) < 2) return result;
    }
    double endX = x;
    const int cell = findCellKept(kept, 0, m_x.data(), m_nx, x, &endX);
    double result = 0.0;
    // Tried first as the short route; cellInterp1D takes over whatever it declines and makes the
    // reports.
    if (insideCell1D(method, extrap, x, cell, dx, &result)) return result;
    return cellInterp1D(method, extrap, x, cell, endX, dx);
}

// Answers only the plain case of an inside point with a listed method. A false return has written
// nothing and reported nothing, so the caller can pass the same arguments to cellInterp1D.
bool INTEG_table::insideCell1D(int method, int extrap, double x, int cell, double* dx, double* result)
{
    const bool wanted = dx != nullptr && dx != kDummy;
    // Derivatives with a CUBIC extrapolation are refused even inside.
    if (cell < 0 || (wanted && (extrap == DEFAULT ? m_texd : extrap) == CUBIC)) return false;
    const int m = listedMethod(method);
    const bool anyAscending = m_xAscending || (m_ny != 0 && m_yAscending) || (m_nz != 0 && m_zAscending);
    if (m == LINEAR)
        *result = cellLinearInterp1D(x, cell, wanted, dx);
    else if (m == SPLINE)
        *result = cellSplineInterp1D(x, cell, wanted, dx);
    else if (m == AKIMA && anyAscending)
        *result = cellAkimaInterp1D(x, cell, wanted, dx);
    else
        return false;
    return true;
}

double INTEG_table::interp2D(int method, int extrap, double x, double y, double* dx, double* dy)
{
    // A linear table at a point inside it, no derivatives wanted and no Akima code (whose order
    // test comes first): only the cells and the bilinear value.
    t_lookups& ready = m_lookups;
    // The same idea as in interp1D, for two axes: every condition is one the general route would
    // otherwise test, and a failed one only costs the longer way.
    if (dx == nullptr && dy == nullptr && ready.planned && !m_type.empty() && ready.linear2D && ready.linearListed &&
        extrap != AKIMA &&
        (method == LINEAR || (method == DEFAULT && ready.defaultLinear)) && sameShape() && isFiniteInput(x) &&
        isFiniteInput(y)) {
        double endX = x, endY = y;
        const int cellX = findCellKept(ready, 0, m_x.data(), m_nx, x, &endX);
        const int cellY = findCellKept(ready, 1, m_y.data(), m_ny, y, &endY);
        // Both axes must be inside; if either is not, the general route repeats the search and
        // extrapolates.
        if (cellX >= 0 && cellY >= 0) return cellLinearInside2D(x, y, cellX, cellY);
    }
    return interp2DAnyCase(method, extrap, x, y, dx, dy);
}

double INTEG_table::interp2DAnyCase(int method, int extrap, double x, double y, double* dx, double* dy)
{
    // Comes before all other tests, so it also covers 2DM tables and points that are not finite.
    // It looks at the codes as passed, and a default that stands for AKIMA is left to the later
    // order tests.
    if ((method == AKIMA || extrap == AKIMA) && firstLongAxisDescending(*this, 2)) {
        refuseOrder(*this, "Forbidden to interpolate in table " + m_name + kAkima2DDescending);
        return 0.0;
    }
    // dx without dy is refused. The reverse passes, and on an ordinary table it counts as no
    // derivatives wanted.
    if (dx != nullptr && dy == nullptr) {
        topClass()->runErrReport(kPartialDerivativesCode, "2");
        return 0.0;
    }
    if (!isFiniteInput(x) || !isFiniteInput(y)) return 1.0;
    // For a 2DM table the first coordinate is the parameter that selects the members, and the
    // second is the point inside them.
    if (is2DM()) return interp2D_nonCubic(method, extrap, x, y, dx, dy);
    t_lookups& kept = lookups();
    if (kept.dims != 2 || !kept.goesOn) {
        double result = 1.0;
        if (checkDim(2, method, extrap, &result, dx, dy, nullptr) < 2) return result;
    }
    // Moving the coordinate onto the only node makes the table constant along that axis: no x is
    // outside, so no extrapolation is applied there. The dimension and data checks above ensure
    // that the node exists.
    if (m_nx == 1) x = m_x[0];
    if (m_ny == 1) y = m_y[0];
    double endX = x, endY = y;
    const int cellX = findCellKept(kept, 0, m_x.data(), m_nx, x, &endX);
    const int cellY = findCellKept(kept, 1, m_y.data(), m_ny, y, &endY);
    double result = 0.0;
    if (insideCell2D(method, extrap, x, y, cellX, cellY, dx, dy, &result)) return result;
    return cellInterp2D(method, extrap, x, y, cellX, cellY, endX, endY, dx, dy);
}

bool INTEG_table::insideCell2D(int method, int extrap, double x, double y, int cellX, int cellY, double* dx,
                               double* dy, double* result)
{
    // Like insideCell1D, declines in silence whatever needs a refusal or an extrapolation, leaving
    // it to cellInterp2D.
    if (cellX < 0 || cellY < 0) return false;
    const bool wanted = dx != nullptr && dy != nullptr && dx != kDummy && dy != kDummy;
    const int m = listedMethod(method);
    if (m == LINEAR) {
        *result = lookups().linear2D && !wanted ? cellLinearInside2D(x, y, cellX, cellY)
                                                 : cellLinearInterp2D(x, y, cellX, cellY, wanted, dx, dy);
        return true;
    }
    // Spline derivatives need axes in one order unless LINEAR extrapolates; Akima always, and
    // three nodes on each axis (else it is bilinear).
    if (m == SPLINE && !(wanted && extrap != LINEAR && !allAxesInSameOrder(nullptr))) {
        *result = cellSplineInterp2D(x, y, cellX, cellY, wanted, dx, dy);
        return true;
    }
    if (m == AKIMA && allAxesInSameOrder(nullptr)) {
        *result = m_nx <= 2 || m_ny <= 2 ? cellLinearInterp2D(x, y, cellX, cellY, wanted, dx, dy)
                                         : cellAkimaInterp2D(x, y, cellX, cellY, wanted, dx, dy);
        return true;
    }
    return false;
}

double INTEG_table::interp3D(int method, int extrap, double x, double y, double z, double* dx,
                             double* dy, double* dz)
{
    if (dx != nullptr && (dy == nullptr || dz == nullptr)) {
        topClass()->runErrReport(kPartialDerivativesCode, "3");
        return 0.0;
    }
    // Only the first axis with at least two nodes is tested here. Axes of mixed order are noticed
    // later, by the order test in cellInterp3D.
    if (method != LINEAR && firstLongAxisDescending(*this, 3)) {
        refuseOrder(*this, "Forbidden to interpolate in 3D table " + m_name + k3DDescending);
        return 0.0;
    }
    if (!isFiniteInput(x) || !isFiniteInput(y) || !isFiniteInput(z)) return 1.0;
    double result = 1.0;
    // A refusal returns the preset 1.0, a single value returns itself; only 2 goes on. It must
    // come before the reads of m_x[0], m_y[0] and m_z[0].
    if (checkDim(3, method, extrap, &result, dx, dy, dz) < 2) return result;
    if (m_nx == 1) x = m_x[0];
    if (m_ny == 1) y = m_y[0];
    if (m_nz == 1) z = m_z[0];
    double endX = x, endY = y, endZ = z;
    t_lookups& kept = lookups();
    const int cellX = findCellKept(kept, 0, m_x.data(), m_nx, x, &endX);
    const int cellY = findCellKept(kept, 1, m_y.data(), m_ny, y, &endY);
    const int cellZ = findCellKept(kept, 2, m_z.data(), m_nz, z, &endZ);
    // There is no short cut for inside points in three dimensions, so each one goes through the
    // full tests of the dispatch.
    return cellInterp3D(method, extrap, x, y, z, cellX, cellY, cellZ, endX, endY, endZ, dx, dy, dz);
}

double INTEG_table::interpd1D(double x, double* dx)
{
    // DEFAULT is resolved later from the table's own settings; if none is set, the dispatch
    // reports it and the look-up gives 0.
    return interp1D(DEFAULT, DEFAULT, x, dx);
}

double INTEG_table::interpd2D(double x, double y, double* dx, double* dy)
{
    return interp2D(DEFAULT, DEFAULT, x, y, dx, dy);
}

double INTEG_table::interpd3D(double x, double y, double z, double* dx, double* dy, double* dz)
{
    return interp3D(DEFAULT, DEFAULT, x, y, z, dx, dy, dz);
}

namespace {

// The caller's cell as a guess (none without a pointer) and the cell found written back.
int guessOf(const int* cell) { return cell != nullptr ? *cell : -1; }

void store(int* cell, int found)
{
    if (cell != nullptr) *cell = found;
}

}  // namespace

double INTEG_table::interpHist1D(int method, int extrap, double x, int* cellX, double* dx)
{
    // Returns before the cell or the slope is touched, so the caller's last good cell survives a
    // bad point.
    if (!isFiniteInput(x)) return 1.0;
    double result = 1.0;
    // Leaves the caller's cell alone when the table is refused or holds a single value, since no
    // search has been made.
    if (checkDim(1, method, extrap, &result, dx, nullptr, nullptr) < 2) return result;
    double endX = x;
    const int cell = findCellHist(m_x.data(), m_nx, x, guessOf(cellX), &endX);
    // Stored before the evaluation, so the cell is updated even if the method is then refused. It
    // can be one of the negative outside codes, which the next call treats as no guess.
    store(cellX, cell);
    if (insideCell1D(method, extrap, x, cell, dx, &result)) return result;
    return cellInterp1D(method, extrap, x, cell, endX, dx);
}

double INTEG_table::interpHist2D(int method, int extrap, double x, double y, int* cellX, int* cellY,
                                 double* dx, double* dy)
{
    if (dx != nullptr && dy == nullptr) {
        topClass()->runErrReport(kPartialDerivativesCode, "2");
        return 0.0;
    }
    if (!isFiniteInput(x) || !isFiniteInput(y)) return 1.0;
    double result = 1.0;
    if (checkDim(2, method, extrap, &result, dx, dy, nullptr) < 2) return result;
    double endX = x, endY = y;
    // Each axis has its own guess, so a jump on one of them does not slow the search on the other.
    const int cx = findCellHist(m_x.data(), m_nx, x, guessOf(cellX), &endX);
    const int cy = findCellHist(m_y.data(), m_ny, y, guessOf(cellY), &endY);
    store(cellX, cx);
    store(cellY, cy);
    if (insideCell2D(method, extrap, x, y, cx, cy, dx, dy, &result)) return result;
    return cellInterp2D(method, extrap, x, y, cx, cy, endX, endY, dx, dy);
}

double INTEG_table::interpHist3D(int method, int extrap, double x, double y, double z, int* cellX,
                                 int* cellY, int* cellZ, double* dx, double* dy, double* dz)
{
    if (dx != nullptr && (dy == nullptr || dz == nullptr)) {
        topClass()->runErrReport(kPartialDerivativesCode, "3");
        return 0.0;
    }
    // The fallback is 0.0 here and for a refused table, whereas interp3D and the 1-D and 2-D
    // history forms give 1.0.
    if (!isFiniteInput(x) || !isFiniteInput(y) || !isFiniteInput(z)) return 0.0;
    double result = 0.0;
    if (checkDim(3, method, extrap, &result, dx, dy, dz) < 2) return result;
    double endX = x, endY = y, endZ = z;
    const int cx = findCellHist(m_x.data(), m_nx, x, guessOf(cellX), &endX);
    const int cy = findCellHist(m_y.data(), m_ny, y, guessOf(cellY), &endY);
    const int cz = findCellHist(m_z.data(), m_nz, z, guessOf(cellZ), &endZ);
    store(cellX, cx);
    store(cellY, cy);
    store(cellZ, cz);
    return cellInterp3D(method, extrap, x, y, z, cx, cy, cz, endX, endY, endZ, dx, dy, dz);
}

double INTEG_table::interpHistd1D(double x, int* cellX, double* dx)
{
    return interpHist1D(DEFAULT, DEFAULT, x, cellX, dx);
}

double INTEG_table::interpHistd2D(double x, double y, int* cellX, int* cellY, double* dx, double* dy)
{
    return interpHist2D(DEFAULT, DEFAULT, x, y, cellX, cellY, dx, dy);
}

double INTEG_table::interpHistd3D(double x, double y, double z, int* cellX, int* cellY, int* cellZ,
                                  double* dx, double* dy, double* dz)
{
    return interpHist3D(DEFAULT, DEFAULT, x, y, z, cellX, cellY, cellZ, dx, dy, dz);
}

// --- 2DM ----------------------------------------------------------------------------------------

double INTEG_table::interp2D_nonCubic(int method, int extrap, double parameter, double x, double* d1,
                                      double* d2)
{
    // Cleared first, so every early return leaves zero derivatives; d1 is along the parameter and
    // d2 along x.
    zero(d1);
    zero(d2);
    if (m_subTables.empty()) {
        topClass()->runErrReport(kDataCode, (kEmpty2DM + m_name + ")").c_str());
        return 0.0;
    }
    // A member's value and slope at x; a member of one value is flat.
    const auto member = [&](INTEG_table& t, double* slope) {
        if (t.m_v.size() <= 1) {
            *slope = 0.0;
            return t.m_v.empty() ? 0.0 : t.m_v[0];
        }
        // A slope is requested on every call, so interp1D takes its general route, and a CUBIC
        // method or extrapolation is refused there for lack of derivatives.
        return t.interp1D(method, extrap, x, slope);
    };
    // With one member there is nothing to interpolate between, so the parameter does not change
    // the value and d1 stays 0.
    if (m_subTables.size() == 1) {
        INTEG_table& only = m_subTables[0];
        if (only.m_v.size() == 1 && only.m_axis0Value == parameter && !only.m_x.empty() && only.m_x[0] == x)
            return only.m_v[0];
        double slope = 0.0;
        const double value = only.interp1D(method, extrap, x, &slope);
        if (d2 != nullptr) *d2 = slope;
        return value;
    }
    // The first pair whose upper member lies at or above the parameter, else the last pair.
    std::size_t upper = 1;
    while (upper + 1 < m_subTables.size() && m_subTables[upper].m_axis0Value < parameter) ++upper;
    // With members at 1, 2 and 4, a parameter of 3 moves upper to 2 and pairs the members at 2 and
    // 4. A parameter of 5 uses that last pair and one of 0 uses the first.
    INTEG_table& low = m_subTables[upper - 1];
    INTEG_table& high = m_subTables[upper];
    double slopeLow = 0.0, slopeHigh = 0.0;
    const double vLow = member(low, &slopeLow);
    const double vHigh = member(high, &slopeHigh);
    const double width = high.m_axis0Value - low.m_axis0Value;
    // Two members at one parameter (allowed when the order is not checked): the lower one answers.
    const double w = width != 0.0 ? (parameter - low.m_axis0Value) / width : 0.0;
    if (d1 != nullptr) *d1 = width != 0.0 ? (vHigh - vLow) / width : 0.0;
    // Both the value and the slope along x are blended with the same weight. Member values of 10
    // and 20 at parameters 2 and 4 give 15 at 3, with d1 = 10 / 2 = 5.
    if (d2 != nullptr) *d2 = w * (slopeHigh - slopeLow) + slopeLow;
    return w * (vHigh - vLow) + vLow;
}

// --- cell crossing ------------------------------------------------------------------------------

namespace {

// The old cell serves both as the guess and as the value to compare with, so it should come from
// the same search: a point on node 1 is cell 0 for findCell but cell 1 here, and would count as a
// crossing. Leaving the table is a crossing, staying outside on the same side is not.
bool crossed(const std::vector<double>& nodes, int n, double x, int cell, int* newCell,
             int (*search)(const double*, int, double, int, double*))
{
    double end = x;
    // The count is cut to the nodes that are stored, so a short axis is searched only as far as it
    // goes and an empty one gives cell 0.
    const int found = search(nodes.data(), n <= static_cast<int>(nodes.size()) ? n : static_cast<int>(nodes.size()),
                             x, cell, &end);
    if (newCell != nullptr) *newCell = found;
    return found != cell;
}

}  // namespace

bool INTEG_table::cellCrossing1D(double x, int cell, int* newCell)
{
    return crossed(m_x, m_nx, x, cell, newCell, &findCellHist);
}

bool INTEG_table::cellCrossing2D(double x, double y, int cellX, int* newCellX, int cellY, int* newCellY)
{
    // Both axes are searched before the results are combined; calling crossed inside the || would
    // skip Y after a change in X and leave *newCellY unwritten.
    const bool changedX = crossed(m_x, m_nx, x, cellX, newCellX, &findCellHist);
    const bool changedY = crossed(m_y, m_ny, y, cellY, newCellY, &findCellHist);
    return changedX || changedY;
}

bool INTEG_table::cellCrossing3D(double x, double y, double z, int cellX, int* newCellX, int cellY,
                                 int* newCellY, int cellZ, int* newCellZ)
{
    // As in two dimensions, the three calls stand apart from the || so that each new cell is
    // stored whichever axis changed.
    const bool changedX = crossed(m_x, m_nx, x, cellX, newCellX, &findCellHist);
    const bool changedY = crossed(m_y, m_ny, y, cellY, newCellY, &findCellHist);
    const bool changedZ = crossed(m_z, m_nz, z, cellZ, newCellZ, &findCellHist);
    return changedX || changedY || changedZ;
}
