// What the batch deck shows before it runs, and the processor time it reports.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "deck/INTEG_deckBanner.h"
#include "deck/INTEG_deckClock.h"

namespace {

// getline strips the line ends, and a final one adds no empty line: two lines that both end in a
// line end give two elements. The banner test therefore checks the closing line end on the text
// itself.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DeckBanner, SixLinesBetweenRules)
{
    std::ostringstream out;
    writeDeckBanner(out);
    const std::string text = out.str();
    ASSERT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string(71, '*'));
    EXPECT_EQ(lines[1], "Quorvane Deck 7.0.8");
    EXPECT_EQ(lines[2], "Generated with Quorvane Simulation Software (www.quorvane.example)");
    EXPECT_NE(lines[3].find("Brenholt Ingenieria S.A. (www.brenholt.example)"), std::string::npos);
    EXPECT_NE(lines[4].find("rights"), std::string::npos);
    EXPECT_EQ(lines[5], lines[0]);
}

TEST(DeckBanner, HelpNamesTheProgram)
{
    std::ostringstream out;
    printDeckHelp(out, "decklaunch_tj1");
    EXPECT_EQ(out.str(),
              "Syntax:\n"
              "decklaunch_tj1 [OPTION]\n"
              "Where OPTION can be one of the following:\n"
              "-h Show (this) help\n"
              "-s Run silently, so no messages are shown\n"
              "\n");
}

TEST(DeckClock, ProcessorSecondsNeverShowZero)
{
    const std::int64_t now = deckProcessorClock();
    // The start lies 1000 seconds ahead, so the difference is negative and the least value, 0.001,
    // comes back.
    EXPECT_EQ(deckProcessorSecondsSince(now + 1000000), 0.001);  // a clock that went back
    // The clock counts milliseconds, so 5000 back is 5 seconds. The upper bound leaves one second
    // for processor time used between the two readings.
    const double a = deckProcessorSecondsSince(now - 5000);
    EXPECT_GE(a, 5.0);
    EXPECT_LT(a, 6.0);
}

}  // namespace
