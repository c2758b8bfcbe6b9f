/*
 * Gives a variable record its empty state and default copying, and counts the names of an
 * enumeration once, on the first insert or maxElems call, with countMark remembering that this was
 * done.
 */
#include "core/INTEG_variable.h"

INTEG_variable::INTEG_variable()
    : settable(false),
      hasOptions(false),
      type(UNKNOWN_TYPE),
      category(NO_VAR_TYPE),
      minValue(0.0),
      maxValue(0.0),
      jacobianPosition(0),
      isState(false),
      inBoundBlock(false),
      outputAllowed(false),
      numericFlag1(false),
      numericFlag2(false),
      symbolFlag16(false),
      symbolFlag18(false),
      symbolFlag17(false),
      symbolId(0),
      index(0)
{
}

INTEG_variable::INTEG_variable(const INTEG_variable& other) = default;
INTEG_variable::INTEG_variable(INTEG_variable&& other) noexcept = default;
INTEG_variable& INTEG_variable::operator=(const INTEG_variable& other) = default;
INTEG_variable& INTEG_variable::operator=(INTEG_variable&& other) noexcept = default;
INTEG_variable::~INTEG_variable() = default;

namespace {

int countNames(const char** names)
{
    // A null table counts as 0; any other table must end with a null pointer, because nothing else
    // stops the loop.
    int n = 0;
    if (names)
        while (names[n]) ++n;
    return n;
}

}  // namespace

void INTEG_enumType::insert(const char** elementNames, int elementCount, int* elementValues)
{
    names = elementNames;
    size = elementCount;
    values = elementValues;
    // A later insert replaces the pointers only: three names first and five afterwards still give
    // 3.
    if (countMark != computedMark) {
        countMark = computedMark;
        count = countNames(names);
    }
}

int INTEG_enumType::maxElems()
{
    if (countMark != computedMark) {
        countMark = computedMark;
        count = countNames(names);
    }
    return count;
}
