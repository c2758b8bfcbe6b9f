#pragma once
// Sparse matrices as the sparse LU tests and benchmark read them: entries as triples, the
// Harwell-Boeing files that SuperLU ships (with their right-hand-side block) and the
// Matrix-Market files that scipy writes. No test framework needed, so the benchmark uses them too.
#include <string>
#include <vector>

namespace ma28test {

// An n x n matrix as entries (1-based rows and columns, duplicates allowed).
struct Triplets {
    int n = 0;
    std::vector<int> row;
    std::vector<int> col;
    std::vector<double> val;
    int nz() const { return static_cast<int>(val.size()); }
    void add(int r, int c, double v)
    {
        row.push_back(r);
        col.push_back(c);
        val.push_back(v);
    }
};

// A Harwell-Boeing file as stored: column pointers and row indices 1-based, and the first
// right-hand side when the file has one.
struct HarwellBoeing {
    std::string type;
    int nrow = 0;
    int ncol = 0;
    std::vector<int> colptr;
    std::vector<int> rowind;
    std::vector<double> values;
    std::vector<double> rhs;
};

HarwellBoeing readHarwellBoeing(const std::string& path);
Triplets toTriplets(const HarwellBoeing& hb);

// A real coordinate Matrix-Market file (general or symmetric).
Triplets readMatrixMarket(const std::string& path);

// The fixtures written at build time by data/make_sparse_matrices.py, and the Harwell-Boeing
// samples of the SuperLU packages.
std::string generatedMatrix(const std::string& name);
std::string harwellBoeingSample(const std::string& name);

}  // namespace ma28test
