/*
 * Checks the error record that model code throws and stores: its empty state, its constructors,
 * its numeric and text codes, and the decision whether a catcher must pass it on. The tests build
 * records through the constructors, change public fields where no constructor argument exists, and
 * read the result back through the accessors. DBL_MIN as kill point identifier means that no kill
 * point is set, and several tests depend on this. Copies must own their texts, and moved-from
 * records keep their numbers but lose their texts.
 */
#include "core/ERROR_INFO.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

// NaN is unequal to every value including itself, so a kill point or an identifier of NaN can
// never count as a match.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Texts longer than the short-string buffer, so that copies and moves touch the heap.
const std::string longMessage(200, 'm');
const std::string longName(150, 'v');

// This is the one definition of an empty record, shared by the default, null and cleared cases.
// Note that the status is 1, not 0, and reads as IS_IDLE, and that the kill point is DBL_MIN. The
// comparison is exact because the value is stored and never computed.
void expectEmptyRecord(const ERROR_INFO& e)
{
    EXPECT_EQ(e.m_status, 1);
    EXPECT_EQ(e.msg(), "");
    EXPECT_EQ(e.secondaryId(), "");
    EXPECT_EQ(e.severity(), 0);
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_EQ(e.category(), 0);
    EXPECT_EQ(e.source(), 0);
    EXPECT_EQ(e.count(), 0);
    EXPECT_EQ(e.time(), 0.0);
    EXPECT_EQ(e.eKillpointId(), DBL_MIN);
    EXPECT_FALSE(e.isStop());
    EXPECT_FALSE(e.m_updated);
    EXPECT_EQ(e.ruvNumber(), 0);
    EXPECT_EQ(e.ruvCode(), "0");
    EXPECT_EQ(e.statusStr(), "IS_IDLE");
    // An empty record must not be passed on for any identifier, not even for DBL_MIN, which equals
    // its own kill point field.
    for (double t : {0.0, 5.0, -1.0, DBL_MIN, DBL_MAX, notANumber})
        EXPECT_FALSE(e.needsPropagateException(t)) << t;
}

}  // namespace

TEST(ErrorInfoRecord, DefaultAndClearedRecordsAreEmpty)
{
    ERROR_INFO fresh;
    expectEmptyRecord(fresh);

    // Copy-initialisation from nullptr compiles only while a constructor that accepts a null
    // pointer is not explicit.
    ERROR_INFO fromNull = nullptr;
    expectEmptyRecord(fromNull);

    // Every field is moved away from its empty value first, so a field that clear() left alone
    // would show up in the check.
    ERROR_INFO used(99, 244, 11, 98, "x.y", "message", 5.0);
    used.m_status = 12;
    used.m_stop = true;
    used.m_updated = true;
    used.m_time = 3.5;
    used.m_count = 4;
    used.clear();
    expectEmptyRecord(used);
}

TEST(ErrorInfoRecord, ConstructorsFillTheirFields)
{
    // The two-argument form derives the severity from the flag: true gives 99 and therefore a
    // record that is passed on, false gives 0. Both count as one occurrence and carry no kill
    // point.
    ERROR_INFO stopped(true, "Button STOP activated");
    EXPECT_TRUE(stopped.isStop());
    EXPECT_EQ(stopped.severity(), 99);
    EXPECT_EQ(stopped.msg(), "Button STOP activated");
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.errorCode(), 0);
    EXPECT_EQ(stopped.eKillpointId(), DBL_MIN);
    EXPECT_TRUE(stopped.needsPropagateException(0.0));

    ERROR_INFO notStopped(false, "x");
    EXPECT_FALSE(notStopped.isStop());
    EXPECT_EQ(notStopped.severity(), 0);
    EXPECT_EQ(notStopped.msg(), "x");
    EXPECT_EQ(notStopped.count(), 1);
    EXPECT_FALSE(notStopped.needsPropagateException(0.0));

    // The argument order is severity, code, category, source, secondary identifier, message, kill
    // point. Four neighbouring integers are easy to swap unnoticed, so each has a different value
    // here.
    ERROR_INFO full(9, 942, 11, 98, "pipe.p_in", "bad value", 7.25);
    EXPECT_EQ(full.severity(), 9);
    EXPECT_EQ(full.errorCode(), 942);
    EXPECT_EQ(full.category(), 11);
    EXPECT_EQ(full.source(), 98);
    EXPECT_EQ(full.secondaryId(), "pipe.p_in");
    EXPECT_EQ(full.msg(), "bad value");
    EXPECT_EQ(full.count(), 1);
    EXPECT_EQ(full.eKillpointId(), 7.25);
    EXPECT_FALSE(full.isStop());
    EXPECT_EQ(full.time(), 0.0);
    EXPECT_EQ(full.statusStr(), "IS_IDLE");
}

