// The list of finished calculations: every field of a stamp back from a block moved out of memory,
// the order of a long list with one block in memory, the blocks kept in memory when no file can
// be made, and a solver whose heap stays flat over a long run of calculations.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "solver/INTEG_calculationList.h"
#include "solver/INTEG_solver.h"
#include "solver_fixture.h"
#include "failing_media.h"
#include "test_support.h"

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameStamp(const INTEG_calculation_stamp& expected, const INTEG_calculation_stamp& got)
{
    EXPECT_EQ(got.number, expected.number);
    EXPECT_EQ(got.kind, expected.kind);
    EXPECT_EQ(got.kindNumber, expected.kindNumber);
    EXPECT_EQ(got.deckCaseName, expected.deckCaseName);
    EXPECT_EQ(got.deckCaseIndex, expected.deckCaseIndex);
    EXPECT_EQ(got.caseName, expected.caseName);
    EXPECT_EQ(got.parameters, expected.parameters);
    EXPECT_EQ(got.calcName, expected.calcName);
    EXPECT_EQ(got.calcType, expected.calcType);
    EXPECT_EQ(got.pointName, expected.pointName);
    EXPECT_EQ(got.identifier, expected.identifier);
    EXPECT_EQ(got.fullName, expected.fullName);
    EXPECT_EQ(got.solved, expected.solved);
    EXPECT_EQ(got.jacobians, expected.jacobians);
    EXPECT_EQ(got.validIterations, expected.validIterations);
    EXPECT_EQ(got.residues, expected.residues);
    EXPECT_TRUE(sameBits(got.largestError, expected.largestError)) << got.largestError;
    EXPECT_TRUE(sameBits(got.runTime, expected.runTime)) << got.runTime;
    EXPECT_EQ(got.furtherText, expected.furtherText);
    EXPECT_EQ(got.furtherFlag, expected.furtherFlag);
    EXPECT_EQ(got.forcedReport, expected.forcedReport);
    EXPECT_EQ(got.debugLevel, expected.debugLevel);
    const ERROR_INFO& a = expected.result;
    const ERROR_INFO& b = got.result;
    EXPECT_EQ(b.m_status, a.m_status);
    EXPECT_EQ(b.m_msg, a.m_msg);
    EXPECT_EQ(b.m_severity, a.m_severity);
    EXPECT_EQ(b.m_errorCode, a.m_errorCode);
    EXPECT_EQ(b.m_category, a.m_category);
    EXPECT_EQ(b.m_source, a.m_source);
    EXPECT_EQ(b.m_secondaryId, a.m_secondaryId);
    EXPECT_EQ(b.m_stop, a.m_stop);
    EXPECT_EQ(b.m_updated, a.m_updated);
    EXPECT_EQ(b.m_count, a.m_count);
    EXPECT_TRUE(sameBits(b.m_time, a.m_time)) << b.m_time;
    EXPECT_TRUE(sameBits(b.m_killpointId, a.m_killpointId)) << b.m_killpointId;
}

// A stamp with every field set, none to its cleared value.
INTEG_calculation_stamp fullStamp()
{
    INTEG_calculation_stamp s;
    s.number = 4;
    s.kind = "steady";
    s.kindNumber = 12;
    s.deckCaseName = "SWEEP";
    s.deckCaseIndex = 2;
    s.caseName = "C1";
    s.parameters = "M=0.8";
    s.calcName = "K1";
    s.calcType = "design";
    s.pointName = "P1";
    s.identifier = "steady-12";
    s.fullName = "K1-steady-12";
    s.solved = true;
    s.jacobians = 3;
    s.validIterations = 7;
    s.residues = 21;
    s.largestError = 1.5e-9;
    s.runTime = 0.25;
    s.furtherText = "further";
    s.furtherFlag = true;
    s.forcedReport = true;
    s.debugLevel = 2;
    s.result = ERROR_INFO(8, 301, 4, 98, "XIN", "value out of range", 17.0);
    s.result.m_status = 8;
    s.result.m_stop = true;
    s.result.m_updated = true;
    s.result.m_count = 5;
    s.result.m_time = 0.75;
    return s;
}

