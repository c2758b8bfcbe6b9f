// The host interface over the process deck: values, run, reset, metadata, errors and
// expressions. The initialisation entries are in INTEG_deckARP4868Init.cpp.
#include "deck/INTEG_deckARP4868.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191.h"
#include "deck/INTEG_deckClock.h"
#include "deck/INTEG_deckHostText.h"
#include "deckfiles/TKI_deckVar.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

using namespace deckhost;

namespace {

// A real truncated toward zero into the int range; false for NaN.
bool truncatedInt(double value, std::int32_t& out)
{
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(value)) return false;
    // The limits are tested before the cast because casting a double outside the int range is
    // undefined. So 3e9 gives 2147483647, -3e9 gives -2147483648, and -2.9 falls through to the
    // cast and gives -2. A clamped value still counts as success.
    if (value >= 2147483647.0)
        out = 2147483647;
    else if (value <= -2147483648.0)
        out = -2147483647 - 1;
    else
        out = static_cast<std::int32_t>(value);
    return true;
}

// Writes a number into the variable's own storage, converted to its type (REAL, INTEGER,
// BOOLEAN: non-zero is true); false, nothing written, for any other type or without storage.
bool storeNumber(MVC_symbol_info& symbol, double value)
{
    void* address = symbol.deckVarValueAddress();
    // A symbol without storage is refused here, before its type is looked at; the setters then
    // report the value as refused.
    if (address == nullptr) return false;
    switch (symbol.deckVarType()) {
    case REAL: *static_cast<double*>(address) = value; return true;
    // 2.9 is stored as 2. For NaN truncatedInt returns false without touching the variable, so the
    // old integer stays.
    case INTEGER: return truncatedInt(value, *static_cast<std::int32_t*>(address));
    // NaN compares unequal to zero, so it is stored as true.
    case BOOLEAN: *static_cast<bool*>(address) = value != 0.0; return true;
    default: return false;
    }
}

// The integer twin of storeNumber, with the same type rules. It needs no truncation or NaN test,
// since an int converts to double exactly; for a BOOLEAN, 0 gives false and -3 gives true.
bool storeInteger(MVC_symbol_info& symbol, int value)
{
    void* address = symbol.deckVarValueAddress();
    if (address == nullptr) return false;
    switch (symbol.deckVarType()) {
    case REAL: *static_cast<double*>(address) = value; return true;
    case INTEGER: *static_cast<std::int32_t*>(address) = value; return true;
    case BOOLEAN: *static_cast<bool*>(address) = value != 0; return true;
    default: return false;
    }
}

// The setters' name resolution. 0: a derivative reference, nothing to do; 1: refused (the
// reason given); 2: an experiment name (symbol null) or a deck input.
int resolveForSetting(INTEG_deck& deck, const std::string& name, MVC_symbol_info*& symbol)
{
    symbol = nullptr;
    // This test comes before the access check, so a name ending in a dot is accepted whether or
    // not the deck knows it. The setter then returns 0 having written nothing, and the tables are
    // not refreshed.
    if (endsWithDot(name)) return 0;
    // Both accepted kinds give 2, so the setters must still test the symbol for null before using
    // it.
    if (deck.deckCheckDirectWriteVarAccess(name, &symbol)) return 2;
    deck.lastMessage = formatText(kNotAnInput, name);
    return 1;
}

// The getters' name resolution: false (the reason given) for a name the readers refuse; the
// AS4191 slot of the variable is read in first unless the output writers are reading.
bool resolveForReading(INTEG_deck& deck, const std::string& name, MVC_symbol_info*& symbol)
{
    // Access is checked before the slot is read in, so a refused name changes no variable.
    if (!deck.deckCheckDirectReadVarAccess(name, &symbol)) {
        deck.lastMessage = formatText(kNotAnOutput, name);
        return false;
    }
    // The refresh result is not used: when it does not complete, the read goes on with the value
    // the variable already holds.
    if (!deck.outputFileRead) as4191RefreshFromTables(deck, name);
    return true;
}

