#pragma once
// Numeric expressions given as text: + - * / % ** with unary signs, parentheses, the one-argument
// functions log log10 sin cos tan asin acos atan sinh cosh tanh sqrt exp abs floor ceil
// (radians; no parentheses needed: "sin 0"), numbers and variable names.
//
// The rules a caller must know:
// - Binary operators all associate to the left, "**" included (2 ** 3 ** 2 is 64). A unary sign
//   binds tighter than * / % but looser than "**" and the functions (- 2 ** 2 is -4), except
//   directly after "**", where it binds tightest (2 ** - 1 is 0.5).
// - "%" truncates both operands to 32-bit integers and keeps the sign of the left one
//   (- 7 % 3 is -1); an operand outside the int range or a right operand that truncates to 0
//   makes the evaluation fail.
// - An exponent sign belongs to a number only with a digit or '.' two places before it:
//   1.0e-3 and 10e-3 are numbers, 1e-3 is not. "^" is not an operator.
// - A token that starts with an ASCII letter and is no function is a variable, looked up through
//   the installed look-up (names may hold '.', '_', "'" and an index list such as x[1,2]).
// - Each text is parsed once into postfix form and cached; only successful parses are cached.
// - Every failure returns false, sets the value to -9999.0 and replaces the message; the empty
//   text evaluates to 0.0. Results outside a function's domain are the floating-point ones (NaN,
//   infinities), not failures.
#include <map>
#include <string>
#include <string_view>

namespace GFUN {

// The variable look-up: the installed context, the name as written, and where to put its value.
// True when the name denotes a variable and its value was written. The equation solver installs
// its own static member with itself as the context.
using t_variableLookup = bool (*)(void* context, const std::string& name, double* value);

class ParserExpressions {
public:
    ParserExpressions() = default;
    // A copy would keep the look-up bound to the original owner.
    ParserExpressions(const ParserExpressions&) = delete;
    ParserExpressions& operator=(const ParserExpressions&) = delete;
    virtual ~ParserExpressions();

    // The value of the expression. On failure the value is -9999.0 and the message holds why;
    // the message is left alone on success.
    bool evaluate(const std::string& expression, double& value, std::string& message);

    // The postfix text of the expression (each token preceded by a blank), cached under the
    // expression. Names are checked through the look-up when both lookupData and lookupFunction
    // are set.
    bool parse(const std::string& expression, std::string& postfix, std::string& message);

    void* lookupData = nullptr;
    t_variableLookup lookupFunction = nullptr;
    // Expression text -> postfix text; it only grows.
    std::map<std::string, std::string> expressionCache;
};

// The token at the start of the text and its length (0 when no token starts there).
int nextToken(std::string_view text, std::string& token);

// The operator or function code of the token, or -1. With unaryAllowed, "-" and "+" give the
// codes of the unary signs.
int operatorCode(const std::string& token, bool unaryAllowed);

}  // namespace GFUN
