// The readers of text, CSV and XML variable files, with the look-up of their source (the
// expanded path, or in a deck a file of the deck directory and else the cardpack) and the state
// lines of a saved state. A text or CSV file is read whole and checked (MVC_stateFiles.h) before
// any value is set; what a line or element cannot restore is reported with its file and line.
#include <algorithm>
#include <istream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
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

// The lines of a source, read whole before any is applied; `ended` tells whether the last line
// has its line end (an empty source has no line to cut).
std::vector<std::string> readAllLines(std::istream& in, bool& ended)
{
    std::vector<std::string> lines;
    ended = true;
    for (std::string line; std::getline(in, line);) {
        ended = !in.eof();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Opens a file of a text or CSV read; one that cannot be opened is the fatal 251 (false, and
// nothing was read).
bool openVariableFile(INTEG_simula& owner, const std::string& path, t_variableSource& source)
{
    if (source.openFile(path)) return true;
    owner.runErrReport(stateReadError, stateReadErrorKind, path.c_str(), stateFileCannotBeOpened);
    return false;
}

// Opens the source of a text or CSV file (see the file comment); a source that cannot be used is
// the fatal 251. False then, and nothing was read. `read` is the file opened (the name for a
// cardpack text); `checkCut` is false for cardpack texts, which were packed whole and are taken
// as they are.
bool openVariableSource(INTEG_simula& owner, const std::string& name, const std::string& path,
                        int format, t_variableSource& source, std::string& read, bool& checkCut)
{
    checkCut = true;
    read = path;
    if (!mainOf(owner).deck) {
        owner.logLine(kLogTag, stateReadingFileText(path, format));
        return openVariableFile(owner, path, source);
    }
    std::string file;
    if (owner.deckDirectoryStateFile(name, path, file)) {
        owner.logLine(kLogTag, stateReadingDeckDirectoryText(file, format));
        read = file;
        return openVariableFile(owner, file, source);
    }
    read = name;
    std::string content;
    std::string reason;
    if (!readCardpackFile(name, content, reason)) {
        wipeDecryptedText(content);
        owner.runErrReport(stateReadError, stateCardpackErrorKind, name.c_str(), reason.c_str());
        return false;
    }
    owner.logLine(kLogTag, stateReadingCardpackText(name, format));
    source.takeText(content);
    checkCut = false;
    return true;
}

// The lines of a text or CSV file as its readers take them (CSV: after its header line).
struct t_fileLines {
    std::vector<std::string> lines;
    std::vector<t_variableLine> parsed;
    // The index of the first line of values (1 in CSV files, whose first line is the header).
    std::size_t first = 0;
    bool hasEndLine = false;
};

// Wipes the lines of a decrypted cardpack text, and the names and values parsed from them.
class t_lineWiper {
public:
    explicit t_lineWiper(t_fileLines& file) : m_file(file) {}
    ~t_lineWiper()
    {
        for (std::string& line : m_file.lines) wipeDecryptedText(line);
        for (t_variableLine& parsed : m_file.parsed) {
            wipeDecryptedText(parsed.name);
            wipeDecryptedText(parsed.value);
        }
    }
    t_lineWiper(const t_lineWiper&) = delete;
    t_lineWiper& operator=(const t_lineWiper&) = delete;

private:
    t_fileLines& m_file;
};

// Whether the lines make a whole file (see MVC_stateFiles.h); false with the reason of 251.
bool isWholeFile(t_fileLines& file, bool ended, std::string& reason)
{
    if (!ended) {
        reason = stateCutFileText(file.lines.size(), file.lines.back());
        return false;
    }
    std::size_t sinceEnd = 0;
    std::size_t total = 0;
    std::size_t lastEnd = 0;
    for (std::size_t i = file.first; i < file.lines.size(); ++i) {
        const t_lineKind kind = file.parsed[i].kind;
        if (isValuesLine(kind)) {
            ++sinceEnd;
            ++total;
            continue;
        }
        std::size_t counted = 0;
        if (kind != t_lineKind::comment || !readStateEndLine(file.lines[i], counted)) continue;
        if (counted != sinceEnd) {
            reason = stateEndLineMismatchText(i + 1, counted, sinceEnd);
            return false;
        }
        file.hasEndLine = true;
        lastEnd = i + 1;
        sinceEnd = 0;
    }
    if (file.hasEndLine && sinceEnd > 0) {
        reason = stateAfterEndLineText(lastEnd, sinceEnd);
        return false;
    }
    if (total == 0) {
        reason = stateNoVariableText;
        return false;
    }
    return true;
}

// Reads the whole source and checks it; false after the fatal 251 when it is not whole (nothing
// was read then).
bool readWholeFile(INTEG_simula& owner, const std::string& path, std::istream& in,
                   const t_variableLineSyntax& syntax, bool csv, bool checkCut, t_fileLines& file)
{
    bool ended = true;
    file.lines = readAllLines(in, ended);
    file.first = csv && !file.lines.empty() ? 1 : 0;
    file.parsed.resize(file.lines.size());
    for (std::size_t i = file.first; i < file.lines.size(); ++i)
        file.parsed[i] = parseVariableLine(file.lines[i], syntax);
    std::string reason;
    if (isWholeFile(file, ended || !checkCut, reason)) return true;
    owner.runErrReport(stateReadError, stateReadErrorKind, path.c_str(), reason.c_str());
    return false;
}

// What one restore of a file collects: the counters, the names set (registered names, with the
// elements of a whole array) and the place of the reports.
struct t_fileRestore {
    const std::string& path;
    t_readCounts counts;
    std::set<std::string> setNames;
};

// One name and value of a file (`line` its 1-based line, `text` what the reports show of it),
// through the per-variable rule; a name of no variable and a value refused are warnings 241
// naming the file and the line.
void restoreFromFile(MVC_modelDyn& model, t_fileRestore& restore, const std::set<std::string>& selection,
                     std::string name, const std::string& value, bool valueWhole, bool quiet,
                     std::size_t line, const std::string& text)
{
    t_readCounts& c = restore.counts;
    const t_restoreOutcome outcome =
        valueWhole ? model.restoreVariable(name, selection, value, c.ok, c.nok, c.dismissed, quiet, true)
                   : model.refuseVariable(name, selection, c.nok, c.dismissed);
    switch (outcome) {
    case t_restoreOutcome::set:
        restore.setNames.insert(name);
        model.addArrayElementNames(name, restore.setNames);
        break;
    case t_restoreOutcome::notFound:
        model.owner->runErrReport(stateWarning, stateLineUnknownText(line, restore.path, text).c_str());
        break;
    case t_restoreOutcome::notSet:
        model.owner->runErrReport(stateWarning, stateLineNotSetText(name, line, restore.path, text).c_str());
        break;
    case t_restoreOutcome::dismissed:
        break;
    }
}

// A line that names nothing: counted as a name not found and reported.
void reportUnnamedLine(MVC_modelDyn& model, t_fileRestore& restore, std::size_t line, const std::string& text)
{
    ++restore.counts.nok;
    model.owner->runErrReport(stateWarning, stateLineUnknownText(line, restore.path, text).c_str());
}

// A file without end line that sets fewer of the variables asked for than the model saves is
// warning 241 with the count and the first one missing.
void reportMissingVariables(MVC_modelDyn& model, const std::string& path, const std::set<std::string>& selection,
                            const std::set<std::string>& setNames)
{
    std::size_t asked = 0;
    std::size_t set = 0;
    std::string firstMissing;
    for (const std::string& name : selection) {
        MVC_symbol_info* symbol = model.findSymbol(name);
        if (symbol == nullptr || symbol->type() == ENUM_DECL) continue;
        ++asked;
        if (setNames.count(name) != 0) {
            ++set;
        } else if (firstMissing.empty()) {
            firstMissing = name;
        }
    }
    if (set < asked)
        model.owner->runErrReport(stateWarning, stateVariablesMissingText(path, set, asked, firstMissing).c_str());
}

}  // namespace

t_restoreResult MVC_modelDyn::readVarsText(const std::string& name, const std::string& path,
                                           const std::set<std::string>& selection, bool quiet, bool stateLines)
{
    return readVarsLines(name, path, T_TEXT, selection, quiet, stateLines);
}

t_restoreResult MVC_modelDyn::readVarsLines(const std::string& name, const std::string& path, int format,
                                            const std::set<std::string>& selection, bool quiet, bool stateLines)
{
    t_restoreResult result;
    result.refused = true;
    t_variableSource source;
    std::string file;
    bool checkCut = true;
    if (!openVariableSource(*owner, name, path, format, source, file, checkCut)) return result;
    const bool csv = format == T_CSV;
    const char separator = listSeparator.empty() ? ',' : listSeparator[0];
    const t_variableLineSyntax syntax{separator, csv ? separator : ';', csv};
    t_fileLines lines;
    const t_lineWiper wiper(lines);
    if (!readWholeFile(*owner, file, source.stream(), syntax, csv, checkCut, lines)) return result;
    t_fileRestore restore{file, {}, {}};
    for (std::size_t i = lines.first; i < lines.lines.size(); ++i) {
        const std::string& line = lines.lines[i];
        t_variableLine& parsed = lines.parsed[i];
        if (parsed.kind == t_lineKind::unnamed) reportUnnamedLine(*this, restore, i + 1, line);
        if (parsed.kind != t_lineKind::named) continue;
        for (int fault = 0; fault < parsed.faults; ++fault) owner->runErrReport(stateLineError, line.c_str());
        const bool when = stateLines && parsed.name == stateWhenKeyword;
        const bool event = stateLines && parsed.name == stateTimeEventKeyword;
        if (when || event) {
            const int applied = applyStateLine(line, when);
            if (applied == 1) ++restore.counts.whens;
            if (applied == 2) ++restore.counts.events;
            continue;
        }
        restoreFromFile(*this, restore, selection, parsed.name, parsed.value, parsed.faults == 0 && parsed.ended,
                        quiet, i + 1, line);
    }
    const t_readCounts& counts = restore.counts;
    owner->logLine(kLogTag, csv ? stateReadSummaryText(counts.ok, counts.nok, counts.dismissed, T_CSV)
                                : stateTextReadSummaryText(counts.ok, counts.nok, counts.dismissed, counts.whens,
                                                           counts.events));
    if (!lines.hasEndLine) reportMissingVariables(*this, file, selection, restore.setNames);
    result.refused = false;
    result.set = counts.ok;
    return result;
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

t_restoreResult MVC_modelDyn::readVarsCSV(const std::string& name, const std::string& path,
                                          const std::set<std::string>& selection, bool quiet)
{
    return readVarsLines(name, path, T_CSV, selection, quiet, false);
}

t_restoreResult MVC_modelDyn::readVarsXML(const std::string& name, const std::string& path,
                                          const std::set<std::string>& selection, bool quiet)
{
    t_restoreResult result;
    result.refused = true;
    TKI_xmlWrapper document;
    std::string errors;
    std::string file = path;
    const bool deck = mainOf(*owner).deck;
    if (!deck || owner->deckDirectoryStateFile(name, path, file)) {
        owner->logLine(kLogTag, deck ? stateReadingDeckDirectoryText(file, T_XML)
                                     : stateReadingFileText(file, T_XML));
        if (!document.load(file, stateXmlRoot, stateXmlVersion, errors)) {
            owner->runErrReport(stateFatal, stateXmlLoadFailedText(file, errors).c_str());
            return result;
        }
    } else {
        std::string content;
        std::string reason;
        if (!readCardpackFile(name, content, reason)) {
            wipeDecryptedText(content);
            owner->runErrReport(stateFatal, stateNotInCardpackText(path).c_str());
            return result;
        }
        const bool parsed = document.loadString(content, stateXmlRoot, stateXmlVersion, errors);
        wipeDecryptedText(content);
        if (!parsed) {
            owner->runErrReport(stateFatal, stateXmlParseFailedText(name, errors).c_str());
            return result;
        }
        owner->logLine(kLogTag, stateReadingCardpackText(name, T_XML));
    }
    TKI_xmlNode* root = document.getRoot();
    if (root == nullptr || root->nodeName() != stateXmlRoot) {
        owner->runErrReport(stateReadError, stateXmlErrorKind, file.c_str(), stateXmlRootMissing);
        return result;
    }
    if (root->firstChild()->isNull()) {
        owner->runErrReport(stateReadError, stateReadErrorKind, file.c_str(), stateNoVariableText);
        return result;
    }
    t_fileRestore restore{file, {}, {}};
    for (TKI_xmlNode* child = root->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
        const auto line = static_cast<std::size_t>(std::max(child->lineNumber(), 0));
        const std::string element = "<" + child->nodeName() + ">";
        if (child->nodeName() != stateXmlVariable || !child->hasAttribute("name")) {
            reportUnnamedLine(*this, restore, line, element);
            continue;
        }
        const std::string variable = child->attribute("name");
        restoreFromFile(*this, restore, selection, variable, child->attribute("value"), child->hasAttribute("value"),
                        quiet, line, element + " " + variable);
    }
    const t_readCounts& counts = restore.counts;
    owner->logLine(kLogTag, stateReadSummaryText(counts.ok, counts.nok, counts.dismissed, T_XML));
    reportMissingVariables(*this, file, selection, restore.setNames);
    result.refused = false;
    result.set = counts.ok;
    return result;
}
