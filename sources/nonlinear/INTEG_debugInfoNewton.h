#pragma once
// The face through which the Newton-Raphson solver asks its owner for the model variables it
// traces in its debug output. The equation solver implements it.
//
// Never deleted through this interface: it has no virtual destructor.
#include <string>
#include <vector>

class TKI_value;

class INTEG_debugInfoNewton {
public:
    // Empties `names` and fills it with the traced variables of the box (all of them when the
    // box is below 1).
    virtual void getDebugVariableNames(std::vector<std::string>& names, int box) = 0;
    // Appends the current values of the same variables, in the same order.
    virtual void getDebugVariableValues(std::vector<TKI_value>& values, int box) = 0;

protected:
    INTEG_debugInfoNewton() = default;
    INTEG_debugInfoNewton(const INTEG_debugInfoNewton&) = default;
    INTEG_debugInfoNewton& operator=(const INTEG_debugInfoNewton&) = default;
    ~INTEG_debugInfoNewton() = default;
};