INTEG_calculation_stamp trial(int i)
{
    INTEG_calculation_stamp s;
    s.number = i / 10;
    s.kind = "steady";
    s.kindNumber = i + 1;
    s.deckCaseName = "SWEEP";
    s.identifier = "steady-" + std::to_string(i + 1);
    s.fullName = s.genFullCalcName();
    s.solved = true;
    s.residues = i % 7;
    s.runTime = 1e-6 * i;
    s.result.m_status = 8;
    return s;
}

}  // namespace

TEST(CalculationList, EveryFieldComesBackFromABlockMovedOut)
{
    std::vector<INTEG_calculation_stamp> stamps;
    stamps.push_back(fullStamp());

    // Only the name and the counters change: the labels repeat those of the stamp before.
    INTEG_calculation_stamp next = fullStamp();
    next.identifier = "steady-13";
    next.kindNumber = 13;
    next.fullName = next.genFullCalcName();
    next.runTime = 0.5;
    stamps.push_back(next);

    // Extremes: texts with a NUL byte and longer than one length byte holds, the widest
    // integers, reals that compare unequal to themselves or equal to their negatives.
    INTEG_calculation_stamp extremes = fullStamp();
    extremes.caseName = std::string("a\0b", 3);
    extremes.parameters = std::string(300, 'p');
    extremes.result.m_msg = std::string(20000, 'm');
    extremes.number = INT_MIN;
    extremes.kindNumber = INT_MAX;
    extremes.deckCaseIndex = -1;
    extremes.jacobians = -1;
    extremes.largestError = std::numeric_limits<double>::quiet_NaN();
    extremes.runTime = -0.0;
    extremes.result.m_time = -std::numeric_limits<double>::infinity();
    extremes.result.m_killpointId = ERROR_INFO::noKillpoint;
    stamps.push_back(extremes);

    // The first stamp of the second block, then a cleared one (every text emptied after
    // non-empty ones), a copy of the one before it and a full one again.
    INTEG_calculation_stamp branch = fullStamp();
    branch.fullName = "LOW";  // a branch name, not the name made from the labels
    stamps.push_back(branch);
    stamps.push_back(INTEG_calculation_stamp());
    stamps.push_back(INTEG_calculation_stamp());
    stamps.push_back(fullStamp());  // left in memory

    INTEG_calculationList list(3);
    for (const INTEG_calculation_stamp& stamp : stamps) list.push_back(stamp);
    ASSERT_EQ(list.size(), stamps.size());
    EXPECT_EQ(list.retained(), 1u);

    std::size_t i = 0;
    for (const INTEG_calculation_stamp& stamp : list) {
        SCOPED_TRACE("walked, stamp " + std::to_string(i));
        ASSERT_LT(i, stamps.size());
        expectSameStamp(stamps[i], stamp);
        ++i;
    }
    EXPECT_EQ(i, stamps.size());
    for (i = stamps.size(); i-- > 0;) {
        SCOPED_TRACE("by position, stamp " + std::to_string(i));
        expectSameStamp(stamps[i], list[i]);
    }
    expectSameStamp(INTEG_calculation_stamp(), list[stamps.size()]);
}

TEST(CalculationList, KeepsOneBlockInMemoryHoweverLongItGrows)
{
    const std::size_t count = 10000;
    INTEG_calculationList list(64);
    std::size_t mostRetained = 0;
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(trial(static_cast<int>(i)));
        if (list.retained() > mostRetained) mostRetained = list.retained();
    }
    EXPECT_EQ(list.size(), count);
    EXPECT_EQ(mostRetained, 63u);
    EXPECT_EQ(list.retained(), count % 64);
    EXPECT_EQ(list.blocksInMemory(), 0u);  // the temporary folder took them

    std::size_t i = 0;
    for (const INTEG_calculation_stamp& stamp : list) {
        if (stamp.identifier != "steady-" + std::to_string(i + 1) ||
            stamp.number != static_cast<int>(i / 10) || stamp.residues != static_cast<int>(i % 7) ||
            stamp.fullName != stamp.identifier) {
            ADD_FAILURE() << "stamp " << i << ": " << stamp.identifier << " " << stamp.number;
            break;
        }
        ++i;
    }
    EXPECT_EQ(i, count);
    for (std::size_t position : {std::size_t(0), std::size_t(63), std::size_t(64),
                                 std::size_t(9983), std::size_t(9984), count - 1}) {
        SCOPED_TRACE(position);
        expectSameStamp(trial(static_cast<int>(position)), list[position]);
    }
}

