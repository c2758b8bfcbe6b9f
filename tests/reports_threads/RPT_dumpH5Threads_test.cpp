// The symbol tasks of the HDF5 dump view in eight worker threads of the store module, over 2,000
// symbols of the report fixture: the symbol table and the enumeration types of the file as h5py
// reads them. The ThreadSanitizer build (scripts/build tsan) runs this test alone.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "../reports/report_model.h"
#include "MVC/MVC_symbol_info.h"
#include "h5_store.h"
#include "reports/RPT_dumpH5.h"
#include "test_support.h"

using reporttest::ReportModel;
using reporttest::runPython;
using testsupport::TempDir;

namespace {

// The reals V0000 to V1699 and the enumerations E0000 to E0299 make up the two thousand; the
// fixture's own symbols come on top.
const int kReals = 1700;
const int kEnums = 300;
// Taken in turn by i % 3, so a hundred symbols share each type, while the file must list each set
// of labels once.
const char* const kEnumTypes[] = {"t_tolTypes", "t_docuMode", "t_simErrorSeverity"};

std::string numbered(const char* prefix, int i)
{
    std::ostringstream name;
    name << prefix;
    // The width holds for the next output alone, so it pads the number: 123 with prefix V becomes
    // V0123.
    name.width(4);
    name.fill('0');
    name << i;
    return name.str();
}

}  // namespace

TEST(DumpThreads, TwoThousandSymbolsInEightThreads)
{
    // Declared first and so destroyed last: the thread count stays set until the view and the
    // store module are gone.
    TestEnvironmentGuard environment({"ZELINT_HDF5_THREADS"});
    environment.set("ZELINT_HDF5_THREADS", "8");
    h5test::StoreModule module;
    TempDir folder;
    ReportModel model;
    INTEG_solver& solver = model.solver();
    // Sized before the loops because addSymbol is given the address of an element; growing a
    // vector later could move its elements and leave those addresses dangling.
    std::vector<double> reals(kReals);
    std::vector<int> codes(kEnums);
    for (int i = 0; i < kReals; ++i) {
        reals[static_cast<std::size_t>(i)] = 0.5 + i;
        solver.addSymbol(numbered("V", i).c_str(), "REAL", "", &reals[static_cast<std::size_t>(i)], 4);
    }
    for (int i = 0; i < kEnums; ++i) {
        codes[static_cast<std::size_t>(i)] = 1 + i % 2;
        solver.addSymbol(numbered("E", i).c_str(), kEnumTypes[i % 3], "", &codes[static_cast<std::size_t>(i)], 4);
    }
    const std::string path = folder.file("threads.h5");
    int stored = 0;
    {
        // The inner block ends the view's life before Python opens the file, so the count has to
        // be taken while the view still exists.
        RPT_dumpH5 view(&solver, path.c_str(), nullptr, false, true);
        stored = view.storedVariableCount();
    }
    EXPECT_TRUE(model.results.empty());

    // Each symbol with its enumeration's labels (or "-"); then every enumeration type stored.
    const testsupport::CommandResult listed = runPython(R"(
import sys, h5py
f = h5py.File(sys.argv[1], 'r')
enums = {int(k): ' '.join(e['label'].decode() for e in f['enums'][k]) for k in f['enums']}
print('types', len(enums), sorted(enums) == list(range(len(enums))), len(set(enums.values())) == len(enums))
for r in f['symbols']:
    print(r['name'].decode(), enums[r['enum_index']] if r['enum_index'] >= 0 else '-')
print('values', repr(float(f['periods/0/V0123'][0])), 'E0001', int(f['periods/0/E0001'][0]))
)",
                                                       {path});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    std::istringstream lines(listed.output);
    std::string line;
    std::getline(lines, line);
    // The number of types is left open: the search from position 6 skips "types " and finds the
    // blank behind the number, and only the two checks after it are compared.
    EXPECT_EQ(line.substr(line.find(' ', 6)), " True True") << line;
    std::map<std::string, std::string> symbols;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        symbols[line.substr(0, blank)] = line.substr(blank + 1);
    }
    // The closing "values" line is in the map too, hence the 1 taken off. A name stored twice
    // would collapse into one key and leave the sum too small. The size is read before the []
    // lookups below, which would add a missing key.
    EXPECT_EQ(static_cast<int>(symbols.size()) - 1, stored);
    EXPECT_EQ(symbols["values"], "123.5 E0001 2");
    for (int i = 0; i < kReals; ++i) EXPECT_EQ(symbols.count(numbered("V", i)), 1u) << i;
    for (int i = 0; i < kEnums; ++i) {
        const std::string name = numbered("E", i);
        ASSERT_EQ(symbols.count(name), 1u) << name;
        MVC_symbol_info* type = solver.findSymbol(name)->enumTypeEntry();
        std::string labels;
        for (int k = 1; k <= type->enumElementCount(); ++k) labels += (k > 1 ? " " : "") + type->enumElementNameAt(k);
        EXPECT_EQ(symbols[name], labels) << name;
    }
    for (const std::string& excluded : builtInDumpExclusions()) EXPECT_EQ(symbols.count(excluded), 0u) << excluded;
    for (const auto& symbol : symbols) {
        EXPECT_NE(symbol.first.rfind('#', 0), 0u) << symbol.first;
        EXPECT_NE(symbol.first, "t_mode");
    }
    EXPECT_EQ(symbols["mode"], "OFF ON");
    EXPECT_EQ(symbols.count("x"), 1u);
}
