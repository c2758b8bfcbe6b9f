// The table object: construction, reset and copies, accessors, filling and changing, and the
// correction of marked values.
#include "tables/INTEG_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

const char* const kDbg1 = "DBG1";
const char* const kDbg2 = "DBG2";

const char* const kClearing = "Clearing table ";
const char* const kFillDataBegin = "Error when calling TABLE::fillData() (table ";
const char* const kFillDataSizes = ") with not valid sizes of array X,Y or Z";
const char* const kFillDataValues = ") with not valid size of values array";
const char* const kFillMethodsBegin = "Error when calling TABLE::fillInterpMethods (table ";
const char* const kFillMethodsEnd =
    ") with wrong number of interpolation/extrapolation methods";
// The parts join around the axis letter, index and name: index 9 of X in a table named T reads
// "Error when calling TABLE::setX[9] (table T) with index out of limit".
const char* const kSetNodeBegin = "Error when calling TABLE::set";
const char* const kSetNodeTable = "] (table ";
const char* const kSetNodeEnd = ") with index out of limit";
const char* const kChangedValue = "Changed value in table at index:(";
const char* const kIndexesOutOfLimits =
    "Error when calling TABLE::changeValue() with indexes out of limits (";

const char* const kInitVersion = "1.0";
const char* const kType1D = "1D";
const char* const kType2D = "2D";
const char* const kType3D = "3D";
const char* const kType2DM = "2DM";
const char* const kTypeUnknown = "UNKONWN";

const std::int32_t kDefaultMethods[INTEG_table::kMaxMethods] = {
    INTEG_table::LINEAR, INTEG_table::FORBIDDEN, INTEG_table::CONSTANT, INTEG_table::QUADRATIC,
    INTEG_table::CUBIC,  INTEG_table::SPLINE,    INTEG_table::AKIMA};

// The closing parenthesis belongs to the one left open at the end of kChangedValue and
// kIndexesOutOfLimits.
std::string indexText(int i, int j, int k)
{
    return std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) + ")";
}

// Entry i (from 1) of a list of n, clamped to the list; `empty` when there is none.
template <typename T>
T clampedEntry(const T* list, long long n, int i, T empty)
{
    if (n <= 0) return empty;
    // With n = 3, i = 0 gives position 0, i = 2 gives 1 and i = 9 gives 2, so no index reads
    // outside the list.
    const long long position = std::min<long long>(std::max(i, 1), n) - 1;
    return list[position];
}

void replaceAxis(std::vector<double>& nodes, std::int32_t* count, int n, const double* src)
{
    // For n <= 0 neither the nodes nor the count change, so this cannot be used to empty an axis.
    // A null `count` serves the callers that keep the count themselves.
    if (n <= 0) return;
    if (src != nullptr)
        nodes.assign(src, src + n);
    else
        nodes.assign(static_cast<std::size_t>(n), 0.0);
    if (count != nullptr) *count = n;
}

}  // namespace

// --- construction and reset -------------------------------------------------------------------

INTEG_table::INTEG_table(void* owner)
    : INTEG_topClass(false, false, nullptr, nullptr),
      INTEG_functions(static_cast<INTEG_topClass*>(owner))
{
    // The cast from void* adjusts nothing, so the caller must have converted its object to
    // INTEG_topClass* before passing it; a pointer to another base or to the derived object could
    // point to the wrong place.
    if (owner != nullptr) setMainModel(static_cast<INTEG_topClass*>(owner));
    setTraceProgramme(true);
    setLogProgramme(true);
    init();
    // init leaves this switch alone, so the constructor sets it.
    m_orderedAxesRead = true;
}

