// The store manager: its life, positions and the writing side.
#include "zelhdf_store.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zelhdf {

namespace {

// Rows per chunk of the growing datasets, equal to the batch below, so that batches of exactly
// that size fill whole chunks.
const hsize_t kChunkRows = 1024;
// The number of rows kept in memory before a flush that is not full writes them. Only flush tests
// it; writeRow itself does not.
const std::size_t kPendingRowLimit = 1024;

// Must keep the order and number of `texts` in writeHeader, which pairs the two by index.
const char* const kRootAttributes[] = {"date",    "library",  "component", "experiment",
                                       "partition", "program_version", "libs_version",
                                       "platform", "os",       "user"};

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

bool insertMember(hid_t compound, const char* name, std::size_t offset, hid_t type)
{
    return H5Tinsert(compound, name, offset, type) >= 0;
}

// The file type of a symbol kind's values; the memory type is the same.
hid_t valueType(std::int32_t kind, hid_t text)
{
    // The answer is a plain identifier that the caller must not close: either a predefined type of
    // the library or the caller's own `text`, which has to stay open while the answer is used.
    // takeValue and writeColumn divide the kinds in the same way and must change together with
    // this.
    switch (kind) {
    case ZH5::ZH5_REAL: return H5T_NATIVE_DOUBLE;
    case ZH5::ZH5_INTEGER:
    case ZH5::ZH5_ENUMERATION: return H5T_NATIVE_INT32;
    case ZH5::ZH5_BOOLEAN: return H5T_NATIVE_UINT8;
    default: return text;
    }
}

}  // namespace

// Describes StoredRow to the library by member offsets, so the type serves for the rows in memory
// and for the dataset alike. The library copies the member types, so `text` may close on return.
Handle rowType()
{
    Handle text = textType();
    Handle type(H5Tcreate(H5T_COMPOUND, sizeof(StoredRow)));
    if (!text.valid() || !type.valid()) return Handle();
    const hid_t t = type.get();
    const bool ok = insertMember(t, "status", offsetof(StoredRow, status), H5T_NATIVE_INT32) &&
                    insertMember(t, "calculation_id", offsetof(StoredRow, calculationId), text.get()) &&
                    insertMember(t, "duration", offsetof(StoredRow, duration), H5T_NATIVE_DOUBLE) &&
                    insertMember(t, "error", offsetof(StoredRow, error), H5T_NATIVE_DOUBLE) &&
                    insertMember(t, "iterations", offsetof(StoredRow, iterations), H5T_NATIVE_INT32) &&
                    insertMember(t, "jacobians", offsetof(StoredRow, jacobians), H5T_NATIVE_INT32) &&
                    insertMember(t, "ruv_severity", offsetof(StoredRow, ruvSeverity), H5T_NATIVE_INT32) &&
                    insertMember(t, "ruv_code", offsetof(StoredRow, ruvCode), H5T_NATIVE_INT32) &&
                    insertMember(t, "ruv_category", offsetof(StoredRow, ruvCategory), H5T_NATIVE_INT32) &&
                    insertMember(t, "ruv_source", offsetof(StoredRow, ruvSource), H5T_NATIVE_INT32) &&
                    insertMember(t, "residues", offsetof(StoredRow, residues), H5T_NATIVE_INT32) &&
                    insertMember(t, "case", offsetof(StoredRow, caseLabel), text.get()) &&
                    insertMember(t, "point", offsetof(StoredRow, pointLabel), text.get());
    // A Handle cannot be copied, and the conditional expression would copy a plain `type`; hence
    // the move.
    return ok ? std::move(type) : Handle();
}

