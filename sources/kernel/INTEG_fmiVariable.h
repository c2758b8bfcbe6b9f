#pragma once
// What the description of a deck built as an FMU declares of one of its FMI-visible variables:
// its FMI type, causality, variability and initial. The deck's generated code gives the model a
// table of them (INTEG_simula::fmiVariables), entry k for value reference k + 1, so that the FMI
// instance checks the importer's reads and writes against the same declarations the importer
// read. The table and its names belong to generated code and are never freed.
#include <cstdint>

enum class t_fmiType : std::uint8_t { real, integer, boolean, string };
enum class t_fmiCausality : std::uint8_t { parameter, input, output, local };
enum class t_fmiVariability : std::uint8_t { constant, fixed, tunable, discrete, continuous };
// none: the variable has no initial attribute (an input).
enum class t_fmiInitial : std::uint8_t { none, exact, approx, calculated };

struct t_fmiVariable {
    const char* name;
    t_fmiType type;
    t_fmiCausality causality;
    t_fmiVariability variability;
    t_fmiInitial initial;
};