INTEG_table::INTEG_table(int nx, const double* x, int ny, const double* y, int nz,
                         const double* z, const double* v, const std::string& name)
    : INTEG_topClass(false, false, nullptr, nullptr), INTEG_functions(nullptr)
{
    setTraceProgramme(traceProgramme());
    setLogProgramme(logProgramme());
    init();
    m_orderedAxesRead = true;
    m_name = name;

    const bool countsValid = nx >= 0 && ny >= 0 && nz >= 0;
    const bool arraysGiven = (nx == 0 || x != nullptr) && (ny == 0 || y != nullptr) &&
                             (nz == 0 || z != nullptr);
    // Returning before any count is assigned keeps the empty state made by init; only the name is
    // already set.
    if (!countsValid || !arraysGiven) return;
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    // nv() reads the members, so the counts have to be stored before this call. If the values are
    // then missing, the counts go back to 0 to agree with the still empty vectors.
    const int values = nv();
    if (values > 0 && v == nullptr) {
        m_nx = m_ny = m_nz = 0;
        return;
    }
    replaceAxis(m_x, nullptr, nx, x);
    replaceAxis(m_y, nullptr, ny, y);
    replaceAxis(m_z, nullptr, nz, z);
    replaceAxis(m_v, nullptr, values, v);
}

void INTEG_table::copyFromTable1D(INTEG_table* other)
{
    if (other != nullptr) *this = *other;
}

void INTEG_table::copyFromTable2D(INTEG_table* other)
{
    copyFromTable1D(other);
}

void INTEG_table::copyFromTable3D(INTEG_table* other)
{
    copyFromTable1D(other);
}

bool INTEG_table::init()
{
    m_fileName.clear();
    m_cdate.clear();
    m_mdate.clear();
    m_version = kInitVersion;
    m_type.clear();
    m_description.clear();
    m_revision.clear();
    for (std::string& text : m_axisId) text.clear();
    for (std::string& text : m_axisDescription) text.clear();
    // Dropped together with the data, because the spline coefficients, inverse checks and look-up
    // plans all describe the old nodes and values.
    dropCaches();
    m_nx = m_ny = m_nz = 0;
    m_x.clear();
    m_y.clear();
    m_z.clear();
    m_v.clear();
    createDefaultInterpMethods();
    m_subTables.clear();
    m_xAscending = m_yAscending = m_zAscending = true;
    m_axis0Value = kNoAxis0Value;
    return true;
}

void INTEG_table::dropCaches()
{
    // The flags fall together with the coefficients: a flag left true would let stale or empty
    // coefficients pass for those of the present data.
    m_splineReady = false;
    m_inverseChecked = false;
    m_inverseSplineChecked = false;
    m_splineCoef.clear();
    dropLookups();
}

void INTEG_table::dropLookups()
{
    // A fresh t_lookups has `planned` false, so lookups() plans again and the inline linear
    // look-ups take their full path until then.
    m_lookups = t_lookups();
}

bool INTEG_table::clear(bool silent)
{
    if (!silent) logLine(kDbg2, kClearing + m_name);
    return init();
}

void INTEG_table::createDefaultInterpMethods()
{
    dropLookups();
    // The lists have room for 10 codes and the defaults fill 7, so the zeroing leaves the last 3
    // entries at 0 instead of old codes.
    std::fill(std::begin(m_tin), std::end(m_tin), 0);
    std::fill(std::begin(m_tex), std::end(m_tex), 0);
    std::copy(std::begin(kDefaultMethods), std::end(kDefaultMethods), m_tin);
    std::copy(std::begin(kDefaultMethods), std::end(kDefaultMethods), m_tex);
    m_ntin = m_ntex = kMaxMethods;
    m_tind = m_texd = LINEAR;
}

bool INTEG_table::copyInterpolationMethods(INTEG_table* other)
{
    if (other == nullptr) return false;
    // sameShape compares counts, vector lengths and the type's length but no method codes, so
    // without this call the kept method bits would go on describing the old lists.
    dropLookups();
    m_tind = other->m_tind;
    m_texd = other->m_texd;
    m_ntin = other->m_ntin;
    m_ntex = other->m_ntex;
    // The counts are public fields and may hold any number; the clamp keeps the copy inside the 10
    // entries of both arrays. Entries past the count keep their former codes.
    std::copy_n(other->m_tin, std::clamp(m_ntin, 0, kMethodListSize), m_tin);
    std::copy_n(other->m_tex, std::clamp(m_ntex, 0, kMethodListSize), m_tex);
    return true;
}

INTEG_topClass* INTEG_table::topClass()
{
    return m_mainModel != nullptr ? m_mainModel : this;
}

// --- accessors ----------------------------------------------------------------------------------

