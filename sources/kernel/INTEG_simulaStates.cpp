// The experiment statements of state and variable files: the store names and selections they
// hand to the solver's state front and to the model layer's readers and writers.
#include <string>
#include <vector>

#include "MVC/MVC_stateFiles.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_pathText.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// A null pointer becomes an empty list, so the vector statements need no check of their own. The
// result is a copy, independent of the caller's object.
std::vector<std::string> namesOf(const EVectorString* names)
{
    return names != nullptr ? names->elements : std::vector<std::string>();
}

// The file of an event-state statement: a name with a '.' as given, else expanded with ".rpt";
// `extension` is the extension of its file name from the first '.'.
std::string eventStateFile(INTEG_simula& model, const std::string& file, std::string& extension)
{
    // A '.' anywhere in the text counts, also one in a directory part; only a text with none at
    // all gets the extension added. The result is not yet a full path: both callers still pass it
    // through expandFilePath.
    const std::string name = file.find('.') != std::string::npos
                                 ? file
                                 : expandPathWithExtension(model.manager(), file.c_str(),
                                                           stateEventsExtension);
    extension = pathExtension(name);
    return name;
}

// The comparison is exact, so a different case or a longer ending is not accepted.
bool isEventStateExtension(const std::string& extension)
{
    return extension == stateEventsExtension || extension == stateEventsOtherExtension;
}

}  // namespace

void INTEG_simula::SAVE_VARS(const std::string& file, std::string pattern, int format)
{
    INTEG_solver* solver = getSolver();
    // For T_MEMORY the name is the key of a buffer, not a path, and must reach the solver
    // unchanged; otherwise a later lookup under the same name would miss it.
    const std::string store = format == T_MEMORY ? file : expandFilePath(file);
    solver->saveVars(store, solver->expandCategoryReferences(pattern), {}, {}, format, false, false);
}

void INTEG_simula::SAVE_VARS_CATEGORY(const std::string& file, int code, bool value, int format)
{
    const std::string store = format == T_MEMORY ? file : expandFilePath(file);
    // The category is resolved to explicit names here, so the solver gets a finished list and no
    // pattern has to be expanded.
    getSolver()->saveVarsList(store, getVariablesWithCategory(code, value, true).elements, format);
}

void INTEG_simula::SAVE_VARS_VECTOR(const std::string& file, EVectorString* names, int format)
{
    const std::string store = format == T_MEMORY ? file : expandFilePath(file);
    getSolver()->saveVarsList(store, namesOf(names), format);
}

void INTEG_simula::SAVE_STATE(const std::string& file, int format, bool flag)
{
    // Both memory formats name a buffer, so neither name is expanded as a path.
    const bool buffer = format == T_MEMORY || format == T_MEMORY_BIN;
    getSolver()->saveState(buffer ? file : expandFilePath(file), format, false, flag);
}

void INTEG_simula::SAVE_STATE_EVENTS(const std::string& file)
{
    std::string extension;
    const std::string name = eventStateFile(*this, file, extension);
    // An empty extension is let through, while a different one is reported and nothing is written.
    // RESTORE_STATE_EVENTS is stricter and refuses the empty one too.
    if (!extension.empty() && !isEventStateExtension(extension)) {
        runErrReport(stateFatal, stateEventsSaveRefused);
        return;
    }
    // The third argument is what separates this from SAVE_STATE, which passes false there; the
    // format is fixed to text.
    getSolver()->saveState(expandFilePath(name), T_TEXT, true, false);
}

t_restoreResult INTEG_simula::RESTORE_VARS(const std::string& file, std::string pattern, int format, int point)
{
    INTEG_solver* solver = getSolver();
    // A binary buffer is restored without a selection, so the pattern is ignored for that format.
    const std::string selection =
        format == T_MEMORY_BIN ? std::string() : solver->expandCategoryReferences(pattern);
    // Callers count points from 1 and the solver from 0, so point 1 is passed as 0 and point 3 as
    // 2. The file name goes to the solver as given, without expandFilePath.
    const t_restoreResult result = solver->restoreVars(file, selection, format, point - 1, false);
    // A whole state puts the model back at a point a run had reached; a selection of variables
    // is an input like any other. A refused state changed nothing.
    if (!result.refused && (format == T_MEMORY_BIN || pattern == "*")) solver->restoredPoint = true;
    return result;
}

