#pragma once
// Forms of model variable names: dotted component paths ending in the variable's own name,
// index lists in square brackets (comp[2].x[1,4]) and derivatives marked by quotes after the
// name (x', x[2]'').
#include <string>

// The look-up form of a name: leading zeros of the indices in bracket lists are removed
// (a[007] -> a[7], m[01,002] -> m[1,2], x[0] -> x[]). With wholeName false only the component
// path before the last '.' is changed, never the last component; a derivative written with a
// closing dot (x'.) counts as part of the last component.
std::string canonicalVarName(const std::string& name, bool wholeName);

// For a derivative of an indexed name, one '_' per quote in front of the last '[':
// x[2]' -> x_[2]', v[1,3]'' -> v__[1,3]''. Other names are returned unchanged.
std::string insertDerivativeUnderscores(const std::string& name);

// The text after the first '.'; the whole name when it has none.
std::string dropFirstNameComponent(const std::string& name);

// Splits off an index or derivative suffix: comp.v[2] -> comp.v + [2], x' -> x + ',
// y_ -> y + _, z -> z + "". False only for an empty name.
bool splitNameSuffix(const std::string& name, std::string& base, std::string& suffix);

// The alias of a variable: the alias text as it stands when the name has no suffix, else the
// alias's base followed by the name's suffix (alias P of the array x: x[3] -> P[3]).
std::string composeAliasName(const std::string& name, const std::string& alias);

// As many '0' characters as b has more decimal digits than a (numbers above 99999999 count as
// having none), followed by text when it is given.
std::string zeroPadPrefix(int a, int b, const char* text);

// Every "__" becomes ".", from left to right (a__b__c -> a.b.c, a___b -> a._b); false, and the
// name unchanged, when it holds none.
bool replaceDoubleUnderscoreWithDot(std::string& name);

// The inverse of insertDerivativeUnderscores for a derivative of an indexed name: when the name
// ends in k quotes and its last '[' follows a '_', the k characters before that '[' are removed
// (x__[2]'' -> x[2]''); at most as many as stand before it. Other names come back unchanged.
std::string removeDerivativeUnderscores(const std::string& name);

// The name of the variable behind a derivative or component reference: with stripDot a final
// '.' is removed (x'. -> x'); else a final '_' after ']' is removed (a[1]_ -> a[1]); else the
// first "__" before the last character, unless it starts the name, becomes '.'
// (body__part__x -> body.part__x). Any other name comes back unchanged.
std::string derivativeBaseName(const std::string& name, bool stripDot);

// True when the name ends in '.', the mark of a derivative written with a closing dot (x'.).
bool endsWithDot(const std::string& name);
