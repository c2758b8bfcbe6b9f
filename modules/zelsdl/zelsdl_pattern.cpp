/*
 * Builds the column pattern of a Jacobian and sorts its columns into groups that can be perturbed
 * together. buildPattern lets the reader fill a row-wise record, which fromRows checks and
 * transposes; findDiagonal and groupColumns then work on the finished starts and rows. A record
 * that is absent or fails a check leads to fullPattern instead.
 */
#include "zelsdl_pattern.h"

#include <algorithm>

namespace {

// Greedy grouping in column order: a column joins the first group none of whose columns meets
// one of its rows.
void groupColumns(zelsdl_pattern& p)
{
    const int n = p.n;
    // The columns of each row (row-wise view of the pattern).
    std::vector<std::vector<int>> columnsOfRow(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        for (int k = p.starts[j]; k < p.starts[j + 1]; ++k)
            columnsOfRow[static_cast<std::size_t>(p.rows[k])].push_back(j);
    p.groupOf.assign(static_cast<std::size_t>(n), -1);
    p.groups.clear();
    // forbidden[g] == j + 1: group g meets a row of column j.
    std::vector<int> forbidden;
    // With four unknowns and a tridiagonal pattern, columns 0, 1 and 2 open groups 0, 1 and 2;
    // column 3 has rows 2 and 3, which only groups 1 and 2 meet, so it joins group 0. Three
    // evaluations then replace four.
    for (int j = 0; j < n; ++j) {
        for (int k = p.starts[j]; k < p.starts[j + 1]; ++k) {
            for (int c : columnsOfRow[static_cast<std::size_t>(p.rows[k])]) {
                const int g = p.groupOf[static_cast<std::size_t>(c)];
                // Column j itself and the later columns still have group -1 and are passed over.
                if (g >= 0) forbidden[static_cast<std::size_t>(g)] = j + 1;
            }
        }
        int g = 0;
        while (g < static_cast<int>(p.groups.size()) && forbidden[static_cast<std::size_t>(g)] == j + 1) ++g;
        if (g == static_cast<int>(p.groups.size())) {
            p.groups.emplace_back();
            // Grows in step with groups. The start value 0 matches no j + 1, so a new group is not
            // forbidden, and the marks need no reset between columns.
            forbidden.push_back(0);
        }
        p.groupOf[static_cast<std::size_t>(j)] = g;
        p.groups[static_cast<std::size_t>(g)].push_back(j);
    }
}

void findDiagonal(zelsdl_pattern& p)
{
    p.diagonal.assign(static_cast<std::size_t>(p.n), -1);
    for (int j = 0; j < p.n; ++j)
        for (int k = p.starts[j]; k < p.starts[j + 1]; ++k)
            if (p.rows[k] == j) p.diagonal[static_cast<std::size_t>(j)] = k;
}

// The columns of the record's rows turned into compressed columns, the diagonal added; false
// when a count or column lies outside the matrix or a row repeats a column.
bool fromRows(int n, const std::vector<int>& rowCounts, const std::vector<int>& columns,
              zelsdl_pattern& p)
{
    std::vector<std::vector<int>> rowsOfColumn(static_cast<std::size_t>(n));
    std::size_t k = 0;
    for (int r = 0; r < n; ++r) {
        const int count = rowCounts[static_cast<std::size_t>(r)];
        if (count < 0 || k + static_cast<std::size_t>(count) > columns.size()) return false;
        for (int i = 0; i < count; ++i, ++k) {
            // The record counts columns from 1. With n = 2, counts {1, 2} and columns {2, 1, 2},
            // column 0 gets row 1 and column 1 gets rows 0 and 1; adding the diagonal gives starts
            // {0, 2, 4} and rows {0, 1, 0, 1}.
            const int c = columns[k] - 1;
            if (c < 0 || c >= n) return false;
            std::vector<int>& rows = rowsOfColumn[static_cast<std::size_t>(c)];
            // Rows are visited in ascending order, so a repeat can only be the last entry. The
            // same order keeps each list sorted for the binary search below.
            if (!rows.empty() && rows.back() == r) return false;
            rows.push_back(r);
        }
    }
    // Entries left over after the last row mean that the counts and columns disagree.
    if (k != columns.size()) return false;
    p.n = n;
    p.starts.assign(1, 0);
    p.rows.clear();
    for (int c = 0; c < n; ++c) {
        std::vector<int>& rows = rowsOfColumn[static_cast<std::size_t>(c)];
        if (!std::binary_search(rows.begin(), rows.end(), c))
            rows.insert(std::lower_bound(rows.begin(), rows.end(), c), c);
        p.rows.insert(p.rows.end(), rows.begin(), rows.end());
        p.starts.push_back(static_cast<int>(p.rows.size()));
    }
    return true;
}

}  // namespace

zelsdl_pattern fullPattern(int n)
{
    zelsdl_pattern p;
    p.n = n;
    p.starts.assign(1, 0);
    for (int j = 0; j < n; ++j) {
        for (int r = 0; r < n; ++r) p.rows.push_back(r);
        p.starts.push_back(static_cast<int>(p.rows.size()));
    }
    findDiagonal(p);
    p.groupOf.resize(static_cast<std::size_t>(n));
    // In a full matrix every column meets every row, so no two columns can share a group.
    for (int j = 0; j < n; ++j) {
        p.groupOf[static_cast<std::size_t>(j)] = j;
        p.groups.push_back({j});
    }
    return p;
}

zelsdl_pattern buildPattern(int n, int entries, SDL_sparsityReaderFcn reader, void* context,
                            void* model, std::string& note)
{
    note.clear();
    if (n < 1 || entries < 1 || reader == nullptr) return fullPattern(n);
    // The reader gets copies by address, and its answers are compared with the problem afterwards.
    int size = n;
    int count = entries;
    int derivativeCount = 0;
    std::vector<int> rowCounts(static_cast<std::size_t>(n), 0);
    std::vector<int> columns(static_cast<std::size_t>(entries), 0);
    // Only the full matrix's part is asked for: the derivative part lies inside it.
    const int answer = reader(&size, &count, &derivativeCount, rowCounts.data(), columns.data(),
                              nullptr, nullptr, context, model);
    zelsdl_pattern p;
    if (answer != 1 || size != n || count != entries) {
        note = "the sparsity record does not match the problem (" + std::to_string(n) +
               " unknowns, " + std::to_string(entries) + " entries)";
        return fullPattern(n);
    }
    if (!fromRows(n, rowCounts, columns, p)) {
        note = "the sparsity record is inconsistent";
        return fullPattern(n);
    }
    p.fromRecord = true;
    findDiagonal(p);
    groupColumns(p);
    return p;
}
