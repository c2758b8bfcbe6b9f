#pragma once
// The interpolation table: a function of one, two or three real inputs given by the nodes of
// each axis and a block of values, or the "2DM" form, a family of 1-D tables each placed at one
// value of a parameter. Exported whole, fields included: generated model code, the map object
// and the property-table reader read and write the members directly.
//
// Rules a caller must know:
// - Values are stored X slowest, Z fastest: the value at 0-based nodes (i, j, k) is at
//   ((i*ny) + j)*nz + k of a 3-D table, i*ny + j of a 2-D table, i of a 1-D table. An axis the
//   table does not have counts 0.
// - Expected state: the node vectors hold m_nx, m_ny, m_nz values and the values nv() values.
//   fillData, the constructor from arrays and the file readers guarantee it; assignV and direct
//   writes do not. No operation reads outside the vectors whatever their sizes.
// - Interpolation and extrapolation share one set of method codes (t_interpMethod). After init
//   both defaults are LINEAR and both lists of valid methods read LINEAR, FORBIDDEN, CONSTANT,
//   QUADRATIC, CUBIC, SPLINE, AKIMA.
// - The owner given at construction becomes the main model of the table's INTEG_topClass part:
//   topClass() answers it, every error report goes through it, and the table's DBG1/DBG2 log
//   lines reach the owner's manager. A table without owner reports to nobody and logs nothing.
// - init (and clear, fillData) resets everything but the name and the ordered-axes switch.
//   The caches (spline coefficients, inverse checks) live until then, until a reader reads or a
//   setter changes nodes or values; direct writes to the values or nodes do not drop them.
// - So do the look-ups' preparations, made at the first look-up after a change: the table's
//   type and data check, the order of each axis, the valid method codes (the method setters
//   drop them too), the last cell of each axis, the axis terms of the splines along X and Y,
//   the Akima slopes and cell patches. A change of a count or of the length of a node or value
//   vector, also by a direct write, makes them again. A look-up answers exactly what it
//   answers without them.
// - Copies are deep (both bases' state, texts, vectors, caches, member tables); a copy keeps the
//   owner of its source.
// - Interpolation answers a double and throws nothing of its own; a refusal is reported through
//   topClass()->runErrReport, whose fatal reports may throw on a started model.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/EVector.h"
#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"
#include "tables/ENG_akimaPrepared.h"

class TKI_xmlNode;

class ZELINT_API INTEG_table : public INTEG_topClass, public INTEG_functions {
public:
    // Method codes of interpolation and extrapolation; their texts are those of the table files
    // and of the messages (interpMethodName).
    enum t_interpMethod : int {
        DEFAULT = 1,    // m_tind, or m_texd for extrapolation
        FORBIDDEN = 2,  // refused; as extrapolation a point outside the table is an error
        CONSTANT = 3,   // step; as extrapolation the value at the nearest point of the box
        LINEAR = 4,
        QUADRATIC = 5,  // refused
        CUBIC = 6,      // 2-D only
        SPLINE = 7,
        AKIMA = 8       // 1-D and 2-D
    };
    // Cell codes of a point before the first node and after the last node of an axis.
    static constexpr int kCellBefore = -1;
    static constexpr int kCellAfter = -2;
    // m_axis0Value of a table that is not a member of a 2DM table.
    static constexpr double kNoAxis0Value = 1.7976931348623157e308;
    // Room of the method lists; fillInterpMethods and the defaults use at most kMaxMethods.
    static constexpr int kMethodListSize = 10;
    static constexpr int kMaxMethods = 7;

    // --- construction and reset --------------------------------------------------------------
    // An empty table. A non-null owner (the model, or any INTEG_topClass, passed untyped) becomes
    // the table's main model and its INTEG_functions main model; trace and log switches on.
    explicit INTEG_table(void* owner = nullptr);
    // A table without owner filled from arrays: the name, the three counts as given, nx nodes
    // from x, ny from y, nz from z and nv() values from v. The order flags stay true whatever the
    // order of the nodes. A negative count, or a null array for a positive count, leaves the table
    // empty (with its name). The trace and log switches are those the base reports.
    INTEG_table(int nx, const double* x, int ny, const double* y, int nz, const double* z,
                const double* v, const std::string& name);
    INTEG_table(const INTEG_table&) = default;
    INTEG_table(INTEG_table&&) = default;
    INTEG_table& operator=(const INTEG_table&) = default;
    INTEG_table& operator=(INTEG_table&&) = default;
    ~INTEG_table() override = default;

    // The copy assignment under three names; a null source changes nothing.
    void copyFromTable1D(INTEG_table* other);
    void copyFromTable2D(INTEG_table* other);
    void copyFromTable3D(INTEG_table* other);

    // Resets everything but m_name and m_orderedAxesRead (see the rules above); true.
    bool init();
    // Unless silent, logs "Clearing table <name>" (DBG2); then init; true.
    bool clear(bool silent);
    // Only the method members take their defaults.
    void createDefaultInterpMethods();

    // The owner when one is set, otherwise the table itself.
    INTEG_topClass* topClass() override;

