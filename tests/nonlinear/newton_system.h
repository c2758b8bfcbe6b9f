#pragma once
// Residue systems for the Newton-Raphson tests: a functor that records every evaluation (the
// point, the residues and, with an equation solver, the residue-call mode it ran in), and the
// settings record of a system filled by hand.
#include <cmath>
#include <functional>
#include <vector>

#include "nonlinear/INTEG_newtonRecords.h"
#include "solver/INTEG_interfaceFresAlg.h"
#include "solver/INTEG_solver.h"

namespace newtontest {

struct Evaluation {
    std::vector<double> x, f;
    int mode;
};

class RecordingResidues : public INTEG_interfaceFresAlg {
public:
    using Function = std::function<void(int n, const double* x, double* f)>;

    explicit RecordingResidues(Function f, INTEG_solver* solver = nullptr) : f_(std::move(f)), solver_(solver) {}

    bool isEmpty() override { return false; }
    void callResidues(int* n, double* x, double* r, int* flag) override
    {
        if (*n > 0) f_(*n, x, r);
        evaluations.push_back({std::vector<double>(x, x + *n), std::vector<double>(r, r + *n),
                               solver_ != nullptr ? solver_->getResidueCallMode() : -1});
        if (static_cast<int>(evaluations.size()) == stopAt) *flag = stopValue;
    }
    int count() const { return static_cast<int>(evaluations.size()); }

    std::vector<Evaluation> evaluations;
    // At the evaluation numbered stopAt (from 1), iflag becomes stopValue.
    int stopAt = 0, stopValue = 0;

private:
    Function f_;
    INTEG_solver* solver_;
};

// The model's defaults as the equation solver would fill them: RELTOL 1e-10, generous limits,
// difference steps 1.5e-8, no step limits.
inline void fillDefaults(INTEG_solver_info& info, int n, double tolerance = 1e-10, int tolType = 1)
{
    info.n = n;
    info.debugLevel = 0;
    info.maxIter = 10000;
    info.maxFEval = 40000;
    info.maxJacEval = 60;
    info.maxBroyden = 60;
    info.tolType = tolType;
    info.tolerance = tolerance;
    info.allocateArrays(n);
    for (int i = 0; i < n; ++i) {
        info.resType[i] = 2;
        info.resTol[i] = tolerance;
        info.resScale[i] = 1.0;
        info.dxAbs[i] = 1.5e-8;
        info.dxRel[i] = 1.5e-8;
        info.stepAbs[i] = 1.7976931348623157e308;
        info.stepRel[i] = 1.7976931348623157e308;
        info.unkNames[i] = "X" + std::to_string(i + 1);
        info.resNames[i] = "R" + std::to_string(i + 1) + " = f(X)";
    }
    info.saveModelState = false;
}

}  // namespace newtontest
