#pragma once
// The post-process store of ".ppr" files: a binary results file (versions 150 to 2000) read
// back as a read-only model. The file holds a header, a text pool, the variable records with
// the storage of each value (the per-row arrays unkR, unkI, dyn, der, unkS, the constants cteR,
// cteI, cteS, the experiment values of newer files), enumeration labels and a chain of periods
// whose rows follow their period record. Nothing in the runtime writes such files: every
// number read is checked before it is used.
//
// Rules a caller must know:
// - Failures go through the store's own manager: 225 (a note) when the file cannot be opened,
//   226 when its version is outside 150..2000 or what its header promises cannot fit into the
//   file (a count whose values outrun the file, a pool larger than the file, a period chain that
//   comes back to a period already seen), 219 for every short read or failed seek. After 219 the
//   operation ends: open answers false, readRow 12, a period selection false. A failed open
//   leaves the store closed and empty.
// - The enumeration labels of the file become the process-wide table (enumerationLabels, key
//   type * 1000 + value) from open until the store is destroyed or another store opens a file.
// - The cells of "TIME", "TSTOP", "CINT", "TOLTYPE", "TOLERANCE", "ABS_ERROR", "REL_ERROR",
//   "INIT_INTEG_STEP" and "MAX_INTEG_STEP" are shared by every .ppr store and stay zero.
// - Texts are pool offsets; an offset outside the pool reads as an empty text. A row whose unkS
//   offsets are not all inside the pool gives 12 and reaches no view.
// - Version 154 and later begin with an initial period that periodLabels and readAllPeriods
//   skip. Rows carry calculation stamps from version 152 on; a stamp has no case or point label.
// - Every attached active view receives each row read; a view that throws is skipped and the
//   next one is updated.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "reports/MVC_postProcess.h"
#include "reports/MVC_pprFile.h"

class ZELINT_API MVC_postProcessPpr : public MVC_postProcess, public INTEG_topClass {
public:
    // Closed, with its own manager; `readerName` is the name of the reader that made it.
    explicit MVC_postProcessPpr(const char* readerName);
    ~MVC_postProcessPpr() override;

    void loadSymbols() override;
    INTEG_topClass* topClass() override;
    TKI_manager* manager() override;
    void readCurrentPeriod() override;
    std::vector<std::string> periodLabels() override;
    // The header's stored value (0 for version 150).
    int countHook() override;

    bool open(const std::string& path) override;
    bool selectPeriod(int& period) override;
    bool previousPeriod() override;
    bool nextPeriod() override;
    std::vector<std::string>& branchNames() override { return m_branchNames; }
    int readAllPeriods() override;
    int readRow(int& unused) override;
    int readToStop(int& unused) override;
    std::string versionReport() override;
    double periodStart() override { return m_periodHeader.start; }
    double periodStop() override { return m_periodHeader.stop; }
    double periodInterval() override { return m_periodHeader.interval; }
    double currentTime() override { return m_currentTime; }
    int currentPeriod() override { return m_period; }
    int rowInPeriod() override { return m_stepBackCount; }
    int rowsInPeriod() override { return m_periodHeader.rows; }
    void getId(std::string& library, std::string& component, std::string& partition,
               std::string& experiment) override;
    std::vector<INTEG_calculation_stamp>& stamps() override { return m_stamps; }

    // --- the store's own operations, in this order ------------------------------------------
    virtual void notifyViews(double time, INTEG_calculation_stamp* stamp);
    // The period record at the file position becomes the current one (row index 0).
    virtual void readPeriodHeader();
    virtual void readEnumerations();
    virtual void readStringPool();
    // The value cell of a storage position; null for an index outside the storage, and for an
    // unknown storage name (which is written as a line on standard output).
    virtual void* valueAddress(const std::string& storage, int index);
    // Re-reads the row before the last one while the step-back count is positive (it never is).
    virtual bool stepBack();
    // The row's stamp at the file position into `stamp`, a copy appended to the stamps.
    virtual void readStamp(INTEG_calculation_stamp& stamp);

