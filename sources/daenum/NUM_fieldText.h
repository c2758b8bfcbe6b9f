#pragma once
// Fixed-width number fields of the message lines that the numerical routines write, laid out
// as the formatted-output run time lays out its edit descriptors:
// - integerField(v, w) is Iw: the integer right-justified in w columns;
// - scientificField(v, w, d, letter) is 1PEw.d (letter 'E') or 1PDw.d (letter 'D'): one digit,
//   the point, d digits and an exponent of the letter, its sign and two digits, right-justified
//   in w columns; an exponent of three digits is written without the letter ("1.00-100");
//   NaN and the infinities are written "NaN", "Infinity", "-Infinity".
// A value wider than its field is written in full (the field grows) instead of as asterisks.
#include <string>

std::string integerField(long long value, int width);
std::string scientificField(double value, int width, int digits, char exponentLetter);

// 1PD22.14, the real field of the sparse LU package's lines.
inline std::string realField22(double value) { return scientificField(value, 22, 14, 'D'); }
