#include "MVC/MVC_view.h"

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_files.h"
#include "core/TKI_pathText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_wildcard.h"
#include "kernel/INTEG_functions.h"

namespace {

// "RUV:7:202:22:98 Cannot find variable %s in current model \n"
const int kUnknownVariable = 202;
// "RUV:1:241:01:98 %s \n"
const int kListWarning = 241;

const char* const kFileToken = "$file:";
const std::size_t kFileTokenLength = 6;
// How deep "$file:" references may nest; a list file that names itself stops here.
const std::size_t kMaxFileNesting = 16;

void report(INTEG_topClass* target, int code, const std::string& text)
{
    if (target != nullptr) target->runErrReport(code, text.c_str());
}

// The position just past the file name of a token whose name starts at `from`.
std::size_t fileNameEnd(const std::string& text, std::size_t from)
{
    std::size_t end = text.find(' ', from);
    if (end == std::string::npos) end = text.find('\t', from);
    return end == std::string::npos ? text.size() : end;
}

// The file's text with line breaks as blanks, trimmed; empty when it cannot be read.
std::string listFileText(INTEG_topClass* owner, const std::string& fileName)
{
    std::string path = INTEG_functions::expandFilePath(owner, fileName);
    normalizePathSeparators(path, true);
    std::string text;
    if (!readFileToString(path, text)) return std::string();
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    trimString(text);
    return text;
}

}  // namespace

MVC_view::MVC_view(MVC_model* model, const char* name, const char* variableList,
                   bool candidateOrder, bool useModelList, bool ownNamesOnly)
    : m_name(name != nullptr ? name : ""), m_model(model), m_candidateOrder(candidateOrder)
{
    model->attachView(this);
    if (variableList == nullptr) return;

    std::vector<std::string> candidates;
    if (useModelList) candidates = model->listVariableNames(ownNamesOnly);
    else if (ownNamesOnly) candidates = model->listSymbolNames();
    else candidates = model->varNames;

    const std::string expanded = expandFileReferences(variableList);
    const std::vector<std::string> selected =
        selectNamesMatchingPatterns(expanded, '&', candidates, candidateOrder);
    m_variables = std::make_unique<MVC_viewVariables>();
    for (const std::string& variable : selected) {
        if (MVC_symbol_info* symbol = model->findSymbol(variable)) m_variables->emplace_back(variable, symbol);
        else report(topClass(), kUnknownVariable, variable);
    }
    if (!expanded.empty() && selected.empty() && expanded != "*")
        report(model->topClass(), kUnknownVariable, expanded);
}

MVC_view::~MVC_view()
{
    // A view destroyed while its model still lists it (a constructor that threw after the base
    // attached it, or a creator's delete) must not stay behind in the model's map.
    if (m_model != nullptr && m_model->findView(m_name) == this) m_model->detachView(m_name);
}

std::string MVC_view::expandFileReferences(const std::string& list)
{
    std::string text = list;
    INTEG_topClass* owner = m_model != nullptr ? m_model->topClass() : nullptr;
    // Ends of the inserted file texts that enclose the search position, outermost first: their
    // number is the nesting depth of the next reference found.
    std::vector<std::size_t> openEnds;
    std::size_t position = 0;
    for (;;) {
        const std::size_t token = text.find(kFileToken, position);
        if (token == std::string::npos) break;
        while (!openEnds.empty() && openEnds.back() <= token) openEnds.pop_back();
        const std::size_t nameStart = token + kFileTokenLength;
        const std::size_t nameEnd = fileNameEnd(text, nameStart);
        const std::string fileName = text.substr(nameStart, nameEnd - nameStart);
        std::string content;
        if (openEnds.size() < kMaxFileNesting) {
            content = listFileText(owner, fileName);
        } else {
            report(owner, kListWarning,
                   "Variable list files nested too deeply: file '" + fileName + "' is not read");
        }
        text.replace(token, nameEnd - token, content);
        const std::size_t removed = nameEnd - token;
        for (std::size_t& end : openEnds) end = end + content.size() - removed;
        openEnds.push_back(token + content.size());
        position = token;
    }
    return text;
}

INTEG_topClass* MVC_view::topClass() { return m_model != nullptr ? m_model->topClass() : nullptr; }

TKI_manager* MVC_view::manager() { return m_model != nullptr ? m_model->manager() : nullptr; }

bool MVC_view::addVariable(const std::string& name)
{
    MVC_symbol_info* symbol = m_model != nullptr ? m_model->findSymbol(name) : nullptr;
    if (symbol == nullptr) {
        report(topClass(), kUnknownVariable, name);
        return false;
    }
    if (!m_variables) m_variables = std::make_unique<MVC_viewVariables>();
    m_variables->emplace_back(name, symbol);
    return true;
}

bool MVC_view::removeVariable(const std::string& name)
{
    if (!m_variables) return false;
    for (auto it = m_variables->begin(); it != m_variables->end(); ++it) {
        if (it->first == name) {
            m_variables->erase(it);
            break;
        }
    }
    return true;
}
