// The text dump of a model's variables (the partition table fixture "dump"): the file variant that
// SAVE_STATE writes with its flag and the text reader takes back, and the debug variant of one box
// in the residue log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MVC_tableModel.h"
#include "MVC/MVC_stateFiles.h"
#include "core/TKI_files.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using namespace mvctest;

namespace {

// States S1, S2 (dyn 0, 1) and a third unknown without a variable ("Unknown_1"); explicit E1, E2
// (unkR 0, 1, in calculation order); the boundary B (2, units kg); data K (3) and D2 (4), the text
// T (unkS 0); the discrete N (unkI 0). S2, E2 and D2 belong to box 2, whose one residue is res[1].
struct DumpModel : TableModel {
    explicit DumpModel(const TempDir& folder)
        : TableModel(folder, "dump", [](PartitionTableModel& m) {
              m.nUnknowns = 3;
              m.nStates = 2;
          })
    {
        model.dyn[0] = 0.1;
        model.dyn[1] = 1.0 / 3.0;
        model.dyn[2] = 8.0;
        model.unkR[0] = 0.1 + 0.2;
        model.unkR[1] = -2.5;
        model.unkR[2] = 7.0;
        model.unkR[3] = 1e-12;
        model.unkR[4] = 4.0;
        model.unkS[0] = "two words";
        model.unkI[0] = 5;
        model.res[1] = 0.125;
    }
    std::string dump(int box, bool withInputs, bool fileVariant, int* count = nullptr)
    {
        std::ostringstream out;
        const int n = solver->writeVarsText(out, box, withInputs, fileVariant);
        if (count != nullptr) *count = n;
        return out.str();
    }
};

// The text from the first `from` up to (not including) the next `to` ("" for the end).
std::string section(const std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "<no " + from + ">";
    const std::size_t end = to.empty() ? std::string::npos : text.find(to, start + from.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

TEST(VariableDump, FileVariantSectionsForTheTextReader)
{
    TempDir folder;
    DumpModel m(folder);
    int count = 0;
    const std::string text = m.dump(-1, true, true, &count);
    EXPECT_EQ(text.rfind("----------  INPUT: ---------- \n-- INTERNAL\n", 0), 0u) << text;
    // The run-control variables and the '#' names are not listed.
    EXPECT_EQ(text.find("\nDEBUG_LEVEL = "), std::string::npos);
    EXPECT_EQ(text.find("\n#"), std::string::npos);
    EXPECT_NE(text.find("\nTSTOP = "), std::string::npos);
    EXPECT_EQ(section(text, "-- DISCRETE", "----------  OUTPUT"),
              "-- DISCRETE\nN = 5\n-- BOUNDARIES\nB = 7\n-- DATA\nD2 = 4\nK = 1e-12\nT = \"two words\"\n");
    EXPECT_EQ(section(text, "----------  OUTPUT", ""),
              "----------  OUTPUT: ---------- \n-- EXPLICIT (in calculation order)\nE1 = 0.30000000000000004\n"
              "E2 = -2.5\n-- JACOBIAN VARS\nS1 = 0.1\nS2 = 0.3333333333333333\n");
    // One per variable line; the unknown without a variable is not counted.
    int lines = 0;
    for (std::size_t at = text.find(" = "); at != std::string::npos; at = text.find(" = ", at + 1)) ++lines;
    EXPECT_EQ(count, lines);

    // The digits and the zero threshold of the residue log.
    m.solver->residuesLog.setDigits(6);
    m.solver->residuesLog.setThreshold(1e-9);
    const std::string rounded = m.dump(-1, true, true);
    EXPECT_NE(rounded.find("\nK = +0\n"), std::string::npos) << rounded;
    EXPECT_NE(rounded.find("\nS2 = 0.333333\n"), std::string::npos) << rounded;
    EXPECT_NE(rounded.find("\nE1 = 0.3\n"), std::string::npos) << rounded;
}

TEST(VariableDump, SavedDumpRestoresThroughTheTextReader)
{
    TempDir folder;
    DumpModel saved(folder);
    saved.model.SAVE_STATE("dump", 1, true);
    const std::string path = folder.file("dump.txt");
    ASSERT_TRUE(fileExists(path));
    const std::vector<std::string> logged = loggedLines("Saved variables to file");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Saved variables to file \"" + path + "\" (", 0), 0u) << logged[0];
    EXPECT_NE(logged[0].find(" variables, format: ASCII)"), std::string::npos) << logged[0];

    DumpModel restored(folder);
    for (int i = 0; i < 5; ++i) restored.model.unkR[i] = 99.0;
    restored.model.dyn[0] = restored.model.dyn[1] = 99.0;
    restored.model.unkS[0] = "old";
    restored.model.unkI[0] = 99;
    restored.model.RESTORE_STATE("dump", 1, -1);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(sameBits(restored.model.dyn[i], saved.model.dyn[i])) << i;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameBits(restored.model.unkR[i], saved.model.unkR[i])) << i;
    EXPECT_EQ(restored.model.unkS[0], "two words");
    EXPECT_EQ(restored.model.unkI[0], 5);
    EXPECT_EQ(restored.reportCount(stateLineError), 0);
    const std::vector<std::string> summary = loggedLines("End of reading variables");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_NE(summary[0].find(", NOK: 0,"), std::string::npos) << summary[0];
}

