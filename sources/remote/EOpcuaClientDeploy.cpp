// The deployment of a remote deck: its folder prepared and its host program started on it.
#include <string>

#include "core/TKI_files.h"
#include "core/TKI_systemPath.h"
#include "platform/files.h"
#include "platform/folderCopy.h"
#include "platform/processes.h"
#include "remote/EOpcuaClient.h"
#include "remote/INTEG_opcuaClientTexts.h"
#include "remote/ua/statusCodes.h"

namespace {

const char* const kHostPrefix = "dos_";
const char* const kHostLog = "dos.log";
const char* const kWorkingFolderPrefix = "opcua_";

// The platform names a file inside the working folder: no separator and no way up.
bool platformStaysInFolder(const std::string& platform)
{
    return platform.find('/') == std::string::npos && platform.find('\\') == std::string::npos &&
           platform.find("..") == std::string::npos;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A folder of its own under the temporary folder, filled with the deck folder's contents.
bool copyIntoFreshFolder(const std::string& deckFolder, std::string& working)
{
    std::string source;
    std::string temporary;
    if (!toSystemPath(deckFolder, source) || !toSystemPath(getTempFolder(), temporary)) return false;
    if (!platform::createUniqueDirectory(joined(temporary, kWorkingFolderPrefix), working)) return false;
    std::string error;
    if (platform::copyFolderContents(source, working, error)) return true;
    // A part of a deck helps no one: the folder made for it goes.
    platform::removeFolderTree(working);
    working.clear();
    return false;
}

int finish(int status)
{
    opcuaClientPrint(opcuatext::kDeployFinished, status == 0 ? opcuatext::kOk : opcuatext::kNok);
    return status;
}

}  // namespace

int EOpcuaClient::opcuaDeckDeploy(const std::string& folder, int copy, const std::string& platform, int port,
                                  int hostVerbosity)
{
    if (folder.empty()) return static_cast<int>(ua::status::BadNotFound);
    if (!platformStaysInFolder(platform)) {
        opcuaClientPrint(opcuatext::kHostMissing);
        return finish(1);
    }
    std::string working;
    if (copy != 0) {
        if (!copyIntoFreshFolder(folder, working)) {
            opcuaClientPrint(opcuatext::kCopyFailed);
            return finish(1);
        }
    } else {
        toSystemPath(folder, working);
    }
    const std::string host = kHostPrefix + platform;
    const std::string program = joined(working, host);
    opcuaClientPrint(opcuatext::kDeploying, platform.c_str(), port, hostVerbosity, program.c_str());

    // Without a main model the client finds no file, as every file look-up of model code.
    if (mainModelPtr() == nullptr || working.empty() || !fileExists(program)) {
        opcuaClientPrint(opcuatext::kHostMissing);
        return finish(1);
    }
    platform::DetachedProgram start;
    start.folder = working;
    start.program = "./" + host;
    start.arguments = {program, "-v", std::to_string(hostVerbosity), "-p", std::to_string(port)};
    start.outputFile = kHostLog;
    std::string error;
    if (platform::startDetachedProgram(start, error) < 0) {
        opcuaClientPrint(opcuatext::kHostNotStarted, program.c_str(), hostVerbosity, port);
        return finish(1);
    }
    return finish(0);
}