// Built like rowType, over StoredSymbol; the four flags are stored as single bytes.
Handle symbolType()
{
    Handle text = textType();
    Handle type(H5Tcreate(H5T_COMPOUND, sizeof(StoredSymbol)));
    if (!text.valid() || !type.valid()) return Handle();
    const hid_t t = type.get();
    const bool ok = insertMember(t, "name", offsetof(StoredSymbol, name), text.get()) &&
                    insertMember(t, "alias", offsetof(StoredSymbol, alias), text.get()) &&
                    insertMember(t, "storage_name", offsetof(StoredSymbol, storageName), text.get()) &&
                    insertMember(t, "deck_in", offsetof(StoredSymbol, deckIn), text.get()) &&
                    insertMember(t, "deck_out", offsetof(StoredSymbol, deckOut), text.get()) &&
                    insertMember(t, "station", offsetof(StoredSymbol, station), text.get()) &&
                    insertMember(t, "units", offsetof(StoredSymbol, units), text.get()) &&
                    insertMember(t, "kind", offsetof(StoredSymbol, kind), H5T_NATIVE_INT32) &&
                    insertMember(t, "storage_index", offsetof(StoredSymbol, storageIndex), H5T_NATIVE_INT32) &&
                    insertMember(t, "category", offsetof(StoredSymbol, category), H5T_NATIVE_INT32) &&
                    insertMember(t, "enum_index", offsetof(StoredSymbol, enumTypeIndex), H5T_NATIVE_INT32) &&
                    insertMember(t, "is_constant", offsetof(StoredSymbol, isConstant), H5T_NATIVE_UINT8) &&
                    insertMember(t, "editable", offsetof(StoredSymbol, editable), H5T_NATIVE_UINT8) &&
                    insertMember(t, "stored", offsetof(StoredSymbol, stored), H5T_NATIVE_UINT8) &&
                    insertMember(t, "traced", offsetof(StoredSymbol, traced), H5T_NATIVE_UINT8);
    return ok ? std::move(type) : Handle();
}

// One label and its value, the element of an enumeration's dataset.
Handle elementType()
{
    Handle text = textType();
    Handle type(H5Tcreate(H5T_COMPOUND, sizeof(StoredElement)));
    if (!text.valid() || !type.valid()) return Handle();
    const bool ok = insertMember(type.get(), "label", offsetof(StoredElement, label), text.get()) &&
                    insertMember(type.get(), "value", offsetof(StoredElement, value), H5T_NATIVE_INT32);
    return ok ? std::move(type) : Handle();
}

