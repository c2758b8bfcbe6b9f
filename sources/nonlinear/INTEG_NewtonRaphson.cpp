/*
 * Solves a square system of nonlinear equations with a dogleg trust-region iteration that mixes
 * forward-difference Jacobians and Broyden rank-one updates. solve drives everything: its outer
 * loop builds and factorises a fresh Jacobian, and its inner loop tries steps on that
 * factorisation until progress stalls or a limit is reached. m_fjac is shared by the stages and
 * changes meaning as they run: first the Jacobian, then the Householder vectors, then the explicit
 * Q that the updates rotate. Evaluations pass through evalResidues, which also saves the model
 * snapshot from which calcJacobian restores the model between columns.
 */
#include "nonlinear/INTEG_NewtonRaphson.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <locale>
#include <string>
#include <type_traits>

#include "core/TKI_numberText.h"
#include "core/TKI_timing.h"
#include "kernel/INTEG_simula.h"
#include "nonlinear/HYBRD.h"
#include "nonlinear/HYBRD_rotations.h"
#include "nonlinear/INTEG_inequalities.h"
#include "solver/INTEG_solver.h"

namespace {

constexpr double kEpsmch = 2.220446049250313e-16;  // 2^-52
// About 1.49e-8. It is the floor of the difference step in calcJacobian, and the value below which
// the first trust radius counts as too small.
const double kSqrtEpsmch = std::sqrt(kEpsmch);     // 2^-26
constexpr double kGiant = DBL_MAX;

using Size = std::size_t;

// Squares are summed without the scaling ENORM uses, so components above about 1.3e154 give
// infinity and very tiny ones add nothing. A NaN component makes the result NaN, which the
// finiteness tests in dogleg and testConvergence rely on. An n below 1 gives 0.
double plainNorm(int n, const double* v)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

// Position of R(i, j), j >= i, in the upper triangle packed by rows.
Size packedIndex(int n, int i, int j)
{
    // With n = 4 the rows start at 0, 4, 7 and 9, so R(2, 3) sits at 2 * 4 - 2 * 1 / 2 + 1 = 8.
    // For row 0 the unsigned row - 1 wraps, but the product with 0 is still 0.
    const auto row = static_cast<Size>(i);
    return row * static_cast<Size>(n) - row * (row - 1) / 2 + static_cast<Size>(j - i);
}

// count values from `from` into `to` (strings only where they differ).
template <typename T>
void copyValues(T* to, const T* from, Size count)
{
    if constexpr (std::is_same_v<T, std::string>) {
        for (Size i = 0; i < count; ++i) {
            if (to[i] != from[i]) to[i] = from[i];
        }
    } else {
        // A byte copy, so T has to be trivially copyable and the two ranges must not overlap.
        std::memcpy(to, from, count * sizeof(T));
    }
}

template <typename T>
[[gnu::noinline]] void growTo(std::vector<T>& v, Size length)
{
    v.resize(length);
}

// Keeps count values of a model vector in `to` (allocated at first use, or grown).
template <typename T>
inline void keepValues(std::vector<T>& to, const T* from, int count)
{
    // A null or empty source leaves the values kept earlier in place.
    if (from == nullptr || count < 1) return;
    const auto length = static_cast<Size>(count);
    // The array grows but does not shrink: after keeping 10 values, keeping 6 overwrites the first
    // 6 and leaves the length at 10.
    if (to.size() < length) growTo(to, length);
    copyValues(to.data(), from, length);
}

// Puts the kept values back (as many as were kept).
template <typename T>
inline void putBack(T* to, const std::vector<T>& from, int count)
{
    if (to == nullptr || count < 1) return;
    // The smaller length wins, so a model vector longer than the kept one is not filled from
    // beyond the end of the kept array.
    copyValues(to, from.data(), std::min(static_cast<Size>(count), from.size()));
}

}  // namespace

INTEG_NewtonRaphson::INTEG_NewtonRaphson(const INTEG_solver_info& info, INTEG_solver* solver)
{
    // The classic locale keeps the decimal point and the digit grouping of the trace independent
    // of the global locale.
    m_trace.imbue(std::locale::classic());
    m_trace.precision(15);
    const INTEG_mp_info layout(info.n);
    init(info, layout, solver);
}

// The solver pointer is stored as given and not deleted here, so the solver has to outlive this
// object.
INTEG_NewtonRaphson::~INTEG_NewtonRaphson() = default;

void INTEG_NewtonRaphson::init(const INTEG_solver_info& info, const INTEG_mp_info& layout,
                               INTEG_solver* solver)
{
    m_n = info.n;
    // A negative count is taken as 0 for the array sizes, while m_n keeps it so that checkControls
    // can refuse the solve.
    const int count = std::max(m_n, 0);
    const auto size = static_cast<Size>(count);
    m_debugLevel = info.debugLevel;
    m_maxIter = info.maxIter;
    // The evaluation limit is raised to at least 200 * (n + 1): with n = 3, a requested 500
    // becomes 800 and a requested 1000 stays. The arithmetic is in long long because n = 20000000
    // would give about 4e9, which is then cut to INT_MAX.
    const long long minimumFEval = 200LL * (static_cast<long long>(count) + 1);
    m_maxFEval = static_cast<int>(std::min<long long>(INT_MAX, std::max<long long>(info.maxFEval, minimumFEval)));
    m_maxJacEval = info.maxJacEval;
    m_maxBroyden = info.maxBroyden;
    m_tolType = info.tolType;
    m_tolerance = info.tolerance;

    auto copyArray = [size](auto& to, const auto& from) {
        using T = typename std::decay_t<decltype(to)>::value_type;
        // The zero or empty fill stands when info supplies no array. For dxAbs and stepAbs that
        // means 0, which checkControls refuses. A supplied array must hold n elements.
        to.assign(size, T());
        if (from) std::copy(from.get(), from.get() + size, to.begin());
    };
    copyArray(m_resType, info.resType);
    copyArray(m_resTol, info.resTol);
    copyArray(m_resNames, info.resNames);
    copyArray(m_dxAbs, info.dxAbs);
    copyArray(m_dxRel, info.dxRel);
    copyArray(m_stepAbs, info.stepAbs);
    copyArray(m_stepRel, info.stepRel);
    copyArray(m_unkNames, info.unkNames);
    m_saveModelState = info.saveModelState;
    m_nPoints = layout.nPoints;
    m_nGlobalUnknowns = layout.nGlobalUnknowns;
    m_pointUnknowns = layout.pointUnknowns;
    m_pointEquations = layout.pointEquations;

    m_solver = solver;
    m_rowStarts.resize(size);
    for (Size i = 0; i < size; ++i) m_rowStarts[i] = packedIndex(m_n, static_cast<int>(i), static_cast<int>(i));
    // The update makes 2 * (n - 1) rotations of four numbers, so 8 * n is enough: n = 3 uses 16 of
    // the 24.
    m_rotations.assign(8 * size, 0.0);
    // This comes last because it reads m_n, m_debugLevel and m_solver, set above.
    resetState();
}

