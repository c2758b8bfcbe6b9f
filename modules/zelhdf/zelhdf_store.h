#pragma once
// The store manager of the module: one HDF5 file written as a dump or read back. The layout is
// described in README.md beside this file; the compound types of its tables are made here.
//
// Writing buffers: the symbols until the first flush(true) (or the first period), when they are
// written in the byte order of their names (a name given twice is kept once); the rows of
// the open period until 1,024 are pending, flush(true), the next period or release; a failed
// write leaves its reason in lastError (with the system's reason when the file refused it).
// After a write to the file failed, every later writing call fails, nothing more reaches the
// file, and release answers false; the file is then incomplete (zelhdf_guard.h). Reading loads
// a whole period's values when its first row is read. One thread at a time; addSymbol is
// called under the runtime's mutex.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/ZH5_interface.h"
#include "zelhdf_guard.h"
#include "zelhdf_h5.h"
#include "zelhdf_objects.h"

namespace zelhdf {

// The format version this module writes; a store older than it is not read.
constexpr int formatVersion = 20300;

// The compound types of the tables, with the memory records they read and write.
struct StoredRow {
    std::int32_t status;
    const char* calculationId;
    double duration;
    double error;
    std::int32_t iterations;
    std::int32_t jacobians;
    std::int32_t ruvSeverity;
    std::int32_t ruvCode;
    std::int32_t ruvCategory;
    std::int32_t ruvSource;
    std::int32_t residues;
    const char* caseLabel;
    const char* pointLabel;
};
struct StoredSymbol {
    const char* name;
    const char* alias;
    const char* storageName;
    const char* deckIn;
    const char* deckOut;
    const char* station;
    const char* units;
    std::int32_t kind;
    std::int32_t storageIndex;
    std::int32_t category;
    std::int32_t enumTypeIndex;
    std::uint8_t isConstant;
    std::uint8_t editable;
    std::uint8_t stored;
    std::uint8_t traced;
};
struct StoredElement {
    const char* label;
    std::int32_t value;
};
Handle rowType();
Handle symbolType();
Handle elementType();

class Store final : public ZH5::ZH5_manager {
public:
    // Creates (or truncates) the file for writing, or opens it read-only.
    Store(const char* path, bool writing);

    const char* lastError() override { return m_error.c_str(); }
    void reserved1() override {}
    bool isOpen() override { return m_file.valid(); }
    void setPosition(std::int32_t* period, std::int32_t* row) override;
    bool beginCalculation(const ZH5::ZH5_calculationRecord* record) override;
    bool writeRow(const ZH5::ZH5_rowRecord* record) override;
    bool readPeriodHeader(ZH5::ZH5_periodHeader* header) override;
    bool readRow(ZH5::ZH5_rowRecord* record) override;
    bool commitEnumerations() override;
    bool checkLayout() override;
    void addEnumeration(ZH5::ZH5_enum* enumeration) override;
    bool enumerationOfType(std::int32_t* index, ZH5::ZH5_enum** enumeration) override;
    void reserved12() override {}
    void reserved13() override {}
    bool flush(bool* full) override;
    bool checkRow() override { return m_rowOk; }
    bool writeHeader(const ZH5::ZH5_headerRecord* header) override;
    bool readFileInformation(ZH5::ZH5_headerRecord* information) override;
    bool writeCounters(const std::int32_t* counters) override;
    void reserved19() override {}
    bool loadSymbols() override;
    bool loadEnumerations() override;
    void addSymbol(ZH5::ZH5_symbolInformation* symbol) override;
    void reserved23() override {}
    void setSymbolCount(std::int32_t* count) override;
    bool symbolInformation(std::int32_t* index, ZH5::ZH5_symbolInformation** symbol) override;
    std::int32_t symbolCount() override { return static_cast<std::int32_t>(m_symbols.size()); }
    std::int32_t enumerationTypeCount() override { return static_cast<std::int32_t>(m_enums.size()); }
    bool release() override;
    bool periodZeroHoldsRows() override;

private:
    ~Store();
    // lastError := the reason, followed by the system's when a write to the file failed.
    bool fail(const std::string& reason);
    bool requireFile(bool writing);
    // `done`, unless a write to the file has failed (the library's calls do not fail then).
    bool written(bool done);

    // --- writing (zelhdf_store.cpp) ---
    // The pending values of one symbol in the open period.
    struct Column {
        Symbol* symbol = nullptr;
        Handle dataset;
        std::vector<double> reals;
        std::vector<std::int32_t> integers;
        std::vector<std::uint8_t> flags;
        std::vector<std::string> texts;
    };
    struct PendingRow {
        ZH5::ZH5_rowRecord numbers{};
        std::string calculationId;
        std::string caseLabel;
        std::string pointLabel;
    };
    bool writeSymbolTable();
    bool writePending();
    bool closePeriod();
    void takeValue(Column& column);
    bool writeColumn(Column& column);

    // --- reading (zelhdf_storeRead.cpp) ---
    // The values of one period, loaded whole.
    struct PeriodValues {
        int period = -1;
        std::vector<double> times;
        std::vector<PendingRow> rows;
        std::vector<Column> columns;
    };
    bool loadPeriod(int period);
    bool loadColumn(hid_t group, Column& column, std::size_t rows);
    void fillCells(std::size_t row);
    std::string periodPath(int period) const;

    std::string m_path;
    bool m_writing;
    std::string m_error;
    // Declared before the file, which needs it until it is closed.
    WriteGuard m_guard;
    Handle m_file;
    std::int32_t m_period = 0;
    std::int32_t m_row = 0;
    std::vector<Symbol*> m_symbols;
    std::set<std::string> m_symbolNames;
    std::vector<Enumeration*> m_enums;
    std::set<std::int32_t> m_committedEnums;
    bool m_symbolsWritten = false;
    bool m_symbolsLoaded = false;
    bool m_enumsLoaded = false;

    int m_openPeriod = -1;
    Handle m_group;
    Handle m_timeSet;
    Handle m_rowSet;
    std::vector<Column> m_columns;
    std::vector<double> m_pendingTimes;
    std::vector<PendingRow> m_pendingRows;

    std::vector<std::string> m_information;
    std::string m_label;
    PeriodValues m_values;
    bool m_rowOk = false;
};

}  // namespace zelhdf
