// The delay lines behind the delay functions of model code.
#include <map>
#include <memory>
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_topClass.h"
#include "kernel/INTEG_simula.h"
#include "reports/RPT_delay.h"
#include "solver/INTEG_solver.h"

namespace {

// "RUV:7:202:22:98 Cannot find variable %s in current model \n"
const int kUnknownVariable = 202;
const char* const kDelaySuffix = "_DELAYED_";

}  // namespace

RPT_delay* INTEG_solver::delayLine(const std::string& name)
{
    if (!delayViews) return nullptr;
    const auto found = delayViews->find(name);
    if (found == delayViews->end()) return nullptr;
    // A line deleted through deleteView has left the view map; the entry here is then stale.
    MVC_view* attached = findView(name + kDelaySuffix);
    if (attached == nullptr || attached != found->second) return nullptr;
    return dynamic_cast<RPT_delay*>(attached);
}

void INTEG_solver::initDelayVariable(const std::string& name)
{
    if (!delayViews) delayViews = std::make_unique<std::map<std::string, MVC_view*>>();
    if (delayLine(name) != nullptr) return;
    auto addLine = [this](const std::string& key, MVC_symbol_info* variable) {
        const std::string viewName = key + kDelaySuffix;
        auto* line = new RPT_delay(this, variable, viewName.c_str());
        // A view of that name that is no line of this variable keeps its name.
        if (findView(viewName) != line) {
            delete line;
            return;
        }
        (*delayViews)[key] = line;
    };
    MVC_symbol_info* entry = findSymbol(name);
    if (entry == nullptr) {
        const auto array = arrayMap.find(name);
        if (array == arrayMap.end()) {
            if (owner != nullptr) owner->runErrReport(kUnknownVariable, name.c_str());
            return;
        }
        array->second.collectElements();
        for (MVC_symbol_info* element : array->second.elements()) {
            if (delayLine(element->name()) == nullptr) addLine(element->name(), element);
        }
        return;
    }
    addLine(name, entry);
}

double INTEG_solver::evalDelay(const std::string& name, double t, double delay, double now)
{
    RPT_delay* line = delayLine(name);
    return line != nullptr ? line->delayedValue(t, delay, now) : now;
}

void INTEG_solver::resetDelayHistories()
{
    if (!delayViews) return;
    for (const auto& item : *delayViews) {
        if (RPT_delay* line = delayLine(item.first)) line->resetHistory();
    }
}