// Prepares the object for another solve with the same controls and the same allocated arrays. The
// records, the trace text, the functor and the debug sources are dropped.
void INTEG_NewtonRaphson::restart()
{
    resetState();
    m_records.clear();
    // Replacing the text does not reset the stream's error flags, so clear() is needed as well.
    m_trace.str(std::string());
    m_trace.clear();
    // The snapshot's arrays stay allocated; an untaken snapshot is never restored, and the next
    // save overwrites what the arrays hold.
    m_modelSnapshot.taken = false;
    m_snapshotDue = m_modelAtSnapshot = false;
    m_functor = nullptr;
    m_debugInfo = nullptr;
    m_debugVarNames.clear();
}

void INTEG_NewtonRaphson::resetState()
{
    const auto size = static_cast<Size>(std::max(m_n, 0));
    m_inequalitiesActive = m_solver != nullptr && m_solver->inequalities != nullptr;

    m_box = 0;
    m_x = m_f = nullptr;
    m_fnorm = m_fnormReported = m_fnormOld = 0.0;
    m_iter = m_validIter = m_nFEval = m_nJacEval = m_nBroyden = m_iterJac = m_iterBroyden = 0;
    m_convRatio = 1.0;
    m_stepScale = 1.0;
    m_stepLimiter = -1;
    m_iflag = 0;
    // -1 means undecided. The iteration in solve goes on as long as m_info keeps this value.
    m_info = -1;
    m_converged = false;
    m_jacFresh = false;
    m_equationsChanged = false;

    const Size square = size * size;
    // Matching lengths mean the arrays were allocated before. A size of 0 also comes this way, and
    // then the fills have nothing to do.
    if (m_diag.size() == size) {
        // A restart: what a solve reads before it writes it goes back to its first state, the
        // scaling, the singular flags and, where the records read them, the Jacobian copy and
        // the residue flags (nothing writes those without records). Every other work array is
        // written by the solve before it is read.
        std::fill(m_diag.begin(), m_diag.end(), 1.0);
        std::fill(m_nullRow.begin(), m_nullRow.end(), false);
        std::fill(m_nullColumn.begin(), m_nullColumn.end(), false);
        if (m_debugLevel > 1) {
            std::fill(m_fjacCopy.begin(), m_fjacCopy.end(), 0.0);
            std::fill(m_resConverged.begin(), m_resConverged.end(), false);
        }
        return;
    }
    for (auto* v : {&m_x0, &m_xPrev, &m_dxLast, &m_fPrev, &m_qtf, &m_columnNorms, &m_rDiagonal,
                    &m_qColumnNorms, &m_step, &m_xn, &m_fn, &m_predicted, &m_diagX, &m_diagStep,
                    &m_updateU, &m_updateV, &m_updateW, &m_jacX, &m_jacF, &m_doglegWork1,
                    &m_doglegWork2}) {
        v->assign(size, 0.0);
    }
    m_fjac.assign(square, 0.0);
    m_fjacCopy.assign(square, 0.0);
    // The upper triangle with its diagonal: 10 numbers for n = 4.
    m_r.assign(size * (size + 1) / 2, 0.0);
    m_diag.assign(size, 1.0);
    m_resConverged.assign(size, false);
    m_nullRow.assign(size, false);
    m_nullColumn.assign(size, false);
}

INTEG_simula* INTEG_NewtonRaphson::model() const
{
    // Null without a solver, so the callers test the result. A non-null model also proves that
    // m_solver can be dereferenced, which evalResidues uses for its timing.
    return m_solver != nullptr ? m_solver->owner : nullptr;
}

double INTEG_NewtonRaphson::scaledNorm(const double* v) const
{
    // Weights each component with m_diag, the measure in which the trust radius is expressed. As
    // in plainNorm, the squares are not protected against overflow.
    double sum = 0.0;
    for (int i = 0; i < m_n; ++i) {
        const double t = m_diag[static_cast<Size>(i)] * v[i];
        sum += t * t;
    }
    return std::sqrt(sum);
}

// --- evaluation --------------------------------------------------------------------------------

bool INTEG_NewtonRaphson::evalResidues(double* x, double* f)
{
    INTEG_simula* mdl = model();
    const bool logCalls = !m_saveModelState && m_solver != nullptr && m_solver->residuesLogActive;
    if (logCalls) m_solver->printExternalResiduesCall(m_n, x, m_unkNames.empty() ? nullptr : m_unkNames.data());
    if (mdl != nullptr) ++mdl->residueEvals;
    // A call is timed while the model's flag is down, and the timed call raises the flag again.
    // solve raises it at its start, so timing waits until something lowers it.
    const bool timed = mdl != nullptr && !mdl->residueTimed;
    if (timed) steadyClockNow(m_solver->residueTimingStart);
    // The due snapshot is taken before the functor runs, because the call may change the model's
    // vectors and the state wanted is the one left by the previous evaluation.
    if (m_snapshotDue) saveModelSnapshot();
    // Cleared after the save, which sets it, and before the call, so that even a failing call
    // makes the next restoreModelSnapshot copy the values back.
    m_modelAtSnapshot = false;
    int n = m_n;
    // The functor gets the address of a local copy of the count, so m_n cannot be changed through
    // it. m_iflag carries the request in (1 for residues, 2 for a Jacobian), and solve reads a
    // negative value afterwards as a demand to stop.
    if (!callFunctor(&n, x, f, &m_iflag)) return false;
    ++m_nFEval;
    if (logCalls) m_solver->printExternalResiduesOutput(m_n, f, m_resNames.empty() ? nullptr : m_resNames.data());
    if (timed) {
        std::int64_t now = 0;
        steadyClockNow(now);
        mdl->residueTimed = true;
        // Nanoseconds to milliseconds: a difference of 2500000 gives 2.5.
        mdl->residueTimeMs = static_cast<double>(now - m_solver->residueTimingStart) / 1e9 * 1000.0;
    }
    return true;
}

bool INTEG_NewtonRaphson::evalWithState(double* x, double* f, int code)
{
    // The scope object has a name so that it lives until the evaluation has returned. solve passes
    // code 1 for the start point and 3 for a trial point, while calcJacobian opens its own scope
    // with 2.
    const INTEG_residueCallModeScope state(m_solver, code);
    return evalResidues(x, f);
}