// A numeric setter's refusal for the variable's type.
int refuseType(INTEG_deck& deck, const std::string& name, MVC_symbol_info& symbol)
{
    // The caller returns this 1 directly as the host's result, so the message must be in place
    // first.
    deck.lastMessage = formatText(kNotNumericInput, name, symbol.deckVarTypeName());
    return 1;
}

// The deck variable record of the name, null for a name the configuration does not hold.
const TKI_deckVar* deckRecord(INTEG_deck& deck, const std::string& name)
{
    // The returned pointer looks into the configuration's own map and is not a copy, so it must
    // not outlive that configuration. The initialisation sets deckVarMap together with the
    // initialised flag, which is why callers pass deckReady first.
    auto found = deck.deckVarMap->find(name);
    if (found != deck.deckVarMap->end()) return &found->second;
    deck.lastMessage = formatText(kNotADeckVariable, name);
    return nullptr;
}

// The common expression evaluation on a ready deck; the reason of a failure goes to the deck's
// last message.
bool evaluate(INTEG_deck& deck, const char* expression, double& value)
{
    std::string message;
    // The solver is not tested here because the initialisation marks a deck as initialised only
    // after finding one. Callers must therefore have passed deckReady.
    const bool done = deck.model()->getSolver()->evalExpression(expression, value, message);
    if (!done) deck.lastMessage = formatText(kExpressionFailed, expression, message);
    return done;
}

// The numeric forms on the process deck: the value converted on success, -999 on failure.
template <typename T, typename Convert>
int evaluateNumber(const char* expression, T* value, Convert convert)
{
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    // These early refusals leave the caller's value as it was; -999 is written only when the
    // evaluation itself fails.
    if (expression == nullptr || value == nullptr) return refuseNull(*deck);
    double result = 0.0;
    if (!evaluate(*deck, expression, result)) {
        *value = static_cast<T>(-999);
        return 1;
    }
    *value = convert(result);
    return 0;
}

}  // namespace

// --- value reads --------------------------------------------------------------------------

int deck_API_SAEARP4868_c4868getS_internal(INTEG_deck* deck, const char* name, char* text, unsigned capacity)
{
    if (!deckReady(deck)) return 1;
    if (name == nullptr || text == nullptr) return refuseNull(*deck);
    // Even an empty string needs one character for its terminator. Testing this before the name is
    // resolved also keeps a hopeless call from reading a table slot into its variable.
    if (capacity == 0) {
        deck->lastMessage = kNoRoom;
        return 1;
    }
    MVC_symbol_info* symbol = nullptr;
    if (!resolveForReading(*deck, name, symbol)) return 1;
    const std::string asked = name;
    INTEG_simula* model = deck->model();
    // A derivative has no deck variable of its own to read, so its value is asked of the model
    // under the name derivativeBaseName builds; other names go to the model as given.
    const std::string value = isDerivativeReference(asked, symbol)
                                  ? model->getValueAsString(derivativeBaseName(asked, true))
                                  : model->getValueAsString(asked);
    copyBounded(text, capacity, value);
    return 0;
}

