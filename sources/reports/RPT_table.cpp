/*
 * Writes calculations as rows of a table whose columns are laid down once by the header. The
 * constructor numbers the fields in the order stamp fields, TIME, watched variables; update walks
 * the same sequence with the same listed test for its cells. The two walks must stay in step, or
 * values end up under the wrong headings.
 */
#include "reports/RPT_table.h"

#include <cstring>

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "reports/RPT_reportStamp.h"
#include "solver/INTEG_solver.h"

namespace {

std::string typeText(MVC_symbol_info* symbol)
{
    switch (symbol->type()) {
    case REAL: return "REAL";
    case INTEGER: return "INTEGER";
    case STRING: return "STRING";
    case BOOLEAN: return "BOOLEAN";
    // An enumeration without a type name gives UNKNOWN rather than the word ENUM followed by
    // nothing.
    case ENUM: {
        const std::string type = symbol->enumTypeName();
        return type.empty() ? "UNKNOWN" : "ENUM " + type;
    }
    case FILEPATH: return "FILEPATH";
    default: return "UNKNOWN";
    }
}

}  // namespace

RPT_table::RPT_table(MVC_model* model, const char* name, const char* variableList, bool withoutAliases,
                     int digits, bool writeVersionInfo, bool inModelOrder, const char* separator, bool unitsRow,
                     bool stampColumns)
    : MVC_reportingFormats(model, name, variableList, inModelOrder, withoutAliases, digits, writeVersionInfo,
                           separator, unitsRow, stampColumns)
{
    writeTableOpen();
    // With stamp columns the six stamp fields take ids 1 to 6, TIME takes 7 and the first listed
    // variable 8; without them TIME is 1. A skipped variable uses up no id, because the increment
    // happens only in the call that writes a field.
    int id = 1;
    if (m_stampColumns) {
        for (const t_stampField& field : reportStampFields()) writeFieldName(field.name, "", id++, field.type);
    }
    writeFieldName("TIME", "", id++, "REAL");
    if (m_variables) {
        for (const auto& variable : *m_variables) {
            if (!listed(variable.first)) continue;
            writeFieldName(variable.first, variable.second->units(), id++, typeText(variable.second));
        }
    }
    if (m_unitsRow && m_format == FORMAT_HTML) {
        // The units form a second row of the table head (the head is closed once).
        m_stream << "</tr>\n<tr>";
        writeUnitsRow();
        writeHeaderEnd();
    } else {
        writeHeaderEnd();
        // For the text formats the first header end finishes the line of names and the second
        // finishes the line of units.
        if (m_unitsRow && m_format != FORMAT_XML) {
            writeUnitsRow();
            writeHeaderEnd();
        }
    }
    m_stream.flush();
    checkWritten();
}

RPT_table::~RPT_table() = default;

// The returned pointer decides, not the two flags: a variable without a property record, or a
// report without a model, counts as listed.
bool RPT_table::listed(const std::string& name)
{
    bool found = false;
    bool foundByPrefix = false;
    MVC_symbol_prop* property = model() != nullptr ? model()->findSymbolProp(name, found, foundByPrefix) : nullptr;
    return property == nullptr || property->editable();
}

void RPT_table::update(double time, INTEG_calculation_stamp* stamp)
{
    if (!isOk()) return;
    // Checked before the counter moves, so an internal calculation leaves no gap in "#Group".
    if (stamp != nullptr && stamp->kind == "steady-internal") return;
    ++m_rowCounter;
    setRowPrecision();
    beginRow(m_rowCounter, time, true);
    int id = 1;
    if (m_stampColumns) {
        const t_stampTexts texts = reportStampTexts(stamp);
        // These six cells follow the order of reportStampFields; a field added or moved there
        // needs the same change here.
        writeCell(m_rowCounter, id++);
        writeCell(texts.caseLabel, id++);
        writeCell(texts.calcLabel, id++);
        writeCell(texts.pointLabel, id++);
        writeCell(texts.status, id++);
        writeCell(texts.ruv, id++);
    }
    writeCell(time, id++);
    if (m_variables) {
        for (const auto& variable : *m_variables) {
            if (!listed(variable.first)) continue;
            MVC_symbol_info* symbol = variable.second;
            switch (symbol->type()) {
            case REAL: writeCell(symbol->valueAsReal(), id++); break;
            case STRING:
            case FILEPATH:
                writeCell("\"" + symbol->value().inStringFormat(17, true, true) + "\"", id++);
                break;
            default: writeCell(symbol->value(), id++); break;
            }
        }
    }
    endRow(true);
    m_stream.flush();
    checkWritten();
}

// Answers null for a foreign class name before any report is built; otherwise hands over a view
// made with new.
MVC_view* createTableView(const char* className, INTEG_solver* model, const char* fileName,
                          const char* variableList)
{
    if (className == nullptr || std::strcmp(className, "RPT_table") != 0) return nullptr;
    return new RPT_table(model, fileName, variableList, false, -1, true, true, nullptr, false, true);
}
