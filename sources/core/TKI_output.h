#pragma once
// The output channels of a run-time manager: where the runtime's screen output goes. Text goes
// to standard output unless a host registers an output function; named output functors can be
// registered beside it and one of them chosen as the working functor.
#include <map>
#include <sstream>
#include <string>

#include "core/ZELINT_export.h"

// Implemented by the host's objects that receive output texts. The output channels keep
// pointers to them and never create or destroy them.
class ZELINT_API TKI_outputFunctor {
public:
    virtual ~TKI_outputFunctor() = default;
    virtual void operator()(const char* text) = 0;
};

// A host's output function: receives every text sent and whether no text has been accepted yet.
using TKI_outputFunction = bool (*)(const char* text, bool firstCall);

class TKI_output {
public:
    TKI_output() = default;
    TKI_output(const TKI_output&) = delete;
    TKI_output& operator=(const TKI_output&) = delete;
    virtual ~TKI_output();

    // Registers the output function; false for null.
    bool setFunction(TKI_outputFunction function);
    // Enters a functor under a new name and makes it the working functor; false for a null
    // functor or a name already present.
    bool addFunctor(const std::string& name, TKI_outputFunctor* functor);
    // Erases a functor; false when the name is absent or is the working name.
    bool removeFunctor(const std::string& name);
    // Makes a registered name the working functor and switches it on; false when absent.
    bool setWorkingFunctorAs(const std::string& name);
    // name = the working name; the result tells whether the working functor is on.
    bool workingFunctor(std::string& name) const;
    // The functor under the working name (null when none is registered under it).
    TKI_outputFunctor* getFunctor();
    // Switches the working functor off; always true.
    bool deactivateWorkingFunctor();
    // Number of named entries.
    int size() const;

    // Hands the text to the working functor; false when it is off or the functor throws.
    bool sendUsingFunctors(const std::string& text);
    // Sends the text to the output function, or to standard output when there is none.
    bool send(const std::string& text);
    bool send(std::ostringstream& stream);

private:
    // The working name's entry, entered empty when the map lacks it.
    TKI_outputFunctor*& workingEntry();

    bool m_firstCall = true;
    TKI_outputFunction m_function = nullptr;
    std::map<std::string, TKI_outputFunctor*> m_functors;
    bool m_workingFunctorActive = false;
    std::string m_workingFunctorName;
};
