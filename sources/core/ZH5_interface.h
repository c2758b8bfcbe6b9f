#pragma once
// Exported header: the contract between the runtime and the HDF5 store module
// ("zelhdf_<toolset>.so"). The module exports the eight entries below by these names with C
// linkage; the runtime binds them at run time (TKI_ZH5Helper) and never links against the
// module. Both sides are built by the same compiler, so objects pass as C++ interfaces whose
// operations are called by their position: the order of the virtual operations below is the
// contract and never changes (the reservedN operations keep places the runtime does not call).
//
// Rules a caller must know:
// - Texts handed in are read during the call only; texts handed out belong to the module and
//   stay valid until the next call on the same object. Any of them may be null.
// - Objects of the module are freed by their release operation, never by delete.
// - The records are passed by address and laid out byte by byte as their static_asserts say;
//   a text field is a pointer to a zero-terminated UTF-8 text.
// - Nothing lets an exception out of the module except ZH5_runParallelTask, which passes on the
//   first exception a task threw once every task has ended.
#include <cstddef>
#include <cstdint>

#define ZH5_ENTRY extern "C" __attribute__((visibility("default")))

namespace ZH5 {

// --- records --------------------------------------------------------------------------------

// The header of a store as the dump writes it, and the file information as the store reads it
// (the module then fills periodCount and formatVersion).
struct ZH5_headerRecord {
    const char* dateTime;
    const char* libraryName;
    const char* componentName;
    const char* experimentName;
    const char* partitionName;
    std::int32_t periodCount;
    std::int32_t formatVersion;
    const char* programVersion;
    const char* libsVersion;
    const char* platform;
    const char* operatingSystem;
    const char* userName;
};
static_assert(sizeof(ZH5_headerRecord) == 88, "header record");
static_assert(offsetof(ZH5_headerRecord, periodCount) == 40, "header record");
static_assert(offsetof(ZH5_headerRecord, formatVersion) == 44, "header record");
static_assert(offsetof(ZH5_headerRecord, userName) == 80, "header record");

// The start of a calculation period.
struct ZH5_calculationRecord {
    std::int32_t status;
    double start;
    double end;
    double interval;
    const char* title;
};
static_assert(sizeof(ZH5_calculationRecord) == 40, "calculation record");
static_assert(offsetof(ZH5_calculationRecord, title) == 32, "calculation record");

// A period as the store reads it back (status is the module's: the calculation status).
struct ZH5_periodHeader {
    std::int32_t status;
    double start;
    double stop;
    double interval;
    const char* label;
    std::int32_t rowCount;
};
static_assert(sizeof(ZH5_periodHeader) == 48, "period header");
static_assert(offsetof(ZH5_periodHeader, start) == 8, "period header");
static_assert(offsetof(ZH5_periodHeader, label) == 32, "period header");
static_assert(offsetof(ZH5_periodHeader, rowCount) == 40, "period header");

// One report point: its status, time and calculation stamp.
struct ZH5_rowRecord {
    std::int32_t status;
    double time;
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
static_assert(sizeof(ZH5_rowRecord) == 88, "row record");
static_assert(offsetof(ZH5_rowRecord, calculationId) == 16, "row record");
static_assert(offsetof(ZH5_rowRecord, iterations) == 40, "row record");
static_assert(offsetof(ZH5_rowRecord, residues) == 64, "row record");
static_assert(offsetof(ZH5_rowRecord, caseLabel) == 72, "row record");
static_assert(offsetof(ZH5_rowRecord, pointLabel) == 80, "row record");

// The twenty run counters of the solver, in its order.
constexpr int ZH5_counterCount = 20;

// The kinds of value of a symbol.
enum ZH5_kind : int {
    ZH5_REAL = 0,
    ZH5_INTEGER = 1,
    ZH5_TEXT = 2,
    ZH5_BOOLEAN = 3,
    ZH5_ENUMERATION = 4,
    ZH5_FILEPATH = 5
};

// The value of a symbol at the row read last: `real` for ZH5_REAL, `integer` for ZH5_INTEGER,
// ZH5_BOOLEAN (0 or 1) and ZH5_ENUMERATION, `text` for ZH5_TEXT and ZH5_FILEPATH.
struct ZH5_valueCell {
    double real;
    std::int32_t integer;
    const char* text;
};

// --- interfaces the runtime implements for the module -------------------------------------

// The work of ZH5_runParallelTask: prepareTasks once with the number of tasks, then for each
// task index processEntry and advanceEntry while hasMoreEntries answers true; tasks of
// different indices may run at the same time in different threads.
class ZH5_IParallelTasker {
public:
    virtual void prepareTasks(std::int32_t* taskCount) = 0;
    virtual void processEntry(std::int32_t* task) = 0;
    virtual bool hasMoreEntries(std::int32_t* task) = 0;
    virtual void advanceEntry(std::int32_t* task) = 0;

protected:
    ~ZH5_IParallelTasker() = default;
};

// Where the module reads a dumped symbol's current value: a double (real), a 32-bit integer
// (integer, enumeration), one byte (boolean) or a runtime string (text, file path; read only
// through the string helper). Counted references: release at the last one frees it.
class ZH5_IAddressGetter {
public:
    virtual void* address() = 0;
    virtual void addReference() = 0;
    virtual void release() = 0;

protected:
    ~ZH5_IAddressGetter() = default;
};

// Lets the module create, fill, read and free the runtime's own strings without knowing their
// layout: a string is an opaque handle to it. No operation lets an exception out; failures give
// null or do nothing.
class ZH5_AbstractStringHelper {
public:
    // The string's characters, zero-terminated; null for a null string.
    virtual const char* text(void* string) = 0;
    // The string's content becomes the text; nothing when either is null.
    virtual void assign(void* string, const char* text) = 0;
    // A new empty string; null when it cannot be allocated.
    virtual void* createString() = 0;
    // Frees a string of createString; nothing for null.
    virtual void deleteString(void* string) = 0;
    // A new array of *count empty strings; null for a count of 0 or when it cannot be
    // allocated.
    virtual void* createStringArray(const std::uint32_t* count) = 0;
    // Frees an array of createStringArray with its strings; nothing for null.
    virtual void deleteStringArray(void* array) = 0;
    // The string at *index of the array; null for an index past its end.
    virtual void* stringAt(void* array, const std::uint32_t* index) = 0;

protected:
    ~ZH5_AbstractStringHelper() = default;
};

// A results table the module can consume: rows (report points) by columns (variables, from
// 1). get answers the value of a cell converted to the out type; set stores nothing and answers
// true. Texts handed out by get stay valid until the next get on the same bucket. The runtime's
// post-process reader is one; release (or the virtual destructor) frees it.
class ZH5_bucket {
public:
    virtual void setMemoryUsageGoal(std::uint64_t bytes) = 0;
    virtual void release() = 0;
    virtual std::uint64_t rowCount() = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, const char*& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, double& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, std::uint64_t& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, std::int64_t& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, std::uint32_t& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, std::int32_t& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, bool& out) = 0;
    virtual bool get(std::uint64_t row, std::uint64_t column, char& out) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, const char* value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, double value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, std::uint64_t value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, std::int64_t value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, std::uint32_t value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, std::int32_t value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, bool value) = 0;
    virtual bool set(std::uint64_t row, std::uint64_t column, char value) = 0;
    virtual ~ZH5_bucket() = default;
};