// Never reports failure directly: the reason is kept in m_error and m_file stays invalid, which
// requireFile turns into a failure of the later calls.
Store::Store(const char* path, bool writing) : m_path(orEmpty(path)), m_writing(writing)
{
    quietLibrary();
    if (m_path.empty()) {
        m_error = "No file name given";
        return;
    }
    if (writing) {
        // The library keeps the guard's address for as long as the file is open. The guard is a
        // member of the store, and release closes the file before deleting the store.
        Handle access = guardedFileAccess(&m_guard);
        // H5F_ACC_TRUNC empties a file that already exists.
        if (access.valid())
            m_file = Handle(H5Fcreate(m_path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()));
        if (!m_file.valid()) fail("Unable to create the HDF5 file " + m_path);
    } else {
        // Zero means the file is of another format, a negative answer that it could not be
        // examined; both get the same message.
        if (H5Fis_hdf5(m_path.c_str()) <= 0) {
            m_error = "The file " + m_path + " does not exist or is not an HDF5 file";
            return;
        }
        m_file = Handle(H5Fopen(m_path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
        if (!m_file.valid()) m_error = "Unable to open the HDF5 file " + m_path + " (damaged or in use)";
    }
}

Store::~Store()
{
    // Gives back the references taken by addSymbol and addEnumeration.
    for (Symbol* symbol : m_symbols) symbol->release();
    for (Enumeration* enumeration : m_enums) enumeration->release();
}

// Finishes the file and deletes the store, which must not be used afterwards. For a store being
// written the answer is true only if the symbol table, the last period and the closing all
// succeeded; for a store being read it is always true.
bool Store::release()
{
    bool complete = true;
    // After a failed write nothing more is attempted, and the handles are merely closed below.
    if (m_writing && m_file.valid() && m_guard.failure == 0) {
        if (!m_symbolsWritten) complete = writeSymbolTable();
        // closePeriod stands before `complete` so that it runs even when the symbol table failed.
        complete = closePeriod() && complete;
    }
    // The objects inside the file are closed before the file itself. After closePeriod these
    // handles are already empty and closing them again does nothing.
    m_columns.clear();
    m_timeSet.close();
    m_rowSet.close();
    m_group.close();
    m_values = PeriodValues();
    // Must precede the closing of the file, in which the library writes what it still holds.
    m_guard.closing = true;
    complete = m_file.close() && complete;
    // With the guard in place the close can succeed although a write failed on the way, so the
    // guard is asked once more.
    complete = complete && m_guard.failure == 0;
    // Worked out before the deletion, since it reads members.
    const bool result = !m_writing || complete;
    delete this;
    return result;
}

// Always answers false, so that callers can write `return fail(...)`. After a failed write the
// system's reason is appended, as in "Unable to flush a.h5: No space left on device".
bool Store::fail(const std::string& reason)
{
    m_error = reason;
    if (m_guard.failure != 0) m_error += ": " + m_guard.reason();
    return false;
}

// The library's own results are not enough: once the guard has seen a failure, later writes appear
// to succeed. The writing methods therefore end here, and a recorded failure overrides `done`.
bool Store::written(bool done)
{
    if (m_guard.failure != 0) return fail("Unable to write the HDF5 file " + m_path);
    return done;
}

// Opening check of the writing methods: the file must be open and in the direction asked for.
bool Store::requireFile(bool writing)
{
    // The constructor's reason, if there is one, is passed on in place of the general message.
    if (!m_file.valid()) return fail(m_error.empty() ? "The HDF5 file is not open" : m_error);
    if (writing != m_writing)
        return fail(writing ? "The HDF5 file " + m_path + " is open for reading only"
                            : "The HDF5 file " + m_path + " is being written");
    // A file that refused a write is incomplete: nothing more is written to it.
    if (writing && m_guard.failure != 0) return written(false);
    return true;
}

// A null argument leaves that part of the position as it was. No file access happens here: a new
// period takes effect with beginCalculation.
void Store::setPosition(std::int32_t* period, std::int32_t* row)
{
    if (period != nullptr) m_period = *period;
    if (row != nullptr) m_row = *row;
}

// Period 3 gives "/periods/3".
std::string Store::periodPath(int period) const
{
    return "/periods/" + std::to_string(period);
}

bool Store::writeHeader(const ZH5::ZH5_headerRecord* header)
{
    if (!requireFile(true)) return false;
    if (header == nullptr) return fail("No header given");
    // The order is that of kRootAttributes.
    const char* texts[] = {header->dateTime,       header->libraryName, header->componentName,
                           header->experimentName, header->partitionName, header->programVersion,
                           header->libsVersion,    header->platform,    header->operatingSystem,
                           header->userName};
    // The library takes a file identifier for the root group, so these attributes sit on the root.
    const hid_t root = m_file.get();
    if (!writeIntAttribute(root, "format_version", formatVersion))
        return fail("Unable to write the header of " + m_path);
    for (std::size_t i = 0; i < sizeof(texts) / sizeof(texts[0]); ++i) {
        // A missing text is stored as an empty one, so the attribute exists either way.
        if (!writeTextAttribute(root, kRootAttributes[i], orEmpty(texts[i])))
            return fail("Unable to write the header attribute " + std::string(kRootAttributes[i]));
    }
    return written(true);
}

// Only reserves room for `count` symbols beyond those present. If that fails nothing is lost,
// since addSymbol lets the list grow by itself.
void Store::setSymbolCount(std::int32_t* count)
{
    if (count == nullptr || *count <= 0) return;
    try {
        m_symbols.reserve(m_symbols.size() + static_cast<std::size_t>(*count));
    } catch (...) {
    }
}

void Store::addSymbol(ZH5::ZH5_symbolInformation* symbol)
{
    // Once the table is written the list is fixed: the columns of the periods are built from it
    // and must match the table.
    if (symbol == nullptr || m_symbolsWritten) return;
    // Symbols come only from ZH5_createSymbolInformation2 or from this store.
    auto* own = static_cast<Symbol*>(symbol);
    try {
        // The first symbol of a name wins; later ones of the same name are ignored and no
        // reference is taken on them.
        if (!m_symbolNames.insert(own->name()).second) return;
        m_symbols.push_back(own);
        // Taken only after the pointer is in the list, so a failed push_back leaves no reference
        // behind.
        own->addReference();
    } catch (...) {
    }
}

// Doubles are accepted here; commitEnumerations sorts them out by index.
void Store::addEnumeration(ZH5::ZH5_enum* enumeration)
{
    if (enumeration == nullptr) return;
    auto* own = static_cast<Enumeration*>(enumeration);
    try {
        m_enums.push_back(own);
        own->addReference();
    } catch (...) {
    }
}

// May be called repeatedly: the group is opened if it is there, and only enumerations with an
// index not yet seen are added.
bool Store::commitEnumerations()
{
    if (!requireFile(true)) return false;
    Handle group;
    if (linkExists(m_file.get(), "enums"))
        group = Handle(H5Gopen2(m_file.get(), "enums", H5P_DEFAULT));
    else
        group = Handle(H5Gcreate2(m_file.get(), "enums", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!group.valid()) return fail("Unable to create the enumerations of " + m_path);
    Handle type = elementType();
    if (!type.valid()) return fail("Unable to describe the enumerations");
    for (Enumeration* enumeration : m_enums) {
        // With two enumerations of the same index, the first in the list is written and the other
        // is skipped.
        if (!m_committedEnums.insert(enumeration->index()).second) continue;
        std::vector<StoredElement> elements;
        // The stored elements point at labels owned by the enumeration, which must not change
        // until the write below.
        for (const auto& element : enumeration->elements())
            elements.push_back(StoredElement{element.first.c_str(), element.second});
        // An enumeration without elements gives a dataset of size 0, for which no write is made.
        const hsize_t count = elements.size();
        Handle space(H5Screate_simple(1, &count, nullptr));
        const std::string name = std::to_string(enumeration->index());
        Handle set(H5Dcreate2(group.get(), name.c_str(), type.get(), space.get(), H5P_DEFAULT,
                              H5P_DEFAULT, H5P_DEFAULT));
        if (!set.valid() ||
            (count > 0 && H5Dwrite(set.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, elements.data()) < 0))
            return fail("Unable to write the enumeration type " + name);
    }
    return written(true);
}

bool Store::writeSymbolTable()
{
    if (m_symbolsWritten) return true;
    // Set before the work starts: from here on addSymbol takes nothing more, and a second call
    // does not try to create "symbols" again.
    m_symbolsWritten = true;
    // Tasks of several threads give the symbols in no fixed order: the file lists them by name.
    std::sort(m_symbols.begin(), m_symbols.end(),
              [](Symbol* a, Symbol* b) { return std::strcmp(a->name(), b->name()) < 0; });
    Handle type = symbolType();
    if (!type.valid()) return fail("Unable to describe the symbols");
    std::vector<StoredSymbol> rows;
    rows.reserve(m_symbols.size());
    for (Symbol* s : m_symbols) {
        // The values follow the member order of StoredSymbol. The texts are not copied: the
        // pointers lead into the symbols, which stay alive through the references in m_symbols.
        rows.push_back(StoredSymbol{s->name(), s->alias(), s->storageName(), s->deckIn(), s->deckOut(),
                                    s->station(), s->units(), s->kind(), s->storageIndex(),
                                    s->category(), s->enumTypeIndex(),
                                    static_cast<std::uint8_t>(s->isConstant()),
                                    static_cast<std::uint8_t>(s->editable()),
                                    static_cast<std::uint8_t>(s->stored()),
                                    static_cast<std::uint8_t>(s->traced())});
    }
    const hsize_t count = rows.size();
    Handle space(H5Screate_simple(1, &count, nullptr));
    Handle set(H5Dcreate2(m_file.get(), "symbols", type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT,
                          H5P_DEFAULT));
    if (!set.valid() ||
        (count > 0 && H5Dwrite(set.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, rows.data()) < 0))
        return fail("Unable to write the symbols of " + m_path);
    return written(true);
}

// Without `full`, or with it false, rows are written only when enough are pending: 1023 stay in
// memory, 1024 go out. A full flush writes the symbol table and any number of rows and then has
// the library empty its buffers, so it also ends the adding of symbols.
bool Store::flush(bool* full)
{
    if (!requireFile(true)) return false;
    const bool all = full != nullptr && *full;
    if (all && !writeSymbolTable()) return false;
    if (all || m_pendingRows.size() >= kPendingRowLimit) {
        if (!writePending()) return false;
    }
    if (all && H5Fflush(m_file.get(), H5F_SCOPE_GLOBAL) < 0) return fail("Unable to flush " + m_path);
    return written(true);
}

// Begins the period set by setPosition. The symbol table comes first because it fixes and sorts
// the symbols, and the previous period is written out and closed before its handles and columns
// are replaced.
bool Store::beginCalculation(const ZH5::ZH5_calculationRecord* record)
{
    if (!requireFile(true)) return false;
    if (record == nullptr) return fail("No calculation record given");
    if (!writeSymbolTable() || !closePeriod()) return false;
    // The parent group is made with the first period; the library does not create missing groups
    // on the path by itself here.
    if (!linkExists(m_file.get(), "periods")) {
        Handle periods(H5Gcreate2(m_file.get(), "periods", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
        if (!periods.valid()) return fail("Unable to create the periods of " + m_path);
    }
    const std::string path = periodPath(m_period);
    // A period already in the file is refused, not overwritten.
    if (m_period < 0 || linkExists(m_file.get(), path)) return fail("The period " + path + " cannot be begun");
    m_group = Handle(H5Gcreate2(m_file.get(), path.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!m_group.valid()) return fail("Unable to create the period " + path);
    const hid_t group = m_group.get();
    if (!writeIntAttribute(group, "status", record->status) ||
        !writeRealAttribute(group, "start", record->start) || !writeRealAttribute(group, "stop", record->end) ||
        !writeRealAttribute(group, "interval", record->interval) ||
        !writeTextAttribute(group, "label", orEmpty(record->title)))
        return fail("Unable to describe the period " + path);
    // Has to live until the loop below is done, because valueType hands out its identifier for
    // text columns.
    Handle text = textType();
    Handle rows = rowType();
    m_timeSet = createGrowingDataset(group, "time", H5T_NATIVE_DOUBLE, kChunkRows);
    m_rowSet = rows.valid() ? createGrowingDataset(group, "rows", rows.get(), kChunkRows) : Handle();
    if (!text.valid() || !m_timeSet.valid() || !m_rowSet.valid())
        return fail("Unable to create the rows of the period " + path);
    m_columns.clear();
    m_columns.resize(m_symbols.size());
    // One dataset per symbol, in the order of m_symbols. The column keeps a bare pointer; the
    // store's reference keeps the symbol alive.
    for (std::size_t i = 0; i < m_symbols.size(); ++i) {
        Column& column = m_columns[i];
        column.symbol = m_symbols[i];
        column.dataset = createGrowingDataset(group, symbolDatasetName(column.symbol->name()),
                                              valueType(column.symbol->kind(), text.get()), kChunkRows);
        if (!column.dataset.valid())
            return fail("Unable to create the values of " + std::string(column.symbol->name()) + " in " + path);
    }
    // Set last: if any step above fails, no period counts as open and writeRow refuses rows.
    m_openPeriod = m_period;
    return written(true);
}

// Adds exactly one value to the buffer of the symbol's kind, even without an address (0, 0.0 or an
// empty text), so that the columns stay as long as the rows.
void Store::takeValue(Column& column)
{
    void* address = column.symbol->valueAddress();
    switch (column.symbol->kind()) {
    case ZH5::ZH5_REAL:
        column.reals.push_back(address != nullptr ? *static_cast<const double*>(address) : 0.0);
        break;
    case ZH5::ZH5_INTEGER:
    case ZH5::ZH5_ENUMERATION:
        column.integers.push_back(address != nullptr ? *static_cast<const std::int32_t*>(address) : 0);
        break;
    case ZH5::ZH5_BOOLEAN:
        // Any nonzero byte becomes 1.
        column.flags.push_back(address != nullptr && *static_cast<const unsigned char*>(address) != 0 ? 1 : 0);
        break;
    default:
        // For texts the address is itself the runtime string, and its characters are copied here.
        column.texts.emplace_back(runtimeText(address));
        break;
    }
}

// Keeps the row in memory only; it reaches the file through flush, closePeriod or release. True
// therefore does not mean that it is written.
bool Store::writeRow(const ZH5::ZH5_rowRecord* record)
{
    if (!requireFile(true)) return false;
    if (record == nullptr) return fail("No row record given");
    // The position must still name the period that was begun: after setPosition to another period,
    // beginCalculation has to come first.
    if (m_openPeriod < 0 || m_openPeriod != m_period)
        return fail("No calculation has begun at the period " + std::to_string(m_period));
    try {
        PendingRow row;
        row.numbers = *record;
        // The record's text pointers may not outlive this call, so the texts are copied. `numbers`
        // still carries the bare pointers, which writePending leaves unused.
        row.calculationId = orEmpty(record->calculationId);
        row.caseLabel = orEmpty(record->caseLabel);
        row.pointLabel = orEmpty(record->pointLabel);
        m_pendingRows.push_back(std::move(row));
        m_pendingTimes.push_back(record->time);
        // The values are read now, because the same addresses may hold the next row's values by
        // the time of writing.
        for (Column& column : m_columns) takeValue(column);
    } catch (const std::exception& error) {
        return fail(std::string("Unable to keep the row: ") + error.what());
    }
    return true;
}

// Appends the buffered values of one symbol and empties the buffer whether or not that worked, so
// a failed batch is not written again later.
bool Store::writeColumn(Column& column)
{
    const hid_t dataset = column.dataset.get();
    bool ok = true;
    switch (column.symbol->kind()) {
    case ZH5::ZH5_REAL:
        ok = appendRows(dataset, H5T_NATIVE_DOUBLE, column.reals.data(), column.reals.size());
        column.reals.clear();
        break;
    case ZH5::ZH5_INTEGER:
    case ZH5::ZH5_ENUMERATION:
        ok = appendRows(dataset, H5T_NATIVE_INT32, column.integers.data(), column.integers.size());
        column.integers.clear();
        break;
    case ZH5::ZH5_BOOLEAN:
        ok = appendRows(dataset, H5T_NATIVE_UINT8, column.flags.data(), column.flags.size());
        column.flags.clear();
        break;
    default: {
        // The library wants an array of char pointers. They lead into column.texts, which is
        // cleared only after the write.
        std::vector<const char*> texts;
        texts.reserve(column.texts.size());
        for (const std::string& text : column.texts) texts.push_back(text.c_str());
        Handle type = textType();
        ok = type.valid() && appendRows(dataset, type.get(), texts.data(), texts.size());
        column.texts.clear();
        break;
    }
    }
    return ok;
}

// Writes the pending rows, their times and the columns as one batch. It goes by m_openPeriod, not
// m_period, since setPosition may already point at the next period when the old one is closed.
bool Store::writePending()
{
    if (m_openPeriod < 0 || m_pendingRows.empty()) return true;
    const std::string path = periodPath(m_openPeriod);
    std::vector<StoredRow> rows;
    rows.reserve(m_pendingRows.size());
    for (const PendingRow& row : m_pendingRows) {
        const ZH5::ZH5_rowRecord& n = row.numbers;
        // The order is that of StoredRow's members; the three texts point into m_pendingRows,
        // which must stay unchanged until appendRows is done.
        rows.push_back(StoredRow{n.status, row.calculationId.c_str(), n.duration, n.error, n.iterations,
                                 n.jacobians, n.ruvSeverity, n.ruvCode, n.ruvCategory, n.ruvSource,
                                 n.residues, row.caseLabel.c_str(), row.pointLabel.c_str()});
    }
    Handle type = rowType();
    bool ok = type.valid() && appendRows(m_rowSet.get(), type.get(), rows.data(), rows.size()) &&
              appendRows(m_timeSet.get(), H5T_NATIVE_DOUBLE, m_pendingTimes.data(), m_pendingTimes.size());
    m_pendingRows.clear();
    m_pendingTimes.clear();
    // writeColumn stands before `ok` so that the buffers of all columns are emptied even after a
    // failure; otherwise old values would slip into the next batch.
    for (Column& column : m_columns) ok = writeColumn(column) && ok;
    return ok ? written(true) : fail("Unable to write the rows of the period " + path);
}

// Writes what is pending and closes the period's handles even if that failed. Without an open
// period it does nothing and succeeds.
bool Store::closePeriod()
{
    if (m_openPeriod < 0) return true;
    const std::string path = periodPath(m_openPeriod);
    const bool ok = writePending();
    bool closed = true;
    // close is called first in these lines, so one failure does not leave the remaining handles
    // open.
    for (Column& column : m_columns) closed = column.dataset.close() && closed;
    m_columns.clear();
    closed = m_timeSet.close() && closed;
    closed = m_rowSet.close() && closed;
    closed = m_group.close() && closed;
    m_openPeriod = -1;
    // writePending has already set the message, which a second one would replace.
    if (!ok) return false;
    return closed ? written(true) : fail("Unable to close the period " + path);
}

// `counters` must hold ZH5_counterCount values. A later call replaces the attribute written
// before.
bool Store::writeCounters(const std::int32_t* counters)
{
    if (!requireFile(true)) return false;
    if (counters == nullptr) return fail("No counters given");
    int values[ZH5::ZH5_counterCount];
    // Copied because writeIntArrayAttribute takes int, which need not be the same type as
    // std::int32_t.
    for (int i = 0; i < ZH5::ZH5_counterCount; ++i) values[i] = counters[i];
    if (!writeIntArrayAttribute(m_file.get(), "counters", values, ZH5::ZH5_counterCount))
        return fail("Unable to write the counters of " + m_path);
    return written(true);
}

}  // namespace zelhdf