    // --- accessors ---------------------------------------------------------------------------
    int nx() const { return m_nx; }
    int ny() const { return m_ny; }
    int nz() const { return m_nz; }
    int tind() const { return m_tind; }
    int texd() const { return m_texd; }
    int ntin() const { return m_ntin; }
    int ntex() const { return m_ntex; }
    // Entry i of the list counted from 1: i < 1 gives the first entry, i above the length the
    // last; an empty list answers DEFAULT.
    int tin(int i) const;
    int tex(int i) const;
    // Node i counted from 1 and clamped to the axis; 0 when the axis has no nodes.
    double x(int i) const;
    double y(int i) const;
    double z(int i) const;
    // Value i counted from 1 and clamped to the stored values; 0 when there are none.
    double v(int i) const;
    // The first node or value; null when that vector is empty.
    double* vx();
    double* vy();
    double* vz();
    double* v();
    // The number of values the axes imply: nx*ny*nz when nz > 0, nx when ny <= 0, else nx*ny.
    int nv() const;
    // 3 when nz > 0, else 2 when ny > 0, else 1 when nx > 0, else 0.
    int dimension() const;
    // m_type, computed and stored when empty: "2DM" for a member value, else "3D", "1D",
    // "UNKONWN" (no nodes at all) or "2D".
    std::string type();
    // True when every axis the table has runs in the order of X; then *ascending (when given)
    // receives that common order. False leaves *ascending untouched.
    bool allAxesInSameOrder(bool* ascending) const;
    bool orderedAxesRead() const { return m_orderedAxesRead; }
    void setOrderedAxesRead(bool on) { m_orderedAxesRead = on; }

    // --- filling and changing ----------------------------------------------------------------
    // Nothing for n <= 0; else the axis becomes n values from src (n zeros for a null src) and
    // its count n. assignV does the same for the values, without a count. None of them checks
    // the other members. Every change of nodes or values (these, changeX/Y/Z, changeValue,
    // correctWrongValues2D) drops the spline and inverse caches.
    void assignVx(int n, const double* src);
    void assignVy(int n, const double* src);
    void assignVz(int n, const double* src);
    void assignV(int n, const double* src);
    // init, then the whole table from arrays. False, with the table left as init left it, for a
    // negative count or a null array of a positive count ("... with not valid sizes of array
    // X,Y or Z") and for a value count other than the axes imply ("... with not valid size of
    // values array"), both logged at DBG1.
    bool fillData(const std::string& name, int nx, const double* x, int ny, const double* y,
                  int nz, const double* z, int nv, const double* v);
    // At most kMaxMethods codes of each list; the first of each becomes the default. Both
    // counts must be positive (and the lists given), else a DBG1 message and false, nothing
    // changed. The codes are not checked.
    bool fillInterpMethods(int nIn, const int* inList, int nEx, const int* exList);
    // Node i (from 1) of the axis; false for an empty axis, and with a DBG1 message for an index
    // outside 1..count. The order of the axis is not checked.
    bool changeX(int i, double value);
    bool changeY(int i, double value);
    bool changeZ(int i, double value);
    // The value at nodes (i, j, k) counted from 1 (j and k ignored where the dimension does not
    // use them). False when the table has no X nodes; an index outside the axes (or a position
    // beyond the stored values) is refused with a DBG1 message. A change is logged at DBG2.
    bool changeValue(int i, int j, int k, double value);
    // The same indexes and refusals as changeValue; also false for a null out.
    bool getValue(int i, int j, int k, double* out);
    // The layout position of 0-based nodes (i, j, k), using the indexes the dimension needs; -1
    // for a table without X nodes or an index outside its axis.
    int getValueIndex(int i, int j = 0, int k = 0) const;
    // Replaces the values of a 2-D table marked wrong (a non-zero mask entry at position
    // getValueIndex(i, j) + 1) by the mean of their neighbours inside the table, sweep after
    // sweep, values replaced earlier in a sweep included, until a sweep changes nothing (at most
    // nx*ny + 1 sweeps). A cell without a neighbour inside the table keeps its value, and so does
    // a cell whose mean is NaN (a NaN neighbour); neither counts as a change. False for a 3-D
    // table, one without Y axis, a mask of another length than nx*ny, or values missing.
    bool correctWrongValues2D(EVectorBool* wrong);

