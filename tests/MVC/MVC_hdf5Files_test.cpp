// HDF5 variable files of a model (the partition table fixture "states"): the file names a save
// takes, the values Debian's h5py reads from them, the row a record index restores with its log
// lines, the per-variable rule, and the failures that change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../deckfiles/TKI_deckFixtures.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC_tableModel.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "h5_store.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "reports/RPT_dumpH5.h"

using namespace mvctest;

namespace {

// The first value of a variable in period 0, as h5py reads it.
std::string storedValue(const TempDir& folder, const std::string& path, const std::string& name)
{
    // The name is spliced into the dataset path, so "X" reads periods/0/X, and [0] takes its first
    // row. print adds a newline, which is why callers compare with "1.5\n".
    const std::string script = "import sys, h5py\n"
                               "print(repr(float(h5py.File(sys.argv[1], 'r')['periods/0/" + name + "'][0])))\n";
    const testsupport::CommandResult result = runPython(folder, script, path);
    // A non-fatal check is needed here, since the ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

}  // namespace

TEST(Hdf5Files, ASaveNamesItsFileByTheLastExtension)
{
    h5test::StoreModule module;
    struct Case {
        const char* name;
        int format;
        const char* file;
    };
    // With format 6, ".h5" is appended unless the last extension already is h5 in either case:
    // "a.b" ends in b and becomes "a.b.h5", while "result.H5" stays. In the last case the format
    // is 1, yet the h5 extension still leads to an HDF5 file.
    const Case cases[] = {
        {"result", 6, "result.h5"},
        {"result.H5", 6, "result.H5"},
        {"a.b.h5", 6, "a.b.h5"},
        {"a.b", 6, "a.b.h5"},
        {"text.h5", 1, "text.h5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        StatesModel m(folder);
        m.X() = 1.5;
        m.model.SAVE_VARS(c.name, "*", c.format);
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{c.file});
        const std::string path = folder.file(c.file);
        EXPECT_EQ(storedValue(folder, path, "X"), "1.5\n");
        const std::vector<std::string> saved = loggedLines("Saved variables to file");
        // This has to be fatal, because the lines below index saved[0].
        ASSERT_EQ(saved.size(), 1u);
        // Only the start and the tail of the line are compared, which leaves the number of
        // variables between them open.
        EXPECT_EQ(saved[0].rfind("Saved variables to file\"" + path + "\" (", 0), 0u) << saved[0];
        const std::string tail = " variables, format: HDF5)";
        EXPECT_EQ(saved[0].compare(saved[0].size() - tail.size(), tail.size(), tail), 0) << saved[0];
    }
}

// A store with three periods: the initial values (X = 0.5), then X = 1 and 2, then X = 3 and 4.
TEST(Hdf5Files, TheRecordIndexChoosesTheRestoredRow)
{
    h5test::StoreModule module;
    TempDir folder;
    const std::string path = folder.file("run.h5");
    {
        // The block ends the view and its model before any restore opens run.h5.
        StatesModel m(folder);
        m.X() = 0.5;
        RPT_dumpH5 view(m.solver, path.c_str(), "X Y S", false, false);
        INTEG_calculation_stamp stamp;
        stamp.kind = "transient";
        double x = 1.0;
        for (int period = 1; period <= 2; ++period) {
            stamp.result.m_status = 2;
            view.beginPeriod(&stamp, x, 10.0, 1.0, "period");
            // x runs on across the periods: period 1 writes 1 and 2, period 2 writes 3 and 4. With
            // the initial 0.5 that makes five rows in all.
            for (int row = 0; row < 2; ++row, x += 1.0) {
                m.X() = x;
                stamp.result.m_status = row == 0 ? 2 : 5;
                view.update(x, &stamp);
            }
        }
    }
    // The statement's point counts from 1: point 0 is the record index -1, the last row.
    struct Case {
        int point;
        double x;
    };
    // Points 1 to 5 pick the rows 0.5, 1, 2, 3, 4 in order, and 0 or a negative point picks the
    // last. Points past the end, 6 and 99, give 3, which is the first row of the last period and
    // also the last row but one.
    const Case cases[] = {{0, 4.0}, {-5, 4.0}, {1, 0.5}, {2, 1.0}, {3, 2.0}, {4, 3.0}, {5, 4.0}, {6, 3.0}, {99, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        StatesModel m(folder);
        // No stored row holds -1, so a restore that did nothing would show.
        m.X() = -1.0;
        m.model.RESTORE_VARS("run.h5", "X", 6, c.point);
        EXPECT_EQ(m.X(), c.x);
        EXPECT_EQ(loggedLines("Reading variables"),
                  std::vector<std::string>{"Reading variables from file " + path + " (format: HDF5)..."});
        // The store holds X, Y and S, and the filter asks for X alone: one is restored and the
        // other two are dismissed.
        EXPECT_EQ(loggedLines("End of reading"),
                  std::vector<std::string>{"End of reading variables (OK: 1, NOK: 0, dismissed: 2, format: HDF5)"});
        EXPECT_TRUE(m.reports().empty());
    }
}

// Every stored type comes back bit for bit; a variable the model does not know is counted.
TEST(Hdf5Files, ValuesComeBackAndUnknownVariablesAreCounted)
{
    h5test::StoreModule module;
    TempDir folder;
    // Declared outside the block because the model is given its address and must not outlive it.
    double extra = 7.0;
    {
        StatesModel m(folder);
        // Only the saving model gets EXTRA; the model that restores below lacks it, which produces
        // the one NOK.
        m.solver->addSymbol("EXTRA", "REAL", "", &extra, 4);
        // 0.1 has no exact binary form and 1e-300 is lost if written with a fixed number of
        // decimals, so both would expose a detour through shortened text.
        m.R(1) = 0.1;
        m.R(2) = 1e-300;
        m.Y() = -2.5e17;
        m.S() = "text with \"quotes\"";
        m.F() = "/a/b c.txt";
        m.solver->setValueAsString("N", "-12", false, true);
        m.solver->setValueAsString("B", "TRUE", false, true);
        m.solver->setValueAsString("MODE", "ON", false, true);
        m.model.SAVE_VARS("all", "*", 6);
    }
    StatesModel m(folder);
    m.model.setDebugLevel(2);
    m.model.RESTORE_VARS("all.h5", "*", 6, -1);
    EXPECT_TRUE(sameBits(m.R(1), 0.1));
    EXPECT_TRUE(sameBits(m.R(2), 1e-300));
    EXPECT_EQ(m.Y(), -2.5e17);
    EXPECT_EQ(m.S(), "text with \"quotes\"");
    EXPECT_EQ(m.F(), "/a/b c.txt");
    EXPECT_EQ(m.value("N"), "-12");
    EXPECT_EQ(m.value("B"), "TRUE");
    EXPECT_EQ(m.value("MODE"), "ON");
    const std::vector<std::string> summary = loggedLines("End of reading");
    ASSERT_EQ(summary.size(), 1u);
    // The commas on both sides are part of the match, so a count such as 12 would not pass for 1.
    EXPECT_NE(summary[0].find(", NOK: 1,"), std::string::npos) << summary[0];
    bool extraReported = false;
    for (const auto& report : m.reports()) extraReported = extraReported || report.second.find("EXTRA") != std::string::npos;
    EXPECT_TRUE(extraReported);
}

TEST(Hdf5Files, FailedReadsChangeNothing)
{
    TempDir folder;
    const std::string good = folder.file("good.h5");
    {
        // The scope ends this module before the block below sets up NoStoreModule, and it closes
        // the model before the file's bytes are read.
        h5test::StoreModule module;
        StatesModel m(folder);
        m.X() = 9.0;
        m.model.SAVE_VARS("good", "*", 6);
    }
    const std::string bytes = testsupport::readFile(good);
    // Half of a good file still begins like a real store, so the failure has to come from opening
    // it and not from a missing file.
    testsupport::writeFile(folder.file("truncated.h5"), bytes.substr(0, bytes.size() / 2));
    {
        h5test::NoStoreModule none;
        StatesModel m(folder);
        // The file holds 9, so an X that is still 1 after the failure proves that nothing was
        // restored.
        m.X() = 1.0;
        EXPECT_TRUE(throwsFatal([&] { m.model.RESTORE_VARS("good.h5", "*", 6, -1); }));
        // The whole list is compared, so a second report would fail the test as well.
        EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{
                                   {282, "Unable to load " + none.reason() + ". File " + good +
                                             " won't be read."}}));
        EXPECT_EQ(m.X(), 1.0);
    }
    // From here the store module is available again, so the failure below is due to the file
    // alone.
    h5test::StoreModule module;
    StatesModel m(folder);
    m.X() = 1.0;
    const std::string truncated = folder.file("truncated.h5");
    EXPECT_TRUE(throwsFatal([&] { m.model.RESTORE_VARS("truncated.h5", "*", 6, -1); }));
    EXPECT_EQ(m.reports(),
              (std::vector<std::pair<int, std::string>>{
                  {stateReadError, "Error reading RESTORE_STATE file (name:" + truncated +
                                       "). Reason: File cannot be read. Unable to open the HDF5 file " + truncated +
                                       " (damaged or in use)"}}));
    EXPECT_EQ(m.X(), 1.0);
}

