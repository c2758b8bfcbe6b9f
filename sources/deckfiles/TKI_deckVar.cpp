/*
 * Implements the variable record: its copies, its moves and the setters that tie a visibility word
 * to its code. Both setters go through visibilityOf, which writes its results only on a match, so
 * a refused word changes nothing. Moves go through the movedTexts table and then copy the numbers
 * and flags one by one.
 */
#include "deckfiles/TKI_deckVar.h"

#include <utility>

#include "core/TKI_utf8.h"

namespace {

// The position gives the code, index plus one: "private" is upper-cased, matches index 1 and gets
// code 2. A change of order would change the codes.
const char* const visibilityWords[] = {"PUBLIC", "PRIVATE", "NO"};

// Code and canonical word of a visibility word; false when it is none of the three.
bool visibilityOf(const char* word, int& code, const char*& canonical)
{
    if (!word) return false;
    const std::string text(word);
    std::string upper;
    if (!toUpperCase(text, upper)) upper = text;
    for (int i = 0; i < 3; ++i) {
        if (upper == visibilityWords[i]) {
            code = i + 1;
            canonical = visibilityWords[i];
            return true;
        }
    }
    return false;
}

// Every text of a record (16, beside its six numbers and flags); a move takes them all.
std::string TKI_deckVar::* const movedTexts[] = {
    &TKI_deckVar::name,          &TKI_deckVar::reservedText1, &TKI_deckVar::nameCopy,
    &TKI_deckVar::reservedText2, &TKI_deckVar::type,          &TKI_deckVar::category,
    &TKI_deckVar::inputValue,    &TKI_deckVar::value,         &TKI_deckVar::inputUnits,
    &TKI_deckVar::inputCandidates, &TKI_deckVar::pos,         &TKI_deckVar::controlValues,
    &TKI_deckVar::reservedText3, &TKI_deckVar::deckIn,        &TKI_deckVar::deckOut,
    &TKI_deckVar::reservedText4,
};

}  // namespace

TKI_deckVar::TKI_deckVar()
    : idFmi(0), hasBoundEquation(false), control(false), reservedFlag(false), deckInCode(0), deckOutCode(0)
{
}

TKI_deckVar::TKI_deckVar(const TKI_deckVar& other) = default;
TKI_deckVar& TKI_deckVar::operator=(const TKI_deckVar& other) = default;
TKI_deckVar::~TKI_deckVar() = default;

// The default constructor runs first, so that the assignment works on a fully initialised record.
TKI_deckVar::TKI_deckVar(TKI_deckVar&& other) noexcept : TKI_deckVar() { *this = std::move(other); }

TKI_deckVar& TKI_deckVar::operator=(TKI_deckVar&& other) noexcept
{
    // Without this test a self-move would clear the record's own texts in the loop.
    if (this == &other) return *this;
    // A text field missing from movedTexts would be left behind by a move, so a new one must be
    // added there, and a new number or flag below.
    for (std::string TKI_deckVar::*text : movedTexts) {
        (this->*text) = std::move(other.*text);
        (other.*text).clear();  // empty whatever the library leaves in a moved-from text
    }
    idFmi = other.idFmi;
    hasBoundEquation = other.hasBoundEquation;
    control = other.control;
    reservedFlag = other.reservedFlag;
    deckInCode = other.deckInCode;
    deckOutCode = other.deckOutCode;
    return *this;
}

bool TKI_deckVar::setDeckIn(const char* word)
{
    const char* canonical = nullptr;
    if (!visibilityOf(word, deckInCode, canonical)) return false;
    // The canonical word is a constant of this file, so a caller may pass this record's own deckIn
    // as the word.
    deckIn = canonical;
    return true;
}

bool TKI_deckVar::setDeckOut(const char* word)
{
    const char* canonical = nullptr;
    if (!visibilityOf(word, deckOutCode, canonical)) return false;
    deckOut = canonical;
    return true;
}