// --- objects of the module ------------------------------------------------------------------

// A mutex of the module for the runtime's parallel tasks.
class ZH5_mutex {
public:
    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual void release() = 0;

protected:
    ~ZH5_mutex() = default;
};

// One enumeration type: its index among the store's types and its labels with their values.
// Counted references: the store keeps one on each enumeration it is given.
class ZH5_enum {
public:
    virtual void setIndex(std::int32_t* index) = 0;
    virtual void addElement(const char* label, std::int32_t* value) = 0;
    virtual std::int32_t labelCount() = 0;
    // 2147483647 for an unknown label.
    virtual std::int32_t valueOfLabel(const char* label) = 0;
    // Null for an unknown value.
    virtual const char* labelOfValue(std::int32_t* value) = 0;
    virtual void release() = 0;

protected:
    ~ZH5_enum() = default;
};

// The description of one stored symbol and, in a store being read, its value cell. Counted
// references: the store keeps one on each symbol it is given; each symbol keeps one on its
// address getter.
class ZH5_symbolInformation {
public:
    // Null for a symbol whose values the store does not hold.
    virtual ZH5_valueCell* valueCell() = 0;
    virtual std::int32_t kind() = 0;
    virtual const char* name() = 0;
    virtual void setName(const char* text) = 0;
    virtual const char* alias() = 0;
    virtual void setAlias(const char* text) = 0;
    virtual const char* storageName() = 0;
    virtual void setStorageName(const char* text) = 0;
    virtual const char* deckIn() = 0;
    virtual void setDeckIn(const char* text) = 0;
    virtual const char* deckOut() = 0;
    virtual void setDeckOut(const char* text) = 0;
    virtual const char* station() = 0;
    virtual void setStation(const char* text) = 0;
    virtual const char* units() = 0;
    virtual void setUnits(const char* text) = 0;
    virtual std::int32_t storageIndex() = 0;
    virtual void setStorageIndex(std::int32_t value) = 0;
    virtual std::int32_t category() = 0;
    virtual void setCategory(std::int32_t value) = 0;
    // -1 when the symbol has no enumeration type.
    virtual std::int32_t enumTypeIndex() = 0;
    virtual void setEnumTypeIndex(std::int32_t value) = 0;
    virtual bool isConstant() = 0;
    virtual void setIsConstant(bool on) = 0;
    virtual bool editable() = 0;
    virtual void setEditable(bool on) = 0;
    virtual bool stored() = 0;
    virtual void setStored(bool on) = 0;
    virtual bool traced() = 0;
    virtual void setTraced(bool on) = 0;
    virtual void release() = 0;

protected:
    ~ZH5_symbolInformation() = default;
};

