// Setting values in the dynamic model: from text (one variable, or a whole array from a brace
// list or a single value), by name and by index; every setter ends in assignSymbolValue, which
// also makes a boundary variable keep the value it was given.
#include <cmath>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_utf8.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_arrayValueText.h"

namespace {

// Catalogue entries reported here.
const int kUnknownVariable = 202;   // "Cannot find variable %s in current model"
const int kCannotSetFromText = 228; // "Variable %s cannot be set with value %s"
const int kSetValueFailed = 242;    // "%s"
const int kWrongInitialisation = 639; // "Wrong initialisation \"%s\" for variable %s"

// The use-equation switch of a boundary that keeps the value it was given.
const std::int32_t kKeepGivenValue = -1;

bool isBlank(char c) { return isSpaceChar(static_cast<unsigned char>(c)); }

// A text that sets an array element by element: its first character that is not white space is
// '{', or it has a brace outside the runs in double quotes (a quote after a backslash does not
// close a run).
bool isListText(const std::string& text)
{
    for (char c : text) {
        if (isBlank(c)) continue;
        if (c == '{') return true;
        break;
    }
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (!quoted) quoted = true;
            else if (text[i - 1] != '\\') quoted = false;
        } else if (!quoted && (c == '{' || c == '}')) {
            return true;
        }
    }
    return false;
}

std::string notFoundText(const std::string& what)
{
    return "When using setValue(), variable " + what + " not found";
}

}  // namespace

bool MVC_modelDyn::setSymbolValueFromString(MVC_symbol_info* symbol, const std::string& name,
                                            const std::string& text, bool quiet,
                                            bool releaseBoundary)
{
    if (symbol == nullptr) {
        if (!quiet) owner->runErrReport(kUnknownVariable, name.c_str());
        return false;
    }
    const int type = symbol->type();
    TKI_value value;
    bool valid = symbol->parseValueText(text.c_str(), type, value);
    // An empty text is no number; the expression parser would take it for 0.
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!valid && !blank && (type == REAL || type == INTEGER)) {
        double result = 0.0;
        if (evalExpression(text, result) && std::isfinite(result)) {
            value = TKI_value(result);
            valid = true;
        }
    }
    if (!valid) {
        if (!quiet) owner->runErrReport(kCannotSetFromText, name.c_str(), text.c_str());
        return false;
    }
    return assignSymbolValue(symbol, name, value, releaseBoundary, quiet);
}

bool MVC_modelDyn::setAliasValueFromString(MVC_arrayInfo* array, const std::string& name,
                                           const std::string& text, bool quiet,
                                           bool releaseBoundary)
{
    if (array == nullptr) {
        if (!quiet) owner->runErrReport(kUnknownVariable, name.c_str());
        return false;
    }
    std::vector<std::string> texts;
    if (isListText(text)) {
        std::vector<int> levels;
        // One level per dimension, each as long as the array's extent there.
        bool fits = splitArrayValueText(text, texts, levels) &&
                    levels.size() == array->dimensionCount();
        for (std::size_t i = 0; fits && i < levels.size(); ++i)
            fits = levels[i] == array->dimension(i);
        if (!fits) {
            if (!quiet) owner->runErrReport(kWrongInitialisation, text.c_str(), name.c_str());
            return false;
        }
    } else {
        texts.assign(array->elementCount(), text);
    }
    std::size_t n = 0;
    for (MVC_symbol_info* element = array->firstElement(); element != nullptr && n < texts.size();
         element = element->nextInChain(), ++n) {
        TKI_value value;
        if (!element->parseValueText(texts[n].c_str(), element->type(), value) ||
            !assignSymbolValue(element, element->name(), value, releaseBoundary, quiet)) {
            if (!quiet)
                owner->runErrReport(kCannotSetFromText, element->name().c_str(), texts[n].c_str());
            return false;
        }
    }
    return true;
}

bool MVC_modelDyn::assignSymbolValue(MVC_symbol_info* symbol, const std::string& name,
                                     const TKI_value& value, bool releaseBoundary, bool quiet)
{
    if (quiet) {
        if (symbol == nullptr || !symbol->assignValue(value, false)) return false;
    } else if (!setSymbolValue(symbol, value, name)) {
        return false;
    }
    if (releaseBoundary && symbol->category() == BOUNDARY) {
        // A switch outside the owner's table belongs to no boundary: nothing is written.
        const int boundary = symbol->boundaryINumber();
        if (owner->boundLawSelections != nullptr && boundary >= 0 &&
            boundary < owner->nBoundLawSelections)
            owner->boundLawSelections[boundary] = kKeepGivenValue;
    }
    return true;
}

bool MVC_modelDyn::setValueByIndex(const int& index, const TKI_value& value, bool releaseBoundary)
{
    MVC_symbol_info* symbol = getSymbolByIndex(index);
    if (symbol == nullptr) {
        owner->runErrReport(kSetValueFailed, notFoundText(std::to_string(index)).c_str());
        return false;
    }
    const std::string name = getSymbolNameByIndex(index);
    return assignSymbolValue(symbol, name, value, releaseBoundary);
}

bool MVC_modelDyn::setValueByName(const std::string& name, const TKI_value& value,
                                  bool releaseBoundary)
{
    MVC_symbol_info* symbol = findSymbol(name);
    if (symbol == nullptr) {
        owner->runErrReport(kSetValueFailed, notFoundText(name).c_str());
        return false;
    }
    return assignSymbolValue(symbol, name, value, releaseBoundary);
}
