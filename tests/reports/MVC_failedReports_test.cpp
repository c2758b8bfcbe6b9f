// Reports whose writing fails as the run goes, in every format of the table and stationary views:
// onto the full device /dev/full (through a link), onto a small tmpfs filled to its last byte,
// and past the file size limit. Each runs in a child process: the failure reaches the model's
// error list once, with the file and the system's reason, the view stops writing, and the child
// ends cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "failing_media.h"
#include "report_model.h"
#include "reports/RPT_stationary.h"
#include "reports/RPT_table.h"
#include "test_support.h"

using reporttest::NoVersionBlock;
using reporttest::ReportModel;
using reporttest::steadyStamp;
using testsupport::TempDir;

namespace {

const char* const kList = "x y w n mode flag s";
// "RUV:99:250:01:98 Error in %s file \"%s\":\n%s \n"
const int kWriteError = 250;

using testsupport::Medium;
using testsupport::mediumName;

struct ReportCase {
    const char* what;
    const char* file;
    std::function<MVC_reportingFormats*(INTEG_solver&, const std::string&)> create;
};

MVC_reportingFormats* table(INTEG_solver& solver, const std::string& path)
{
    return new RPT_table(&solver, path.c_str(), kList, false, -1, true, true, nullptr, true, true);
}

MVC_reportingFormats* list(INTEG_solver& solver, const std::string& path)
{
    return new RPT_stationary(&solver, path.c_str(), kList, false, -1, true, true, true);
}

const std::vector<ReportCase>& reportCases()
{
    static const std::vector<ReportCase> cases = {
        {"table_text", "t.rpt", table}, {"table_csv", "t.csv", table},  {"table_html", "t.html", table},
        {"table_xml", "t.xml", table},  {"list_text", "l.rpt", list},   {"list_csv", "l.csv", list},
        {"list_html", "l.html", list},  {"list_xml", "l.xml", list},
    };
    return cases;
}

// The report of the case on the medium, 200 rows and the view's end, in a child; its findings.
std::string failedReportInChild(const ReportCase& c, Medium medium, const TempDir& folder)
{
    const std::string path = folder.file(c.file);
    if (medium == Medium::fullTmpfs) {
        if (!testsupport::mountPrivateTmpfs(folder.path(), 256 * 1024)) return "skip=no tmpfs can be mounted here\n";
        testsupport::fillFileSystem(folder.file("filler"));
    }
    if (medium == Medium::deviceFull && ::symlink("/dev/full", path.c_str()) != 0) return "setup=no link\n";
    if (medium == Medium::sizeLimit) testsupport::limitFileSize(3000);

    NoVersionBlock noVersion;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    model.setValues();
    std::ostringstream seen;
    MVC_reportingFormats* view = c.create(solver, path);
    INTEG_calculation_stamp stamp = steadyStamp();
    for (int row = 0; row < 200; ++row) {
        solver.setValueAsString("x", std::to_string(row), false, true);
        view->update(row, &stamp);
    }
    seen << "ok=" << view->isOk() << "\n";
    solver.deleteView(view->filePath());
    int count = 0;
    for (const auto& result : model.results) {
        if (result.code != kWriteError) continue;
        ++count;
        std::string message = result.message;
        for (char& ch : message) ch = ch == '\n' ? ' ' : ch;
        seen << "message=" << message << "\n";
    }
    seen << "reports=" << count << "\n";
    return seen.str();
}

class FailedReport : public testing::TestWithParam<std::tuple<std::size_t, Medium>> {};

TEST_P(FailedReport, IsReportedOnceAndStopsWriting)
{
    const ReportCase& c = reportCases()[std::get<0>(GetParam())];
    const Medium medium = std::get<1>(GetParam());
    TempDir folder;
    const testsupport::ChildOutcome child =
        testsupport::runInChild([&] { return failedReportInChild(c, medium, folder); });
    ASSERT_TRUE(child.exited) << "signal " << child.signal << "\n" << child.text;
    ASSERT_EQ(child.status, 0) << child.text;
    if (child.text.rfind("skip=", 0) == 0) GTEST_SKIP() << testsupport::childValue(child.text, "skip");
    const std::string& seen = child.text;
    EXPECT_EQ(testsupport::childValue(seen, "reports"), "1") << seen;
    EXPECT_EQ(testsupport::childValue(seen, "ok"), "0") << seen;
    const std::string message = testsupport::childValue(seen, "message");
    EXPECT_EQ(message.rfind("Error in REPORT file \"" + folder.file(c.file) + "\": ", 0), 0u) << message;
    const char* reason = medium == Medium::sizeLimit ? "File too large" : "No space left on device";
    EXPECT_NE(message.find(reason), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, FailedReport,
                         testing::Combine(testing::Range<std::size_t>(0, reportCases().size()),
                                          testing::Values(Medium::deviceFull, Medium::fullTmpfs,
                                                          Medium::sizeLimit)),
                         [](const testing::TestParamInfo<FailedReport::ParamType>& info) {
                             return std::string(reportCases()[std::get<0>(info.param)].what) + "_" +
                                    mediumName(std::get<1>(info.param));
                         });

}  // namespace
