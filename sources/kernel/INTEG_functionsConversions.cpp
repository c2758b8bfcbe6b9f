// The function library's conversions between texts and values, the value texts of variables and
// the names of the model variables that hold a value.
#include <locale>
#include <sstream>
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_numberText.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kTrue = "TRUE";
const char* const kFalse = "FALSE";
// Returned when a model exists but its solver knows no variable at the address, so callers can
// tell this case from the empty text given without a model.
const char* const kNotFound = "Not-Found";

const char* boolText(bool value) { return value ? kTrue : kFalse; }

// The name of the variable whose value lies at the address, looked up through the model's
// solver; "" without a model.
std::string nameOfValueAt(INTEG_simula* model, const void* address)
{
    // A null model arrives here both when there is no main model and when the cast in the caller
    // fails, and it must be caught before getSolver() is called.
    if (model == nullptr) return std::string();
    // The lookup goes by address and not by value, so callers must pass the variable itself. An
    // expression or a converted argument binds to a temporary, whose address belongs to no model
    // variable.
    MVC_symbol_info* symbol = model->getSolver()->findSymbolByAddress(address);
    return symbol != nullptr ? symbol->name() : kNotFound;
}

}  // namespace

// Gives null when there is no main model or when it is not an INTEG_simula, so each caller tests
// the result before use.
INTEG_simula* INTEG_functions::mainSimula()
{
    return dynamic_cast<INTEG_simula*>(mainModelPtr());
}

// --- conversions -----------------------------------------------------------------------------

int INTEG_functions::stringToBool(const std::string& text) { return text == kTrue ? 1 : 0; }

double INTEG_functions::stringToReal(const std::string& text)
{
    double value = 0.0;
    // Text that does not parse gives 0.0, which a caller cannot tell from a text that really holds
    // zero.
    return parseReal(text.c_str(), value, false) ? value : 0.0;
}

int INTEG_functions::stringToInteger(const std::string& text)
{
    // The number at the start counts; what follows it does not.
    int value = 0;
    // The outcome of the parse is not looked at; value starts at 0, so that is the answer when
    // nothing is stored.
    parseInt(text.c_str(), value);
    return value;
}

std::string INTEG_functions::realToString(double value, int digits)
{
    return realToString(mainModelPtr(), value, digits);
}

// The model pointer has no part in the result, so both overloads give the same text for the same
// value and digits.
std::string INTEG_functions::realToString(INTEG_topClass*, double value, int digits)
{
    std::ostringstream text;
    // The classic locale fixes the decimal point as "." and keeps out digit grouping, whatever
    // global locale the program has set.
    text.imbue(std::locale::classic());
    // In the stream's default notation this counts significant digits, not decimals: 1234.5678
    // with 6 digits gives 1234.57, and with 3 digits 1.23e+03.
    text.precision(digits);
    text << value;
    return text.str();
}

std::string INTEG_functions::realToHex(double value, int mode) { return realToHexText(value, mode); }

std::string INTEG_functions::realToBinary(double value) { return realToBitsText(value); }

// Only 1 counts as true here, so 2 gives FALSE, while gvalBool() takes every nonzero value as
// TRUE.
std::string INTEG_functions::boolToString(int value) { return boolText(value == 1); }

std::string INTEG_functions::integerToString(int value) { return formatInt(value); }

std::string INTEG_functions::convert_char_ptr_to_string(const char* text)
{
    // Building a std::string from a null pointer is undefined, hence the empty text instead.
    return text != nullptr ? text : "";
}

std::string INTEG_functions::concatStrings(const std::string& first, const std::string& second)
{
    return first + second;
}

// --- asString --------------------------------------------------------------------------------

std::string INTEG_functions::asString(std::string text) { return text; }

// This overload also keeps string literals away from asString(bool), which overload resolution
// would otherwise prefer to the std::string form.
std::string INTEG_functions::asString(const char* text) { return text != nullptr ? text : ""; }

std::string INTEG_functions::asString(bool value) { return boolText(value); }

std::string INTEG_functions::asString(bool* value)
{
    return value != nullptr ? boolText(*value) : "";
}

std::string INTEG_functions::asString(double value) { return formatReal(value, 9, -1.0, true); }

std::string INTEG_functions::asString(double* value)
{
    return value != nullptr ? asString(*value) : "";
}

std::string INTEG_functions::asString(int value) { return formatInt(value); }

std::string INTEG_functions::asString(int* value)
{
    return value != nullptr ? formatInt(*value) : "";
}

// --- value texts and names -------------------------------------------------------------------

std::string INTEG_functions::gvalBool(const int& value) { return boolText(value != 0); }

std::string INTEG_functions::gvalBool(const bool& value) { return boolText(value); }

// Going through c_str() ends the copy at the first null character, so anything stored behind one
// is dropped.
std::string INTEG_functions::gvalString(const std::string& text) { return text.c_str(); }

std::string INTEG_functions::gnameReal(const double& value)
{
    return nameOfValueAt(mainSimula(), &value);
}

// Searches the model given as owner instead of the main model; an owner that is not an
// INTEG_simula gives the empty text.
std::string INTEG_functions::gnameReal(INTEG_topClass* owner, const double& value)
{
    return nameOfValueAt(dynamic_cast<INTEG_simula*>(owner), &value);
}

std::string INTEG_functions::gnameInt(const int& value)
{
    return nameOfValueAt(mainSimula(), &value);
}

// The parameter is an int, so a C++ bool argument would be converted into a temporary and its
// address would not lead to the variable.
std::string INTEG_functions::gnameBool(const int& value)
{
    return nameOfValueAt(mainSimula(), &value);
}

std::string INTEG_functions::gnameEnum(const int& value)
{
    return nameOfValueAt(mainSimula(), &value);
}

std::string INTEG_functions::gnameString(const std::string& value)
{
    return nameOfValueAt(mainSimula(), &value);
}
