// Restoring variables: the two entry operations, the dispatcher with its choice of format, the
// per-variable rule every reader applies, and the name forms it accepts.
#include <set>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_pathText.h"
#include "core/TKI_timing.h"
#include "core/TKI_usedInputFiles.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kRestoreSection = "RESTORE_STATE";

// A restore that has no reader here: a format code outside 1..8, or HDF5, whose reader joins with
// its files. Warning 241; nothing is read.
void refuseRestore(INTEG_topClass& model, int format, const std::string& name)
{
    model.runErrReport(stateWarning, stateFormatUnavailableText(stateRestoreCaller, format, name).c_str());
}

}  // namespace

void MVC_modelDyn::restoreVars(const std::string& name, const std::string& pattern, int format,
                               int record, bool stateLines)
{
    if (!isDocuMode(format)) {
        refuseRestore(*owner, format, name);
        return;
    }
    if (format == T_MEMORY_BIN) {
        readVarsMemoryBin(name);
        return;
    }
    std::string path = name;
    normalizePathSeparators(path, true);
    if (stateFileExtension(path) == docuModeDefaultExtension(T_HTML)) {
        owner->runErrReport(stateFatal, stateHtmlRestoreText(name).c_str());
        return;
    }
    std::set<std::string> selection;
    if (auto* solver = dynamic_cast<INTEG_solver*>(this)) {
        for (const std::string& matching : solver->getVariablesMatching(pattern)) selection.insert(matching);
    }
    restoreStateFile(name, selection, format, record, stateLines);
}

void MVC_modelDyn::restoreVarsList(const std::string& name, const std::vector<std::string>& names,
                                   int format, int record)
{
    if (!isDocuMode(format)) {
        refuseRestore(*owner, format, name);
        return;
    }
    restoreStateFile(name, std::set<std::string>(names.begin(), names.end()), format, record, false);
}

void MVC_modelDyn::restoreStateFile(const std::string& name, const std::set<std::string>& selection,
                                    int format, int record, bool stateLines)
{
    const t_profilerSection section(kRestoreSection, owner->perfFlag());
    if (!isDocuMode(format)) {
        refuseRestore(*owner, format, name);
        return;
    }
    std::string given = name;
    normalizePathSeparators(given, true);
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    const bool quiet = main->debugLevel() <= 1;
    if (format == T_MEMORY) {
        readVarsMemory(given, selection, quiet);
        return;
    }
    std::string path = expandFilePath(given);
    resolveFileFormat(stateRestoreCaller, path, format);
    registerUsedInputFile(given, path);
    switch (format) {
    case T_TEXT: readVarsText(given, path, selection, quiet, stateLines); break;
    case T_XML: readVarsXML(given, path, selection, quiet); break;
    case T_CSV: readVarsCSV(given, path, selection, quiet); break;
    case T_HDF5: readVarsHDF5(given, path, selection, quiet, record); break;
    default: break;
    }
}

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
    const std::size_t dot = name.find('.');
    return dot != std::string::npos && selection.count(name.substr(dot + 1)) != 0;
}

void MVC_modelDyn::restoreVariable(std::string& name, const std::set<std::string>& selection,
                                   const std::string& value, int& ok, int& nok, int& dismissed,
                                   bool quiet)
{
    const std::string asRead = name;
    name = normaliseRestoredName(name);
    // A name that is registered only with the library name in front takes that form, so that
    // the selection (which holds registered names) knows it.
    const char* library = owner->infoLibraryName(false);
    if (symbolMap.count(name) == 0 && library != nullptr && *library != '\0') {
        const std::string prefixed = std::string(library) + "." + name;
        if (symbolMap.count(prefixed) != 0) name = prefixed;
    }
    auto warn = [&](const std::string& text) {
        if (!quiet) owner->runErrReport(stateWarning, text.c_str());
    };
    if (MVC_symbol_info* symbol = findSymbol(name)) {
        if (!isSelectedForRestore(name, selection)) {
            warn(stateDismissedText(asRead));
            ++dismissed;
        } else if (setSymbolValueFromString(symbol, name, value, quiet, false)) {
            ++ok;
        } else {
            warn(stateCannotSetText(asRead));
            ++nok;
        }
        return;
    }
    auto* solver = dynamic_cast<INTEG_solver*>(this);
    if (arrayMap.count(name) != 0 && solver != nullptr) {
        if (solver->setValueAsString(name, value, quiet, true)) {
            ++ok;
        } else {
            warn(stateCannotSetArrayText(asRead));
            ++nok;
        }
        return;
    }
    warn(stateNotFoundText(asRead));
    ++nok;
}
