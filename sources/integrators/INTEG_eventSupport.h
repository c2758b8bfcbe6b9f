#pragma once
// What the event handler and the time-event controller ask of the model and the manager for
// their saved-state lines: the partition name, and writing one line to the state file being
// written.
#include <string>

class INTEG_solver;
class TKI_manager;

// The partition name written into saved-state lines; empty without one.
std::string statePartitionName(INTEG_solver* solver);
// Writes the text to the manager's current output, through the generated-function splitter
// when that is active.
void writeStateLine(TKI_manager* manager, const std::string& text);
