#pragma once
// The cell a cell routine works in, shared by the table's cell routines: before the first node
// counts as cell 0, after the last as cell count - 2, and a cell still negative as 0.
#include "tables/INTEG_table.h"

inline int tableWorkCell(int cell, int count)
{
    if (cell == INTEG_table::kCellBefore)
        cell = 0;
    else if (cell == INTEG_table::kCellAfter)
        cell = count - 2;
    return cell < 0 ? 0 : cell;
}

