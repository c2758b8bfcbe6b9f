#pragma once
// The base of the post-process stores: the results file of an earlier run presented as a
// read-only model, so that report views and variable queries serve stored results as they
// serve a running model. A store is organised in periods (start, stop, interval, label, rows)
// and rows (status, time, the values, a calculation stamp); every row read is handed to the
// attached views like a report point of a running model.
//
// Rules a caller must know:
// - readRow answers the status of the row read, 5 (INTEG_END) past the period's last row and
//   12 (INTEG_NOK) when reading failed; readAllPeriods answers the status of the last row read,
//   12 when a row of any period or the way to the next period could not be read, 4 when no
//   period could be selected.
// - The stamp symbols ("#Calculation id", "#Case", "#Point", "#Jacobians", "#Iterations",
//   "#Residues", "#Error", "#Duration", "#RUV", "#Status") are ordinary entries of the symbol
//   tables (category INTERNAL_VAR) whose values are those of the current row's stamp.
// - getVariableProperties reports nothing: an unknown index or name, a symbol without type or
//   an exception answer false, the record reset.
#include <string>
#include <vector>

#include "MVC/MVC_model.h"
#include "core/INTEG_variable.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_calculation_stamp.h"

class ZELINT_API MVC_postProcess : public MVC_model {
public:
    MVC_postProcess() = default;
    ~MVC_postProcess() override;

    // MVC_model operations every store answers.
    void loadSymbols() override = 0;
    INTEG_topClass* topClass() override = 0;
    void readCurrentPeriod() override = 0;
    std::vector<std::string> periodLabels() override = 0;

    // --- the stores' own operations, in this order -------------------------------------------
    // True when the store is ready to be read.
    virtual bool open(const std::string& path) = 0;
    // The period (from 0) becomes current with its header; false when there is none.
    virtual bool selectPeriod(int& period) = 0;
    virtual bool previousPeriod() = 0;
    virtual bool nextPeriod() = 0;
    virtual std::vector<std::string>& branchNames() = 0;
    virtual int readAllPeriods() = 0;
    // The argument is not read.
    virtual int readRow(int& unused) = 0;
    // readRow until it gives 4, 5, 8, 11 or 12; that status.
    virtual int readToStop(int& unused);
    virtual std::string versionReport() = 0;
    virtual double periodStart() = 0;
    virtual double periodStop() = 0;
    virtual double periodInterval() = 0;
    virtual double currentTime() = 0;
    virtual int currentPeriod() = 0;
    virtual int rowInPeriod() = 0;
    virtual int rowsInPeriod() = 0;
    // Library, component, partition and experiment of the stored run.
    virtual void getId(std::string& library, std::string& component, std::string& partition,
                       std::string& experiment) = 0;
    virtual std::vector<INTEG_calculation_stamp>& stamps() = 0;
    // The record of the 1-based variable index, or of a name.
    virtual bool getVariableProperties(int index, INTEG_variable& record);
    virtual bool getVariableProperties(const std::string& name, INTEG_variable& record);
    // The category's text, with "CONSTANT" for CTE and "DATUM" for DATA_VAR.
    virtual std::string categoryDisplayName(int& category);

protected:
    // An internal symbol (category INTERNAL_VAR, no units, range 0..0, properties "NO" and
    // "PUBLIC") at the address, entered in the symbol and property maps unless the name is held;
    // the entry under the name.
    MVC_symbol_info* addInternalSymbol(const std::string& name, int type, void* address);
    // The ten stamp symbols over the stamp and the text of its RUV code; `added` receives the
    // entries in their order.
    void addStampSymbols(INTEG_calculation_stamp& stamp, std::string& ruvText,
                         std::vector<MVC_symbol_info*>& added);
    // Destroys every symbol and property record and empties the ordered lists, so that the
    // symbols can be loaded again.
    void releaseSymbols();
};
