// The TJ1 deck's acceleration as a batch run in the working folder, for counting what an output
// row costs with tools that watch a whole process (bench/callgrind_tj1_rows runs it under
// valgrind's callgrind):
//   bench_tesk_tj1_rows case|final METHOD ROWS   the batch deck ("-s") on one transient case, the
//                                                fuel step from the design point with the
//                                                overspeed limiter, integrated by METHOD (an
//                                                IMETHOD name) from 0 to 3 s with an output row
//                                                every 3/ROWS s, eight variables (two of them
//                                                texts) and the RUV in each row, the deck output
//                                                file per case or as the final table (the
//                                                customer file is written into the folder).
// The exit status is the deck's: 0 when the case ran.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "deck_launcher_exports.h"

namespace {

const double kStop = 3.0;

std::string customerFile(const std::string& frequency, const std::string& method, long rows)
{
    std::string listed;
    for (const char* id : {"FN", "N", "T4", "SFC", "W2", "NOZZLE", "ENGSTATE", "NLIMHIT"})
        listed += std::string("    <variable id=\"") + id + "\"/>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<DeckCustomerInput version=\"1.2.0\" id=\"ROWS\" description=\"output rows\">\n"
           "  <outputs mode=\"vars_and_ruv\" frecuency=\"" +
           frequency + "\" title=\"rows\">\n" + listed +
           "  </outputs>\n"
           "  <CaseTransient id=\"ACCEL\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"false\">\n"
           "    <inputs>\n"
           "      <variable id=\"DWFSTEP\" value=\"0.1\"/>\n"
           "      <variable id=\"TSTEP\" value=\"0.5\"/>\n"
           "      <variable id=\"NLIM\" value=\"12300\"/>\n"
           "      <variable id=\"WFLIMCUT\" value=\"0.45\"/>\n"
           "      <variable id=\"IMETHOD\" value=\"" +
           method +
           "\"/>\n"
           "    </inputs>\n"
           "    <general>\n"
           "      <variable id=\"CINT\" value=\"" +
           std::to_string(kStop / static_cast<double>(rows)) +
           "\"/>\n"
           "      <variable id=\"TIME\" value=\"0\"/>\n"
           "      <variable id=\"TSTOP\" value=\"" +
           std::to_string(kStop) +
           "\"/>\n"
           "    </general>\n"
           "  </CaseTransient>\n"
           "</DeckCustomerInput>\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string frequency = argc == 4 ? argv[1] : "";
    const long rows = argc == 4 ? std::atol(argv[3]) : 0;
    if (rows < 1 || (frequency != "case" && frequency != "final")) {
        std::cerr << "usage: " << argv[0] << " case|final METHOD ROWS (ROWS >= 1)\n";
        return 2;
    }
    std::ofstream("config.customerdeck.xml") << customerFile(frequency, argv[2], rows);
    char program[] = "tesk_tj1";
    char option[] = "-s";
    char* deckArgv[] = {program, option, nullptr};
    return deckManagedMain(2, deckArgv, 1);
}
