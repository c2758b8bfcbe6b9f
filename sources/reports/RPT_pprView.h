#pragma once
// The value-history view of the post-process reader: for each of its variables every value the
// variable took at each report point, so that the reader can answer any point later. Named
// "ppr"; it always holds "TIME", "#Status" and "#Calculation id", takes its first variables
// from the list it is built with and adds any other name of the model when it is asked for.
//
// Rules a caller must know:
// - Each update appends exactly one value to every entry (an empty value for an entry the
//   model has no symbol for), so the histories stay of equal length unless a reader asked for a
//   name whose history was empty: the symbol's current value is then appended on demand.
// - A point index that is negative or past the end of a history answers its last value.
// - Values are kept as the symbols give them: an ENUM value as its label text.
// - "TIME" is never removed.
#include <map>
#include <string>
#include <vector>

#include "MVC/MVC_view.h"
#include "core/TKI_value.h"
#include "core/ZELINT_export.h"

class ZELINT_API RPT_pprView : public MVC_view {
public:
    using t_history = std::vector<TKI_value>;

    // Named "ppr" over the model's variables that the list selects.
    RPT_pprView(MVC_model* model, const char* variableList);
    ~RPT_pprView() override;

    // The current value of every entry appended to its history.
    void update(double time, INTEG_calculation_stamp* stamp) override;
    // True for "TIME"; otherwise whether findVariable finds the name.
    bool addVariable(const std::string& name) override;
    // False for "TIME"; otherwise whether exactly one entry of that name was erased.
    bool removeVariable(const std::string& name) override;
    // Room for n values in every history.
    void reserveHistory(int n) override;

    virtual bool getValue(const std::string& name, TKI_value& out, const int& point);
    // REAL, INTEGER and BOOLEAN values only (BOOLEAN as 0 or 1).
    virtual bool getValueInDoubleFormat(const std::string& name, double& out, const int& point);
    virtual bool getValueHistory(const std::string& name, t_history*& out);
    // Every variable of the model's index with its current value as text (9 digits).
    virtual bool getAllVarsCurrentValues(std::map<std::string, std::string>& out);

    // The entry's symbol, the entry made when the model knows the name; null otherwise.
    MVC_symbol_info* findVariable(const std::string& name);
    // The length of the "TIME" history.
    int numberPoints() const;

private:
    struct t_entry {
        MVC_symbol_info* symbol = nullptr;
        t_history history;
    };
    using t_entries = std::map<std::string, t_entry>;

    // The entry of the name (made as findVariable makes it); the end when there is none.
    t_entries::iterator findEntry(const std::string& name);
    t_entries::iterator ensureEntry(const std::string& name);
    // The value of the entry at the point, the current value appended first to an empty history.
    const TKI_value* pointValue(t_entry& entry, int point);

    std::string m_timeName = "TIME";
    t_entries m_entries;
    t_entries::iterator m_timeEntry;
    t_entries::iterator m_cursor;
};
