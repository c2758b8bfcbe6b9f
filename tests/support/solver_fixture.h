#pragma once
// A model for the equation-solver tests (header only, like simula_fixture.h): it records the
// calls of the hooks that the solver's set-up and the reset statements run, in order, can make
// its BOUNDS block and its components' INIT blocks throw, and describes events through a table
// the test fills (conditions, counts and texts as generated code gives them).
#include <functional>
#include <string>
#include <vector>

#include "core/TKI_files.h"
#include "simula_fixture.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

namespace testsupport {

class SolverModel : public TestSimula {
public:
    using TestSimula::TestSimula;

    void initDefaults() override
    {
        calls.push_back("initDefaults");
        INTEG_simula::initDefaults();
    }
    void initDefaultsExp() override
    {
        calls.push_back("initDefaultsExp");
        if (insideInitExp) insideInitExp();
    }
    void initDefaultsLibraryGlobalsInExp() override { calls.push_back("libraryGlobals"); }
    void evalBoundsExp(double time) override
    {
        calls.push_back("evalBoundsExp");
        boundsTime = time;
        if (boundsThrows) throw std::runtime_error("bounds block failed");
    }
    void initInternalModels(void*) override { calls.push_back("initInternalModels"); }
    void initDelays() override { calls.push_back("initDelays"); }
    void initDelaysExpt() override { calls.push_back("initDelaysExpt"); }
    void initBlocks(double* states, double* derivatives, double* time) override
    {
        calls.push_back("initBlocks");
        blockArguments = {states, derivatives, time};
        blockKillpoint = eKillpointId();
        if (insideInitBlocks) insideInitBlocks();
    }
    void fres(double* time, double*, double*, double*) override
    {
        ++residueEvaluations;
        residueTimes.push_back(*time);
        if (insideFres) insideFres();
    }
    t_initEvent* initEvents(int& conditions, int& whens, int& zones, int& roots,
                            const char**& whenTexts, const char**& zoneTexts,
                            int*& zoneOffsets) override
    {
        if (!describesEvents) return nullptr;
        conditions = eventConditions;
        whens = eventWhens;
        zones = eventZones;
        roots = eventRoots;
        whenTexts = eventWhenTexts;
        zoneTexts = eventZoneTexts;
        zoneOffsets = eventZoneOffsets;
        return eventRecords.empty() ? nullptr : eventRecords.data();
    }

    // The hooks called so far, by name.
    std::vector<std::string> calls;
    bool boundsThrows = false;
    double boundsTime = -1.0;
    std::function<void()> insideInitExp;
    std::function<void()> insideInitBlocks;
    std::function<void()> insideFres;
    std::vector<void*> blockArguments;
    double blockKillpoint = 0.0;
    int residueEvaluations = 0;
    std::vector<double> residueTimes;

    // The event description initEvents gives (nothing unless describesEvents).
    bool describesEvents = false;
    std::vector<t_initEvent> eventRecords;
    int eventConditions = 0;
    int eventWhens = 0;
    int eventZones = 0;
    int eventRoots = 0;
    const char** eventWhenTexts = nullptr;
    const char** eventZoneTexts = nullptr;
    int* eventZoneOffsets = nullptr;

    // A consistent description: WHEN 1 on "X < 0" (relation 21), WHEN 2 on "Y = 0" (19, its
    // tolerance 0 from the model), and one ZONE of two branches on "Z >= 0" (24): 2 + 3 + 2 root
    // functions.
    void describeWhensAndZone()
    {
        static const char* whenTexts[] = {"X < 0", "Y == 0"};
        static const char* branchNames[] = {"LOW", "HIGH"};
        static int offsets[] = {0};
        describesEvents = true;
        eventRecords = {{7, 21, 0.5, 0, nullptr}, {7, 19, 0.0, 1, nullptr}, {6, 24, 1e-4, 0, nullptr}};
        eventConditions = 3;
        eventWhens = 2;
        eventZones = 1;
        eventRoots = 7;
        eventWhenTexts = whenTexts;
        eventZoneTexts = branchNames;
        eventZoneOffsets = offsets;
    }
};

// A solver model that traces and logs into a temporary folder, which is also the destination
// path (the summary pages go to its "log" folder); the screen is cleared once set up.
struct LoggedSolverModel {
    TempDir dir;
    SolverModel model;
    INTEG_solver& solver;

    LoggedSolverModel() : solver(*model.getSolver())
    {
        model.manager()->errors_setLogIsActive(true, dir.path());
        model.manager()->errors_setDestinationPath(dir.path().c_str());
        model.setLogProgramme(true);
        capturedScreen().clear();
    }
    // A page of the "log" folder; "" when it does not exist.
    std::string logPage(const std::string& name) const
    {
        return fileText(dir.path() + "/log/" + name);
    }
    // The simulation log, finished; "" when nothing was logged.
    std::string simulationLog()
    {
        model.manager()->errors_close();
        return fileText(dir.path() + "/simulation.log.html");
    }

private:
    static std::string fileText(const std::string& path)
    {
        return fileExists(path) ? readFile(path) : std::string();
    }
};

}  // namespace testsupport
