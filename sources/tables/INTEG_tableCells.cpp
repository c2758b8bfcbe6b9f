// Linear and constant interpolation inside one cell of a table, with its partial derivatives.
// The cell search and the choice of method lie with the caller; these routines read only the
// nodes and values that exist, whatever the counts say.
#include <cfloat>
#include <cmath>

#include "tables/INTEG_table.h"
#include "tables/INTEG_tableCell.h"

namespace {

// The cell routines in these sources report every refusal under this one code, so the text passed
// to reportNotEnoughData is what tells them apart.
const int kNotEnoughDataCode = 245;

bool hasNode(const std::vector<double>& nodes, int c)
{
    return c >= 0 && static_cast<std::size_t>(c) < nodes.size();
}

// Node c + 1 exists; counted without forming c + 1, which a caller's cell INT_MAX overflows.
bool hasUpperNode(const std::vector<double>& nodes, int c)
{
    // The sign test is needed before the cast: a cell of -1 would become the largest size_t, wrap
    // to 0 on the + 1 and pass as a node of any non-empty axis.
    return c >= 0 && static_cast<std::size_t>(c) + 1 < nodes.size();
}

double node(const std::vector<double>& nodes, int c)
{
    return hasNode(nodes, c) ? nodes[static_cast<std::size_t>(c)] : 0.0;
}

// Lets a routine write its derivatives without testing each pointer: nothing is stored when
// derivatives were not asked for or when this one has no place to go.
void put(bool wanted, double* out, double value)
{
    if (wanted && out != nullptr) *out = value;
}

// NaN and both infinities, the negative one included, become the same positive DBL_MAX. The 2-D
// linear routine uses it where coincident nodes would make a quotient infinite or undefined.
double finiteOrMax(double value)
{
    return std::isfinite(value) ? value : DBL_MAX;
}

// The corners of a cell: the lower node of each axis and the upper one (the lower again on an
// axis without an upper node, whose local coordinate is then 0). A caller's cell beyond the
// nodes of its axis has no corners: `valid` is false.
struct t_cellCorners {
    // In a 2-D cell the third entry of each array keeps the zero or false of the value
    // initialization and is not read.
    int low[3];
    int high[3];
    bool hasUpper[3];
    bool valid;
};

// The stored values with the layout of the table; positions beyond them read 0.
class t_valueGrid {
public:
    // Keeps a reference to the values, so a grid must not outlive the table it reads; the routines
    // here build it as a local for one cell.
    t_valueGrid(const std::vector<double>& values, int ny, int nz) : m_values(values), m_ny(ny), m_nz(nz) {}
    double at(int i, int j, int k = 0) const
    {
        // The last axis runs fastest, and a count of 0 is taken as 1 so that a 2-D table uses the
        // same formula. With ny = 3 and nz = 4, at(1, 2, 3) is (1 * 3 + 2) * 4 + 3 = 23, the last
        // value of a 2 x 3 x 4 table. The widening comes before the products so that large counts
        // do not overflow int.
        const long long position =
            (static_cast<long long>(i) * (m_ny > 0 ? m_ny : 1) + j) * (m_nz > 0 ? m_nz : 1) + k;
        // Only the whole position is checked, not each index: a j past its row would read from the
        // next row, so the indices must already lie on their axes.
        if (position < 0 || static_cast<std::size_t>(position) >= m_values.size()) return 0.0;
        return m_values[static_cast<std::size_t>(position)];
    }

private:
    const std::vector<double>& m_values;
    int m_ny;
    int m_nz;
};

}  // namespace

void INTEG_table::reportNotEnoughData(const char* what)
{
    const std::string text = "Table " + m_name + " has not enough data to compute " + what + ".";
    topClass()->runErrReport(kNotEnoughDataCode, text.c_str());
}

// --- one dimension -----------------------------------------------------------------------------

