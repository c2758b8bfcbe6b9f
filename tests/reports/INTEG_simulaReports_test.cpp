// The report statements of the model object on the report fixture: one view per name, the
// separator of table reports by extension, the HDF5 tables without the store module, switching
// reports on and off, the manual refresh, the status log and the experiment items.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_symbol_info.h"
#include "h5_store.h"
#include "keeping_manager.h"
#include "kernel/INTEG_startUp.h"
#include "report_model.h"
#include "reports/RPT_dumpH5.h"
#include "reports/RPT_plot.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"
#include "test_support.h"

using reporttest::NoVersionBlock;
using reporttest::ReportModel;
using testsupport::TempDir;
using testsupport::readFile;

using testsupport::KeepingManager;

TEST(ReportStatements, RepeatedTableOrListReactivatesTheFirstView)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string table = folder.file("results.rpt");
    model.REPORT_TABLE(table, "x", false, -1, true, true, "", false, false);
    auto* first = dynamic_cast<RPT_table*>(solver.findView(table));
    ASSERT_NE(first, nullptr);
    // Switched off first, so that active() below can be true only through the second call.
    first->setActive(false);
    // List, separator and flags all differ from the first call. The single variable and the
    // tab-separated header checked below show that the existing view keeps its first settings.
    model.REPORT_TABLE(table, "x y w", false, 4, true, true, ";", true, true);
    EXPECT_EQ(solver.findView(table), first);
    EXPECT_TRUE(first->active());
    EXPECT_EQ(first->variables()->size(), 1u);
    // The header alone, with no line end: no point has been reported yet.
    EXPECT_EQ(readFile(table), "TIME\tx(m)");

    const std::string list = folder.file("steady.rpt");
    // The same rule for the stationary view; here identity and activity are checked, not the list.
    model.REPORT_LIST(list, "x", false, -1, true, true, true);
    MVC_view* steady = solver.findView(list);
    ASSERT_NE(dynamic_cast<RPT_stationary*>(steady), nullptr);
    steady->setActive(false);
    model.REPORT_LIST(list, "x y", false, -1, true, true, true);
    EXPECT_EQ(solver.findView(list), steady);
    EXPECT_TRUE(steady->active());
}

TEST(ReportStatements, TableSeparatorByExtension)
{
    NoVersionBlock noVersion;
    struct Case {
        const char* file;
        const char* separator;
        const char* chosen;
        int format;
    };
    // An explicit separator wins. "reg" takes the solver's list separator, ";" here. An empty one
    // takes that list separator for ".csv" and the model's default, "|" here, for the other
    // extensions tried.
    const Case cases[] = {
        {"results.csv", "", ";", MVC_reportingFormats::FORMAT_CSV},
        {"results.csv", "reg", ";", MVC_reportingFormats::FORMAT_CSV},
        {"results.csv", ",", ",", MVC_reportingFormats::FORMAT_CSV},
        // The extension test is exact: ".CSV" takes the model's default report separator (and is
        // written as plain text, whose format test is exact too).
        {"results.CSV", "", "|", MVC_reportingFormats::FORMAT_TEXT},
        {"results.rpt", "", "|", MVC_reportingFormats::FORMAT_TEXT},
        {"results.rpt", "reg", ";", MVC_reportingFormats::FORMAT_TEXT},
        {"results.xml", "#", "#", MVC_reportingFormats::FORMAT_XML},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " [" + c.separator + "]");
        TempDir folder;
        // A new model for each case, since a second REPORT_TABLE on a path in one model would
        // reactivate the old view instead of choosing a separator again.
        ReportModel model;
        INTEG_solver& solver = model.solver();
        // The two sources get different characters, so the chosen one tells which source was used.
        solver.listSeparator = ";";
        model.setDefaultReportSeparator("|");
        const std::string path = folder.file(c.file);
        model.REPORT_TABLE(path, "x", false, -1, true, true, c.separator, false, false);
        auto* table = dynamic_cast<RPT_table*>(solver.findView(path));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->separator(), c.chosen);
        EXPECT_EQ(table->format(), c.format);
    }
}

