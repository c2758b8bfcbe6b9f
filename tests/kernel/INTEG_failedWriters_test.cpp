// The files model code and a run write besides the states, when their writing fails: the CSV
// output, the XML document of model code, a table, a map and the used-input-files record, each
// onto the full device /dev/full (through a link), onto a small tmpfs filled to its last byte,
// and over a good file when the file size limit cuts the write part way. Each runs in a child
// process, which must report the failure through the catalogue with the file and the system's
// reason, answer false, keep the old file byte for byte and leave no other file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "core/TKI_usedInputFiles.h"
#include "failing_media.h"
#include "kernel/EFileCsv.h"
#include "simula_fixture.h"
#include "tables/INTEG_table.h"
#include "tables/MAP.h"
#include "test_support.h"
#include "xml/XMLParser.h"

namespace {

using testsupport::Medium;
using testsupport::mediumName;
using testsupport::TempDir;
using testsupport::TestSimula;

// A model with the names and folders under which a run writes its used-input-files record.
class RecordingModel : public TestSimula {
public:
    explicit RecordingModel(const TempDir& folder)
    {
        libraryName = libraryNameFull = "ENGINES";
        componentName = componentNameFull = "TJ1";
        partitionName = partitionNameFull = "design";
        experimentName = "cruise";
        manager()->setInstallationDir("/opt/zelint");
        manager()->setPathUsedFiles(folder.file("usedInputFiles.xml"));
        manager()->errors_setDestinationPath((folder.path() + "/").c_str());
    }
};

// One writer: its file in the folder, the catalogue entry of its failure, and the write itself
// with content of a given generation (a later one is longer), answering the writer's result.
struct WriterCase {
    const char* what;
    const char* file;
    int report;
    std::function<bool(const TempDir&, RecordingModel&, int)> write;
};

bool writeCsv(const TempDir& folder, RecordingModel& model, int generation)
{
    EFileCsv csv(&model);
    if (!csv.open(folder.file("values"), ";")) return false;
    csv.header("time,x");
    for (int i = 0; i < 200 * generation; ++i) {
        csv.addReal(i * 0.25, 17);
        csv.addInteger(generation);
        csv.newLine();
    }
    return csv.close();
}

bool writeDocument(const TempDir& folder, RecordingModel& model, int generation)
{
    XMLParser x;
    x.setMainModel(&model);
    x.createRootParent("doc");
    for (int i = 0; i < 100 * generation; ++i) {
        x.addNode("item");
        x.setAttribute("generation", std::to_string(generation));
        x.nodeParent();
    }
    return x.saveFile(folder.file("doc.xml"));
}

INTEG_table tableOf(RecordingModel& model, int generation)
{
    INTEG_table table(&model);
    std::vector<double> x;
    std::vector<double> v;
    for (int i = 0; i < 100 * generation; ++i) {
        x.push_back(i);
        v.push_back(i * generation + 0.5);
    }
    table.fillData("T", static_cast<int>(x.size()), x.data(), 0, nullptr, 0, nullptr, static_cast<int>(v.size()),
                   v.data());
    return table;
}

bool writeTable(const TempDir& folder, RecordingModel& model, int generation)
{
    return tableOf(model, generation).save(folder.file("table"));
}

bool writeMap(const TempDir& folder, RecordingModel& model, int generation)
{
    MAP map(&model);
    map.setVersionInfo("1.0", "r", "2026-01-01", "2026-01-02");
    for (int i = 0; i < 50 * generation; ++i) map.insertInteger("c" + std::to_string(i), "", generation);
    INTEG_table table = tableOf(model, generation);
    map.insertTable("", &table);
    return map.save(folder.file("map"));
}

bool writeRecord(const TempDir& /*folder*/, RecordingModel& model, int generation)
{
    MVC_modelDyn dyn(&model);
    usedInputFileRegistry().clear();
    for (int i = 0; i < 50 * generation; ++i)
        registerUsedInputFile("input" + std::to_string(i) + ".xml", "/inputs/generation" + std::to_string(generation));
    return dyn.recordUsedInputFiles();
}

const std::vector<WriterCase>& writerCases()
{
    static const std::vector<WriterCase> cases = {
        {"EFileCsv", "values.csv", 250, writeCsv},
        {"XMLParser saveFile", "doc.xml", 250, writeDocument},
        {"INTEG_table save", "table.xml", 250, writeTable},
        {"MAP save", "map.xml", 244, writeMap},
        {"used-input-files record", "usedInputFiles.xml", 250, writeRecord},
    };
    return cases;
}

std::string oneLine(std::string text)
{
    for (char& c : text) c = c == '\n' ? ' ' : c;
    return text;
}

// The write of the case in a child, on the medium; the child's findings.
std::string failedWriteInChild(const WriterCase& c, Medium medium, const TempDir& folder)
{
    const std::string target = folder.file(c.file);
    if (medium == Medium::fullTmpfs && !testsupport::mountPrivateTmpfs(folder.path(), 8 << 20))
        return "skip=no tmpfs can be mounted here\n";
    std::string old;
    if (medium == Medium::deviceFull) {
        if (::symlink("/dev/full", target.c_str()) != 0) return "setup=no link\n";
    } else {
        RecordingModel model(folder);
        if (!c.write(folder, model, 1)) return "setup=the first write failed\n";
        old = testsupport::readFile(target);
    }
    if (medium == Medium::fullTmpfs) testsupport::fillFileSystem(folder.file("filler"));
    if (medium == Medium::sizeLimit) testsupport::limitFileSize(old.size() / 2);

    std::ostringstream seen;
    {
        RecordingModel model(folder);
        bool result = true;
        std::string raised;
        try {
            result = c.write(folder, model, 2);
        } catch (const ERROR_INFO& error) {
            raised = error.msg();
            result = false;
        }
        seen << "result=" << result << "\n";
        // A report the writer's caller kept from the exception is still in the model's list.
        int reports = 0;
        std::string message = raised;
        for (const testsupport::t_validityResult& r : model.results) {
            if (r.code != c.report) continue;
            ++reports;
            message = r.message;
        }
        seen << "reported=" << (reports > 0 || !raised.empty()) << "\n";
        seen << "message=" << oneLine(message) << "\n";
    }
    seen << testsupport::keptFindings(medium, target, old, folder.path());
    return seen.str();
}

class FailedWrite : public testing::TestWithParam<std::tuple<std::size_t, Medium>> {};

TEST_P(FailedWrite, IsReportedWithTheReasonAndKeepsTheOldFile)
{
    const WriterCase& c = writerCases()[std::get<0>(GetParam())];
    const Medium medium = std::get<1>(GetParam());
    TempDir folder;
    const testsupport::ChildOutcome child =
        testsupport::runInChild([&] { return failedWriteInChild(c, medium, folder); });
    ASSERT_TRUE(child.exited) << "signal " << child.signal << "\n" << child.text;
    ASSERT_EQ(child.status, 0) << child.text;
    if (child.text.rfind("skip=", 0) == 0) GTEST_SKIP() << testsupport::childValue(child.text, "skip");
    const std::string& seen = child.text;
    ASSERT_EQ(testsupport::childValue(seen, "setup"), "<missing setup>") << seen;
    EXPECT_EQ(testsupport::childValue(seen, "result"), "0") << seen;
    EXPECT_EQ(testsupport::childValue(seen, "reported"), "1") << seen;
    const std::string message = testsupport::childValue(seen, "message");
    EXPECT_NE(message.find(c.file), std::string::npos) << message;
    const char* reason = medium == Medium::sizeLimit ? "File too large" : "No space left on device";
    EXPECT_NE(message.find(reason), std::string::npos) << message;
    EXPECT_EQ(testsupport::childValue(seen, "kept"), "1") << seen;
    std::vector<std::string> names = {c.file};
    if (medium == Medium::fullTmpfs) names.push_back("filler");
    std::sort(names.begin(), names.end());
    std::string entries;
    for (const std::string& name : names) entries += (entries.empty() ? "" : ",") + name;
    EXPECT_EQ(testsupport::childValue(seen, "entries"), entries) << "no temporary file is left\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FailedWrite,
                         testing::Combine(testing::Range<std::size_t>(0, writerCases().size()),
                                          testing::Values(Medium::deviceFull, Medium::fullTmpfs,
                                                          Medium::sizeLimit)),
                         [](const testing::TestParamInfo<FailedWrite::ParamType>& info) {
                             std::string name = writerCases()[std::get<0>(info.param)].what;
                             for (char& ch : name) ch = ch == ' ' || ch == '-' ? '_' : ch;
                             return name + "_" + mediumName(std::get<1>(info.param));
                         });

}  // namespace
