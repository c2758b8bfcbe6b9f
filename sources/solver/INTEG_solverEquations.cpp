// The solver's texts about the equation system: names of the extra equations, residue values,
// the unknown and the equation at a position of the global system or of a box, the variable at a
// position of a value vector, the range checks, the residue-log settings and the status log.
#include <map>
#include <new>
#include <sstream>
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_htmlLog.h"
#include "core/TKI_manager.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// "RUV:9:240:22:98 Function %s called with wrong argument %s=%s. Valid range is %s"
const int kWrongArgument = 240;

const char* const kUnknownVariable = "Unknown variable";
const char* const kUnknownEquation = "Unknown equation";
// The box number of the global system.
const int kGlobalSystem = -1;

// Turns a null label into an empty text, because building a std::string from a null pointer is
// undefined behaviour.
std::string textOf(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// Replaces both lists together, so entry k of the unknown names and entry k of the residue names
// belong to the same extra equation. With enable false the lists end empty and the two arrays are
// not read. An empty name is stored as "Unknown" rather than skipped, which keeps later positions
// from shifting.
bool INTEG_solver::setExtraEquationNames(bool enable, int n, const std::string* unknowns,
                                         const std::string* residues)
{
    extraUnknownNames.clear();
    extraResidueNames.clear();
    if (!enable) return true;
    for (int i = 0; i < n; ++i) {
        extraUnknownNames.push_back(unknowns[i].empty() ? "Unknown" : unknowns[i]);
        extraResidueNames.push_back(residues[i].empty() ? "Unknown" : residues[i]);
    }
    return true;
}

// The index counts from 1. A negative box reads the global residue vector directly, and a positive
// one adds the offset kept in that box's record: offset 12 and index 3 read res[14]. Both failure
// paths report the wrong argument and give 0.0 if the report returns.
double INTEG_solver::getResidueValue(int index, int box)
{
    if (box == 0) {
        owner->runErrReport(kWrongArgument, "getResidueValue()", "NBOX", "0",
                            "1 <= NBOX <= NumberOfBoxes");
        return 0.0;
    }
    // A box number that names no box is reported as a wrong index.
    long long position = -1;
    if (box < 0) {
        position = static_cast<long long>(index) - 1;
    } else {
        for (const t_residueBox& record : residueBoxes) {
            if (record.boxNumber != box) continue;
            if (record.residueOffset != -1)
                position = static_cast<long long>(record.residueOffset) + index - 1;
            // The first record with the box number decides, even when its offset is -1; position
            // then stays -1 and the read below is refused.
            break;
        }
    }
    // One test covers a residue vector that does not exist, a box that was not found, an index
    // below 1 and a position past the end of the vector.
    if (owner->res != nullptr && position >= 0 && position < owner->nUnknowns)
        return owner->res[position];
    const std::string indexText = std::to_string(index);
    owner->runErrReport(kWrongArgument, "getResidueValue()", "INDEX", indexText.c_str(),
                        "1 <= INDEX <= NumberOfResiduesInBox");
    return 0.0;
}

// Here i counts from 0, unlike the index of getResidueValue. The positions of a box are first
// those of its recorded residue ids and then those of the extra equations, and the failure text
// comes back as an ordinary return value.
std::string INTEG_solver::getDynamicVarName(int i, int box)
{
    const int unknowns = owner->nUnknowns;
    if (i < 0 || i >= unknowns) return kUnknownVariable;
    for (const t_residueBox& record : residueBoxes) {
        if (record.boxNumber != box) continue;
        const int count = static_cast<int>(record.residueIds.size());
        if (i >= count) {
            // With 10 unknowns and 8 recorded ids, i = 9 is extra unknown 1. If no name was set
            // for it, the text counts back from the end of the system: "Unknown_1" for i = 9 and
            // "Unknown_2" for i = 8.
            const std::size_t extra = static_cast<std::size_t>(i - count);
            if (extra < extraUnknownNames.size()) return extraUnknownNames[extra];
            return "Unknown_" + std::to_string(unknowns - i);
        }
        // The unknown's value lives at this position of "dyn"; its owner names it.
        const long long q = static_cast<long long>(record.residueOffset) + i;
        // A record that cannot lead to a value is passed over, not treated as an error. A later
        // record of the same box may still answer, and otherwise the loop ends in "Unknown
        // variable".
        if (record.residueOffset < 0 || q >= unknowns || owner->dyn == nullptr) continue;
        const std::string name = INTEG_functions::gnameReal(owner, owner->dyn[q]);
        MVC_symbol_info* entry = findSymbol(name);
        if (entry == nullptr) continue;
        const int recorded = record.residueIds[static_cast<std::size_t>(i)];
        // The name found through the address and the ordinal recorded for the residue may point to
        // different variables. The two cases are told apart here and handled differently for a box
        // and for the global system.
        const bool sameVariable = entry->ordinal() == recorded;
        // For a box the recorded ordinal wins, and the first map key whose entry has that ordinal
        // is returned. The global system keeps the name found by address, though without the
        // derivative mark below.
        if (box != kGlobalSystem && !sameVariable) {
            for (const auto& item : symbolMap) {
                if (item.second->ordinal() == recorded) return item.first;
            }
            continue;
        }
        // The unknown of a frozen state is its derivative.
        if (q < owner->nStates && owner->frozenStates != nullptr && owner->frozenStates[q] == 1 &&
            sameVariable)
            return name + "'";
        // Positions from nStates on and states that are not frozen keep the plain name.
        return name;
    }
    return kUnknownVariable;
}

// Names the unknown first and then looks that name up to find the text of its equation. i counts
// from 0, as in getDynamicVarName. The global system also has to handle extra equations and
// states, while a box only distinguishes derivatives from the rest.
std::string INTEG_solver::getDynamicEquation(int i, int box)
{
    const std::string name = getDynamicVarName(i, box);
    if (box < 0) {
        const int unknowns = owner->nUnknowns;
        const int extras = owner->nExtraEquations;
        // The extra equations occupy the last positions of the global system. With 10 unknowns and
        // 2 extras, i = 8 takes residue name 0 and i = 9 takes name 1. A position without a stored
        // name gives an empty text, not "Unknown equation".
        if (i >= unknowns - extras) {
            const long long extra = static_cast<long long>(extras) + i - unknowns;
            if (extra >= 0 && extra < static_cast<long long>(extraResidueNames.size()))
                return extraResidueNames[static_cast<std::size_t>(extra)];
            return std::string();
        }
        const auto found = symbolMap.find(name);
        if (found == symbolMap.end()) return kUnknownEquation;
        MVC_symbol_info* entry = found->second;
        // A state has no residue text of its own here, so its equation is written as a zero
        // derivative: x gives "x' = 0.0", followed by " IN " and a box label when there is one.
        // The label of the derivative's entry is preferred to the label of the state.
        if (entry->category() == DYNAMIC) {
            const std::string derivative = name + "'";
            const std::string text = derivative + " = 0.0";
            const auto derivativeEntry = symbolMap.find(derivative);
            if (derivativeEntry != symbolMap.end() && derivativeEntry->second->boxLabel() != nullptr)
                return text + " IN " + derivativeEntry->second->boxLabel();
            if (entry->boxLabel() != nullptr) return text + " IN " + entry->boxLabel();
            return text;
        }
        return entry->boxLabel() != nullptr ? entry->boxLabel() : kUnknownEquation;
    }
    const auto found = symbolMap.find(name);
    if (found == symbolMap.end()) return kUnknownEquation;
    MVC_symbol_info* entry = found->second;
    const bool derivative = entry->category() == DERIVATIVE;
    // In a box, a name that already belongs to a derivative gets the "= 0.0" form, and another
    // name gives just its label. Without a label the latter is an empty text, whereas the global
    // branch answers "Unknown equation".
    std::string text = derivative ? name + " = 0.0" : std::string();
    if (entry->boxLabel() != nullptr) text += (derivative ? " IN " : "") + textOf(entry->boxLabel());
    return text;
}

std::string INTEG_solver::getVarNameInVector(const std::string& tag, int position)
{
    // Searches the whole symbol map, so the cost grows with the number of names, and the first
    // entry stored at this array and index answers. No match gives an empty text.
    for (const auto& item : symbolMap) {
        MVC_symbol_info* entry = item.second;
        if (entry->storageArray() != tag || entry->storageIndex() != position) continue;
        // The box label is preferred to the variable's name. Without one, a state is shown as its
        // derivative, with an apostrophe added.
        if (entry->boxLabel() != nullptr) return entry->boxLabel();
        return entry->category() == DYNAMIC ? entry->name() + "'" : entry->name();
    }
    return std::string();
}

void INTEG_solver::checkRanges()
{
    for (MVC_symbol_info* entry : rangedSymbols) entry->checkRanges();
}

void INTEG_solver::residuesLogSetup(const EResiduesLogInfo& info)
{
    residuesLog = info;
}

// --- the status log --------------------------------------------------------------------------

void INTEG_solver::logStatus()
{
    INTEG_topClass* mainModel = owner->mainModel();
    // A model running under a deck writes no status page at all.
    if (mainModel != nullptr && mainModel->deck) return;

    std::ostringstream html;
    html << "<p><b>ACTUAL VALUES FOR MODEL VARIABLES:</b></p>\n";
    // The ZONE variables by ZONE index, the first one of an index.
    std::map<int, MVC_symbol_info*> zones;
    // Running out of memory while collecting the zones costs only the zone section: the variable
    // list goes on and a notice replaces that section.
    bool zonesKept = true;
    for (const auto& item : symbolMap) {
        MVC_symbol_info* entry = item.second;
        if (entry->type() == ENUM_DECL) continue;
        // An entry without storage has no value to show (and would report that it has none).
        const std::string value = entry->deckVarValueAddress() != nullptr
                                      ? entry->value().inStringFormat(20, true, true)
                                      : std::string();
        html << "<p>" << escapeHtmlText(item.first) << " = " << escapeHtmlText(value) << "</p>\n";
        // Requiring the key to be the entry's own name leaves aliases out of the zone list. A
        // negative zone number marks an entry that belongs to no zone.
        if (zonesKept && item.first == entry->name() && entry->boxZNumber() >= 0) {
            try {
                zones.emplace(entry->boxZNumber(), entry);
            } catch (const std::bad_alloc&) {
                zonesKept = false;
            }
        }
    }
    if (!zonesKept) {
        html << "<p>Cannot print ZONE's info for this model.</p>\n";
    } else if (!zones.empty()) {
        html << "<p><b>Model ZONE's status:</b></p>\n";
        for (const auto& zone : zones) {
            // A ZONE index outside the model's branch table shows no active branch (0).
            const int index = zone.first;
            // Zones and branches count from 0 in the table and from 1 in the log, so the -1 chosen
            // here is printed as branch 0, and entry 2 of zone index 0 as "ZONE 1 has active the
            // branch 3".
            const int branch = owner->zoneBranches != nullptr && index < owner->nZones
                                   ? owner->zoneBranches[index]
                                   : -1;
            html << "<p>ZONE " << index + 1 << " has active the branch " << branch + 1 << "</p>\n";
            html << "<p>" << escapeHtmlText(textOf(zone.second->boxLabel())) << "</p>\n";
        }
    }
    html << "<p><b>END OF ACTUAL VALUES FOR MODEL VARIABLES:</b></p>\n";

    TKI_manager* runManager = manager();
    if (runManager == nullptr) return;
    // The log flag and the debug level come from the main model when there is one, while the time
    // written is the owner's.
    INTEG_topClass& logger = mainModel != nullptr ? *mainModel : *owner;
    const bool active = true;
    runManager->logDirect(logger.pointLogFlag, owner->TIME, "DBG0", html, active,
                          logger.debugLevel());
}