int deck_API_SAEARP4868_c4868getD_internal(INTEG_deck* deck, const char* name, double* value)
{
    if (!deckReady(deck)) return 1;
    if (name == nullptr || value == nullptr) return refuseNull(*deck);
    MVC_symbol_info* symbol = nullptr;
    if (!resolveForReading(*deck, name, symbol)) return 1;
    const std::string asked = name;
    INTEG_simula& model = *deck->model();
    // Derivatives are settled before the type switch, which would otherwise return the value of
    // the variable itself.
    if (isDerivativeReference(asked, symbol)) {
        *value = symbolTableReal(model, derivativeBaseName(asked, true));
        return 0;
    }
    // An accepted name can come without a symbol, as the experiment names do; its value is then
    // looked up in the model by name.
    if (symbol == nullptr) {
        *value = symbolTableReal(model, asked);
        return 0;
    }
    // BOOLEAN reads as 1.0 or 0.0. A type outside these three returns 1 and leaves the caller's
    // value unchanged.
    switch (symbol->deckVarType()) {
    case REAL: *value = symbol->valueAsReal(); return 0;
    case INTEGER: *value = symbol->valueAsInteger(); return 0;
    case BOOLEAN: *value = symbol->valueAsBoolean() ? 1.0 : 0.0; return 0;
    default: deck->lastMessage = formatText(kNotNumericOutput, asked, symbol->deckVarTypeName()); return 1;
    }
}

int deck_API_SAEARP4868_c4868getF_internal(INTEG_deck* deck, const char* name, float* value)
{
    // The null test must be made here: the getD form is handed the address of a local and would
    // not notice that the host's pointer is null.
    if (value == nullptr) {
        if (deckReady(deck)) return refuseNull(*deck);
        return 1;
    }
    // Starting from zero gives the caller a defined 0 next to the result 1 when the read is
    // refused, whereas the getD form leaves its value untouched.
    double read = 0.0;
    const int result = deck_API_SAEARP4868_c4868getD_internal(deck, name, &read);
    *value = static_cast<float>(read);
    return result;
}

int deck_API_SAEARP4868_c4868getI_internal(INTEG_deck* deck, const char* name, int* value)
{
    if (!deckReady(deck)) return 1;
    if (name == nullptr || value == nullptr) return refuseNull(*deck);
    MVC_symbol_info* symbol = nullptr;
    if (!resolveForReading(*deck, name, symbol)) return 1;
    const std::string asked = name;
    // A derivative is refused rather than truncated, and the caller's value is set to 0.
    if (isDerivativeReference(asked, symbol)) {
        *value = 0;
        deck->lastMessage = formatText(kDerivativeAsInteger, asked);
        return 1;
    }
    if (symbol == nullptr) {
        *value = deck->model()->getValueInt(asked);
        return 0;
    }
    // REAL is absent on purpose of the conversion rule: an output holding 2.7 is refused with 1
    // and not cut to 2, and the caller's value stays as it was.
    switch (symbol->deckVarType()) {
    case INTEGER: *value = symbol->valueAsInteger(); return 0;
    case BOOLEAN: *value = symbol->valueAsBoolean() ? 1 : 0; return 0;
    default: deck->lastMessage = formatText(kNotIntegerOutput, asked, symbol->deckVarTypeName()); return 1;
    }
}

// --- value writes -------------------------------------------------------------------------

int deck_API_SAEARP4868_c4868setS_internal(INTEG_deck* deck, const char* name, const char* value)
{
    if (!deckReady(deck)) return 1;
    if (name == nullptr || value == nullptr) return refuseNull(*deck);
    MVC_symbol_info* symbol = nullptr;
    const int resolved = resolveForSetting(*deck, name, symbol);
    if (resolved != 2) return resolved;
    INTEG_simula* model = deck->model();
    bool stored = false;
    // Without a solver nothing can be stored, and the call ends in the refusal below. With one, a
    // BOUNDARY given "3.5" is released from its equation, a BOUNDARY given an empty text is not,
    // and an experiment name passes release as true.
    if (model->solverExists()) {
        const std::string text = value;
        // A boundary that is given a value keeps it (its equation is released).
        const bool release = symbol == nullptr || (symbol->deckVarCategory() == BOUNDARY && !text.empty());
        stored = model->getSolver()->setValueAsString(name, text, symbol != nullptr, release);
    }
    if (!stored) {
        deck->lastMessage = formatText(kValueRefused, name, value);
        return 1;
    }
    // The tables must take the new value at once. The next read of a mapped variable first copies
    // its slot back, so a stale slot would undo this write.
    as4191RefreshTables(*deck);
    return 0;
}

