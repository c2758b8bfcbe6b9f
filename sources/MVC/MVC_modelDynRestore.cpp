// Restoring variables: the two entry operations, the dispatcher with its choice of format, the
// per-variable rule every reader applies, and the name forms it accepts.
#include <set>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_timing.h"
#include "core/TKI_usedInputFiles.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Turns a restore request into values set on the model's symbols. The entry operations build the
// set of selected names, and restoreStateFile settles path and format before it calls one reader.
// The text, CSV and XML readers come back here for each named value, through restoreVariable when
// the value is whole and refuseVariable when it is not. Both first bring the name to its
// registered form, because the selection is compared by exact text. The counters belong to the
// reader and are passed in by reference.
const char* const kRestoreSection = "RESTORE_STATE";
// A restore that read nothing.
const t_restoreResult kRefused{true, 0};

// A restore that has no reader here: a format code outside 1..8, or HDF5, whose reader joins with
// its files. Warning 241; nothing is read.
void refuseRestore(INTEG_topClass& model, int format, const std::string& name)
{
    model.runErrReport(stateWarning, stateFormatUnavailableText(stateRestoreCaller, format, name).c_str());
}

}  // namespace

t_restoreResult MVC_modelDyn::restoreVars(const std::string& name, const std::string& pattern, int format,
                                          int record, bool stateLines)
{
    if (!isDocuMode(format)) {
        refuseRestore(*owner, format, name);
        return kRefused;
    }
    // Leaves before the pattern is matched, so pattern, record and stateLines have no effect on
    // this format.
    if (format == T_MEMORY_BIN) return readVarsMemoryBin(name);
    std::string path = name;
    normalizePathSeparators(path, true);
    // The extension in the name decides here, not the format argument: a T_TEXT request for a name
    // with the HTML extension is refused too.
    if (stateFileExtension(path) == docuModeDefaultExtension(T_HTML)) {
        owner->runErrReport(stateFatal, stateHtmlRestoreText(name).c_str());
        return kRefused;
    }
    std::set<std::string> selection;
    // For a model that is not an INTEG_solver the selection stays empty, and restoreVariable then
    // dismisses every symbol it finds.
    if (auto* solver = dynamic_cast<INTEG_solver*>(this)) {
        for (const std::string& matching : solver->getVariablesMatching(pattern)) selection.insert(matching);
    }
    return restoreStateFile(name, selection, format, record, stateLines);
}

// The names are taken literally, not as patterns, and duplicates collapse in the set. State lines
// are off, so a text reader treats their keywords as ordinary variable names.
t_restoreResult MVC_modelDyn::restoreVarsList(const std::string& name, const std::vector<std::string>& names,
                                              int format, int record)
{
    if (!isDocuMode(format)) {
        refuseRestore(*owner, format, name);
        return kRefused;
    }
    return restoreStateFile(name, std::set<std::string>(names.begin(), names.end()), format, record, false);
}

t_restoreResult MVC_modelDyn::restoreStateFile(const std::string& name, const std::set<std::string>& selection,
                                               int format, int record, bool stateLines)
{
    const t_profilerSection section(kRestoreSection, owner->perfFlag());
    if (!isDocuMode(format)) {
        refuseRestore(*owner, format, name);
        return kRefused;
    }
    std::string given = name;
    normalizePathSeparators(given, true);
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    // A model without a main model answers for itself. Debug levels 0 and 1 are quiet; from 2 on,
    // dismissed variables are reported.
    const bool quiet = main->debugLevel() <= 1;
    if (format == T_MEMORY) return readVarsMemory(given, selection, quiet);
    std::string path = expandFilePath(given);
    // May change both path and format, so it has to run before the path is registered and before
    // the switch picks a reader.
    resolveFileFormat(stateRestoreCaller, path, format);
    registerUsedInputFile(given, path);
    switch (format) {
    case T_TEXT: return readVarsText(given, path, selection, quiet, stateLines);
    case T_XML: return readVarsXML(given, path, selection, quiet);
    case T_CSV: return readVarsCSV(given, path, selection, quiet);
    case T_HDF5: return readVarsHDF5(given, path, selection, quiet, record);
    default: return kRefused;
    }
}

// Both path and format are in-out. A path without extension gets the default one of the format;
// otherwise the extension wins over the format passed in. A T_CSV request whose extension maps to
// T_XML is warned about and read as XML, while a T_TEXT request switches silently.
void MVC_modelDyn::resolveFileFormat(const char* caller, std::string& path, int& format)
{
    if (format == T_MEMORY) return;
    const std::string extension = stateFileExtension(path);
    if (extension.empty()) {
        path += docuModeDefaultExtension(format);
        return;
    }
    const int chosen = docuModeOfExtension(extension);
    if (chosen != format && format != T_TEXT)
        owner->runErrReport(stateWarning, stateFormatChangedText(caller, format, chosen, path).c_str());
    format = chosen;
}

// Only names with an index are rewritten: "a__b" comes back unchanged, while "a__b[01]" is looked
// up as "a.b[1]". If that form is not registered, the canonical form is returned, not the text
// read.
std::string MVC_modelDyn::normaliseRestoredName(const std::string& name)
{
    if (name.find('[') == std::string::npos) return name;
    std::string dotted = name;
    replaceDoubleUnderscoreWithDot(dotted);
    const std::string canonical = canonicalVarName(dotted, true);
    const auto registered = canonicalNames.find(canonical);
    return registered != canonicalNames.end() ? removeDerivativeUnderscores(registered->second)
                                              : canonical;
}

