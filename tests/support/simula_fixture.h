#pragma once
// A model object for the kernel and model-layer tests (header only: the test executables link
// the runtime, the support library does not). It is its own main model with a manager of its
// own (released with it), whose screen lines are caught; it records every validity result and
// counts the calls of its symbol-table hook. A hook can be made to throw.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"

namespace testsupport {

inline std::string& simulaScreen()
{
    static std::string text;
    return text;
}

inline bool catchSimulaScreen(const char* text, bool)
{
    simulaScreen() += text;
    return true;
}

// The caught screen text as lines (without their line ends).
inline std::vector<std::string> simulaScreenLines()
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : simulaScreen()) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct t_validityResult {
    int severity;
    int code;
    int category;
    int source;
    std::string secondaryId;
    std::string message;
};

class TestSimula : public INTEG_simula {
public:
    explicit TestSimula(bool deckManager = false)
        : m_manager(new TKI_manager(deckManager, "simulaTest", nullptr, nullptr))
    {
        setManager(m_manager.get());
        setMainModel(this);
        simulaScreen().clear();
        m_manager->outputs_setFunction(&catchSimulaScreen);
    }

    void setValidityResult(int severity, int code, int category, int source,
                           const std::string& secondaryId, const char* message) override
    {
        results.push_back({severity, code, category, source, secondaryId,
                           message != nullptr ? message : ""});
        INTEG_simula::setValidityResult(severity, code, category, source, secondaryId, message);
    }
    bool gst(unsigned* length, unsigned* chunkLength, const char*** chunks) override
    {
        ++gstCalls;
        return INTEG_simula::gst(length, chunkLength, chunks);
    }
    const char* infoLibraryName(bool full) override
    {
        if (throwFromLibraryName) throw std::runtime_error("library name unavailable");
        return INTEG_simula::infoLibraryName(full);
    }
    void runExperiment() override
    {
        ++experimentRuns;
        wasSilentInExperiment = silentMode();
        if (experimentThrows) throw std::runtime_error("experiment failed");
    }

    std::vector<t_validityResult> results;
    int gstCalls = 0;
    bool throwFromLibraryName = false;
    int experimentRuns = 0;
    bool wasSilentInExperiment = false;
    bool experimentThrows = false;

private:
    std::unique_ptr<TKI_manager> m_manager;
};

}  // namespace testsupport
