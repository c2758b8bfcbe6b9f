#pragma once
// The published stiff problems of tests/daenum/DAE_problems.h as models of the integration
// methods (an OdeModel whose right-hand side is the problem's rates), each with the sparsity
// record generated code would carry: the pattern of the rates found by perturbing every
// unknown at a few points, or given. Also the reference solutions of scipy's Radau
// (tests/daenum/data/radau_reference.py, run with Debian's python3).
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DAE_problems.h"
#include "core/TKI_base64.h"
#include "ode_model.h"
#include "test_support.h"

namespace testsupport {

// Rows (equations) of a pattern, each the 0-based unknowns it depends on.
using Pattern = std::vector<std::set<int>>;

// The record: neq, nelg, neld, NCOLSG, ICOLSG (1-based), NCOLSD, ICOLSD, as little-endian
// 32-bit integers, Base64-encoded. D holds the diagonal of the first `dynamic` rows.
inline std::string sparsityRecordText(const Pattern& rows, int dynamic, int* nelg, int* neld)
{
    std::vector<std::int32_t> ncolsg, icolsg, ncolsd, icolsd;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ncolsg.push_back(static_cast<std::int32_t>(rows[r].size()));
        for (int c : rows[r]) icolsg.push_back(c + 1);
        const bool diagonal = static_cast<int>(r) < dynamic && rows[r].count(static_cast<int>(r)) > 0;
        ncolsd.push_back(diagonal ? 1 : 0);
        if (diagonal) icolsd.push_back(static_cast<std::int32_t>(r) + 1);
    }
    std::vector<std::int32_t> all = {static_cast<std::int32_t>(rows.size()),
                                     static_cast<std::int32_t>(icolsg.size()),
                                     static_cast<std::int32_t>(icolsd.size())};
    for (const auto* list : {&ncolsg, &icolsg, &ncolsd, &icolsd}) all.insert(all.end(), list->begin(), list->end());
    std::string bytes;
    for (std::int32_t v : all)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFFu));
    *nelg = static_cast<int>(icolsg.size());
    *neld = static_cast<int>(icolsd.size());
    return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The unknowns each rate depends on: those whose relative change of 1e-3 at any of three
// points (the start and two scaled copies) changes the rate; the diagonal always.
template <class Rates>
Pattern probedPattern(Rates rates, const std::vector<double>& start)
{
    const std::size_t n = start.size();
    Pattern rows(n);
    for (double scale : {1.0, 0.7, 1.3}) {
        std::vector<double> y(n), base(n), moved(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = start[i] * scale + 0.01 * (1.0 + static_cast<double>(i));
        rates(y.data(), base.data());
        for (std::size_t j = 0; j < n; ++j) {
            const double saved = y[j];
            y[j] += 1e-3 * (std::fabs(saved) + 1.0);
            rates(y.data(), moved.data());
            y[j] = saved;
            for (std::size_t i = 0; i < n; ++i)
                if (moved[i] != base[i]) rows[i].insert(static_cast<int>(j));
        }
    }
    for (std::size_t i = 0; i < n; ++i) rows[i].insert(static_cast<int>(i));
    return rows;
}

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
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << debianPython() << " " << shellQuote(std::string(DAENUM_DATA_DIR) + "/radau_reference.py")
        << " " << radauName(p) << " 1e-12 " << atol;
    for (double t : times) cmd << " " << t;
    const CommandResult r = runCommand(cmd.str());
    std::vector<std::vector<double>> rows;
    if (r.exitCode != 0) return rows;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        fields >> v;  // the time
        while (fields >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace testsupport
