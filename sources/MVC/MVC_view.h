#pragma once
// The base of every report view: a named watcher of some of a model's variables. A view attaches
// itself to its model when it is built and from then on belongs to the model, which destroys it
// (MVC_model::deleteView, or with the model). A name the model already holds is refused: the
// view is then not attached, findView answers the first view, and the creator must delete the
// refused one (model()->findView(view->name()) != view tells).
//
// The variable list text selects among candidate names with patterns separated by blanks or
// '&' ('*' and the other wildcards of core/TKI_wildcard.h). A token "$file:" followed by a file
// name stands for the text of that file (line breaks read as blanks), which may hold further
// references, up to 16 levels deep. The file name ends at the first blank after the token;
// without a blank in the rest of the text at the first tab; else at the end. Unreadable files
// contribute nothing. Names that the model does not know, and a text that selects nothing
// (other than "*"), are reported with catalogue entry 202.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class INTEG_calculation_stamp;
class INTEG_statistics;
class INTEG_topClass;
class MVC_model;
class MVC_symbol_info;
class TKI_manager;

// The watched variables, in order, each with its symbol entry.
using MVC_viewVariables = std::vector<std::pair<std::string, MVC_symbol_info*>>;

class MVC_view {
public:
    // Candidates: with useModelList the model's listVariableNames(ownNamesOnly); else with
    // ownNamesOnly its listSymbolNames; else its varNames. With candidateOrder each selected
    // candidate once in candidate order; otherwise pattern by pattern (a name two patterns match
    // is listed twice). A null variable list gives a view without variables.
    MVC_view(MVC_model* model, const char* name, const char* variableList, bool candidateOrder,
             bool useModelList, bool ownNamesOnly);
    MVC_view(const MVC_view&) = delete;
    MVC_view& operator=(const MVC_view&) = delete;

    // Virtual operations, in this order.
    // Removes the model's entry when it names this view, so the model never holds a freed one.
    virtual ~MVC_view();
    // Records the watched variables for a reported period at `time` (the period's status is the
    // stamp's result status).
    virtual void update(double time, INTEG_calculation_stamp* stamp) = 0;
    virtual void idleHook() {}
    // A new period of results begins (stamp, the model's TIME, TSTOP and CINT, the label of the
    // calculation or branch).
    virtual void beginPeriod(INTEG_calculation_stamp*, double, double, double, std::string) {}
    // The solver's run counters at the end of the experiment.
    virtual void storeCounters(const INTEG_statistics&) {}
    virtual void detachModel() { m_model = nullptr; }
    // 3 for views reported in every period, 9 for views filtered by the model's report mode.
    virtual int reportClass() { return 9; }
    virtual INTEG_topClass* topClass();
    virtual TKI_manager* manager();
    // Appends the named variable (report 202 and false when the model does not know it); the
    // same name may be added twice. A view built without a list gets one.
    virtual bool addVariable(const std::string& name);
    // Removes the first pair of that name; false for a view without a list, else true.
    virtual bool removeVariable(const std::string& name);
    virtual bool outputOk() { return true; }
    virtual void reserveHistory(int) {}
    // A view that answers true is updated in every period, active or not.
    virtual bool alwaysUpdate() { return false; }

    const std::string& name() const { return m_name; }
    MVC_model* model() const { return m_model; }
    // Null for a view built without a variable list.
    const MVC_viewVariables* variables() const { return m_variables.get(); }
    bool active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    bool candidateOrder() const { return m_candidateOrder; }

protected:
    // The list text with every "$file:" reference replaced by its file's text, as the
    // constructor selects from.
    std::string expandFileReferences(const std::string& list);

    std::string m_name;
    MVC_model* m_model;
    std::unique_ptr<MVC_viewVariables> m_variables;
    bool m_active = true;
    bool m_candidateOrder;
};