TEST(ReportStatements, CategoryReferencesInTheList)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("data.rpt");
    // One token in the list, yet several variables in the view: the reference is expanded to the
    // members of the category.
    model.REPORT_TABLE(path, "#T_DATA_VAR", false, -1, true, true, "", false, false);
    MVC_view* view = solver.findView(path);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->variables(), nullptr);
    // This count belongs to the fixture model and must follow it when variables of that category
    // are added or removed.
    EXPECT_EQ(view->variables()->size(), 8u);
}

// A table of an ".h5" file is an HDF5 dump view; without the store module it is reported and
// stays without a store, and the run goes on.
TEST(ReportStatements, HdfTablesWithoutTheStoreModule)
{
    TempDir folder;
    // Set up before the model, so the module is already unavailable when REPORT_TABLE creates the
    // view. Its reason() is the text that the reported message must start with.
    h5test::NoStoreModule none;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    // Both spellings must give a dump view; unlike ".csv", this extension is matched in either
    // case.
    for (const char* file : {"run.h5", "run.H5"}) {
        SCOPED_TRACE(file);
        // Emptied on each pass, so that the count of one below belongs to this file alone.
        model.results.clear();
        const std::string path = folder.file(file);
        model.REPORT_TABLE(path, "x", false, -1, true, true, ";", false, false);
        auto* view = dynamic_cast<RPT_dumpH5*>(solver.findView(path));
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->hasStore());
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, 281);
        EXPECT_EQ(model.results[0].message, none.reason() + ". File " + path + " won't be generated.\n");
        // The stream is good only if the file can be opened, so this shows that no file was left
        // behind.
        EXPECT_FALSE(std::ifstream(path).good());
    }
}

TEST(ReportStatements, SwitchingReportsOnAndOff)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    // Creates "#MONITOR" and "#PROGRAMATIC". It has to run before the loops below, which use the
    // found views without a null check.
    initSimulaPlotView(&model);
    const std::string table = folder.file("results.rpt");
    model.REPORT_TABLE(table, "x", false, -1, true, true, "", false, false);
    model.SET_REPORT_ACTIVE("#ALL", false);
    for (const char* name : {"#MONITOR", "#PROGRAMATIC"}) EXPECT_FALSE(solver.findView(name)->active()) << name;
    EXPECT_FALSE(solver.findView(table)->active());
    // Naming one report switches that one alone; the plot views stay off from "#ALL".
    model.SET_REPORT_ACTIVE(table, true);
    EXPECT_TRUE(solver.findView(table)->active());

    model.results.clear();
    // The misspelled file name is intended: an unknown report file gives one error, 934, and
    // leaves the existing table active.
    model.SET_REPORT_ACTIVE(folder.file("resluts.rpt"), false);
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 934);
    EXPECT_NE(model.results[0].message.find("Cannot find any REPORT with name " + folder.file("resluts.rpt")),
              std::string::npos)
        << model.results[0].message;
    EXPECT_TRUE(solver.findView(table)->active());
    model.SET_REPORT_ACTIVE("#NOSUCHVIEW", false);
    // Still the one error from the call before: an unknown name that starts with "#" adds none.
    EXPECT_EQ(model.results.size(), 1u);

    // Silent mode switches the two plot views off and leaving it on again.
    model.setSilentMode(true);
    for (const char* name : {"#MONITOR", "#PROGRAMATIC"}) EXPECT_FALSE(solver.findView(name)->active()) << name;
    model.setSilentMode(false);
    // The plot views were already off before silent mode began, because of "#ALL". Leaving silent
    // mode therefore switches them on rather than restoring their earlier state.
    for (const char* name : {"#MONITOR", "#PROGRAMATIC"}) EXPECT_TRUE(solver.findView(name)->active()) << name;
    EXPECT_TRUE(solver.findView(table)->active());

    // The plot views are made once.
    MVC_view* monitor = solver.findView("#MONITOR");
    // A second call must keep the existing view, so the pointer is compared and not just the name.
    initSimulaPlotView(&model);
    EXPECT_EQ(solver.findView("#MONITOR"), monitor);
    EXPECT_NE(dynamic_cast<RPT_plot*>(monitor), nullptr);
}

