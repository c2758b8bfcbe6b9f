#pragma once
// Mix-in base of the function library offered to model code and of every model-facing class
// (the vector containers, the text tokenizer and the others). It carries one field, the main
// model the object serves; the library functions reach the model's manager and settings
// through it. The pointer is never owned.
//
// The destructor is deliberately not virtual: the vector containers derive from this class and
// are always destroyed through their own type. Classes that are deleted through a base pointer
// declare their own virtual destructor.
#include "core/ZELINT_export.h"

#include <set>
#include <string>

class INTEG_enumType;
class INTEG_interfaceErrorEigen;
class INTEG_simula;
class INTEG_table;
class INTEG_topClass;

class ZELINT_API INTEG_functions {
public:
    explicit INTEG_functions(INTEG_topClass* mainModel);
    INTEG_functions(const INTEG_functions& other) = default;
    INTEG_functions& operator=(const INTEG_functions& other) = default;
    // Clears the main-model pointer.
    ~INTEG_functions();

    virtual void setMainModelPtr(INTEG_topClass* mainModel);
    virtual INTEG_topClass* mainModelPtr();

    // --- bad numerical operations (INTEG_topClass.cpp) -------------------------------------
    // False without a main model, else whether the main model's badOperAction is SEV_FATAL.
    bool stopWhenBadOperation();
    // The main model's setStopWhenBadOperation, when there is a main model.
    void setStopWhenBadOperation2(bool stop);

    // --- paths and file look-up (INTEG_functionsPaths.cpp) ----------------------------------
    // The path to open for a file name given by model code: the name with '/' separators,
    // resolved (resolveFilePath) for the main model's manager, run mode and destination folder
    // when there is a main model. A failed resolution also writes "ERROR 244, cannot open file "
    // + the name to standard output; the result is then what the resolution left.
    std::string expandFilePath(const std::string& name);
    // The same for an object that holds only an INTEG_topClass.
    static std::string expandFilePath(INTEG_topClass* object, const std::string& name);
    // The destination folder of the main model's manager, else the current folder, with '/'
    // separators and a '/' appended; empty when both are empty.
    std::string getWorkingDir();
    static std::string getWorkingDir(INTEG_topClass* object);
    // name for an empty prefix, else prefix + "." + name.
    std::string joinName(const std::string& prefix, const std::string& name);
    // libraries := the library names of the active workspace; false (and empty) without a main
    // model or manager.
    bool getWksLibs(std::set<std::string>& libraries);
    static bool getWksLibs(INTEG_topClass* object, std::set<std::string>& libraries);
    // The main model's deck flag; false without a main model.
    bool deckIsEnabled();
    // Records the name and its expanded path in the used-input-file registry. A model that is
    // not a deck reports catalogue message 242 when the file does not exist. Always true.
    bool deckRegisterFile(const std::string& name);
    // With a main model: the registry lists the name as a public (not special) file.
    bool deckIsPublicMapTable(const std::string& name);

    // --- matrix-error hook (INTEG_functionsEigen.cpp) ---------------------------------------
    // The standard target of the matrix-error functor: code 99 is reported as catalogue error
    // 278, any other code as itself, with the message as text, through the main model. Without
    // a main model the message goes to standard output and an ERROR_INFO is thrown.
    void globalEigenErrorsHandling(int code, const char* message);
    // Stores the handler in the manager of the tree (nothing without a main model or manager).
    void setEigenErrorHandler(INTEG_interfaceErrorEigen* handler);
    // The handler stored for the tree; null without a main model or manager.
    INTEG_interfaceErrorEigen* getEigenErrorHandler();
    static INTEG_interfaceErrorEigen* getEigenErrorHandler(INTEG_topClass* owner);

    // --- tables (INTEG_functionsTables.cpp) -------------------------------------------------
    // Assigns from[i] to to[i] (the table's copy assignment) for i from 0 to count - 1, the count
    // taken as a signed 32-bit number (0 or negative copies nothing); nothing for a null array.
    void tablecopy(unsigned long long count, INTEG_table* to, INTEG_table* from);

    // --- conversions and value names (INTEG_functionsConversions.cpp) -----------------------
    // Booleans are the words "TRUE" and "FALSE"; numbers read and write with '.' under every
    // locale. The pointer forms read the one value pointed to; a null pointer gives "".
    // 1 for exactly "TRUE", else 0.
    int stringToBool(const std::string& text);
    // The number the whole text holds (blanks before it allowed, nothing after it); 0 otherwise.
    double stringToReal(const std::string& text);
    // The decimal integer at the start of the text (blanks before it allowed, the rest ignored),
    // held to the int range; 0 when no digits begin it.
    int stringToInteger(const std::string& text);
    // "%.<digits>g" (a stream with that precision and default flags).
    std::string realToString(double value, int digits);
    static std::string realToString(INTEG_topClass* owner, double value, int digits);
    // Mode 1: "%X %X %llX" of sign, biased exponent and mantissa; else the 64 bits as four
    // blank-separated groups of four hexadecimal digits.
    std::string realToHex(double value, int mode);
    // The 64 bits as "0"/"1" with a blank after the sign and after the exponent.
    std::string realToBinary(double value);
    // "TRUE" only for 1.
    std::string boolToString(int value);
    std::string integerToString(int value);
    std::string convert_char_ptr_to_string(const char* text);
    std::string concatStrings(const std::string& first, const std::string& second);
    std::string asString(std::string text);
    std::string asString(const char* text);
    std::string asString(bool value);
    std::string asString(bool* value);
    // formatReal with 9 significant digits and the digit noise trimmed.
    std::string asString(double value);
    std::string asString(double* value);
    std::string asString(int value);
    std::string asString(int* value);
    // "TRUE" for any value but 0.
    std::string gvalBool(const int& value);
    std::string gvalBool(const bool& value);
    // The text up to its first zero character.
    std::string gvalString(const std::string& text);
    // The name of the model variable whose value is the argument itself (found by its address
    // through the main model's solver); "Not-Found" when none lies there, "" without a main
    // model. The type of the variable is not checked.
    std::string gnameReal(const double& value);
    static std::string gnameReal(INTEG_topClass* owner, const double& value);
    std::string gnameInt(const int& value);
    std::string gnameBool(const int& value);
    std::string gnameEnum(const int& value);
    std::string gnameString(const std::string& value);

    // --- enumerations and sets (INTEG_functionsEnumerations.cpp) ----------------------------
    // The main model's answers (INTEG_simula's ...Root forms); without a main model null, -1,
    // 1, 1, 1 and -1.
    INTEG_enumType* eGetEnumDef(const char* name, int index);
    int nEnumTypes();
    int setofSize(INTEG_enumType* type);
    int setofPos(INTEG_enumType* type, int key);
    int setofElem(INTEG_enumType* type, int i);
    int setofElemString(INTEG_enumType* type, const std::string& text);
    // The name at position v of the type; for v outside 1..name count, the name at the
    // position of the first member. "" when the type has no such name.
    std::string gvalEnumByType(INTEG_enumType* type, const int& value);
    // The literal of an enumerated model variable (found by the argument's address); "" for a
    // type without members; a fixed text when no variable lies there.
    std::string gvalEnum(const int& value);
    // The literal of v in the enumeration type of that name (as written, with the library name,
    // or in "SYSTEM_MDL_LIB"); a fixed text when there is no such type.
    std::string gvalEnum2(const char* typeName, const int& value);
    std::string gvalEnumValue(const char* library, const char* typeName, const int& value);

protected:
    // The main model as the model object, or null.
    INTEG_simula* mainSimula();

    INTEG_topClass* m_mainModelPtr;
};
