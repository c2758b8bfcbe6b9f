#pragma once
// What the event handler and the time-event controller ask of the equation solver and the
// manager: evaluating an event's expression, naming the variable at a target address, and
// writing one saved-state line to the state file being written.
#include <string>

class INTEG_solver;
class TKI_manager;

// The name answered for an address that belongs to no variable.
extern const char* const kVarNotFoundName;

// The value of a numeric expression over the model's variables; false, with the reason in
// `error` when the evaluator gives one, when it cannot be evaluated.
bool evaluateEventExpression(INTEG_solver* solver, const std::string& expression, double& value,
                             std::string& error);
// The name of the variable whose value lies at the address; kVarNotFoundName when none.
std::string eventTargetName(INTEG_solver* solver, const void* address);
// The partition name written into saved-state lines; empty without one.
std::string statePartitionName(INTEG_solver* solver);
// Writes the text to the manager's current output, through the generated-function splitter
// when that is active.
void writeStateLine(TKI_manager* manager, const std::string& text);
