// The solver's restore of saved time events and WHEN states.
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_value.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// Event type codes of a saved line.
const int kRealEvent = 1;
const int kIntegerEvent = 2;
const int kStringEvent = 3;

// Whether the variable's storage is what an event of the type writes: a double, a 32-bit
// integer or a std::string.
bool storageTakes(MVC_symbol_info& symbol, int type)
{
    // An event of the wrong type would write through an address that holds another kind of object.
    // Unknown codes pass here because addTimeEvent leaves them before it creates an event.
    switch (type) {
    case kRealEvent:
        return symbol.type() == REAL;
    case kIntegerEvent:
        return symbol.type() == INTEGER;
    case kStringEvent:
        return symbol.type() == STRING || symbol.type() == FILEPATH;
    default:
        return true;
    }
}

}  // namespace

// The target, its storage type and the value text are all checked before an event is created, so
// false means nothing was scheduled.
bool INTEG_solver::addTimeEvent(double time, double eventTime, const std::string& target,
                                const std::string& value, int type, const std::string& label,
                                const std::string& expression)
{
    MVC_symbol_info* symbol = findSymbol(target);
    if (symbol == nullptr || symbol->valueAddress() == nullptr) return false;
    if (!storageTakes(*symbol, type)) return false;
    double real = 0.0;
    int integer = 0;
    if (type == kRealEvent && !parseReal(value.c_str(), real)) return false;
    if (type == kIntegerEvent && !parseInt(value.c_str(), integer)) return false;
    // A type outside 1 to 3 is accepted without scheduling anything.
    if (type < kRealEvent || type > kStringEvent) return true;

    t_timedAssign* event = timedAssigns->addTimedAssign(
        owner, time, symbol->valueAddress(), eventTime, false, label.c_str(),
        expression.empty() ? nullptr : expression.c_str());
    // The controller gave no event to fill in; the restore still counts as successful.
    if (event == nullptr) return true;
    switch (type) {
    case kRealEvent:
        // The saved codes 1, 2 and 3 become the event types 0, 1 and 2, and each type fills its
        // own value member.
        event->type = 0;
        event->value.real = real;
        break;
    case kIntegerEvent:
        event->type = 1;
        event->value.integer = integer;
        break;
    default:
        event->type = 2;
        // Dollar signs in the saved text stand for blanks: "a$b" is restored as "a b".
        event->stringValue = replaceChar(value, '$', ' ');
        break;
    }
    return true;
}

bool INTEG_solver::deactivateWhen(int when)
{
    // The restore is made for the model's present TIME, so TIME must be set before this call.
    return eventHandler->restoreWhens(owner->TIME, when);
}