    bool isOpen() const { return m_file.isOpen(); }
    int formatVersion() const { return m_version; }
    const std::string& readerName() const { return m_readerName; }
    // The text at a pool offset; empty outside the pool.
    std::string poolText(std::int32_t offset) const;
    // The file's label of an enumeration key (type * 1000 + value); null when it has none.
    const std::string* enumerationLabel(int key) const;

private:
    struct t_periodHeader {
        std::int32_t marker = 0;
        std::int32_t rows = 0;
        std::int32_t next = 0;
        std::int32_t previous = 0;
        double start = 0.0;
        double stop = 0.0;
        double interval = 0.0;
        std::string label;
    };

    // Reports 219 with the path and ends the operation.
    [[noreturn]] void accessError();
    // Reports 226 with the path.
    void formatError();
    void seekOrFail(std::int64_t offset);
    std::int32_t readInt32OrFail();
    double readReal64OrFail();
    // The header after the version, with the constants; false after a 226.
    bool readHeader();
    // Empties everything open filled and closes the file; false.
    bool failOpen();
    // Walks one step along the chain to `offset` unless it was seen before (226 then); false
    // without a step.
    bool stepTo(std::int32_t offset, std::set<std::int32_t>& seen);
    // readRow from the file position on: the status, or 5 at a value that is no row status.
    int readNextRow();
    // The rows of the current period as readCurrentPeriod reads them; the last status, 12 when
    // a row could not be read.
    int readPeriodRows();

    MVC_pprFile m_file;
    std::string m_path;
    std::string m_library;
    std::string m_component;
    std::string m_partition;
    std::string m_experiment;

    // Header values in file order.
    std::int32_t m_version = 0;
    std::int32_t m_firstPeriod = -1;
    std::int32_t m_variableCount = 0;
    std::int32_t m_variableOffset = -1;
    std::int32_t m_realExperimentCount = 0;
    std::int32_t m_integerExperimentCount = 0;
    std::int32_t m_enumerationOffset = -1;
    std::int32_t m_poolSize = 0;
    std::int32_t m_poolOffset = -1;
    std::int32_t m_rowSize = 0;
    std::int32_t m_nUnkR = 0;
    std::int32_t m_nCteR = 0;
    std::int32_t m_nUnkI = 0;
    std::int32_t m_nCteI = 0;
    std::int32_t m_nDyn = 0;
    std::int32_t m_nDer = 0;
    std::int32_t m_nUnkS = 0;
    std::int32_t m_nCteS = 0;
    std::int32_t m_storedValue = 0;
    std::int32_t m_nameOffsets[4] = {0, 0, 0, 0};

    // The pool with one NUL beyond its size.
    std::vector<char> m_pool;
    // Constants and per-row values; the 32-bit arrays hold one spare zero, so that a REAL read
    // from their last cell stays inside them.
    std::vector<double> m_cteR;
    std::vector<std::int32_t> m_cteI;
    std::vector<std::int32_t> m_cteS;
    std::vector<double> m_unkR;
    std::vector<std::int32_t> m_unkI;
    std::vector<double> m_dyn;
    std::vector<double> m_der;
    std::vector<std::int32_t> m_unkS;
    std::vector<double> m_realExperiment;
    std::vector<std::int32_t> m_integerExperiment;
    std::map<int, std::string> m_labels;

    t_periodHeader m_periodHeader;
    // Where the current period record starts; -1 before any.
    std::int64_t m_periodOffset = -1;
    int m_rowIndex = 0;
    int m_period = -1;
    int m_stepBackCount = 0;
    double m_currentTime = 0.0;
    std::vector<std::string> m_branchNames;
    std::vector<INTEG_calculation_stamp> m_stamps;
    INTEG_calculation_stamp m_stamp;
    std::string m_ruvText;
    std::string m_readerName;
};
