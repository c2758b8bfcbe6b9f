#include "deck/INTEG_deckOutputText.h"

#include "deck/INTEG_deckFinalTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "core/TKI_stringUtils.h"

namespace {

void appendField(std::string& out, const std::string& text, std::size_t width)
{
    out += text;
    if (text.size() < width) out.append(width - text.size(), ' ');
}

void appendNumber(std::string& out, double value, std::size_t width)
{
    const double magnitude = std::fabs(value);
    const std::chars_format format = magnitude < 0.01 || magnitude >= 1.0e6 ? std::chars_format::scientific
                                                                            : std::chars_format::fixed;
    char buffer[400];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, 5);
    const std::size_t length = static_cast<std::size_t>(r.ptr - buffer);
    out.append(buffer, length);
    if (length < width) out.append(width - length, ' ');
}

void appendValueField(std::string& out, const INTEG_deckOutputValue& v, std::size_t width, bool blank)
{
    if (blank) {
        out.append(width, ' ');
    } else if (v.numeric) {
        appendNumber(out, v.value, width);
    } else {
        const std::size_t start = out.size();
        // The file's quoting: an inner quote doubled.
        out += '"';
        out += replaceAllSubstrings(v.text, "\"", "\"\"");
        out += '"';
        const std::size_t length = out.size() - start;
        if (length < width) out.append(width - length, ' ');
    }
}

// The list rule of appendDeckOutputList: caption and a line end, then the cells appendCell(i)
// writes (it answers false for a cell it leaves out), a line end after every third one written
// and one after the list.
template <typename AppendCell>
void appendList(std::string& out, const char* caption, std::size_t count, AppendCell appendCell)
{
    out += caption;
    out += '\n';
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (appendCell(i) && ++written % 3 == 0) out += '\n';
    out += '\n';
}

// One list of a case block: the readable variables, each its padded name and its value field.
void appendVariableList(std::string& out, const char* caption, const char* kind,
                        const std::vector<std::string>& names, const std::vector<INTEG_deckOutputValue>& values,
                        std::size_t valueWidth, bool blank, std::ostream& errors)
{
    appendList(out, caption, std::min(values.size(), names.size()), [&](std::size_t i) {
        const INTEG_deckOutputValue& v = values[i];
        if (!v.readable) {
            reportDeckVariableRestricted(errors, kind, v.name);
            return false;
        }
        out += names[i];
        appendValueField(out, v, valueWidth, blank);
        return true;
    });
}

std::vector<std::string> namesOf(const std::vector<INTEG_deckOutputValue>& values)
{
    std::vector<std::string> names;
    names.reserve(values.size());
    for (const INTEG_deckOutputValue& v : values) names.push_back(v.name);
    return names;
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
    appendList(out, caption, cells.size(), [&](std::size_t i) {
        appendField(out, cells[i].first, nameWidth);
        appendField(out, cells[i].second, valueWidth);
        return true;
    });
}

std::string deckOutputField(const std::string& text, std::size_t width)
{
    std::string out;
    appendField(out, text, width);
    return out;
}

std::string deckOutputNumber(double value, std::size_t width)
{
    std::string out;
    appendNumber(out, value, width);
    return out;
}

std::string deckOutputValueField(const INTEG_deckOutputValue& v, std::size_t width, bool blank)
{
    std::string out;
    appendValueField(out, v, width, blank);
    return out;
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
    appendDeckCaseBlock(out, makeDeckCaseLayout(mode, nameWidth, valueWidth, namesOf(inputs), namesOf(outputs)),
                        labels, inputs, outputs, errors);
    return out;
}

INTEG_deckCaseLayout makeDeckCaseLayout(int mode, std::size_t nameWidth, std::size_t valueWidth,
                                        const std::vector<std::string>& inputNames,
                                        const std::vector<std::string>& outputNames)
{
    INTEG_deckCaseLayout layout;
    layout.mode = mode;
    layout.valueWidth = valueWidth;
    layout.deckCase = deckOutputField("DeckCase", nameWidth);
    layout.caseCaption = deckOutputField("Case", nameWidth);
    layout.calc = deckOutputField("Calc", nameWidth);
    layout.status = deckOutputField("Status", nameWidth);
    layout.ruv = deckOutputField("RUV", nameWidth);
    for (const std::string& name : inputNames) layout.inputs.push_back(deckOutputField(name, nameWidth));
    for (const std::string& name : outputNames) layout.outputs.push_back(deckOutputField(name, nameWidth));
    return layout;
}

void appendDeckCaseBlock(std::string& out, const INTEG_deckCaseLayout& layout, const INTEG_deckCaseLabels& labels,
                         const std::vector<INTEG_deckOutputValue>& inputs,
                         const std::vector<INTEG_deckOutputValue>& outputs, std::ostream& errors)
{
    const std::size_t width = layout.valueWidth;
    out += layout.deckCase;
    appendField(out, labels.metacase, width);
    out += layout.caseCaption;
    appendField(out, labels.caseLabel, width);
    out += '\n';
    out += layout.calc;
    appendField(out, labels.calc, width);
    out += '\n';
    out += layout.status;
    appendField(out, labels.status, width);
    if (deckOutputWritesRuv(layout.mode)) {
        out += layout.ruv;
        appendField(out, labels.ruv, width);
    }
    out += '\n';
    if (deckOutputWritesVariables(layout.mode)) {
        appendVariableList(out, "INPUT:", "input", layout.inputs, inputs, width, labels.blankValues, errors);
        appendVariableList(out, "OUTPUT:", "output", layout.outputs, outputs, width, labels.blankValues, errors);
    }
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
