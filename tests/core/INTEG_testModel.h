#pragma once
// A main model for the report tests: the root of its own tree with its own manager, a math model
// (reports may throw) with a settable model time and kill point, that keeps every recorded
// result. Screen output is caught through the output function; the HTML log is written into a
// temporary folder and read back with htmlLog().
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "screen_capture.h"
#include "test_support.h"

struct t_recordedResult {
    int severity;
    int code;
    int category;
    int source;
    std::string secondaryId;
    std::string message;
};


class TestMathModel : public INTEG_topClass {
public:
    TestMathModel() : m_ownManager(new TKI_manager(false, "reportTest", nullptr, nullptr))
    {
        setManager(m_ownManager.get());
        setMainModel(this);
        capturedScreen().clear();
        m_ownManager->outputs_setFunction(&captureScreen);
        m_ownManager->errors_setLogIsActive(true, m_logFolder.path());
    }

    double isMathModel() override { return math ? 1.0 : 0.0; }
    double modelTime() override { return time; }
    double eKillpointId() override { return killpoint; }
    void setValidityResult(int severity, int code, int category, int source,
                           const std::string& secondaryId, const char* message) override
    {
        results.push_back({severity, code, category, source, secondaryId, message});
    }

    // Everything written to the main HTML page so far; the log is finished by the call.
    std::string htmlLog()
    {
        m_ownManager->errors_close();
        return testsupport::readFile(m_logFolder.file("simulation.log.html"));
    }
    std::string logFolder() const { return m_logFolder.path(); }

    bool math = true;
    double time = 0.5;
    double killpoint = DBL_MIN;
    std::vector<t_recordedResult> results;

private:
    testsupport::TempDir m_logFolder;
    std::unique_ptr<TKI_manager> m_ownManager;
};