// The number is severity * 10000000 + code * 10000 + category * 100 + source. For 8, 5, 32, 98
// that is 80000000 + 50000 + 3200 + 98 = 80053298. The text pads the code to three digits and the
// category to two, and leaves severity and source unpadded. Severity 0 with code 1 gives just "0",
// whereas severity 0 with code 2 is written in full. A wrapped, negative number still has its full
// text.
TEST(ErrorInfoRecord, RuvCodeAndNumber)
{
    struct Case {
        int severity, code, category, source;
        int number;
        const char* text;
    };
    const Case cases[] = {
        {99, 917, 11, 98, 999171198, "99:917:11:98"},
        {99, 244, 11, 98, 992441198, "99:244:11:98"},
        {8, 5, 32, 98, 80053298, "8:005:32:98"},
        {1, 0, 0, 0, 10000000, "1:000:00:0"},
        {7, 126, 1, 98, 71260198, "7:126:01:98"},
        {0, 2, 5, 7, 20507, "0:002:05:7"},
        {0, 1, 5, 7, 10507, "0"},
        // Beyond the 32-bit range the number wraps as 32-bit signed arithmetic does.
        {300, 0, 0, 0, static_cast<int>(3000000000LL - 4294967296LL), "300:000:00:0"},
    };
    for (const Case& c : cases) {
        ERROR_INFO e(c.severity, c.code, c.category, c.source, "", "", DBL_MIN);
        EXPECT_EQ(e.ruvNumber(), c.number) << c.text;
        EXPECT_EQ(e.ruvCode(), c.text);
    }
}

// Severity 99 or a set stop flag is enough to pass the record on. Otherwise only severity 9 with a
// kill point does so, and only if the caller's identifier differs: kill point 5 goes on for 4 and
// stops at 5.
TEST(ErrorInfoRecord, NeedsPropagateException)
{
    struct Case {
        int severity;
        double killpoint;
        bool stop;
        double t;
        bool expected;
    };
    const Case cases[] = {
        // Fatal errors always go on.
        {99, DBL_MIN, false, 0.0, true},
        {99, 5.0, false, 5.0, true},
        // A kill point is handled by the one who passes its identifier and passed on by others.
        {9, 5.0, false, 4.0, true},
        {9, 5.0, false, 5.0, false},
        {9, 5.0, true, 5.0, true},
        {9, notANumber, false, 5.0, true},
        {9, notANumber, false, notANumber, true},
        // Without a kill point only the stop flag counts.
        {9, DBL_MIN, false, 4.0, false},
        {9, DBL_MIN, true, 4.0, true},
        // Other severities ignore the kill point.
        {8, 5.0, false, 4.0, false},
        {8, 5.0, true, 5.0, true},
        {7, 5.0, false, 4.0, false},
    };
    for (const Case& c : cases) {
        ERROR_INFO e(c.severity, 942, 11, 98, "v", "m", c.killpoint);
        // The seven-argument constructor leaves the stop flag false, so it is set by hand.
        e.m_stop = c.stop;
        EXPECT_EQ(e.needsPropagateException(c.t), c.expected)
            << "severity " << c.severity << " killpoint " << c.killpoint << " stop " << c.stop
            << " t " << c.t;
    }
}

// a and sameKey differ in severity, category, source, message and kill point, yet count as equal
// because code 200 and name x agree.
TEST(ErrorInfoRecord, ComparisonUsesCodeAndSecondaryIdOnly)
{
    const ERROR_INFO a(99, 200, 32, 98, "x", "first", 1.0);
    const ERROR_INFO sameKey(7, 200, 1, 11, "x", "other message", DBL_MIN);
    const ERROR_INFO otherName(99, 200, 32, 98, "y", "first", 1.0);
    const ERROR_INFO otherCode(99, 201, 32, 98, "x", "first", 1.0);
    EXPECT_TRUE(a == sameKey);
    EXPECT_FALSE(a == otherName);
    EXPECT_FALSE(a == otherCode);
    // Names differing only in length or in a byte above 127.
    EXPECT_FALSE(ERROR_INFO(1, 5, 0, 0, "ab", "", 0.0) == ERROR_INFO(1, 5, 0, 0, "abc", "", 0.0));
    EXPECT_FALSE(ERROR_INFO(1, 5, 0, 0, "a\xC3", "", 0.0) == ERROR_INFO(1, 5, 0, 0, "a\xC4", "", 0.0));

    // A record is smaller only if both its code and its name are smaller. Hence 1 b and 2 a are
    // not equal, but neither is smaller than the other.
    struct Case {
        int code1;
        const char* name1;
        int code2;
        const char* name2;
        bool less;
    };
    const Case cases[] = {
        {1, "a", 2, "b", true},
        {1, "ab", 2, "abc", true},   // a proper prefix is smaller
        {1, "a", 2, "\xC3", true},   // bytes compare unsigned
        {2, "b", 1, "a", false},
        {1, "b", 2, "a", false},     // both must hold
        {2, "a", 1, "b", false},
        {1, "a", 1, "b", false},     // equal codes are never smaller, whatever the names
        {1, "b", 1, "a", false},
        {1, "a", 2, "a", false},
    };
    for (const Case& c : cases) {
        const ERROR_INFO left(8, c.code1, 0, 0, c.name1, "", 0.0);
        const ERROR_INFO right(8, c.code2, 0, 0, c.name2, "", 0.0);
        EXPECT_EQ(left < right, c.less) << c.code1 << c.name1 << " < " << c.code2 << c.name2;
    }
}

