/*
 * Checks how a model reports a bad numerical operation such as a root of a negative number or a
 * division by zero. The model's badOperAction chooses the severity, and with it whether the report
 * is shown and whether it is thrown as an ERROR_INFO. Each case sends one report through
 * issueFloatReport and then compares the screen, the recorded result, the first error code and the
 * exception. A second test shows that a model which need not stop on bad operations skips all of
 * this.
 */
#include <gtest/gtest.h>

#include <string>

#include "INTEG_testModel.h"
#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"

namespace {

// A model inside a solver iteration, where bad operations are not reported.
class IteratingModel : public TestMathModel {
public:
    // issueFloatReport must respect this answer whatever badOperAction says.
    bool mustStopWhenBadOperation() override { return false; }
};

}  // namespace

TEST(IntegBadOperation, ErrorActionDecidesHowTheOperationIsReported)
{
    // code is what the caller passes in, while recordedCode is what ends up in the results. They
    // differ for the fatal case, where 944 is recorded as 244.
    struct Case {
        int action;
        const char* operation;
        int code;
        const char* formula;
        const char* numbers;
        // If false, the formula is only the argument and the report wraps it: sqrt and x-5 give
        // sqrt(x-5). If true, exp(t*k) is quoted unchanged. A division names the formula as its
        // denominator instead.
        bool formulaIsWhole;
        const char* header;  // null: nothing shown
        const char* message;
        int severity;
        int recordedCode;
        bool throws;
    };
    const Case cases[] = {
        {SEV_NONE, "sqrt", 941, "x-5", "sqrt(-4)", false, nullptr,
         "Bad-numerical-operation(sqrt): Invalid arithmetic operation detected  when making "
         "\"sqrt(-4)\". Source code formula was written as \"sqrt(x-5)\"",
         1, 941, false},
        {SEV_WARNING, "sqrt", 941, "x-5", "sqrt(-4)", false,
         "***  WARNING level 1 (code RUV:7:941:11:98)  ***",
         "Bad-numerical-operation(sqrt): Invalid arithmetic operation detected  when making "
         "\"sqrt(-4)\". Source code formula was written as \"sqrt(x-5)\"",
         7, 941, false},
        {SEV_ERROR, "division", 917, "y", "3 / 0", false,
         "***  ERROR level 1 (code RUV:8:917:11:98)  ***",
         "Bad-numerical-operation(division): Invalid division by zero detected when making "
         "\"3 / 0\". Source code formula uses the denominator \"y\"",
         8, 917, false},
        {SEV_KILLPOINT, "log", 942, "p", "log(0)", false,
         "***  KILLPOINT level 2 (code RUV:9:942:11:98)  ***",
         "Bad-numerical-operation(log): Invalid arithmetic operation detected  when making "
         "\"log(0)\". Source code formula was written as \"log(p)\"",
         9, 942, false},
        // A fatal bad operation is recorded and thrown as 244; the header keeps the operation.
        {SEV_FATAL, "pow", 944, "a**b", "-8**0.5", false,
         "***  FATAL level 3 (code RUV:99:944:11:98)  ***",
         "Bad-numerical-operation(pow): Invalid arithmetic operation detected  when making "
         "\"-8**0.5\". Source code formula was written as \"a**b\"",
         99, 244, true},
        // Another code is shown as 917 and recorded as itself; a whole formula stands alone.
        {SEV_ERROR, "exp", 945, "exp(t*k)", "exp(800)", true,
         "***  ERROR level 1 (code RUV:8:917:11:98)  ***",
         "Bad-numerical-operation(exp): Invalid arithmetic operation detected  when making "
         "\"exp(800)\". Source code formula was written as \"exp(t*k)\"",
         8, 945, false},
        // A null formula counts as empty text.
        {SEV_WARNING, "asin", 943, nullptr, "asin(2)", false,
         "***  WARNING level 1 (code RUV:7:943:11:98)  ***",
         "Bad-numerical-operation(asin): Invalid arithmetic operation detected  when making "
         "\"asin(2)\". Source code formula was written as \"asin()\"",
         7, 943, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " action " + std::to_string(c.action));
        TestMathModel model;
        model.badOperAction = c.action;
        // Starting from a nonzero code shows that the report overwrites it; with 0, merely filling
        // an empty field would pass too.
        model.firstErrorCode = 5;
        bool thrown = false;
        try {
            model.issueFloatReport(c.operation, c.code, c.formula, c.numbers, c.formulaIsWhole);
        } catch (const ERROR_INFO& error) {
            thrown = true;
            // The thrown record has the fixed code 244, so a handler learns the kind of operation
            // from the message and not from the code.
            EXPECT_EQ(error.severity(), 99);
            EXPECT_EQ(error.errorCode(), 244);
            EXPECT_EQ(error.category(), 11);
            EXPECT_EQ(error.source(), 98);
            EXPECT_EQ(error.msg(), c.message);
        }
        // Checking the flag after the try block catches both a missing exception and an unexpected
        // one.
        EXPECT_EQ(thrown, c.throws);
        // The screen text starts with the model's time, 0.5. The loop never clears the captured
        // screen, so the exact comparison relies on each new model starting with an empty one.
        const std::string expectedScreen =
            c.header == nullptr
                ? std::string()
                : std::string("\n\n[TIME: 0.5] ") + c.header + "\n" + c.message + "\n";
        EXPECT_EQ(capturedScreen(), expectedScreen);
        // The case must end here if nothing was recorded, because the next line takes the first
        // element. One result is expected for SEV_NONE too, which shows nothing, and for
        // SEV_FATAL, so recording takes place before the throw.
        ASSERT_EQ(model.results.size(), 1u);
        const t_recordedResult& result = model.results[0];
        EXPECT_EQ(result.severity, c.severity);
        EXPECT_EQ(result.code, c.recordedCode);
        EXPECT_EQ(result.category, 11);
        EXPECT_EQ(result.source, 98);
        EXPECT_EQ(result.secondaryId, c.formula != nullptr ? c.formula : "");
        EXPECT_EQ(result.message, c.message);
        // The operation's own code replaces an earlier first error code.
        EXPECT_EQ(model.firstErrorCode, c.code);
    }
}

// SEV_FATAL would throw in an ordinary model. Here there is no exception, no result and no text,
// and firstErrorCode stays 0, so the question whether to stop has to come before any other step.
TEST(IntegBadOperation, NothingHappensWhileBadOperationsNeedNotStop)
{
    IteratingModel model;
    model.badOperAction = SEV_FATAL;
    model.issueFloatReport("sqrt", 941, "x", "sqrt(-1)", false);
    EXPECT_TRUE(model.results.empty());
    EXPECT_EQ(capturedScreen(), "");
    EXPECT_EQ(model.firstErrorCode, 0);
}
