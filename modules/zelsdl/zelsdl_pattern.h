#pragma once
// The wrapper's sparse Jacobian pattern: the n x n matrix in compressed columns (0-based rows,
// ascending in each column, the diagonal always present), read from the model's sparsity record
// or, when the model has none or it does not fit, the full matrix; and the grouping of its
// columns for finite differences: columns of one group share no row, so one evaluation with all
// of a group's unknowns perturbed gives all of their columns.
#include <string>
#include <vector>

#include "core/SDL_interface.h"

struct zelsdl_pattern {
    int n = 0;
    // Column j holds the rows rows[starts[j]] .. rows[starts[j + 1] - 1]; starts has n + 1
    // entries.
    std::vector<int> starts;
    std::vector<int> rows;
    // The position of (j, j) in rows, per column.
    std::vector<int> diagonal;
    // The group of each column, and the columns of each group in ascending order.
    std::vector<int> groupOf;
    std::vector<std::vector<int>> groups;
    // The record was read (false: the full matrix).
    bool fromRecord = false;

    int entries() const { return static_cast<int>(rows.size()); }
};

// The pattern of the record when entries > 0 and the reader answers 1 with a consistent record,
// the full matrix otherwise; grouped either way. `note` tells why
// the record was not taken ("" when it was, or when there is none to take).
zelsdl_pattern buildPattern(int n, int entries, SDL_sparsityReaderFcn reader, void* context,
                            void* model, std::string& note);

// The full n x n pattern (one group per column).
zelsdl_pattern fullPattern(int n);