void INTEG_NewtonRaphson::saveModelSnapshot()
{
    // Cleared before the model is tested, so without a model the request is dropped and not tried
    // again at the next evaluation.
    m_snapshotDue = false;
    INTEG_simula* mdl = model();
    if (mdl == nullptr) return;
    keepValues(m_modelSnapshot.dyn, mdl->dyn, mdl->nUnknowns);
    keepValues(m_modelSnapshot.der, mdl->der, mdl->nStates);
    keepValues(m_modelSnapshot.ldr, mdl->ldr, mdl->nStates);
    keepValues(m_modelSnapshot.unkR, mdl->unkR, mdl->nUnkR);
    keepValues(m_modelSnapshot.unkI, mdl->unkI, mdl->nUnkI);
    keepValues(m_modelSnapshot.unkS, mdl->unkS, mdl->nUnkS);
    m_modelSnapshot.taken = true;
    m_modelAtSnapshot = true;
}

void INTEG_NewtonRaphson::restoreModelSnapshot()
{
    INTEG_simula* mdl = model();
    // With no evaluation since the last save or restore the model still holds the snapshot's
    // values, so the copying is skipped.
    if (mdl == nullptr || !m_modelSnapshot.taken || m_modelAtSnapshot) return;
    putBack(mdl->dyn, m_modelSnapshot.dyn, mdl->nUnknowns);
    putBack(mdl->der, m_modelSnapshot.der, mdl->nStates);
    putBack(mdl->ldr, m_modelSnapshot.ldr, mdl->nStates);
    putBack(mdl->unkR, m_modelSnapshot.unkR, mdl->nUnkR);
    putBack(mdl->unkI, m_modelSnapshot.unkI, mdl->nUnkI);
    putBack(mdl->unkS, m_modelSnapshot.unkS, mdl->nUnkS);
    m_modelAtSnapshot = true;
}

// --- Jacobian ------------------------------------------------------------------------------------

bool INTEG_NewtonRaphson::calcJacobian(double* x, double* f)
{
    const INTEG_residueCallModeScope state(m_solver, 2);
    INTEG_simula* mdl = model();
    if (mdl != nullptr) mdl->resetJacFlag();
    std::int64_t start = 0;
    steadyClockNow(start);
    if (m_solver != nullptr) m_solver->jacobianTimingStart = start;

    const int n = m_n;
    const auto size = static_cast<Size>(n);
    std::copy(x, x + n, m_jacX.begin());
    std::copy(f, f + n, m_jacF.begin());
    // Decides whether the model is told which unknown is being perturbed: its number counted from
    // 1, then -1 once the columns are done.
    const bool announce = mdl != nullptr && ((m_saveModelState && m_box > 0) || !mdl->perturbedVariableFlag ||
                                             mdl->nUnknowns == mdl->nStates);
    // Saved before the first column. The restore for that column then finds the model already at
    // the snapshot and does nothing.
    if (m_snapshotDue) saveModelSnapshot();
    for (Size j = 0; j < size; ++j) {
        // The buffer starts from the base residues in each column, so an entry the functor leaves
        // alone gives a zero derivative and not a leftover of the previous column.
        std::copy(f, f + n, m_jacF.begin());
        if (m_saveModelState) restoreModelSnapshot();
        if (announce) mdl->jacPerturbedVar = static_cast<std::int32_t>(j + 1);
        // A relative step below the floor, or a NaN, falls back to 2^-26.
        const double r = m_dxRel[j] > kSqrtEpsmch ? m_dxRel[j] : kSqrtEpsmch;
        // The largest of three candidates, so h is not zero. With dxAbs = 1e-6 and dxRel = 0, x =
        // 1000 gives about 1.49e-5 from the relative part, while x = 0 gives 1e-6.
        const double h = std::max({kSqrtEpsmch, m_dxAbs[j], std::fabs(x[j]) * r});
        m_jacX[j] = x[j] + h;
        if (!evalResidues(m_jacX.data(), m_jacF.data())) return false;
        // Copied back from x instead of subtracting h, which could leave a rounding error in the
        // point used for the later columns.
        m_jacX[j] = x[j];
        double* column = m_fjac.data() + j * size;
        // Stored by columns: entry i of column j is the derivative of residue i with respect to
        // unknown j.
        for (Size i = 0; i < size; ++i) column[i] = (m_jacF[i] - f[i]) / h;
    }
    if (m_saveModelState) restoreModelSnapshot();
    if (mdl != nullptr) mdl->jacPerturbedVar = -1;

    if (m_solver != nullptr && m_solver->residuesLogJacobian) {
        int digits = m_solver->residuesLog.digits();
        // Without a digit count in the log's settings the model's own is used, or 17 when there is
        // no model.
        if (digits < 1) digits = mdl != nullptr ? mdl->digits : 17;
        const double threshold = m_solver->residuesLog.threshold() > 0.0 ? m_solver->residuesLog.threshold() : -1.0;
        std::string text = "Calculated Jacobian: \n";
        for (Size c = 0; c < size; ++c) {
            for (Size r = 0; r < size; ++r) {
                // The first printed index is the unknown and the second the residue, both counted
                // from 1.
                text += "jac[" + std::to_string(c + 1) + "][" + std::to_string(r + 1) + "]= " +
                        formatReal(m_fjac[c * size + r], digits, threshold) + "\n";
            }
        }
        m_solver->printJacobianMatrix(&text);
    }

    if (mdl != nullptr) {
        std::int64_t now = 0;
        steadyClockNow(now);
        // The clock is read after the optional printing, so the time includes building and
        // printing the log text.
        mdl->jacobianTimeMs = static_cast<double>(now - start) / 1e9 * 1000.0;
        mdl->jacobianCalls = n;
        mdl->jacobianResidues = n;
        mdl->jacobianPercent = 100.0;
        ++mdl->jacobianTimedCount;
    }
    return true;
}

// --- factorisation and update ----------------------------------------------------------------------

void INTEG_NewtonRaphson::factorQR()
{
    // Householder QR without pivoting of the columns of m_fjac; the diagonal of R is stored
    // negated in m_rDiagonal, the Householder vectors stay in m_fjac on and below the diagonal.
    const int n = m_n;
    const auto size = static_cast<Size>(n);
    double* a = m_fjac.data();
    auto at = [a, size](Size i, Size j) -> double& { return a[j * size + i]; };
    for (Size j = 0; j < size; ++j) {
        m_columnNorms[j] = plainNorm(n, a + j * size);
        m_rDiagonal[j] = m_columnNorms[j];
    }
    for (Size j = 0; j < size; ++j) {
        // The norm of column j from the diagonal down. If it is zero, no reflection is made and
        // the diagonal of R becomes zero, a case dogleg handles.
        double ajnorm = plainNorm(static_cast<int>(size - j), &at(j, j));
        if (ajnorm != 0.0) {
            // Giving the norm the sign of the diagonal makes the scaled diagonal non-negative, so
            // adding 1 cannot cancel and the divisor below is at least 1. The column (3, 4) has
            // norm 5, becomes (0.6, 0.8), then (1.6, 0.8), and leaves -5 as the diagonal of R.
            if (at(j, j) < 0.0) ajnorm = -ajnorm;
            for (Size i = j; i < size; ++i) at(i, j) /= ajnorm;
            at(j, j) += 1.0;
            for (Size k = j + 1; k < size; ++k) {
                double sum = 0.0;
                for (Size i = j; i < size; ++i) sum += at(i, j) * at(i, k);
                const double temp = sum / at(j, j);
                // Applies the reflection to a remaining column. Its entry in row j then belongs to
                // R, and packR reads it from there.
                for (Size i = j; i < size; ++i) at(i, k) -= temp * at(i, j);
            }
        }
        m_rDiagonal[j] = -ajnorm;
    }
}

