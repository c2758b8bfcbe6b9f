#pragma once
// The integration method's side of the DASSL routines, over plain C++ residual functions: the
// work arrays with the lengths and start values that the runtime's DASSL method gives them, its
// call mode (INFO(3) = INFO(4) = 1 with TSTOP = TOUT, so one step per call), and the callbacks,
// counted and recorded for the tests. Residuals are 0-based.
#include "daenum/DASSL.h"
#include "daenum/DASSL_host.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace dasslharness {

using Residual = std::function<void(double t, const double* y, const double* yp, double* delta,
                                    int& ires)>;

struct Options {
    int neq = 1;
    // Banded iteration matrix (INFO(6) = 1) with these bandwidths; the system's method never
    // uses it, large banded problems need it.
    bool banded = false;
    int ml = 0;
    int mu = 0;
    bool sparse = false;  // dasslUseSparse answers 1
};

// The two patterns of the sparse path, row-wise with 1-based columns, as a model's record
// holds them (see DASSL.h, dasslReadSparsePattern).
struct SparsePattern {
    std::vector<int> rcnt, rcol, drcnt, drcol;
    int nnz() const { return static_cast<int>(rcol.size()); }
    int aux() const { return static_cast<int>(drcol.size()); }
    // Rows given as lists of 0-based columns; dF/dY' the diagonal of the rows in `differential`.
    static SparsePattern fromRows(const std::vector<std::vector<int>>& rows,
                                  const std::vector<bool>& differential)
    {
        SparsePattern p;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            p.rcnt.push_back(static_cast<int>(rows[r].size()));
            for (int c : rows[r]) p.rcol.push_back(c + 1);
            const bool d = r < differential.size() && differential[r];
            p.drcnt.push_back(d ? 1 : 0);
            if (d) p.drcol.push_back(static_cast<int>(r) + 1);
        }
        return p;
    }
};