t_restoreResult INTEG_simula::RESTORE_VARS_CATEGORY(const std::string& file, int code, bool value, int format,
                                                    int point)
{
    // Restoring a category does not set restoredPoint, even if the category happens to cover every
    // variable; only the paths for a whole state do that.
    return getSolver()->restoreVarsList(file, getVariablesWithCategory(code, value, true).elements, format,
                                        point - 1);
}

t_restoreResult INTEG_simula::RESTORE_VARS_VECTOR(const std::string& file, EVectorString* names, int format,
                                                  int point)
{
    // Null names give an empty list. As with a category, restoredPoint is left alone.
    return getSolver()->restoreVarsList(file, namesOf(names), format, point - 1);
}

t_restoreResult INTEG_simula::RESTORE_STATE(const std::string& file, int format, int point)
{
    // The pattern "*" is what makes RESTORE_VARS treat this as a whole state and set
    // restoredPoint, unless the restore is refused.
    return RESTORE_VARS(file, "*", format, point);
}

t_restoreResult INTEG_simula::RESTORE_STATE_EVENTS(const std::string& file)
{
    std::string extension;
    const std::string name = eventStateFile(*this, file, extension);
    // The name is checked before anything is touched, so a wrong extension leaves the model's
    // event maps as they were.
    if (!isEventStateExtension(extension)) {
        runErrReport(stateFatal, stateEventsRestoreRefused);
        return {true, 0};
    }
    const std::string path = expandFilePath(name);
    // The maps are emptied before the solver reads the file, so that events of the present state
    // are not mixed with those being restored.
    clearEventMaps();
    // The point index is passed directly, without the usual subtraction: -2 is what RESTORE_VARS
    // would pass for a point of -1. The last argument is true here and false in RESTORE_VARS.
    const t_restoreResult result = getSolver()->restoreVars(path, "*", T_TEXT, -2, true);
    if (!result.refused) getSolver()->restoredPoint = true;
    return result;
}

bool INTEG_simula::COPY_VARS(const std::string& source, int sourceFormat, const std::string& target,
                             int targetFormat, std::string pattern)
{
    INTEG_solver* solver = getSolver();
    // Each side is handled by its own format, so a copy can go from a buffer to a file or the
    // other way round, with only the file side expanded.
    const std::string from = sourceFormat == T_MEMORY ? source : expandFilePath(source);
    const std::string to = targetFormat == T_MEMORY ? target : expandFilePath(target);
    return solver->copyVars(from, sourceFormat, to, targetFormat,
                            solver->expandCategoryReferences(pattern));
}

int INTEG_simula::copyPart(INTEG_simula* other, std::string pattern)
{
    // Copying a model onto itself ends here with 0, before the solver is asked for or the pattern
    // expanded.
    if (other == this) return 0;
    INTEG_solver* solver = getSolver();
    return solver->copyPart(other, solver->expandCategoryReferences(pattern));
}

void INTEG_simula::DELETE_STATE_BIN(const std::string& name)
{
    getSolver()->deleteStateBin(name);
}

bool INTEG_simula::deleteMemoryBuffer(const std::string& name)
{
    return getSolver()->deleteMemoryBuffer(name);
}

std::string INTEG_simula::getMemoryBuffer(const std::string& name)
{
    return getSolver()->getMemoryBuffer(name);
}

std::string INTEG_simula::getMemoryBufferFMI(const std::string& name)
{
    return getSolver()->getMemoryBufferFMI(name);
}

std::uint64_t INTEG_simula::getMemoryBufferFMIBinSize(const std::string& name)
{
    return getSolver()->getMemoryBufferFMIBinSize(name);
}

// The caller owns the destination and must provide enough room; getMemoryBufferFMIBinSize, called
// first with the same name, tells how much.
int INTEG_simula::getMemoryBufferFMIBin(const std::string& name, char* destination)
{
    return getSolver()->getMemoryBufferFMIBin(name, destination);
}

void INTEG_simula::setMemoryBufferFMIBin(const std::string& name, const char* bytes,
                                         std::uint64_t size)
{
    getSolver()->setMemoryBufferFMIBin(name, bytes, size);
}
