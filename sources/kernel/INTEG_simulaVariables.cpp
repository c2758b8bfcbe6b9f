// The model object's access to its variables: typed reads and writes by name and by index, text
// forms, whole arrays of reals, array sizes, look-ups and value addresses. Everything goes
// through the symbol layer of the model's solver.
#include <cfloat>
#include <climits>
#include <cstddef>

#include "MVC/MVC_symbol_info.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "tables/INTEG_table.h"

namespace {

// Catalogue entries reported here.
const int kUnknownVariable = 202;   // "Cannot find variable %s in current model"
const int kWrongType = 209;         // "Trying to get the variable %s with a wrong type"
const int kArrayNotFound = 231;     // "... Array address (%s) not found"
const int kWrongDimension = 232;    // "... Second argument (%d) ... (valid values are from 0 to %d)"
const int kFatalError = 244;        // "%s"
const int kNegativeAfter = 669;     // "The AFTER/AT expression (%s) cannot be negative (%f)"

// What failed reads answer.
const double kFailedReal = DBL_MIN;
// The lowest int, whereas DBL_MIN above is the smallest positive normal double, about 2.2e-308,
// and not a large negative number. A caller can detect a failed read only by comparing with these
// exact values, so a variable that really holds one of them looks like a failure.
const int kFailedInt = INT_MIN;
const char* const kWrongTypeText = "WRONG_TYPE";
const char* const kUnknownArray = "UNKNOWN_ARRAY_NAME";

bool isText(int type) { return type == STRING || type == FILEPATH; }

// Turns a null text into an empty one, because some callers build a std::string from the result
// and that must not be given a null pointer.
const char* charactersOf(MVC_symbol_info* symbol)
{
    const char* text = symbol->valueText();
    return text != nullptr ? text : "";
}

// One value vector of the model: its tag, first element, element width and count.
struct t_valueVector {
    const char* tag;
    void* start;
    // In bytes, since the start is untyped and getVarAddr has to step through it by hand.
    std::size_t width;
    std::int32_t count;
};

// The element names of an array of these extents, the last index running fastest.
std::vector<std::string> elementNames(const std::string& name, const std::vector<int>& extents)
{
    std::vector<std::string> names;
    // Indices start at 1. Name a with extents 2 and 3 gives a[1,1], a[1,2], a[1,3], a[2,1],
    // a[2,2], a[2,3], with no blanks after the commas.
    std::vector<int> index(extents.size(), 1);
    for (int extent : extents) {
        // An extent below 1 means no elements. It must be caught here, since an index starting at
        // 1 would never equal such an extent and the loop below would not end as intended.
        if (extent < 1) return names;
    }
    while (true) {
        std::string element = name + "[";
        for (std::size_t d = 0; d < index.size(); ++d)
            element += (d > 0 ? "," : "") + std::to_string(index[d]);
        names.push_back(element + "]");
        // Counts up like an odometer: from the right, each index that has reached its extent goes
        // back to 1, and the next one to the left is raised. With extents 2 and 3, [1,3] becomes
        // [2,1]. If every index was at its extent, d reaches 0 and the list is complete.
        std::size_t d = index.size();
        while (d > 0 && index[d - 1] == extents[d - 1]) index[--d] = 1;
        if (d == 0) return names;
        ++index[d - 1];
    }
}

}  // namespace

// --- reads by name -----------------------------------------------------------------------------

double INTEG_simula::getValueReal(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        runErrReport(kUnknownVariable, name.c_str());
        return kFailedReal;
    }
    // An INTEGER is widened to double. A BOOLEAN is refused here, although the read by index
    // accepts it as 1 or 0.
    switch (symbol->type()) {
    case REAL: return symbol->valueAsReal();
    case INTEGER: return symbol->valueAsInteger();
    default: runErrReport(kWrongType, name.c_str()); return kFailedReal;
    }
}

