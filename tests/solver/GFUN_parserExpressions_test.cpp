/*
 * Checks the numerical expression parser from its smallest step to its final value: cutting
 * tokens, coding operators, writing the postfix text and evaluating it. An expression is turned
 * into postfix once, kept in expressionCache under its own text, and evaluated from there at every
 * call. Variables are reached through a lookup function and a context pointer, which is asked
 * about a name while parsing and again while evaluating; the test model records these questions,
 * so their number and order can be checked. Values are compared with exact results and with
 * Python, whose answers are matched to the table rows purely by order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_numberText.h"
#include "solver/GFUN_parserExpressions.h"
#include "test_support.h"

using GFUN::ParserExpressions;

namespace {

// The variables a test model offers, and a record of what the parser asked for.
struct t_variables {
    // The odd names are deliberate: a dot, an apostrophe and an index with a comma all have to
    // arrive as one name. x, y and z are repeated in the Python script below and must change
    // together with it.
    std::map<std::string, double> values{{"x", 2.5}, {"y", -3.0}, {"z", 0.75},
                                         {"x[1,2]", 4.0}, {"T'", 0.5}, {"Fan.T[1,2]", 10.0}};
    // Names in the order asked, refused ones included, because the entry is made before the
    // search.
    std::vector<std::string> asked;
    std::vector<void*> contexts;

    // Static, so that it fits a plain function pointer; the context carries the object and must
    // point to a t_variables. An unknown name returns false and leaves *value as it was.
    static bool lookup(void* context, const std::string& name, double* value)
    {
        t_variables* self = static_cast<t_variables*>(context);
        self->asked.push_back(name);
        self->contexts.push_back(context);
        const auto found = self->values.find(name);
        if (found == self->values.end()) return false;
        *value = found->second;
        return true;
    }
};

// A parser bound to the variables the way the solver binds itself.
struct BoundParser {
    // The parser holds the address of this member, so a copied BoundParser would still look names
    // up in the original's variables.
    t_variables variables;
    ParserExpressions parser;
    BoundParser()
    {
        parser.lookupData = &variables;
        parser.lookupFunction = &t_variables::lookup;
    }
};

const char* const SAME = "";  // the Python text is the expression itself

// A row is checked against Python, against `own`, or against both: an empty `own` leaves it to
// Python, a null `python` leaves it to `own`.
struct t_valueCase {
    const char* expression;
    const char* python;           // nullptr: the grammars differ, no Python reference
    std::optional<double> own;    // the result this parser must give exactly
};

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The power binds tighter than a leading sign, so "- 2 ** 2" is -4, and it groups from the left:
// "2 ** 3 ** 2" is 8 ** 2 = 64, where Python gives 512. The operands of % are truncated first and
// the result takes the sign of the left one: "7.9 % 2.5" is 7 rem 2 = 1 and "- 7 % 3" is -1. %
// ranks with *, from left to right: "9.5 % x * y" is (9 rem 2) * -3 = -3. The row with -2147483648
// and -1 matters because that quotient does not fit a 32-bit integer.
const t_valueCase kValueCases[] = {
    {"2 + 3 * 4", SAME, 14.0},
    {"(2 + 3) * 4", SAME, 20.0},
    {"2*3+4*5", SAME, {}},
    {"2-3-4", SAME, -5.0},
    {"100 / 10 / 5", SAME, 2.0},
    {"1 / 3", SAME, {}},
    {"7 / 2 - 0.5", SAME, 3.0},
    {"2 * - 3", SAME, -6.0},
    {"2 - - 3", SAME, 5.0},
    {"+ 3 - + 2", SAME, 1.0},
    {"- 3 * 2 + 1", SAME, -5.0},
    {"- 2 ** 2", SAME, -4.0},
    {"2 ** - 1", SAME, 0.5},
    {"- 2 ** - 2", SAME, -0.25},
    {"2 ** 0.5 * 3", SAME, {}},
    {"(1 + 2) ** 2 / 4", SAME, 2.25},
    {"2 ** 3 ** 2", nullptr, 64.0},  // left to right, unlike Python
    {"(2 ** 3) ** 2", SAME, 64.0},
    {"sqrt(16) + abs(- 2)", SAME, 6.0},
    {"sin 0", "sin(0)", 0.0},
    {"sqrt 2", "sqrt(2)", {}},
    {"sin 1 * 2", "sin(1) * 2", {}},
    {"sin x ** 2", "sin(x ** 2)", {}},
    {"- sqrt(9) + 1", SAME, -2.0},
    {"sin(0.5) * cos(0.5) / tan(1.2)", SAME, {}},
    {"asin(0.3) + acos(0.3) - atan(10)", SAME, {}},
    {"sinh(1.5) - cosh(1.5) + tanh(0.5)", SAME, {}},
    {"exp(1) + log(10) + log10(2)", SAME, {}},
    {"floor(- 2.5) + ceil(2.5) + floor(2.5) - ceil(- 2.5)", SAME, 4.0},
    {"exp(log(2) * 3)", SAME, {}},
    {"1.0e-3", SAME, 0.001},
    {"10e-3 + 2.5E+3", SAME, {}},
    {".5 + 1.", SAME, 1.5},
    {"x * y + z", SAME, {}},
    {"x ** 2 - 2 * x * y", SAME, {}},
    {"(x - y) / (x + y)", SAME, {}},
    {"abs(y) ** z", SAME, {}},
    {"sin(x) ** 2 + exp(1) ** 2 * 3", SAME, {}},
    {"- (2) ** 2", SAME, -4.0},
    {"7 % 3", "rem(7, 3)", 1.0},
    {"- 7 % 3", "rem(-7, 3)", -1.0},
    {"7.9 % 2.5", "rem(7.9, 2.5)", 1.0},
    {"7 % - 3", "rem(7, -3)", 1.0},
    {"1 + 10 % 4 * 3", "1 + rem(10, 4) * 3", 7.0},
    {"9.5 % x * y", "rem(9.5, x) * y", -3.0},
    {"- 2147483648 % - 1", "rem(-2147483648, -1)", 0.0},
    {"2147483647.9 % 10", "rem(2147483647.9, 10)", 7.0},
    {"", nullptr, 0.0},
    {" 1 +\t2 \n", nullptr, 3.0},
    {"1 / 0", nullptr, inf},
    {"log(0)", nullptr, -inf},
    {"sqrt(- 1)", nullptr, nan},
    {"log(- 1) + 1", nullptr, nan},
};

// Debian's Python evaluates every comparable row; "%" is math.fmod of the truncated operands.
std::vector<double> pythonValues()
{
    std::ostringstream script;
    script << "import math\nfrom math import *\n"
              "def rem(a, b): return math.fmod(math.trunc(a), math.trunc(b))\n"
              "x = 2.5\ny = -3.0\nz = 0.75\n";
    for (const t_valueCase& c : kValueCases) {
        if (c.python == nullptr) continue;
        // A SAME row sends the expression itself. repr prints enough digits for the same double to
        // be read back.
        script << "print(repr(float(" << (*c.python ? c.python : c.expression) << ")))\n";
    }
    // The lone "-" makes Python read its program from standard input, so the script needs no
    // quoting for the shell.
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " -", script.str());
    EXPECT_EQ(result.exitCode, 0) << script.str();
    std::vector<double> values;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        double v = 0.0;
        EXPECT_TRUE(parseReal(line.c_str(), v, false)) << line;
        // Added even when the line could not be read, so that the values after it keep their
        // places.
        values.push_back(v);
    }
    return values;
}

// NaN is unequal to itself and needs its own test; infinities compare by ==, and 0.0 equals -0.0.
bool sameReal(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

TEST(ExpressionParser, ValuesAgreeWithPythonAndWithTheirOwnRules)
{
    const std::vector<double> reference = pythonValues();
    BoundParser p;
    // Position in the Python answers. It advances only on rows with a Python text, the same
    // condition by which pythonValues chose what to print; if the two differed, later rows would
    // be compared with the wrong answers.
    std::size_t next = 0;
    for (const t_valueCase& c : kValueCases) {
        SCOPED_TRACE(std::string("expression \"") + c.expression + "\"");
        double value = 0.0;
        // A successful evaluation must leave the message alone, so the text put here has to
        // survive.
        std::string message = "untouched";
        ASSERT_TRUE(p.parser.evaluate(c.expression, value, message)) << message;
        EXPECT_EQ(message, "untouched");
        if (c.own) {
            EXPECT_TRUE(sameReal(value, *c.own)) << value << " instead of " << *c.own;
        }
        if (c.python != nullptr) {
            // Stops the test before reading past the end when Python printed fewer lines than
            // expected.
            ASSERT_LT(next, reference.size());
            const double expected = reference[next++];
            // The tolerance is relative, about 4.5 times the epsilon of a double. For an expected
            // 0 it shrinks to 0, so that row must match exactly.
            EXPECT_LE(std::fabs(value - expected), 1e-15 * std::fabs(expected))
                << value << " against Python's " << expected;
        }
    }
    EXPECT_EQ(next, reference.size());
}

// A sign or function where an operand is expected waits for that operand, and a function
// applies to the group that follows it. Applying the precedence rule to them as well gave wrong
// values or failures for these.
TEST(ExpressionParser, SignsAndFunctionsApplyToWhatFollowsThem)
{
    // Worked through: "2 - - - 3" is 2 - (-(-3)) = -1, and "- sqrt 4 * 3" is -(2) * 3 = -6.
    // Parentheses decide how far a function reaches: "sin(1) ** 2" squares the sine, while "sin 1
    // ** 2" takes the sine of 1 ** 2. A blank before the group changes nothing, as "exp (1 + 1) **
    // 2" shows.
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"2 - - - 3", -1.0},
        {"- - 2", 2.0},
        {"2 ** - - 1", 2.0},
        {"1 + sin cos 0", 1.0 + std::sin(1.0)},
        {"2 * sin - 1", 2.0 * std::sin(-1.0)},
        {"2 ** sin 0", 1.0},
        {"sqrt abs(- 16)", 4.0},
        {"- sqrt 4 * 3", -6.0},
        {"sin(1) ** 2", std::pow(std::sin(1.0), 2.0)},
        {"abs(- 2) ** 3 ** 2", 64.0},
        {"exp (1 + 1) ** 2", std::pow(std::exp(2.0), 2.0)},
        {"sin 1 ** 2", std::sin(1.0)},  // without a group the power comes first
    };
    BoundParser p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        double value = 0.0;
        std::string message;
        EXPECT_TRUE(p.parser.evaluate(c.expression, value, message)) << message;
        EXPECT_EQ(value, c.expected);
    }
}

TEST(ExpressionParser, EveryFailureMessage)
{
    const std::string unbalanced = "ERROR, unbalanced expression (probably is missing some parenthesis)";
    auto cannot = [](const std::string& e) {
        return "Cannot evaluate numerically the expression \"" + e + "\"";
    };
    // Positions count from 1: in "2^3" the refused character is the second. For % the truncated
    // operand decides, so 0.9 is refused as 0, as is x - 2.5 with x = 2.5. The range check refuses
    // -2147483649, one below the smallest 32-bit integer, and also the NaN from 0 / 0.
    const struct {
        std::string expression;
        std::string message;
    } cases[] = {
        {"1e-3", cannot("1e-3")},
        {"1.2.3 + 1", cannot("1.2.3 + 1")},
        {"_x + 1", cannot("_x + 1")},
        {"2^3", "*** ERROR when parsing numerical expression \"2^3\" from position 2"},
        {"x + 1 $", "*** ERROR when parsing numerical expression \"x + 1 $\" from position 7"},
        {"x + \xE2\x82\xAC", "*** ERROR when parsing numerical expression \"x + \xE2\x82\xAC\" from position 5"},
        {"(1 + 2", unbalanced},
        {"1 + 2)", unbalanced},
        {"((1) + 2", unbalanced},
        {"1,2", "Bad formed numerical expression: \"1,2\""},
        {"2 3", "Bad formed numerical expression: \"2 3\""},
        {"()", "Bad formed numerical expression: \"()\""},
        {"  ", "Bad formed numerical expression: \"  \""},
        {"* 3", cannot("* 3") + "."},
        {"3 *", cannot("3 *") + "."},
        {"-", cannot("-") + ". Probably is bad formed"},
        {"sin", cannot("sin") + ". Probably is bad formed"},
        {"unknown + 1", "*** ERROR when parsing expression \"unknown + 1\". Token  \"unknown\" not "
                        "valid (either it is unknown or it has not a valid type)"},
        {"7 % 0", cannot("7 % 0") + ". The right operand of % truncates to 0"},
        {"7 % 0.9", cannot("7 % 0.9") + ". The right operand of % truncates to 0"},
        {"7 % (x - 2.5)", cannot("7 % (x - 2.5)") + ". The right operand of % truncates to 0"},
        {"3000000000 % 7", cannot("3000000000 % 7") + ". An operand of % lies outside the 32-bit integer range"},
        {"7 % - 2147483649", cannot("7 % - 2147483649") + ". An operand of % lies outside the 32-bit integer range"},
        {"(0 / 0) % 2", cannot("(0 / 0) % 2") + ". An operand of % lies outside the 32-bit integer range"},
    };
    BoundParser p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // Both outputs start with other contents, since a failure must replace the message and set
        // the value to -9999.
        double value = 1.0;
        std::string message = "earlier text";
        EXPECT_FALSE(p.parser.evaluate(c.expression, value, message));
        EXPECT_EQ(value, -9999.0);
        EXPECT_EQ(message, c.message);
    }
}

TEST(ExpressionParser, VariablesWithoutALookupOrAfterTheLookupChangedItsMind)
{
    const std::string refused =
        "Cannot evaluate numerically the expression \"x + 1\". Variable x either is not found or it "
        "has a wrong type";
    double value = 0.0;
    std::string message;

    ParserExpressions bare;  // nothing checks the name while parsing
    EXPECT_FALSE(bare.evaluate("x + 1", value, message));
    EXPECT_EQ(message, refused);
    // Parsing succeeded and its result stays cached although the evaluation failed.
    EXPECT_EQ(bare.expressionCache.at("x + 1"), " x 1 +");

    BoundParser p;
    ASSERT_TRUE(p.parser.evaluate("x + 1", value, message));
    EXPECT_EQ(value, 3.5);
    // The text is cached by now, so the name check of the parser does not run again. The
    // evaluation finds the variable gone, which is why the message is the one of the bare parser
    // and not the "not valid" one given while parsing.
    p.variables.values.erase("x");
    EXPECT_FALSE(p.parser.evaluate("x + 1", value, message));
    EXPECT_EQ(message, refused);
    EXPECT_EQ(value, -9999.0);
}

TEST(ExpressionParser, ParsesEachTextOnce)
{
    BoundParser p;
    double value = 0.0;
    std::string message;
    ASSERT_TRUE(p.parser.evaluate("x * 2 + x", value, message));
    EXPECT_EQ(value, 7.5);
    EXPECT_EQ(p.variables.asked.size(), 4u);  // two while parsing, two while evaluating
    ASSERT_TRUE(p.parser.evaluate("x * 2 + x", value, message));
    EXPECT_EQ(value, 7.5);
    EXPECT_EQ(p.variables.asked.size(), 6u);  // only the evaluation asked again
    EXPECT_EQ(p.parser.expressionCache.size(), 1u);

    // The cached postfix text is what runs: no second parse would accept this name.
    p.parser.expressionCache["answer"] = " 6 7 *";
    ASSERT_TRUE(p.parser.evaluate("answer", value, message));
    EXPECT_EQ(value, 42.0);

    // A refused text is not cached and is parsed again at every call.
    p.variables.asked.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(p.parser.evaluate("w + 1", value, message));
        EXPECT_EQ(p.parser.expressionCache.count("w + 1"), 0u);
    }
    // One question for each attempt: the name is refused while parsing, so no evaluation follows
    // to ask again.
    EXPECT_EQ(p.variables.asked, (std::vector<std::string>{"w", "w"}));
}

TEST(ExpressionParser, LookupGetsItsContextAndTheNameAsWritten)
{
    BoundParser p;
    double value = 0.0;
    std::string message;
    ASSERT_TRUE(p.parser.evaluate("Fan.T[1,2] * 2 + T'", value, message)) << message;
    EXPECT_EQ(value, 20.5);
    // Both names are asked for while parsing, then both again while evaluating; 10 * 2 + 0.5 gives
    // the 20.5.
    EXPECT_EQ(p.variables.asked,
              (std::vector<std::string>{"Fan.T[1,2]", "T'", "Fan.T[1,2]", "T'"}));
    for (void* context : p.variables.contexts) EXPECT_EQ(context, &p.variables);

    // With no context installed names are not checked while parsing.
    p.parser.lookupData = nullptr;
    p.variables.asked.clear();
    std::string postfix;
    // The lookup function is still installed and does not know q; the null context alone turns the
    // check off.
    ASSERT_TRUE(p.parser.parse("q + 1", postfix, message));
    EXPECT_EQ(postfix, " q 1 +");
    EXPECT_TRUE(p.variables.asked.empty());
}

TEST(ExpressionParser, PostfixTexts)
{
    // Each token is written with a blank before it; & stands for the unary minus and # for the
    // unary plus. Parsing does not check that operands are complete: "* 3" and "3 *" give the same
    // text, and "1,2" leaves two values side by side. Such texts are accepted and cached here and
    // fail only when evaluated, as EveryFailureMessage shows.
    const struct {
        const char* expression;
        const char* postfix;
    } cases[] = {
        {"2 + 3 * 4", " 2 3 4 * +"},
        {"(2 + 3) * 4", " 2 3 + 4 *"},
        {"2 ** 3 ** 2", " 2 3 ** 2 **"},
        {"- 2 ** 2", " 2 2 ** &"},
        {"2 ** - 1", " 2 1 & **"},
        {"- 7 % 3", " 7 & 3 %"},
        {"+ x", " x #"},
        {"* 3", " 3 *"},
        {"3 *", " 3 *"},
        {"sqrt(16) + abs(- 2)", " 16 sqrt 2 & abs +"},
        {"sin(x) ** 2", " x sin 2 **"},
        {"sin x ** 2", " x 2 ** sin"},
        {"x[1,2] * T'", " x[1,2] T' *"},
        {"1e-3", " 1e 3 -"},
        {"1,2", " 1 2"},
    };
    BoundParser p;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The earlier text must be replaced, not added to.
        std::string postfix = "old";
        std::string message;
        ASSERT_TRUE(p.parser.parse(c.expression, postfix, message)) << message;
        EXPECT_EQ(postfix, c.postfix);
        EXPECT_EQ(p.parser.expressionCache.at(c.expression), c.postfix);
    }
}

TEST(ExpressionParser, Tokens)
{
    // Only the start of the text counts, so a blank, a parenthesis or ^ in front yields an empty
    // token. A comma belongs to a name only inside brackets: "a,b" gives a, while "x[1,2]+1" gives
    // x[1,2]; a blank ends the name even there. The sign of an exponent is taken only with a digit
    // behind it: "10e-x" stops at 10e. Adjoining operator characters stay together, as in "-*".
    const struct {
        const char* text;
        const char* token;
    } cases[] = {
        {"1.0e-3 + 1", "1.0e-3"}, {"10e-3", "10e-3"},    {"1e-3", "1e"},
        {"1.5E+2*2", "1.5E+2"},   {"2.e-1", "2.e-1"},    {"10e-", "10e"},
        {"10e-x", "10e"},         {"x[1,2]+1", "x[1,2]"}, {"x[1, 2]", "x[1,"},
        {"a,b", "a"},             {"Fan.T'[3] ", "Fan.T'[3]"}, {"**2", "**"},
        {"-*3", "-*"},            {"*", "*"},            {"%2", "%"},
        {"& 1", "&"},             {"^2", ""},            {"", ""},
        {"(x)", ""},              {" x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string token = "old";
        // The return value is the length of the token, 0 when there is none.
        EXPECT_EQ(GFUN::nextToken(c.text, token), static_cast<int>(std::string(c.token).size()));
        EXPECT_EQ(token, c.token);
    }
}

TEST(ExpressionParser, OperatorCodes)
{
    // The flag tells the two meanings of - and + apart. The postfix signs & and # give the same
    // codes as unary minus and plus, 5 and 6. Names are case-sensitive, and what is no operator
    // gives -1.
    const struct {
        const char* token;
        bool unary;
        int code;
    } cases[] = {
        {"-", true, 5},  {"-", false, 4},    {"+", true, 6},      {"+", false, 3},
        {"*", true, 1},  {"**", false, 8},   {"%", false, 7},     {"abs", false, 17},
        {"sinh", false, 18}, {"floor", false, 24}, {"ceil", true, 23}, {"&", false, 5},
        {"#", true, 6},  {"x", false, -1},   {"Sin", false, -1},  {"^", true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.token) + (c.unary ? " unary" : ""));
        EXPECT_EQ(GFUN::operatorCode(c.token, c.unary), c.code);
    }
}
