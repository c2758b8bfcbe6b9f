#pragma once
// What the host interface's entries share: the prologue, the bounded text copies and the reasons
// a refused call leaves in the deck's last message (each text lives here only).
#include <cstddef>
#include <string>

class INTEG_deck;
class INTEG_simula;
class MVC_symbol_info;

namespace deckhost {

// Buffer sizes, terminating zero included (see deck/ZELINT_deckAPI.h).
constexpr std::size_t kProgramInfoSize = 208;
constexpr std::size_t kTextSize = 1024;

// Reasons of refused calls; "%s" stands for the arguments in order.
constexpr const char* kNotInitialised = "The deck is not initialised.";
constexpr const char* kAlreadyInitialised = "The deck is initialised already.";
constexpr const char* kNullArgument = "A required argument is missing (null pointer).";
constexpr const char* kNoRoom = "The text buffer has no room (capacity 0).";
constexpr const char* kNotAnInput = "Variable %s is not a public input of the deck.";
constexpr const char* kNotAnOutput = "Variable %s is not a public output of the deck.";
constexpr const char* kNotAParameter = "Variable %s is neither a public input nor a public output of the deck.";
constexpr const char* kNotADeckVariable = "Variable %s is not a deck variable.";
constexpr const char* kNotNumericInput = "Variable %s of type %s cannot be set with a number.";
constexpr const char* kNotNumericOutput = "Variable %s of type %s cannot be read as a number.";
constexpr const char* kNotIntegerOutput = "Variable %s of type %s cannot be read as an integer.";
constexpr const char* kDerivativeAsInteger = "Derivative %s cannot be read as an integer.";
constexpr const char* kValueRefused = "Variable %s cannot be set with value %s.";
constexpr const char* kExpressionFailed = "Expression %s cannot be evaluated: %s";
constexpr const char* kNoErrorRecorded = "No error was recorded in the last run.";
constexpr const char* kRunFailed = "The run failed: %s";
constexpr const char* kResetFailed = "The reset failed.";
constexpr const char* kNoFactory = "No model factory was given and no deck exists.";
constexpr const char* kNoModel = "The model factory gave no model.";
constexpr const char* kInitFailed = "The deck could not be initialised.";
constexpr const char* kNoSolver = "The model has no solver.";
constexpr const char* kNoConfiguration = "The deck has no supplier configuration.";
constexpr const char* kUndefinedType = "UNDEF";

// The pattern with each "%s" replaced by the next argument.
std::string formatText(const char* pattern, const std::string& first, const std::string& second = "");
// Copies at most size - 1 characters and a terminating zero (nothing for size 0).
void copyBounded(char* out, std::size_t size, const std::string& text);
// The common prologue: empties the deck's last message; true when the deck exists, is
// initialised and has its variable table. Otherwise the reason is given (when there is a deck).
bool deckReady(INTEG_deck* deck);
// The refusal of a null argument: the reason given, 1.
int refuseNull(INTEG_deck& deck);
// The one-letter type code of a deck variable's type name: "I", "D", "S" or "UNDEF".
const char* dataTypeCode(const std::string& typeName);
// REAL, INTEGER and BOOLEAN.
bool isNumericType(int type);
// A real with 17 significant digits.
std::string numberText(double value);
// A name the readers resolved to an entry of the DERIVATIVE category and that ends in '.'.
bool isDerivativeReference(const std::string& name, MVC_symbol_info* symbol);
// A real read through the model solver's symbol table (derivative bases and the experiment
// names): the failure value DBL_MIN after report 202 (no such symbol) or 209 (neither REAL nor
// INTEGER).
double symbolTableReal(INTEG_simula& model, const std::string& name);

}  // namespace deckhost