// A store file opened for writing (a dump) or for reading. Positions are (period, row), both
// from 0; every read and write works at the position set last.
class ZH5_manager {
public:
    /* 0 */ virtual const char* lastError() = 0;
    /* 1 */ virtual void reserved1() = 0;
    /* 2 */ virtual bool isOpen() = 0;
    /* 3 */ virtual void setPosition(std::int32_t* period, std::int32_t* row) = 0;
    // Writing: a new period at the position's period.
    /* 4 */ virtual bool beginCalculation(const ZH5_calculationRecord* record) = 0;
    // Writing: the row record with the current value of every symbol, as the next row of the
    // position's period.
    /* 5 */ virtual bool writeRow(const ZH5_rowRecord* record) = 0;
    // Reading: the position's period; false when there is none.
    /* 6 */ virtual bool readPeriodHeader(ZH5_periodHeader* header) = 0;
    // Reading: the position's row, its values into the symbols' cells; false when there is no
    // row there.
    /* 7 */ virtual bool readRow(ZH5_rowRecord* record) = 0;
    // Writing: the enumerations given so far into the file.
    /* 8 */ virtual bool commitEnumerations() = 0;
    // Reading, after the file information: the layout is one this module reads.
    /* 9 */ virtual bool checkLayout() = 0;
    /* 10 */ virtual void addEnumeration(ZH5_enum* enumeration) = 0;
    // Reading: the enumeration type of that index (owned by the store); false when none.
    /* 11 */ virtual bool enumerationOfType(std::int32_t* index, ZH5_enum** enumeration) = 0;
    /* 12 */ virtual void reserved12() = 0;
    /* 13 */ virtual void reserved13() = 0;
    // Writing: pending symbols and rows into the file; with *full set the file is flushed to
    // disk as well.
    /* 14 */ virtual bool flush(bool* full) = 0;
    // Reading: the last readRow delivered every value.
    /* 15 */ virtual bool checkRow() = 0;
    /* 16 */ virtual bool writeHeader(const ZH5_headerRecord* header) = 0;
    /* 17 */ virtual bool readFileInformation(ZH5_headerRecord* information) = 0;
    /* 18 */ virtual bool writeCounters(const std::int32_t* counters) = 0;
    /* 19 */ virtual void reserved19() = 0;
    // Reading: the symbols, then the enumeration types, are loaded.
    /* 20 */ virtual bool loadSymbols() = 0;
    /* 21 */ virtual bool loadEnumerations() = 0;
    // Writing: one more symbol (the store keeps a reference).
    /* 22 */ virtual void addSymbol(ZH5_symbolInformation* symbol) = 0;
    /* 23 */ virtual void reserved23() = 0;
    // Writing: how many symbols are coming (room is reserved).
    /* 24 */ virtual void setSymbolCount(std::int32_t* count) = 0;
    // Reading: the symbol of that index (owned by the store); false when none.
    /* 25 */ virtual bool symbolInformation(std::int32_t* index, ZH5_symbolInformation** symbol) = 0;
    // The symbols the store holds (given, or read).
    /* 26 */ virtual std::int32_t symbolCount() = 0;
    /* 27 */ virtual std::int32_t enumerationTypeCount() = 0;
    // Writes what is pending, closes the file and frees the manager. Writing: false when the
    // file could not be written whole (it is then incomplete); reading: true.
    /* 28 */ virtual bool release() = 0;
    /* 29 */ virtual bool periodZeroHoldsRows() = 0;

protected:
    ~ZH5_manager() = default;
};

}  // namespace ZH5

ZH5_ENTRY ZH5::ZH5_symbolInformation* ZH5_createSymbolInformation2(int* typeCode,
                                                                   ZH5::ZH5_IAddressGetter* getter);
ZH5_ENTRY ZH5::ZH5_enum* ZH5_createEnum();
// (true, true) creates or truncates the file for writing; (false, true) opens it read-only.
// Null only when the manager cannot be allocated; otherwise isOpen and lastError tell.
ZH5_ENTRY ZH5::ZH5_manager* ZH5_createManager(const char* path, bool* first, bool* second);
ZH5_ENTRY void ZH5_setStringHelper(ZH5::ZH5_AbstractStringHelper* helper);
ZH5_ENTRY void ZH5_runParallelTask(ZH5::ZH5_IParallelTasker* tasker);
ZH5_ENTRY ZH5::ZH5_mutex* ZH5_createMutex(bool* flag);
ZH5_ENTRY void* ZH5_createTempBucket(void* pointer);
ZH5_ENTRY void* ZH5_createRegisterCounter(void* pointer);