TEST(VariableDump, DebugVariantOfABox)
{
    TempDir folder;
    DumpModel m(folder);
    m.model.dyn[1] = 2.5;
    // Box 2 lists S2 and the unknown without a variable, which takes the state vector's value at
    // its place among the listed states (the second).
    EXPECT_EQ(m.dump(2, true, false),
              "----------  INPUT BOX 2: ---------- \nBOX JACOBIAN VARIABLES (BJ#) (initial values)\n"
              "BJ2-1: S2 = 2.5\nBJ2-2: Unknown_1 = 2.5\n-- BOUNDARIES\n-- DATA\nD-1: D2 = 4\n");
    EXPECT_EQ(m.dump(2, false, false),
              "----------  OUTPUT INTERNAL RESIDUES CALL BOX 2: ---------- \n-- EXPLICIT (in calculation order)\n"
              "EV-2: E2 = -2.5\n-- RESIDUES\nBR2-Res[1] = 0.125\n");
    m.solver->residuesLog.setRemoveNumbering(1.0);
    EXPECT_EQ(m.dump(2, true, false),
              "----------  INPUT BOX 2: ---------- \nBOX JACOBIAN VARIABLES (BJ#) (initial values)\n"
              "S2 = 2.5\nUnknown_1 = 2.5\n-- BOUNDARIES\n-- DATA\nD2 = 4\n");
    m.solver->residuesLog.setRemoveNumbering(0.0);
    // The whole model: every state, the labels of the whole list, the boundary's two blanks.
    const std::string whole = m.dump(-1, true, false);
    EXPECT_EQ(section(whole, "\nINTERNAL JACOBIAN", "-- DATA"),
              "\nINTERNAL JACOBIAN VARIABLES (IJ) (initial values)\nIJ-1: S1 = 0.1\nIJ-2: S2 = 2.5\n"
              "IJ-3: Unknown_1 = 8\n-- BOUNDARIES\nB-1:  B = 7\n");
    // A deck model gets nothing.
    m.model.deck = true;
    int count = -1;
    EXPECT_EQ(m.dump(-1, true, true, &count), "");
    EXPECT_EQ(count, 0);
}

// The Newton debug block of an internal residue call shows the box's variables in the dump's
// layout: the inputs after the header, the outputs on the call without header.
TEST(VariableDump, ResidueLogBlockOfABox)
{
    TempDir folder;
    DumpModel m(folder);
    m.model.dyn[1] = 2.5;
    m.model.manager()->errors_setLogIsActive(true, folder.path());
    m.solver->residuesLogActive = true;
    m.solver->calcStamp().calcName = "design";
    m.solver->printDbgInfoForModel(2, true);
    m.solver->printDbgInfoForModel(2, false);
    const std::string log = testsupport::readFile(folder.file("simulation.log.txt"));
    const std::string stars(78, '*');
    EXPECT_NE(log.find("RESIDUES_CALL#1: INTERNAL RESIDUES CALL (FRES()) IN BOX 2 (TIME: 0)\nLOCATION: design\n"
                       "SOLVER STATUS: ST_MISC\n" + stars + "\n----------  INPUT BOX 2: ---------- \n"
                       "BOX JACOBIAN VARIABLES (BJ#) (initial values)\nBJ2-1: S2 = 2.5\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("----------  OUTPUT INTERNAL RESIDUES CALL BOX 2: ---------- \n-- EXPLICIT (in calculation "
                       "order)\nEV-2: E2 = -2.5\n-- RESIDUES\nBR2-Res[1] = 0.125\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(m.solver->residuesCallCount, 1);
}
