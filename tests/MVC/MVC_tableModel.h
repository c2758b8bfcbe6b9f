#pragma once
// A model over one of the partition table fixtures for the tests of saved states, variable files
// and buffers (header only), with the helpers those tests share: the reports and log lines seen,
// the files of a folder, the bits of a real and Debian's Python on a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../deckfiles/TKI_deckFixtures.h"
#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "partition_table_model.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

namespace mvctest {

using testsupport::PartitionTableModel;
using testsupport::TempDir;

// The model of the table fixture `table` (library name L, partition the table's name) whose files
// go to the folder given; `beforeSolver` may change the model's counts before its solver reads the
// table.
struct TableModel {
    TableModel(const TempDir& folder, const char* table,
               const std::function<void(PartitionTableModel&)>& beforeSolver = nullptr)
        : model(testsupport::encryptedTable(table), 512)
    {
        model.partitionName = table;
        model.libraryName = "L";
        model.setMainModelPtr(&model);
        if (beforeSolver) beforeSolver(model);
        solver = model.getSolver();
        solver->buildSymbols();
        model.manager()->errors_setDestinationPath((folder.path() + "/").c_str());
        capturedScreen().clear();
    }
    // The value as the writers show it.
    std::string value(const std::string& name)
    {
        MVC_symbol_info* symbol = solver->findSymbol(name);
        if (symbol == nullptr) return "<none>";
        const TKI_value v = symbol->value();
        return v.type() == REAL ? formatRealShortest(v.realValue()) : v.inStringFormat(0, true, true);
    }
    // The codes and messages reported since the last call (messages without the catalogue's
    // trailing blank and line end).
    std::vector<std::pair<int, std::string>> reports()
    {
        std::vector<std::pair<int, std::string>> seen;
        for (const auto& r : model.results) {
            std::string text = r.message;
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            seen.emplace_back(r.code, text);
        }
        model.results.clear();
        return seen;
    }
    int reportCount(int code)
    {
        int n = 0;
        for (const auto& r : model.results) n += r.code == code ? 1 : 0;
        return n;
    }

    PartitionTableModel model;
    INTEG_solver* solver = nullptr;
};

// The fixture "states": X (unkR 0), Y (1, units m), A[1..3] (2..4), L.P.Q (5), C.V[1..2] (6, 7),
// R[1..7] (8..14), Z (15, units K), N (unkI 0), B (1), MODE (2), S (unkS 0), F (1).
struct StatesModel : TableModel {
    explicit StatesModel(const TempDir& folder) : TableModel(folder, "states") {}
    double& X() { return model.unkR[0]; }
    double& Y() { return model.unkR[1]; }
    double& R(int i) { return model.unkR[7 + i]; }
    std::string& S() { return model.unkS[0]; }
    std::string& F() { return model.unkS[1]; }
};

// The captured lines that begin with `prefix`.
inline std::vector<std::string> loggedLines(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : capturedScreenLines()) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// Runs a statement that may end in a fatal report (thrown by the model); true when it threw.
inline bool throwsFatal(const std::function<void()>& statement)
{
    try {
        statement();
    } catch (const ERROR_INFO&) {
        return true;
    }
    return false;
}

inline std::vector<std::string> filesIn(const TempDir& folder)
{
    return testsupport::entryNames(folder.path());
}

// The bytes of a real in memory order, as hexadecimal digits (Python's struct.pack('<d').hex()).
inline std::string hexOf(double value)
{
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    std::string text;
    const char* digits = "0123456789abcdef";
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Debian's Python on a script of the test with one argument.
inline testsupport::CommandResult runPython(const TempDir& folder, const std::string& script,
                                            const std::string& argument)
{
    testsupport::writeFile(folder.file("check.py"), script);
    return testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                   testsupport::shellQuote(folder.file("check.py")) + " " +
                                   testsupport::shellQuote(argument));
}

// The path the used-input-file record holds for a name ("" when none).
inline std::string registeredPath(const std::string& name)
{
    const auto entry = usedInputFileRegistry().find(name);
    return entry != usedInputFileRegistry().end() ? entry->second.path : std::string();
}

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs the body with the sections as the deck's cardpack and the folder as the current folder;
// afterwards the current folder is the earlier one and the cardpack is empty.
inline void withCardpack(const std::vector<deckfixtures::Section>& sections, const TempDir& folder,
                         const std::function<void()>& body)
{
    TKI_deckFileStore::clear();
    std::string errors;
    const bool loaded = loadCardpack(true, deckfixtures::containerText(deckfixtures::cardpackText(sections)),
                                     deckfixtures::containerKey(), "", errors);
    EXPECT_TRUE(loaded) << errors;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    if (loaded) body();
    std::filesystem::current_path(previous);
    TKI_deckFileStore::clear();
}

}  // namespace mvctest
