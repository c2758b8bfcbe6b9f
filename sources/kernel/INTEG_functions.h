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

#include <string>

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

    // The path to open for a file name given by model code: the name with '/' separators,
    // resolved through the main model's manager when the object has a main model.
    std::string expandFilePath(const std::string& name);

protected:
    INTEG_topClass* m_mainModelPtr;
};
