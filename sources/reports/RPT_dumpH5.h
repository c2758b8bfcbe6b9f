#pragma once
// The HDF5 dump view: a model's variables and the results of its calculations stored in an
// HDF5 file through the outside store module (core/ZH5_interface.h, loaded by TKI_ZH5Helper).
// The constructor writes the header, the symbol information of every dumped variable (built by
// parallel tasks the module runs, see below), the enumeration types met and a first row; then
// every calculation that begins a period opens a group and every report point writes a row.
//
// Rules a caller must know:
// - Failures are reported through the model (280 with the store's reason, 281 when the module
//   cannot be loaded) and leave the view without a store: its operations then do nothing, and
//   the run goes on unless the report itself stops it.
// - Dumped: REAL, INTEGER, STRING, BOOLEAN, enumerated and FILEPATH variables, never those of
//   category 0, enumeration type declarations, the names of builtInDumpExclusions, empty names
//   or names beginning with '#', nor (without allSymbols) experiment variables. Under a deck,
//   only the deck variables whose deck output is PUBLIC.
// - processEntry runs in the module's threads: it touches the enumeration list and the store's
//   symbol registration only under the module's mutex and reads nothing that a task writes.
// - "steady-internal" and "alg-internal" calculations write nothing.
// - The store is written as a new file beside the file of the path (links followed, permission
//   bits kept, platform/fileReplacement.h) and renamed over it once it is complete (complete, or
//   the destructor): until then, and whenever the store cannot be written whole, the old file
//   stays as it was and the new one is removed. After its first failure the view writes nothing
//   more and reports nothing more.
// - Destroying the view completes the store (a failure then only goes into the model's error
//   list) and takes the view out of its model.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MVC/MVC_model.h"
#include "MVC/MVC_view.h"
#include "core/ZELINT_export.h"
#include "core/ZH5_interface.h"
#include "deck/INTEG_deck_intf_var.h"

class INTEG_solver;
class MVC_symbol_info;
class TKI_ZH5Helper;
namespace platform {
class FileReplacement;
}

namespace ZH5 {

// The module's way to a dumped variable's current value: the symbol and its value-address
// operation. Counted references, starting at 0; a release that leaves none destroys it.
template <class Symbol>
class ZH5_AddressGetter final : public ZH5_IAddressGetter {
public:
    using t_addressOperation = void* (INTEG_deck_intf_var::*)();
    ZH5_AddressGetter(Symbol* symbol, t_addressOperation operation) : m_symbol(symbol), m_operation(operation) {}

    void* address() override { return m_symbol != nullptr && m_operation != nullptr ? (m_symbol->*m_operation)() : nullptr; }
    void addReference() override { m_references.fetch_add(1); }
    void release() override
    {
        if (m_references.fetch_sub(1) <= 1) delete this;
    }

private:
    ~ZH5_AddressGetter() = default;

    Symbol* m_symbol;
    t_addressOperation m_operation;
    std::atomic<std::int32_t> m_references{0};
};

}  // namespace ZH5

// The names that are never dumped ("DEBUG_LEVEL", "RDIGITS", "FIND_EVENTS", "FOLLOW_RT",
// "FOLLOW_RT_FACTOR", "ENABLE_LOG_RT").
const std::set<std::string>& builtInDumpExclusions();

class ZELINT_API RPT_dumpH5 : public MVC_view, public ZH5::ZH5_IParallelTasker {
public:
    // The view name "#POST_PROCESS_HDF5_VIEW" stores in the file named after the experiment (or
    // the model) in the destination folder; any other name is the file's path. An existing file
    // that cannot be replaced (no new store can be made beside it, or none renamed over it) is
    // reported (280) and kept. With writeNow the first row is the model's current calculation at
    // TIME; otherwise an "Initial values" row at time 0.
    RPT_dumpH5(INTEG_solver* model, const char* name, const char* variableList, bool writeNow,
               bool allSymbols);
    ~RPT_dumpH5() override;

    void update(double time, INTEG_calculation_stamp* stamp) override;
    // A new group when the last calculation has ended, for INTEG_BEGIN and STEADY_BEGIN, for the
    // first calculation and for a steady result without its begin; otherwise nothing.
    void beginPeriod(INTEG_calculation_stamp* stamp, double start, double end, double interval,
                     std::string title) override;
    void storeCounters(const INTEG_statistics& counters) override;
    // The number of symbols the store holds; 0 without a store.
    virtual int storedVariableCount();
    // Writes what is pending, closes the store and puts it in place; false, after 280 (unless an
    // earlier failure was reported already), when it could not be written whole: the old file is
    // then kept. Afterwards the view has no store.
    bool complete();

    // The parallel tasks of the symbol information (called by the module).
    void prepareTasks(std::int32_t* taskCount) override;
    void processEntry(std::int32_t* task) override;
    bool hasMoreEntries(std::int32_t* task) override;
    void advanceEntry(std::int32_t* task) override;

    // The file the view stores in.
    const std::string& path() const { return m_path; }
    // Whether the store is open.
    bool hasStore();

    // The entries of one task.
    class RPT_dumpH5IteratorHelper {
    public:
        virtual ~RPT_dumpH5IteratorHelper() = default;
        virtual void advance() = 0;
        virtual bool atEnd() = 0;
        virtual const std::string& key() = 0;
        virtual MVC_symbol_info* symbol() = 0;
    };
    class RPT_dumpH5MapIterator;
    class RPT_dumpH5VarIterator;

private:
    void writeSymbols();
    void writeEnumerations();
    // Makes the new file of the store; false after 280 when it cannot be made.
    bool beginStoreFile();
    // Releases the store and removes its new file (no report).
    void abandonStore();
    // Releases the store; with `keep` a store written whole is put in place (true), otherwise the
    // new file is removed and `reason` tells why when the failure had not been reported yet.
    bool releaseStore(bool keep, std::string& reason);
    // 280 with the text (the store's last error when null), the new file's name shown as the
    // path's; the view writes nothing more afterwards.
    void reportStoreError(const char* text = nullptr);
    std::string storePath(INTEG_solver* model, const std::string& name);
    void writeHeader(INTEG_solver* model);
    void writeFirstRecord(INTEG_solver* model, bool writeNow);
    bool takesSymbols() const;
    std::size_t entryCount() const;

    ZH5::ZH5_manager* m_manager = nullptr;
    std::int64_t m_group = 0;
    std::int64_t m_row = 0;
    std::int64_t m_groupsStarted = 0;
    TKI_ZH5Helper* m_module = nullptr;
    std::int32_t m_lastStatus = 12;
    std::vector<MVC_symbol_info*> m_enumTypes;
    ZH5::ZH5_mutex* m_mutex = nullptr;
    bool m_allSymbols;
    std::vector<std::unique_ptr<RPT_dumpH5IteratorHelper>> m_iterators;
    std::string m_path;
    INTEG_solver* m_solver;
    // The deck variables when the main model is a deck (null otherwise).
    bool m_deck = false;
    // The new file the store is written to until it is put in place at the path.
    std::unique_ptr<platform::FileReplacement> m_replacement;
    std::string m_writePath;
    // Set at the first failure reported.
    bool m_failed = false;
};
