/*
 * Sizes the arrays of a solve's settings, lays out the one-point case, and fills and updates the
 * records of single iterations. A record's constructor and its later Jacobian replacement go
 * through the same column splitter, so the stored layout is the same either way.
 */
#include "nonlinear/INTEG_newtonRecords.h"

#include <cstddef>

// The field n is left alone, so the caller has to keep it equal to count.
void INTEG_solver_info::allocateArrays(int count)
{
    if (count < 1) {
        resType.reset();
        resTol.reset();
        resScale.reset();
        dxAbs.reset();
        dxRel.reset();
        stepAbs.reset();
        stepRel.reset();
        resNames.reset();
        unkNames.reset();
        return;
    }
    const auto size = static_cast<std::size_t>(count);
    resType.reset(new int[size]());
    resTol.reset(new double[size]());
    resScale.reset(new double[size]());
    dxAbs.reset(new double[size]());
    dxRel.reset(new double[size]());
    stepAbs.reset(new double[size]());
    stepRel.reset(new double[size]());
    resNames.reset(new std::string[size]);
    unkNames.reset(new std::string[size]);
}

// The braces make one-element vectors: n = 3 gives 3 global unknowns, one point with 0 unknowns
// and 3 equations, not vectors of three elements.
INTEG_mp_info::INTEG_mp_info(int n) : nPoints(1), nGlobalUnknowns(n), pointUnknowns{0}, pointEquations{n} {}

namespace {

// For n = 2 the values 1 2 3 4 become the columns {1, 2} and {3, 4}. For n below 1 the pointer is
// not read.
std::vector<std::vector<double>> columnsOf(int n, const double* jacobian)
{
    std::vector<std::vector<double>> columns;
    if (n < 1) return columns;
    const auto size = static_cast<std::size_t>(n);
    columns.reserve(size);
    for (std::size_t j = 0; j < size; ++j) {
        columns.emplace_back(jacobian + j * size, jacobian + (j + 1) * size);
    }
    return columns;
}

}  // namespace

// Inside the initialisers x, f and jacobian mean the parameters, not the fields; deltaUnk starts
// empty.
INTEG_debug_info::INTEG_debug_info(int n, int iteration, int validIteration, int valid,
                                   const double* jacobian, const double* x, const double* f,
                                   double fnorm, double convRatio, double delta, double xnorm,
                                   const std::vector<bool>& resConverged, int converged, int kind,
                                   double stepScale, int stepLimiter,
                                   const std::vector<TKI_value>& debugValues)
    : iteration(iteration),
      validIteration(validIteration),
      valid(valid),
      jacobian(columnsOf(n, jacobian)),
      x(n > 0 ? std::vector<double>(x, x + n) : std::vector<double>()),
      f(n > 0 ? std::vector<double>(f, f + n) : std::vector<double>()),
      fnorm(fnorm),
      convRatio(convRatio),
      delta(delta),
      xnorm(xnorm),
      resConverged(resConverged),
      converged(converged),
      kind(kind),
      debugValues(debugValues),
      stepScale(stepScale),
      stepLimiter(stepLimiter)
{
}

void INTEG_debug_info::setJacobian(int n, const double* columns)
{
    jacobian = columnsOf(n, columns);
    kind = 1;
}
