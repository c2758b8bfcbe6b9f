#pragma once
// The published stiff problems of tests/daenum/DAE_problems.h as models of the integration
// methods (an OdeModel whose right-hand side is the problem's rates), each with the sparsity
// record generated code would carry: the pattern of the rates found by perturbing every
// unknown at a few points, or given. Also the reference solutions of scipy's Radau
// (tests/daenum/data/radau_reference.py, run with Debian's python3).
#include <string>
#include <vector>

#include "DAE_problems.h"
#include "DAE_radau.h"
#include "DAE_sparsity.h"
#include "ode_model.h"
#include "test_support.h"

namespace testsupport {

using daeproblems::Pattern;
using daeproblems::probedPattern;
using daeproblems::sparsityRecordText;

// An OdeModel that hands out a sparsity record through gsi in 64-byte pieces.
class PatternModel : public OdeModel {
public:
    using OdeModel::OdeModel;

    void setPattern(const Pattern& rows, int dynamic)
    {
        m_record = sparsityRecordText(rows, dynamic, &sparseNonZeros, &sparseAuxSize);
        m_pieces.clear();
        for (std::size_t at = 0; at < m_record.size(); at += kPiece) m_pieces.push_back(m_record.c_str() + at);
    }
    bool gsi(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        if (m_record.empty()) return false;
        *length = static_cast<unsigned>(m_record.size());
        *chunkLength = kPiece;
        *chunks = m_pieces.data();
        return true;
    }

private:
    static constexpr unsigned kPiece = 64;
    std::string m_record;
    std::vector<const char*> m_pieces;
};

// The problems of the comparisons: the ODE forms (Robertson, HIRES, pollution) and
// Robertson's DAE form (y3 algebraic, its residue (y1 - 1) + y2 + y3).
enum class StiffProblem { robertson, robertsonDae, hires, pollution };

inline daeproblems::Problem problemStart(StiffProblem p)
{
    switch (p) {
    case StiffProblem::hires: return daeproblems::hiresStart();
    case StiffProblem::pollution: return daeproblems::pollutionStart();
    default: return daeproblems::robertsonStart();
    }
}

inline void problemRates(StiffProblem p, const double* y, double* d)
{
    switch (p) {
    case StiffProblem::hires: daeproblems::hiresRates(y, d); break;
    case StiffProblem::pollution: daeproblems::pollutionRates(y, d); break;
    default: daeproblems::robertsonRates(y, d); break;
    }
}

// Sets the model up for the problem: rates, start values with consistent derivatives, and the
// sparsity record.
inline void useProblem(PatternModel& model, StiffProblem p)
{
    const daeproblems::Problem start = problemStart(p);
    model.rhs = [p](double, const double* x, double* f) { problemRates(p, x, f); };
    if (p == StiffProblem::robertsonDae) {
        model.algebraic = [](double, const double* x, double* r) { r[0] = (x[0] - 1.0) + x[1] + x[2]; };
        model.setPattern({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 2);
    } else {
        model.setPattern(probedPattern([p](const double* y, double* d) { problemRates(p, y, d); }, start.y0),
                         start.neq);
    }
    model.setState(start.y0);
    std::copy(start.yp0.begin(), start.yp0.end(), model.der);
}

inline int problemStates(StiffProblem p)
{
    return p == StiffProblem::robertsonDae ? 2 : problemStart(p).neq;
}

inline const char* radauName(StiffProblem p)
{
    switch (p) {
    case StiffProblem::hires: return "hires";
    case StiffProblem::pollution: return "pollution";
    default: return "robertson";
    }
}

// scipy's Radau at rtol 1e-12: one row of components per output time.
inline std::vector<std::vector<double>> radauReference(StiffProblem p, double atol,
                                                       const std::vector<double>& times)
{
    return daeproblems::radauReference(std::string(DAENUM_DATA_DIR) + "/radau_reference.py",
                                       radauName(p), 1e-12, atol, times);
}

}  // namespace testsupport
