// The user configuration file: where the store looks for it, how it is loaded (once per store,
// on demand), how the XML form is chosen by root element and version, how an older file is
// converted, how the file is written back, and the start-up sequence of a model's settings.
#include <algorithm>
#include <cstdint>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <string>

#include "core/TKI_dates.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_manager.h"
#include "core/TKI_xmlFragments.h"
#include "xml/TKI_settings.h"
#include "xml/TKI_settingsExpFile.h"
#include "xml/TKI_settingsMessages.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlToolkit.h"
#include "xml/TKI_xmlWrapper.h"
#include "xml/TKI_xmlWriter.h"

namespace {

// File names of the candidates.
const char* const kConfigName = "config";
const char* const kUserSeparator = "_";
const char* const kXmlSuffix = ".cnf.xml";
const char* const kTextSuffix = ".txt";

// The working library whose choice writes the user configuration at once.
const char* const kTestWorkingLib = "SW_TESTS_TARNIX";

// Size of the pieces in which the change check reads the file.
const std::size_t kReadChunkSize = 4096;

std::string noCandidateMessage(const std::string& path)
{
    return "User configuration file " + path + " not found";
}

std::string cannotReadMessage(const std::string& path)
{
    return "Cannot read user configuration file " + path;
}

std::string xmlFileMissingMessage(const std::string& path)
{
    return "User configuration file \"" + path + "\" not found";
}

std::string notValidMessage(const std::string& path)
{
    return "User configuration file \"" + path + "\" is not valid.\n";
}

// Sets a flag of the store for one scope and clears it on every way out.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

// One attribute with its value written by the XML layer's rule, so that the file stays
// well-formed and reads back the same value.
std::string escapedAttribute(const std::string& name, const std::string& value)
{
    return xmlAttribute(name, xmlAttributeValueText(value));
}

// One line of the file: a blank, an empty element with two attributes, a line feed.
std::string elementLine(const char* element, const char* firstName, const std::string& firstValue,
                        const char* secondName, const std::string& secondValue)
{
    return " " + xmlBeginTag(element) + escapedAttribute(firstName, firstValue) +
           escapedAttribute(secondName, secondValue) + xmlTagClose(true) + "\n";
}

// The whole XML form of the user configuration, one element per line.
std::string userConfigXmlText(const t_userConfig& config)
{
    std::string text = xmlDocumentHeader() + "\n";
    text += elementLine(settingsWorkspaceActiveElement, settingsPathAttribute,
                        config.activeWorkspaceFile, settingsWorkingLibAttribute,
                        config.workingLib);
    for (const auto& variable : config.variables) {
        text += elementLine(settingsSetVariableElement, settingsNameAttribute, variable.first,
                            settingsValueAttribute, variable.second);
    }
    text += xmlEndTag(settingsUserConfigRoot) + "\n";
    return text;
}

// The name under which an older-form file is kept before the conversion rewrites it: "<path>.legacy",
// or the first free "<path>.legacy.<n>"; empty when none is free.
std::string freeLegacyCopyName(const std::string& path)
{
    const std::string base = path + ".legacy";
    const auto taken = [](const std::string& name) {
        return fileExists(name) || directoryExists(name);
    };
    if (!taken(base))
        return base;
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = base + "." + std::to_string(n);
        if (!taken(name))
            return name;
    }
    return std::string();
}

// Before the conversion writes the user's own file (candidate 1) over the older-form file it
// read, that file is copied beside it: the current form cannot hold all it held. False when the
// copy could not be made; the file must then not be rewritten.
bool keepOlderFormFile(TKI_settings& store, const std::string& path)
{
    bool found = false;
    store.locateUserConfig(found);
    if (store.userConfigPath != path)
        return true;
    const std::string copy = freeLegacyCopyName(path);
    const bool kept = !copy.empty() && copyFile(path, copy);
    if (store.manager != nullptr) {
        store.manager->logRuntimeNote(
            "User configuration file " + path + " is in an older form; " +
            (kept ? "kept as " + copy + " before its conversion"
                  : "no copy of it could be made, so it is not converted"));
    }
    return kept;
}

