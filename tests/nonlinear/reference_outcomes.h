#pragma once
// What an outside solver made of the published test problems: its end code, evaluations,
// Jacobians (when it tells) and root, read from one run of data/hybr_reference.py with Debian's
// Python or from cminpack called the way HYBRD1 runs, and the distance between two roots.
#include <cminpack.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
#include "HYBRD_system.h"
#include "test_support.h"

namespace hybrdtest {

struct Outcome {
    int info = 0, nfev = 0;
    std::vector<double> x;
    int njev = 0;
};

// The script's lines for the problems, in order; `arguments` selects the method and its
// settings, `withJacobians` says whether a line holds the Jacobian count after the evaluations.
inline std::vector<Outcome> referenceOutcomes(const std::string& arguments, const std::vector<Problem>& list,
                                              bool withJacobians)
{
    std::string command = std::string(testsupport::debianPython()) + " " +
                          testsupport::shellQuote(std::string(TEST_DATA_DIR) + "/hybr_reference.py") + " " + arguments;
    for (const auto& p : list) command += " " + p.name;
    const auto result = testsupport::runCommand(command);
    EXPECT_EQ(result.exitCode, 0) << "Debian's python3-scipy is installed by scripts/install-deps";
    std::istringstream in(result.output);
    std::vector<Outcome> outcomes;
    for (const auto& p : list) {
        std::string name;
        Outcome o;
        in >> name >> o.info >> o.nfev;
        if (withJacobians) in >> o.njev;
        EXPECT_EQ(name, p.name);
        o.x.resize(static_cast<std::size_t>(p.n));
        for (double& v : o.x) {
            std::string text;
            in >> text;
            v = std::strtod(text.c_str(), nullptr);
        }
        outcomes.push_back(o);
    }
    EXPECT_FALSE(in.fail());
    return outcomes;
}

// cminpack's hybrd from `start` with the settings of HYBRD1: xtol = tol, 200(n+1) evaluations, a
// dense difference Jacobian (ml = mu = n - 1, epsfcn 0), mode 2 with diag = 1 and the step-bound
// factor 0.1.
inline Outcome cminpackAsHybrd1(const Problem& p, std::vector<double> start, double tol)
{
    RecordingSystem system([f = p.f](int n, const double* x, double* out) { f(n, x, out); });
    const int n = p.n, lr = n * (n + 1) / 2;
    const auto nn = static_cast<std::size_t>(n);
    Outcome o;
    o.x = std::move(start);
    std::vector<double> fvec(nn), diag(nn, 1.0), fjac(nn * nn), r(static_cast<std::size_t>(lr)), qtf(nn), w1(nn),
        w2(nn), w3(nn), w4(nn);
    int nfev = 0;
    o.info = hybrd(cminpackResidues, nullptr, n, o.x.data(), fvec.data(), tol, 200 * (n + 1), n - 1, n - 1, 0.0,
                   diag.data(), 2, 0.1, 0, &nfev, fjac.data(), n, r.data(), lr, qtf.data(), w1.data(), w2.data(),
                   w3.data(), w4.data());
    o.nfev = system.count();
    return o;
}

// Largest difference, relative to max(1, |reference|).
inline double difference(const std::vector<double>& x, const std::vector<double>& reference)
{
    double d = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        d = std::max(d, std::fabs(x[i] - reference[i]) / std::max(1.0, std::fabs(reference[i])));
    }
    return d;
}

}  // namespace hybrdtest
