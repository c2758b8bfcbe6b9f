// A table report of 10,000 rows of 1,000 REAL variables (and TIME) written as CSV, XML and HTML
// through the report view, beside the same numbers written by a plain buffered fprintf loop and
// by libxml2's xmlTextWriter. Counters: the write system calls of the process during the run
// (/proc/self/io "syscw") and the bytes written ("wchar"). The report views flush the file at
// every line break (an HTML cell is a line), so the file on disk is complete while a run goes on;
// the counters show what that costs. Every file is a symbolic link to /dev/null inside a folder
// whose name gives the report its format, so nothing lands on the disk.
#include <benchmark/benchmark.h>
#include <libxml/xmlwriter.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_variables.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "reports/RPT_table.h"
#include "solver/INTEG_solver.h"

namespace {

const int kRows = 10000;
const int kColumns = 1000;

// The process's write counters of /proc/self/io.
struct IoCounters {
    long long calls = 0;
    long long bytes = 0;
};

IoCounters ioCounters()
{
    IoCounters counters;
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "syscw:") counters.calls = value;
        else if (key == "wchar:") counters.bytes = value;
    }
    return counters;
}

void report(benchmark::State& state, const IoCounters& before)
{
    const IoCounters after = ioCounters();
    state.counters["writes"] = benchmark::Counter(static_cast<double>(after.calls - before.calls),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(after.bytes - before.bytes),
                                                 benchmark::Counter::kAvgIterations);
}

// A folder <stem>.<format>/ holding "out.rpt", a link to /dev/null; the report is given
// <folder>/out, which it completes with ".rpt".
std::filesystem::path sinkFolder(const std::string& format)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zelint-bench-reports-" + std::to_string(getpid()) + "." + format);
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "out.rpt");
    std::filesystem::create_symlink("/dev/null", folder / "out.rpt");
    return folder;
}

class WideModel : public INTEG_simula {
public:
    WideModel() : values(kColumns, 0.0)
    {
        m_debugLevel = 0;
        INTEG_solver* solver = getSolver();
        for (int i = 0; i < kColumns; ++i) addBenchVariable(*solver, i, 8, &values[static_cast<std::size_t>(i)]);
        solver->buildSymbols();
    }
    void setRow(int row)
    {
        for (int i = 0; i < kColumns; ++i) values[static_cast<std::size_t>(i)] = row + i * 1.000001e-3;
    }
    std::vector<double> values;
};

WideModel& wideModel()
{
    static WideModel model;
    return model;
}

void ReportView(benchmark::State& state, const std::string& format)
{
    WideModel& model = wideModel();
    INTEG_solver* solver = model.getSolver();
    const std::filesystem::path folder = sinkFolder(format);
    const std::string path = (folder / "out").string();
    INTEG_calculation_stamp stamp;
    stamp.kind = "transient";
    const IoCounters before = ioCounters();
    for (auto _ : state) {
        auto* table = new RPT_table(solver, path.c_str(), "*", false, -1, false, true, ";", false, false);
        for (int row = 0; row < kRows; ++row) {
            model.setRow(row);
            table->update(row * 0.1, &stamp);
        }
        solver->deleteView(path);
    }
    report(state, before);
    std::filesystem::remove_all(folder);
}

void BM_ReportCsv(benchmark::State& state) { ReportView(state, "csv"); }
void BM_ReportXml(benchmark::State& state) { ReportView(state, "xml"); }
void BM_ReportHtml(benchmark::State& state) { ReportView(state, "htm"); }

// The same numbers by stdio with its own buffer: the floor of a CSV writer.
void BM_PlainFprintf(benchmark::State& state)
{
    WideModel& model = wideModel();
    const IoCounters before = ioCounters();
    for (auto _ : state) {
        std::FILE* file = std::fopen("/dev/null", "w");
        std::fprintf(file, "TIME");
        for (int i = 0; i < kColumns; ++i) std::fprintf(file, ";%s", benchVariableName(i).c_str());
        for (int row = 0; row < kRows; ++row) {
            model.setRow(row);
            std::fprintf(file, "\n%.9g", row * 0.1);
            for (double value : model.values) std::fprintf(file, ";%.9g", value);
        }
        std::fclose(file);
    }
    report(state, before);
}

// The XML form of the report through libxml2's writer (attributes escaped by libxml2).
void BM_LibxmlTextWriter(benchmark::State& state)
{
    WideModel& model = wideModel();
    const IoCounters before = ioCounters();
    char number[32];
    for (auto _ : state) {
        xmlTextWriterPtr writer = xmlNewTextWriterFilename("/dev/null", 0);
        xmlTextWriterStartDocument(writer, "1.0", "UTF-8", "no");
        xmlTextWriterStartElement(writer, BAD_CAST "reportTable");
        xmlTextWriterWriteAttribute(writer, BAD_CAST "version", BAD_CAST "1.0");
        xmlTextWriterStartElement(writer, BAD_CAST "header");
        for (int i = 0; i <= kColumns; ++i) {
            xmlTextWriterStartElement(writer, BAD_CAST "fieldName");
            const std::string name = i == 0 ? "TIME" : benchVariableName(i - 1);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST name.c_str());
            xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "id", "%d", i + 1);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "type", BAD_CAST "REAL");
            xmlTextWriterEndElement(writer);
        }
        xmlTextWriterEndElement(writer);
        for (int row = 0; row < kRows; ++row) {
            model.setRow(row);
            xmlTextWriterStartElement(writer, BAD_CAST "timeStamp");
            xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "group", "%d", row + 1);
            std::snprintf(number, sizeof number, "%.9g", row * 0.1);
            xmlTextWriterWriteAttribute(writer, BAD_CAST "time", BAD_CAST number);
            for (int i = 0; i <= kColumns; ++i) {
                xmlTextWriterStartElement(writer, BAD_CAST "var");
                xmlTextWriterWriteFormatAttribute(writer, BAD_CAST "id", "%d", i + 1);
                std::snprintf(number, sizeof number, "%.9g",
                              i == 0 ? row * 0.1 : model.values[static_cast<std::size_t>(i - 1)]);
                xmlTextWriterWriteAttribute(writer, BAD_CAST "v", BAD_CAST number);
                xmlTextWriterEndElement(writer);
            }
            xmlTextWriterEndElement(writer);
        }
        xmlTextWriterEndDocument(writer);
        xmlFreeTextWriter(writer);
    }
    report(state, before);
}

}  // namespace

BENCHMARK(BM_ReportCsv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportXml)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportHtml)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainFprintf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibxmlTextWriter)->Unit(benchmark::kMillisecond)->Iterations(1);