void INTEG_NewtonRaphson::computeQtf(const double* f)
{
    const auto size = static_cast<Size>(m_n);
    const double* a = m_fjac.data();
    // Applies the stored reflections to a copy of f in the order factorQR made them, so it must
    // run while m_fjac still holds the Householder vectors. With the vector (1.6, 0.8) and f = (3,
    // 4) the sum is 8, the factor -5, and the result (-5, 0).
    std::copy(f, f + m_n, m_qtf.begin());
    for (Size j = 0; j < size; ++j) {
        const double diagonal = a[j * size + j];
        // A zero here marks a column that got no reflection, and dividing by it would spoil the
        // whole vector.
        if (diagonal == 0.0) continue;
        double sum = 0.0;
        for (Size i = j; i < size; ++i) sum += a[j * size + i] * m_qtf[i];
        const double temp = -sum / diagonal;
        for (Size i = j; i < size; ++i) m_qtf[i] += a[j * size + i] * temp;
    }
}

void INTEG_NewtonRaphson::packR()
{
    // Row i of R from its diagonal: R(i, j) = column j's entry i above the diagonal, R(i, i)
    // the diagonal the factorisation left.
    const auto size = static_cast<Size>(m_n);
    const double* const a = m_fjac.data();
    for (Size i = 0; i < size; ++i) {
        // The start is moved back by i so that row[j] is addressed by the column number itself; it
        // is valid for j >= i.
        double* const row = m_r.data() + m_rowStarts[i] - i;
        row[i] = m_rDiagonal[i];
        for (Size j = i + 1; j < size; ++j) row[j] = a[j * size + i];
    }
}

void INTEG_NewtonRaphson::formQ()
{
    const int n = m_n;
    // Overwrites the Householder vectors in m_fjac with the explicit n by n matrix Q. computeQtf
    // and packR must therefore have run before. m_doglegWork1 is free as scratch space here
    // because dogleg refills it.
    QFORM(&n, &n, m_fjac.data(), &n, m_doglegWork1.data());
    for (Size j = 0; j < static_cast<Size>(n); ++j) m_qColumnNorms[j] = plainNorm(n, m_fjac.data() + j * static_cast<Size>(n));
}

void INTEG_NewtonRaphson::rankOneUpdate()
{
    // R := the upper triangle of (R + u v^T) Q^T: rotations that turn v into a multiple of the
    // last unit vector (kept encoded in v) and rotations that remove the spike (encoded in w).
    // Row j of R holds R(j, j..n-1) from m_r + m_rowStarts[j].
    const auto size = static_cast<Size>(m_n);
    const Size last = size - 1;
    double* const r = m_r.data();
    const Size* const rowStart = m_rowStarts.data();
    const double* const u = m_updateU.data();
    double* const v = m_updateV.data();
    double* const w = m_updateW.data();
    // w takes the place of the last row of R while the rotations work on it. The last row has a
    // single stored element, and n must be at least 1.
    w[last] = r[rowStart[last]];
    double vLast = v[last];
    for (Size j = last; j-- > 0;) {
        w[j] = 0.0;
        const double vj = v[j];
        // No rotation is needed, and the 0 left in v[j] decodes to cos = 1 and sin = 0, so the
        // later replay does nothing for this place.
        if (vj == 0.0) continue;
        // With vLast = 3 and vj = 4 this gives cos = 0.6, sin = 0.8 and the code 1 / 0.6, and
        // vLast becomes 0.8 * 4 + 0.6 * 3 = 5.
        const hybrd::Rotation g = hybrd::eliminating(vLast, vj, kGiant);
        vLast = g.sin * vj + g.cos * vLast;
        v[j] = g.tau;
        // Mixes row j with the last row from column j on. This puts a nonzero into w left of the
        // diagonal, the spike that the second loop removes.
        hybrd::rotate<false>(r + rowStart[j], w + j, size - j, g.cos, g.sin);
    }
    v[last] = vLast;
    // Once v is a multiple of the last unit vector, the rank-one term touches the last row alone,
    // so adding vLast * u to w completes the sum.
    for (Size i = 0; i < size; ++i) w[i] += vLast * u[i];
    for (Size j = 0; j < last; ++j) {
        const double wj = w[j];
        if (wj == 0.0) continue;
        double* const row = r + rowStart[j];
        const hybrd::Rotation g = hybrd::eliminating(row[0], wj, kGiant);
        // Eliminates w[j] against the diagonal of row j. A zero diagonal works too: it gives cos =
        // 0, sin = 1 and the code 1, which decodes to the same pair.
        hybrd::rotate<true>(row, w + j, size - j, g.cos, g.sin);
        // Stored after the rotation, because the rotation itself writes w[j] and would overwrite
        // the code.
        w[j] = g.tau;
    }
    r[rowStart[last]] = w[last];
}

namespace {

// The update's rotations (cos, cos, sin, sin each, in the order they apply) on `rows` rows of a
// matrix whose column j starts at a + j * stride: each row goes through all of them in turn
// with its last element kept aside, two rows at a time where there are two. Every element sees
// the operations R1MPYQ gives it, in its order, so the values are R1MPYQ's.
void applyRotations(double* a, Size stride, Size rows, Size last, const double* rotations)
{
    using Pair = double __attribute__((vector_size(16)));
    double* const aLast = a + last * stride;
    Size i = 0;
    for (; i + 1 < rows; i += 2) {
        Pair tail;
        std::memcpy(&tail, aLast + i, sizeof tail);
        const double* g = rotations;
        // The first group runs over the columns from last - 1 down to 0, and g moves forward by
        // one rotation per column. This order has to match the one in which rotateMatrix stores
        // them.
        for (Size j = last; j-- > 0; g += 4) {
            Pair c, s, x;
            std::memcpy(&c, g, sizeof c);
            std::memcpy(&s, g + 2, sizeof s);
            std::memcpy(&x, a + j * stride + i, sizeof x);
            const Pair rotated = c * x - s * tail;
            tail = s * x + c * tail;
            std::memcpy(a + j * stride + i, &rotated, sizeof rotated);
        }
        // The second group runs upwards and turns the opposite way, as rotate<true> does in
        // rankOneUpdate, so the signs of the sine terms are swapped.
        for (Size j = 0; j < last; ++j, g += 4) {
            Pair c, s, x;
            std::memcpy(&c, g, sizeof c);
            std::memcpy(&s, g + 2, sizeof s);
            std::memcpy(&x, a + j * stride + i, sizeof x);
            const Pair rotated = c * x + s * tail;
            tail = -s * x + c * tail;
            std::memcpy(a + j * stride + i, &rotated, sizeof rotated);
        }
        std::memcpy(aLast + i, &tail, sizeof tail);
    }
    // The row left over when the count is odd, such as row 4 of 5, and the single row of
    // rotateVector.
    if (i < rows) {
        double tail = aLast[i];
        const double* g = rotations;
        for (Size j = last; j-- > 0; g += 4) {
            const double x = a[j * stride + i];
            a[j * stride + i] = g[0] * x - g[2] * tail;
            tail = g[2] * x + g[0] * tail;
        }
        for (Size j = 0; j < last; ++j, g += 4) {
            const double x = a[j * stride + i];
            a[j * stride + i] = g[0] * x + g[2] * tail;
            tail = -g[2] * x + g[0] * tail;
        }
        aLast[i] = tail;
    }
}

}  // namespace

