#pragma once
// What an outside solver made of the published test problems: its end code, evaluations,
// Jacobians (when it tells) and root, read from one run of data/hybr_reference.py with Debian's
// Python, and the distance between two roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "HYBRD_problems.h"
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
