/*
 * Collects, for a set of named variables, the value each has at every update, and answers reads by
 * name and point. Entries live in a map from name to symbol and history: the constructor fills it,
 * update appends to all of them, and a read may add an entry or a first value. Each lookup goes
 * through findEntry, which shares one cursor between calls, so even reads change the view's state.
 */
#include "reports/RPT_pprView.h"

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbol_info.h"

namespace {

const int kCurrentValueDigits = 9;

}  // namespace

RPT_pprView::RPT_pprView(MVC_model* model, const char* variableList)
    : MVC_view(model, "ppr", variableList, false, false, false)
{
    if (const MVC_viewVariables* watched = variables()) {
        // The selection is copied into the view's own entries, which is why the base's variable
        // list can be dropped at the end of the constructor.
        for (const auto& variable : *watched) m_entries.emplace(variable.first, t_entry{variable.second, {}});
    }
    m_timeEntry = ensureEntry(m_timeName);
    ensureEntry("#Status");
    m_cursor = ensureEntry("#Calculation id");
    m_variables.reset();
}

RPT_pprView::~RPT_pprView() = default;

RPT_pprView::t_entries::iterator RPT_pprView::ensureEntry(const std::string& name)
{
    auto found = m_entries.find(name);
    if (found != m_entries.end()) return found;
    MVC_symbol_info* symbol = m_model != nullptr ? m_model->findSymbol(name) : nullptr;
    // The entry is made even when the model lacks the name. Its symbol is then null, and update
    // gives it empty values, so it keeps step with the other histories.
    return m_entries.emplace(name, t_entry{symbol, {}}).first;
}

RPT_pprView::t_entries::iterator RPT_pprView::findEntry(const std::string& name)
{
    // Repeated reads of one variable, point after point, skip the map search. The cursor may be
    // the end after a miss, so that is tested before it is dereferenced.
    if (m_cursor != m_entries.end() && m_cursor->first == name) return m_cursor;
    auto found = m_entries.find(name);
    if (found == m_entries.end()) {
        MVC_symbol_info* symbol = m_model != nullptr ? m_model->findSymbol(name) : nullptr;
        // Unlike ensureEntry, a name unknown to the model leaves no entry behind.
        if (symbol != nullptr) found = m_entries.emplace(name, t_entry{symbol, {}}).first;
    }
    m_cursor = found;
    return found;
}

MVC_symbol_info* RPT_pprView::findVariable(const std::string& name)
{
    const auto found = findEntry(name);
    return found != m_entries.end() ? found->second.symbol : nullptr;
}

void RPT_pprView::update(double, INTEG_calculation_stamp*)
{
    for (auto& entry : m_entries) {
        MVC_symbol_info* symbol = entry.second.symbol;
        entry.second.history.push_back(symbol != nullptr ? symbol->value() : TKI_value());
    }
}

const TKI_value* RPT_pprView::pointValue(t_entry& entry, int point)
{
    t_history& history = entry.history;
    if (history.empty()) {
        if (entry.symbol == nullptr) return nullptr;
        history.push_back(entry.symbol->value());
    }
    // With five values held, point 2 gives the third, while points -1 and 7 both give the fifth.
    if (point < 0 || static_cast<std::size_t>(point) >= history.size()) return &history.back();
    return &history[static_cast<std::size_t>(point)];
}

bool RPT_pprView::getValue(const std::string& name, TKI_value& out, const int& point)
{
    const auto found = findEntry(name);
    if (found == m_entries.end()) return false;
    const TKI_value* value = pointValue(found->second, point);
    if (value == nullptr) return false;
    out = *value;
    return true;
}

bool RPT_pprView::getValueInDoubleFormat(const std::string& name, double& out, const int& point)
{
    const auto found = findEntry(name);
    if (found == m_entries.end()) return false;
    t_entry& entry = found->second;
    // The type is tested before pointValue, which would append a value to the empty history even
    // though a text variable cannot be answered here.
    if (entry.history.empty()) {
        const int type = entry.symbol != nullptr ? entry.symbol->type() : UNKNOWN_TYPE;
        if (type != REAL && type != INTEGER && type != BOOLEAN) return false;
    }
    const TKI_value* value = pointValue(entry, point);
    if (value == nullptr) return false;
    switch (value->type()) {
    case REAL: out = value->realValue(); return true;
    case INTEGER: out = value->intValue(); return true;
    case BOOLEAN: out = value->boolValue() ? 1.0 : 0.0; return true;
    default: return false;
    }
}

bool RPT_pprView::getValueHistory(const std::string& name, t_history*& out)
{
    const auto found = findEntry(name);
    if (found == m_entries.end()) return false;
    t_entry& entry = found->second;
    // Called for its effect: an empty history gets the current value first, so the caller receives
    // at least one. The vector handed out is the entry's own; later updates grow it and removing
    // the variable destroys it.
    if (pointValue(entry, -1) == nullptr) return false;
    out = &entry.history;
    return true;
}

bool RPT_pprView::getAllVarsCurrentValues(std::map<std::string, std::string>& out)
{
    out.clear();
    if (m_model == nullptr) return true;
    try {
        // Indexes start at 1 and the first null symbol ends the walk. The values come from the
        // model itself, not from the entries, and a failure leaves the map empty rather than half
        // filled.
        for (int index = 1;; ++index) {
            MVC_symbol_info* symbol = m_model->getSymbolByIndex(index);
            if (symbol == nullptr) break;
            out[m_model->getSymbolNameByIndex(index)] =
                symbol->value().inStringFormat(kCurrentValueDigits, true, true);
        }
        return true;
    } catch (...) {
        out.clear();
        return false;
    }
}

bool RPT_pprView::addVariable(const std::string& name)
{
    if (name == m_timeName) return true;
    return findVariable(name) != nullptr;
}

bool RPT_pprView::removeVariable(const std::string& name)
{
    if (name == m_timeName) return false;
    const std::size_t erased = m_entries.erase(name);
    // The cursor may point at the entry just erased, and using it again would be undefined.
    m_cursor = m_entries.end();
    m_timeEntry = m_entries.find(m_timeName);
    return erased == 1;
}

void RPT_pprView::reserveHistory(int n)
{
    // A negative count converted to size_t would be huge and make reserve throw. Entries added
    // later get no room reserved.
    if (n <= 0) return;
    for (auto& entry : m_entries) entry.second.history.reserve(static_cast<std::size_t>(n));
}

int RPT_pprView::numberPoints() const
{
    if (m_timeEntry == m_entries.end()) return 0;
    return static_cast<int>(m_timeEntry->second.history.size());
}