// Writes the store's user configuration to the user's own XML file (candidate 1). With
// onlyWhenLoaded, nothing is written before the configuration has been loaded. `saving` is set
// meanwhile. True when the whole file was written.
bool writeUserConfigFile(TKI_settings& store, bool onlyWhenLoaded)
{
    const ScopedFlag saving(store.saving);
    bool found = false;
    store.locateUserConfig(found);
    if (onlyWhenLoaded && !store.userConfigLoaded)
        return false;

    TKI_ofstream out(store.userConfigPath, TKI_modeTrunc | TKI_modeBinary);
    if (!out.is_open())
        return false;
    const std::string text = userConfigXmlText(store.userConfig);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace

void TKI_settings::locateUserConfig(bool& found)
{
    const std::string user = getUserName();
    std::string folder;
    // Without a user data folder the candidates are relative names.
    if (!getConfigFolder(folder))
        folder.clear();

    const std::string ownXml = folder + kConfigName + kUserSeparator + user + kXmlSuffix;
    if (!found) {
        userConfigPath = ownXml;
        userConfigIsXml = true;
        return;
    }

    struct Candidate {
        std::string path;
        bool isXml;
    };
    const Candidate candidates[] = {
        {ownXml, true},
        {folder + kConfigName + kUserSeparator + user + kTextSuffix, false},
        {folder + kConfigName + kXmlSuffix, true},
        {folder + kConfigName + kTextSuffix, false},
    };
    for (const Candidate& candidate : candidates) {
        if (fileExists(candidate.path)) {
            userConfigPath = candidate.path;
            userConfigIsXml = candidate.isXml;
            return;
        }
    }

    userConfigPath = TKI_manager::installationDir(manager) + "/" + kConfigName + "/" +
                     kConfigName + kXmlSuffix;
    userConfigIsXml = true;
    found = fileExists(userConfigPath);
}

bool TKI_settings::loadUserConfig()
{
    if (userConfigLoaded)
        return true;
    // A look-up made by the readers while the file is being read answers from the store as it
    // is; the error text of the running load stays.
    if (readingUserConfig)
        return true;
    lastError.clear();
    if (manager == nullptr)
        return false;
    // A deck never reads a user configuration.
    if (saving || manager->isDeck())
        return true;

    bool found = true;
    locateUserConfig(found);
    if (!found) {
        lastError = noCandidateMessage(userConfigPath);
        return false;
    }

    // Keeps the cached bytes current. Nothing has been loaded yet when this point is reached,
    // so the file is read whatever the answer: an unchanged or unreadable file must not pass for
    // a loaded one.
    userConfigChanged();

    const std::string path = userConfigPath;
    bool readOk = false;
    try {
        const ScopedFlag reading(readingUserConfig);
        if (userConfigIsXml) {
            t_userConfig record;
            readOk = readUserConfigXml(path, record, lastError);
        } else {
            readOk = readTextConfig();
        }
    } catch (const char* message) {
        // The text reader could not open the file.
        lastError = message;
        userConfigBytes.reset();
        userConfigByteCount = 0;
        return false;
    }

    if (!readOk) {
        lastError = cannotReadMessage(path);
        if (userConfig.variables.empty()) {
            // A failed read is not remembered, so that the next load reads the file again.
            userConfigBytes.reset();
            userConfigByteCount = 0;
            return false;
        }
    }

    userConfigLoaded = true;
    TKI_settingsExpFile defaults;
    defaults.init();
    defaults.copyTo(&userConfig.variables, false);
    return readOk;
}

bool TKI_settings::readUserConfigXml(const std::string& path, t_userConfig& record,
                                     std::string& error)
{
    if (!fileExists(path)) {
        error = xmlFileMissingMessage(path);
        return false;
    }

    // Reads the file as one form: the document must load as rootName, its version must be
    // exactly the expected one and its content must be read by readContent.
    enum class Outcome { read, refused, otherForm };
    std::string loadErrors;
    auto readForm = [&](const char* rootName, const char* expectedVersion, auto readContent) {
        TKI_xmlWrapper document;
        if (!document.load(path, rootName, expectedVersion, loadErrors))
            return Outcome::otherForm;
        TKI_xmlNode* root = nodeOrEmpty(document.getRoot());
        std::string version;
        if (!root->attributeCheck(settingsVersionAttribute, version, error, true))
            return Outcome::refused;
        if (version != expectedVersion) {
            error = settingsVersionMessage(version, expectedVersion);
            return Outcome::refused;
        }
        if (!readContent(root))
            return Outcome::refused;
        record.kind = rootName;
        record.version = expectedVersion;
        userConfig = record;
        return Outcome::read;
    };

    Outcome outcome =
        readForm(settingsUserConfigRoot, settingsUserConfigVersion, [&](TKI_xmlNode* root) {
            return readUserConfig_1_1(root, record, error);
        });
    if (outcome == Outcome::read)
        return true;
    // The older form is tried only when the file is not a document of the current form.
    if (outcome == Outcome::otherForm) {
        outcome = readForm(settingsOlderRoot, settingsOlderVersion, [&](TKI_xmlNode* root) {
            return readUserConfig_1_0(root, userConfig.activeWorkspaceName, record, error);
        });
        if (outcome == Outcome::read) {
            // Converted at once; the configuration counts as read whether or not the new file
            // could be written.
            if (keepOlderFormFile(*this, path))
                writeUserConfigFile(*this, false);
            return true;
        }
        if (outcome == Outcome::otherForm)
            error = loadErrors;
    }

    error = notValidMessage(path) + error;
    return false;
}

bool TKI_settings::saveUserConfig()
{
    return writeUserConfigFile(*this, true);
}

void TKI_settings::setWorkingLib(const std::string& name)
{
    loadUserConfigOnDemand();
    userConfig.workingLib = name;
    t_workspace& active = activeWorkspace();
    if (active.workingLib == name)
        return;
    active.workingLib = name;
    if (name == kTestWorkingLib)
        saveUserConfig();
}

bool TKI_settings::userConfigChanged()
{
    bool found = true;
    locateUserConfig(found);

    TKI_ifstream in(userConfigPath);
    if (!in.is_open())
        return false;

    bool changed = false;
    try {
        in.seekg(0, std::ios::end);
        const std::streamoff end = in.tellg();
        in.seekg(0, std::ios::beg);
        changed = userConfigBytes == nullptr || end < 0 ||
                  static_cast<std::uint64_t>(end) != userConfigByteCount;
        if (end < 0 || !in ||
            static_cast<std::uint64_t>(end) > std::numeric_limits<std::uint32_t>::max()) {
            throw std::ios::failure("size");
        }
        const std::uint32_t size = static_cast<std::uint32_t>(end);

        // An empty file leaves no cached copy, so it reads as changed on every call.
        std::unique_ptr<unsigned char[]> bytes;
        if (size > 0)
            bytes.reset(new unsigned char[size]);
        std::uint32_t done = 0;
        while (done < size) {
            const std::uint32_t piece =
                static_cast<std::uint32_t>(std::min<std::size_t>(kReadChunkSize, size - done));
            in.read(reinterpret_cast<char*>(bytes.get()) + done, piece);
            if (static_cast<std::uint32_t>(in.gcount()) != piece)
                throw std::ios::failure("read");
            done += piece;
        }

        if (!changed) {
            for (std::uint32_t i = 0; i < size; ++i) {
                if (bytes[i] != userConfigBytes[i]) {
                    changed = true;
                    break;
                }
            }
        }
        if (changed) {
            userConfigBytes = std::move(bytes);
            userConfigByteCount = size;
        }
        return changed;
    } catch (...) {
        // A read error drops the cache, so that the next check reports a change.
        userConfigBytes.reset();
        userConfigByteCount = 0;
        return changed;
    }
}

bool TKI_settings::runStartUpSequence(bool& userConfigRead, std::string& error)
{
    userConfigRead = loadUserConfig();
    if (!userConfigRead)
        return false;
    const std::string file = activeWorkspaceFile();
    std::string name = activeWorkspaceName();
    if (file.empty())
        return true;
    return loadWorkspace(file, name, error);
}
