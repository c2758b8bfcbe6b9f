// The .ppr store reading a generated file of about 1 GB (version 152, one period of rows of
// 1,000 unkR reals with their stamps) through open and readAllPeriods, beside a plain fread of
// the same row records in this binary; bytes processed are the file's. And the value-history
// view's memory: 1,000 REAL variables recorded at 100,000 points, reported as the counter
// bytes_per_value (heap growth over the values held, as glibc's allocator counts it), with the
// histories growing as the reader leaves them and with room reserved first.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbol_info.h"
#include "reports/MVC_postProcessPpr.h"
#include "reports/RPT_pprView.h"

namespace {

// Writes one large file in the temporary folder, times two ways of reading it and, apart from
// that, measures the heap a view takes for its histories. The file is made on first use, before a
// timed loop starts, shared by both reading benchmarks and removed at program exit. Its row size,
// row count and first row offset tell the plain reader what to fetch, while the store is given
// only the path. The memory benchmark uses no file: it changes a model's values and updates the
// view once per point.
const int kColumns = 1000;
const std::int64_t kTargetBytes = 1000LL * 1000 * 1000;

struct Fixture {
    std::string path;
    std::int64_t firstRow = 0;
    std::int32_t rowSize = 0;
    std::int32_t rows = 0;

    Fixture()
    {
        // The process id keeps two runs at the same time from writing, or removing, the same file.
        path = (std::filesystem::temp_directory_path() /
                ("zelint-bench-ppr-" + std::to_string(static_cast<long>(getpid())) + ".ppr"))
                   .string();
        write();
    }
    ~Fixture() { std::filesystem::remove(path); }

    // Appends the bytes as they lie in memory, so the argument's type sets the width in the file:
    // 0.0 adds 8 bytes, an int32_t 4. No padding comes between fields.
    template <typename T>
    static void put(std::vector<char>& out, T value)
    {
        const char* bytes = reinterpret_cast<const char*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    }