double INTEG_table::cellLinearInterp1D(double x, int cell, bool derivatives, double* dx)
{
    // One node makes the table constant, so the cell is ignored and the slope is 0.
    if (m_nx == 1 && !m_v.empty()) {
        put(derivatives, dx, 0.0);
        return m_v[0];
    }
    // A point outside works in the nearest cell: with 5 nodes, kCellAfter gives cell 3, whose
    // upper node 4 is the last one.
    const int c = tableWorkCell(cell, m_nx);
    // Tests the values, not the nodes, because v[c] and v[c + 1] are read next. The failure value
    // is DBL_MAX in one dimension, while the 2-D and 3-D routines return 0.
    if (static_cast<std::size_t>(c) + 1 >= m_v.size()) {
        put(derivatives, dx, 0.0);
        reportNotEnoughData("1D linear interpolation");
        return DBL_MAX;
    }
    const double v0 = m_v[static_cast<std::size_t>(c)];
    const double v1 = m_v[static_cast<std::size_t>(c) + 1];
    const double t = localCoordinate(m_x, c, x);
    if (derivatives) {
        // A missing upper node and two coincident nodes both give a width of 0, and the slope is
        // then reported as 0 instead of dividing by it.
        const double h = hasUpperNode(m_x, c) ? m_x[static_cast<std::size_t>(c) + 1] - m_x[static_cast<std::size_t>(c)] : 0.0;
        put(true, dx, h != 0.0 ? (v1 - v0) / h : 0.0);
    }
    return blend1D(t, v0, v1);
}

double INTEG_table::cellConstantInterp1D(double x, int cell, bool derivatives, double* dx)
{
    // Written before any exit, so a refused look-up leaves a zero slope too.
    put(derivatives, dx, 0.0);
    if (m_nx == 1 && !m_v.empty()) return m_v[0];
    const int c = tableWorkCell(cell, m_nx);
    if (static_cast<std::size_t>(c) + 1 >= m_v.size()) {
        reportNotEnoughData("1D constant interpolation");
        return DBL_MAX;
    }
    // Truncation makes a step: a local coordinate of 0.7 becomes 0 and picks the lower node's
    // value, and exactly 1 picks the upper node's.
    const double t = std::trunc(localCoordinate(m_x, c, x));
    return t * m_v[static_cast<std::size_t>(c) + 1] + (1.0 - t) * m_v[static_cast<std::size_t>(c)];
}

// --- two dimensions ----------------------------------------------------------------------------

namespace {

t_cellCorners cellCorners2D(const INTEG_table& table, int cellX, int cellY)
{
    t_cellCorners corners{};
    corners.low[0] = tableWorkCell(cellX, table.m_nx);
    corners.low[1] = tableWorkCell(cellY, table.m_ny);
    corners.valid = true;
    for (int axis = 0; axis < 2; ++axis) {
        const std::vector<double>& nodes = axis == 0 ? table.m_x : table.m_y;
        // One axis without its lower node spoils the whole cell. The test looks at the stored
        // nodes, since the counts used by tableWorkCell may promise more than there are.
        corners.valid = corners.valid && hasNode(nodes, corners.low[axis]);
        corners.hasUpper[axis] = hasUpperNode(nodes, corners.low[axis]);
        // On a one-node axis high equals low, so both corners read the same value and the axis
        // drops out of the blend.
        corners.high[axis] = corners.low[axis] + (corners.hasUpper[axis] ? 1 : 0);
    }
    return corners;
}

}  // namespace

