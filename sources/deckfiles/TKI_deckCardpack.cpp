#include "deckfiles/TKI_deckCardpack.h"

#include <sstream>

#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "core/TKI_streamReaders.h"
#include "core/TKI_toolkit.h"
#include "core/TKI_utf8.h"
#include "deckfiles/TKI_deckFileStore.h"

namespace {

// Header lines are read into a buffer of this size: a line must leave room for its terminator.
const std::streamsize kHeaderBufferSize = 50000;

const char* const kFileStart = "<<<FILE";
const char* const kFileEnd = "<<</FILE>>>";
const char* const kDeckEnd = "<<</DECK>>>";

// The decrypted container and the header-line buffer; whatever way the load ends, what they
// held is overwritten before they are released (the stream only when the caller asks for it).
class PlainContainer {
public:
    explicit PlainContainer(bool wipe) : wipe_(wipe), line_(static_cast<std::size_t>(kHeaderBufferSize), '\0') {}
    ~PlainContainer()
    {
        wipeStreamContents(wipe_, &stream_);
        wipeDecryptedText(line_);
    }
    PlainContainer(const PlainContainer&) = delete;
    PlainContainer& operator=(const PlainContainer&) = delete;

    std::stringstream& stream() { return stream_; }

    // Reads the next line into the buffer; false at the end of the text or for a line of
    // kHeaderBufferSize characters or more.
    bool readHeaderLine(std::string& line)
    {
        stream_.getline(&line_[0], kHeaderBufferSize);
        if (stream_.fail()) return false;
        line.assign(line_.c_str());
        return true;
    }

private:
    bool wipe_;
    std::stringstream stream_;
    std::string line_;
};

// Fills the stream with the plain container text; false when there is none (with the message
// of this layer, if it has one, appended).
bool decryptContainer(const std::string& containerText, const std::string& keyText,
                      const std::string& containerPath, std::stringstream& plain, std::string& errors)
{
    TKI_crypto_aes aes;
    if (fileExists(containerPath)) {
        aes.setKey(keyText);
        return aes.decryptFile(containerPath, plain);  // the file layer reports its own failures
    }
    if (containerText.empty()) {
        errors += "Cardpack not found";
        return false;
    }
    aes.setKey(keyText);
    std::string text;
    if (!aes.decrypt(containerText, text)) return false;
    plain.str(text);
    wipeDecryptedText(text);
    return true;
}

// One pair of a header line: a word ending at '=', then a quoted text.
bool readPair(std::istream& line, std::string& text, const std::string& wordContext,
              const std::string& textContext, std::string& errors)
{
    std::string word;
    return readStreamTokenUntil(&line, word, errors, wordContext) &&
           readStreamString(&line, text, errors, textContext);
}

// Reads content lines up to the end line; false when the text ends first (a cut container).
bool readContent(std::istream& stream, std::string& content)
{
    std::string line;
    bool ended = false;
    while (std::getline(stream, line)) {
        if (line == kFileEnd) {
            ended = true;
            break;
        }
        content += line;
        content += '\n';
    }
    wipeDecryptedText(line);
    return ended;
}

bool readsTrue(const std::string& text)
{
    std::string lower;
    toLowerCase(text, lower);
    return lower == "true";
}

}  // namespace

void wipeDecryptedText(std::string& text)
{
    TKI_autoString wiper(&text);
}

bool loadCardpack(bool wipe, const std::string& containerText, const std::string& keyText,
                  const std::string& containerPath, std::string& errors)
{
    TKI_deckFileStore::clear();
    PlainContainer container(wipe);
    if (!decryptContainer(containerText, keyText, containerPath, container.stream(), errors)) return false;

    std::string line;
    if (!container.readHeaderLine(line)) {
        errors += "Wrong header in deck file";
        return false;
    }
    {
        std::istringstream header(line);
        std::string text;
        if (!readPair(header, text, "Deck. header", "Deck. File name header", errors)) return false;
    }

    while (container.readHeaderLine(line)) {
        std::istringstream header(line);
        std::string token;
        if (!readStreamToken(&header, token, errors, "Deck. File header")) return false;
        if (token == kDeckEnd) break;
        std::string flag, name, path;
        if (!readPair(header, flag, "Deck. File name header", "Deck. File name header", errors) ||
            !readPair(header, name, "Deck. File name header", "Deck. File name header", errors) ||
            !readPair(header, path, "Deck. File name header", "Deck. File path header", errors))
            return false;
        if (token != kFileStart) {
            errors += "Unexpected header of file";
            return false;
        }
        TKI_deckFileEntry entry;
        entry.flag = readsTrue(flag);
        entry.name = name;
        normalizePathSeparators(entry.name);
        entry.path = path;
        normalizePathSeparators(entry.path);
        if (!readContent(container.stream(), entry.content)) {
            errors += "Deck file " + name + " is incomplete: the cardpack ends inside it";
            return false;
        }
        entry.contentCopy = entry.content;
        TKI_deckFileStore::add(entry);  // a name already held keeps its first section
    }
    return true;
}

bool readCardpackFile(const std::string& name, std::string& content, std::string& errors)
{
    std::string key = name;
    normalizePathSeparators(key);
    const TKI_deckFileEntry* entry = TKI_deckFileStore::find(key);
    if (entry == nullptr) {
        errors += "Deck file " + name + " not found";
        return false;
    }
    TKI_crypto_aes aes;
    aes.setKey(builtinAesKeyText());
    return aes.decrypt(entry->content, content);
}