int INTEG_simula::getValueInt(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        runErrReport(kUnknownVariable, name.c_str());
        return kFailedInt;
    }
    // An ENUM answers with its integer value. REAL and BOOLEAN are refused here, while the read by
    // index converts them.
    switch (symbol->type()) {
    case INTEGER:
    case ENUM: return symbol->valueAsInteger();
    default: runErrReport(kWrongType, name.c_str()); return kFailedInt;
    }
}

bool INTEG_simula::getValueBool(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        runErrReport(kUnknownVariable, name.c_str());
        return false;
    }
    // Only a true BOOLEAN is accepted by name. A failed read answers false, which the caller can't
    // tell from a stored false except by the report.
    if (symbol->type() == BOOLEAN) return symbol->valueAsBoolean();
    runErrReport(kWrongType, name.c_str());
    return false;
}

std::string INTEG_simula::getValueString(const std::string& name)
{
    // The pointer form never returns null, so the copy can be built without a check.
    return getValueStringAsCharPtr(name);
}

// An unknown name, a wrong type and an empty text all answer with an empty string; only the error
// report tells them apart.
const char* INTEG_simula::getValueStringAsCharPtr(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        runErrReport(kUnknownVariable, name.c_str());
        return "";
    }
    if (isText(symbol->type())) return charactersOf(symbol);
    runErrReport(kWrongType, name.c_str());
    return "";
}

std::string INTEG_simula::getValueEnum(const std::string& name)
{
    return getValueEnumAsCharPtr(name);
}

// Both kinds of failure answer with the text WRONG_TYPE, even when the variable was not found at
// all.
const char* INTEG_simula::getValueEnumAsCharPtr(const std::string& name)
{
    MVC_symbol_info* symbol = getSolver()->findSymbol(name);
    if (symbol == nullptr) {
        runErrReport(kUnknownVariable, name.c_str());
        return kWrongTypeText;
    }
    if (symbol->type() == ENUM) return charactersOf(symbol);
    runErrReport(kWrongType, name.c_str());
    return kWrongTypeText;
}

// --- reads by index ----------------------------------------------------------------------------

double INTEG_simula::getValueReal(const int& index)
{
    MVC_symbol_info* symbol = getSolver()->getSymbolByIndex(index);
    if (symbol == nullptr) {
        // No name exists for an index without a symbol, so the number itself fills the place of
        // the name in the report.
        runErrReport(kUnknownVariable, std::to_string(index).c_str());
        return kFailedReal;
    }
    switch (symbol->type()) {
    case REAL: return symbol->valueAsReal();
    case INTEGER: return symbol->valueAsInteger();
    case BOOLEAN: return symbol->valueAsBoolean() ? 1.0 : 0.0;
    default: runErrReport(kWrongType, getVarName(index).c_str()); return kFailedReal;
    }
}

int INTEG_simula::getValueInt(const int& index)
{
    MVC_symbol_info* symbol = getSolver()->getSymbolByIndex(index);
    if (symbol == nullptr) {
        runErrReport(kUnknownVariable, std::to_string(index).c_str());
        return kFailedInt;
    }
    switch (symbol->type()) {
    case INTEGER: return symbol->valueAsInteger();
    case BOOLEAN: return symbol->valueAsBoolean() ? 1 : 0;
    // The conversion to int is left to TKI_value, so its treatment of fractions and large values
    // applies here.
    case REAL: return TKI_value(symbol->valueAsReal()).intValue();
    case ENUM: return symbol->valueAsInteger();
    default: runErrReport(kWrongType, getVarName(index).c_str()); return kFailedInt;
    }
}

bool INTEG_simula::getValueBool(const int& index)
{
    // Goes through the integer read, so INTEGER, REAL and ENUM variables are accepted too and any
    // value other than 0 counts as true: 5 gives true. The failure value is not 0 and has to be
    // excluded, or an unknown index would read as true.
    const int value = getValueInt(index);
    return value != kFailedInt && value != 0;
}

