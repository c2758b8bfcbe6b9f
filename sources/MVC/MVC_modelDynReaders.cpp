// The readers of text, CSV and XML variable files, with the look-up of their source (the
// expanded path, or in a deck a file of the deck directory and else the cardpack) and the state
// lines of a saved state.
#include <istream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_variableLines.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "kernel/INTEG_simula.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

const char* const kLogTag = "DBG1";

// The stream a text or CSV reader reads: the opened file, or an in-memory copy of cardpack text
// whose characters are overwritten with '0' when it is released, however the read ended.
class t_variableSource {
public:
    t_variableSource() = default;
    ~t_variableSource() { wipeStreamContents(m_memory != nullptr, m_memory.get()); }
    t_variableSource(const t_variableSource&) = delete;
    t_variableSource& operator=(const t_variableSource&) = delete;

    bool openFile(const std::string& path)
    {
        m_file = std::make_unique<TKI_ifstream>(path);
        return m_file->is_open() && !m_file->fail();
    }
    // Takes a copy of the decrypted text and wipes the caller's.
    void takeText(std::string& text)
    {
        m_memory = std::make_unique<std::stringstream>(text, std::ios_base::in | std::ios_base::out);
        wipeDecryptedText(text);
    }
    std::istream& stream()
    {
        if (m_memory) return *m_memory;
        return *m_file;
    }

private:
    std::unique_ptr<std::stringstream> m_memory;
    std::unique_ptr<TKI_ifstream> m_file;
};

// The counters of one read.
struct t_readCounts {
    int ok = 0;
    int nok = 0;
    int dismissed = 0;
    int whens = 0;
    int events = 0;
};

INTEG_topClass& mainOf(INTEG_simula& owner)
{
    return owner.mainModel() != nullptr ? *owner.mainModel() : owner;
}

std::string partitionOf(INTEG_simula& owner)
{
    auto* main = dynamic_cast<INTEG_simula*>(owner.mainModel());
    const char* name = (main != nullptr ? main : &owner)->infoPartitionName(false);
    return name != nullptr ? name : "";
}

// True when the last line of the stream has no line end; then its number and text. The stream
// is back at its start.
bool lastLineIsCut(std::istream& in, std::size_t& number, std::string& text)
{
    // The last byte tells; the lines are counted only for the message of a cut file (and where
    // the end cannot be reached directly, an empty file included).
    if (in.seekg(-1, std::ios_base::end)) {
        char last = '\n';
        const bool ended = in.get(last) && last == '\n';
        in.clear();
        in.seekg(0);
        if (ended) return false;
    } else {
        in.clear();
        in.seekg(0);
    }
    std::string line;
    std::size_t count = 0;
    bool ended = true;
    while (std::getline(in, line)) {
        ++count;
        ended = !in.eof();
    }
    in.clear();
    in.seekg(0);
    if (ended) return false;
    number = count;
    text = line;
    return true;
}

// Opens a file of a text or CSV read: one that cannot be opened, or whose last line has no line
// end (the writers end every line, so the file was cut off), is the fatal 251. False then, and
// nothing was read.
bool openVariableFile(INTEG_simula& owner, const std::string& path, t_variableSource& source)
{
    if (!source.openFile(path)) {
        owner.runErrReport(stateReadError, stateReadErrorKind, path.c_str(), stateFileCannotBeOpened);
        return false;
    }
    std::size_t line = 0;
    std::string text;
    if (!lastLineIsCut(source.stream(), line, text)) return true;
    owner.runErrReport(stateReadError, stateReadErrorKind, path.c_str(), stateCutFileText(line, text).c_str());
    return false;
}

// Opens the source of a text or CSV file (see the file comment); a source that cannot be used is
// the fatal 251. False then, and nothing was read. Cardpack texts were packed whole and are
// taken as they are.
bool openVariableSource(INTEG_simula& owner, const std::string& name, const std::string& path,
                        int format, t_variableSource& source)
{
    if (!mainOf(owner).deck) {
        owner.logLine(kLogTag, stateReadingFileText(path, format));
        return openVariableFile(owner, path, source);
    }
    std::string file;
    if (owner.deckDirectoryStateFile(name, path, file)) {
        owner.logLine(kLogTag, stateReadingDeckDirectoryText(file, format));
        return openVariableFile(owner, file, source);
    }
    std::string content;
    std::string reason;
    if (!readCardpackFile(name, content, reason)) {
        wipeDecryptedText(content);
        owner.runErrReport(stateReadError, stateCardpackErrorKind, name.c_str(), reason.c_str());
        return false;
    }
    owner.logLine(kLogTag, stateReadingCardpackText(name, format));
    source.takeText(content);
    return true;
}

// Reads the lines of the source (after `skipFirst` lines) and hands every variable line to
// `apply` with the line, its name and its value; the faults of a line are reported as 227.
template <typename Apply>
void readVariableLines(INTEG_simula& owner, std::istream& in, const t_variableLineSyntax& syntax,
                       bool skipFirst, Apply apply)
{
    std::string line;
    if (skipFirst) std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        t_variableLine parsed = parseVariableLine(line, syntax);
        if (!parsed.hasName) continue;
        for (int fault = 0; fault < parsed.faults; ++fault)
            owner.runErrReport(stateLineError, line.c_str());
        apply(line, parsed.name, parsed.value);
    }
    wipeDecryptedText(line);
}

}  // namespace