int INTEG_table::tin(int i) const
{
    // The count is limited to the array's room because m_ntin can be written directly: a count of
    // 12 is treated as 10.
    return clampedEntry<std::int32_t>(m_tin, std::min(m_ntin, kMethodListSize), i, DEFAULT);
}

int INTEG_table::tex(int i) const
{
    return clampedEntry<std::int32_t>(m_tex, std::min(m_ntex, kMethodListSize), i, DEFAULT);
}

double INTEG_table::x(int i) const
{
    // The vector's own length is the bound, not m_nx, since direct writes can make the two differ.
    return clampedEntry(m_x.data(), static_cast<long long>(m_x.size()), i, 0.0);
}

double INTEG_table::y(int i) const
{
    return clampedEntry(m_y.data(), static_cast<long long>(m_y.size()), i, 0.0);
}

double INTEG_table::z(int i) const
{
    return clampedEntry(m_z.data(), static_cast<long long>(m_z.size()), i, 0.0);
}

double INTEG_table::v(int i) const
{
    return clampedEntry(m_v.data(), static_cast<long long>(m_v.size()), i, 0.0);
}

double* INTEG_table::vx()
{
    // data() of an empty vector need not be null, hence the explicit test.
    return m_x.empty() ? nullptr : m_x.data();
}

double* INTEG_table::vy()
{
    return m_y.empty() ? nullptr : m_y.data();
}

double* INTEG_table::vz()
{
    return m_z.empty() ? nullptr : m_z.data();
}

double* INTEG_table::v()
{
    return m_v.empty() ? nullptr : m_v.data();
}

int INTEG_table::nv() const
{
    long long count = m_nx;
    if (m_nz > 0)
        count = static_cast<long long>(m_nx) * m_ny * m_nz;
    else if (m_ny > 0)
        count = static_cast<long long>(m_nx) * m_ny;
    return static_cast<int>(std::clamp<long long>(count, INT32_MIN, INT32_MAX));
}

int INTEG_table::dimension() const
{
    if (m_nz > 0) return 3;
    if (m_ny > 0) return 2;
    if (m_nx > 0) return 1;
    return 0;
}

std::string INTEG_table::type()
{
    // A stored text wins over the present counts; init empties it, after which the next call
    // computes it again.
    if (!m_type.empty()) return m_type;
    // Tested before the counts, because a 2DM member has X nodes only and would otherwise be named
    // "1D".
    if (m_axis0Value != kNoAxis0Value)
        m_type = kType2DM;
    else if (m_nz > 0)
        m_type = kType3D;
    else if (m_ny <= 0)
        m_type = m_nx > 0 ? kType1D : kTypeUnknown;
    else
        m_type = kType2D;
    return m_type;
}

bool INTEG_table::allAxesInSameOrder(bool* ascending) const
{
    // The flag of an axis with count 0 is ignored, so it cannot spoil the answer: a 1-D table
    // always agrees with itself.
    const bool same = (m_ny == 0 || m_yAscending == m_xAscending) &&
                      (m_nz == 0 || m_zAscending == m_xAscending);
    if (same && ascending != nullptr) *ascending = m_xAscending;
    return same;
}

// --- filling and changing ---------------------------------------------------------------------

void INTEG_table::assignVx(int n, const double* src)
{
    if (n <= 0) return;
    // The nodes are replaced through std::vector::assign, which does not accept a range of the
    // same vector, so src must not point into m_x. The same holds for the other three setters and
    // their vectors.
    replaceAxis(m_x, &m_nx, n, src);
    dropCaches();
}

void INTEG_table::assignVy(int n, const double* src)
{
    if (n <= 0) return;
    replaceAxis(m_y, &m_ny, n, src);
    dropCaches();
}

void INTEG_table::assignVz(int n, const double* src)
{
    if (n <= 0) return;
    replaceAxis(m_z, &m_nz, n, src);
    dropCaches();
}

void INTEG_table::assignV(int n, const double* src)
{
    if (n <= 0) return;
    replaceAxis(m_v, nullptr, n, src);
    dropCaches();
}

