#pragma once
// The reference solutions of the DAE tests' problems: scipy's Radau IIA on their ODE forms
// (tests/daenum/data/radau_reference.py, run with Debian's python3), one row of components per
// output time; empty rows when the script fails.
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace daeproblems {

inline std::vector<std::vector<double>> radauReference(const std::string& script, const std::string& problem,
                                                       double rtol, double atol,
                                                       const std::vector<double>& times)
{
    std::ostringstream cmd;
    cmd.precision(17);
    cmd << testsupport::debianPython() << " " << testsupport::shellQuote(script) << " " << problem << " "
        << rtol << " " << atol;
    for (double t : times) cmd << " " << t;
    const testsupport::CommandResult r = testsupport::runCommand(cmd.str());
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

}  // namespace daeproblems
