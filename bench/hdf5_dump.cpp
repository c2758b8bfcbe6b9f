// Rows dumped into an HDF5 store by the dump view (through the store module, which buffers the
// rows of a period and appends them in blocks), for 100 and 1,000 REAL variables, beside the
// same rows appended one by one to chunked datasets by the HDF5 C API directly. Each iteration
// writes 1,000 rows; items are rows. When a benchmark ends, h5stat's summary of its file is
// printed on the error stream. The store module is copied beside this program, where the loader
// looks for it.
#include <benchmark/benchmark.h>
#include <hdf5.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_variables.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "reports/RPT_dumpH5.h"
#include "solver/INTEG_solver.h"

namespace {

const int kRowsPerIteration = 1000;

// The solver is given the address of each element of values, so the vector must not be resized
// after construction. setRow therefore overwrites the elements in place.
class WideModel : public INTEG_simula {
public:
    explicit WideModel(int columns) : values(static_cast<std::size_t>(columns), 0.0)
    {
        m_debugLevel = 0;
        INTEG_solver* solver = getSolver();
        for (int i = 0; i < columns; ++i) addBenchVariable(*solver, i, 8, &values[static_cast<std::size_t>(i)]);
        // The symbols are built once, after the last variable has been added.
        solver->buildSymbols();
    }
    void setRow(long row)
    {
        // Every column changes on every row and no two columns of a row are equal. Row 5, column 2
        // gives 5.002000002; even column 999 adds less than 1, so it stays below the next row's
        // first value.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(row) + static_cast<double>(i) * 1.000001e-3;
    }
    std::vector<double> values;
};

// The kind and column count keep the benchmarks' files apart, and the process id keeps concurrent
// runs apart.
std::string benchFile(const char* kind, int columns)
{
    return (std::filesystem::temp_directory_path() /
            ("zelint-bench-" + std::string(kind) + "-" + std::to_string(columns) + "-" + std::to_string(getpid()) + ".h5"))
        .string();
}

// Call this only after the file has been closed, or the size may miss data not yet written. The
// output of h5stat is redirected to the error stream so that it does not mix with the benchmark
// results on standard output.
void printSize(const std::string& path)
{
    std::fprintf(stderr, "%s: %ju bytes\n", path.c_str(), static_cast<std::uintmax_t>(std::filesystem::file_size(path)));
    const std::string command = "h5stat -S " + path + " 1>&2";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "(h5stat not available)\n");
}

void BM_DumpView(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    WideModel model(columns);
    INTEG_solver* solver = model.getSolver();
    const std::string path = benchFile("dump", columns);
    auto view = std::make_unique<RPT_dumpH5>(solver, path.c_str(), "*", false, false);
    // Returning before the loop is allowed once the skip is reported; the view and the model are
    // released by their scopes.
    if (!view->hasStore()) {
        state.SkipWithError("the store module did not open the file");
        return;
    }
    INTEG_calculation_stamp stamp;
    stamp.kind = "transient";
    stamp.result.m_status = 2;
    // The period is opened once, before the first update. Its 0.1 matches the spacing of the row
    // times below, and reaching 1e9 at that spacing would take 10^10 rows.
    view->beginPeriod(&stamp, 0.0, 1e9, 0.1, "bench");
    stamp.result.m_status = 4;
    long row = 0;
    for (auto _ : state) {
        // row is not reset between iterations, so the times keep rising through the whole run.
        for (int k = 0; k < kRowsPerIteration; ++k, ++row) {
            model.setRow(row);
            view->update(static_cast<double>(row) * 0.1, &stamp);
        }
    }
    // The view is destroyed before the file is measured, since the store buffers rows and the size
    // would otherwise not cover them all. This happens after the timed loop.
    view.reset();
    state.SetItemsProcessed(state.iterations() * kRowsPerIteration);
    printSize(path);
    std::filesystem::remove(path);
}

// A chunked, growing dataset of doubles.
hid_t growingDataset(hid_t file, const std::string& name)
{
    // The dataset starts empty with no upper limit, which HDF5 allows only with a chunked layout.
    // A chunk of 1024 doubles takes 8 KiB.
    const hsize_t size = 0;
    const hsize_t limit = H5S_UNLIMITED;
    const hsize_t chunk = 1024;
    const hid_t space = H5Screate_simple(1, &size, &limit);
    const hid_t properties = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(properties, 1, &chunk);
    const hid_t set = H5Dcreate2(file, name.c_str(), H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, properties, H5P_DEFAULT);
    H5Pclose(properties);
    H5Sclose(space);
    // The caller owns the returned identifier and must close it; the property list and dataspace
    // are no longer needed once the dataset exists.
    return set;
}

void appendValue(hid_t set, hsize_t row, double value)
{
    const hsize_t size = row + 1;
    const hsize_t one = 1;
    // The extent must grow before the file space is fetched, because a dataspace obtained earlier
    // keeps the old size. For row 5 the dataset grows to 6 elements and the selection is the
    // single element at offset 5.
    H5Dset_extent(set, &size);
    const hid_t fileSpace = H5Dget_space(set);
    const hid_t memorySpace = H5Screate_simple(1, &one, nullptr);
    H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, &row, nullptr, &one, nullptr);
    H5Dwrite(set, H5T_NATIVE_DOUBLE, memorySpace, fileSpace, H5P_DEFAULT, &value);
    H5Sclose(memorySpace);
    H5Sclose(fileSpace);
}

void BM_DirectAppend(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    WideModel model(columns);
    const std::string path = benchFile("direct", columns);
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    std::vector<hid_t> sets;
    // The time dataset comes first, so column i is written to sets[i + 1]. With 100 columns a row
    // takes 101 separate appends.
    sets.push_back(growingDataset(file, "time"));
    for (int i = 0; i < columns; ++i) sets.push_back(growingDataset(file, benchVariableName(i)));
    hsize_t row = 0;
    for (auto _ : state) {
        for (int k = 0; k < kRowsPerIteration; ++k, ++row) {
            model.setRow(static_cast<long>(row));
            appendValue(sets[0], row, static_cast<double>(row) * 0.1);
            for (std::size_t i = 0; i < model.values.size(); ++i) appendValue(sets[i + 1], row, model.values[i]);
        }
    }
    // The datasets are closed before the file, because HDF5 delays the real close of a file while
    // objects in it are open, and printSize needs the finished file.
    for (hid_t set : sets) H5Dclose(set);
    H5Fclose(file);
    state.SetItemsProcessed(state.iterations() * kRowsPerIteration);
    printSize(path);
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_DumpView)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectAppend)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