void INTEG_NewtonRaphson::rotateMatrix()
{
    // The rotations of v, last one first, then those of w, first one first, each decoded once
    // (rotateVector applies the same ones to qtf), applied to Q row by row.
    const auto size = static_cast<Size>(m_n);
    const Size last = size - 1;
    double* g = m_rotations.data();
    const auto keep = [&g](double code) {
        double cos, sin;
        hybrd::decode(code, cos, sin);
        // Each value is stored twice so that applyRotations can load it directly as a pair for two
        // rows.
        g[0] = g[1] = cos;
        g[2] = g[3] = sin;
        g += 4;
    };
    for (Size j = last; j-- > 0;) keep(m_updateV[j]);
    for (Size j = 0; j < last; ++j) keep(m_updateW[j]);
    // Q must already be explicit in m_fjac. Applying the rotations that changed R to its columns
    // keeps the product of Q and R equal to the updated matrix.
    applyRotations(m_fjac.data(), size, size, last, m_rotations.data());
}

void INTEG_NewtonRaphson::rotateVector()
{
    // Treats qtf as a matrix of one row whose columns are one element apart. It reads the decoded
    // rotations, so rotateMatrix must have run for the same update.
    applyRotations(m_qtf.data(), 1, 1, static_cast<Size>(m_n - 1), m_rotations.data());
}

// --- step --------------------------------------------------------------------------------------

bool INTEG_NewtonRaphson::dogleg(double delta)
{
    // Leaves in m_step the solution for R p = qtf, cut to the trust region, and solve turns its
    // sign. Returns false when there is no usable step: the gradient's norm is not finite, or the
    // combined step is zero throughout.
    const int n = m_n;
    const auto size = static_cast<Size>(n);
    double* const x = m_step.data();
    double* const wa1 = m_doglegWork1.data();
    double* const wa2 = m_doglegWork2.data();
    const double* const qtf = m_qtf.data();
    const double* const diag = m_diag.data();
    // row(i)[j] is R(i, j) for j >= i.
    const double* const packed = m_r.data();
    const Size* const rowStart = m_rowStarts.data();
    const auto row = [packed, rowStart](Size i) { return packed + rowStart[i] - i; };

    // The Gauss-Newton direction; a zero diagonal element of R becomes a tiny multiple of the
    // largest element of its column.
    for (Size k = size; k-- > 0;) {
        const double* const rk = row(k);
        double sum = 0.0;
        for (Size i = k + 1; i < size; ++i) sum += rk[i] * x[i];
        double temp = rk[k];
        if (temp == 0.0) {
            // A largest element of 8 gives about 1.8e-15, and a column of zeros gives 2^-52. The
            // component then tends to become huge, and the trust radius cuts the step back.
            for (Size i = 0; i <= k; ++i) temp = std::max(temp, std::fabs(row(i)[k]));
            temp *= kEpsmch;
            if (temp == 0.0) temp = kEpsmch;
        }
        x[k] = (qtf[k] - sum) / temp;
    }
    double squares = 0.0;
    for (Size j = 0; j < size; ++j) {
        wa1[j] = 0.0;
        wa2[j] = diag[j] * x[j];
        squares += wa2[j] * wa2[j];
    }
    const double qnorm = std::sqrt(squares);
    if (qnorm <= delta) return true;

    // The scaled gradient.
    for (Size j = 0; j < size; ++j) {
        const double* const rj = row(j);
        const double temp = qtf[j];
        for (Size i = j; i < size; ++i) wa1[i] += rj[i] * temp;
        // Column j is complete at this point, since later rows start to the right of it, so it can
        // be scaled inside the same loop.
        wa1[j] /= diag[j];
    }
    const double gnorm = plainNorm(n, wa1);
    if (!std::isfinite(gnorm)) return false;
    double sgnorm = 0.0;
    // Stands when the gradient is zero: the Gauss-Newton step is shortened to the length delta.
    double alpha = delta / qnorm;
    if (gnorm != 0.0) {
        // Afterwards the vector has length 1 when weighted with diag, so sgnorm below is directly
        // comparable with delta.
        for (Size j = 0; j < size; ++j) wa1[j] = (wa1[j] / gnorm) / diag[j];
        squares = 0.0;
        for (Size j = 0; j < size; ++j) {
            const double* const rj = row(j);
            double sum = 0.0;
            for (Size i = j; i < size; ++i) sum += rj[i] * wa1[i];
            wa2[j] = sum;
            squares += sum * sum;
        }
        const double temp = std::sqrt(squares);
        // Two divisions instead of one by the square, which could overflow or underflow.
        sgnorm = (gnorm / temp) / temp;
        alpha = 0.0;
        // When the gradient minimum lies on or outside the boundary, alpha stays 0 and the step is
        // the gradient direction cut to the length delta.
        if (sgnorm < delta) {
            const double bnorm = plainNorm(n, qtf);
            double t = (bnorm / gnorm) * (bnorm / qnorm) * (sgnorm / delta);
            t = t - (delta / qnorm) * (sgnorm / delta) * (sgnorm / delta) +
                std::sqrt((t - delta / qnorm) * (t - delta / qnorm) +
                          (1.0 - (delta / qnorm) * (delta / qnorm)) * (1.0 - (sgnorm / delta) * (sgnorm / delta)));
            // The share of the Gauss-Newton step at which the path meets the boundary. As sgnorm
            // goes to 0, t goes to 1 and alpha to delta / qnorm.
            alpha = ((delta / qnorm) * (1.0 - (sgnorm / delta) * (sgnorm / delta))) / t;
        }
    }
    const double temp = (1.0 - alpha) * std::min(sgnorm, delta);
    bool nonZero = false;
    for (Size j = 0; j < size; ++j) {
        x[j] = temp * wa1[j] + alpha * x[j];
        if (x[j] != 0.0) nonZero = true;
    }
    return nonZero;
}