double INTEG_table::cellLinearInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                                       double* dx, double* dy)
{
    if (m_v.size() == 1) return m_v[0];
    const t_cellCorners c = cellCorners2D(*this, cellX, cellY);
    // The number of values must match the counts exactly; surplus values are refused as well,
    // because they leave the layout in doubt. The product is formed in 64 bits, as two large
    // counts could overflow int.
    if (static_cast<long long>(m_v.size()) != static_cast<long long>(m_nx) * m_ny || !c.valid) {
        put(derivatives, dx, 0.0);
        put(derivatives, dy, 0.0);
        reportNotEnoughData("2D linear interpolation");
        return 0.0;
    }
    const t_valueGrid grid(m_v, m_ny, 0);
    const int i = c.low[0], i1 = c.high[0], j = c.low[1], j1 = c.high[1];
    const double v00 = grid.at(i, j), v01 = grid.at(i, j1), v10 = grid.at(i1, j),
                 v11 = grid.at(i1, j1);
    // Without derivatives the value comes from the blend, with them from the polynomial below. The
    // two agree mathematically but may differ in the last digits.
    if (!derivatives)
        return blend2D(localCoordinate(m_x, i, x), localCoordinate(m_y, j, y), v00, v01, v10, v11);

    // The cell as c0 + h*x + g*y + f*x*y.
    const double xi = node(m_x, i), xi1 = node(m_x, i1);
    const double yj = node(m_y, j), yj1 = node(m_y, j1);
    // Example with x from 0 to 2, y from 0 to 4 and v00 = 1, v01 = 5, v10 = 3, v11 = 15: f = 8 / 8
    // = 1, then g = 1, h = 1 and c0 = 1. At (1, 2) the value is 2 + (2 + 1) * 1 + 1 = 6, the mean
    // of the corners. Without an upper node the divisor would be 0, so the term is dropped.
    const double f = c.hasUpper[0] && c.hasUpper[1]
                         ? (v11 - v10 + v00 - v01) / ((xi - xi1) * (yj - yj1))
                         : 0.0;
    const double g = c.hasUpper[1] ? (v00 - v01) / (yj - yj1) - f * xi : 0.0;
    const double h = c.hasUpper[0] ? (v00 - v10) / (xi - xi1) - f * yj : 0.0;
    // Chosen so that the polynomial gives exactly v00 at the lower corner, apart from rounding; it
    // needs f, g and h first.
    const double c0 = v00 - (h * xi + (f * xi + g) * yj);
    put(true, dx, finiteOrMax(y * f + h));
    put(true, dy, finiteOrMax(x * f + g));
    return finiteOrMax(y * g + ((y * f + h) * x + c0));
}

double INTEG_table::cellConstantInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                                         double* dx, double* dy)
{
    put(derivatives, dx, 0.0);
    put(derivatives, dy, 0.0);
    const t_cellCorners c = cellCorners2D(*this, cellX, cellY);
    if (static_cast<long long>(m_v.size()) != static_cast<long long>(m_nx) * m_ny || !c.valid) {
        reportNotEnoughData("2D constant interpolation");
        return 0.0;
    }
    const t_valueGrid grid(m_v, m_ny, 0);
    const int i = c.low[0], i1 = c.high[0], j = c.low[1], j1 = c.high[1];
    // Each axis is truncated by itself, so local coordinates 0.4 and 1 become 0 and 1 and select
    // the value at (i, j1).
    return blend2D(std::trunc(localCoordinate(m_x, i, x)), std::trunc(localCoordinate(m_y, j, y)),
                   grid.at(i, j), grid.at(i, j1), grid.at(i1, j), grid.at(i1, j1));
}

// --- three dimensions --------------------------------------------------------------------------

namespace {

// The eight corner values of a cell, c[a][b][d] at (i or i+1, j or j+1, k or k+1).
struct t_cube {
    double c[2][2][2];
};

t_cellCorners cellCorners3D(const INTEG_table& table, int cellX, int cellY, int cellZ)
{
    t_cellCorners corners{};
    corners.low[0] = tableWorkCell(cellX, table.m_nx);
    corners.low[1] = tableWorkCell(cellY, table.m_ny);
    corners.low[2] = tableWorkCell(cellZ, table.m_nz);
    const std::vector<double>* axes[3] = {&table.m_x, &table.m_y, &table.m_z};
    corners.valid = true;
    for (int axis = 0; axis < 3; ++axis) {
        corners.valid = corners.valid && hasNode(*axes[axis], corners.low[axis]);
        corners.hasUpper[axis] = hasUpperNode(*axes[axis], corners.low[axis]);
        corners.high[axis] = corners.low[axis] + (corners.hasUpper[axis] ? 1 : 0);
    }
    return corners;
}

// Gathers the corners once, so that the blend and the three derivatives work on the same eight
// numbers.
t_cube cubeValues(const INTEG_table& table, const t_cellCorners& corners)
{
    const t_valueGrid grid(table.m_v, table.m_ny, table.m_nz);
    t_cube cube{};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int d = 0; d < 2; ++d)
                cube.c[a][b][d] = grid.at(a ? corners.high[0] : corners.low[0],
                                          b ? corners.high[1] : corners.low[1],
                                          d ? corners.high[2] : corners.low[2]);
    return cube;
}