int deck_API_SAEARP4868_c4868setD_internal(INTEG_deck* deck, const char* name, double value)
{
    if (!deckReady(deck)) return 1;
    if (name == nullptr) return refuseNull(*deck);
    MVC_symbol_info* symbol = nullptr;
    const int resolved = resolveForSetting(*deck, name, symbol);
    if (resolved != 2) return resolved;
    // A deck input is written straight into its storage with conversion to its type; an experiment
    // name has no symbol and goes through the model.
    const bool stored = symbol != nullptr ? storeNumber(*symbol, value) : deck->model()->setValueReal(name, value);
    if (!stored) {
        // The type is blamed only when isNumericType rejects it. Other failures, such as NaN for
        // an INTEGER or a variable without storage, are reported with the value itself.
        if (symbol != nullptr && !isNumericType(symbol->deckVarType())) return refuseType(*deck, name, *symbol);
        deck->lastMessage = formatText(kValueRefused, name, numberText(value));
        return 1;
    }
    as4191RefreshTables(*deck);
    return 0;
}

int deck_API_SAEARP4868_c4868setF_internal(INTEG_deck* deck, const char* name, float value)
{
    // Widening a float to double is exact, so the conversions of the double form apply unchanged:
    // 2.9f sent to an INTEGER is stored as 2.
    return deck_API_SAEARP4868_c4868setD_internal(deck, name, static_cast<double>(value));
}

int deck_API_SAEARP4868_c4868setI_internal(INTEG_deck* deck, const char* name, int value)
{
    if (!deckReady(deck)) return 1;
    if (name == nullptr) return refuseNull(*deck);
    MVC_symbol_info* symbol = nullptr;
    const int resolved = resolveForSetting(*deck, name, symbol);
    if (resolved != 2) return resolved;
    // The value stays an integer all the way here instead of passing through the double form; an
    // experiment name is set through the model.
    const bool stored = symbol != nullptr ? storeInteger(*symbol, value) : deck->model()->setValueInt(name, value);
    if (!stored) {
        if (symbol != nullptr && !isNumericType(symbol->deckVarType())) return refuseType(*deck, name, *symbol);
        deck->lastMessage = formatText(kValueRefused, name, std::to_string(value));
        return 1;
    }
    // As in the other setters, this happens only after a successful store, so a refused value
    // never reaches the tables.
    as4191RefreshTables(*deck);
    return 0;
}

// --- run and reset ------------------------------------------------------------------------

int deck_API_SAEARP4868_c4868run_internal(INTEG_deck* deck)
{
    if (!deckReady(deck)) return 1;
    // Silenced, the verbose lines show nothing: neither they nor the processor clock they show
    // cost the run anything.
    const bool shown = deck->verboseShown();
    std::int64_t started = 0;
    if (shown) {
        std::cout << "Deck: begin running model..." << std::endl;
        started = deckProcessorClock();
    }
    // The result stays 1 until the run and the check for bad numbers have both returned, so an
    // exception from any step before that reports failure.
    int result = 1;
    bool tablesRead = false;
    try {
        // The empty name asks for all mapped variables, so the run starts from what the host put
        // in the tables. If this step throws, tablesRead stays false and the tables are not
        // written back.
        tablesRead = as4191RefreshFromTables(*deck, "");
        INTEG_simula* model = deck->model();
        model->resetErrorsLog(false);
        model->runExperiment();
        // A run that ends with states or outputs that are no numbers has failed.
        deck->reportRunBadNumbers();
        result = 0;
    } catch (const ERROR_INFO& error) {
        // Exceptions are turned into a result and a message here so that none thrown by the run
        // crosses into the host, which calls through a C interface. The last handler has no text
        // to show and records an empty reason.
        std::cerr << error.msg() << std::endl;
        deck->lastMessage = formatText(kRunFailed, error.msg());
    } catch (const char* text) {
        std::cerr << text << std::endl;
        deck->lastMessage = formatText(kRunFailed, text);
    } catch (...) {
        deck->lastMessage = formatText(kRunFailed, "");
    }
    if (shown) {
        std::cout << "Deck: end of running model (processor time: " << deckProcessorSecondsSince(started)
                  << " seconds)" << std::endl;
    }
    // This depends on the tables having been read, not on the run having succeeded: a failed run
    // also hands its current values back.
    if (tablesRead) as4191RefreshTables(*deck);
    return result;
}