    // --- linear and constant cell interpolation (INTEG_tableCells.cpp) -----------------------
    // The input (or, under CONSTANT extrapolation, the input clamped to the table's box) and the
    // cell of each axis as the cell search found it: cell c lies between nodes c and c + 1,
    // kCellBefore counts as cell 0 and kCellAfter as cell n - 2; outside the table the local
    // coordinate leaves [0, 1] and the linear routines extrapolate. A cell beyond the nodes of
    // its axis (a caller's INT_MAX, say) is refused as missing data is (245). The derivative
    // outputs are written only when `derivatives` is set (they must then be given).
    //
    // 1-D: a one-node table with values answers its first value and slope 0; values without an
    // entry c + 1 are reported (245) and answered with DBL_MAX.
    double cellLinearInterp1D(double x, int cell, bool derivatives, double* dx);
    // 2-D: one stored value answers it; a value count other than nx*ny is reported (245) and
    // answered with 0 (derivatives 0). With derivatives a NaN or infinite result or derivative
    // becomes DBL_MAX.
    double cellLinearInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                              double* dx, double* dy);
    // 3-D: as 2-D with nx*ny*nz values; the derivatives are those of the trilinear interpolant
    // of the cell's corners, all DBL_MAX when the cell is flat along an axis.
    double cellLinearInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                              bool derivatives, double* dx, double* dy, double* dz);
    // Steps: the value at the cell's first node on each axis, or at its upper node where the
    // input lies exactly on it; derivatives 0. The refusals of the linear forms (1-D DBL_MAX,
    // 2-D and 3-D 0).
    double cellConstantInterp1D(double x, int cell, bool derivatives, double* dx);
    double cellConstantInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                                double* dx, double* dy);
    double cellConstantInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                                bool derivatives, double* dx, double* dy, double* dz);

    // --- interpolation by method (INTEG_tableInterp.cpp) --------------------------------------
    // Each call takes an interpolation and an extrapolation method code (DEFAULT stands for
    // m_tind or m_texd) and one derivative output per input: null, or &INTEG_simula::s_dummyReal,
    // means not wanted; derivatives are computed when all outputs are given (in 3-D, when they are
    // not all the dummy). A call that gives the first output must give all of them (268).
    // - A NaN or infinite input answers 1.0 (interpHist3D 0.0). A table without the dimension of
    //   the call, without values, or with fewer nodes or values than its counts is reported (245;
    //   215 for a 2DM table outside interp2D) and answered with 1.0 (interpHist3D 0.0); one stored
    //   value answers itself with zero derivatives.
    // - Inside the table the method decides, outside the extrapolation: CONSTANT evaluates the
    //   method at the input clamped to the table's box, FORBIDDEN is reported (249), LINEAR, SPLINE,
    //   AKIMA and CUBIC continue the edge cell. A code outside the table's lists of valid methods,
    //   or one the dimension does not have (CUBIC is 2-D only, AKIMA 1-D and 2-D, QUADRATIC
    //   nowhere), is reported (246, 247, 248; 255, 256 for an undefined default). Akima and bicubic
    //   tables need axes in one order (244). Every refusal answers 0.0.
    // - An axis of one node takes its node as the input (not in the history forms).
    double interp1D(int method, int extrap, double x, double* dx);
    // A 2DM table answers through interp2D_nonCubic with x the parameter and y the abscissa.
    double interp2D(int method, int extrap, double x, double y, double* dx, double* dy);
    double interp3D(int method, int extrap, double x, double y, double z, double* dx, double* dy,
                    double* dz);
    double interpd1D(double x, double* dx);
    double interpd2D(double x, double y, double* dx, double* dy);
    double interpd3D(double x, double y, double z, double* dx, double* dy, double* dz);
    // interp1D (LINEAR, LINEAR, x, null) and interp2D (LINEAR, LINEAR, x, y, null, null), the
    // look-ups of the function library's linear wrappers, inline for them: a point in the cells
    // the table's last look-up found is answered here.
    double interpLinear1D(double x);
    double interpLinear2D(double x, double y);
    // The local coordinate of x in cell c of the nodes: 0 at node c, 1 at node c + 1; 0 when
    // the axis has no node c + 1 (counted without forming c + 1, which a caller's cell INT_MAX
    // overflows). The bilinear blend of four corner values with local coordinates tx (first
    // index) and ty. One definition for every cell routine that computes them.
    static double localCoordinate(const std::vector<double>& nodes, int c, double x);
    static double blend2D(double tx, double ty, double v00, double v01, double v10, double v11);
    // The linear blend of two values; localCoordinate of a cell that has its upper node.
    static double blend1D(double t, double v0, double v1) { return t * v1 + (1.0 - t) * v0; }
    static double cellCoordinate(const double* nodes, std::size_t c, double x)
    {
        const double low = nodes[c];
        return (x - low) / (nodes[c + 1] - low);
    }
    // The history forms start the cell search of each axis at the caller's cell (any value that
    // is not a cell means no guess) and write back the cell found, kCellBefore and kCellAfter
    // included; a null cell pointer means no guess.
    double interpHist1D(int method, int extrap, double x, int* cellX, double* dx);
    double interpHist2D(int method, int extrap, double x, double y, int* cellX, int* cellY,
                        double* dx, double* dy);
    double interpHist3D(int method, int extrap, double x, double y, double z, int* cellX,
                        int* cellY, int* cellZ, double* dx, double* dy, double* dz);
    double interpHistd1D(double x, int* cellX, double* dx);
    double interpHistd2D(double x, double y, int* cellX, int* cellY, double* dx, double* dy);
    double interpHistd3D(double x, double y, double z, int* cellX, int* cellY, int* cellZ,
                         double* dx, double* dy, double* dz);
    // 2DM: the member tables around the parameter, each interpolated at x by interp1D, blended
    // linearly in the parameter (continued with the end pairs outside them). d1 receives the
    // slope along the parameter, d2 the blend of the members' slopes along x.
    double interp2D_nonCubic(int method, int extrap, double parameter, double x, double* d1,
                             double* d2);
    // newCell receives the cell of the coordinate searched from `cell`; true when it differs
    // (in 2-D and 3-D: when any axis changed).
    bool cellCrossing1D(double x, int cell, int* newCell);
    bool cellCrossing2D(double x, double y, int cellX, int* newCellX, int cellY, int* newCellY);
    bool cellCrossing3D(double x, double y, double z, int cellX, int* newCellX, int cellY,
                        int* newCellY, int cellZ, int* newCellZ);

    // --- spline, bicubic and Akima cells (INTEG_tableSplines.cpp) ------------------------------
    // Same conventions as the linear cells above. SPLINE is the natural cubic spline along each
    // axis (a tensor product in 2-D and 3-D) continued by the straight line of its end slope;
    // the second derivatives along the last axis are cached in m_splineCoef until the data
    // change, in 2-D also those along X (see splineInterp2D). The derivatives are those of the
    // interpolant. A spline needs two nodes on each axis
    // (245 and DBL_MAX otherwise). CUBIC is the bicubic patch of the cell from its corner values
    // and divided-difference slopes (245 and 0 for an axis of fewer than 2 nodes, 242 for a cell
    // of zero width). AKIMA hands the table to AKIMAMETHODP and AKIMAMETHODP2 (a one-node 1-D
    // table answers its value, one of two or three nodes is interpolated and continued linearly);
    // their cell arguments are not used.
    double cellSplineInterp1D(double x, int cell, bool derivatives, double* dx);
    double cellSplineInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                              double* dx, double* dy);
    double cellSplineInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                              bool derivatives, double* dx, double* dy, double* dz);
    double cellCubicInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                             double* dx, double* dy);
    double cellAkimaInterp1D(double x, int cell, bool derivatives, double* dx);
    double cellAkimaInterp2D(double x, double y, int cellX, int cellY, bool derivatives,
                             double* dx, double* dy);
    // Never chosen by the dispatch; 0.
    double cellCubicInterp1D(double x, int cell, bool derivatives, double* dx);
    double cellCubicInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                             bool derivatives, double* dx, double* dy, double* dz);
    double cellAkimaInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                             bool derivatives, double* dx, double* dy, double* dz);
    // The second derivatives s of the natural cubic spline through the n points (a, f), s[0] =
    // s[n-1] = 0; `work` holds n doubles. Nothing for n < 1.
    static void splines1D(const double* a, const double* f, int n, double* s, double* work);
    // splines1D along Y for each X node (block i*ny), along Z for each (X, Y) pair (block
    // (i*ny + j)*nz).
    static void splines2D(const double* y, const double* v, int nx, int ny, double* s);
    static void splines3D(const double* z, const double* v, int nx, int ny, int nz, double* s);
    // The spline of the n points (a, f) with second derivatives s at x in `cell` (kCellBefore
    // and kCellAfter continue the end pieces linearly). Fewer than two nodes: 245, DBL_MAX.
    double splineInterp1D(const double* a, const double* f, int n, const double* s, double x,
                          int cell, bool derivatives, double* dx);
    // The 2-D and 3-D tensor splines of this table's data, from the cached coefficients (built
    // when missing). In 2-D m_splineCoef holds three blocks in the values' layout: the second
    // derivatives along Y, those along X, and those along X of the first block; a look-up reads
    // the two rows of its X piece in each. In 3-D the splines along X and Y are built per call in
    // the working room behind the cached part.
    double splineInterp2D(double x, double y, int cellX, int cellY, bool derivatives, double* dx,
                          double* dy);
    double splineInterp3D(double x, double y, double z, int cellX, int cellY, int cellZ,
                          bool derivatives, double* dx, double* dy, double* dz);
    // The corners of cell (i, j) in the order (i, j), (i+1, j), (i+1, j+1), (i, j+1): values,
    // X and Y slopes and cross slopes by divided differences over the neighbouring nodes
    // (one-sided at the table's edges).
    void cubicData2D(int i, int j, double* values, double* slopesX, double* slopesY,
                     double* cross);
    // The coefficients c[4m + n] of t^m u^n of the bicubic patch on the unit square with those
    // corner data, for a cell of widths d1 (X) and d2 (Y).
    static void cubics2D(const double* values, const double* slopesX, const double* slopesY,
                         const double* cross, double d1, double d2, double* c);
    // The patch of the corner data over [xLow, xHigh] x [yLow, yHigh] at (x, y).
    static double cubicInterp2D(const double* values, const double* slopesX,
                                const double* slopesY, const double* cross, double xLow,
                                double xHigh, double yLow, double yHigh, double x, double y,
                                bool derivatives, double* dx, double* dy);

    // --- inverse interpolation of 1-D tables (INTEG_tableInverse.cpp) ------------------------
    // The abscissa where the table's curve takes the value y, LINEAR or SPLINE inside (CONSTANT
    // only as extrapolation, answering the nearer end's abscissa). The first call checks that
    // the values, and for SPLINE the spline pieces, are monotonic (224 for each break; the call
    // goes on). NaN or infinite y answers 1.0; a table that is not 1-D, or has fewer than two
    // values (or fewer nodes or values than its count), is reported (245) and answered with 0.
    // Where the spline has no root in its cell, the linear inverse of the cell answers.
    double invInterp1D(int method, int extrap, double y);
    double invInterpd1D(double y);

    // --- printing (INTEG_tablePrint.cpp) -----------------------------------------------------
    // Writes the table into the log (DBG1 events of the owner's manager): a heading, "type: "
    // and the type when the table is named, then the body as one event ("x", the count, the
    // nodes, ... "End of table"), reals with the owner's digits. Only format 1 exists (243
    // otherwise); a table without X nodes logs "Table is empty". False for both.
    bool print1D(int format);
    bool print2D(int format);
    bool print3D(int format);
    // By the table's dimension; false (and two "Cannot print table" events) without X nodes.
    bool print(int format);

    // --- text files (INTEG_tableTextFiles.cpp) -----------------------------------------------
    // The sectioned format, tokens separated by blanks, tabs and line ends: a section token, the
    // axis count and its nodes for each axis, then the values, X slowest and Z fastest. 1-D:
    // "X n V" and n pairs of node and value, the section tokens only tested on their first
    // letter; 2-D: "X nx" nodes "Y ny" nodes "V" values; 3-D: the three axes, then one "V" and
    // ny*nz values per X node; there the section tokens are the letters alone (either case).
    // Tokens after the last value are not read.
    // - The readers do not reset the table (they drop its caches), and stop at the first failure
    //   leaving the table partly filled: the reason goes into `error` (a missing token appends
    //   "Cannot find a token in X#" and the like, a bad count or number replaces it), or a wrong
    //   section token is reported
    //   as 251 with fileName. An axis out of strict order is reported (663) when
    //   m_orderedAxesRead is set and does not stop the read.
    // - A count is checked before anything is sized: a negative count, a value count above the
    //   int range, or more numbers than the rest of the stream can hold gives "Invalid number of
    //   points <n> in axis X" (Y, Z) in `error`.
    // - Each axis read sets its direction flag from its first two distinct nodes.
    bool readTableASCII_1d(const std::string& fileName, std::istream* stream, std::string& error);
    bool readTableASCII_2d(const std::string& fileName, std::istream* stream, std::string& error);
    bool readTableASCII_3d(const std::string& fileName, std::istream* stream, std::string& error);
    // The column format: a line-oriented text whose data lines give the X nodes (column colX,
    // from 1) and the values (colY) of a 1-D table. Lines of letters, punctuation other than
    // " ' + - ., "--", non-ASCII bytes or only blanks are discarded; fields are separated by
    // blanks, tabs and carriage returns, so CRLF texts read as LF texts. Lines longer than 19,999
    // characters end the stream reader's text; the file reader takes them as several lines.
    // The X nodes must run in strict order when m_orderedAxesRead is set (663; the read stops);
    // at the end m_xAscending is set from the first two distinct nodes and, when lines were
    // discarded, "\tDiscarded lines= <n> " is logged (DBG1).
    // The stream reader appends to m_x and m_v (m_nx counts them); its reasons ("Column
    // selection is not valid.", "File is empty.", "No data found.", "Wrong REAL value ...") go
    // into `error`, except a missing field, reported as 251 with m_fileName.
    bool readTableASCII_1d_two_columns(std::istream* stream, int colX, int colY, std::string& error);
    // The file reader resets the table, sets m_fileName, opens the file by its UTF-8 path (230
    // when it cannot) and reports every failure itself as 251 with the file name.
    bool readTableASCII_1d_two_columns_oldFashion(std::string fileName, int colX, int colY);
    // The order check of one node while an axis is read: true at once when m_orderedAxesRead is
    // clear or i (the node's ordinal, from 1) is below 2. At i = 2 equal nodes fail, otherwise
    // *ascending becomes whether the axis rises; later nodes must go on in that direction (a
    // comparison with NaN passes). A failure is reported as 663 with the axis number, the name,
    // the line (or "<not-available>" below 1) and both values. *previous is the caller's: it
    // makes *value the previous node itself after the call.
    bool checkAxisValueOrder(int i, bool* ascending, double* value, double* previous,
                             const std::string& name, int axis, int line);

    // --- XML files (INTEG_tableXml.cpp) ------------------------------------------------------
    // The "table" document of format 1.0: the root carries the texts (type, name, description,
    // version, dates, revision); its children are "interp" and "extrap" (a default method and
    // the brace list of the valid ones), "axis0" (the parameter of a 2DM member), "axis1" to
    // "axis3" and "return" (brace lists of numbers, X slowest), in that order; a 2DM table holds
    // its member tables as "table" elements in ascending order of their parameter instead.
    // - writeTableXML appends the element to `text`: one element a line (only the values of a
    //   2-D or 3-D "return" run over several), numbers by formatRealShortest (they read back
    //   bit for bit), names, ids and descriptions with & < > " as entities.
    // - save writes the declaration and the element into m_fileName, which a non-empty fileName
    //   replaces first and which is then expanded for the owner with ".xml" appended unless it
    //   ends with it; it keeps the expanded path whatever the outcome. The text replaces the file
    //   once written whole (core/TKI_replacingFile.h): a failure keeps the old file and appends
    //   "File <path> cannot be opened: <reason>" or "... cannot be written: <reason>" (the
    //   system's reason) to `error`. Both outcomes log a DBG1 line. The single-argument form
    //   reports a failure itself: 250 ("TABLE", the path, that text).
    bool save(const std::string& fileName, std::string& error);
    bool save(const std::string& fileName);
    void writeTableXML(std::string& text);
    // Reads the document `content`, or the file filePath when content is empty, and reports
    // every failure itself under fileName: 250 when the document cannot be loaded (from a file
    // also a root other than "table" or a version other than 1.x, x <= 0), 251 with the reasons
    // collected by the element reader, or with "Table in file <path> is type <expected> but
    // actual type is <actual>" when dimension (1 to 3; 0 or less: any) differs from the table's.
    bool readTableXML(const std::string& filePath, const std::string& fileName,
                      const std::string& content, int dimension, bool orderedAxes);
    // The element readers append their reasons to `error` and set m_orderedAxesRead. A read sets
    // only the members the document names; a failed one leaves every other member as it was.
    // A list of more than kMethodListSize valid methods is refused. The members of a 2DM table
    // (each a "1D" element with "axis0", in ascending order of that value, equal values only
    // when the order check is off) take the enclosing table's methods; their order reports go
    // through the enclosing table's top class. An axis out of order (663) adds the reason
    // "Values of axis<n> are not in strict order in table \"<name>\"".
    bool readTableXML_v_1_0(TKI_xmlNode* node, std::string& error, bool orderedAxes);
    bool readTableXML2dm_v_1_0(TKI_xmlNode* node, std::string& error, bool orderedAxes);

    // --- reading by name (INTEG_tableRead.cpp) -----------------------------------------------
    // Model code fills a table from a file it names. The name is expanded for the owner and
    // recorded in the used-input-file registry; a table last read from the same expanded path is
    // not read again (true, nothing logged), and a failed read forgets its path so that the next
    // call reads again. In deck mode (the owner's main model is a deck) a public name whose file
    // lies in the current folder is read from there, any other from the deck's cardpack.
    // Failures are reported as 251 (or by the XML reader). Progress lines are logged at DBG1.
    // format 1: the sectioned text of `dimension` 1 to 3; format 2: XML, any dimension.
    bool read(const std::string& fileName, int format, int dimension, bool orderedAxes);
    // Two columns (from 1) of a column text as a 1-D table; the table is reset on every new
    // path. In deck mode a name ending in ".rpt" (any case) whose file exists is read from it.
    bool readCols1D(std::string fileName, int colX, int colY, bool orderedAxes);

    // --- members, in this order --------------------------------------------------------------
    std::string m_fileName;     // path of the table's file (save and the readers)
    std::string m_cdate;        // "cdate"
    std::string m_mdate;        // "mdate"
    std::string m_version;      // "version"; "1.0" after init
    std::string m_type;         // "1D", "2D", "3D", "2DM" or "UNKONWN"; filled by type()
    std::string m_name;         // kept by init
    std::string m_description;
    std::string m_revision;
    bool m_splineReady = false;           // m_splineCoef holds the present data's coefficients
    bool m_inverseChecked = false;        // the values' monotonicity has been checked
    bool m_inverseSplineChecked = false;  // the spline pieces have been checked
    // axis0 (the 2DM parameter), axis1 (X), axis2 (Y), axis3 (Z) and the values ("return").
    std::string m_axisId[5];
    std::string m_axisDescription[5];
    std::int32_t m_nx = 0;
    std::int32_t m_ny = 0;
    std::int32_t m_nz = 0;
    double m_axis0Value = kNoAxis0Value;  // the parameter of a 2DM member table
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<double> m_z;
    std::vector<double> m_v;
    std::int32_t m_tind = LINEAR;
    std::int32_t m_texd = LINEAR;
    std::int32_t m_ntin = 0;
    std::int32_t m_ntex = 0;
    std::int32_t m_tin[kMethodListSize] = {};
    std::int32_t m_tex[kMethodListSize] = {};
    // Set by the file readers from the first two nodes of each axis; true after init.
    bool m_xAscending = true;
    bool m_yAscending = true;
    bool m_zAscending = true;
    // The file readers check that every axis is strictly monotonic; true after construction,
    // left alone by init.
    bool m_orderedAxesRead = true;
    std::vector<double> m_splineCoef;
    // The 1-D member tables of a 2DM table, in strictly ascending order of m_axis0Value.
    std::vector<INTEG_table> m_subTables;

