#pragma once
// The model of the report tests, built from the partition symbol table fixture "report"
// (tests/MVC/data/partition_tables/report.xml): x (REAL, m), y (REAL, no units), w (REAL, kg/s),
// hidden (REAL), n (INTEGER), mode (t_mode: OFF, ON), flag (BOOLEAN) and s (STRING). Reports of
// fatal entries return to the caller unless `math` is set. With a report view and a calculation
// stamp of the tests' own, the views are driven as the solver drives them; the files they write
// are read back by Debian's Python (runPython).
#include <initializer_list>
#include <string>

#include "../core/TKI_environmentGuard.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "partition_table_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

namespace reporttest {

class ReportModel : public testsupport::PartitionTableModel {
public:
    ReportModel() : PartitionTableModel(testsupport::encryptedTable("report"), 48) { setMainModelPtr(this); }

    double isMathModel() override { return math ? 1.0 : 0.0; }

    INTEG_solver& solver()
    {
        INTEG_solver* solver = getSolver();
        solver->buildSymbols();
        return *solver;
    }
    // The values of the golden reports.
    void setValues()
    {
        INTEG_solver& s = solver();
        s.setValueAsString("x", "1.5", false, true);
        s.setValueAsString("y", "0.000123456789012", false, true);
        s.setValueAsString("w", "12345.678901234", false, true);
        s.setValueAsString("n", "42", false, true);
        s.setValueAsString("mode", "ON", false, true);
        s.setValueAsString("flag", "TRUE", false, true);
        s.setValueAsString("s", "a<b & \"c\"", false, true);
    }

    bool math = false;
};

// A stamp of a steady calculation with labels.
inline INTEG_calculation_stamp steadyStamp(const std::string& kind = "steady")
{
    INTEG_calculation_stamp stamp;
    stamp.kind = kind;
    stamp.caseName = "C1";
    stamp.calcName = "calc\nline";
    stamp.pointName = "P";
    stamp.result.m_status = 8;
    return stamp;
}

// Leaves the version block out of the reports of its scope.
class NoVersionBlock {
public:
    NoVersionBlock() : m_guard({"RUNTESTS"}) { m_guard.set("RUNTESTS", ""); }

private:
    TestEnvironmentGuard m_guard;
};

// Debian's Python running the script with the arguments (each quoted for the shell).
inline testsupport::CommandResult runPython(const char* script, std::initializer_list<std::string> arguments)
{
    std::string line = std::string(testsupport::debianPython()) + " -c " + testsupport::shellQuote(script);
    for (const std::string& argument : arguments) line += " " + testsupport::shellQuote(argument);
    return testsupport::runCommand(line);
}

}  // namespace reporttest