int deck_API_SAEARP4868_cResetEngProgram_internal(INTEG_deck* deck, int, int, int)
{
    if (!deckReady(deck)) return 1;
    if (deck->verbose) std::cout << "Deck: reset model." << std::endl;
    try {
        INTEG_simula* model = deck->model();
        // The order matters: the model is reset first, then the cardpack and the customer's public
        // inputs are loaded over it, and the tables come last so that they take the final values.
        // The tables are not read beforehand, so what the host left in mapped slots is replaced.
        model->RESET();
        // This deck's own configured values (the model's forwarder would take the process
        // deck's, which differ when another deck is reset).
        deck->deckReloadCardpack();
        deck->deckLoadCustomerPublicInputs();
        as4191RefreshTables(*deck);
    } catch (...) {
        // Steps done before the exception are not rolled back, so the deck may be partly reset
        // when this returns 1.
        deck->lastMessage = kResetFailed;
        return 1;
    }
    return 0;
}

// --- the host's forms on the process deck -------------------------------------------------

extern "C" {

int deck_API_SAEARP4868_c4868getS(const char* name, char* text, unsigned capacity)
{
    // The process deck is looked up at each call, so these forms follow a deck that is replaced or
    // terminated; without one they return 1.
    return deck_API_SAEARP4868_c4868getS_internal(processDeck, name, text, capacity);
}

int deck_API_SAEARP4868_c4868getD(const char* name, double* value)
{
    return deck_API_SAEARP4868_c4868getD_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868getF(const char* name, float* value)
{
    return deck_API_SAEARP4868_c4868getF_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868getI(const char* name, int* value)
{
    return deck_API_SAEARP4868_c4868getI_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868setS(const char* name, const char* value)
{
    return deck_API_SAEARP4868_c4868setS_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868setD(const char* name, double value)
{
    return deck_API_SAEARP4868_c4868setD_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868setF(const char* name, float value)
{
    return deck_API_SAEARP4868_c4868setF_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868setI(const char* name, int value)
{
    return deck_API_SAEARP4868_c4868setI_internal(processDeck, name, value);
}

int deck_API_SAEARP4868_c4868run(void)
{
    return deck_API_SAEARP4868_c4868run_internal(processDeck);
}

int deck_API_SAEARP4868_cResetEngProgram(int reserved1, int reserved2, int reserved3)
{
    // The three reserved arguments are passed along, but the form on an explicit deck leaves them
    // unnamed and ignores them.
    return deck_API_SAEARP4868_cResetEngProgram_internal(processDeck, reserved1, reserved2, reserved3);
}

// --- metadata -----------------------------------------------------------------------------

int deck_API_SAEARP4868_c4868isValidParamName(const char* name)
{
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    if (name == nullptr) return refuseNull(*deck);
    // Only the two public variable maps are searched, and being in either is enough. The access
    // checks of the readers and writers are not consulted.
    if (deck->inputVars.count(name) != 0 || deck->outputVars.count(name) != 0) return 0;
    deck->lastMessage = formatText(kNotAParameter, name);
    return 1;
}

int deck_API_SAEARP4868_c4868getDescription(const char* name, char* text)
{
    // The text is emptied before the checks, so a refused call also leaves a valid string.
    if (text != nullptr) text[0] = '\0';
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    if (name == nullptr || text == nullptr) return refuseNull(*deck);
    return deckRecord(*deck, name) != nullptr ? 0 : 1;
}

int deck_API_SAEARP4868_c4868getDataType(const char* name, char* text)
{
    // The undefined type is written first, so that every refusal below leaves it in place. The
    // host gives no size, so its buffer must have room for kTextSize characters; the other texts
    // copied with kTextSize need the same.
    if (text != nullptr) copyBounded(text, kTextSize, kUndefinedType);
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    if (name == nullptr || text == nullptr) return refuseNull(*deck);
    const TKI_deckVar* record = deckRecord(*deck, name);
    if (record == nullptr) return 1;
    copyBounded(text, kTextSize, dataTypeCode(record->type));
    return 0;
}

int deck_API_SAEARP4868_c4868getUnits(const char* name, char* text)
{
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    if (name == nullptr || text == nullptr) return refuseNull(*deck);
    const TKI_deckVar* record = deckRecord(*deck, name);
    // On an unknown name the host's text is left untouched, unlike in the data type query.
    if (record == nullptr) return 1;
    copyBounded(text, kTextSize, record->inputUnits);
    return 0;
}

// --- errors -------------------------------------------------------------------------------

int deck_API_SAEARP4868_c4868getSeverityMax(int, int* severity)
{
    // The value 999 stands whenever the call returns 1, including when no error is recorded.
    if (severity != nullptr) *severity = 999;
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    if (severity == nullptr) return refuseNull(*deck);
    INTEG_simula* model = deck->model();
    const int index = model->getErrorIndexWithMaxSeverity(true);
    // Error indexes start at 1, so anything lower means there is no entry to read the severity
    // from.
    if (index < 1) {
        deck->lastMessage = kNoErrorRecorded;
        return 1;
    }
    *severity = model->getErrorInfo(index, true).severity();
    return 0;
}

int deck_API_SAEARP4868_c4868getErrorMsg(char* text, int)
{
    // The message stays readable on a deck whose initialisation failed: it holds the reason.
    INTEG_deck* deck = processDeck;
    // Only the pointers are tested, not deckReady, and a null text returns 1 without replacing the
    // stored message.
    if (deck == nullptr || text == nullptr) return 1;
    copyBounded(text, kTextSize, deck->lastMessage);
    return 0;
}

// --- expressions --------------------------------------------------------------------------

int deck_API_SAEARP4868_c4868evalExpressionS(const char* expression, char* text)
{
    INTEG_deck* deck = processDeck;
    if (!deckReady(deck)) return 1;
    if (expression == nullptr || text == nullptr) return refuseNull(*deck);
    double value = 0.0;
    const bool done = evaluate(*deck, expression, value);
    if (!done) {
        text[0] = '\0';
        return 1;
    }
    char number[64];
    // The %g form keeps six significant digits: 3.14159265 becomes 3.14159 and 1234567 becomes
    // 1.23457e+06. A host that needs the full precision should call the D form.
    std::snprintf(number, sizeof number, "%g", value);
    copyBounded(text, kTextSize, number);
    return 0;
}

int deck_API_SAEARP4868_c4868evalExpressionD(const char* expression, double* value)
{
    return evaluateNumber(expression, value, [](double result) { return result; });
}

int deck_API_SAEARP4868_c4868evalExpressionF(const char* expression, float* value)
{
    return evaluateNumber(expression, value, [](double result) { return static_cast<float>(result); });
}

int deck_API_SAEARP4868_c4868evalExpressionI(const char* expression, int* value)
{
    // The result is truncated toward zero and clamped to the int range: 7.9 gives 7 and 1e12 gives
    // 2147483647. A NaN result cannot be converted and gives -999.
    return evaluateNumber(expression, value, [](double result) {
        std::int32_t truncated = -999;
        return truncatedInt(result, truncated) ? truncated : -999;
    });
}

}  // extern "C"
