// The model's side of file look-up: the deck's public files in the used-input-file registry and
// the experiment's name and folder.
#include "core/TKI_files.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_simula.h"

// Looks up a deck's public files and builds the experiment's name and folder. The registry look-up
// accepts an entry only while its flag is clear and hands its path out with normalized separators.
// The deck directory look-up falls back on it when the main model's deckDirectoryFiles is off, and
// in both cases keeps just the file name. The experiment texts come back empty without a top class
// or without their source text.
bool INTEG_simula::deckIsPublicMapTableInternal(const std::string& name, std::string& path)
{
    const TKI_usedInputFileMap& registry = usedInputFileRegistry();
    const auto entry = registry.find(name);
    if (entry == registry.end() || entry->second.flag)
        return false;
    path = entry->second.path;
    normalizePathSeparators(path, true);
    return true;
}

bool INTEG_simula::deckDirectoryStateFile(const std::string& name, const std::string& path,
                                          std::string& file)
{
    // The switch is read from the main model when there is one, so a submodel follows its choice.
    INTEG_topClass* main = mainModel() != nullptr ? mainModel() : this;
    std::string candidate;
    std::string listed;
    if (main->deckDirectoryFiles) {
        // Only a bare file name: a name from outside must not lead out of the folder.
        candidate = pathFileName(path);
        if (candidate == "." || candidate == "..") return false;
    } else if (deckIsPublicMapTableInternal(name, listed)) {
        candidate = pathFileName(INTEG_functions::expandFilePath(this, listed));
    }
    // The caller's text is written only after this test, so it keeps its old value on false.
    if (candidate.empty() || !fileExists(candidate)) return false;
    file = candidate;
    return true;
}

std::string INTEG_simula::getExperimentName()
{
    if (topClass() == nullptr || experimentName == nullptr) return std::string();
    return experimentName;
}

std::string INTEG_simula::getExperimentDir()
{
    if (topClass() == nullptr || experimentDir == nullptr) return std::string();
    std::string experiment;
    if (!experimentPathFromDottedName(experimentDir, experiment)) return std::string();
    // Building a std::string from a null pointer is undefined, so a null name becomes an empty
    // text.
    auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    return experimentFolderPath(manager(), text(infoLibraryName(false)),
                                text(infoComponentName(false)), text(infoPartitionName(false)),
                                experiment);
}
