// The time-event controller: its store.
#include "integrators/INTEG_timed_assign_controller.h"

INTEG_timed_assign_controller::~INTEG_timed_assign_controller()
{
    clear();
}

void INTEG_timed_assign_controller::clear()
{
    for (auto& entry : eventsByTime) delete entry.second;
    eventsByTime.clear();
    eventsByTarget.clear();
}