std::string INTEG_simula::getValueString(const int& index)
{
    std::string text;
    // Anything thrown by the look-up or by the error report ends here and gives an empty text. The
    // numeric reads by index let such exceptions through.
    try {
        MVC_symbol_info* symbol = getSolver()->getSymbolByIndex(index);
        if (symbol == nullptr) {
            runErrReport(kUnknownVariable, std::to_string(index).c_str());
        } else if (isText(symbol->type()) || symbol->type() == ENUM) {
            text = charactersOf(symbol);
        } else {
            runErrReport(kWrongType, getVarName(index).c_str());
        }
    } catch (...) {
    }
    return text;
}

std::string INTEG_simula::getValueEnum(const int& index)
{
    // Shares the text read, so STRING and FILEPATH variables are accepted as well, and a failure
    // gives an empty text rather than the WRONG_TYPE of the read by name.
    return getValueString(index);
}

// --- writes --------------------------------------------------------------------------------------

namespace {

// Common path of the writes by index. An exception from the solver becomes false, while the writes
// by name pass it on to their caller.
bool setByIndex(INTEG_simula& model, const int& index, const TKI_value& value)
{
    try {
        return model.getSolver()->setValueByIndex(index, value, true);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool INTEG_simula::setValueReal(const std::string& name, double value)
{
    return getSolver()->setValueByName(name, TKI_value(value), true);
}

bool INTEG_simula::setValueReal(const int& index, const double& value)
{
    return setByIndex(*this, index, TKI_value(value));
}

bool INTEG_simula::setValueInt(const std::string& name, int value)
{
    return getSolver()->setValueByName(name, TKI_value(value), true);
}

bool INTEG_simula::setValueInt(const int& index, const int& value)
{
    return setByIndex(*this, index, TKI_value(value));
}

bool INTEG_simula::setValueBool(const std::string& name, bool value)
{
    return getSolver()->setValueByName(name, TKI_value(value), true);
}

bool INTEG_simula::setValueBool(const int& index, const bool& value)
{
    return setByIndex(*this, index, TKI_value(value));
}

bool INTEG_simula::setValueString(const std::string& name, const std::string& value)
{
    return getSolver()->setValueByName(name, TKI_value(value), true);
}

bool INTEG_simula::setValueString(const int& index, const std::string& value)
{
    return setByIndex(*this, index, TKI_value(value));
}

bool INTEG_simula::setValueEnum(const std::string& name, const std::string& literal)
{
    // The literal travels as plain text, exactly as in setValueString; nothing here checks that it
    // belongs to the enumeration.
    return getSolver()->setValueByName(name, TKI_value(literal), true);
}

bool INTEG_simula::setValueEnum(const int& index, const std::string& literal)
{
    return setByIndex(*this, index, TKI_value(literal));
}

// --- text forms --------------------------------------------------------------------------------

bool INTEG_simula::setValueAsString(const std::string& name, const std::string& text)
{
    return getSolver()->setValueAsString(name, text, false, true);
}

std::string INTEG_simula::getValueStr(const std::string& name)
{
    return getSolver()->getSymbolValueStringByName(name);
}

std::string INTEG_simula::getValueAsString(const std::string& name)
{
    return getValueStr(name);
}

// --- whole arrays --------------------------------------------------------------------------------

namespace {

// Fills the buffer in the order of elementNames, so the caller must provide room for the product
// of the extents. With extents 2 and 3 that is six doubles, and element [2,1] lands in values[3].
bool readElements(INTEG_simula& model, const std::string& name, double* values,
                  const std::vector<int>& extents)
{
    // An empty array counts as read and the buffer stays untouched. A later extent below 1 ends
    // the same way, through an empty name list.
    if (extents.front() < 1) return true;
    INTEG_solver* solver = model.getSolver();
    bool allFound = true;
    std::size_t position = 0;
    for (const std::string& element : elementNames(name, extents)) {
        MVC_symbol_info* symbol = solver->findSymbol(element);
        double value = kFailedReal;
        // Only a missing element makes the result false. An element of another type is reported
        // and leaves the failure value in its slot, but the result stays true.
        if (symbol == nullptr) {
            allFound = false;
            model.runErrReport(kUnknownVariable, element.c_str());
        } else if (symbol->type() == REAL) {
            value = symbol->valueAsReal();
        } else if (symbol->type() == INTEGER) {
            value = symbol->valueAsInteger();
        } else {
            model.runErrReport(kWrongType, element.c_str());
        }
        // Stored for failed elements too, which keeps the buffer position in step with the element
        // names.
        values[position++] = value;
    }
    return allFound;
}

bool writeElements(INTEG_simula& model, const std::string& name, const double* values,
                   const std::vector<int>& extents)
{
    INTEG_solver* solver = model.getSolver();
    bool allSet = true;
    std::size_t position = 0;
    for (const std::string& element : elementNames(name, extents)) {
        // A refused element does not stop the loop: the others are still written and nothing is
        // rolled back, so false can mean a partly changed array. The position advances on every
        // call, whatever its outcome.
        if (!solver->setValueByName(element, TKI_value(values[position++]), true)) allSet = false;
    }
    return allSet;
}

}  // namespace

bool INTEG_simula::getArray1D(const std::string& name, double* values, int first)
{
    return readElements(*this, name, values, {first});
}

bool INTEG_simula::getArray2D(const std::string& name, double* values, int first, int second)
{
    return readElements(*this, name, values, {first, second});
}

bool INTEG_simula::getArray3D(const std::string& name, double* values, int first, int second,
                              int third)
{
    return readElements(*this, name, values, {first, second, third});
}

bool INTEG_simula::setArray1D(const std::string& name, double* values, int first)
{
    return writeElements(*this, name, values, {first});
}

bool INTEG_simula::setArray2D(const std::string& name, double* values, int first, int second)
{
    return writeElements(*this, name, values, {first, second});
}

bool INTEG_simula::setArray3D(const std::string& name, double* values, int first, int second,
                              int third)
{
    return writeElements(*this, name, values, {first, second, third});
}

// --- array sizes -------------------------------------------------------------------------------

namespace {

// Walks through all arrays and compares the address of their first element, so an address inside
// an array is not recognised. The result points into the solver's map and must not outlive the
// entry.
MVC_arrayInfo* arrayAt(INTEG_solver* solver, const void* address)
{
    for (auto& item : solver->arrayMap) {
        MVC_symbol_info* first = item.second.firstElement();
        if (first != nullptr && first->valueAddress() == address) return &item.second;
    }
    return nullptr;
}

MVC_arrayInfo* arrayNamed(INTEG_solver* solver, const char* name)
{
    // A null name is looked up as an empty one, since a string key can't be built from null.
    const auto found = solver->arrayMap.find(name != nullptr ? name : "");
    return found != solver->arrayMap.end() ? &found->second : nullptr;
}

// Dimension 0 asks for the total number of elements, 1 and up for one extent. For a 2 by 3 array,
// 0 gives 6, 1 gives 2 and 2 gives 3, while 3 or -1 is reported and gives 0. The array must not be
// null.
int sizeOf(INTEG_simula& model, MVC_arrayInfo* array, int dim)
{
    const int dimensions = static_cast<int>(array->dimensionCount());
    if (dim < 0 || dim > dimensions) {
        model.runErrReport(kWrongDimension, dim, dimensions);
        return 0;
    }
    if (dim == 0) return static_cast<int>(array->elementCount());
    return static_cast<int>(array->dimension(static_cast<std::size_t>(dim - 1)));
}

// The array, or null after report 231 with the text that was asked for.
MVC_arrayInfo* reported(INTEG_simula& model, MVC_arrayInfo* array, const char* asked)
{
    if (array == nullptr) model.runErrReport(kArrayNotFound, asked != nullptr ? asked : "");
    return array;
}

}  // namespace

int INTEG_simula::sizeArray(void* address, int dim)
{
    // Only an address is known here, so the report carries a fixed text in place of the array's
    // name.
    MVC_arrayInfo* array = reported(*this, arrayAt(getSolver(), address), kUnknownArray);
    return array != nullptr ? sizeOf(*this, array, dim) : 0;
}

int INTEG_simula::dimArray(void* address)
{
    MVC_arrayInfo* array = reported(*this, arrayAt(getSolver(), address), kUnknownArray);
    return array != nullptr ? static_cast<int>(array->dimensionCount()) : 0;
}

int INTEG_simula::sizeArrayName(const char* name, int dim)
{
    MVC_arrayInfo* array = reported(*this, arrayNamed(getSolver(), name), name);
    return array != nullptr ? sizeOf(*this, array, dim) : 0;
}

int INTEG_simula::dimArrayName(const char* name)
{
    MVC_arrayInfo* array = reported(*this, arrayNamed(getSolver(), name), name);
    return array != nullptr ? static_cast<int>(array->dimensionCount()) : 0;
}

// --- look-ups and addresses ------------------------------------------------------------------

bool INTEG_simula::existsVariable(const std::string& name)
{
    // Unlike the typed reads, a missing name is an ordinary answer here and is not reported.
    return getSolver()->findSymbol(name) != nullptr;
}

int INTEG_simula::getVarIndex(const std::string& name)
{
    return getSolver()->getVarIndex(name);
}

std::string INTEG_simula::getVarName(int index)
{
    return getSolver()->getSymbolNameByIndex(index);
}

const char* INTEG_simula::getVarNameAsCharPtr(int index)
{
    return getSolver()->getSymbolNameByIndexText(index);
}

int INTEG_simula::getNumberVars()
{
    return static_cast<int>(getSolver()->varNames.size());
}

void* INTEG_simula::getVarAddress(const std::string& name)
{
    return getSolver()->getValueAddressByName(name);
}

void* INTEG_simula::getVarAddr(std::string tag, int position)
{
    // In the order the tags are compared.
    const t_valueVector vectors[] = {
        {"unkR", unkR, sizeof(double), nUnkR},
        {"der", der, sizeof(double), nUnknowns},
        {"ldr", ldr, sizeof(double), nUnknowns},
        {"dyn", dyn, sizeof(double), nUnknowns},
        {"unkI", unkI, sizeof(std::int32_t), nUnkI},
        {"cteR", cteR, sizeof(double), nCteR},
        {"cteI", cteI, sizeof(std::int32_t), nCteI},
        {"typ", typ, sizeof(INTEG_enumType), nTyp},
        {"unkS", unkS, sizeof(std::string), nUnkS},
        {"cteS", cteS, sizeof(std::string), nCteS},
        {"unkT", unkT, sizeof(INTEG_table), nUnkT},
        {"cteT", cteT, sizeof(INTEG_table), nCteT},
    };
    for (const t_valueVector& vector : vectors) {
        if (tag != vector.tag) continue;
        // Valid positions run from 0 to count - 1: in a vector of 5, position 4 is accepted and 5
        // is reported. The range is tested before the null start, so a bad position is reported
        // even if the vector has no storage.
        if (position < 0 || position >= vector.count) {
            const std::string text = "Position " + std::to_string(position) +
                                     " lies outside the model vector " + tag + " of " +
                                     std::to_string(vector.count) + " elements";
            runErrReport(kFatalError, text.c_str());
            return nullptr;
        }
        if (vector.start == nullptr) return nullptr;
        // The step is made in bytes: position 3 of a vector of 8-byte doubles lies 24 bytes after
        // its start. The position is widened before the product, so it is not computed in int.
        return static_cast<char*>(vector.start) +
               static_cast<std::size_t>(position) * vector.width;
    }
    // An unknown tag answers null without a report, unlike a position out of range.
    return nullptr;
}

double INTEG_simula::getAfterExpr(double value, const char* expression)
{
    // Written as a negated comparison so that a NaN passes through unchanged instead of being
    // reported as negative. A value of -2.5 is reported and replaced by 0.
    if (!(value < 0.0)) return value;
    runErrReport(kNegativeAfter, expression != nullptr ? expression : "", value);
    return 0.0;
}