bool INTEG_table::fillData(const std::string& name, int nx, const double* x, int ny,
                           const double* y, int nz, const double* z, int nv, const double* v)
{
    // Resetting first means that every refusal below leaves an empty table. It also clears the
    // table's own vectors, so the arrays passed in must not be this table's. The messages still
    // show the former name, as m_name changes only after the checks.
    init();
    const bool sizesValid = nx >= 0 && ny >= 0 && nz >= 0 && (nx == 0 || x != nullptr) &&
                            (ny == 0 || y != nullptr) && (nz == 0 || z != nullptr);
    if (!sizesValid) {
        logLine(kDbg1, kFillDataBegin + m_name + kFillDataSizes);
        return false;
    }
    // The rule of nv(), applied to the arguments because the members are still 0. With nx = 3, ny
    // = 4 and nz = 0 the caller must pass nv = 12.
    long long expected = nx;
    if (nz > 0)
        expected = static_cast<long long>(nx) * ny * nz;
    else if (ny >= 1)
        expected = static_cast<long long>(nx) * ny;
    if (nv != expected || (nv > 0 && v == nullptr)) {
        logLine(kDbg1, kFillDataBegin + m_name + kFillDataValues);
        return false;
    }
    m_name = name;
    assignVx(nx, x);
    assignVy(ny, y);
    assignVz(nz, z);
    assignV(nv, v);
    // Called for its side effect of storing m_type: the inline linear look-ups need it filled, and
    // its length is part of the shape that sameShape compares.
    type();
    return true;
}

bool INTEG_table::fillInterpMethods(int nIn, const int* inList, int nEx, const int* exList)
{
    if (nIn < 1 || nEx < 1 || inList == nullptr || exList == nullptr) {
        logLine(kDbg1, kFillMethodsBegin + m_name + kFillMethodsEnd);
        return false;
    }
    dropLookups();
    m_ntin = std::min(nIn, kMaxMethods);
    m_ntex = std::min(nEx, kMaxMethods);
    std::copy_n(inList, m_ntin, m_tin);
    std::copy_n(exList, m_ntex, m_tex);
    // Taken from the first entry, so each default is also in its list of valid codes.
    m_tind = inList[0];
    m_texd = exList[0];
    return true;
}

namespace {

// A caller's index counted from 1 as one counted from 0; any index below 1 (INT_MIN too, where
// i - 1 overflows) becomes -1, which no axis holds.
int fromOne(int i)
{
    return i >= 1 ? i - 1 : -1;
}

// Node i (from 1) of an axis of `count` nodes; see changeX.
bool changeNode(INTEG_table& table, std::vector<double>& nodes, std::int32_t count,
                const char* letter, int i, double value)
{
    // An axis without nodes is refused silently; only a wrong index on an existing axis is logged.
    if (count <= 0 || nodes.empty()) return false;
    // The index is tested against the count and the vector's length, since the public members may
    // disagree.
    if (i >= 1 && i <= count && static_cast<std::size_t>(i) <= nodes.size()) {
        nodes[static_cast<std::size_t>(i) - 1] = value;
        return true;
    }
    table.logLine(kDbg1, kSetNodeBegin + std::string(letter) + "[" + std::to_string(i) +
                             kSetNodeTable + table.m_name + kSetNodeEnd);
    return false;
}

}  // namespace

bool INTEG_table::changeX(int i, double value)
{
    if (!changeNode(*this, m_x, m_nx, "X", i, value)) return false;
    // Changing a node in place alters no count or length, so sameShape would not notice it and the
    // old plans would stay in use.
    dropCaches();
    return true;
}

bool INTEG_table::changeY(int i, double value)
{
    if (!changeNode(*this, m_y, m_ny, "Y", i, value)) return false;
    dropCaches();
    return true;
}

bool INTEG_table::changeZ(int i, double value)
{
    if (!changeNode(*this, m_z, m_nz, "Z", i, value)) return false;
    dropCaches();
    return true;
}

int INTEG_table::getValueIndex(int i, int j, int k) const
{
    if (m_nx <= 0 || i < 0 || i >= m_nx) return -1;
    const int dims = dimension();
    // Each index is tested only when the dimension uses it, so a 1-D table ignores j and k
    // whatever they hold.
    if (dims < 2) return i;
    if (j < 0 || j >= m_ny) return -1;
    const long long row = static_cast<long long>(i) * m_ny + j;
    if (dims < 3) return static_cast<int>(row);
    if (k < 0 || k >= m_nz) return -1;
    // With ny = 4 and nz = 5, nodes (2, 1, 3) give row 2*4 + 1 = 9 and position 9*5 + 3 = 48.
    return static_cast<int>(row * m_nz + k);
}

