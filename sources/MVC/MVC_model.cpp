// The model base: lifetime of the symbol tables and views, the report switch of views, the STOP
// button, file paths and the two communication-interval loops. Symbol access by name and index
// is in MVC_modelSymbols.cpp.
#include "MVC/MVC_model.h"

#include <initializer_list>
#include <utility>
#include <unordered_set>

#include "MVC/INTEG_interfaceComm.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC/MVC_view.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathResolution.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_functions.h"

namespace {

const char* const kSourceFile = "sources/MVC/MVC_model";
// These line numbers are fixed values handed to the error handler; they do not follow the code
// when it moves.
const int kRefreshViewsLine = 551;
const int kPrintCountersH5Line = 561;
// "RUV:99:244:01:98 %s\n"
const int kFileError = 244;

const char* const kAllViews = "#ALL";

// Destroys every entry of the maps once. An entry that another entry replaced (its
// previousEntry) belongs to that entry and goes with it.
void destroyEntries(std::initializer_list<MVC_symbolMap*> maps)
{
    // A set, because one entry may stand under several names or in both maps and must be deleted
    // once.
    std::unordered_set<MVC_symbol_info*> entries;
    for (MVC_symbolMap* map : maps) {
        for (const auto& item : *map) {
            if (item.second != nullptr) entries.insert(item.second);
        }
    }
    // The chains are walked completely before the first delete, since previousEntry() can only be
    // asked of living entries. If C replaced B and B replaced A, both B and A land here, even when
    // A is still registered under another name.
    std::unordered_set<MVC_symbol_info*> replaced;
    for (MVC_symbol_info* entry : entries) {
        for (MVC_symbol_info* old = entry->previousEntry(); old != nullptr; old = old->previousEntry())
            replaced.insert(old);
    }
    for (MVC_symbol_info* entry : entries) {
        if (replaced.count(entry) == 0) delete entry;
    }
    // Only now may the maps be emptied; until this point they hold pointers to destroyed entries.
    for (MVC_symbolMap* map : maps) map->clear();
}

}  // namespace

MVC_model::MVC_model() = default;

MVC_model::~MVC_model()
{
    // Both maps go in one call so that an entry found in both is not deleted twice. Symbols and
    // property records are destroyed before the views, so a view's destructor must not read them.
    destroyEntries({&symbolMap, &secondSymbolMap});
    for (auto& item : propertyMap) delete item.second;
    propertyMap.clear();
    // Out of the member first: the views' destructors then find no map to leave.
    if (std::unique_ptr<std::map<std::string, MVC_view*>> owned = std::move(views)) {
        for (auto& item : *owned) delete item.second;
    }
}

// --- views ---------------------------------------------------------------------------------

bool MVC_model::attachView(MVC_view* view)
{
    if (!views) views = std::make_unique<std::map<std::string, MVC_view*>>();
    // The key is the view's name at this moment; findView, detachView and deleteView all search by
    // it.
    return views->emplace(view->name(), view).second;
}

bool MVC_model::detachView(const std::string& name)
{
    if (!views) return false;
    views->erase(name);
    // The answer is true even when no view had that name; it tells only that a view map exists.
    return true;
}

bool MVC_model::deleteView(const std::string& name)
{
    if (!views) return false;
    const auto found = views->find(name);
    if (found != views->end()) {
        MVC_view* view = found->second;
        // The entry leaves the map before the view is destroyed. In the other order the view's
        // destructor would remove its own entry and leave this iterator invalid.
        views->erase(found);
        delete view;
    }
    return true;
}

MVC_view* MVC_model::findView(const std::string& name)
{
    if (!views) return nullptr;
    const auto found = views->find(name);
    return found != views->end() ? found->second : nullptr;
}

bool MVC_model::setReportActive(const std::string& name, bool active)
{
    if (name == kAllViews) {
        if (views) {
            for (auto& item : *views) item.second->setActive(active);
        }
        return true;
    }
    MVC_view* view = findView(name);
    if (view == nullptr) return false;
    view->setActive(active);
    return true;
}

// --- STOP button ---------------------------------------------------------------------------

// True without a communication object. An ERROR_INFO (a pressed STOP or the host's own) leaves
// the call; any other exception of the host gives false.
template <typename Ask>
bool MVC_model::askCommunicationObject(Ask ask)
{
    INTEG_topClass* owner = topClass();
    // The cast is unchecked, so whatever is stored in commFunctor must really be an
    // INTEG_interfaceComm.
    auto* comm = owner != nullptr ? static_cast<INTEG_interfaceComm*>(owner->commFunctor) : nullptr;
    if (comm == nullptr) return true;
    try {
        ask(*comm);
    } catch (const ERROR_INFO&) {
        // This handler must stand before the catch-all: the STOP is thrown inside the ask callback
        // itself, and would otherwise become a plain false and the calculation would go on.
        throw;
    } catch (...) {
        return false;
    }
    return true;
}