// A deck's state that only its cardpack holds cannot be opened by the store module.
TEST(Hdf5Files, ADeckStateHeldOnlyInTheCardpackIsNotRead)
{
    h5test::StoreModule module;
    using deckfixtures::Section;
    // The section's text is not an HDF5 store even once decrypted. The test writes no s.h5 into
    // the folder itself.
    const std::vector<Section> sections = {
        {"false", "s.h5", "s.h5", deckfixtures::encryptedFileText(deckfixtures::padToBlocks("not a store", '\n')) + "\n"},
    };
    TempDir folder;
    withCardpack(sections, folder, [&] {
        StatesModel m(folder);
        m.model.useKey(deckfixtures::fileKey());
        // The deck flag and the key must be set before the restore, which then looks to the
        // cardpack, as the expected log line shows.
        m.model.deck = true;
        m.X() = 2.0;
        EXPECT_TRUE(throwsFatal([&] { m.model.RESTORE_VARS("s.h5", "*", 6, -1); }));
        EXPECT_EQ(loggedLines("Reading variables from file "),
                  std::vector<std::string>{"Reading variables from file s.h5 from deck cardpack (format: HDF5)..."});
        // The log line names the bare s.h5, whereas the report names the path in the execution
        // folder.
        EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{
                                   {stateReadError, "Error reading RESTORE_STATE file (name:" +
                                                        folder.file("s.h5") +
                                                        "). Reason: File cannot be read. Unable to create manager."}}));
        EXPECT_EQ(m.X(), 2.0);
    });
}
