// The signal functions and time tables of the model object. Each keeps the window of its
// current segment in its record and schedules a unique integer time event at the window's end
// that sets the record's event flag; the call after that event moves to the next segment.
#include <algorithm>
#include <cmath>

#include "kernel/INTEG_simula.h"
#include "tables/INTEG_table.h"

namespace {

// A window end that is never reached (its event is parked, without a log line).
const double kNever = 1e99;
const double kWindowSlack = 1e-8;
const double kChanged = 1e-6;

using t_signal = INTEG_simula::t_signalRecord;

bool inside(const t_signal& record, double t)
{
    return record.lo <= t + kWindowSlack && t <= record.hi + kWindowSlack;
}

// k * period with k = trunc(t / period), one less for negative t.
double periodStart(double t, double period)
{
    double k = std::trunc(t / period);
    if (t < 0.0) k -= 1.0;
    return k * period;
}

// The one-dimensional table a time table reads: at least two nodes, the first two increasing,
// no second or third axis.
bool isTimeTable(INTEG_table* table)
{
    return table != nullptr && table->ny() == 0 && table->nz() == 0 && table->nx() > 1 &&
           table->x(1) < table->x(2);
}

// Node j and value j of the table, both counted from 0.
double node(const INTEG_table& table, int j) { return table.x(j + 1); }
double value(const INTEG_table& table, int j) { return table.v(j + 1); }

// The first node index j with t < offset + x_j; n when none.
int firstNodeAfter(const INTEG_table& table, double t, double offset)
{
    const int n = table.nx();
    int j = 0;
    while (j < n && !(t < offset + node(table, j))) ++j;
    return j;
}

// The segment of t over the table shifted by offset: lo, hi and the segment s in the record.
void locateSegment(t_signal& record, const INTEG_table& table, double t, double offset)
{
    const int n = table.nx();
    const int j = firstNodeAfter(table, t, offset);
    record.output = j;
    if (j == 0) {
        record.lo = -kNever;
        record.hi = offset + node(table, 0);
    } else if (j < n) {
        record.lo = offset + node(table, j - 1);
        record.hi = offset + node(table, j);
    } else {
        record.lo = offset + node(table, n - 1);
        record.hi = kNever;
    }
}

// The held value of segment s: the value of the last node not after the segment's start.
double heldValue(const INTEG_table& table, int s)
{
    const int n = table.nx();
    if (s <= 0) return value(table, 0);
    return s < n ? value(table, s - 1) : value(table, n - 1);
}

// The line through nodes a and a + 1 at abscissa tau.
double lineThrough(const INTEG_table& table, int a, double tau)
{
    const double x0 = node(table, a);
    const double x1 = node(table, a + 1);
    const double y0 = value(table, a);
    const double y1 = value(table, a + 1);
    return y0 + (y1 - y0) * (tau - x0) / (x1 - x0);
}

}  // namespace

namespace {

// Schedules the event of a record's window end e; due at e - t + TIME (or at `due` when given).
void schedule(INTEG_simula& model, t_signal& record, double due, const char* id)
{
    record.eventFlag = 0;
    model.addUniqueTimedAssignI(model.TIME, &record.eventFlag, 1, due, id);
}

}  // namespace

double INTEG_simula::step(double t, double t0, std::int32_t id)
{
    t_signal& record = signalRecords[id];
    if (!inside(record, t)) {
        if (t > record.hi) {
            record.lo = t0;
            record.output = 1;
            record.hi = kNever;
        } else {
            record.output = 0;
            record.lo = -kNever;
            record.hi = t0;
            schedule(*this, record, t0 - t + TIME, "step()");
        }
    } else if (std::fabs(t0 - record.hi) > kChanged && t0 - t > kChanged) {
        record.output = 0;
        record.lo = -kNever;
        record.hi = t0;
        schedule(*this, record, t0, "step()");
    } else if (record.eventFlag == 1) {
        record.lo = record.hi;
        record.hi = kNever;
        schedule(*this, record, kNever - t + TIME, "step()");
        record.output = 1 - record.output;
    }
    return record.output;
}

double INTEG_simula::ramp(double t, double period, std::int32_t id)
{
    t_signal& record = signalRecords[id];
    if (!inside(record, t)) {
        record.lo = periodStart(t, period);
        record.hi = record.lo + period;
        schedule(*this, record, record.hi - t + TIME, "ramp()");
    } else if (std::fabs(record.hi - record.lo - period) <= kChanged) {
        if (record.eventFlag == 1) {
            record.lo = record.hi;
            record.hi += period;
            schedule(*this, record, TIME + period, "ramp()");
        }
    } else {
        record.hi = record.lo + period;
        schedule(*this, record, record.hi - t + TIME, "ramp()");
    }
    return t - record.lo;
}

double INTEG_simula::pulse(double t, double period, double width, std::int32_t id)
{
    if (period <= width) {
        runErrReport(221);
        return 0.0;
    }
    t_signal& record = signalRecords[id];
    if (!inside(record, t)) {
        const double m = periodStart(t, period);
        if (width >= t - m) {
            record.output = 1;
            record.lo = m;
            record.hi = m + width;
        } else {
            record.output = 0;
            record.lo = m + width;
            record.hi = m + period;
        }
        schedule(*this, record, record.hi - t + TIME, "pulse()");
    } else if (record.output == 1 && std::fabs(record.hi - record.lo - width) > kChanged) {
        record.hi = record.lo + width;
        schedule(*this, record, record.hi - t + TIME, "pulse()");
    } else if (record.output == 0 &&
               std::fabs(record.hi - (record.lo + period - width)) > kChanged) {
        record.hi = record.lo + period - width;
        schedule(*this, record, record.hi - t + TIME, "pulse()");
    } else if (record.eventFlag == 1) {
        record.lo = record.hi;
        record.hi += record.output == 1 ? period - width : width;
        schedule(*this, record, record.hi - t + TIME, "pulse()");
        record.output = 1 - record.output;
    }
    return record.output;
}

