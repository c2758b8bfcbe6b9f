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
// - init (and clear, fillData, the readers) resets everything but the name and the
//   ordered-axes switch; the caches (spline coefficients, inverse checks) live until then.
// - Copies are deep (both bases' state, texts, vectors, caches, member tables); a copy keeps the
//   owner of its source.
// - Interpolation answers a double and throws nothing of its own; a refusal is reported through
//   topClass()->runErrReport, whose fatal reports may throw on a started model.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/EVector.h"
#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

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
    // the other members or touches the caches.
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
    // coordinate leaves [0, 1] and the linear routines extrapolate. The derivative outputs are
    // written only when `derivatives` is set (they must then be given).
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

    // (Interpolation by method joins here with the table interpolation: interp1D, interp2D,
    // interp3D and their DEFAULT forms interpd1D..3D, the history forms interpHist1D..3D and
    // interpHistd1D..3D, interp2D_nonCubic, cellCrossing1D..3D; private checkDim, findCell,
    // findCellHist, cellInterp1D..3D. The spline, bicubic and Akima cells cellSplineInterp1D..3D,
    // cellCubicInterp2D, cellAkimaInterp1D/2D with splines1D..3D and splineInterp1D..3D; the
    // inverse invInterp1D. Printing: print, print1D..3D.)
    // --- text files (INTEG_tableTextFiles.cpp) -----------------------------------------------
    // The sectioned format, tokens separated by blanks, tabs and line ends: a section token, the
    // axis count and its nodes for each axis, then the values, X slowest and Z fastest. 1-D:
    // "X n V" and n pairs of node and value, the section tokens only tested on their first
    // letter; 2-D: "X nx" nodes "Y ny" nodes "V" values; 3-D: the three axes, then one "V" and
    // ny*nz values per X node; there the section tokens are the letters alone (either case).
    // Tokens after the last value are not read.
    // - The readers do not reset the table, and stop at the first failure leaving the table partly
    //   filled: the reason goes into `error` (a missing token appends "Cannot find a token in X#"
    //   and the like, a bad count or number replaces it), or a wrong section token is reported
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
    // (The table files of the next step join here: save, writeTableXML, readTableXML,
    // readTableXML_v_1_0, readTableXML2dm_v_1_0, read, readCols1D.)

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
    // The two defaults, the two lengths and the used list entries of `other`; false for null.
    bool copyInterpolationMethods(INTEG_table* other);
    // The 245 report of a table without enough data: "Table <name> has not enough data to
    // compute <what>." through topClass().
    void reportNotEnoughData(const char* what);
    // The position of (i, j, k) from 0 when every index the dimension uses lies inside its axis
    // and the position lies inside the stored values; -1 otherwise.
    long long storedValueIndex(int i, int j, int k) const;
};