bool MVC_modelDyn::readVarsText(const std::string& name, const std::string& path,
                                const std::set<std::string>& selection, bool quiet, bool stateLines)
{
    t_variableSource source;
    if (!openVariableSource(*owner, name, path, T_TEXT, source)) return false;
    t_readCounts counts;
    const t_variableLineSyntax syntax{listSeparator.empty() ? ',' : listSeparator[0], ';'};
    readVariableLines(*owner, source.stream(), syntax, false,
                      [&](const std::string& line, std::string& variable, const std::string& value) {
        const bool when = stateLines && variable == stateWhenKeyword;
        const bool event = stateLines && variable == stateTimeEventKeyword;
        if (!when && !event) {
            restoreVariable(variable, selection, value, counts.ok, counts.nok, counts.dismissed, quiet);
            return;
        }
        const int applied = applyStateLine(line, when);
        if (applied == 1) ++counts.whens;
        if (applied == 2) ++counts.events;
    });
    owner->logLine(kLogTag, stateTextReadSummaryText(counts.ok, counts.nok, counts.dismissed,
                                                     counts.whens, counts.events));
    return true;
}

int MVC_modelDyn::applyStateLine(const std::string& line, bool when)
{
    const std::string partition = partitionOf(*owner);
    const std::vector<std::string> words = splitString(line, ' ', false, false);
    if (when) {
        if (words.size() != 3 || words[1] != partition) {
            owner->logLine(kLogTag, stateWhenDiscarded);
            return 0;
        }
        int number = 0;
        if (!parseInt(words[2].c_str(), number)) return 0;
        deactivateWhen(number);
        return 1;
    }
    if (words.size() != 8 || words[1] != partition) {
        owner->logLine(kLogTag, stateTimeEventDiscarded);
        return 0;
    }
    double time = 0.0;
    if (!parseReal(words[2].c_str(), time)) return 0;
    const int type = words[5] == "STRING" ? 3 : words[5] == "INTEGER" ? 2 : 1;
    const std::string label = replaceChar(words[6], '$', ' ');
    const std::string expression = words[7] == stateNoExpression ? "" : replaceChar(words[7], '$', ' ');
    return addTimeEvent(owner->TIME, time, words[3], words[4], type, label, expression) ? 2 : 0;
}

bool MVC_modelDyn::readVarsCSV(const std::string& name, const std::string& path,
                               const std::set<std::string>& selection, bool quiet)
{
    t_variableSource source;
    if (!openVariableSource(*owner, name, path, T_CSV, source)) return false;
    t_readCounts counts;
    const char separator = listSeparator.empty() ? ',' : listSeparator[0];
    readVariableLines(*owner, source.stream(), t_variableLineSyntax{separator, separator}, true,
                      [&](const std::string&, std::string& variable, const std::string& value) {
        restoreVariable(variable, selection, value, counts.ok, counts.nok, counts.dismissed, quiet);
    });
    owner->logLine(kLogTag, stateReadSummaryText(counts.ok, counts.nok, counts.dismissed, T_CSV));
    return true;
}

bool MVC_modelDyn::readVarsXML(const std::string& name, const std::string& path,
                               const std::set<std::string>& selection, bool quiet)
{
    TKI_xmlWrapper document;
    std::string errors;
    std::string file = path;
    const bool deck = mainOf(*owner).deck;
    if (!deck || owner->deckDirectoryStateFile(name, path, file)) {
        owner->logLine(kLogTag, deck ? stateReadingDeckDirectoryText(file, T_XML)
                                     : stateReadingFileText(file, T_XML));
        if (!document.load(file, stateXmlRoot, stateXmlVersion, errors)) {
            owner->runErrReport(stateFatal, stateXmlLoadFailedText(file, errors).c_str());
            return false;
        }
    } else {
        std::string content;
        std::string reason;
        if (!readCardpackFile(name, content, reason)) {
            wipeDecryptedText(content);
            owner->runErrReport(stateFatal, stateNotInCardpackText(path).c_str());
            return false;
        }
        const bool parsed = document.loadString(content, stateXmlRoot, stateXmlVersion, errors);
        wipeDecryptedText(content);
        if (!parsed) {
            owner->runErrReport(stateFatal, stateXmlParseFailedText(name, errors).c_str());
            return false;
        }
        owner->logLine(kLogTag, stateReadingCardpackText(name, T_XML));
    }
    TKI_xmlNode* root = document.getRoot();
    if (root == nullptr || root->nodeName() != stateXmlRoot) {
        owner->runErrReport(stateReadError, stateXmlErrorKind, file.c_str(), stateXmlRootMissing);
        return false;
    }
    t_readCounts counts;
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        if (child->nodeName() != stateXmlVariable) continue;
        std::string variable = child->attribute("name");
        restoreVariable(variable, selection, child->attribute("value"), counts.ok, counts.nok,
                        counts.dismissed, quiet);
    }
    owner->logLine(kLogTag, stateReadSummaryText(counts.ok, counts.nok, counts.dismissed, T_XML));
    return true;
}