class Harness : public DASSL_host {
public:
    Harness(const Options& options, Residual residual)
        : options_(options), residual_(std::move(residual))
    {
        const int neq = options.neq;
        const int maxord = 5;
        // As the runtime's method sizes them.
        lrw = neq * (neq + maxord + 4) + 50;
        liw = neq + 30;
        if (options.banded) {
            const int mband = options.ml + options.mu + 1;
            lrw = 40 + (maxord + 4) * neq + (2 * options.ml + options.mu + 1) * neq +
                  2 * (neq / mband + 1);
        }
        info.assign(15, 0);
        // In sparse mode RWORK and IWORK hold what the sparse path needs (sizeForSparse sizes
        // them for a pattern), and LRW and LIW say so.
        if (options.sparse) {
            lrw = 10 * neq + 50;
            liw = 29 * neq + 62;
        }
        rwork.assign(static_cast<std::size_t>(lrw), 0.0);
        iwork.assign(static_cast<std::size_t>(liw), 0);
        rpar.assign(static_cast<std::size_t>(3 * neq + 9), 0.0);
        ipar.assign(8, 0);
        rpar[2] = 0.25;
        rpar[3] = 0.4;
        ipar[3] = 4;
        info[2] = 1;
        info[3] = 1;
        if (options.banded) {
            info[5] = 1;
            iwork[0] = options.ml;
            iwork[1] = options.mu;
        }
        y.assign(static_cast<std::size_t>(neq), 0.0);
        yp.assign(static_cast<std::size_t>(neq), 0.0);
        setCurrentDasslHost(this);
        DDARESET();
    }
    ~Harness() override
    {
        if (currentDasslHost() == this) {
            setCurrentDasslHost(nullptr);
        }
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    int neq() const { return options_.neq; }

    // One DDASSL call as the runtime makes it: a harness that is not the current host resets the
    // routines and takes over; RWORK(1) = TOUT, INFO(4) = 1.
    int call(double tout)
    {
        if (currentDasslHost() != this) {
            DDARESET();
            setCurrentDasslHost(this);
        }
        rwork[0] = tout;
        info[3] = 1;
        const int n = neq();
        DDASSL(dasslResidual, &n, &t, y.data(), yp.data(), &tout, info.data(), &rtol, &atol, &idid,
               rwork.data(), &lrw, iwork.data(), &liw, rpar.data(), ipar.data(), nullptr);
        ++calls;
        return idid;
    }

    // Calls until TOUT is reached (IDID 2 or 3) or a call fails; the last IDID.
    int integrateTo(double tout)
    {
        for (;;) {
            const int result = call(tout);
            if (result != 1) {
                return result;
            }
        }
    }

    // integrateTo for every output time in turn, keeping Y at each; stops at the first failure
    // and returns its IDID (else the last one).
    int integrateThrough(const std::vector<double>& times, std::vector<std::vector<double>>& rows)
    {
        int result = 0;
        for (double tout : times) {
            result = integrateTo(tout);
            if (result != 2 && result != 3) {
                break;
            }
            rows.push_back(y);
        }
        return result;
    }

    // Counters of the run (IWORK 11 .. 15).
    int nst() const { return iwork[10]; }
    int nre() const { return iwork[11]; }
    int nje() const { return iwork[12]; }
    int netf() const { return iwork[13]; }
    int ncfn() const { return iwork[14]; }

    // DASSL_host
    void residual(double time, const double* yy, const double* yyp, double* delta, int& ires,
                  double* /*rpar*/, int* /*ipar*/) override
    {
        ++residualCalls;
        residual_(time, yy, yyp, delta, ires);
        if (residualHook) {
            residualHook(time, ires);
        }
    }
    bool useSparse() override
    {
        ++useSparseCalls;
        return options_.sparse;
    }
    bool setSolverState(double /*t*/, int code) override
    {
        if (code >= 0 && code < 5) {
            ++stateCount[code];
        }
        lastState = code;
        const bool raised = inequalityRaised;
        inequalityRaised = false;
        return raised;
    }
    void reportStepReduction(double time, double r, const int* ip) override
    {
        reductions.push_back({time, r, ip[0]});
    }
    void jacobianHook(double /*t*/, const double* /*y*/, const double* /*yp*/) override
    {
        ++jacobianHookCalls;
    }
    void saveState() override { ++saveStateCalls; }
    void restoreState() override { ++restoreStateCalls; }
    void collectSparsity(int n, const double* pd) override
    {
        collected.assign(pd, pd + static_cast<std::ptrdiff_t>(n) * n);
    }
    void reportJacobianNonlinearity(double x, int col, int row, double measure) override
    {
        nonlinearities.push_back({x, col, row, measure});
    }
    void printMessage(const char* text, int length) override
    {
        if (recordMessages) {
            messages.emplace_back(text, static_cast<std::size_t>(length));
        }
    }

    // The sparse path's pattern: counts as the model states them (the pattern's own unless
    // set), read when the header matches; every read counted.
    int sparseNonzeros() override { return statedNnz >= 0 ? statedNnz : pattern.nnz(); }
    int sparseAuxSize() override { return statedAux >= 0 ? statedAux : pattern.aux(); }
    int readSparsePattern(int n, int nnz, int aux, int* rcnt, int* rcol, int* drcnt,
                          int* drcol) override
    {
        ++patternReads;
        if (n == 0 || n != neq() || nnz != pattern.nnz() || aux != pattern.aux() ||
            static_cast<int>(pattern.rcnt.size()) != n)
            return -1;
        std::copy(pattern.rcnt.begin(), pattern.rcnt.end(), rcnt);
        std::copy(pattern.rcol.begin(), pattern.rcol.end(), rcol);
        std::copy(pattern.drcnt.begin(), pattern.drcnt.end(), drcnt);
        std::copy(pattern.drcol.begin(), pattern.drcol.end(), drcol);
        return 1;
    }
    // Sizes IWORK and RWORK for the sparse path by the counts this host reports, as the
    // runtime's method does by its model's.
    void sizeForSparse()
    {
        const int n = neq();
        const long z = sparseNonzeros();
        const long a = sparseAuxSize();
        liw = static_cast<int>(25 * z + 4 * a + 29L * n + 62);
        lrw = static_cast<int>(12 * z + 10L * n + 50);
        iwork.assign(static_cast<std::size_t>(liw), 0);
        rwork.assign(static_cast<std::size_t>(lrw), 0.0);
    }

    SparsePattern pattern;
    int statedNnz = -1;
    int statedAux = -1;
    long patternReads = 0;

    // The arrays, as the method owns them.
    double t = 0.0;
    std::vector<double> y, yp;
    double rtol = 1e-6;
    double atol = 1e-6;
    int idid = 0;
    int lrw = 0;
    int liw = 0;
    std::vector<int> info, iwork, ipar;
    std::vector<double> rwork, rpar;

    // What the callbacks saw.
    struct Reduction {
        double t;
        double r;
        int worst;
    };
    struct Nonlinearity {
        double x;
        int col;
        int row;
        double measure;
    };
    long calls = 0;
    long residualCalls = 0;
    long useSparseCalls = 0;
    long jacobianHookCalls = 0;
    long saveStateCalls = 0;
    long restoreStateCalls = 0;
    long stateCount[5] = {0, 0, 0, 0, 0};
    int lastState = -1;
    bool inequalityRaised = false;  // the model's inequality flag
    bool recordMessages = true;
    std::vector<std::string> messages;
    std::vector<Reduction> reductions;
    std::vector<double> collected;
    std::vector<Nonlinearity> nonlinearities;
    // Called after every residual evaluation (time, ires): lets a test raise the inequality flag
    // or refuse a point at a chosen moment.
    std::function<void(double, int&)> residualHook;

private:
    Options options_;
    Residual residual_;
};

}  // namespace dasslharness