private:
    // What the look-ups keep of the present data (see the rules above); `planned` false until
    // the first look-up after a change.
    struct t_lookups {
        bool planned = false;
        // The counts, the lengths of the node and value vectors and of the type text the plan
        // was made for: a table whose shape changed is planned again.
        std::int64_t shape[8] = {};
        bool is2DM = false;
        // dimension(), and whether checkDim of that dimension goes on to interpolate (more than
        // one value, nodes and values for the counts).
        int dims = 0;
        bool goesOn = false;
        // Exactly nv() values: what the linear and constant cells require.
        bool exactValues = false;
        // Per axis (X, Y, Z): its first m_nx (m_ny, m_nz) nodes strictly monotonic (at least
        // two, none NaN) and their direction (1 rising, -1 falling); the cell the axis's last
        // search found, and whether findCell gives that cell its first and its second node.
        struct t_axisCell {
            bool strict = false;
            double direction = 1.0;
            int cell = 0;
            bool holdsFirst = true;
            bool holdsSecond = true;
        };
        t_axisCell axes[3];
        // Bit c: code c (0 to 31) is in the list of valid interpolation (extrapolation) codes.
        std::uint32_t methods = 0;
        std::uint32_t extrapolations = 0;
        // LINEAR is a listed method and DEFAULT stands for it; the data of the table's own
        // dimension go on to interpolate (own1D), with at least two nodes on each axis
        // (linear1D) and, in 2-D, exactly nv() values (linear2D): every cell a search finds then
        // has its upper node and its values.
        bool linearListed = false;
        bool defaultLinear = false;
        bool own1D = false;
        bool linear1D = false;
        bool linear2D = false;
        // The natural-spline terms of the X and Y axes (see splineAxisTerms), empty until used.
        std::vector<double> splineTerms[2];
        // The Akima preparations of the values (1-D slopes and interval cubics, 2-D grid).
        std::vector<double> akimaSlopes;
        std::vector<double> akimaCubics;
        eng::Akima2DKept akima2D;
    };

    // Drops the spline coefficients and the inverse checks: the data they were made from changed.
    // The look-ups' preparations with them.
    void dropCaches();
    // Drops the look-ups' preparations only.
    void dropLookups();
    // The preparations, made when missing. They leave m_type alone: is2DM fills it where the
    // look-ups always did, and the fast paths run only once it is filled.
    t_lookups& lookups() { return m_lookups.planned && sameShape() ? m_lookups : planLookups(); }
    t_lookups& planLookups();
    bool sameShape() const
    {
        const std::int64_t* s = m_lookups.shape;
        return s[0] == m_nx && s[1] == m_ny && s[2] == m_nz && s[3] == static_cast<std::int64_t>(m_x.size()) &&
               s[4] == static_cast<std::int64_t>(m_y.size()) && s[5] == static_cast<std::int64_t>(m_z.size()) &&
               s[6] == static_cast<std::int64_t>(m_v.size()) && s[7] == static_cast<std::int64_t>(m_type.size());
    }
    // findCell on axis 0, 1 or 2 (the table's X, Y, Z with their counts), answered from the
    // axis's last cell when x lies in it and the axis is strictly monotonic.
    int findCellKept(t_lookups& kept, int axis, const double* a, int n, double x, double* endValue);
    // The cell kept for an axis of n nodes, and whether findCell answers it for a finite x.
    static void keepCell(t_lookups::t_axisCell& axis, int n, int cell);
    static bool holdsCell(const t_lookups::t_axisCell& axis, const double* a, double x);
    // inList(m_tin, m_ntin, code) (or m_tex) through the kept bits.
    bool methodListed(int code);
    bool extrapolationListed(int code);
    // The code a method argument stands for when it passes validMethod quietly (DEFAULT is
    // m_tind), 0 when validMethod would report it; the table's look-ups are prepared.
    int listedMethod(int method);
    // cellLinearInterp2D without derivatives in a cell of the table (cells from the search,
    // exactly nv() values).
    double cellLinearInside2D(double x, double y, int cellX, int cellY);
    // cellSplineInterp1D without derivative in a cell of a table whose data hold its counts and
    // which has two nodes at least.
    double splineInside1D(double x, int cell);
    // interp1D and interp2D past their linear fast path.
    double interp1DAnyCase(int method, int extrap, double x, double* dx);
    double interp2DAnyCase(int method, int extrap, double x, double y, double* dx, double* dy);
    // What cellInterp1D and cellInterp2D answer at a point inside the table (cells from the
    // search) for a listed method with a cell routine, without the tests that only refusals and
    // extrapolations need; false (nothing done) when the dispatch itself must answer.
    bool insideCell1D(int method, int extrap, double x, int cell, double* dx, double* result);
    bool insideCell2D(int method, int extrap, double x, double y, int cellX, int cellY, double* dx, double* dy,
                      double* result);
    // The terms of the natural spline on the first n nodes of axis a that splines1D computes
    // from the nodes alone, for splines1DFromTerms; kept per axis (0 X, 1 Y).
    const double* splineAxisTerms(int axis, const double* a, int n);
    // splines1D (a, f, n, s, work) from the axis's terms: the same operations on the values.
    static void splines1DFromTerms(const double* terms, const double* f, int n, double* s, double* work);
    // The 245 reports of a table with no values to interpolate in, and of one with fewer nodes or
    // values than its counts.
    void reportTooFewPoints();
    void reportShortData();
    // 0 refuses (the result holds what to answer), 1 answers a single stored value (derivative
    // outputs zeroed), 2 goes on with the interpolation.
    int checkDim(int wanted, int method, int extrap, double* result, double* d1, double* d2,
                 double* d3);
    // The cell of x on the n nodes a: kCellBefore or kCellAfter outside (the end value then the
    // node reached), else the cell and the input itself. Cell 0 for fewer than two nodes.
    static int findCell(const double* a, int n, double x, double* endValue);
    // The same from a guessed cell (its neighbours first).
    static int findCellHist(const double* a, int n, double x, int guess, double* endValue);
    // The dispatch of a located point to the method's cell routine.
    double cellInterp1D(int method, int extrap, double x, int cell, double endX, double* dx);
    double cellInterp2D(int method, int extrap, double x, double y, int cellX, int cellY,
                        double endX, double endY, double* dx, double* dy);
    double cellInterp3D(int method, int extrap, double x, double y, double z, int cellX,
                        int cellY, int cellZ, double endX, double endY, double endZ, double* dx,
                        double* dy, double* dz);
    // Resolves a DEFAULT code and checks it against the list of valid codes; 0 after the report.
    int validExtrapolation(int extrap, const char* dimensionText, bool inverse);
    // The method's refusal names "<dims>D <name>", in 2-D with the point (x, y).
    int validMethod(int method, int dims, double x = 0.0, double y = 0.0);
    // type() is "2DM" (computing it when not known yet).
    bool is2DM();
    // Counts not negative, node vectors as long as the counts of the first `dims` axes and as
    // many values as they imply.
    bool dataHoldsCounts(int dims) const;
    // The spline coefficients of the `dims`-dimensional layout (see splineInterp2D), built when
    // missing; the data must hold its counts.
    double* splineCoefficients(int dims);
    // The natural spline through n values f on the first n nodes of axis `axis` (0 X, 1 Y), at x
    // in `cell`; s and work are n-entry scratch arrays.
    double splineThroughAxis(int axis, const double* f, int n, double* s, double* work, int cell, double x,
                             bool wanted, double* dx);
    // The inverse's pieces.
    double cellInvInterp1D(int method, int extrap, double y, int cell, double endValue);
    double invCellLinearInterp1D(double y, int cell);
    double invCellSplineInterp1D(double y, int cell);
    double invSplineInterp1D(const double* x, const double* v, int n, const double* s, double y,
                             int cell);
    // Real roots of a t^3 + b t^2 + c t + d and of a t^2 + b t + c; +infinity for the roots
    // that do not exist.
    static void ecua3(double a, double b, double c, double d, double* r1, double* r2, double* r3);
    static void ecua2(double a, double b, double c, double* r1, double* r2);
    // The steps of the printers.
    bool printTable(int dimension, int format);

    // The two defaults, the two lengths and the used list entries of `other`; false for null.
    bool copyInterpolationMethods(INTEG_table* other);
    // The 245 report of a table without enough data: "Table <name> has not enough data to
    // compute <what>." through topClass().
    void reportNotEnoughData(const char* what);
    // The position of (i, j, k) from 0 when every index the dimension uses lies inside its axis
    // and the position lies inside the stored values; -1 otherwise.
    long long storedValueIndex(int i, int j, int k) const;

    t_lookups m_lookups;
};

