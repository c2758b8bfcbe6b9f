// Enumeration definitions and sets for model code: the model object's ...Root forms, which
// answer from the model's symbols and enumeration table, the function library's forms, which
// forward to the main model (fixed answers without one), and the literal names of values.
#include <string>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_variable.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// "RUV:99:244:01:98 %s"
const int kFatalError = 244;
// "RUV:7:980:22:98 Detected wrong index (%d) in function setOfElem. Corrected to ..."
const int kWrongSetIndex = 980;

// The number of names before the list's end mark, without recording it in the definition.
int namesInList(const INTEG_enumType& type)
{
    // A definition without a name list counts as having no names, which makes the range test in
    // setofElemStringRoot() refuse every member.
    if (type.names == nullptr) return 0;
    int count = 0;
    while (type.names[count] != nullptr) ++count;
    return count;
}

}  // namespace

// --- the model's answers ---------------------------------------------------------------------

MVC_symbol_info* INTEG_simula::findEnumTypeSymbol(const std::string& name)
{
    // The name is tried as given, then behind the model's library name, then behind the builtin
    // prefix, and the first hit wins. With library LIB, the name Colour is looked up as Colour,
    // then as LIB.Colour, then with the prefix. The result is null if all of them fail.
    INTEG_solver* solver = getSolver();
    if (MVC_symbol_info* symbol = solver->findSymbol(name)) return symbol;
    const char* library = infoLibraryName(false);
    // The library name may be null, and a std::string must not be built from that.
    if (library != nullptr) {
        if (MVC_symbol_info* symbol = solver->findSymbol(std::string(library) + "." + name))
            return symbol;
    }
    return solver->findSymbol(builtinLibraryPrefix + name);
}

INTEG_enumType* INTEG_simula::eGetEnumDefRoot(const char* name, int index)
{
    // The name goes first and the index is the fallback. A null name has to skip the lookup
    // because it would be converted to a std::string.
    if (name != nullptr) {
        if (MVC_symbol_info* symbol = findEnumTypeSymbol(name)) {
            // A symbol that carries no enumeration definition does not end the search; control
            // falls through to the index.
            if (void* definition = symbol->enumDefinitionAddress())
                return static_cast<INTEG_enumType*>(definition);
        }
    }
    // The index counts from 0, unlike set positions: with nTyp at 3 the valid ones are 0 to 2, and
    // others give null.
    return typ != nullptr && index >= 0 && index < nTyp ? &typ[index] : nullptr;
}

int INTEG_simula::setofSizeRoot(INTEG_enumType* type) { return type != nullptr ? type->size : 0; }

int INTEG_simula::setofPosRoot(INTEG_enumType* type, int key)
{
    // Positions count from 1, which leaves 0 free to mean "not a member". For values {4, 7, 9} the
    // key 7 gives 2 and the key 5 gives 0; a repeated key gives its first position.
    if (type == nullptr || type->values == nullptr) return 0;
    for (int i = 0; i < type->size; ++i) {
        if (type->values[i] == key) return i + 1;
    }
    return 0;
}

int INTEG_simula::setofElemRoot(INTEG_enumType* type, int i)
{
    // A set without members has no member to give.
    if (type == nullptr || type->values == nullptr || type->size < 1) return 0;
    // An index outside 1 to size is reported along with the index used in its place, then clamped
    // to the nearer end. For values {4, 7, 9}, index 0 reports 0 and 1 and returns 4, while index
    // 5 reports 5 and 3 and returns 9.
    if (i < 1) {
        runErrReport(kWrongSetIndex, i, 1);
        return type->values[0];
    }
    if (i > type->size) {
        runErrReport(kWrongSetIndex, i, type->size);
        return type->values[type->size - 1];
    }
    return type->values[i - 1];
}

int INTEG_simula::setofElemStringRoot(INTEG_enumType* type, const std::string& text)
{
    // Without a main model the answer is -1 straight away, with no error report.
    if (mainModel() == nullptr) return -1;
    if (type != nullptr && type->names != nullptr) {
        // When the definition holds a computed, nonzero count, the name list is searched directly
        // and the answer is the position in it, counted from 1; values is not read.
        if (type->countMark == INTEG_enumType::computedMark && type->count != 0) {
            // Only as many names as the list holds, however large the set.
            const int compared = type->size < type->count ? type->size : type->count;
            for (int k = 0; k < compared; ++k) {
                // The null test must come first, since comparing a std::string with a null pointer
                // is undefined.
                if (type->names[k] != nullptr && text == type->names[k]) return k + 1;
            }
        } else if (type->values != nullptr) {
            // Here the list's length is found by walking to its end mark, once before the loop.
            // Each member is then a position in the names: with values {2, 3} and names A, B, C,
            // the text C returns 3.
            const int names = namesInList(*type);
            for (int i = 0; i < type->size; ++i) {
                const int member = type->values[i];
                // The range tests stand before the comparison because they protect the access to
                // names[member - 1].
                if (member >= 1 && member <= names && text == type->names[member - 1]) return member;
            }
        }
    }
    // Reached for a null type and a missing name list as well as for a text that matches no
    // member.
    const std::string message = "Enumerative value " + text + " not found in the ENUM definition";
    runErrReport(kFatalError, message.c_str());
    return -1;
}

