#include "deck/INTEG_deckOutputText.h"

#include "deck/INTEG_deckFinalTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

namespace {

void appendField(std::string& out, const std::string& text, std::size_t width)
{
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// One list of a case block: the readable variables with their value fields.
void appendVariableList(std::string& out, const char* caption, const char* kind,
                        const std::vector<INTEG_deckOutputValue>& values, std::size_t nameWidth,
                        std::size_t valueWidth, bool blank, std::ostream& errors)
{
    std::vector<std::pair<std::string, std::string>> cells;
    for (const INTEG_deckOutputValue& v : values) {
        if (v.readable)
            cells.emplace_back(v.name, deckOutputValueField(v, valueWidth, blank));
        else
            reportDeckVariableRestricted(errors, kind, v.name);
    }
    appendDeckOutputList(out, caption, cells, nameWidth, valueWidth);
}

}  // namespace

void reportDeckVariableRestricted(std::ostream& errors, const char* kind, const std::string& name)
{
    errors << "Deck: " << kind << ": " << name << " does not exist or it is restricted." << std::endl;
}

void appendDeckOutputList(std::string& out, const char* caption,
                          const std::vector<std::pair<std::string, std::string>>& cells, std::size_t nameWidth,
                          std::size_t valueWidth)
{
    out += caption;
    out += '\n';
    std::size_t written = 0;
    for (const auto& cell : cells) {
        appendField(out, cell.first, nameWidth);
        appendField(out, cell.second, valueWidth);
        if (++written % 3 == 0) out += '\n';
    }
    out += '\n';
}

std::string deckOutputField(const std::string& text, std::size_t width)
{
    std::string out;
    appendField(out, text, width);
    return out;
}

std::string deckOutputNumber(double value, std::size_t width)
{
    const double magnitude = std::fabs(value);
    const std::chars_format format = magnitude < 0.01 || magnitude >= 1.0e6 ? std::chars_format::scientific
                                                                            : std::chars_format::fixed;
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, 5);
    return deckOutputField(std::string(buffer, r.ptr), width);
}

std::string deckOutputValueField(const INTEG_deckOutputValue& v, std::size_t width, bool blank)
{
    if (blank) return std::string(width, ' ');
    if (v.numeric) return deckOutputNumber(v.value, width);
    return deckOutputField("\"" + v.text + "\"", width);
}

std::string deckOutputUnitsCell(const INTEG_deckOutputValue& v)
{
    if (!v.numeric || v.units.empty()) return "(-)";
    return "(" + v.units + ")";
}

std::string composeDeckCaseBlock(const INTEG_deckCaseLabels& labels, int mode, std::size_t nameWidth,
                                 std::size_t valueWidth, const std::vector<INTEG_deckOutputValue>& inputs,
                                 const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors)
{
    std::string out;
    appendField(out, "DeckCase", nameWidth);
    appendField(out, labels.metacase, valueWidth);
    appendField(out, "Case", nameWidth);
    appendField(out, labels.caseLabel, valueWidth);
    out += '\n';
    appendField(out, "Calc", nameWidth);
    appendField(out, labels.calc, valueWidth);
    out += '\n';
    appendField(out, "Status", nameWidth);
    appendField(out, labels.status, valueWidth);
    if (deckOutputWritesRuv(mode)) {
        appendField(out, "RUV", nameWidth);
        appendField(out, labels.ruv, valueWidth);
    }
    out += '\n';
    if (deckOutputWritesVariables(mode)) {
        appendVariableList(out, "INPUT:", "input", inputs, nameWidth, valueWidth, labels.blankValues, errors);
        appendVariableList(out, "OUTPUT:", "output", outputs, nameWidth, valueWidth, labels.blankValues, errors);
    }
    return out;
}

void addDeckFinalRow(INTEG_deckFinalTable& table, const INTEG_deckCaseLabels& labels, int mode,
                     const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors)
{
    std::vector<std::pair<std::string, std::string>> heads = {
        {"DeckCase", "(-)"}, {"Case", "(-)"}, {"Calc", "(-)"}, {"Status", "(-)"}};
    std::vector<std::string> entries = {labels.metacase, labels.caseLabel, labels.calc, labels.status};
    if (deckOutputWritesRuv(mode)) {
        heads.emplace_back("RUV", "(-)");
        entries.push_back(labels.ruv);
    }
    if (deckOutputWritesVariables(mode)) {
        for (const INTEG_deckOutputValue& v : outputs) {
            if (!table.ready()) heads.emplace_back(v.name, deckOutputUnitsCell(v));
            if (!v.readable) {
                reportDeckVariableRestricted(errors, "output", v.name);
                entries.emplace_back();
            } else if (labels.blankValues) {
                entries.emplace_back();
            } else {
                entries.push_back(v.numeric ? deckOutputNumber(v.value, v.name.size()) : "\"" + v.text + "\"");
            }
        }
    }
    // The columns were fixed by the first row; a row never adds or drops one.
    table.setColumns(heads);
    table.addRow(entries);
}
