// The store manager: the reading side.
#include <exception>

#include "zelhdf_store.h"

namespace zelhdf {

namespace {

// readFileInformation picks these texts by position, so the order is tied to the fields it fills:
// entry 0 goes to dateTime, entry 5 to programVersion, entry 9 to userName. A name inserted in the
// middle shifts the later fields.
const char* const kRootTexts[] = {"date", "library", "component", "experiment", "partition",
                                  "program_version", "libs_version", "platform", "os", "user"};
const std::size_t kRootTextCount = sizeof(kRootTexts) / sizeof(kRootTexts[0]);

// Relies on ZH5_REAL being the lowest kind and ZH5_FILEPATH the highest, both included.
// loadSymbols enables a cell only for kinds that pass, and a symbol without a cell is passed over
// when values are loaded.
bool validKind(std::int32_t kind)
{
    return kind >= ZH5::ZH5_REAL && kind <= ZH5::ZH5_FILEPATH;
}

// HDF5 can hand back a null pointer for a variable-length text, and building a std::string from
// null is undefined, so null becomes the empty text.
std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

// Reads a whole compound table of `Record`s; the texts are copied by `take` before the
// library's copies are freed.
template <typename Record, typename Take>
bool readTable(hid_t dataset, hid_t type, Take take)
{
    hsize_t rows = 0;
    if (!rowCount(dataset, rows)) return false;
    std::vector<Record> records(rows);
    if (rows > 0 && !readAllRows(dataset, type, records.data())) return false;
    bool ok = true;
    // An exception leaving this function would skip reclaimTexts and leak the texts HDF5 allocated
    // for the rows, so it is turned into false. Rows before the failing one have been taken by
    // then.
    try {
        for (const Record& record : records) take(record);
    } catch (const std::exception&) {
        ok = false;
    }
    reclaimTexts(type, rows, records.data());
    return ok;
}

}  // namespace

bool Store::checkLayout()
{
    if (!requireFile(false)) return false;
    int version = 0;
    if (!readIntAttribute(m_file.get(), "format_version", version))
        return fail("The file " + m_path + " is no result store (it has no format_version)");
    // Only older versions are refused: 20299 fails, while 20300 and a newer 20400 pass.
    if (version < formatVersion)
        return fail("The result store " + m_path + " has the format version " + std::to_string(version) +
                    ", older than " + std::to_string(formatVersion));
    if (!linkExists(m_file.get(), "symbols") || !linkExists(m_file.get(), "periods"))
        return fail("The result store " + m_path + " has no symbols or no periods");
    return true;
}

bool Store::readFileInformation(ZH5::ZH5_headerRecord* information)
{
    if (!requireFile(false)) return false;
    if (information == nullptr) return fail("No record given for the file information");
    const hid_t root = m_file.get();
    int version = 0;
    if (!readIntAttribute(root, "format_version", version))
        return fail("The file " + m_path + " is no result store (it has no format_version)");
    // The record gets pointers into m_information, so its texts hold only until the next call of
    // this method. The vector gets its full size before the first c_str is taken, so the strings
    // do not move afterwards.
    m_information.assign(kRootTextCount, std::string());
    for (std::size_t i = 0; i < kRootTextCount; ++i) readTextAttribute(root, kRootTexts[i], m_information[i]);
    // Periods are counted from 0 up to the first missing number, so a file holding 0, 1 and 3
    // gives 2. The parent link is tested first because HDF5's link query fails when a group on the
    // way is absent.
    int periods = 0;
    while (linkExists(root, "periods") && linkExists(root, periodPath(periods))) ++periods;
    information->dateTime = m_information[0].c_str();
    information->libraryName = m_information[1].c_str();
    information->componentName = m_information[2].c_str();
    information->experimentName = m_information[3].c_str();
    information->partitionName = m_information[4].c_str();
    information->periodCount = periods;
    information->formatVersion = version;
    information->programVersion = m_information[5].c_str();
    information->libsVersion = m_information[6].c_str();
    information->platform = m_information[7].c_str();
    information->operatingSystem = m_information[8].c_str();
    information->userName = m_information[9].c_str();
    return true;
}

bool Store::loadSymbols()
{
    if (!requireFile(false)) return false;
    // A second load would append the symbols again; their place in m_symbols, which is the table's
    // row order, is the index symbolInformation answers to.
    if (m_symbolsLoaded) return true;
    Handle set(H5Dopen2(m_file.get(), "symbols", H5P_DEFAULT));
    Handle type = symbolType();
    if (!set.valid() || !type.valid()) return fail("The result store " + m_path + " has no readable symbols");
    const bool ok = readTable<StoredSymbol>(set.get(), type.get(), [&](const StoredSymbol& row) {
        auto* symbol = new Symbol(row.kind, nullptr);
        m_symbols.push_back(symbol);
        symbol->setName(row.name);
        symbol->setAlias(row.alias);
        symbol->setStorageName(row.storageName);
        symbol->setDeckIn(row.deckIn);
        symbol->setDeckOut(row.deckOut);
        symbol->setStation(row.station);
        symbol->setUnits(row.units);
        symbol->setStorageIndex(row.storageIndex);
        symbol->setCategory(row.category);
        symbol->setEnumTypeIndex(row.enumTypeIndex);
        symbol->setIsConstant(row.isConstant != 0);
        symbol->setEditable(row.editable != 0);
        symbol->setStored(row.stored != 0);
        symbol->setTraced(row.traced != 0);
        if (validKind(row.kind)) symbol->enableCell();
    });
    if (!ok) return fail("The symbols of " + m_path + " cannot be read");
    m_symbolsLoaded = true;
    return true;
}

bool Store::loadEnumerations()
{
    if (!requireFile(false)) return false;
    if (m_enumsLoaded) return true;
    m_enumsLoaded = true;
    if (!linkExists(m_file.get(), "enums")) return true;
    Handle type = elementType();
    if (!type.valid()) return fail("Unable to describe the enumerations");
    // The datasets are numbered from 0 without gaps, and the first missing number ends the loop:
    // with /enums/0 and /enums/1 it stops at index 2.
    for (std::int32_t index = 0;; ++index) {
        const std::string name = "/enums/" + std::to_string(index);
        if (!linkExists(m_file.get(), name)) break;
        Handle set(H5Dopen2(m_file.get(), name.c_str(), H5P_DEFAULT));
        auto* enumeration = new Enumeration();
        m_enums.push_back(enumeration);
        enumeration->setIndex(&index);
        const bool ok = set.valid() && readTable<StoredElement>(set.get(), type.get(), [&](const StoredElement& e) {
            std::int32_t value = e.value;
            enumeration->addElement(e.label, &value);
        });
        if (!ok) return fail("The enumeration type " + name + " cannot be read");
    }
    return true;
}

bool Store::symbolInformation(std::int32_t* index, ZH5::ZH5_symbolInformation** symbol)
{
    // Cleared first, so a failed call leaves null instead of an old pointer. On success the caller
    // gets the store's own object, not a copy.
    if (symbol != nullptr) *symbol = nullptr;
    if (index == nullptr || symbol == nullptr || *index < 0 ||
        static_cast<std::size_t>(*index) >= m_symbols.size())
        return fail("No symbol of that index");
    *symbol = m_symbols[static_cast<std::size_t>(*index)];
    return true;
}

bool Store::enumerationOfType(std::int32_t* index, ZH5::ZH5_enum** enumeration)
{
    if (enumeration != nullptr) *enumeration = nullptr;
    if (index == nullptr || enumeration == nullptr) return false;
    // The match is on the number the enumeration carries, not on its place in m_enums.
    for (Enumeration* candidate : m_enums) {
        if (candidate->index() == *index) {
            *enumeration = candidate;
            return true;
        }
    }
    return fail("No enumeration type " + std::to_string(*index));
}

// Describes the period in m_period, so the position has to be set first. The values are gathered
// in locals, and the header is written only when all of them have been read.
bool Store::readPeriodHeader(ZH5::ZH5_periodHeader* header)
{
    if (!requireFile(false)) return false;
    if (header == nullptr) return fail("No record given for the period header");
    const std::string path = periodPath(m_period);
    if (m_period < 0 || !linkExists(m_file.get(), "periods") || !linkExists(m_file.get(), path))
        return fail("The result store has no period " + std::to_string(m_period));
    Handle group(H5Gopen2(m_file.get(), path.c_str(), H5P_DEFAULT));
    Handle times(group.valid() ? H5Dopen2(group.get(), "time", H5P_DEFAULT) : -1);
    int status = 0;
    hsize_t rows = 0;
    double start = 0.0;
    double stop = 0.0;
    double interval = 0.0;
    std::string label;
    if (!times.valid() || !rowCount(times.get(), rows) || !readIntAttribute(group.get(), "status", status) ||
        !readRealAttribute(group.get(), "start", start) || !readRealAttribute(group.get(), "stop", stop) ||
        !readRealAttribute(group.get(), "interval", interval) || !readTextAttribute(group.get(), "label", label))
        return fail("The period " + path + " cannot be read");
    // The header points into m_label rather than the local, so the label stays valid until a later
    // call reads another header.
    m_label = label;
    header->status = status;
    header->start = start;
    header->stop = stop;
    header->interval = interval;
    header->label = m_label.c_str();
    header->rowCount = static_cast<std::int32_t>(rows);
    return true;
}

// Fills the one vector that fits the symbol's kind; the kinds not named in the switch are read as
// texts. A missing, unreadable or wrongly sized dataset gives false, and loadPeriod words the
// error.
bool Store::loadColumn(hid_t group, Column& column, std::size_t rows)
{
    const std::string name = symbolDatasetName(column.symbol->name());
    if (!linkExists(group, name)) return false;
    Handle set(H5Dopen2(group, name.c_str(), H5P_DEFAULT));
    hsize_t stored = 0;
    // The length must equal the number of times, because fillCells uses one row number for all
    // columns without a range test.
    if (!set.valid() || !rowCount(set.get(), stored) || stored != rows) return false;
    if (rows == 0) return true;
    switch (column.symbol->kind()) {
    case ZH5::ZH5_REAL:
        column.reals.resize(rows);
        return readAllRows(set.get(), H5T_NATIVE_DOUBLE, column.reals.data());
    case ZH5::ZH5_INTEGER:
    case ZH5::ZH5_ENUMERATION:
        column.integers.resize(rows);
        return readAllRows(set.get(), H5T_NATIVE_INT32, column.integers.data());
    case ZH5::ZH5_BOOLEAN:
        column.flags.resize(rows);
        return readAllRows(set.get(), H5T_NATIVE_UINT8, column.flags.data());
    default: {
        Handle type = textType();
        // HDF5 allocates each text and puts its pointer here, so reclaimTexts has to run below
        // even when copying the texts threw.
        std::vector<char*> texts(rows, nullptr);
        if (!type.valid() || !readAllRows(set.get(), type.get(), texts.data())) return false;
        bool ok = true;
        try {
            column.texts.reserve(rows);
            for (const char* value : texts) column.texts.emplace_back(text(value));
        } catch (const std::exception&) {
            ok = false;
        }
        reclaimTexts(type.get(), rows, texts.data());
        return ok;
    }
    }
}

bool Store::loadPeriod(int period)
{
    // readRow asks for its period on each row; this test keeps the file from being read again for
    // the rows after the first.
    if (m_values.period == period) return true;
    // The old values go before the new ones are read, so two periods are not held at once and a
    // failed load leaves the number at -1. Text pointers that readRow gave out from the old period
    // end here.
    m_values = PeriodValues();
    const std::string path = periodPath(period);
    if (period < 0 || !linkExists(m_file.get(), "periods") || !linkExists(m_file.get(), path))
        return fail("The result store has no period " + std::to_string(period));
    Handle group(H5Gopen2(m_file.get(), path.c_str(), H5P_DEFAULT));
    Handle times(group.valid() ? H5Dopen2(group.get(), "time", H5P_DEFAULT) : -1);
    Handle rowSet(group.valid() ? H5Dopen2(group.get(), "rows", H5P_DEFAULT) : -1);
    Handle type = rowType();
    hsize_t rows = 0;
    hsize_t stamps = 0;
    // The times and the row records are separate datasets that readRow indexes with the same
    // number, so 100 times beside 99 records are refused.
    if (!times.valid() || !rowSet.valid() || !type.valid() || !rowCount(times.get(), rows) ||
        !rowCount(rowSet.get(), stamps) || rows != stamps)
        return fail("The rows of the period " + path + " cannot be read");
    PeriodValues values;
    values.times.resize(rows);
    if (rows > 0 && !readAllRows(times.get(), H5T_NATIVE_DOUBLE, values.times.data()))
        return fail("The times of the period " + path + " cannot be read");
    const bool stampsRead = readTable<StoredRow>(rowSet.get(), type.get(), [&](const StoredRow& row) {
        PendingRow kept;
        // The time and the three texts are placeholders that readRow replaces. A pointer into kept
        // taken here could dangle once kept is moved into the vector.
        kept.numbers = ZH5::ZH5_rowRecord{row.status, 0.0, nullptr, row.duration, row.error, row.iterations,
                                          row.jacobians, row.ruvSeverity, row.ruvCode, row.ruvCategory,
                                          row.ruvSource, row.residues, nullptr, nullptr};
        kept.calculationId = text(row.calculationId);
        kept.caseLabel = text(row.caseLabel);
        kept.pointLabel = text(row.pointLabel);
        values.rows.push_back(std::move(kept));
    });
    if (!stampsRead) return fail("The rows of the period " + path + " cannot be read");
    values.columns.resize(m_symbols.size());
    for (std::size_t i = 0; i < m_symbols.size(); ++i) {
        values.columns[i].symbol = m_symbols[i];
        if (!m_symbols[i]->valueCell()) continue;
        if (!loadColumn(group.get(), values.columns[i], rows))
            return fail("The values of " + std::string(m_symbols[i]->name()) + " in the period " + path +
                        " cannot be read");
    }
    // Set last, so that m_values never carries the number of a period that was read only in part.
    values.period = period;
    m_values = std::move(values);
    return true;
}

void Store::fillCells(std::size_t row)
{
    for (Column& column : m_values.columns) {
        if (column.symbol->valueCell() == nullptr) continue;
        ZH5::ZH5_valueCell& cell = column.symbol->cell();
        switch (column.symbol->kind()) {
        case ZH5::ZH5_REAL: cell.real = column.reals[row]; break;
        case ZH5::ZH5_INTEGER:
        case ZH5::ZH5_ENUMERATION: cell.integer = column.integers[row]; break;
        case ZH5::ZH5_BOOLEAN: cell.integer = column.flags[row] != 0 ? 1 : 0; break;
        default: column.symbol->setCellText(column.texts[row]); break;
        }
    }
}

bool Store::readRow(ZH5::ZH5_rowRecord* record)
{
    // Cleared before the first early return, so checkRow answers for the latest call and not for
    // an earlier row.
    m_rowOk = false;
    if (!requireFile(false)) return false;
    if (record == nullptr) return fail("No record given for the row");
    if (!loadPeriod(m_period)) return false;
    // A row past the end returns false without a new reason in lastError, unlike the failures that
    // go through fail: with three rows, m_row 2 is the last that reads and 3 ends here.
    if (m_row < 0 || static_cast<std::size_t>(m_row) >= m_values.times.size()) return false;
    const std::size_t row = static_cast<std::size_t>(m_row);
    const PendingRow& kept = m_values.rows[row];
    *record = kept.numbers;
    // Replaces the placeholders that came with the copied numbers. The text pointers refer to
    // m_values and hold until another period is loaded.
    record->time = m_values.times[row];
    record->calculationId = kept.calculationId.c_str();
    record->caseLabel = kept.caseLabel.c_str();
    record->pointLabel = kept.pointLabel.c_str();
    try {
        fillCells(row);
    } catch (const std::exception&) {
        return fail("The values of a row cannot be kept");
    }
    m_rowOk = true;
    return true;
}

// A false is an answer here, not an error, so fail is not called: a closed file, a missing period
// and an empty period all give it.
bool Store::periodZeroHoldsRows()
{
    if (!m_file.valid() || !linkExists(m_file.get(), "periods") || !linkExists(m_file.get(), periodPath(0)))
        return false;
    Handle times(H5Dopen2(m_file.get(), (periodPath(0) + "/time").c_str(), H5P_DEFAULT));
    hsize_t rows = 0;
    return times.valid() && rowCount(times.get(), rows) && rows > 0;
}

}  // namespace zelhdf
