#pragma once
// The pending time events of one model: each sets one variable (by address) to a value at a
// given time. Kept in time order (equal times in the order they were added) and by target
// address; the controller owns the event records. The equation solver creates one, empty, in
// initSolver.
#include <cstdint>
#include <map>
#include <string>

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
};

class INTEG_timed_assign_controller {
public:
    // Both maps empty.
    INTEG_timed_assign_controller() = default;
    INTEG_timed_assign_controller(const INTEG_timed_assign_controller&) = delete;
    INTEG_timed_assign_controller& operator=(const INTEG_timed_assign_controller&) = delete;
    // Frees every record.
    virtual ~INTEG_timed_assign_controller();

    // Frees every record and empties both maps.
    void clear();
    // (Scheduling, execution, the next event time, the listing and the saved-state lines join
    // here with the events.)

    // --- members, in this order -----------------------------------------------------------------
    std::multimap<double, t_timedAssign*> eventsByTime;
    std::multimap<void*, t_timedAssign*> eventsByTarget;
};
