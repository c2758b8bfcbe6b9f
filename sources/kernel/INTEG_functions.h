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

class INTEG_interfaceErrorEigen;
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

protected:
    INTEG_topClass* m_mainModelPtr;
};
