#pragma once
// What the wrapper's IDAS and CVODE objects share above their settings: the solver memory and
// its vectors, the linear solver and the sparse Jacobian's pattern, the last point reached, the
// counts that survive re-initialisations, and the parts of a step that differ only by the
// package's function names. Api names those functions (zelsdl_idasApi, zelsdl_cvodeApi):
// name, flagName, tolerances (scalar and per unknown), setMaxStep, the counts (steps, nonlinear
// iterations, error-test and convergence failures), lastStep, lastOrder, currentStep,
// errorWeights and localErrors.
#include <nvector/nvector_serial.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunlinsol/sunlinsol_spbcgs.h>
#include <sunlinsol/sunlinsol_spgmr.h>
#include <sunlinsol/sunlinsol_sptfqmr.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelsdl_pattern.h"
#include "zelsdl_solverBase.h"

inline double* zelsdlData(N_Vector v)
{
    return N_VGetArrayPointer(v);
}

template <class Interface, class Api>
class zelsdl_integrator : public zelsdl_solverBase<Interface> {
public:
    bool getStatistics(SDL_statistics* out) override
    {
        if (out == nullptr) return this->fail("null argument given to getStatistics");
        *out = this->m_base;
        if (m_memory != nullptr) {
            addCounts(*out);
            Api::lastStep(m_memory, &out->lastStep);
            Api::lastOrder(m_memory, &out->lastOrder);
        }
        out->modelEvaluations = m_modelEvaluations;
        out->jacobianEvaluations = m_jacobians;
        out->retries = m_retries;
        return true;
    }

protected:
    // The package's failure texts (warnings, with positive codes, are no failures).
    static void errorHandler(int code, const char*, const char* function, char* message, void* self)
    {
        if (code > 0) return;
        auto* object = static_cast<zelsdl_integrator*>(self);
        object->m_solverMessage = std::string(function != nullptr ? function : Api::name) + ": " +
                                  (message != nullptr ? message : "");
    }
    // False with the package's last text, else with the name of the flag.
    bool failWith(const char* operation, int flag)
    {
        std::string text = m_solverMessage;
        if (text.empty()) {
            char* name = Api::flagName(flag);
            text = std::string(operation) + " failed with " + (name != nullptr ? name : "an error");
            std::free(name);
        }
        return this->fail(text);
    }
    // The memory's counts added to out.
    void addCounts(SDL_statistics& out)
    {
        long value = 0;
        Api::steps(m_memory, &value);
        out.steps += value;
        Api::nonlinearIterations(m_memory, &value);
        out.nonlinearIterations += value;
        Api::errorTestFailures(m_memory, &value);
        out.errorTestFailures += value;
        Api::convergenceFailures(m_memory, &value);
        out.convergenceFailures += value;
    }
    // Before a re-initialisation resets them.
    void keepCounts()
    {
        if (m_memory != nullptr) addCounts(this->m_base);
    }
    // The tolerances and the maximum step of the settings: all of them at set-up, those that
    // changed afterwards. False with the package's text when a setting is refused.
    bool applySettings(bool setUp)
    {
        const zelsdl_settings& s = this->m_settings;
        const double rtol = *s.relTolerance;
        int flag = 0;
        if (s.absTolerances.empty()) {
            const double atol = *s.absTolerance;
            if (setUp || rtol != m_relTolerance || atol != m_absTolerance)
                flag = Api::scalarTolerances(m_memory, rtol, atol);
            m_absTolerance = atol;
        } else if (setUp || rtol != m_relTolerance) {
            N_Vector atol = N_VNew_Serial(m_n, this->m_context);
            std::copy(s.absTolerances.begin(), s.absTolerances.end(), zelsdlData(atol));
            flag = Api::vectorTolerances(m_memory, rtol, atol);
            N_VDestroy(atol);
        }
        m_relTolerance = rtol;
        if (flag != 0) return failWith("the tolerances", flag);
        const double maxStep = this->positive(s.maxStep);
        if (setUp || maxStep != m_maxStep) Api::setMaxStep(m_memory, maxStep);
        m_maxStep = maxStep;
        return true;
    }
    // The matrix and linear solver of the settings' code over the vector y (the sparse pattern
    // read for code 7); false for an unknown code.
    bool createLinearSolver(N_Vector y)
    {
        const int code = this->m_settings.linearSolver != nullptr ? *this->m_settings.linearSolver : 0;
        switch (code) {
        case 0:
            // The package reads a matrix it could not allocate as a valid one.
            if (static_cast<std::uint64_t>(m_n) > kMaxDenseSide ||
                (m_matrix = SUNDenseMatrix(m_n, m_n, this->m_context)) == nullptr)
                return this->fail("the dense matrix of " + std::to_string(m_n) + " x " + std::to_string(m_n) +
                                  " entries cannot be allocated");
            m_linearSolver = SUNLinSol_Dense(y, m_matrix, this->m_context);
            break;
        case 4:
            m_linearSolver = SUNLinSol_SPGMR(y, SUN_PREC_NONE, 0, this->m_context);
            break;
        case 5:
            m_linearSolver = SUNLinSol_SPBCGS(y, SUN_PREC_NONE, 0, this->m_context);
            break;
        case 6:
            m_linearSolver = SUNLinSol_SPTFQMR(y, SUN_PREC_NONE, 0, this->m_context);
            break;
        case 7: {
            const zelsdl_settings& s = this->m_settings;
            std::string note;
            m_pattern = buildPattern(m_n, s.sparsityEntries, s.sparsityReader, s.sparsityContext,
                                     s.sparsityModel, note);
            m_matrix = SUNSparseMatrix(m_n, m_n, m_pattern.entries(), CSC_MAT, this->m_context);
            if (m_matrix == nullptr)
                return this->fail("the sparse matrix of " + std::to_string(m_pattern.entries()) +
                                  " entries cannot be allocated");
            m_linearSolver = SUNLinSol_KLU(y, m_matrix, this->m_context);
            m_entries.assign(static_cast<std::size_t>(m_pattern.entries()), 0.0);
            break;
        }
        default:
            return this->fail("unknown linear solver code " + std::to_string(code));
        }
        if (m_linearSolver == nullptr) return this->fail("the linear solver could not be created");
        return true;
    }
    void freeLinearSolver()
    {
        if (m_linearSolver != nullptr) SUNLinSolFree(m_linearSolver);
        if (m_matrix != nullptr) SUNMatDestroy(m_matrix);
        m_linearSolver = nullptr;
        m_matrix = nullptr;
    }
    // The entries of the last sparse Jacobian into J, in the pattern's compressed columns.
    void copyPattern(SUNMatrix J) const
    {
        sunindextype* starts = SUNSparseMatrix_IndexPointers(J);
        sunindextype* rows = SUNSparseMatrix_IndexValues(J);
        double* values = SUNSparseMatrix_Data(J);
        for (int j = 0; j <= m_n; ++j) starts[j] = m_pattern.starts[j];
        for (int e = 0; e < m_pattern.entries(); ++e) {
            rows[e] = m_pattern.rows[e];
            values[e] = m_entries[e];
        }
    }
    // The Jacobian into J by `group` (group index, -1 in dense mode; its columns; the values to
    // fill; dense): column by column for a dense J, else by the pattern's groups into m_entries
    // and then J. A second pass follows when the model switched equations during the first.
    template <class Group>
    bool estimateJacobian(SUNMatrix J, Group&& group)
    {
        const bool dense = SUNMatGetID(J) == SUNMATRIX_DENSE;
        for (int pass = 0; pass < 2; ++pass) {
            ++m_jacobians;
            this->announce(zelsdlPhaseJacobian);
            bool ok = true;
            if (dense) {
                double* values = SUNDenseMatrix_Data(J);
                std::vector<int> column(1);
                for (int j = 0; j < m_n && ok; ++j) {
                    column[0] = j;
                    ok = group(-1, column, values, true);
                }
            } else {
                for (std::size_t g = 0; g < m_pattern.groups.size() && ok; ++g)
                    ok = group(static_cast<int>(g), m_pattern.groups[g], m_entries.data(), false);
            }
            const bool switched = this->announce(zelsdlPhaseStep) == 1;
            if (!ok) return false;
            if (!switched) break;
        }
        if (!dense) copyPattern(J);
        return true;
    }
    // The difference quotients (F - F0) / increment of one group's columns, with the increments
    // in m_increments: into the dense column-major matrix `values`, or at the pattern's
    // positions of each column.
    void storeQuotients(const std::vector<int>& columns, const double* F, const double* F0,
                        double* values, bool dense) const
    {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int j = columns[k];
            const double inverse = 1.0 / m_increments[k];
            if (dense) {
                double* column = values + static_cast<std::size_t>(j) * static_cast<std::size_t>(m_n);
                for (int i = 0; i < m_n; ++i) column[i] = inverse * F[i] - inverse * F0[i];
            } else {
                for (int e = m_pattern.starts[j]; e < m_pattern.starts[j + 1]; ++e) {
                    const int i = m_pattern.rows[e];
                    values[e] = inverse * F[i] - inverse * F0[i];
                }
            }
        }
    }
    // After an accepted step to `reached` that was planned with `planned`: the step-reduction
    // callback when error tests failed in it.
    void reportStepReduction(double reached, double planned, long failedTestsBefore)
    {
        long failedTests = 0;
        Api::errorTestFailures(m_memory, &failedTests);
        if (failedTests <= failedTestsBefore || this->m_settings.stepReduction == nullptr || planned == 0.0)
            return;
        double used = 0.0;
        Api::lastStep(m_memory, &used);
        N_Vector errors = N_VNew_Serial(m_n, this->m_context);
        Api::errorWeights(m_memory, m_weights);
        Api::localErrors(m_memory, errors);
        try {
            this->m_settings.stepReduction(reached, used / planned, zelsdlData(m_weights),
                                           zelsdlData(errors), m_n, this->m_settings.user);
        } catch (...) {
        }
        N_VDestroy(errors);
    }

    // The largest side of a dense matrix whose bytes the package's size arithmetic holds.
    static constexpr std::uint64_t kMaxDenseSide = 1u << 30;

    int m_n = 0;
    void* m_memory = nullptr;
    N_Vector m_weights = nullptr;
    SUNMatrix m_matrix = nullptr;
    SUNLinearSolver m_linearSolver = nullptr;
    zelsdl_pattern m_pattern;
    std::vector<double> m_entries;
    // The last point reached (or started from).
    double m_goodTime = 0.0;
    std::vector<double> m_goodY;
    bool m_modelFailed = false;
    // Work of the Jacobian groups: the perturbed values and their increments.
    std::vector<double> m_saved;
    std::vector<double> m_increments;
    double m_relTolerance = -1.0;
    double m_absTolerance = -1.0;
    double m_maxStep = -1.0;
    long m_modelEvaluations = 0;
    long m_jacobians = 0;
    long m_retries = 0;
    std::string m_solverMessage;
};