bool MVC_modelDyn::isSelectedForRestore(const std::string& name,
                                        const std::set<std::string>& selection)
{
    if (selection.count(name) != 0) return true;
    // Drops only the part before the first dot: "lib.x.y" is accepted when "x.y" is selected, but
    // not when only "y" is.
    const std::size_t dot = name.find('.');
    return dot != std::string::npos && selection.count(name.substr(dot + 1)) != 0;
}

std::string MVC_modelDyn::restoredName(const std::string& name)
{
    std::string registered = normaliseRestoredName(name);
    // A name that is registered only with the library name in front takes that form, so that
    // the selection (which holds registered names) knows it.
    const char* library = owner->infoLibraryName(false);
    // With library "lib", "x" becomes "lib.x" only if "x" is not in symbolMap and "lib.x" is; in
    // all other cases the name stays as normalised.
    if (symbolMap.count(registered) == 0 && library != nullptr && *library != '\0') {
        const std::string prefixed = std::string(library) + "." + registered;
        if (symbolMap.count(prefixed) != 0) registered = prefixed;
    }
    return registered;
}

namespace {

// Whether a value text is a whole value for a number of that type: a REAL or INTEGER text that
// does not convert whole is refused (never evaluated as an expression).
bool isWholeNumberText(int type, const std::string& text)
{
    if (type == REAL) {
        double value = 0.0;
        return parseReal(text.c_str(), value, false);
    }
    if (type == INTEGER) {
        int value = 0;
        return parseInt(text.c_str(), value);
    }
    // Other types pass unchecked; setSymbolValueFromString decides on them.
    return true;
}

}  // namespace

// On return name holds the registered form, which the readers collect to find missing variables.
// Exactly one of the three counters rises by one per call.
t_restoreOutcome MVC_modelDyn::restoreVariable(std::string& name, const std::set<std::string>& selection,
                                               const std::string& value, int& ok, int& nok, int& dismissed,
                                               bool quiet, bool located)
{
    // Kept because name is overwritten next and the warnings should show the text as it was read.
    const std::string asRead = name;
    name = restoredName(name);
    // A caller that reports where a variable failed (the file and line) says more than these.
    auto warn = [&](const std::string& text) {
        if (!quiet && !located) owner->runErrReport(stateWarning, text.c_str());
    };
    if (MVC_symbol_info* symbol = findSymbol(name)) {
        if (!isSelectedForRestore(name, selection)) {
            // Ignores located on purpose of the outcome: restoreFromFile prints nothing for a
            // dismissed variable, so this is its only report.
            if (!quiet) owner->runErrReport(stateWarning, stateDismissedText(asRead).c_str());
            ++dismissed;
            return t_restoreOutcome::dismissed;
        }
        // The text is checked before the setter runs, so a number that does not convert whole
        // leaves the symbol untouched.
        if (isWholeNumberText(symbol->type(), value) && setSymbolValueFromString(symbol, name, value, quiet, false)) {
            ++ok;
            return t_restoreOutcome::set;
        }
        warn(stateCannotSetText(asRead));
        ++nok;
        return t_restoreOutcome::notSet;
    }
    auto* solver = dynamic_cast<INTEG_solver*>(this);
    // Reached only when no symbol has the name. The selection is not consulted, and a whole array
    // adds one to ok however many elements it has.
    if (arrayMap.count(name) != 0 && solver != nullptr) {
        if (solver->setValueAsString(name, value, quiet, true)) {
            ++ok;
            return t_restoreOutcome::set;
        }
        warn(stateCannotSetArrayText(asRead));
        ++nok;
        return t_restoreOutcome::notSet;
    }
    warn(stateNotFoundText(asRead));
    ++nok;
    return t_restoreOutcome::notFound;
}

// Classifies a name whose value is missing or damaged, without setting or reporting anything; the
// caller reports from the outcome. An unselected symbol still counts as dismissed, so it does not
// raise nok.
t_restoreOutcome MVC_modelDyn::refuseVariable(std::string& name, const std::set<std::string>& selection,
                                              int& nok, int& dismissed)
{
    name = restoredName(name);
    const bool symbol = findSymbol(name) != nullptr;
    if (symbol && !isSelectedForRestore(name, selection)) {
        ++dismissed;
        return t_restoreOutcome::dismissed;
    }
    ++nok;
    // The || binds tighter than the ?:, so a symbol or an array gives notSet, and only a name that
    // is neither gives notFound.
    return symbol || arrayMap.count(name) != 0 ? t_restoreOutcome::notSet : t_restoreOutcome::notFound;
}

// Adds the elements because a selection may list them singly; without this, reportMissingVariables
// would count them as missing after the whole array was set. A name that is no array adds nothing.
void MVC_modelDyn::addArrayElementNames(const std::string& name, std::set<std::string>& names)
{
    const auto array = arrayMap.find(name);
    if (array == arrayMap.end()) return;
    for (MVC_symbol_info* element = array->second.firstElement(); element != nullptr; element = element->nextInChain())
        names.insert(element->name());
}
