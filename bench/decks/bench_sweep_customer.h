#pragma once
// The customer file of the square-root deck's sweep benchmarks: one parametric case that sweeps
// XIN over `trials` values from 1 to `final` ("By Final Value" cuts the range into trials - 1
// intervals), with the output variables listed in `variables` (written in mode "vars") at the
// frequency "case" or "final".
#include <string>
#include <vector>

inline std::string sweepCustomerFile(const std::string& description, const std::string& frequency,
                                     const std::vector<std::string>& variables, long final, long trials)
{
    std::string listed;
    for (const std::string& id : variables) listed += "    <variable id=\"" + id + "\"/>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<DeckCustomerInput version=\"1.2.0\" id=\"SWEEP\" description=\"" +
           description + "\">\n  <outputs mode=\"vars\" frecuency=\"" + frequency + "\" title=\"sweep\">\n" + listed +
           "  </outputs>\n"
           "  <CaseParametric id=\"SWEEP\" description=\"\" execute=\"true\" initialise=\"true\" reset=\"false\">\n"
           "    <inputs/>\n    <parameters>\n"
           "      <parameter id=\"XIN\" mode=\"INTERVAL\" submode=\"By Final Value\"><feature id=\"initial\" value=\"1\"/>"
           "<feature id=\"final\" value=\"" +
           std::to_string(final) + "\"/><feature id=\"step\" value=\"" + std::to_string(trials - 1) +
           "\"/></parameter>\n"
           "    </parameters>\n  </CaseParametric>\n"
           "</DeckCustomerInput>\n";
}
