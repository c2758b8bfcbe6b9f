#pragma once
// The callback through which matrix and vector code hands its errors to the model: an interface
// with one operation, and a functor that implements it over an object and one of its member
// functions. The run-time manager of a model tree keeps one such interface pointer
// (TKI_manager::setEigenErrorPtr); it never owns it: whoever creates a handler deletes it.
#include "core/ZELINT_export.h"

class ZELINT_API INTEG_interfaceErrorEigen {
public:
    INTEG_interfaceErrorEigen() = default;
    INTEG_interfaceErrorEigen(const INTEG_interfaceErrorEigen&) = default;
    INTEG_interfaceErrorEigen& operator=(const INTEG_interfaceErrorEigen&) = default;
    // Virtual so that a handler may be deleted through this interface.
    virtual ~INTEG_interfaceErrorEigen();

    // Receives an error of a matrix or vector operation: its code and its text.
    virtual void error(int code, const char* text) = 0;
};

// Calls `member` on `object` for every error. A null object (or member) makes error() do
// nothing. Copies share the object and the member.
template <class T>
class ZELINT_API INTEG_functorErrorEigen : public INTEG_interfaceErrorEigen {
public:
    using t_member = void (T::*)(int code, const char* text);

    INTEG_functorErrorEigen(T* object, t_member member) : m_object(object), m_member(member) {}
    INTEG_functorErrorEigen(const INTEG_functorErrorEigen&) = default;
    INTEG_functorErrorEigen& operator=(const INTEG_functorErrorEigen&) = default;

    void error(int code, const char* text) override
    {
        if (m_object != nullptr && m_member != nullptr)
            (m_object->*m_member)(code, text);
    }

private:
    T* m_object;
    t_member m_member;
};