bool MVC_model::checkStopButton(INTEG_calculation_stamp* stamp, bool forced)
{
    // Without a stamp there is no kind to test, so the host is asked and receives the null
    // pointer.
    if (!forced && stamp != nullptr && (stamp->kind == "steady-internal" || stamp->kind == "alg-internal"))
        return true;
    return askCommunicationObject([stamp](INTEG_interfaceComm& comm) {
        if (comm.stopPressed(stamp) != 0) throw ERROR_INFO(true, kStopButtonMessage);
    });
}

void MVC_model::copyCalculationLabels(INTEG_calculation_stamp& stamp) const
{
    // The stamp's kind is not set here, although checkStopButton decides by it; the caller has to
    // fill it in. The number is -1 as long as the counter has its initial value.
    stamp.number = calcCounter;
    stamp.deckCaseName = deckCaseName;
    stamp.deckCaseIndex = deckCaseIndex;
    stamp.caseName = caseName;
    stamp.parameters = calcParameters;
    stamp.calcName = calcName;
    stamp.calcType = calcDescription;
    stamp.pointName = pointName;
}

bool MVC_model::checkStopButtonAtBodyStart()
{
    return askCommunicationObject([](INTEG_interfaceComm& comm) {
        if (comm.stopPressedAtStart(0) != 0) throw ERROR_INFO(true, kStopButtonMessage);
    });
}

bool MVC_model::notifyBodyEnd()
{
    return askCommunicationObject([](INTEG_interfaceComm& comm) { comm.bodyEnded(0); });
}

// --- files ---------------------------------------------------------------------------------

std::string MVC_model::expandFilePath(const std::string& name)
{
    INTEG_topClass* owner = topClass();
    TKI_manager* manager = owner != nullptr ? owner->manager() : nullptr;
    INTEG_topClass* mainModel = owner != nullptr ? owner->mainModel() : nullptr;
    // The main model's run mode comes first, then the owner's, and -1 stands for no model at all.
    const int runMode = mainModel != nullptr ? mainModel->runMode : (owner ? owner->runMode : -1);
    const std::string destination = manager != nullptr ? manager->destinationPath() : "";
    std::string resolved;
    std::string error;
    // A failure does not show in the returned path, and without an owning model it is not reported
    // either.
    if (!resolveFilePath(manager, runMode, name, resolved, error, destination, "") &&
        owner != nullptr)
        owner->runErrReport(kFileError, error.c_str());
    return resolved;
}

bool MVC_model::getWksLibs(std::set<std::string>& names)
{
    // Emptied first, so names from an earlier call never mix with the new ones.
    names.clear();
    return INTEG_functions::getWksLibs(topClass(), names);
}

// --- integration loops ---------------------------------------------------------------------

t_statusIntegration MVC_model::integrateCint(int* errorCode, std::string* message)
{
    t_statusIntegration status = INTEG_BEGIN;
    // The start value INTEG_BEGIN guarantees at least one step. IS_EVENT and STEADY_BEGIN do not
    // end this loop: if the steps answer IS_EVENT and then IS_CINT, two steps run and IS_CINT is
    // returned.
    while (status != INTEG_END && status != INTEG_NOK) {
        status = integrateStep(errorCode, message);
        if (status == IS_CINT) break;
    }
    return status;
}

t_statusIntegration MVC_model::integrateCintEvent(int* errorCode, std::string* message)
{
    t_statusIntegration status = INTEG_BEGIN;
    // For the same answers, IS_EVENT and then IS_CINT, this loop returns IS_EVENT after one step.
    // The caller has to call again to reach the communication point, and that call starts with a
    // fresh INTEG_BEGIN.
    while (status != INTEG_END && status != STEADY_BEGIN && status != IS_EVENT &&
           status != INTEG_NOK) {
        status = integrateStep(errorCode, message);
        if (status == IS_CINT) break;
    }
    return status;
}

// --- calls that a derived model must replace -----------------------------------------------

void MVC_model::reportSoftwareError(const char* message, int line)
{
    // Without a manager the call passes unnoticed.
    if (TKI_manager* handler = manager())
        handler->handleSoftwareError(SW_ERROR, kSourceFile, line, message, "SW");
}

void MVC_model::refreshViews()
{
    reportSoftwareError("Called MVC_model::refreshViews()", kRefreshViewsLine);
}

void MVC_model::printCountersH5()
{
    reportSoftwareError("Called MVC_model::printCountersH5()", kPrintCountersH5Line);
}
