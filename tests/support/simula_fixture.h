#pragma once
// A model object for the kernel and model-layer tests (header only: the test executables link
// the runtime, the support library does not). It is its own main model with a manager of its
// own (released with it), whose screen goes to capturedScreen(); it records every validity
// result, counts the calls of its symbol-table hook and of its experiment, and can make its
// library-name hook and its experiment throw.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TKI_manager.h"
#include "kernel/INTEG_simula.h"
#include "screen_capture.h"

namespace testsupport {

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
        capturedScreen().clear();
        m_manager->outputs_setFunction(&captureScreen);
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
