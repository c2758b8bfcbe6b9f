// The "#SET" text form of the user configuration: one statement per line, chosen by its first
// word, written straight into the settings store.
#include <cstddef>
#include <iostream>
#include <istream>
#include <string>
#include <vector>

#include "core/TKI_fstream.h"
#include "core/TKI_manager.h"
#include "core/TKI_stringUtils.h"
#include "xml/TKI_settings.h"

namespace {

// The statements; the first word of a line is compared exactly.
const char* const kSetVariable = "#SET";
const char* const kActiveWorkspace = "#ACTIVE_WORKSPACE";
const char* const kWorkspaceLibraryPath = "#WORKSPACE_LIBRARY_PATH";
const char* const kWorkspaceWorkingLib = "#WORKSPACE_WORKING_LIB";
const char* const kWorkspacesList = "#WORKSPACES_LIST";

// Version given to the libraries of a text configuration.
const char* const kTextLibraryVersion = "0.0";

// Lines are read through a buffer of this many bytes, the terminating zero included: a longer
// line is taken in pieces, each handled as a line of its own.
const std::size_t kLineBufferSize = 1000;

const char* const kCannotOpenMessage = "ERROR, Cannot find configuration file ";
const char* const kCannotOpenException = "Cannot find configuration file";

// The next piece of a line: up to kLineBufferSize - 1 bytes, ending after its line feed when one
// comes first. False at the end of the file.
bool readLinePiece(std::istream& in, std::string& piece)
{
    piece.clear();
    std::streambuf* buffer = in.rdbuf();
    if (buffer == nullptr)
        return false;
    while (piece.size() < kLineBufferSize - 1) {
        const std::streambuf::int_type c = buffer->sbumpc();
        if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof()))
            break;
        piece += std::streambuf::traits_type::to_char_type(c);
        if (piece.back() == '\n')
            break;
    }
    return !piece.empty();
}

// Words `first` and following, joined by single blanks.
std::string joinWords(const std::vector<std::string>& words, std::size_t first)
{
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first)
            text += ' ';
        text += words[i];
    }
    return text;
}

void applyLine(TKI_settings& store, const std::vector<std::string>& words)
{
    if (words.empty())
        return;
    const std::string& keyword = words[0];
    if (keyword == kSetVariable) {
        // The first definition of a name wins.
        if (words.size() >= 2)
            store.userConfig.variables.emplace(words[1], joinWords(words, 2));
    } else if (keyword == kActiveWorkspace) {
        if (words.size() >= 2)
            store.userConfig.activeWorkspaceName = words[1];
    } else if (keyword == kWorkspaceLibraryPath) {
        // An empty directory type lets the store choose one for the folder.
        if (words.size() >= 4) {
            store.addLibrary(words[1], store.userConfig.activeWorkspaceFile, words[2],
                             std::string(), joinWords(words, 3), kTextLibraryVersion);
        }
    } else if (keyword == kWorkspaceWorkingLib) {
        if (words.size() == 3)
            store.workspace(words[1]).workingLib = words[2];
    } else if (keyword == kWorkspacesList) {
        // Recognised; nothing to do.
    }
}

}  // namespace

bool TKI_settings::readTextConfig()
{
    bool found = true;
    locateUserConfig(found);
    if (!found)
        return false;

    TKI_ifstream in(userConfigPath);
    if (!in.is_open()) {
        std::cout << kCannotOpenMessage << userConfigPath << "\n";
        if (manager != nullptr && !manager->isDeck())
            throw kCannotOpenException;
        return false;
    }

    std::string piece;
    while (readLinePiece(in, piece))
        applyLine(*this, splitAtWhitespace(piece));
    in.close();
    return true;
}
