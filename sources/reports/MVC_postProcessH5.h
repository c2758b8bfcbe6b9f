#pragma once
// The post-process store of ".h5" files: an HDF5 result store read back as a read-only model
// through the outside store module (core/ZH5_interface.h, loaded by TKI_ZH5Helper). Each stored
// variable becomes an MVC_symbol_info_h5; "TIME", "CINT" and "TSTOP" (unless the file has
// variables of these names) and the stamp symbols are internal symbols over the current row,
// the current period header and the current stamp. All variables are ordered by their names
// with derivative underscores inserted (insertDerivativeUnderscores), byte by byte.
//
// Rules a caller must know:
// - The store has its own manager and reports through it: 282 when the module cannot be
//   loaded, 280 with the module's reason for every other failure of open, of a period
//   selection or of a row read. A failed open leaves the store closed and empty.
// - A file of format version 20300 or later has an initial period 0 that is not listed among
//   the period labels and holds no branch names; readAllPeriods starts at period 1 unless the
//   module reports rows in period 0.
// - Every row read goes to the attached active views (update with the row's time and the
//   current stamp) in the order of the view map; a view that throws ends that notification.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "core/ZH5_interface.h"
#include "reports/MVC_postProcess.h"

class MVC_symbol_info_h5;
class MVC_symbol_prop;
class TKI_ZH5Helper;

class ZELINT_API MVC_postProcessH5 : public MVC_postProcess, public INTEG_topClass {
public:
    // Closed, with its own manager; `readerName` is the name of the reader that made it.
    explicit MVC_postProcessH5(const char* readerName);
    ~MVC_postProcessH5() override;

    // MVC_model operations answered from the store's own look-up.
    MVC_symbol_info* findSymbol(const std::string& name) override;
    // The 1-based position; -1 for an unknown name.
    int getVarIndex(const std::string& name) override;
    MVC_symbol_prop* findSymbolProp(const std::string& name, bool& found, bool& foundByPrefix) override;
    void loadSymbols() override;
    INTEG_topClass* topClass() override;
    TKI_manager* manager() override;
    void readCurrentPeriod() override;
    std::vector<std::string> periodLabels() override;

    bool open(const std::string& path) override;
    bool selectPeriod(int& period) override;
    bool previousPeriod() override;
    bool nextPeriod() override;
    std::vector<std::string>& branchNames() override;
    int readAllPeriods() override;
    int readRow(int& unused) override;
    std::string versionReport() override;
    double periodStart() override { return m_header.start; }
    double periodStop() override { return m_header.stop; }
    double periodInterval() override { return m_header.interval; }
    double currentTime() override { return m_rowTime; }
    int currentPeriod() override { return m_period; }
    int rowInPeriod() override { return m_rowCounter; }
    int rowsInPeriod() override { return m_header.rowCount; }
    void getId(std::string& library, std::string& component, std::string& partition,
               std::string& experiment) override;
    std::vector<INTEG_calculation_stamp>& stamps() override { return m_stamps; }
    // Every attached active view gets the row (see the rules above).
    virtual void notifyViews(double time, INTEG_calculation_stamp* stamp);

    bool isOpen() const { return m_open; }
    const std::string& readerName() const { return m_readerName; }
    // The number of periods and the format version the module reported.
    int periodCount() const { return m_periodCount; }
    int formatVersion() const { return m_formatVersion; }

private:
    struct t_lookupEntry {
        MVC_symbol_info* symbol = nullptr;
        MVC_symbol_prop* properties = nullptr;
        int position = -1;
        std::string sortKey;
    };
    // The look-up entry of the name through the one-entry cache; null when unknown.
    const t_lookupEntry* lookUp(const std::string& name);
    void clearSymbols();
    // Releases the manager, empties the store; false.
    bool failOpen();
    bool report280(const std::string& reason);
    int firstPeriod() const;
    // Reads the rows of the current period from its first; the status of the last read.
    int readPeriodRows();
    // The completion flag of the period's branch names, with its entries made when missing.
    bool branchListOf(int period);
    void collectBranchNames();
    void collectPeriodLabels();
    void readStamp(const ZH5::ZH5_rowRecord& row);

    ZH5::ZH5_manager* m_store = nullptr;
    std::string m_path;
    ZH5::ZH5_periodHeader m_header{};
    // The file information (texts copied): date, library, component, experiment, partition,
    // programme, libraries, platform, system, user.
    std::vector<std::string> m_identity;
    int m_periodCount = 0;
    int m_formatVersion = 0;
    bool m_open = false;
    int m_rowCounter = 0;
    int m_period = 0;
    std::string m_readerName;
    std::vector<std::string> m_branchNames;
    std::vector<std::string> m_periodLabels;
    std::vector<INTEG_calculation_stamp> m_stamps;
    TKI_ZH5Helper* m_module = nullptr;
    std::map<int, bool> m_branchesComplete;
    std::map<int, std::vector<std::string>> m_branchCache;
    int m_totalRows = 0;
    INTEG_calculation_stamp m_stamp;
    std::map<std::string, t_lookupEntry> m_lookup;
    const t_lookupEntry* m_lastFound = nullptr;
    std::vector<std::unique_ptr<MVC_symbol_info_h5>> m_entries;
    std::string m_ruvText;
    double m_rowTime = 0.0;
    std::string m_headerLabel;
    bool m_symbolsBuilt = false;
};