    void write()
    {
        // One zero byte comes first, so the texts start at offset 1: unkR lies at 1, bench at 6
        // and V0 at 12.
        std::vector<char> pool(1, '\0');
        auto text = [&pool](const std::string& value) {
            const auto offset = static_cast<std::int32_t>(pool.size());
            pool.insert(pool.end(), value.begin(), value.end());
            pool.push_back('\0');
            return offset;
        };
        const std::int32_t storage = text("unkR");
        const std::int32_t label = text("bench");
        std::vector<std::int32_t> names;
        for (int k = 0; k < kColumns; ++k) names.push_back(text("V" + std::to_string(k)));
        // Offsets are worked out ahead because the header, written first, holds them. Its 25 ints
        // take 100 bytes and the pool 4,902, which puts the variables at 5,002, the enumerations
        // at 61,002 and the first period at 61,006.
        const std::int32_t headerBytes = 100;
        const std::int32_t poolOffset = headerBytes;
        const std::int32_t variableOffset = poolOffset + static_cast<std::int32_t>(pool.size());
        const std::int32_t enumerationOffset = variableOffset + kColumns * 56;
        const std::int32_t firstPeriod = enumerationOffset + 4;
        // An int, a double, 1,000 reals and the 48-byte stamp make 8,060 bytes; the division
        // rounds down to 124,069 rows. A change to the row written below must change this sum too.
        rowSize = 4 + 8 + 8 * kColumns + 48;
        rows = static_cast<std::int32_t>(kTargetBytes / rowSize);
        // The period record before the rows is four ints, three doubles and the label: 16 + 24 + 4
        // = 44 bytes.
        firstRow = firstPeriod + 44;

        std::vector<char> head;
        for (std::int32_t value : {152, 0, 0, 0, 0, 0, 0, 0, firstPeriod, kColumns, variableOffset, 0, 0,
                                   enumerationOffset, static_cast<std::int32_t>(pool.size()), poolOffset, rowSize,
                                   kColumns, 0, 0, 0, 0, 0, 0, 0})
            put(head, value);
        head.insert(head.end(), pool.begin(), pool.end());
        for (int k = 0; k < kColumns; ++k) {
            // Fourteen ints make up the 56 bytes per variable counted in enumerationOffset.
            for (std::int32_t value : {names[static_cast<std::size_t>(k)], storage, 0, k, 1, 4, -1, 1, 0, 0, 0, 0, 0, 0})
                put(head, value);
        }
        put(head, std::int32_t(0));
        for (std::int32_t value : {0, rows, 0, 0}) put(head, value);
        for (double value : {0.0, static_cast<double>(rows), 1.0}) put(head, value);
        put(head, label);

        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(head.data(), 1, head.size(), file);
        std::vector<char> row;
        for (std::int32_t r = 0; r < rows; ++r) {
            row.clear();
            put(row, std::int32_t(4));
            put(row, static_cast<double>(r));
            for (int k = 0; k < kColumns; ++k) put(row, static_cast<double>(r) + k * 1e-3);
            // The stamp: calculation id, duration, error, then seven counts and codes.
            put(row, label);
            put(row, 0.0);
            put(row, 0.0);
            for (int k = 0; k < 7; ++k) put(row, std::int32_t(0));
            std::fwrite(row.data(), 1, row.size(), file);
        }
        std::fclose(file);
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// Prints nothing, so messages sent to the store's output function cost no console work in the
// timed loop.
bool quiet(const char*, bool) { return true; }

// What the allocator has handed out: from its arenas and as blocks of their own.
std::size_t heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    // Blocks that glibc maps on their own count only in hblkhd. A history of 100,000 doubles takes
    // 800,000 bytes and can fall in either part, so both are added.
    return info.uordblks + info.hblkhd;
}

void BM_PprStoreReadsAllPeriods(benchmark::State& state)
{
    Fixture& f = fixture();
    std::int64_t stamps = 0;
    for (auto _ : state) {
        MVC_postProcessPpr store("bench");
        store.outputSetFunction(&quiet);
        if (!store.open(f.path)) {
            state.SkipWithError("the fixture does not open");
            return;
        }
        benchmark::DoNotOptimize(store.readAllPeriods());
        stamps = static_cast<std::int64_t>(store.stamps().size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(f.path)));
    state.counters["rows"] = static_cast<double>(stamps);
}

void BM_PlainFreadOfTheSameRows(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<char> row(static_cast<std::size_t>(f.rowSize));
    for (auto _ : state) {
        std::FILE* file = std::fopen(f.path.c_str(), "rb");
        std::vector<char> head(static_cast<std::size_t>(f.firstRow));
        std::size_t read = std::fread(head.data(), 1, head.size(), file);
        // One call per row into a reused buffer, with nothing decoded or kept.
        for (std::int32_t r = 0; r < f.rows; ++r) read += std::fread(row.data(), 1, row.size(), file);
        benchmark::DoNotOptimize(read);
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(f.path)));
}

// A model of REAL variables V0 ... V<n-1>, its own.
class WideModel : public MVC_model {
public:
    explicit WideModel(int columns) : values(static_cast<std::size_t>(columns), 0.0)
    {
        for (int k = 0; k < columns; ++k) {
            const std::string name = "V" + std::to_string(k);
            // Each symbol is given the address of its element, so values has its full size before
            // this loop and must not be resized afterwards.
            symbolMap.emplace(name, new MVC_symbol_info(name, nullptr, "", 1, 4, &values[static_cast<std::size_t>(k)],
                                                        "unkR", k, 0.0, 0.0, true, nullptr, -1));
        }
        buildSymbols();
    }
    std::vector<double> values;
};

void BM_ValueHistoryMemory(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const bool reserved = state.range(1) != 0;
    double perValue = 0.0;
    for (auto _ : state) {
        WideModel model(kColumns);
        // Taken once the model is built, so that only the view and its histories count as growth.
        const std::size_t before = heapBytes();
        auto* view = new RPT_pprView(&model, "*");
        if (reserved) view->reserveHistory(points);
        for (int p = 0; p < points; ++p) {
            for (std::size_t k = 0; k < model.values.size(); ++k) model.values[k] = p + k * 1e-3;
            view->update(static_cast<double>(p), nullptr);
        }
        // Read while the view is still alive; spare capacity in its histories counts too, which is
        // where reserving can make a difference.
        const std::size_t after = heapBytes();
        // The 1,000 variables and the three entries every view holds.
        const double values = static_cast<double>(points) * (kColumns + 3);
        // 100,000 points of 1,003 entries are 100,300,000 values; a growth of 802,400,000 bytes
        // would give 8.0, the size of a bare double.
        perValue = static_cast<double>(after - before) / values;
        model.deleteView("ppr");
    }
    state.counters["bytes_per_value"] = perValue;
    state.counters["values"] = static_cast<double>(points) * (kColumns + 3);
}

}  // namespace

BENCHMARK(BM_PprStoreReadsAllPeriods)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainFreadOfTheSameRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ValueHistoryMemory)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
