#pragma once
// What the sparse LU tests share: the package's calls with their work arrays, the factors
// multiplied out again, UMFPACK as the reference solver, the output of channel 6 captured
// through FREDIRECT, and a guard that puts the package's saved records back. The matrices and
// their files: MA28_matrixFiles.h.
#include <functional>
#include <string>
#include <vector>

#include "MA28_matrixFiles.h"
#include "daenum/MA28_records.h"

namespace ma28test {

// One MA28AD call with its arrays (sizes as the routine wants them).
struct Factors {
    int n = 0;
    int nz = 0;
    int licn = 0;
    int lirn = 0;
    double u = 0.25;
    std::vector<double> a;
    std::vector<int> icn;
    std::vector<int> irn;
    std::vector<int> keep;
    std::vector<int> iwork;
    std::vector<double> work;
    int iflag = 0;

    int rowlen(int i) const { return keep[i - 1]; }
    int rowperm(int i) const { return keep[n + i - 1]; }
    int colperm(int i) const { return keep[2 * n + i - 1]; }
    int llen(int i) const { return keep[3 * n + i - 1]; }
    int offlen(int i) const { return keep[4 * n + i - 1]; }
};

// Allocates the arrays (licn = licnFactor x nz, lirn = lirnFactor x nz, at least nz + 1) and
// fills a/irn/icn from the triples; factorise() then calls MA28AD on them.
Factors prepare(const Triplets& t, double licnFactor = 10.0, double lirnFactor = 10.0, double u = 0.25);
Factors prepareWithLengths(const Triplets& t, int licn, int lirn, double u = 0.25);
void factorise(Factors& f);
Factors factorise(const Triplets& t, double licnFactor = 10.0, double lirnFactor = 10.0, double u = 0.25);

// MA28SOLVE on the factors: returns x with A x = b (mode 1) or A^T x = b (other modes).
std::vector<double> solve(Factors& f, std::vector<double> b, int mode = 1);

// The factors of f multiplied out again: the permuted matrix (row i is row |rowperm(i)|, column
// j is column |colperm(j)|) as the off-diagonal blocks plus L x U of the diagonal blocks, dense,
// row after row. Only for small n.
std::vector<double> multipliedOut(const Factors& f);
// t permuted the same way, dense, row after row (duplicates summed).
std::vector<double> permutedDense(const Triplets& t, const Factors& f);

// References without the package.
std::vector<double> umfpackSolve(const Triplets& t, const std::vector<double>& b, bool transposed);
std::vector<double> multiply(const Triplets& t, const std::vector<double>& x, bool transposed);
// ||b - A x|| / (||A|| ||x|| + ||b||), infinity norms.
double relativeResidual(const Triplets& t, const std::vector<double>& x, const std::vector<double>& b,
                        bool transposed);
// ||x - y|| / ||y||, infinity norms.
double relativeDifference(const std::vector<double>& x, const std::vector<double>& y);
// Deterministic values in [-1, 1].
std::vector<double> randomVector(int n, unsigned seed);
// A random n x n matrix with a full diagonal and about `perRow` more entries per row, each
// position at most once.
Triplets randomMatrix(int n, double perRow, unsigned seed, double diagonal = 4.0);

// [[2, 4], [1, 2]]: proportional rows, so that a factorisation with STOPNUMER false has no usable
// pivot at its second step.
Triplets proportionalRows();

// Runs f with channel 6 connected to a file; returns the lines written in between (without the
// channel's own header and closing lines).
std::vector<std::string> captureChannel(const std::function<void()>& f);

// Puts every saved record of the package back as it was at construction.
class RecordsGuard {
public:
    RecordsGuard();
    ~RecordsGuard();
    RecordsGuard(const RecordsGuard&) = delete;
    RecordsGuard& operator=(const RecordsGuard&) = delete;

private:
    t_MA28CONTROL ma28control_;
    t_MA28INFO ma28info_;
    t_MA28DISP ma28disp_;
    t_MA28REFINE ma28refine_;
    t_MA30CONTROL ma30control_;
    t_MA30COUNTS ma30counts_;
    t_MA30PIVOT ma30pivot_;
    t_MA30RESIDUAL ma30residual_;
    t_MA30DROP ma30drop_;
    t_MC23CONTROL mc23control_;
    t_MA30PIVOTSTATS ma30pivotstats_;
};

}  // namespace ma28test