void INTEG_NewtonRaphson::limitStep(const double* x)
{
    m_stepScale = 1.0;
    m_stepLimiter = -1;
    const auto size = static_cast<Size>(m_n);
    for (Size j = 0; j < size; ++j) {
        double limit;
        // So large a relative limit counts as switched off, and the absolute one applies alone.
        if (m_stepRel[j] > 1e10) {
            limit = m_stepAbs[j];
        } else {
            limit = std::fabs(x[j]) * m_stepRel[j];
            // The smaller limit applies: x = 50, stepRel = 0.1 and stepAbs = 10 give 5. At x = 0
            // the relative limit would forbid any movement, so the absolute one is taken.
            if (limit == 0.0 || limit >= m_stepAbs[j]) limit = m_stepAbs[j];
        }
        const double magnitude = std::fabs(m_step[j]);
        // One factor for the whole step keeps its direction. A step (8, 3) with limits (2, 2) has
        // the ratios 0.25 and 0.67, so it becomes (2, 0.75) and unknown 0 is the limiter.
        if (magnitude > limit && limit / magnitude < m_stepScale) {
            m_stepScale = limit / magnitude;
            m_stepLimiter = static_cast<int>(j);
        }
    }
    if (m_stepScale < 1.0) {
        for (double& s : m_step) s *= m_stepScale;
        // Lowers the limiting unknown's weight in the scaled norms. solve computes m_diagStep and
        // pnorm after this call, so the new weight already counts for the current step.
        m_diag[static_cast<Size>(m_stepLimiter)] = m_stepScale;
    }
}

// --- convergence and settings ----------------------------------------------------------------------

void INTEG_NewtonRaphson::testConvergence(const double* f, double fnorm, double xnorm, double delta,
                                          bool initial)
{
    const auto size = static_cast<Size>(m_n);
    switch (m_tolType) {
    case 1:
        // Both an absolute and a relative test: with a tolerance of 1e-6 and xnorm = 0.01 the
        // residue norm must be down to 1e-8.
        m_converged = std::isfinite(fnorm) && fnorm < m_tolerance && fnorm <= m_tolerance * xnorm;
        if (m_converged) m_info = 1;
        break;
    case 4: {
        bool byStep = false;
        // At the start point delta is still 0 and would pass the test, so the step criterion is
        // left out there.
        if (std::isfinite(xnorm) && std::isfinite(delta) && !initial) {
            // Relative for a large x and absolute near zero: with a tolerance of 1e-6, xnorm = 100
            // allows delta up to 1e-4.
            byStep = xnorm > m_tolerance ? delta <= m_tolerance * xnorm : delta <= m_tolerance;
        }
        m_converged = byStep || fnorm <= 0.0;
        if (m_converged) m_info = 1;
        break;
    }
    case 2:
    case 3:
        m_converged = true;
        for (Size i = 0; i < size; ++i) {
            // Written as a negated condition so that a NaN or infinite residue counts as not
            // converged. m_info is left alone here, and solve sets it from m_converged.
            if (!(std::isfinite(f[i]) && std::fabs(f[i]) <= m_resTol[i])) m_converged = false;
        }
        break;
    default:
        m_converged = true;
        break;
    }
    // The per-residue flags are read by the iteration records only.
    if (m_debugLevel > 1) {
        for (Size i = 0; i < size; ++i) m_resConverged[i] = std::isfinite(f[i]) && std::fabs(f[i]) <= m_resTol[i];
    }
}

bool INTEG_NewtonRaphson::checkControls() const
{
    if (m_n < 1 || m_nPoints < 1) return false;
    long long unknowns = m_nGlobalUnknowns, equations = 0;
    for (int k : m_pointUnknowns) unknowns += k;
    for (int k : m_pointEquations) equations += k;
    // The global unknowns enter the first sum alone: 2 globals and two points of 3 unknowns make
    // 8, and the points must then supply all 8 equations.
    if (unknowns != m_n || equations != m_n) return false;
    // A Broyden limit of 0 is permitted and asks for a fresh Jacobian instead of an update.
    if (m_maxIter < 1 || m_maxFEval < 1 || m_maxJacEval < 1 || m_maxBroyden < 0) return false;
    for (Size i = 0; i < static_cast<Size>(m_n); ++i) {
        // A NaN is not below 0 but not above 0 either.
        if (m_resTol[i] < 0.0 || m_dxRel[i] < 0.0 || !(m_dxAbs[i] > 0.0) || m_stepRel[i] < 0.0 ||
            !(m_stepAbs[i] > 0.0)) {
            return false;
        }
    }
    return true;
}

// --- records -----------------------------------------------------------------------------------

void INTEG_NewtonRaphson::recordIteration(int box, const double* x, const double* f, int kind,
                                          double delta, double xnorm, bool accepted)
{
    if (m_debugLevel > 1) {
        std::vector<TKI_value> values;
        if (!m_debugVarNames.empty() && m_debugInfo != nullptr) m_debugInfo->getDebugVariableValues(values, box);
        // kind is 0 for the start point, 1 for a step on a fresh Jacobian and 2 for a step after
        // Broyden updates.
        m_records.emplace_back(m_n, m_iter, m_validIter, accepted ? 1 : 0, m_fjacCopy.data(), x, f, m_fnorm,
                               m_convRatio, delta, xnorm, m_resConverged, m_converged ? 1 : 0, kind, m_stepScale,
                               m_stepLimiter, values);
    }
    if (m_solver != nullptr && m_solver->inequalities != nullptr) {
        INTEG_simula* mdl = model();
        const double time = mdl != nullptr ? mdl->TIME : 0.0;
        m_solver->inequalities->printResults(1, time, INE_PRINT_DETAILED, m_iter, m_validIter, accepted);
    }
}

// --- the solve ---------------------------------------------------------------------------------

void INTEG_NewtonRaphson::reinitialise(const double* f, double& delta)
{
    // Restarts the measures of progress after the equations have changed, since norms of different
    // equations say nothing about convergence. Called with residues just evaluated at the current
    // x.
    const double norm = plainNorm(m_n, f);
    m_fnormOld = m_fnorm;
    // A larger residue under the new equations widens the trust region instead of leaving the old
    // radius in force.
    if (norm > m_fnorm) delta *= 1.5;
    m_fnorm = m_fnormReported = norm;
    m_convRatio = 1.0;
    m_converged = false;
    std::fill(m_resConverged.begin(), m_resConverged.end(), false);
    std::fill(m_nullRow.begin(), m_nullRow.end(), false);
    std::fill(m_nullColumn.begin(), m_nullColumn.end(), false);
    m_stepScale = 1.0;
    m_stepLimiter = -1;
    m_iflag = 0;
    for (auto* v : {&m_xPrev, &m_dxLast, &m_fPrev, &m_qtf, &m_step, &m_xn, &m_predicted, &m_diagX, &m_diagStep,
                    &m_updateU, &m_updateV, &m_updateW}) {
        std::fill(v->begin(), v->end(), 0.0);
    }
    std::fill(m_diag.begin(), m_diag.end(), 1.0);
    std::copy(f, f + m_n, m_fn.begin());
    // Cleared so that the same change is not handled again on the next pass.
    m_equationsChanged = false;
}

