#pragma once
// The pending time events of one model: each sets one variable (by address) to a value at a
// given time. Kept in time order (equal times in the order they were added) and by target
// address; the controller owns the event records. The equation solver creates one, empty, in
// initSolver; the model's AFTER/AT statements and signal functions schedule into it and the
// integration drive runs the due events and stops its steps at nextTimedAssign.
//
// Rules a caller must know:
// - A target is the address of a double (type 0), an int (type 1) or a std::string (type 2);
//   the caller of addTimedAssign sets the type and the static value of the record it gets.
// - Two events of one target closer than 1e-10 in time never coexist: the later call cancels
//   the earlier event; a unique call cancels every event of its target.
// - An event is due at t when its time is at most t + 1e-10.
// - Saved lines: "@TIME_EVENT <partition> <time> <variable> <value> <REAL|INTEGER|STRING>
//   <id> <expression|%%%>", blanks of the string value, the id and the expression written as
//   '$' (a '$' of the text itself therefore comes back as a blank).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MVC/MVC_addressMove.h"

class INTEG_solver;
class INTEG_topClass;

// One pending time event.
struct t_timedAssign {
    // 0: a double target, 1: an int target, 2: a std::string target.
    int type = 0;
    // The static value, worked out when the event was scheduled (real for type 0, integer for
    // type 1).
    union {
        double real;
        std::int32_t integer;
    } value = {0.0};
    std::string stringValue;
    // Evaluated when the event runs; empty when the static value is assigned.
    std::string expression;
    // The event's label in logs and saved states.
    std::string id;
    // Its entries in the controller's two maps (the time is the key of the first).
    std::multimap<double, t_timedAssign*>::iterator timeEntry;
    std::multimap<void*, t_timedAssign*>::iterator targetEntry;

    std::string expressionText() const { return expression; }

    // The value the event assigns. Without an expression the static value, ok true. A real
    // event whose expression evaluates keeps the result as its new static value; an integer
    // event assigns the result truncated toward zero and keeps its static value. A string
    // expression is a '+'-list of quoted texts and names of string variables. When the
    // expression cannot be evaluated: ok false, the reason in *error, the static value.
    double evaluateReal(INTEG_solver* solver, bool* ok, std::string* error);
    int evaluateInteger(INTEG_solver* solver, bool* ok, std::string* error);
    std::string evaluateString(INTEG_solver* solver, bool* ok, std::string* error);
};

class INTEG_timed_assign_controller {
public:
    // Both maps empty.
    INTEG_timed_assign_controller() = default;
    INTEG_timed_assign_controller(const INTEG_timed_assign_controller&) = delete;
    INTEG_timed_assign_controller& operator=(const INTEG_timed_assign_controller&) = delete;
    // Frees every record.
    virtual ~INTEG_timed_assign_controller();

    // Schedules an event of `target` at `time` (null, nothing changed, when now > time): cancels
    // the conflicting events of the target (see the rules above; each logged at DBG2 with time
    // now), then adds a record after every event of an equal time. The id must not be null; a
    // null or empty expression means none. Logged at DBG2 when time < 1e98 (the signal functions
    // park events they do not want at 1e99). The owner's manager receives the log lines.
    t_timedAssign* addTimedAssign(INTEG_topClass* owner, double now, void* target, double time,
                                  bool unique, const char* id, const char* expression);
    // Runs, in time order, every event due at t and removes it; false when none was due.
    bool executeTimedAssign(INTEG_solver* solver, double t);
    // The time of the earliest event; the largest double when none is pending.
    double nextTimedAssign() const;
    // Frees every record and empties both maps.
    void clear();
    // The targets that lie in a moved block of the model's vectors follow it.
    void moveTargets(const MVC_addressMoves& moves);
    // One "@TIME_EVENT TIME: <time>  <id>\n" line per event in time order (a real event with an
    // expression evaluated first, which refreshes its static value); empty when none.
    std::string getEvents(INTEG_solver* solver);
    // The saved lines (see the rules above) of the events whose target is a variable of the
    // model, in time order; the single line "NULL" when there is none.
    std::vector<std::string> saveEvents(INTEG_solver* solver);
    // Writes the same lines, each ended by a line feed, to the manager's current output
    // (through the generated-function splitter when it is active); the number of lines, also
    // without a manager.
    int saveEventsToFile(INTEG_solver* solver);

    // --- members, in this order -----------------------------------------------------------------
    std::multimap<double, t_timedAssign*> eventsByTime;
    std::multimap<void*, t_timedAssign*> eventsByTarget;

private:
    // Removes one record from both maps and frees it.
    void removeEvent(t_timedAssign* event);
};
