// Library folders: the directory types, the rules that turn a library's folder into an absolute
// path, the reverse direction (a folder expressed relative to the base of a type), and the
// registration of libraries in a workspace.
#include "xml/TKI_settings.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_utf8.h"

namespace {

// The type arrives as a std::string, so comparing it with one of these compares text; comparing
// two of the constants with each other would compare pointers. REL and REL_REFERENCE both start
// from the libraries folder, REL_INSTALL from the chosen user data folder and REL_WORKSPACE from
// the folder of the workspace file.
const char* const kAbs = "ABS";
const char* const kRel = "REL";
const char* const kRelReference = "REL_REFERENCE";
const char* const kRelInstall = "REL_INSTALL";
const char* const kRelWorkspace = "REL_WORKSPACE";

// Works on a copy, so the in-place change does not reach the caller's string and the call can
// stand inside an expression.
std::string normalized(std::string path)
{
    normalizePathSeparators(path, true);
    return path;
}

// The folder with a trailing '/' unless it is empty or already ends with one.
std::string withTrailingSlash(std::string folder)
{
    // An empty folder has to stay empty because the callers treat it as a missing base; a slash
    // added here would turn it into the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // compare cuts the count to the length of text, so a text shorter than the prefix is simply
    // unequal: "." does not start with "./".
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The non-empty components of a '/'-separated path. A path below the root ("/home/u") gets an
// empty first component that stands for the root, as a drive does for "C:/home/u", so that the
// first real folder is compared like every other one.
std::vector<std::string> pathComponents(const std::string& path)
{
    std::vector<std::string> parts;
    // "/home/u" gives "", "home", "u", in step with "C:", "home", "u" for "C:/home/u". A path that
    // starts with "//" gets no empty component, so its first name takes position 0.
    if (!path.empty() && path[0] == '/' && (path.size() < 2 || path[1] != '/'))
        parts.emplace_back();
    for (const std::string& part : splitString(path, '/', false, false)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

}  // namespace

// Joins a relative path to the folder of base. The leading "../" parts are counted and taken off
// the base, and what remains is appended. The added slash may double one that is already there, so
// the callers below normalise the result.
std::string joinRelativePath(const std::string& base, const std::string& relative)
{
    const std::string folder = pathDirectory(base);
    const std::size_t colon = folder.find(':');
    const std::string drive = colon == std::string::npos ? std::string()
                                                         : folder.substr(0, colon + 1);
    // An empty relative path means the root of the base's drive, "C:/", or "/" when the base has
    // no drive. The base folder itself is written "./".
    if (relative.empty())
        return drive + "/";

    std::string rest = normalized(relative);
    // Only leading parts are consumed: "./../../x" gives two climbs and the rest "x", while in
    // "a/../x" the climb comes after a name and stays in the text.
    while (startsWith(rest, "./"))
        rest.erase(0, 2);
    int climbs = 0;
    while (startsWith(rest, "../")) {
        rest.erase(0, 3);
        ++climbs;
    }

    std::string prefix = folder;
    if (climbs > 0) {
        // Climbing starts from the whole base, not from folder, because each round first cuts at
        // the last slash, which drops a file name or a trailing slash, and then takes the parent.
        // With "C:/a/b/ws.xml" and "../x" the cut leaves "C:/a/b", its parent is the folder C:/a,
        // and the joined path is C:/a/x.
        prefix = normalized(base);
        for (int i = 0; i < climbs; ++i) {
            const std::size_t slash = prefix.rfind('/');
            if (slash != std::string::npos)
                prefix.erase(slash);
            prefix = pathDirectory(prefix);
        }
        // A climb above the drive falls back to the base's own folder.
        if (!startsWithIgnoreCase(prefix, drive))
            prefix = folder;
    }
    return prefix + "/" + rest;
}

// Expresses path relative to the folder of base, ignoring case when it compares folders. False
// means that base has no folder, and then neither output is written. True with differentDrive set
// leaves relative unwritten, so callers test the result, then the flag, and only then use the
// text.
bool makeRelativePath(const std::string& base, const std::string& path, std::string& relative,
                      bool& differentDrive)
{
    std::string baseFolder = pathDirectory(base);
    // The closing slash makes the prefix tests below stop at a folder boundary; without it
    // "C:/lib" would pass for an ancestor of "C:/library/".
    std::string target = path + "/";
    if (baseFolder.empty())
        return false;
    normalizePathSeparators(baseFolder, true);
    normalizePathSeparators(target, true);
    differentDrive = false;

    // No chain of "../" leads from one drive to another, so this is reported through the flag. A
    // target without a colon skips the test.
    if (target.find(':') != std::string::npos && target[0] != baseFolder[0]) {
        differentDrive = true;
        return true;
    }

    std::string result;
    if (target == baseFolder) {
        result = "./";
    } else if (startsWithIgnoreCase(baseFolder, target)) {
        // The path is an ancestor of the base folder: one climb per remaining component.
        for (const std::string& part : splitString(baseFolder.substr(target.size()), '/', false,
                                                   false)) {
            if (!part.empty())
                result += "../";
        }
    } else if (startsWithIgnoreCase(target, baseFolder)) {
        result = "./" + target.substr(baseFolder.size());
    } else {
        const std::vector<std::string> b = pathComponents(baseFolder);
        const std::vector<std::string> q = pathComponents(target);
        const std::size_t n = b.size();
        const std::size_t m = q.size();
        // Starts with one climb for each base folder below the drive, and each shared leading
        // folder then saves one. For base "C:/a/b/" and target "C:/a/c/d/" climbs starts at 2, "a"
        // matches and leaves 1, and "b" against "c" stops the loop with first = 2, giving
        // "../c/d".
        std::size_t climbs = n > 1 ? n - 1 : 0;
        std::size_t first = 0;
        // Component 0 is the drive (or the root) and is not compared.
        for (std::size_t k = 1; k < n && k < m; ++k) {
            std::string lowerB;
            std::string lowerQ;
            toLowerCase(b[k], lowerB);
            toLowerCase(q[k], lowerQ);
            if (lowerB != lowerQ) {
                first = k;
                break;
            }
            --climbs;
        }
        for (std::size_t i = 0; i < climbs; ++i) {
            if (i > 0)
                result += '/';
            result += "..";
        }
        // A mismatch at k leaves n - k climbs, which is at least one, so the slash put before each
        // name follows a ".." and does not open the result.
        for (std::size_t j = first; j < m; ++j) {
            result += '/';
            result += q[j];
        }
    }
    normalizePathSeparators(result, true);
    relative = result;
    return true;
}

namespace {

// The joined rule set: a relative folder is joined to the base of its type, climbing "../".
// With checkType, a type that is none of the five is refused first.
bool resolveJoined(TKI_settings& settings, const std::string& workspaceName,
                   const std::string& workspaceFile, std::string& folder,
                   const std::string& dirType, bool checkType)
{
    // Each refusal in this function returns before folder is written, so after false the caller
    // still holds its own text.
    if (settings.manager == nullptr)
        return false;
    const std::string libraries =
        withTrailingSlash(settings.workspace(workspaceName).librariesPath);
    const std::string userData = withTrailingSlash(settings.chosenUserDataFolder());
    // The check settles an unknown type early but does not change the answer: without it such a
    // type fails the ABS test or finds no base.
    if (checkType && dirType != kAbs && dirType != kRelWorkspace && dirType != kRelInstall &&
        dirType != kRelReference && dirType != kRel)
        return false;

    // Absolute folders and ABS go together: another type is refused here, and ABS with a relative
    // folder is refused below because it has no base.
    if (isAbsolutePath(folder)) {
        if (dirType != kAbs)
            return false;
        normalizePathSeparators(folder, true);
        return true;
    }

    // REL takes the libraries path even when it is empty, while the other types need a non-empty
    // base.
    const std::string* base = nullptr;
    if (dirType == kRel)
        base = &libraries;
    else if (dirType == kRelReference && !libraries.empty())
        base = &libraries;
    else if (dirType == kRelInstall && !userData.empty())
        base = &userData;
    else if (dirType == kRelWorkspace && !workspaceFile.empty())
        base = &workspaceFile;
    if (base == nullptr)
        return false;

    folder = normalized(joinRelativePath(*base, folder));
    return true;
}

}  // namespace

bool TKI_settings::resolveLibraryFolder_1_3(const std::string& workspaceName,
                                            const std::string& workspaceFile,
                                            std::string& folder, const std::string& dirType)
{
    return resolveJoined(*this, workspaceName, workspaceFile, folder, dirType, true);
}

bool TKI_settings::resolveLibraryFolder_1_2(const std::string& workspaceName,
                                            const std::string& workspaceFile,
                                            std::string& folder, const std::string& dirType)
{
    return resolveJoined(*this, workspaceName, workspaceFile, folder, dirType, false);
}

// Differs from the joined rules in how it builds the path: for the libraries and user data bases
// the folder is appended as text, without counting "../". Only REL_WORKSPACE climbs through
// joinRelativePath. An empty libraries path is accepted for REL_REFERENCE too, and an empty user
// data folder is not refused.
bool TKI_settings::resolveLibraryFolder_1_1(const std::string& workspaceName,
                                            const std::string& workspaceFile,
                                            std::string& folder, const std::string& dirType)
{
    if (manager == nullptr)
        return false;
    const std::string libraries = workspace(workspaceName).librariesPath;

    if (isAbsolutePath(folder)) {
        if (dirType != kAbs)
            return false;
        normalizePathSeparators(folder, true);
        return true;
    }

    if (dirType == kRel || dirType == kRelReference) {
        // An empty libraries path gives "/" and the folder, as the joined rules do.
        folder = normalized(libraries + (endsWithPathSeparator(libraries) ? "" : "/") + folder);
        return true;
    }
    if (dirType == kRelInstall) {
        folder = normalized(chosenUserDataFolder() + "/" + folder);
        return true;
    }
    if (dirType == kRelWorkspace && !workspaceFile.empty()) {
        folder = normalized(joinRelativePath(workspaceFile, folder));
        return true;
    }
    return false;
}

// The reverse of the resolvers, measured against this object's own librariesPath and not that of a
// named workspace. When no conversion is possible it returns false but still hands back the folder
// and type as given; only a null manager leaves both outputs unwritten.
bool TKI_settings::relativeLibraryPath(const std::string& dirType, const std::string& folder,
                                       const std::string& workspaceFile,
                                       std::string& relativeFolder, std::string& resultType)
{
    if (manager == nullptr)
        return false;
    const std::string libraries = withTrailingSlash(librariesPath);

    std::string relative;
    bool differentDrive = false;
    const char* converted = nullptr;
    if (dirType == kAbs && isAbsolutePath(folder)) {
        relativeFolder = folder;
        resultType = dirType;
        return true;
    }
    // REL comes back as REL_REFERENCE, the same renaming that addLibrary applies. An empty
    // libraries path stays empty, so makeRelativePath fails and the folder is returned
    // unconverted.
    if (dirType == kRel || dirType == kRelReference) {
        if (makeRelativePath(libraries, folder, relative, differentDrive) && !differentDrive)
            converted = kRelReference;
    } else if (dirType == kRelInstall) {
        const std::string userData = withTrailingSlash(chosenUserDataFolder());
        if (makeRelativePath(userData, folder, relative, differentDrive) && !differentDrive)
            converted = kRelInstall;
    } else if (dirType == kRelWorkspace && !workspaceFile.empty()) {
        if (makeRelativePath(workspaceFile, folder, relative, differentDrive) && !differentDrive)
            converted = kRelWorkspace;
    }

    if (converted == nullptr) {
        relativeFolder = folder;
        resultType = dirType;
        return false;
    }
    relativeFolder = relative;
    resultType = converted;
    return true;
}

bool TKI_settings::chooseLibraryDirType(const std::string& workspaceFile,
                                        const std::string& folder, std::string& dirType)
{
    // The relative folder found on the way is dropped: only the type is chosen.
    std::string relative;
    std::string resultType;
    // The first type that can express the folder wins, so one on the workspace's drive becomes
    // REL_WORKSPACE however many climbs it needs. With the workspace and the libraries on C:,
    // "D:/lib" fails both relative types and ends as ABS.
    for (const char* candidate : {kRelWorkspace, kRelReference, kAbs}) {
        dirType = candidate;
        if (relativeLibraryPath(dirType, folder, workspaceFile, relative, resultType))
            return true;
    }
    // Reached when all candidates fail, for instance with a null manager; the caller still gets a
    // usable type name and true.
    dirType = kRelWorkspace;
    return true;
}

// Adds a library to a workspace or replaces the one of the same name, creating the workspace if
// needed. REL is stored as REL_REFERENCE, and an empty type is chosen from the folder and
// baseFile.
void TKI_settings::addLibrary(const std::string& workspaceName, const std::string& baseFile,
                              const std::string& libraryName, const std::string& dirType,
                              const std::string& dir, const std::string& version)
{
    std::string type = dirType;
    if (type == kRel)
        type = kRelReference;
    else if (type.empty())
        chooseLibraryDirType(baseFile, dir, type);
    const t_library library{type, dir, version};

    const auto found = workspaces.find(workspaceName);
    if (found == workspaces.end()) {
        t_workspace created;
        created.libraries.emplace(libraryName, library);
        // A workspace created here takes its working library from the user configuration; an
        // existing one keeps its own.
        created.workingLib = userConfig.workingLib;
        workspaces.emplace(workspaceName, std::move(created));
        return;
    }

    t_workspace& ws = found->second;
    const auto existing = ws.libraries.find(libraryName);
    if (existing != ws.libraries.end()) {
        // Replacing the entry leaves libraryOrder alone, so the library keeps its position.
        existing->second = library;
        return;
    }
    ws.libraries.emplace(libraryName, library);
    // The order list may already hold a name that has no entry in libraries; the search keeps that
    // name from being listed twice.
    if (std::find(ws.libraryOrder.begin(), ws.libraryOrder.end(), libraryName) ==
        ws.libraryOrder.end())
        ws.libraryOrder.push_back(libraryName);
}