// The trilinear blend of the corners: along X on the four X edges, then along Y, then along Z.
double blend3D(const t_cube& q, double tx, double ty, double tz)
{
    // face[0] is the bilinear value on the lower Z face and face[1] the one on the upper.
    double face[2];
    for (int d = 0; d < 2; ++d) {
        face[d] = ty * ((1.0 - tx) * q.c[0][1][d] + tx * q.c[1][1][d]) +
                  (1.0 - ty) * ((1.0 - tx) * q.c[0][0][d] + tx * q.c[1][0][d]);
    }
    return tz * face[1] + (1.0 - tz) * face[0];
}

}  // namespace

double INTEG_table::cellLinearInterp3D(double x, double y, double z, int cellX, int cellY,
                                       int cellZ, bool derivatives, double* dx, double* dy,
                                       double* dz)
{
    if (m_v.size() == 1) return m_v[0];
    const t_cellCorners c = cellCorners3D(*this, cellX, cellY, cellZ);
    if (static_cast<long long>(m_v.size()) != static_cast<long long>(m_nx) * m_ny * m_nz || !c.valid) {
        put(derivatives, dx, 0.0);
        put(derivatives, dy, 0.0);
        put(derivatives, dz, 0.0);
        reportNotEnoughData("3D linear interpolation");
        return 0.0;
    }
    const t_cube q = cubeValues(*this, c);
    const double tx = localCoordinate(m_x, c.low[0], x);
    const double ty = localCoordinate(m_y, c.low[1], y);
    const double tz = localCoordinate(m_z, c.low[2], z);
    if (derivatives) {
        const double hx = node(m_x, c.high[0]) - node(m_x, c.low[0]);
        const double hy = node(m_y, c.high[1]) - node(m_y, c.low[1]);
        const double hz = node(m_z, c.high[2]) - node(m_z, c.low[2]);
        // A zero width on one axis, as with a single node, sets all three derivatives to DBL_MAX,
        // not just that axis's. The interpolated value is still computed and returned.
        if (hx * hy * hz == 0.0) {
            put(true, dx, DBL_MAX);
            put(true, dy, DBL_MAX);
            put(true, dz, DBL_MAX);
        } else {
            // The partial derivatives of the trilinear interpolant, in local coordinates first.
            const double sx[2] = {1.0 - tx, tx}, sy[2] = {1.0 - ty, ty}, sz[2] = {1.0 - tz, tz};
            double gx = 0.0, gy = 0.0, gz = 0.0;
            for (int a = 0; a < 2; ++a) {
                for (int b = 0; b < 2; ++b) {
                    // Each derivative sums the differences along the four edges parallel to its
                    // axis, weighted by the position on the other two, so a and b stand for
                    // different axes in each line. With ty = 0.25 and tz = 0, gx is 0.75 of the
                    // edge at j plus 0.25 of the edge at j + 1.
                    gx += sy[a] * sz[b] * (q.c[1][a][b] - q.c[0][a][b]);
                    gy += sx[a] * sz[b] * (q.c[a][1][b] - q.c[a][0][b]);
                    gz += sx[a] * sy[b] * (q.c[a][b][1] - q.c[a][b][0]);
                }
            }
            // Dividing by the signed width turns the local derivative into one per unit of x, with
            // the right sign on a descending axis too.
            put(true, dx, gx / hx);
            put(true, dy, gy / hy);
            put(true, dz, gz / hz);
        }
    }
    return blend3D(q, tx, ty, tz);
}

double INTEG_table::cellConstantInterp3D(double x, double y, double z, int cellX, int cellY,
                                         int cellZ, bool derivatives, double* dx, double* dy,
                                         double* dz)
{
    put(derivatives, dx, 0.0);
    put(derivatives, dy, 0.0);
    put(derivatives, dz, 0.0);
    const t_cellCorners c = cellCorners3D(*this, cellX, cellY, cellZ);
    if (static_cast<long long>(m_v.size()) != static_cast<long long>(m_nx) * m_ny * m_nz || !c.valid) {
        reportNotEnoughData("3D constant interpolation");
        return 0.0;
    }
    // The cube and blend of the linear routine are reused; truncated coordinates leave a single
    // corner with weight 1.
    return blend3D(cubeValues(*this, c), std::trunc(localCoordinate(m_x, c.low[0], x)),
                   std::trunc(localCoordinate(m_y, c.low[1], y)),
                   std::trunc(localCoordinate(m_z, c.low[2], z)));
}