// --- inline look-ups (their callers are the function library's wrappers) ------------------------

inline double INTEG_table::localCoordinate(const std::vector<double>& nodes, int c, double x)
{
    if (c < 0 || static_cast<std::size_t>(c) + 1 >= nodes.size()) return 0.0;
    return cellCoordinate(nodes.data(), static_cast<std::size_t>(c), x);
}

inline double INTEG_table::blend2D(double tx, double ty, double v00, double v01, double v10, double v11)
{
    const double lower = ty * v01 + (1.0 - ty) * v00;
    const double upper = ty * v11 + (1.0 - ty) * v10;
    return tx * upper + (1.0 - tx) * lower;
}

// A falling axis is compared with every sign turned.
inline bool INTEG_table::holdsCell(const t_lookups::t_axisCell& axis, const double* a, double x)
{
    double v = x, first = a[axis.cell], second = a[axis.cell + 1];
    if (axis.direction < 0.0) {
        v = -v;
        first = -first;
        second = -second;
    }
    return (v > first || (v == first && axis.holdsFirst)) && (v < second || (v == second && axis.holdsSecond));
}

inline double INTEG_table::cellLinearInside2D(double x, double y, int cellX, int cellY)
{
    // The cells lie inside both axes, so each has its upper node and the four corners are
    // stored values.
    const std::size_t ny = static_cast<std::size_t>(m_ny);
    const std::size_t i = static_cast<std::size_t>(cellX), j = static_cast<std::size_t>(cellY);
    const double* corner = m_v.data() + i * ny + j;
    return blend2D(cellCoordinate(m_x.data(), i, x), cellCoordinate(m_y.data(), j, y), corner[0], corner[1],
                   corner[ny], corner[ny + 1]);
}

