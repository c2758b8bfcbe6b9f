/*
 * Turns an infix expression into postfix text with an operator stack, then computes that text with
 * a stack of doubles. Both passes cut their input with the same tokenizer and read the same
 * operator table, so a token means the same in each. evaluate calls parse only when the expression
 * is not yet in the cache they share. parse rejects bad parentheses, unreadable characters and
 * refused names; missing or surplus operands show up only when the postfix text is evaluated.
 */
#include "solver/GFUN_parserExpressions.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/TKI_numberText.h"

namespace GFUN {

namespace {

// The code selects the calculation in applyOperator and also, counted from 1, the row that
// supplies precedence and arity. Moving or inserting a row therefore changes the rules of other
// operators, even if its own numbers are right.
struct t_operatorRow {
    const char* name;
    int code;
    int precedence;
    int arity;
};

// Looked up by name, first row first, so "-" and "+" find their binary rows. Precedence and
// arity are always read from the row whose number is the code: "&" (code 5) has precedence 25.
constexpr t_operatorRow kOperators[] = {
    {"*", 1, 20, 2},      {"/", 2, 20, 2},     {"+", 3, 15, 2},     {"-", 4, 15, 2},
    {"-", 5, 25, 1},      {"+", 6, 25, 1},     {"%", 7, 20, 2},     {"**", 8, 40, 2},
    {"log", 9, 30, 1},    {"log10", 10, 30, 1}, {"sin", 11, 30, 1},  {"cos", 12, 30, 1},
    {"tan", 13, 30, 1},   {"asin", 14, 30, 1}, {"acos", 15, 30, 1}, {"atan", 16, 30, 1},
    {"sinh", 18, 30, 1},  {"cosh", 19, 30, 1}, {"tanh", 20, 30, 1}, {"sqrt", 21, 30, 1},
    {"exp", 22, 30, 1},   {"abs", 17, 30, 1},  {"floor", 24, 30, 1}, {"ceil", 23, 30, 1},
    {"&", 5, 30, 1},      {"#", 6, 30, 1},
};

constexpr int kUnaryMinus = 5;
constexpr int kUnaryPlus = 6;
// An expression may legitimately compute this number too, so only the returned bool tells failure
// from success.
constexpr double kFailureValue = -9999.0;

// The match is exact and case-sensitive: "sin" is found, while "Sin" has no row and is treated as
// a name.
const t_operatorRow* findOperator(std::string_view name)
{
    for (const t_operatorRow& row : kOperators) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

// The code must come from a table row; there is no range check, so callers first rule out the -1
// of an unknown token.
const t_operatorRow& rowOfCode(int code) { return kOperators[code - 1]; }

// The precedence of an entry of the operator stack (1 for a name without a row).
int stackPrecedence(const std::string& entry)
{
    const t_operatorRow* row = findOperator(entry);
    return row == nullptr ? 1 : rowOfCode(row->code).precedence;
}

// log ... ceil: the operators after the signs, "%" and "**".
bool isFunction(const std::string& entry)
{
    // "(" has no row and the stacked signs "&" and "#" have codes 5 and 6, so none of them counts
    // as a function.
    const t_operatorRow* row = findOperator(entry);
    return row != nullptr && row->code >= 9;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
// Between tokens a comma is skipped like a blank. One inside an index list stays in the name,
// because nextToken consumes it first.
bool isSeparator(char c) { return isBlank(c) || c == ','; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// Numbers and names share this one set, so the tokenizer does not tell them apart; evaluate
// decides by the first character.
bool isNameCharacter(char c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_' || c == '[' || c == ']' ||
           c == '\'';
}
bool isOperatorCharacter(char c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '&' || c == '#' || c == '%';
}

// The failure texts.
std::string unbalancedMessage()
{
    return "ERROR, unbalanced expression (probably is missing some parenthesis)";
}
std::string noTokenMessage(const std::string& expression, std::size_t position)
{
    return "*** ERROR when parsing numerical expression \"" + expression + "\" from position " +
           std::to_string(position);
}
std::string refusedNameMessage(const std::string& expression, const std::string& token)
{
    return "*** ERROR when parsing expression \"" + expression + "\". Token  \"" + token +
           "\" not valid (either it is unknown or it has not a valid type)";
}
std::string cannotEvaluate(const std::string& expression)
{
    return "Cannot evaluate numerically the expression \"" + expression + "\"";
}
std::string badFormedMessage(const std::string& expression)
{
    return "Bad formed numerical expression: \"" + expression + "\"";
}

enum class t_applied { value, remainderByZero, remainderOutOfRange, noRule };

// The operand of "%" truncated to a 32-bit integer; false outside the int range and for NaN.
bool truncateToInt(double operand, long long& truncated)
{
    // The bounds are open and one beyond the int limits because truncation comes afterwards:
    // 2147483647.9 passes and becomes 2147483647, while 2147483648.0 fails. Every comparison with
    // NaN is false, so the negated test refuses it.
    if (!(operand > -2147483649.0 && operand < 2147483648.0)) return false;
    truncated = static_cast<long long>(operand);
    return true;
}

// 64-bit arithmetic, so INT_MIN % -1 is 0 instead of a trap.
t_applied remainder(double a, double b, double& result)
{
    long long left = 0;
    long long right = 0;
    // Range is tested before zero, so a NaN on the left with 0 on the right is reported as out of
    // range. With 7.9 and 3.9 the operands become 7 and 3, and the result is 1.
    if (!truncateToInt(a, left) || !truncateToInt(b, right)) return t_applied::remainderOutOfRange;
    if (right == 0) return t_applied::remainderByZero;
    result = static_cast<double>(left % right);
    return t_applied::value;
}

// One-operand codes read b and ignore a, since evaluate pops the top of its stack into b first.
// Division by zero and domain errors still count as a value; only "%" can refuse its operands.
t_applied applyOperator(int code, double a, double b, double& result)
{
    switch (code) {
    case 1: result = a * b; break;
    case 2: result = a / b; break;
    case 3: result = a + b; break;
    case 4: result = a - b; break;
    case 5: result = -b; break;
    case 6: result = b; break;
    case 7: return remainder(a, b, result);
    case 8: result = std::pow(a, b); break;
    case 9: result = std::log(b); break;
    case 10: result = std::log10(b); break;
    case 11: result = std::sin(b); break;
    case 12: result = std::cos(b); break;
    case 13: result = std::tan(b); break;
    case 14: result = std::asin(b); break;
    case 15: result = std::acos(b); break;
    case 16: result = std::atan(b); break;
    case 17: result = std::fabs(b); break;
    case 18: result = std::sinh(b); break;
    case 19: result = std::cosh(b); break;
    case 20: result = std::tanh(b); break;
    case 21: result = std::sqrt(b); break;
    case 22: result = std::exp(b); break;
    case 23: result = std::ceil(b); break;
    case 24: result = std::floor(b); break;
    default: return t_applied::noRule;
    }
    return t_applied::value;
}

}  // namespace

// The text must already start at the token, because leading blanks are not skipped. The token is
// replaced on each call and is empty when the length is 0.
int nextToken(std::string_view text, std::string& token)
{
    token.clear();
    if (text.empty()) return 0;
    if (isOperatorCharacter(text[0])) {
        const std::size_t length = text.size() > 1 && text[1] == '*' ? 2 : 1;
        token.assign(text.substr(0, length));
        return static_cast<int>(length);
    }
    std::size_t i = 0;
    bool inIndexList = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isNameCharacter(c)) {
            if (c == '[') inIndexList = true;
            continue;
        }
        // The sign of an exponent, as in 1.0e-3 or 10e-3 (not 1e-3).
        if ((c == '+' || c == '-') && i >= 3 && (isAsciiDigit(text[i - 2]) || text[i - 2] == '.') &&
            (text[i - 1] == 'e' || text[i - 1] == 'E') && i + 1 < text.size() &&
            isAsciiDigit(text[i + 1])) {
            continue;
        }
        if (c == ',' && inIndexList) continue;
        // Any other character ends the token. If it is the very first one, as with "^", the length
        // is 0 and parse reports the failure.
        break;
    }
    token.assign(text.substr(0, i));
    return static_cast<int>(i);
}

int operatorCode(const std::string& token, bool unaryAllowed)
{
    const t_operatorRow* row = findOperator(token);
    if (row == nullptr) return -1;
    // The table search finds the binary row of a sign first, so the unary code has to be chosen
    // here from what the caller knows about the position.
    if (unaryAllowed && token == "-") return kUnaryMinus;
    if (unaryAllowed && token == "+") return kUnaryPlus;
    return row->code;
}

ParserExpressions::~ParserExpressions() = default;

// Operands go straight to the output, while operators wait on the stack until one that binds no
// tighter, a closing parenthesis or the end releases them. On failure the postfix argument is left
// unchanged and nothing is cached.
bool ParserExpressions::parse(const std::string& expression, std::string& postfix,
                              std::string& message)
{
    // A cached text is returned without checking its names again, so a variable that has since
    // become unknown is noticed only by evaluate.
    const auto cached = expressionCache.find(expression);
    if (cached != expressionCache.end()) {
        postfix = cached->second;
        return true;
    }
    std::string out;
    std::vector<std::string> stack;
    bool operandExpected = true;  // a sign here is unary; parentheses leave it as it is
    std::string token;
    const std::string_view text(expression);
    std::size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (isSeparator(c)) {
            ++position;
            continue;
        }
        if (c == '(') {
            stack.emplace_back("(");
            ++position;
            continue;
        }
        if (c == ')') {
            ++position;
            for (;;) {
                // The stack ran out before a "(" was met, so this ")" has no partner.
                if (stack.empty()) {
                    message = unbalancedMessage();
                    return false;
                }
                std::string top = std::move(stack.back());
                stack.pop_back();
                if (top == "(") break;
                out += ' ';
                out += top;
            }
            // A function applies to the group that follows it: sin(x) ** 2 is (sin x) ** 2.
            if (!stack.empty() && isFunction(stack.back())) {
                out += ' ';
                out += stack.back();
                stack.pop_back();
            }
            continue;
        }
        const int length = nextToken(text.substr(position), token);
        if (length == 0) {
            // The message counts positions from 1, the index from 0.
            message = noTokenMessage(expression, position + 1);
            return false;
        }
        position += static_cast<std::size_t>(length);
        const int code = operatorCode(token, operandExpected);
        if (code < 0) {
            // Only whether the name is accepted matters here; its value is fetched afresh at each
            // evaluation. Numbers are not checked until then.
            if (isAsciiLetter(token[0]) && lookupData != nullptr && lookupFunction != nullptr) {
                double ignored = 0.0;
                if (!lookupFunction(lookupData, token, &ignored)) {
                    message = refusedNameMessage(expression, token);
                    return false;
                }
            }
            out += ' ';
            out += token;
            operandExpected = false;
            continue;
        }
        // The postfix text has no context to show whether a sign was unary, so unary signs are
        // stored under names of their own. A plain "-" there always means subtraction.
        if (code == kUnaryMinus) token = "&";
        if (code == kUnaryPlus) token = "#";
        // A sign or function standing where an operand is expected waits for that operand, and so
        // does everything on the stack: nothing is complete yet. So "2 - - - 3" is -1,
        // "1 + sin cos 0" is 1 + sin(cos(0)) and "2 ** - 1" is 0.5.
        const bool prefix = operandExpected && rowOfCode(code).arity == 1;
        if (!prefix) {
            const int precedence = rowOfCode(code).precedence;
            // The ">=" makes equal operators group to the left: "8 - 3 - 2" becomes "8 3 - 2 -",
            // which is 3, where ">" would give 7. A function (30) stays below "**" (40), so "sin 2
            // ** 2" is the sine of 4, unlike "sin(2) ** 2".
            while (!stack.empty() && stack.back() != "(" && stackPrecedence(stack.back()) >= precedence) {
                out += ' ';
                out += stack.back();
                stack.pop_back();
            }
        }
        stack.push_back(token);
        // This holds after functions as well, so the "-" in "sin - 1" is read as a unary sign.
        operandExpected = true;
    }
    while (!stack.empty()) {
        // A "(" still on the stack at the end was never closed.
        if (stack.back() == "(") {
            message = unbalancedMessage();
            return false;
        }
        out += ' ';
        out += stack.back();
        stack.pop_back();
    }
    // The result is read back from the map because the local text has been moved into it.
    postfix = expressionCache.emplace(expression, std::move(out)).first->second;
    return true;
}

// Operands are pushed and each operator replaces its one or two operands with the result: "2 3 4 *
// +" goes from 2, 3, 4 to 2, 12 and then 14.
bool ParserExpressions::evaluate(const std::string& expression, double& value,
                                 std::string& message)
{
    // Set before anything can fail, so the early returns need not do it; the computed value is
    // stored only at the very end.
    value = kFailureValue;
    // Only a text of length zero counts as empty. A text of blanks parses to an empty postfix
    // text, leaves no value on the stack and fails as badly formed.
    if (expression.empty()) {
        value = 0.0;
        return true;
    }
    // Map entries stay where they are when others are added (a look-up may evaluate too).
    const std::string* postfix = nullptr;
    std::string parsed;
    const auto cached = expressionCache.find(expression);
    if (cached != expressionCache.end()) {
        postfix = &cached->second;
    } else {
        if (!parse(expression, parsed, message)) return false;
        postfix = &parsed;
    }

    std::vector<double> stack;
    std::string token;
    const std::string_view text(*postfix);
    std::size_t position = 0;
    while (position < text.size()) {
        const char c = text[position];
        if (isSeparator(c)) {
            ++position;
            continue;
        }
        // The blank before each token matters here: "2 * (3 * 4)" gives "2 3 4 * *", and without
        // the blank the last two signs would be read as "**".
        const int length = nextToken(text.substr(position), token);
        if (length == 0) {  // only a postfix text not made by parse gets here
            message = cannotEvaluate(expression);
            return false;
        }
        position += static_cast<std::size_t>(length);

        // Operators are tried before variables, so a variable named like a function, such as
        // "exp", is never looked up.
        if (const t_operatorRow* row = findOperator(token)) {
            if (stack.empty()) {
                message = cannotEvaluate(expression) + ". Probably is bad formed";
                return false;
            }
            // The right operand was pushed last and so comes off first; swapping the two pops
            // would reverse "-", "/", "%" and "**".
            const double b = stack.back();
            stack.pop_back();
            double a = 0.0;
            if (rowOfCode(row->code).arity == 2) {
                // "2 *" passes parse and fails here, since the only value has already been taken
                // as the right operand.
                if (stack.empty()) {
                    message = cannotEvaluate(expression) + ".";
                    return false;
                }
                a = stack.back();
                stack.pop_back();
            }
            double result = 0.0;
            switch (applyOperator(row->code, a, b, result)) {
            case t_applied::value: break;
            case t_applied::remainderByZero:
                message = cannotEvaluate(expression) + ". The right operand of % truncates to 0";
                return false;
            case t_applied::remainderOutOfRange:
                message = cannotEvaluate(expression) +
                          ". An operand of % lies outside the 32-bit integer range";
                return false;
            case t_applied::noRule:
                message = cannotEvaluate(expression) + ". Detected a wrong operator";
                return false;
            }
            stack.push_back(result);
        } else if (isAsciiLetter(token[0])) {
            double variable = 0.0;
            // A null context is acceptable here as long as a function is installed, whereas parse
            // skips its name check unless both are set. The working stack is local, so a look-up
            // may itself call evaluate.
            if (lookupFunction == nullptr || !lookupFunction(lookupData, token, &variable)) {
                message = cannotEvaluate(expression) + ". Variable " + token +
                          " either is not found or it has a wrong type";
                return false;
            }
            stack.push_back(variable);
        } else {
            double number = 0.0;
            // Every operand that does not start with an ASCII letter is read as a number,
            // including one that starts with "_" or a quote.
            if (!parseReal(token.c_str(), number, false)) {
                message = cannotEvaluate(expression);
                return false;
            }
            stack.push_back(number);
        }
    }
    // Operands with no operator between them, as in "2 3", get through parse and leave two values
    // here.
    if (stack.size() != 1) {
        value = kFailureValue;
        message = badFormedMessage(expression);
        return false;
    }
    value = stack.back();
    return true;
}

}  // namespace GFUN
