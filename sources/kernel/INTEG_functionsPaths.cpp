// File names given by model code turned into the paths to open, the working folder, the
// workspace libraries and the deck's record of the input files a run used.
#include <iostream>
#include <iterator>

#include "core/INTEG_topClass.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "deck/INTEG_deck.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "tables/INTEG_deckFiles.h"
#include "xml/TKI_settings.h"

namespace {

const char* const kCannotOpenFile = "ERROR 244, cannot open file ";
const char* const kRegisterNotFound =
    "Warning: deckRegisterFile(), file identifier to register not found in disk: ";
// Catalogue warning "RUV:7:242:01:98 %s\n".
const int kRegisterNotFoundCode = 242;
const char* const kFileMissingStart = "ERROR, file ";
const char* const kFileMissingEnd = " does not exists";

// Appends the whole file to *text; false when it cannot be opened or text is null.
bool appendFileContent(INTEG_topClass* model, const std::string& path, std::string* text)
{
    TKI_ifstream in(path);
    if (!in.is_open()) {
        model->logLine("DBG0", "\n***** Error opening file " + path + ".\n");
        return false;
    }
    // Tested after the opening, so a file that cannot be opened is logged even when no text is
    // wanted.
    if (text == nullptr) return false;
    // Text already in *text stays in front of the file's content.
    text->append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// Normalizes the separators, then lets resolveFilePath find the path from the manager, the run
// mode and the destination folder. Without a model or its top class the normalized name is
// returned unresolved.
std::string INTEG_functions::expandFilePath(const std::string& name)
{
    std::string normalized = name;
    normalizePathSeparators(normalized, true);

    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr || model->topClass() == nullptr)
        return normalized;

    TKI_manager* manager = model->manager();
    const std::string destination = manager != nullptr ? manager->destinationPath() : "";
    std::string resolved;
    std::string error;
    // A failure is only printed; the caller still gets resolved as the call left it and has to
    // test the path itself.
    if (!resolveFilePath(manager, model->runMode, normalized, resolved, error, destination, ""))
        std::cout << kCannotOpenFile << normalized << std::endl;
    return resolved;
}

std::string INTEG_functions::expandFilePath(INTEG_topClass* object, const std::string& name)
{
    // A function library lent to the object for this call; its destructor detaches it.
    INTEG_functions functions(object);
    return functions.expandFilePath(name);
}

// Takes the manager's destination folder, or the current folder of the process when there is no
// model, no manager or no destination. A nonempty result ends with a separator, so a file name can
// be appended directly.
std::string INTEG_functions::getWorkingDir()
{
    std::string folder;
    if (INTEG_topClass* model = mainModelPtr()) {
        if (TKI_manager* manager = model->manager())
            folder = manager->destinationPath();
    }
    if (folder.empty())
        folder = getCurrentDir();
    // Returned before the separator is added; otherwise an unknown folder would turn into "/", the
    // root.
    if (folder.empty())
        return folder;
    // Added before the normalization so that the final separator gets the same treatment as the
    // others.
    folder += '/';
    normalizePathSeparators(folder, true);
    return folder;
}

std::string INTEG_functions::getWorkingDir(INTEG_topClass* object)
{
    INTEG_functions functions(object);
    return functions.getWorkingDir();
}

std::string INTEG_functions::joinName(const std::string& prefix, const std::string& name)
{
    // An empty prefix adds no leading dot: "" and "x" give "x", while "a" and "x" give "a.x".
    return prefix.empty() ? name : prefix + "." + name;
}

bool INTEG_functions::getWksLibs(std::set<std::string>& libraries)
{
    // Cleared first, so the caller never finds old entries after a false result.
    libraries.clear();
    INTEG_topClass* model = mainModelPtr();
    TKI_manager* manager = model != nullptr ? model->manager() : nullptr;
    if (manager == nullptr || manager->settings() == nullptr)
        return false;
    // The names are collected in a local set and handed over only on success. The order list is
    // needed for the call alone and is dropped.
    std::set<std::string> names;
    std::vector<std::string> order;
    const bool ok = manager->settings()->getWksLibs(names, order);
    if (ok)
        libraries = names;
    return ok;
}

bool INTEG_functions::getWksLibs(INTEG_topClass* object, std::set<std::string>& libraries)
{
    INTEG_functions functions(object);
    return functions.getWksLibs(libraries);
}

bool INTEG_functions::deckIsEnabled()
{
    INTEG_topClass* model = mainModelPtr();
    return model != nullptr && model->deck;
}

// Records the file as a used input whether or not it exists, and returns true in both cases. A
// missing file shows only as a warning, and only when the model does not run as a deck.
bool INTEG_functions::deckRegisterFile(const std::string& name)
{
    const std::string path = expandFilePath(name);
    registerUsedInputFile(name, path);
    INTEG_topClass* model = mainModelPtr();
    if (model != nullptr && !model->deck && model->manager() != nullptr && !fileExists(path)) {
        // One operand has to be a std::string for the concatenation to work. The result is kept in
        // a named variable so that c_str() stays valid during the report.
        const std::string text = kRegisterNotFound + std::string("\"") + name + "\"";
        model->runErrReport(kRegisterNotFoundCode, text.c_str());
    }
    return true;
}

bool INTEG_functions::deckIsPublicMapTable(const std::string& name)
{
    if (mainModelPtr() == nullptr)
        return false;
    std::string path;
    // The path found by the lookup is not needed here; only the answer is returned.
    return INTEG_simula::deckIsPublicMapTableInternal(name, path);
}

bool INTEG_functions::deckIsPublicVar(const std::string& name)
{
    // The cast gives null both for a missing model and for one that is not an INTEG_simula, so one
    // test covers the two cases.
    auto* model = dynamic_cast<INTEG_simula*>(mainModelPtr());
    if (model == nullptr) return false;
    INTEG_deck* deck = model->getSolver()->deck;
    if (deck == nullptr) return false;
    const auto entry = deck->publicVars.find(name);
    // A name listed with a null entry counts as not public.
    return entry != deck->publicVars.end() && entry->second != nullptr;
}

std::string INTEG_functions::checkFileExists(const std::string& name)
{
    // The path is returned even when the file is missing, so the printed message is the only sign
    // of it. existsFile expands the path again and registers it as a used input. Without a model
    // it answers false, and the message then appears for any name.
    const std::string path = expandFilePath(name);
    if (!existsFile(path))
        std::cout << kFileMissingStart << path << kFileMissingEnd << std::endl;
    return path;
}

bool INTEG_functions::existsFile(const std::string& name)
{
    if (mainModelPtr() == nullptr) return false;
    std::string normalized = name;
    normalizePathSeparators(normalized, true);
    const std::string path = expandFilePath(normalized);
    // Registered before the test, so a file that turns out to be missing is passed to the record
    // too.
    registerUsedInputFile(normalized, path);
    if (!deckIsEnabled()) return fileExists(path);
    std::string local;
    // In a deck a local public file takes precedence, and the cardpack is read only when there is
    // none.
    if (deckLocalPublicFile(mainModelPtr(), normalized, local)) return true;
    std::string content;
    std::string errors;
    // Presence in the cardpack is found by reading the file in full. The content is of no use here
    // and is wiped at once, since it is decrypted text.
    const bool held = readCardpackFile(normalized, content, errors);
    wipeDecryptedText(content);
    return held;
}

// Searches in the same order as existsFile: outside a deck the expanded path on disk, in a deck
// the local public file and then the cardpack. The result is true only when the content was also
// stored, so a null text gives false.
bool INTEG_functions::eReadFileAsString(const std::string& name, std::string* text)
{
    INTEG_topClass* model = mainModelPtr();
    if (model == nullptr) return false;
    std::string normalized = name;
    normalizePathSeparators(normalized, true);
    const std::string path = expandFilePath(normalized);
    registerUsedInputFile(normalized, path);

    if (deckIsEnabled()) {
        std::string local;
        if (deckLocalPublicFile(mainModelPtr(), normalized, local)) {
            model->logLine("DBG1", "Reading public file " + local + " from deck execution directory...");
            return appendFileContent(model, local, text);
        }
        std::string content;
        std::string errors;
        // The cardpack is searched by the normalized name, not by the expanded path, which serves
        // only for the log message here.
        if (!readCardpackFile(normalized, content, errors)) {
            model->logLine("DBG0", "\n***** Error opening file " + path + ".\n" + errors + "\n");
            return false;
        }
        model->logLine("DBG1", "Reading public file " + normalized + " from deck cardpack...");
        const bool stored = text != nullptr;
        // Replaces what *text held, unlike the file branches, which append. The content is copied
        // rather than moved so that the local buffer still holds the decrypted text when it is
        // wiped.
        if (stored) *text = content;
        wipeDecryptedText(content);
        return stored;
    }
    model->logLine("DBG1", "Reading file " + path + " ...");
    return appendFileContent(model, path, text);
}
