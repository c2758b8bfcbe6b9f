/*
 * Loads shared modules at run time and resolves their functions on demand. A helper opens its
 * module on construction and closes it on destruction; entry addresses are cached in the caller's
 * entry objects and tied to a load number. Free functions build the list of candidate paths for a
 * module and try them in order, gathering the reason for each failure into one message.
 */
#include "core/TKI_dllHelper.h"

#include <stdexcept>
#include <utility>

#include "core/INTEG_topClass.h"
#include "core/TKI_dates.h"
#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "platform/modules.h"

namespace {

const char* const kUnableToLoad = "Unable to load library ";
const char* const kNoModuleLoaded = "No dll loaded!";
const char* const kEntryMissingHead = "Function ";
const char* const kEntryMissingMiddle = " doesn't exist in dll ";
const char* const kUnexpectedError = "Unexpected error loading ";
const char* const kModuleSuffix = ".so";
const char* const kParentFolder = "../";
const char* const kPlatformFolder = "../platform/";
const char* const kLoadedModuleTag = "DBG1";
const char* const kLoadedModule = "Module loaded: ";
const char* const kModuleFolderSetting = "ZELINT_MODULE_DIR";

const char* const kTried = ". Tried:";
const char* const kSystemSearch = " (the system's module search)";
const char* const kNoSystemReason = "it cannot be loaded";

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

// The base text names only the path; the system's reason is kept apart so that loadFirstCandidate
// can format it per try.
TKI_moduleLoadError::TKI_moduleLoadError(const std::string& path, std::string systemReason)
    : std::logic_error(kUnableToLoad + path), m_systemReason(std::move(systemReason))
{
}

TKI_dllHelper::TKI_dllHelper(const std::string& path, bool searchFolder)
    : m_path(path), m_searchFolderFlag(searchFolder)
{
    load();
}

TKI_dllHelper::~TKI_dllHelper()
{
    unload();
}

std::string TKI_dllHelper::libraryPath() const
{
    return m_path;
}

void TKI_dllHelper::load()
{
    // A repeated load keeps the open module and its load number, so cached entry addresses stay
    // valid.
    if (m_module != nullptr) return;
    if (m_searchFolderFlag) m_searchFolder = moduleSearchFolder(m_path);
    m_module = platform::openModule(m_path);
    if (m_module == nullptr) throw TKI_moduleLoadError(m_path, platform::lastModuleError());
    // Counts successful loads only. A new number makes every address cached under an earlier load
    // stale.
    ++m_loadNumber;
}

void TKI_dllHelper::unload()
{
    if (m_module == nullptr) return;
    platform::closeModule(m_module);
    m_module = nullptr;
}

void* TKI_dllHelper::entryAddress(TKI_dllEntry& entry, const char* name)
{
    if (m_module == nullptr) throw std::logic_error(kNoModuleLoaded);
    // Looks the symbol up once per load. After an unload and a new load the numbers differ, so an
    // address into the closed module is not reused. A failed lookup is cached as well and throws
    // again on each call.
    if (!entry.bound || entry.loadNumber != m_loadNumber) {
        entry.address = platform::findModuleSymbol(m_module, name);
        entry.bound = true;
        entry.loadNumber = m_loadNumber;
    }
    if (entry.address == nullptr)
        throw std::logic_error(kEntryMissingHead + std::string(name) + kEntryMissingMiddle + m_path);
    return entry.address;
}

std::string TKI_dllHelper::moduleSearchFolder(const std::string& path)
{
    std::size_t separator = std::string::npos;
    // Runs from the last character down to index 1. A separator at index 0 is not seen, so "/a.so"
    // yields an empty folder.
    for (std::size_t i = path.size(); i-- > 1;) {
        if (isSeparator(path[i])) {
            separator = i;
            break;
        }
    }
    if (separator == std::string::npos) return std::string();
    std::string folder = path.substr(0, separator);
    // A path starting with a dot is taken relative to the program's folder, not the current
    // directory.
    if (path[0] == '.') {
        const std::string programFolder = pathDirectory(platform::programFilePath());
        if (!programFolder.empty()) folder = programFolder + folder;
    }
    folder = replaceChar(std::move(folder), '\\', '/');
    // Starting at index 2 leaves a leading double slash alone. Each pass removes one slash, so
    // "ab///c" becomes "ab//c" and then "ab/c".
    for (std::size_t pair = folder.find("//", 2); pair != std::string::npos; pair = folder.find("//", 2))
        folder.erase(pair + 1, 1);
    return folder;
}

std::string outsideModuleFileName(const std::string& base)
{
    return base + "_" + getPlatformTag() + kModuleSuffix;
}

std::vector<std::string> outsideModuleCandidates(const std::string& base, bool platformFolder)
{
    const std::string file = outsideModuleFileName(base);
    const std::string tag = getPlatformTag();
    std::string runtimeFolder;
    // With "." the second candidate becomes "./" plus the file name. Its slash sets it apart from
    // the bare name, which goes through the system's module search.
    if (!getRuntimeModuleFolder(runtimeFolder)) runtimeFolder = ".";
    std::vector<std::string> candidates{file, runtimeFolder + "/" + file,
                                        kParentFolder + tag + "/" + file};
    if (platformFolder) candidates.push_back(kPlatformFolder + tag + "/" + file);
    return candidates;
}

bool moduleFolderSetting(std::string& folder)
{
    return getEnvVar(kModuleFolderSetting, folder) && !folder.empty();
}

TKI_dllHelper* loadFirstCandidate(const std::vector<std::string>& candidates, std::string& message,
                                  TKI_dllHelper* (*create)(const std::string& path))
{
    // An empty list returns null and leaves the message as it was.
    if (candidates.empty()) return nullptr;
    std::string tries;
    for (const std::string& candidate : candidates) {
        tries += '\n';
        try {
            TKI_dllHelper* loader = create(candidate);
            message.clear();
            return loader;
        } catch (const TKI_moduleLoadError& error) {
            tries += failedModuleTry(candidate, error.systemReason());
        } catch (const std::exception& error) {
            tries += error.what();
        } catch (...) {
            tries += unexpectedLoadError(candidate);
        }
    }
    message = kUnableToLoad + pathFileName(candidates.front()) + kTried + tries;
    return nullptr;
}

std::string failedModuleTry(const std::string& path, const std::string& systemReason)
{
    std::string reason = systemReason;
    // The system's reason may already start with the path and a colon; that prefix is cut because
    // the path is put in front again below.
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    if (reason.empty()) reason = kNoSystemReason;
    const bool searched = path.find('/') == std::string::npos;
    return path + (searched ? kSystemSearch : "") + ": " + reason;
}

std::string unexpectedLoadError(const std::string& what)
{
    return kUnexpectedError + what;
}

void logLoadedModule(INTEG_topClass* reporter, const std::string& path)
{
    // skip
    if (reporter != nullptr) reporter->logLine(kLoadedModuleTag, kLoadedModule + path);
}
