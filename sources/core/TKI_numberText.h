#pragma once
// Number texts and small tests on doubles. Every number the runtime writes goes through
// formatReal, formatRealShortest or formatInt and every number it reads through parseInt or
// parseReal. Files that must read back to the very values they were written from (saved tables
// and maps, states and variable files) use formatRealShortest; reports and logs keep the tidy
// formatReal form; writers that promise 17 significant digits use formatReal17Exact. The conversions never depend on the process locale: '.' is always the
// decimal point.
#include <string>

// Converts a base-10 integer the way strtol does (leading white space skipped, optional sign).
// A null or empty text gives false and leaves value untouched; otherwise the converted value
// (clamped to the int range) is stored and the result is true only when the whole text was used
// and the number fits into an int.
bool parseInt(const char* text, int& value);

// Converts a real the way strtod does in the "C" locale; also reads the forms "1.#INF",
// "-1.#INF", "1.#QNAN", "1.#SNAN", "-1.#IND" (trailing zeros and an exponent allowed).
// A null or empty text gives false and leaves value untouched; otherwise the converted value is
// stored and the result is true only when the whole text was used. When the conversion stopped
// at a '.', the decimal-separator message is printed to standard output unless
// showSeparatorMessage is false (for readers that must stay quiet).
bool parseReal(const char* text, double& value, bool showSeparatorMessage = true);

// Reads "major.minor" or "major.minor.patch" made of decimal digits only. The three outs are
// set to 0 first; numbers read before a failure stay stored.
bool parseVersionNumbers(const std::string& text, int& major, int& minor, int& patch);

// The decimal text of the value, as "%d" writes it.
std::string formatInt(int value);

// The value in printf's general notation with the given number of significant digits (1..17,
// anything else means 17). A zeroThreshold above -1 that is greater than the magnitude of the
// value gives "+0". With fixNoise, a text with a '.' and at least 13 characters before its
// exponent whose second- and third-last mantissa digits are "00" or "99" is written again with
// 15 digits (binary noise removed). Finite values above 2^29 whose text is a plain integer get
// a trailing '.'. NaN and infinities give "nan", "-nan", "inf" and "-inf".
std::string formatReal(double value, int digits = 17, double zeroThreshold = -1.0,
                       bool fixNoise = true);

// formatReal's 17-digit text with digit noise removed only where the shorter text still reads back
// (parseReal, strtod) to the very same double: "0.1" for 0.1, but "0.30000000000000004" for
// 0.1 + 0.2, which the 15-digit rewrite would turn into "0.3". NaN and infinities as formatReal.
std::string formatReal17Exact(double value);

// The shortest text that reads back (parseReal, strtod) to the same double: std::to_chars's
// shortest form ("0.1", "0.30000000000000004", "1e-04", "5e-324", "-0"), with formatReal's
// integral mark: a finite value above 2^29 whose text is a plain integer gets a trailing '.'.
// NaN and infinities give "nan", "-nan", "inf" and "-inf".
std::string formatRealShortest(double value);
// The same without the integral mark ("1073741824", "1e+21", "-0"): for formats read by outside
// parsers (JSON), where "1073741824." is no number.
std::string formatRealShortestPlain(double value);

// "TRUE" or "FALSE".
std::string formatBool(bool value);

// The 64 bits of the IEEE-754 form, most significant first, with a blank after the sign bit and
// after the 11 exponent bits (66 characters).
std::string realToBitsText(double value);

// Mode 1: sign, biased exponent and mantissa as "%X %X %llX"; any other mode: the 16 hex digits
// of the bits in four blank-separated groups of four.
std::string realToHexText(double value, int mode);

// Neither NaN nor an infinity (false for a null pointer).
bool isFiniteReal(const double* value);
// Not zero and smaller in magnitude than the smallest normal double; false for NaN and null.
bool isSubnormalReal(const double* value);
// |*value| <= tolerance, or <= DBL_EPSILON when tolerance is negative (false for null).
bool isNearZero(const double* value, double tolerance);
// |*a - *b| < tolerance, or < DBL_EPSILON when tolerance is negative (false for null).
bool isNearlyEqual(const double* a, const double* b, double tolerance);
// |a - b| >= DBL_EPSILON and a > b.
bool isDefinitelyGreater(double a, double b);
// |a - b| < DBL_EPSILON or a > b.
bool isGreaterOrNearlyEqual(double a, double b);

// The straight line through (x1, y1) and (x2, y2) at x; y2 when x is within DBL_EPSILON of x2
// or when x1 equals x2.
double interpolateLinear(double x, double x1, double x2, double y1, double y2);

// The number of decimal digits of *value (1 for anything below 10, negatives included) for
// values up to 99999999; for larger values (and a null pointer) count becomes 0 and the result
// is false.
bool decimalDigitCount(const int* value, int& count);
