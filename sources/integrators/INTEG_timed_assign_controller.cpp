// The time-event controller: scheduling, execution, the listing and the saved-state lines.
#include "integrators/INTEG_timed_assign_controller.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_value.h"
#include "integrators/INTEG_eventSupport.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// DBG2 carries the ordinary traffic of events (added, cancelled, executed); DBG1 is used only for
// an executed event whose expression could not be evaluated.
const char* const kTag1 = "DBG1";
const char* const kTag2 = "DBG2";
// Two times closer than this are one time.
const double kSameTime = 1e-10;
// Events at or after this time are parked by the signal functions and not logged.
const double kParkedTime = 1e98;

// "<text>" in double quotes.
std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A time as the stream writes it by default (six significant digits).
std::string shortTime(double time)
{
    std::ostringstream text;
    text << time;
    return text.str();
}

// 17 significant digits, as the log lines show times.
std::string fullReal(double value)
{
    return formatReal(value, 17, -1.0, false);
}

// Callers test this before they build the text, so an unwanted line costs no formatting; a null
// owner logs nothing.
bool logs(INTEG_topClass* owner, const char* tag)
{
    return owner != nullptr && owner->logLineWanted(tag);
}

// One saved line of an event; empty when its target is no variable of the model.
std::string savedLine(INTEG_solver* solver, const std::string& partition, double time,
                      void* target, t_timedAssign& event)
{
    // The event holds only an address, so the name is looked up afresh for each line.
    const std::string name = solver->getVarNameByAddress(target);
    if (name == INTEG_solver::varNotFound) return std::string();
    // Both results are dropped here: when the expression cannot be evaluated, the evaluate methods
    // hand back the static value and that is what gets saved.
    bool ok = true;
    std::string error;
    std::string value;
    std::string typeWord;
    switch (event.type) {
    case 0:
        // Saving is not free of effects: a successful evaluation also replaces the static value of
        // a real event, which is why the event comes in as a non-const reference.
        value = formatRealShortest(event.evaluateReal(solver, &ok, &error));
        typeWord = "REAL";
        break;
    case 1:
        value = formatInt(event.evaluateInteger(solver, &ok, &error));
        typeWord = "INTEGER";
        break;
    default:
        // A line end would split the state line: it is written as a blank, as in the variable lines.
        value = replaceChar(replaceChar(event.evaluateString(solver, &ok, &error), '\n', ' '), ' ', '$');
        typeWord = "STRING";
        break;
    }
    // The inner replacement has to come first: a line end turns into a blank and then, with the
    // other blanks, into '$', so "a b\nc" is written as "a$b$c" and stays one field of the line.
    const std::string expression =
        event.expression.empty() ? stateNoExpression : replaceChar(replaceChar(event.expression, '\n', ' '), ' ', '$');
    return std::string(stateTimeEventKeyword) + " " + partition + " " + formatRealShortest(time) +
           " " + name + " " + value + " " + typeWord + " " + replaceChar(replaceChar(event.id, '\n', ' '), ' ', '$') +
           " " + expression;
}

}  // namespace

// --- the record ------------------------------------------------------------------------------

double t_timedAssign::evaluateReal(INTEG_solver* solver, bool* ok, std::string* error)
{
    *ok = true;
    if (expression.empty()) return value.real;
    double result = 0.0;
    if (!solver->evalExpression(expression, result, *error)) {
        *ok = false;
        return value.real;
    }
    // Kept so that a later failure falls back to the latest good result, not the first one. With a
    // static value of 1 and a listing that evaluated the expression to 4, a failure at execution
    // assigns 4.
    value.real = result;
    return result;
}