long long INTEG_table::storedValueIndex(int i, int j, int k) const
{
    const int position = getValueIndex(i, j, k);
    // An index inside the axes may still lie beyond the stored values, because assignV and direct
    // writes can leave fewer than the axes imply.
    if (position < 0 || static_cast<std::size_t>(position) >= m_v.size()) return -1;
    return position;
}

bool INTEG_table::changeValue(int i, int j, int k, double value)
{
    if (m_nx == 0) return false;
    // fromOne turns 0 and negative indexes into -1, which getValueIndex refuses on each axis it
    // uses. The messages below show the caller's indexes, counted from 1.
    const long long position = storedValueIndex(fromOne(i), fromOne(j), fromOne(k));
    if (position < 0) {
        logLine(kDbg1, kIndexesOutOfLimits + indexText(i, j, k));
        return false;
    }
    m_v[static_cast<std::size_t>(position)] = value;
    dropCaches();
    logLine(kDbg2, kChangedValue + indexText(i, j, k));
    return true;
}

bool INTEG_table::getValue(int i, int j, int k, double* out)
{
    if (m_nx == 0 || out == nullptr) return false;
    const long long position = storedValueIndex(fromOne(i), fromOne(j), fromOne(k));
    if (position < 0) {
        logLine(kDbg1, kIndexesOutOfLimits + indexText(i, j, k));
        return false;
    }
    *out = m_v[static_cast<std::size_t>(position)];
    return true;
}

bool INTEG_table::correctWrongValues2D(EVectorBool* wrong)
{
    if (wrong == nullptr || m_nz >= 1 || m_ny <= 0) return false;
    const long long cells = static_cast<long long>(std::max(m_nx, 0)) * m_ny;
    // These checks make the unchecked reads and writes of m_v below valid: every position lies
    // below `cells`.
    if (static_cast<long long>(wrong->elements.size()) != cells) return false;
    if (static_cast<long long>(m_v.size()) < cells) return false;

    dropCaches();
    // Gauss-Seidel sweeps towards a discrete harmonic fill of the marked cells. Floating point
    // may never settle exactly, hence the bound.
    const long long maxSweeps = cells + 1;
    // A table of 3 by 4 nodes gets at most 13 sweeps. With one row holding 1, 99, 3 and the middle
    // marked, the first sweep writes (3 + 1) / 2 = 2, the second changes nothing and the loop
    // ends.
    for (long long sweep = 0; sweep < maxSweeps; ++sweep) {
        bool changed = false;
        for (int i = 0; i < m_nx; ++i) {
            for (int j = 0; j < m_ny; ++j) {
                const int position = getValueIndex(i, j);
                // The mask counts its entries from 1 while position counts from 0, hence the + 1.
                if (wrong->at(position + 1) == 0) continue;
                double sum = 0.0;
                int neighbours = 0;
                const auto add = [&](int ni, int nj) {
                    const int at = getValueIndex(ni, nj);
                    // Neighbours off the table answer -1 and are left out of both sum and count,
                    // so in a table of at least 3 by 3 nodes a corner averages 2 values, an edge 3
                    // and an inner cell 4. Marked neighbours take part with their present values.
                    if (at < 0) return;
                    sum += m_v[static_cast<std::size_t>(at)];
                    ++neighbours;
                };
                add(i + 1, j);
                add(i, j + 1);
                add(i - 1, j);
                add(i, j - 1);
                // Happens in a table of a single cell; going on would divide by zero.
                if (neighbours == 0) continue;
                const double mean = sum / neighbours;
                // Storing a NaN would spread it to marked neighbours, and as NaN never equals
                // itself the sweeps would run to their bound.
                if (std::isnan(mean)) continue;
                double& value = m_v[static_cast<std::size_t>(position)];
                // A marked cell that itself holds NaN compares unequal, so it counts as changed
                // and receives the mean.
                if (!(mean == value)) changed = true;
                value = mean;
            }
        }
        if (!changed) break;
    }
    return true;
}