TEST(CalculationList, WithoutATemporaryFolderTheBlocksStayInMemory)
{
    testsupport::TempDir dir;
    TestEnvironmentGuard environment({"TEMP", "TMP", "TMPDIR"});
    environment.set("TEMP", dir.file("missing").c_str());
    INTEG_calculationList list(16);
    for (int i = 0; i < 1000; ++i) list.push_back(trial(i));
    EXPECT_EQ(list.blocksInMemory(), 1000u / 16);
    EXPECT_EQ(list.retained(), 1000u % 16);
    int i = 0;
    for (const INTEG_calculation_stamp& stamp : list) {
        if (stamp.identifier != "steady-" + std::to_string(i + 1)) {
            ADD_FAILURE() << "stamp " << i << ": " << stamp.identifier;
            break;
        }
        ++i;
    }
    EXPECT_EQ(i, 1000);
}

TEST(CalculationList, AFileThatStopsTakingBlocksLosesNothing)
{
    // The process may write files of 1,500 bytes at most: the file takes the first blocks, then
    // refuses one part way (as a full disk does), and that block and the later ones stay in
    // memory.
    auto limit = std::make_unique<testsupport::FileSizeLimitScope>(1500);

    INTEG_calculationList list(16);
    for (int i = 0; i < 200; ++i) list.push_back(trial(i));
    const std::size_t inMemory = list.blocksInMemory();
    std::vector<std::string> names;
    for (const INTEG_calculation_stamp& stamp : list) names.push_back(stamp.identifier);

    limit.reset();
    EXPECT_GT(inMemory, 0u);
    EXPECT_LT(inMemory, 200u / 16);
    ASSERT_EQ(names.size(), 200u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], "steady-" + std::to_string(i + 1));
}

TEST(CalculationList, IteratorsInTurnClearingAndReplacing)
{
    INTEG_calculationList list(4);
    for (int i = 0; i < 30; ++i) list.push_back(trial(i));

    // Two walks taking turns, one of them three stamps ahead: each reads its own blocks.
    auto first = list.begin();
    auto second = list.begin();
    for (int k = 0; k < 3; ++k) ++second;
    for (int i = 0; i + 3 < 30; ++i, ++first, ++second) {
        ASSERT_EQ(first->identifier, "steady-" + std::to_string(i + 1));
        ASSERT_EQ((*second).identifier, "steady-" + std::to_string(i + 4));
    }
    // A copy goes on from where the original stands.
    auto copy = first;
    ++copy;
    EXPECT_EQ(first->identifier, "steady-28");
    EXPECT_EQ(copy->identifier, "steady-29");

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.begin() == list.end());
    EXPECT_EQ(list.retained(), 0u);

    list = {trial(7), trial(8)};
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].identifier, "steady-8");
    EXPECT_EQ(list[1].identifier, "steady-9");
}

TEST(CalculationList, ALongRunOfCalculationsKeepsTheSolversHeapFlat)
{
    testsupport::SolverModel model;
    INTEG_solver& solver = *model.getSolver();
    model.setTraceProgramme(false);
    model.setLogProgramme(false);
    model.m_debugLevel = 1;
    solver.caseName = "SWEEP";
    solver.calcName = "trial";
    auto calculate = [&solver](int n) {
        for (int i = 0; i < n; ++i) {
            solver.printSteadyHeader(solver.currentStamp, false);
            solver.printSteadyFooter(solver.currentStamp, true, "", false);
        }
    };
    calculate(3000);
    const std::size_t before = testsupport::heapBytesInUse();
    calculate(30000);
    const std::size_t after = testsupport::heapBytesInUse();
    ASSERT_EQ(solver.calculations.size(), 33000u);
    // Kept in memory as stamps, these 30,000 took over 30 MB.
    EXPECT_LT(after, before + (std::size_t(1) << 20)) << "grew by " << after - before << " bytes";
    EXPECT_EQ(solver.calculations[32999].identifier, "steady-33000");
    EXPECT_EQ(solver.calculations[32999].fullName, "trial-steady-33000");
}