int t_timedAssign::evaluateInteger(INTEG_solver* solver, bool* ok, std::string* error)
{
    *ok = true;
    if (expression.empty()) return value.integer;
    // The expression is evaluated as a real and converted below; unlike evaluateReal, nothing is
    // written back to the record.
    double result = 0.0;
    if (!solver->evalExpression(expression, result, *error)) {
        *ok = false;
        return value.integer;
    }
    // Truncated toward zero; a result outside the int range (or NaN) takes the nearest limit
    // (or 0) instead of an undefined conversion.
    if (std::isnan(result)) return 0;
    // Both limits are exact as doubles, so the comparisons are exact too: 3e9 gives 2147483647 and
    // -3e9 gives -2147483648.
    if (result >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (result <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    // Only values strictly between the limits get here, so the cast is defined: 2.9 gives 2 and
    // -2.9 gives -2.
    return static_cast<int>(result);
}

std::string t_timedAssign::evaluateString(INTEG_solver* solver, bool* ok, std::string* error)
{
    *ok = true;
    if (expression.empty()) return stringValue;
    INTEG_simula* model = solver->owner;
    std::string result;
    // The pieces are joined in order with nothing between them: "p=" in quotes followed by a
    // variable holding abc gives p=abc.
    for (const std::string& token : splitString(expression, '+', false, true)) {
        if (token.empty()) continue;
        if (token[0] == '"') {
            // Drops the first and last character, the quotes; a token that is a lone quote adds
            // nothing.
            if (token.size() >= 2) result += token.substr(1, token.size() - 2);
            continue;
        }
        std::string name = token;
        MVC_symbol_info* symbol = solver->findSymbol(name);
        // A name without a dot that is not found as written gets a second try with the model's
        // library name in front. The name that was found is kept, because getValueString below
        // needs the same one.
        if (symbol == nullptr && name.find('.') == std::string::npos) {
            const char* library = model->infoLibraryName(false);
            const std::string qualified = std::string(library != nullptr ? library : "") + "." + name;
            symbol = solver->findSymbol(qualified);
            if (symbol != nullptr) name = qualified;
        }
        if (symbol == nullptr || (symbol->type() != STRING && symbol->type() != FILEPATH)) {
            *ok = false;
            *error = "Error when evaluating a time event for a string variable. Variable " +
                     quoted(token) + " either cannot be found or the type is wrong";
            // One bad token rejects the whole expression: the part joined so far is discarded and
            // the static text is returned.
            return stringValue;
        }
        result += model->getValueString(name);
    }
    return result;
}

// --- the controller --------------------------------------------------------------------------

INTEG_timed_assign_controller::~INTEG_timed_assign_controller()
{
    clear();
}

void INTEG_timed_assign_controller::clear()
{
    // Both maps point to the same records, so they are freed through one map only; going through
    // the second as well would free each twice.
    for (auto& entry : eventsByTime) delete entry.second;
    eventsByTime.clear();
    eventsByTarget.clear();
}

void INTEG_timed_assign_controller::moveTargets(const MVC_addressMoves& moves)
{
    // A key of a multimap cannot be changed in place, so the map is rebuilt and each record gets
    // the iterator of its new entry.
    std::multimap<void*, t_timedAssign*> moved;
    // In map order, so that the events of one target keep their order.
    for (const auto& entry : eventsByTarget)
        entry.second->targetEntry = moved.emplace(movedAddress(moves, entry.first), entry.second);
    // Swapping keeps iterators valid, so the targetEntry values just stored now refer to entries
    // of eventsByTarget. An assignment by copy would leave them dangling.
    eventsByTarget.swap(moved);
}

void INTEG_timed_assign_controller::removeEvent(t_timedAssign* event)
{
    // Erasing by iterator removes just this event; erasing by key would also drop others with the
    // same time or target. The record holds both iterators, so it is freed last.
    eventsByTime.erase(event->timeEntry);
    eventsByTarget.erase(event->targetEntry);
    delete event;
}

t_timedAssign* INTEG_timed_assign_controller::addTimedAssign(INTEG_topClass* owner, double now,
                                                             void* target, double time,
                                                             bool unique, const char* id,
                                                             const char* expression)
{
    // Tested before anything is cancelled, so a refused call leaves the pending events alone. A
    // time equal to now is accepted.
    if (now > time) return nullptr;
    auto range = eventsByTarget.equal_range(target);
    for (auto it = range.first; it != range.second;) {
        t_timedAssign* pending = it->second;
        // Moves on before a possible removeEvent, which invalidates the iterator of the erased
        // entry.
        ++it;
        const double pendingTime = pending->timeEntry->first;
        // Without unique, a pending event at 5 gives way to a new one at 5.00000000005 but stays
        // beside one at 6; with unique it goes in both cases.
        if (!unique && !(std::fabs(pendingTime - time) < kSameTime)) continue;
        if (logs(owner, kTag2))
            owner->logLineAt(kTag2, now, "Canceled time event at TIME=" + shortTime(pendingTime) +
                                             " (" + pending->id + ")");
        removeEvent(pending);
    }

    // The record starts as type 0 with value 0; the caller must fill in type and value through the
    // returned pointer before the event runs. The pointer is borrowed and ends with the event.
    auto* event = new t_timedAssign;
    event->id = id != nullptr ? id : "";
    if (expression != nullptr) event->expression = expression;
    // multimap::insert places an equal key after the existing ones.
    event->timeEntry = eventsByTime.insert({time, event});
    event->targetEntry = eventsByTarget.insert({target, event});
    if (time < kParkedTime && logs(owner, kTag2))
        owner->logLineAt(kTag2, now,
                         "Added time event at TIME=" + fullReal(time) + " ID: " + quoted(event->id));
    return event;
}

bool INTEG_timed_assign_controller::executeTimedAssign(INTEG_solver* solver, double t)
{
    // The map is sorted by time, so the first entry alone tells whether anything is due.
    if (eventsByTime.empty() || eventsByTime.begin()->first > t + kSameTime) return false;
    INTEG_topClass* owner = solver->owner;
    // The head is read anew each round because removeEvent erases it. At t = 2 an event at
    // 2.00000000005 runs and one at 2.001 waits.
    while (!eventsByTime.empty() && eventsByTime.begin()->first <= t + kSameTime) {
        t_timedAssign* event = eventsByTime.begin()->second;
        // The address is taken from the map key, not from the record, so it is the one moveTargets
        // last updated.
        void* target = event->targetEntry->first;
        bool ok = true;
        std::string error;
        switch (event->type) {
        case 0:
            *static_cast<double*>(target) = event->evaluateReal(solver, &ok, &error);
            break;
        case 1:
            *static_cast<std::int32_t*>(target) = event->evaluateInteger(solver, &ok, &error);
            break;
        default:
            *static_cast<std::string*>(target) = event->evaluateString(solver, &ok, &error);
            break;
        }
        const char* tag = ok ? kTag2 : kTag1;
        if (logs(owner, tag)) {
            std::string line =
                "Executed time event at TIME=" + shortTime(t) + " ID: " + quoted(event->id);
            if (!ok)
                line += ", but expression " + quoted(event->expression) +
                        " cannot be evaluated dynamically. Error: " + error +
                        ". Taken the static evaluation at the beginning.";
            owner->logLineAt(tag, t, line);
        }
        // Must follow the log line, which still reads the event's id and expression.
        removeEvent(event);
    }
    return true;
}

double INTEG_timed_assign_controller::nextTimedAssign() const
{
    // With nothing pending, the largest double lets a caller take the minimum with its own step
    // end without a special case.
    return eventsByTime.empty() ? DBL_MAX : eventsByTime.begin()->first;
}

std::string INTEG_timed_assign_controller::getEvents(INTEG_solver* solver)
{
    std::string listing;
    for (auto& entry : eventsByTime) {
        t_timedAssign* event = entry.second;
        if (!event->expression.empty() && event->type == 0) {
            bool ok = true;
            std::string error;
            // Called only for its effect on the static value; a failure is ignored and leaves that
            // value as it was. The value itself is not part of the listing.
            event->evaluateReal(solver, &ok, &error);
        }
        listing += "@TIME_EVENT TIME: " + fullReal(entry.first) + "  " + event->id + "\n";
    }
    return listing;
}

std::vector<std::string> INTEG_timed_assign_controller::saveEvents(INTEG_solver* solver)
{
    const std::string partition = statePartitionName(solver);
    std::vector<std::string> lines;
    for (auto& entry : eventsByTime) {
        std::string line =
            savedLine(solver, partition, entry.first, entry.second->targetEntry->first, *entry.second);
        if (!line.empty()) lines.push_back(std::move(line));
    }
    // The result is never empty: when no event gives a line, the placeholder stands alone.
    if (lines.empty()) lines.push_back(stateNoLines);
    return lines;
}

int INTEG_timed_assign_controller::saveEventsToFile(INTEG_solver* solver)
{
    const std::string partition = statePartitionName(solver);
    TKI_manager* manager = solver->manager();
    int count = 0;
    for (auto& entry : eventsByTime) {
        const std::string line =
            savedLine(solver, partition, entry.first, entry.second->targetEntry->first, *entry.second);
        if (line.empty()) continue;
        // Counted before the manager is looked at, so the number is the same with or without one.
        // Events whose target has no name in the model are not counted.
        ++count;
        if (manager != nullptr) writeStateLine(manager, line + "\n");
    }
    return count;
}
