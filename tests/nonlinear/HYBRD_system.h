#pragma once
// A residue system for the hybrid Powell tests that records every evaluation and can ask the
// solver to stop at a chosen one. The solver's residue routine has no user pointer, so the
// system under test is reached through one current instance (tests run one at a time).
#include <functional>
#include <vector>

#include "nonlinear/HYBRD.h"

namespace hybrdtest {

struct Evaluation {
    std::vector<double> x, f;
    int iflag;
};

class RecordingSystem {
public:
    using Function = std::function<void(int n, const double* x, double* f)>;

    explicit RecordingSystem(Function f) : f_(std::move(f)) { current() = this; }
    ~RecordingSystem() { current() = nullptr; }
    RecordingSystem(const RecordingSystem&) = delete;
    RecordingSystem& operator=(const RecordingSystem&) = delete;

    // At the evaluation numbered `at` (from 1), set iflag to `value` after storing f.
    void stopAt(int at, int value)
    {
        stopAt_ = at;
        stopValue_ = value;
    }
    const std::vector<Evaluation>& evaluations() const { return evaluations_; }
    int count() const { return static_cast<int>(evaluations_.size()); }

    void evaluate(int n, const double* x, double* f, int* iflag)
    {
        f_(n, x, f);
        evaluations_.push_back({std::vector<double>(x, x + n), std::vector<double>(f, f + n), *iflag});
        if (count() == stopAt_) {
            *iflag = stopValue_;
        }
    }

    // The routine to hand to HYBRD1, HYBRD and FDJAC1.
    static void residues(int* n, double* x, double* f, int* iflag) { current()->evaluate(*n, x, f, iflag); }
    static RecordingSystem*& current()
    {
        static RecordingSystem* system = nullptr;
        return system;
    }

    std::vector<double> at(const std::vector<double>& x) const
    {
        std::vector<double> f(x.size());
        f_(static_cast<int>(x.size()), x.data(), f.data());
        return f;
    }

private:
    Function f_;
    std::vector<Evaluation> evaluations_;
    int stopAt_ = 0, stopValue_ = 0;
};

// cminpack's form of the residue routine (user pointer, values, iflag by value, a result) over
// the current recording system.
inline int cminpackResidues(void*, int n, const double* x, double* f, int iflag)
{
    int flag = iflag;
    RecordingSystem::current()->evaluate(n, x, f, &flag);
    return 0;
}

// One HYBRD1 call with a work array of exactly the size it needs.
struct Hybrd1Run {
    std::vector<double> x, fvec;
    int info = 99, iterations = -77;
};

inline Hybrd1Run runHybrd1(std::vector<double> x, double tol, int nprint = 0, HYBRD_monitor monitor = nullptr)
{
    Hybrd1Run run;
    const int n = static_cast<int>(x.size());
    run.x = std::move(x);
    run.fvec.assign(run.x.size(), -1.0);
    std::vector<double> wa(static_cast<std::size_t>(hybrdWorkSize(n)));
    const int lwa = static_cast<int>(wa.size());
    HYBRD1(RecordingSystem::residues, &n, run.x.data(), run.fvec.data(), &tol, &run.info, wa.data(), &lwa, &nprint,
           monitor, &run.iterations);
    return run;
}

}  // namespace hybrdtest
