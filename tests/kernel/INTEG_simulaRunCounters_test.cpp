// The model object's side of the residue log and of the run statistics: the settings it hands to
// the solver, the switch, the perturbed-variable index and the twenty counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "kernel/EResiduesLogInfo.h"
#include "kernel/INTEG_statistics.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"

using testsupport::SolverModel;

TEST(SimulaRunCounters, ResidueLogSettingsReachTheSolver)
{
    SolverModel model;
    INTEG_solver* solver = model.getSolver();

    // The arguments are the first and last call, the start and end time, three input flags, two
    // output flags and the Jacobian flag. The flags alternate so that two neighbours swapped on
    // the way would show. Threshold, digits and numbering are not among them and read as their
    // defaults.
    model.produceLogAsciiFile(3, 5, -1.0, 2.5, false, true, false, true, false, true);
    EResiduesLogInfo& set = solver->residuesLog;
    EXPECT_TRUE(solver->residuesLogActive);
    EXPECT_EQ(set.firstCall(), 3);
    EXPECT_EQ(set.lastCall(), 5);
    EXPECT_EQ(set.startTime(), -1.0);
    EXPECT_EQ(set.endTime(), 2.5);
    EXPECT_FALSE(set.inputFlag(0));
    EXPECT_TRUE(set.inputFlag(1));
    EXPECT_FALSE(set.inputFlag(2));
    EXPECT_TRUE(set.outputFlag(0));
    EXPECT_FALSE(set.outputFlag(1));
    EXPECT_TRUE(set.jacobianFlag());
    EXPECT_EQ(set.threshold(), -1.0);
    EXPECT_EQ(set.digits(), -1);
    EXPECT_EQ(set.removeNumbering(), 0.0);
    EXPECT_EQ(set.mainModelPtr(), nullptr);

    // A record from model code is copied whole, its main model included; the switch stays.
    model.eResiduesLogDisable();
    EXPECT_FALSE(solver->residuesLogActive);
    EResiduesLogInfo info(&model);
    info.setThreshold(1e-6);
    info.setDigits(12);
    // Any such setting reads back as 0 or 1: the 0.5 given here arrives as 1.0.
    info.setRemoveNumbering(0.5);
    // The whole record is replaced, not merged: the first call falls from 3 back to -1 and the
    // Jacobian flag is off again.
    model.eResiduesLogSetup(&info);
    EXPECT_FALSE(solver->residuesLogActive);
    EXPECT_EQ(solver->residuesLog.firstCall(), -1);
    EXPECT_TRUE(solver->residuesLog.inputFlag(0));
    EXPECT_FALSE(solver->residuesLog.jacobianFlag());
    EXPECT_EQ(solver->residuesLog.threshold(), 1e-6);
    EXPECT_EQ(solver->residuesLog.digits(), 12);
    EXPECT_EQ(solver->residuesLog.removeNumbering(), 1.0);
    EXPECT_EQ(solver->residuesLog.mainModelPtr(), &model);
    model.eResiduesLogSetup(nullptr);  // nothing
    EXPECT_EQ(solver->residuesLog.digits(), 12);
    model.eResiduesLogEnable();
    EXPECT_TRUE(solver->residuesLogActive);
}

TEST(SimulaRunCounters, PerturbedVariableAndStatistics)
{
    SolverModel model;
    struct Row {
        int index;
        int k;
        int after;
    };
    // An index of -1 means that no variable is perturbed, and the increment leaves it alone. Other
    // indices move by k: 3 + 2 = 5, and 1 - 1 = 0.
    for (const Row& row : {Row{-1, 2, -1}, Row{0, 2, 0}, Row{3, 2, 5}, Row{1, -1, 0}}) {
        model.eSetJacPerturbedVar(row.index);
        model.eIncrJacPerturbedVar(row.k);
        EXPECT_EQ(model.eJacPerturbedVar(), row.after) << row.index << " + " << row.k;
    }

    INTEG_statistics counters;
    // A nonzero start value shows that the call overwrites the caller's record even while the
    // solver's counters are all zero.
    counters.transientFailed = 9;
    ASSERT_TRUE(model.getConvergenceStatistics(counters));
    // Twenty counters of 4 bytes fill the 80 bytes without padding, which is what makes the memcmp
    // below a valid comparison.
    static_assert(sizeof(INTEG_statistics) == 20 * sizeof(std::int32_t), "twenty counters");
    const INTEG_statistics zeros;
    EXPECT_EQ(std::memcmp(&counters, &zeros, sizeof counters), 0);
    model.getSolver()->statistics.inequalityFailedSilent = 4;
    model.getSolver()->statistics.steadySolved = 2;
    ASSERT_TRUE(model.getConvergenceStatistics(counters));
    EXPECT_EQ(counters.inequalityFailedSilent, 4);
    EXPECT_EQ(counters.steadySolved, 2);
}