// --- the function library's forms ------------------------------------------------------------

INTEG_enumType* INTEG_functions::eGetEnumDef(const char* name, int index)
{
    INTEG_simula* model = mainSimula();
    return model != nullptr ? model->eGetEnumDefRoot(name, index) : nullptr;
}

int INTEG_functions::nEnumTypes()
{
    INTEG_simula* model = mainSimula();
    return model != nullptr ? model->nEnumTypesRoot() : -1;
}

int INTEG_functions::setofSize(INTEG_enumType* type)
{
    INTEG_simula* model = mainSimula();
    // Without a model the answer is 1 even for a null type, for which the model itself would
    // answer 0.
    return model != nullptr ? model->setofSizeRoot(type) : 1;
}

int INTEG_functions::setofPos(INTEG_enumType* type, int key)
{
    INTEG_simula* model = mainSimula();
    return model != nullptr ? model->setofPosRoot(type, key) : 1;
}

int INTEG_functions::setofElem(INTEG_enumType* type, int i)
{
    INTEG_simula* model = mainSimula();
    // The 1 given without a model is a fixed answer and need not be a member of the set.
    return model != nullptr ? model->setofElemRoot(type, i) : 1;
}

int INTEG_functions::setofElemString(INTEG_enumType* type, const std::string& text)
{
    INTEG_simula* model = mainSimula();
    // The same -1 stands for a missing model and for a text that was not found; only the latter is
    // reported.
    return model != nullptr ? model->setofElemStringRoot(type, text) : -1;
}

// --- literal names of values -----------------------------------------------------------------

std::string INTEG_functions::gvalEnumByType(INTEG_enumType* type, const int& value)
{
    if (type == nullptr || type->names == nullptr) return std::string();
    const int count = type->maxElems();
    int position = value;
    // A value that names no literal is replaced by the set's first member. With names A, B, C, a
    // count of 3 and values {2, 3}, the value 7 becomes position 2 and gives B.
    if (position < 1 || position > count) {
        if (type->values == nullptr || type->size < 1) return std::string();
        position = type->values[0];
        // The replacement comes from the definition and is checked too, since it is about to be
        // used as an index.
        if (position < 1 || position > count) return std::string();
    }
    const char* name = type->names[position - 1];
    return name != nullptr ? name : "";
}

std::string INTEG_functions::gvalEnum(const int& value)
{
    INTEG_simula* model = mainSimula();
    if (model == nullptr) return std::string();
    // The type is found through the variable's address, so this works only for a variable the
    // solver knows; gvalEnumByType() needs no such lookup.
    MVC_symbol_info* symbol = model->getSolver()->findSymbolByAddress(&value);
    // The caller receives this hint as the value's text; no error is raised.
    if (symbol == nullptr) return "gvalEnum() is not valid in this context.Try gvalEnumByType()";
    auto* type = static_cast<INTEG_enumType*>(symbol->enumDefinitionAddress());
    if (type == nullptr || type->size < 1) return std::string();
    return gvalEnumByType(type, value);
}

std::string INTEG_functions::gvalEnum2(const char* typeName, const int& value)
{
    INTEG_simula* model = mainSimula();
    if (model == nullptr) return std::string();
    const std::string name = typeName != nullptr ? typeName : "";
    // Since the lookup also tries the library and builtin prefixes, a type name without its
    // library can be enough.
    MVC_symbol_info* symbol = model->findEnumTypeSymbol(name);
    if (symbol == nullptr) {
        return "<<ENUM name \"" + name +
               "\" used in function gvalEnum2() not found, perhaps you need to write the library "
               "name (eg CONTROL.myType)>>";
    }
    // A symbol without an enumeration definition passes null on, which gvalEnumByType() turns into
    // the empty text.
    return gvalEnumByType(static_cast<INTEG_enumType*>(symbol->enumDefinitionAddress()), value);
}

std::string INTEG_functions::gvalEnumValue(const char* library, const char* typeName,
                                           const int& value)
{
    INTEG_simula* model = mainSimula();
    if (model == nullptr) return std::string();
    // LIB and Colour become LIB.Colour. A null part is left out but the dot stays, and the joined
    // name still goes through all the lookup steps of findEnumTypeSymbol().
    const std::string name =
        std::string(library != nullptr ? library : "") + "." + (typeName != nullptr ? typeName : "");
    MVC_symbol_info* symbol = model->findEnumTypeSymbol(name);
    if (symbol == nullptr)
        return "<<ENUM name \"" + name + "\" used in function gvalEnum2() not found>>";
    return gvalEnumByType(static_cast<INTEG_enumType*>(symbol->enumDefinitionAddress()), value);
}