TEST(ErrorInfoRecord, CopiesAreDeepAndMovesLeaveNumbers)
{
    ERROR_INFO original(9, 942, 11, 98, longName, longMessage, 7.25);
    original.m_status = 12;
    original.m_stop = true;
    original.m_updated = true;
    original.m_time = 2.5;
    original.m_count = 3;

    // The expected values are written out and not read from original, so the check still holds if
    // an operation were to change its source.
    auto expectSameAsOriginal = [&](const ERROR_INFO& e) {
        EXPECT_EQ(e.m_status, 12);
        EXPECT_EQ(e.msg(), longMessage);
        EXPECT_EQ(e.severity(), 9);
        EXPECT_EQ(e.errorCode(), 942);
        EXPECT_EQ(e.category(), 11);
        EXPECT_EQ(e.source(), 98);
        EXPECT_EQ(e.secondaryId(), longName);
        EXPECT_TRUE(e.isStop());
        EXPECT_TRUE(e.m_updated);
        EXPECT_EQ(e.count(), 3);
        EXPECT_EQ(e.time(), 2.5);
        EXPECT_EQ(e.eKillpointId(), 7.25);
    };

    ERROR_INFO copy(original);
    expectSameAsOriginal(copy);
    // One text is changed in place and the other grows. If the copy shared storage with original,
    // either change would show there.
    copy.m_msg[0] = 'X';
    copy.m_secondaryId += "z";
    EXPECT_EQ(original.msg(), longMessage);
    EXPECT_EQ(original.secondaryId(), longName);

    ERROR_INFO assigned(true, "short");
    assigned = original;
    expectSameAsOriginal(assigned);

    // self names the same object as assigned, so source and target coincide in both assignments
    // below. The texts must survive the copy as well as the move.
    ERROR_INFO& self = assigned;
    assigned = self;
    expectSameAsOriginal(assigned);
    assigned = std::move(self);
    expectSameAsOriginal(assigned);

    // The moved-to record starts with X because copy was changed above. The source must end with
    // empty texts, which is more than the standard promises for a moved-from string, and with its
    // numbers intact.
    ERROR_INFO moved(std::move(copy));
    EXPECT_EQ(moved.msg()[0], 'X');
    EXPECT_EQ(copy.msg(), "");
    EXPECT_EQ(copy.secondaryId(), "");
    EXPECT_EQ(copy.errorCode(), 942);
    EXPECT_EQ(copy.eKillpointId(), 7.25);
    EXPECT_EQ(copy.count(), 3);

    ERROR_INFO moveAssigned;
    moveAssigned = std::move(assigned);
    expectSameAsOriginal(moveAssigned);
    EXPECT_EQ(assigned.msg(), "");
    EXPECT_EQ(assigned.secondaryId(), "");
    EXPECT_EQ(assigned.severity(), 9);
    EXPECT_TRUE(assigned.isStop());
}

// Both texts are too long for the short-string buffer, so the thrown object has to carry its heap
// storage safely to the handler.
TEST(ErrorInfoRecord, ThrownByValueArrivesWhole)
{
    try {
        throw ERROR_INFO(99, 2, 3, 98, longName, longMessage, DBL_MIN);
    } catch (const ERROR_INFO& caught) {
        EXPECT_EQ(caught.ruvCode(), "99:002:03:98");
        EXPECT_EQ(caught.msg(), longMessage);
        EXPECT_EQ(caught.secondaryId(), longName);
        EXPECT_TRUE(caught.needsPropagateException(0.0));
    }
}
