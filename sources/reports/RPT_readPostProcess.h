#pragma once
// Exported header: the post-process reader, read access for outside programs to stored results
// (a ".h5" store through the HDF5 store module, or a ".ppr" file). open picks the store by the
// path's extension (letter case ignored); readPeriod reads one period, or all (-1), or the first
// row (-2) into a value-history view that keeps every point, and the queries answer from it;
// createReports writes table and stationary reports of every stored row. As a ZH5_bucket the
// reader is a table of points (rows) by variables (columns, from 1) for the store module.
//
// Rules a caller must know:
// - The caller owns a reader from frdpprc (or construction) until frdpprd or release. A copy
//   takes the name and the period labels only; the store stays with the original.
// - A failed open leaves the reader without a store; every query that needs a store or a view
//   then answers false, zero, an empty text or an empty list.
// - A point index that is negative or past the last point answers the last point.
// - get converts: to double a REAL, INTEGER or BOOLEAN (0 or 1); to the integer types an
//   INTEGER as is, a BOOLEAN as 0 or 1, a REAL truncated toward zero and held inside the type's
//   range; to bool the integer compared with 0; to char the first character of a text; to
//   const char* the text (valid until the next get), "" for a value that is no text. Any other
//   value gives 0. get answers true whenever the column names a variable.
// - The destination folder of the store's outputs is the path's folder as written.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "core/ZELINT_export.h"
#include "core/ZH5_interface.h"

class INTEG_calculation_stamp;
class INTEG_variable;
class MVC_postProcess;
class RPT_pprView;

// One report request of createReports.
struct ZELINT_API RPT_reportList {
    std::string fileName;
    std::string variableList;
    // "\t", "\n", "\r", "\v", "\f" and "\b" in their two-character form stand for the character.
    std::string separator;
    bool writeVersionInfo = true;
    // A table report's units row; a stationary report's stamp lines.
    bool secondFlag = false;
    // A table report when set, else a stationary report.
    bool table = true;
    // -1: the model's RDIGITS.
    std::int32_t digits = -1;
};

class ZELINT_API RPT_readPostProcess : public ZH5::ZH5_bucket {
public:
    explicit RPT_readPostProcess(const char* name);
    RPT_readPostProcess(const RPT_readPostProcess& other);
    RPT_readPostProcess& operator=(const RPT_readPostProcess& other);

    // --- ZH5_bucket ----------------------------------------------------------------------------
    void setMemoryUsageGoal(std::uint64_t bytes) override;
    // Destroys the reader.
    void release() override;
    std::uint64_t rowCount() override;
    bool get(std::uint64_t row, std::uint64_t column, const char*& out) override;
    bool get(std::uint64_t row, std::uint64_t column, double& out) override;
    bool get(std::uint64_t row, std::uint64_t column, std::uint64_t& out) override;
    bool get(std::uint64_t row, std::uint64_t column, std::int64_t& out) override;
    bool get(std::uint64_t row, std::uint64_t column, std::uint32_t& out) override;
    bool get(std::uint64_t row, std::uint64_t column, std::int32_t& out) override;
    bool get(std::uint64_t row, std::uint64_t column, bool& out) override;
    bool get(std::uint64_t row, std::uint64_t column, char& out) override;
    // Nothing is stored; true.
    bool set(std::uint64_t row, std::uint64_t column, const char* value) override;
    bool set(std::uint64_t row, std::uint64_t column, double value) override;
    bool set(std::uint64_t row, std::uint64_t column, std::uint64_t value) override;
    bool set(std::uint64_t row, std::uint64_t column, std::int64_t value) override;
    bool set(std::uint64_t row, std::uint64_t column, std::uint32_t value) override;
    bool set(std::uint64_t row, std::uint64_t column, std::int32_t value) override;
    bool set(std::uint64_t row, std::uint64_t column, bool value) override;
    bool set(std::uint64_t row, std::uint64_t column, char value) override;
    ~RPT_readPostProcess() override;

    // --- the reader's own operations, in this order --------------------------------------------
    virtual bool open(const char* path);
    virtual bool readPeriod(int period, const char* variableList);
    // The store's period labels, cached by the first call.
    virtual std::vector<std::string> periodLabels();
    virtual std::vector<std::string>& branchesNames();
    virtual bool existsVariable(const std::string& name);
    // Every request written from every stored row; false when one could not be written (its
    // file and " NOK" on a line of the error text) or the store could not be read.
    virtual bool createReports(std::vector<RPT_reportList>& requests, std::string folder,
                               std::string* errorText);
    virtual int getNumberPoints();
    virtual bool getValue(const std::string& name, TKI_value& out, const int& point);
    virtual bool getValueInDoubleFormat(const std::string& name, double& out, const int& point);
    virtual bool getValueHistory(const std::string& name, std::vector<TKI_value>*& out);
    virtual bool getAllVarsCurrentValues(std::map<std::string, std::string>& out);
    virtual void stamps(std::vector<INTEG_calculation_stamp>& out);
    virtual void getId(std::string& library, std::string& component, std::string& partition,
                       std::string& experiment);
    virtual bool getVariableCategory(const std::string& name, MDL_var_type& out);
    virtual bool getVariableType(const std::string& name, MDL_e_type& out);
    virtual bool getVariableUnits(const std::string& name, std::string& out);
    // The name of the 1-based index.
    virtual bool getVariableName(int index, std::string& out);
    virtual bool getVariableProperties(int index, INTEG_variable& out);
    virtual bool getVariableProperties(const std::string& name, INTEG_variable& out);
    virtual bool getVariables(int& count);
    virtual std::string expandFilePath(const std::string& name);
    virtual bool getWksLibs(std::set<std::string>& names);
    virtual std::string versionReport();
    // The report separator setting ("DEFAULT_REPORT_SEPARATOR", else a TAB) and 9.
    virtual void getReportInfo(int& number, std::string& separator);

    // A table report of the stored rows read from now on (version block, the stamp columns).
    void createReport(const std::string& fileName, const std::string& variableList);
    MVC_postProcess* pprModel() const { return m_store; }

private:
    // The value at a cell of the table; false when the column names no variable.
    bool cellValue(std::uint64_t row, std::uint64_t column, TKI_value& out);
    template <typename T>
    bool getInteger(std::uint64_t row, std::uint64_t column, T& out);
    void dropStore();

    MVC_postProcess* m_store = nullptr;
    RPT_pprView* m_view = nullptr;
    std::vector<std::string> m_periodLabels;
    std::string m_name;
    std::vector<std::string> m_noBranches;
    std::string m_text;
};

// Plain entry points for callers that do not link the class. frdpprc answers a new reader (null
// when anything fails) and frdpprd destroys one (null ignored, nothing thrown); fctmprc and
// fctmpbkt hand the argument to the HDF5 store module's "ZH5_createRegisterCounter" and
// "ZH5_createTempBucket" and answer their result, null when the module or the entry is missing.
extern "C" {
ZELINT_API void* fctmprc(void* argument);
ZELINT_API void* fctmpbkt(void* argument);
ZELINT_API RPT_readPostProcess* frdpprc(const char* name);
ZELINT_API void frdpprd(RPT_readPostProcess* reader);
}
