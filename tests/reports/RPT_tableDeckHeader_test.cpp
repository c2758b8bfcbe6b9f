// The header block of the deck output file for every output mode and both frequencies.
#include <gtest/gtest.h>

#include <string>

#include "reports/RPT_tableDeckHeader.h"

namespace {

// A text longer than the width is returned whole. The comparison also protects the unsigned
// subtraction, which would wrap to a huge count.
std::string pad(const std::string& s, std::size_t w) { return s + std::string(s.size() < w ? w - s.size() : 0, ' '); }

RPT_tableDeckHeader header(int mode, int frequency)
{
    RPT_tableDeckHeader h;
    h.title = "TJ1 demo";
    h.date = "2026:12:27";
    h.time = "04:05:06";
    h.mode = mode;
    h.frequency = frequency;
    // The widths match those in cell(), so each name and its units together take 10 + 15 = 25
    // characters.
    h.nameWidth = 10;
    h.unitsWidth = 15;
    h.inputs = {{"ALT", "(m)"}, {"MN", "(-)"}, {"WFCMD", "(kg/s)"}};
    h.outputs = {{"FN", "(kN)"}, {"N", "(rpm)"}, {"T4", "(K)"}, {"ENGSTATE", "(-)"}};
    return h;
}

// These three lines open the header in every mode, and for frequency 1 they are all of it.
const std::string lead = "-- DECK OUTPUT FILE\n-- TITLE: TJ1 demo\n-- DATE and TIME : 2026:12:27 04:05:06\n";

std::string cell(const std::string& name, const std::string& units) { return pad(name, 10) + pad(units, 15); }

TEST(DeckOutputHeader, ByModeAndFrequency)
{
    const std::string labels = cell("DeckCase", "(-)") + cell("Case", "(-)") + cell("Calc", "(-)") + "\n";
    // Exactly three inputs: one line of three and an empty line; four outputs: three and one.
    const std::string variables = "INPUT:\n" + cell("ALT", "(m)") + cell("MN", "(-)") + cell("WFCMD", "(kg/s)") +
                                  "\n\nOUTPUT:\n" + cell("FN", "(kN)") + cell("N", "(rpm)") + cell("T4", "(K)") +
                                  "\n" + cell("ENGSTATE", "(-)") + "\n";
    const std::string status = cell("Status", "(-)");
    const std::string ruv = cell("RUV", "(-)");
    // The modes differ in two things. Mode 0 adds the variables, mode 1 the RUV label, mode 2 both
    // and mode 3 neither; Status is present in all four. With frequency 1 the mode makes no
    // difference.
    const struct {
        int mode;
        int frequency;
        std::string text;
    } cases[] = {
        {0, 0, lead + labels + status + "\n" + variables},
        {1, 0, lead + labels + status + ruv + "\n"},
        {2, 0, lead + labels + status + ruv + "\n" + variables},
        {3, 0, lead + labels + status + "\n"},
        {0, 1, lead},
        {2, 1, lead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.frequency));
        EXPECT_EQ(header(c.mode, c.frequency).text(), c.text);
    }
}

TEST(DeckOutputHeader, NoVariablesAndLongNames)
{
    RPT_tableDeckHeader h = header(0, 0);
    // With no inputs the INPUT heading stays, followed directly by the empty line.
    h.inputs.clear();
    h.outputs = {{"A_NAME_LONGER_THAN_ITS_FIELD", "(-)"}};
    h.title.clear();
    const std::string text = h.text();
    // The first line is 19 characters long with its line break at index 19, so a search from 20
    // finds the end of the TITLE line and the substring covers exactly two lines.
    EXPECT_EQ(text.substr(0, text.find('\n', 20) + 1), "-- DECK OUTPUT FILE\n-- TITLE: \n");
    // The name has 28 characters in a field of 10. It is not cut, and the units follow it with no
    // space between.
    EXPECT_NE(text.find("INPUT:\n\nOUTPUT:\nA_NAME_LONGER_THAN_ITS_FIELD" + pad("(-)", 15) + "\n"), std::string::npos);
}

}  // namespace
