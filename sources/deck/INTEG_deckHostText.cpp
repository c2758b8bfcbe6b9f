/*
 * Helpers shared by the deck's host entries for checking a deck, wording a refusal and handing
 * text back through caller-owned buffers. deckReady comes first because it empties lastMessage;
 * later refusals then write their reason there. symbolTableReal instead reports through the model
 * and signals failure by its return value.
 */
#include "deck/INTEG_deckHostText.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace deckhost {

namespace {

const int kUnknownVariable = 202;  // "Cannot find variable %s in current model"
const int kWrongType = 209;        // "Trying to get the variable %s with a wrong type"

}  // namespace

std::string formatText(const char* pattern, const std::string& first, const std::string& second)
{
    std::string text;
    const std::string* arguments[] = {&first, &second};
    int next = 0;
    for (const char* c = pattern; *c != '\0'; ++c) {
        // Inserted text is not scanned again, so a "%s" inside a variable name stays literal; a
        // third "%s" in the pattern is copied unchanged.
        if (c[0] == '%' && c[1] == 's' && next < 2) {
            text += *arguments[next++];
            ++c;
        } else {
            text += *c;
        }
    }
    return text;
}

void copyBounded(char* out, std::size_t size, const std::string& text)
{
    // Size 0 must leave here, since size - 1 would wrap to a huge unsigned count below.
    if (out == nullptr || size == 0) return;
    // With size 4, "ABCDE" gives length 3: "ABC" and the zero at out[3].
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

bool deckReady(INTEG_deck* deck)
{
    if (deck == nullptr) return false;
    // Cleared before the checks, so a ready deck never keeps an earlier call's refusal.
    deck->lastMessage.clear();
    if (deck->initialised && deck->deckVarMap != nullptr && deck->model() != nullptr) return true;
    deck->lastMessage = kNotInitialised;
    return false;
}

int refuseNull(INTEG_deck& deck)
{
    deck.lastMessage = kNullArgument;
    return 1;
}

const char* dataTypeCode(const std::string& typeName)
{
    if (typeName == "INTEGER" || typeName == "BOOLEAN") return "I";
    if (typeName == "REAL") return "D";
    if (typeName == "STRING" || typeName == "FILEPATH") return "S";
    return kUndefinedType;
}

bool isNumericType(int type)
{
    return type == REAL || type == INTEGER || type == BOOLEAN;
}

std::string numberText(double value)
{
    char text[40];
    // 17 significant digits let any double be read back exactly; the longest results, about 24
    // characters, fit the buffer.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

bool isDerivativeReference(const std::string& name, MVC_symbol_info* symbol)
{
    return endsWithDot(name) && symbol != nullptr && symbol->deckVarCategory() == DERIVATIVE;
}

double symbolTableReal(INTEG_simula& model, const std::string& name)
{
    MVC_symbol_info* symbol = model.getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        model.runErrReport(kUnknownVariable, name.c_str());
        return DBL_MIN;
    }
    if (symbol->type() == REAL) return symbol->valueAsReal();
    if (symbol->type() == INTEGER) return symbol->valueAsInteger();
    // BOOLEAN ends here too, although isNumericType accepts it.
    model.runErrReport(kWrongType, name.c_str());
    return DBL_MIN;
}

}  // namespace deckhost