inline double INTEG_table::interpLinear1D(double x)
{
    const t_lookups& k = m_lookups;
    const t_lookups::t_axisCell& axis = k.axes[0];
    // cellLinearInterp1D in a cell with its upper node and value.
    if (k.planned && !m_type.empty() && k.linear1D && k.linearListed && sameShape() && std::isfinite(x) &&
        axis.strict &&
        holdsCell(axis, m_x.data(), x)) {
        const std::size_t c = static_cast<std::size_t>(axis.cell);
        return blend1D(cellCoordinate(m_x.data(), c, x), m_v[c], m_v[c + 1]);
    }
    return interp1D(LINEAR, LINEAR, x, nullptr);
}

inline double INTEG_table::interpLinear2D(double x, double y)
{
    const t_lookups& k = m_lookups;
    const t_lookups::t_axisCell& ax = k.axes[0];
    const t_lookups::t_axisCell& ay = k.axes[1];
    if (k.planned && !m_type.empty() && k.linear2D && k.linearListed && sameShape() && std::isfinite(x) &&
        std::isfinite(y) && ax.strict &&
        ay.strict && holdsCell(ax, m_x.data(), x) && holdsCell(ay, m_y.data(), y))
        return cellLinearInside2D(x, y, ax.cell, ay.cell);
    return interp2D(LINEAR, LINEAR, x, y, nullptr, nullptr);
}