double INTEG_simula::square(double t, double period, std::int32_t id)
{
    const double half = period / 2.0;
    t_signal& record = signalRecords[id];
    if (!inside(record, t)) {
        record.output = 1;
        record.lo = periodStart(t, period);
        if (t - record.lo > half) {
            record.output = 0;
            record.lo += half;
        }
        record.hi = record.lo + half;
        schedule(*this, record, record.hi - t + TIME, "square()");
    } else if (std::fabs(record.hi - record.lo - half) <= kChanged) {
        if (record.eventFlag == 1) {
            record.lo = record.hi;
            record.hi += half;
            schedule(*this, record, TIME + half, "square()");
            record.output = 1 - record.output;
        }
    } else {
        record.hi = record.lo + half;
        schedule(*this, record, record.hi - t + TIME, "square()");
    }
    return record.output;
}

namespace {

// The segment of a time table after the call at t: re-located outside the window, one segment
// on after the event at the window's end. The record's output is the segment.
void advanceTimeTable(INTEG_simula& model, t_signal& record, const INTEG_table& table, double t,
                      const char* id)
{
    const int n = table.nx();
    if (!inside(record, t)) {
        locateSegment(record, table, t, 0.0);
    } else if (record.eventFlag == 1) {
        record.output += 1;
        record.lo = record.hi;
        record.hi = record.output < n ? node(table, record.output) : kNever;
    } else {
        return;
    }
    schedule(model, record, record.hi - t + model.TIME, id);
}

// The same for a table repeated every period; `startTolerance` is how close to a period start
// t counts as that start (a start re-locates the segment instead of moving on).
void advancePeriodTimeTable(INTEG_simula& model, t_signal& record, const INTEG_table& table,
                            double& t, double period, double startTolerance, const char* id)
{
    const int n = table.nx();
    if (record.eventFlag == 1 && record.hi - t < 1e-9) t = record.hi;
    const bool within = inside(record, t);
    if (within && record.eventFlag == 0) return;
    const double m = periodStart(t, period);
    const bool atPeriodStart =
        startTolerance > 0.0 ? !(std::fabs(t - m) > startTolerance) : t == m;
    if (within && !atPeriodStart) {
        record.output += 1;
        record.lo = record.hi;
        record.hi = record.output < n ? std::min(m + node(table, record.output), m + period)
                                      : m + period;
    } else {
        locateSegment(record, table, t, m);
        record.hi = std::min(record.hi, m + period);
    }
    schedule(model, record, record.hi - t + model.TIME, id);
}

// The interpolated value of a segment (extrapolated through the first or last two nodes).
double interpolatedValue(const INTEG_table& table, int s, double tau)
{
    const int n = table.nx();
    if (s <= 0) return lineThrough(table, 0, tau);
    if (s >= n) return lineThrough(table, n - 2, tau);
    return lineThrough(table, s - 1, tau);
}

// The record of a time table's signal; null, after the note 222, for a table that is no time
// table (the record is then neither created nor changed).
t_signal* timeTableRecord(INTEG_simula& model, INTEG_table* table, std::int32_t id)
{
    if (!isTimeTable(table)) {
        model.runErrReport(222);
        return nullptr;
    }
    return &model.signalRecords[id];
}

}  // namespace

double INTEG_simula::timeTableStep(double t, INTEG_table* table, std::int32_t id)
{
    t_signal* record = timeTableRecord(*this, table, id);
    if (record == nullptr) return 0.0;
    advanceTimeTable(*this, *record, *table, t, "timeTableStep()");
    return heldValue(*table, record->output);
}

double INTEG_simula::timeTableInterp(double t, INTEG_table* table, std::int32_t id)
{
    t_signal* record = timeTableRecord(*this, table, id);
    if (record == nullptr) return 0.0;
    advanceTimeTable(*this, *record, *table, t, "timeTableInterp()");
    return interpolatedValue(*table, record->output, t);
}

double INTEG_simula::periodTimeTableStep(double t, INTEG_table* table, double period,
                                         std::int32_t id)
{
    t_signal* record = timeTableRecord(*this, table, id);
    if (record == nullptr) return 0.0;
    advancePeriodTimeTable(*this, *record, *table, t, period, 0.0, "periodTimeTableStep()");
    return heldValue(*table, record->output);
}

double INTEG_simula::periodTimeTableInterp(double t, INTEG_table* table, double period,
                                           std::int32_t id)
{
    t_signal* record = timeTableRecord(*this, table, id);
    if (record == nullptr) return 0.0;
    advancePeriodTimeTable(*this, *record, *table, t, period, 1e-4, "periodTimeTableInterp()");
    const int n = table->nx();
    const int s = record->output;
    if (s > 0 && s < n) {
        const double x0 = node(*table, s - 1);
        const double x1 = node(*table, s);
        const double y0 = value(*table, s - 1);
        const double y1 = value(*table, s);
        return y0 + (y1 - y0) * (t - record->lo) / (x1 - x0);
    }
    return interpolatedValue(*table, s, t - periodStart(t, period));
}