bool INTEG_NewtonRaphson::solve(double* x, double* f, int* status, int box)
{
    int ignored = 0;
    if (status == nullptr) status = &ignored;
    INTEG_simula* mdl = model();
    if (mdl != nullptr) mdl->residueTimed = true;
    INTEG_inequalities* registered = m_solver != nullptr ? m_solver->inequalities : nullptr;
    // Read before the registration is set to null below, since the answer is needed for the whole
    // solve.
    const bool force = registered != nullptr && registered->forceCalculateJacobianIfEquationChanges();
    m_box = box;
    m_info = -1;
    m_snapshotDue = m_modelAtSnapshot = false;

    // Without unknowns the functor is still called once, and its success alone decides the result.
    if (m_n == 0) {
        int none = 0;
        const bool ok = callFunctor(&none, x, f, &m_iflag);
        *status = m_info = ok ? 1 : 0;
        return ok;
    }
    if (!checkControls()) {
        *status = m_info = 0;
        return false;
    }

    const int n = m_n;
    const auto size = static_cast<Size>(n);
    // ncsuc and ncfail count good and poor steps in a row and steer the radius. nslow1 counts
    // steps in a row with hardly any reduction, and nslow2 poor steps made on fresh Jacobians.
    int ncsuc = 0, ncfail = 0, nslow1 = 0, nslow2 = 0;
    double delta = 0.0;
    m_validIter = m_iter = m_nJacEval = m_iterJac = m_nBroyden = m_iterBroyden = 0;
    m_x = x;
    m_f = f;
    std::copy(x, x + n, m_x0.begin());
    // Set to null so that the test after the start evaluation shows whether inequalities were
    // registered during it.
    if (m_solver != nullptr) m_solver->inequalities = nullptr;

    m_iflag = 1;
    if (!evalWithState(x, f, 1)) return false;
    if (m_iflag < 0) {
        *status = m_info = m_iflag;
        return false;
    }

    m_fnorm = m_fnormReported = plainNorm(n, f);
    double xnorm = plainNorm(n, x);
    // A record is added at higher debug levels only, so the place is remembered and the growth
    // checked. The start record gets its Jacobian later, once one exists.
    const Size startRecord = m_records.size();
    if (m_tolType != 1) {
        testConvergence(f, m_fnorm, xnorm, delta, true);
        if (m_converged) {
            recordIteration(box, x, f, 0, 0.0, xnorm, true);
            *status = m_info = 1;
            return true;
        }
    }
    recordIteration(box, x, f, 0, 0.0, xnorm, true);
    const bool startRecorded = m_records.size() > startRecord;
    std::copy(x, x + n, m_xPrev.begin());
    std::copy(f, f + n, m_fPrev.begin());
    std::copy(f, f + n, m_fn.begin());
    m_inequalitiesActive = m_solver != nullptr && m_solver->inequalities != nullptr;
    if (m_saveModelState) m_snapshotDue = true;

    double pnorm = 0.0;
    bool firstPass = true;
    int updates = 0;
    for (;;) {
        // A fresh Jacobian.
        m_iflag = 2;
        // On later passes the residues are evaluated again at x, because the last trial call may
        // have been made at a rejected point or may have changed the equations.
        if (m_inequalitiesActive && !firstPass) {
            if (!evalResidues(x, f)) return false;
            if (m_saveModelState) m_snapshotDue = true;
            if (m_equationsChanged) reinitialise(f, delta);
        }
        if (!calcJacobian(x, f)) return false;
        if (m_iflag < 0) {
            *status = m_info = m_iflag;
            return false;
        }
        m_jacFresh = true;
        ++m_nJacEval;
        updates = 0;

        bool singular = false;
        // This loop goes through the residues: m_nullColumn[i] is set when residue i depends on no
        // unknown. The next loop sets m_nullRow[j] when unknown j affects no residue. Either case
        // is reported, and the solve goes on.
        for (Size i = 0; i < size; ++i) {
            bool zero = true;
            for (Size j = 0; j < size && zero; ++j) zero = m_fjac[j * size + i] == 0.0;
            m_nullColumn[i] = zero;
            singular = singular || zero;
        }
        for (Size j = 0; j < size; ++j) {
            bool zero = true;
            for (Size i = 0; i < size && zero; ++i) zero = m_fjac[j * size + i] == 0.0;
            m_nullRow[j] = zero;
            singular = singular || zero;
        }
        if (singular) reportSingularJacobian(box, m_iter);

        // The copy is what the iteration records show (kept above DEBUG_LEVEL 1).
        if (m_debugLevel > 1) m_fjacCopy = m_fjac;
        if (firstPass && startRecorded) m_records[startRecord].setJacobian(n, m_fjacCopy.data());
        factorQR();
        if (m_inequalitiesActive) {
            for (double& d : m_diag) {
                // dogleg divides by these weights.
                if (d == 0.0) d = 1.0;
            }
        }
        if (m_iter == 0 || (m_inequalitiesActive && m_validIter == 0)) {
            xnorm = scaledNorm(x);
            // The first radius is a tenth of the scaled length of x: 50 gives 5. For an x close to
            // zero it is 0.1, so that the iteration can move at all.
            delta = 0.1 * xnorm;
            if (delta < kSqrtEpsmch) delta = 0.1;
        }
        // The order matters: formQ overwrites the Householder vectors that computeQtf needs and
        // the triangle that packR reads.
        computeQtf(f);
        packR();
        formQ();
        firstPass = false;
        if (!dogleg(delta)) {
            m_info = 4;
            break;
        }

        bool freshJacobian = false;
        while (!freshJacobian) {
            // One trial step.
            limitStep(x);
            double squares = 0.0;
            for (Size j = 0; j < size; ++j) {
                // dogleg solved for +qtf, while the step that reduces the residues is the negative
                // of that.
                const double step = -m_step[j];
                m_step[j] = step;
                m_xn[j] = x[j] + step;
                const double scaled = m_diag[j] * step;
                m_diagStep[j] = scaled;
                squares += scaled * scaled;
            }
            pnorm = std::sqrt(squares);
            // Until a step has been accepted, the radius is held down to the length of the step
            // just formed.
            if (m_validIter == 0) delta = std::min(delta, pnorm);

            m_iflag = 1;
            // The trial goes into separate arrays, so x and f keep the last accepted point if the
            // step is rejected.
            if (!evalWithState(m_xn.data(), m_fn.data(), 3)) return false;
            // The equations changed during the trial, so comparing norms would mean nothing. The
            // trial point is taken over without a test and a fresh Jacobian is built there.
            if (force && m_equationsChanged) {
                std::copy(m_xn.begin(), m_xn.end(), x);
                std::copy(m_fn.begin(), m_fn.end(), f);
                if (m_saveModelState) m_snapshotDue = true;
                freshJacobian = true;
                continue;
            }
            if (m_iflag < 0) {
                *status = m_info = m_iflag;
                return false;
            }

            const double fnormn = plainNorm(n, m_fn.data());
            // Relative reduction of the squared norm: from 10 to 8 gives 1 - 0.64 = 0.36. No
            // reduction, or a NaN, gives -1 and so a rejected step.
            const double actred = fnormn < m_fnorm ? 1.0 - (fnormn / m_fnorm) * (fnormn / m_fnorm) : -1.0;
            squares = 0.0;
            for (Size i = 0; i < size; ++i) {
                double sum = 0.0;
                const double* row = m_r.data() + m_rowStarts[i] - i;
                for (Size j = i; j < size; ++j) sum += row[j] * m_step[j];
                // The residue the linear model predicts, in the coordinates of Q, where the norm
                // is the same. It is kept because the Broyden update needs it again.
                const double predicted = m_qtf[i] + sum;
                m_predicted[i] = predicted;
                squares += predicted * predicted;
            }
            const double fnormp = std::sqrt(squares);
            const double prered = m_fnorm > fnormp ? 1.0 - (fnormp / m_fnorm) * (fnormp / m_fnorm) : 0.0;
            // If the model had promised a fall from 10 to 6, prered is 0.64, and an actual 0.36
            // gives the ratio 0.5625, good enough to widen the region.
            const double ratio = prered > 0.0 ? actred / prered : 0.0;

            if (ratio >= 0.1) {
                ncfail = 0;
                ++ncsuc;
                if (ratio >= 0.5 || ncsuc > 1) delta = std::max(delta, 2.0 * pnorm);
                // An almost exact prediction sets the radius to twice the step, even if that is
                // less than before.
                if (std::fabs(ratio - 1.0) <= 0.1) delta = 2.0 * pnorm;
                if (m_inequalitiesActive && force) delta *= 1.5;
            } else {
                ncsuc = 0;
                ++ncfail;
                delta *= 0.5;
            }
            ++m_iter;
            if (updates == 0) ++m_iterJac;
            else ++m_iterBroyden;

            // Lower than the 0.1 used for the radius: a ratio of 0.05 is accepted and still halves
            // the region.
            const bool accepted = ratio >= 1e-4;
            if (accepted) {
                ++m_validIter;
                squares = 0.0;
                for (Size j = 0; j < size; ++j) {
                    const double value = m_xn[j];
                    x[j] = value;
                    f[j] = m_fn[j];
                    const double scaled = m_diag[j] * value;
                    m_diagX[j] = scaled;
                    squares += scaled * scaled;
                    m_dxLast[j] = value - m_xPrev[j];
                    m_xPrev[j] = value;
                    m_fPrev[j] = m_fn[j];
                }
                if (m_saveModelState) m_snapshotDue = true;
                xnorm = std::sqrt(squares);
                const double previous = m_fnorm;
                m_fnormOld = previous;
                m_fnorm = m_fnormReported = fnormn;
                m_convRatio = fnormn / previous;
            }

            // Tests the trial point, whether or not it was accepted.
            testConvergence(m_fn.data(), fnormn, xnorm, delta, false);
            recordIteration(box, m_xn.data(), m_fn.data(), updates == 0 ? 1 : 2, delta, xnorm, accepted);
            if (m_converged) m_info = 1;
            if (actred >= 0.1) nslow2 = 0;
            else if (m_jacFresh) ++nslow2;
            if (actred >= 0.001) nslow1 = 0;
            else ++nslow1;

            if (m_info != 1) {
                // Later tests overwrite earlier ones, so 2 has the highest priority and 7 the
                // lowest. Success is decided before and is not replaced.
                if (m_nJacEval >= m_maxJacEval) m_info = 7;
                if (m_nFEval >= m_maxFEval) m_info = 6;
                if (m_iter >= m_maxIter) m_info = 5;
                // The step is lost in the rounding of x: with xnorm = 1e6 this happens once pnorm
                // and a tenth of delta are at most about 2.2e-9.
                if (kEpsmch * xnorm >= 0.1 * std::max(0.1 * delta, pnorm)) m_info = 4;
                if (m_tolType == 1 && delta <= m_tolerance * m_tolerance * xnorm && m_tolerance > m_fnorm &&
                    m_fnorm > m_tolerance * xnorm) {
                    m_info = 4;
                }
                if (nslow2 == 100) m_info = 3;
                if (nslow1 == 20) m_info = 2;
            }
            if (m_info != -1) {
                *status = m_info;
                return m_info == 1;
            }
            // One slow step before the limit of 20, a fresh Jacobian is given a last chance.
            if (nslow1 == 19) {
                if (m_inequalitiesActive) delta *= 1.5;
                freshJacobian = true;
                continue;
            }
            // With inequalities active, the first accepted step of poor quality keeps the
            // factorisation unchanged and goes straight to the next dogleg step.
            if (!(m_inequalitiesActive && accepted && ncfail == 1)) {
                if (ncfail == 2 || updates >= m_maxBroyden) {
                    freshJacobian = true;
                    continue;
                }
                // Broyden rank-one update of the factorisation.
                for (Size j = 0; j < size; ++j) {
                    double sum = 0.0;
                    const double* q = m_fjac.data() + j * size;
                    for (Size i = 0; i < size; ++i) sum += q[i] * m_fn[i];
                    // With u below, the updated matrix maps the step just made exactly to the
                    // observed change of the residues: the correction is the difference between
                    // the actual and the predicted residues, per unit of step length.
                    m_updateV[j] = (sum - m_predicted[j]) / pnorm;
                    m_updateU[j] = m_diag[j] * (m_diagStep[j] / pnorm);
                    // After a rejected step x and f stay where they were, so the old vector is
                    // kept. Either way rotateVector then turns it along with Q.
                    if (accepted) m_qtf[j] = sum;
                }
                // The three calls belong together in this order: the first leaves the rotations
                // encoded in v and w, the second decodes them and turns Q, and the third reuses
                // the decoded values for qtf.
                rankOneUpdate();
                rotateMatrix();
                rotateVector();
                ++m_nBroyden;
                ++updates;
                m_jacFresh = false;
                if (m_debugLevel > 1) m_fjacCopy = m_fjac;
            }
            // The next step, from the updated factors and the new radius. After a rejection it is
            // tried again from the same x.
            if (!dogleg(delta)) {
                m_info = 4;
                *status = m_info;
                return false;
            }
        }
    }
    *status = m_info;
    return m_info == 1;
}
