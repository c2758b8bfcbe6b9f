#pragma once
// Exported: a sparse linear system A x = b for model code. The model fills A entry by entry in
// compressed-column order (every entry of column 0, then of column 1, ...; rows within a column
// in any order, each once) and b, then solveSparse hands both to a solver object of the solver
// wrapper module, and get_X reads x back.
//
// A refused entry or index (past the number of entries, a row or column outside 0 .. n - 1, a
// column before the previous entry's) is reported as catalogue message 240 through the model
// and changes nothing. A wrapper that cannot be loaded, a solver object that cannot be made, or
// a failed solve is reported as message 244 (fatal) with the reason, and leaves b as it was.
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"

class ZELINT_API INTEG_linearSystemSparse : public INTEG_topClass {
public:
    // `model` is the model object (its INTEG_topClass part at its start); it becomes this
    // object's main model, so reports go through it. n unknowns, room for nnz entries.
    INTEG_linearSystemSparse(void* model, int n, int nnz);
    ~INTEG_linearSystemSparse() override;

    // Appends one entry of A.
    void fill_A(int row, int col, double value);
    // b[i] = value.
    void fill_B(int i, double value);
    // No entries; b and the values all 0, ready to be filled again.
    void setToZero();
    // Solves; on success b holds x. Throws std::logic_error "No dll loaded!" or the missing-entry
    // text when the wrapper lacks its entry. Always false.
    bool solveSparse();
    // x[i] (b[i] before a solve).
    double get_X(int i);

    int n() const { return m_n; }
    int nnz() const { return m_nnz; }
    int count() const { return m_count; }
    const std::vector<double>& values() const { return m_values; }
    const std::vector<int>& rowIndex() const { return m_rowIndex; }
    const std::vector<int>& colIndex() const { return m_colIndex; }
    // colStart[j]: the position of column j's first entry; colStart[n]: the number of entries
    // (complete once the last entry is filled, and before every solve).
    const std::vector<int>& colStart() const { return m_colStart; }
    const std::vector<double>& rhs() const { return m_rhs; }

private:
    // False, after reporting 240, when `value` lies outside low .. high.
    bool checkArgument(const char* function, const char* argument, int value, int low, int high);
    // Every column after the last entry's starts at the number of entries.
    void finishColumnStarts();

    int m_n;
    int m_nnz;
    int m_count = 0;
    std::vector<double> m_values;
    std::vector<int> m_rowIndex;
    std::vector<int> m_colIndex;
    std::vector<int> m_colStart;
    std::vector<double> m_rhs;
};
