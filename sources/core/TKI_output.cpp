/*
 * Delivers texts over two channels that do not feed each other: send goes to the registered output
 * function or to standard output, while sendUsingFunctors goes to the functor entered under the
 * working name. The working name and its on/off flag are separate state, so switching off keeps
 * the name. Adding a functor also makes it the working one and switches it on.
 */
#include "core/TKI_output.h"

#include <iostream>

TKI_output::~TKI_output()
{
    // The functor objects stay with their owners.
    m_functors.clear();
    m_workingFunctorName.clear();
}

bool TKI_output::setFunction(TKI_outputFunction function)
{
    if (function == nullptr)
        return false;
    m_function = function;
    return true;
}

bool TKI_output::addFunctor(const std::string& name, TKI_outputFunctor* functor)
{
    if (functor == nullptr)
        return false;
    if (!m_functors.emplace(name, functor).second)
        return false;
    m_workingFunctorName = name;
    m_workingFunctorActive = true;
    return true;
}

bool TKI_output::removeFunctor(const std::string& name)
{
    const auto it = m_functors.find(name);
    if (it == m_functors.end())
        return false;
    // The working name cannot be removed even while it is switched off; another name must be made
    // the working one first.
    if (name == m_workingFunctorName)
        return false;
    m_functors.erase(it);
    return true;
}

bool TKI_output::setWorkingFunctorAs(const std::string& name)
{
    if (m_functors.find(name) == m_functors.end())
        return false;
    m_workingFunctorName = name;
    m_workingFunctorActive = true;
    return true;
}

bool TKI_output::workingFunctor(std::string& name) const
{
    name = m_workingFunctorName;
    return m_workingFunctorActive;
}

TKI_outputFunctor*& TKI_output::workingEntry()
{
    // operator[] enters a null pointer for a missing name, so even a lookup can allocate and raise
    // size() by one.
    return m_functors[m_workingFunctorName];
}

TKI_outputFunctor* TKI_output::getFunctor()
{
    try {
        return workingEntry();
    } catch (...) {
        return nullptr;
    }
}

bool TKI_output::deactivateWorkingFunctor()
{
    m_workingFunctorActive = false;
    return true;
}

int TKI_output::size() const
{
    return static_cast<int>(m_functors.size());
}

bool TKI_output::sendUsingFunctors(const std::string& text)
{
    if (!m_workingFunctorActive)
        return false;
    try {
        if (TKI_outputFunctor* functor = workingEntry())
            (*functor)(text.c_str());
        return true;
    } catch (...) {
        return false;
    }
}

bool TKI_output::send(const std::string& text)
{
    try {
        if (m_function == nullptr) {
            std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
            std::cout.flush();
            std::cerr.flush();
            return true;
        }
        if (!m_function(text.c_str(), m_firstCall))
            return false;
        // Cleared only once the function has accepted a text, so a first call that refuses or
        // throws is followed by another one with true.
        m_firstCall = false;
        return true;
    } catch (...) {
        return false;
    }
}

bool TKI_output::send(std::ostringstream& stream)
{
    try {
        return send(stream.str());
    } catch (...) {
        return false;
    }
}