TEST(ReportStatements, ManualRefreshReportsTheCurrentPoint)
{
    NoVersionBlock noVersion;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    const std::string path = folder.file("refresh.rpt");
    // The last argument is true here and false in the first test; with it the table gains the
    // stamp columns from #Group to RUV ahead of TIME.
    model.REPORT_TABLE(path, "x", false, -1, true, true, "", false, true);
    // TIME and x are set by hand and no integration runs, so the refresh has to write the values
    // as they stand.
    model.TIME = 3.5;
    solver.setValueAsString("x", "2", false, true);
    model.REPORT_REFRESH();
    // Status 14 is the manual refresh, which the table prints as IS_MANUAL_REFRESH. The stamp and
    // CODE_STATUS must agree on it.
    EXPECT_EQ(solver.calcStamp().result.m_status, 14);
    EXPECT_EQ(solver.calcStamp().fullName, "manualRefresh");
    EXPECT_EQ(model.CODE_STATUS, 14);
    // The row starts with its line end and follows the header column by column: group 1, three
    // empty quoted texts, the status, RUV "0", then 3.5 and 2.
    EXPECT_EQ(readFile(path), "#Group\t#Case\t#Calc\t#Point\t#Status\tRUV\tTIME\tx(m)\n1\t\"\"\t\"\"\t\"\"\tIS_MANUAL_REFRESH\t\"0\"\t3.5\t2");
    // Without a main model nothing happens.
    INTEG_functions orphan(nullptr);
    // The check is that this call returns at all with a null model.
    orphan.REPORT_REFRESH();
}

TEST(ReportStatements, StatusLogBracketedByItsHeadings)
{
    ReportModel model;
    KeepingManager manager;
    // Set before LOG_STATUS, whose blocks are collected by this manager's handler.
    model.setManager(&manager);
    model.solver();
    model.LOG_STATUS(7);
    ASSERT_EQ(manager.handler->blocks.size(), 3u);
    for (const auto& block : manager.handler->blocks) EXPECT_EQ(block.first, "DBG0");
    EXPECT_EQ(manager.handler->blocks[0].second, "<h1><b><p>LOG STATUS ID: 7</p></b></h1>");
    // rfind from position 0 tests for a prefix, so the listing of values after the heading is left
    // open.
    EXPECT_EQ(manager.handler->blocks[1].second.rfind("<p><b>ACTUAL VALUES FOR MODEL VARIABLES:</b></p>\n", 0), 0u);
    EXPECT_EQ(manager.handler->blocks[2].second, "<h1><b><p>END OF LOG STATUS ID: 7</p></b></h1>");
}

TEST(ReportStatements, ExperimentItemsAndTheEmptyStatements)
{
    ReportModel model;
    INTEG_solver& solver = model.solver();
    double speed = 2.5;
    int count = 3;
    model.ADD_EXPT_VAR("SPEED", "REAL", "m/s", &speed);
    model.ADD_EXPT_CTE("COUNT", "INTEGER", "-", &count);
    MVC_symbol_info* variable = solver.findSymbol("SPEED");
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->category(), 10);
    EXPECT_EQ(variable->units(), "m/s");
    EXPECT_EQ(variable->valueAsReal(), 2.5);
    // A constant goes to the second symbol map and must not appear in the first, where the
    // variable above is looked up by findSymbol.
    EXPECT_EQ(solver.symbolMap.count("COUNT"), 0u);
    ASSERT_EQ(solver.secondSymbolMap.count("COUNT"), 1u);
    EXPECT_EQ(solver.secondSymbolMap.at("COUNT")->valueAsInteger(), 3);
    EXPECT_TRUE(model.DBG("anything", 4));
    // Nothing to compare here: the two semaphore calls merely have to return.
    model.lockSemaphore("s");
    model.unlockSemaphore("s");
}
