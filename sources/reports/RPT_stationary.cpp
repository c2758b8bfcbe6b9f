/*
 * Writes each reported calculation as a vertical block of name, value and units lines. The
 * constructor writes the header once; each later update appends one block, taking the labels from
 * reportStampTexts and the values from the watched symbols, and leaves the layout for the chosen
 * format to the base writers. Both end by flushing and checking the stream, and update does
 * nothing once isOk is false.
 */
#include "reports/RPT_stationary.h"

#include <cstring>

#include "MVC/MVC_symbol_info.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "reports/RPT_reportStamp.h"
#include "solver/INTEG_solver.h"

namespace {

const std::string kDashedLine(57, '-');

}  // namespace

RPT_stationary::RPT_stationary(MVC_model* model, const char* name, const char* variableList,
                               bool withoutAliases, int digits, bool writeVersionInfo, bool inModelOrder,
                               bool stampColumns)
    : MVC_reportingFormats(model, name, variableList, inModelOrder, withoutAliases, digits, writeVersionInfo,
                           nullptr, false, stampColumns)
{
    writeTableOpen();
    if (m_format != FORMAT_TEXT) {
        writeFieldName("VARIABLE", "", 1, "STRING");
        writeFieldName("VALUE", "", 2, "STRING");
        writeFieldName("UNITS", "", 3, "STRING");
    }
    writeHeaderEnd();
    if (m_format == FORMAT_CSV) lineBreak();
    m_stream.flush();
    checkWritten();
}

RPT_stationary::~RPT_stationary() = default;

void RPT_stationary::update(double time, INTEG_calculation_stamp* stamp)
{
    if (!isOk()) return;
    // Leaving before the counter moves keeps the block numbers consecutive: an internal
    // calculation between two reported ones leaves them numbered 1 and 2.
    if (stamp != nullptr && stamp->kind == "steady-internal") return;
    ++m_rowCounter;
    setRowPrecision();
    if (m_format == FORMAT_XML)
        m_stream << "<timeStamp group=\"" << m_rowCounter << "\" time = \"" << time << "\">\n";
    // The dashed line is passed as a name with empty value and units, so it takes the same path as
    // an ordinary line in every format.
    writeVariable(kDashedLine, std::string(), std::string());
    if (m_stampColumns) {
        const t_stampTexts texts = reportStampTexts(stamp);
        writeVariable("#Group", m_rowCounter, "");
        writeVariable("#Case", texts.caseLabel, "");
        writeVariable("#Calc", texts.calcLabel, "");
        writeVariable("#Point", texts.pointLabel, "");
        writeVariable("#Status", texts.status, "");
        writeVariable("RUV", texts.ruv, "");
    }
    writeVariable("TIME", time, "");
    if (m_variables) {
        for (const auto& variable : *m_variables) {
            MVC_symbol_info* symbol = variable.second;
            std::string units = symbol->units();
            if (units.empty()) units = "-";
            switch (symbol->type()) {
            case REAL: writeVariable(variable.first, symbol->valueAsReal(), units); break;
            case STRING:
            case FILEPATH:
                writeVariable(variable.first, "\"" + symbol->value().inStringFormat(17, true, true) + "\"", units);
                break;
            default: writeVariable(variable.first, symbol->value(), units); break;
            }
        }
    }
    if (m_format == FORMAT_XML) m_stream << "</timeStamp>\n";
    m_rowStart = true;
    m_stream.flush();
    checkWritten();
}

// The class name is compared before anything is built, so a name that does not match creates no
// report. The view comes from new as a raw pointer, and this function keeps no reference to it.
MVC_view* createStationaryView(const char* className, INTEG_solver* model, const char* fileName,
                               const char* variableList)
{
    if (className == nullptr || std::strcmp(className, "RPT_stationary") != 0) return nullptr;
    return new RPT_stationary(model, fileName, variableList, false, -1, true, true, true);
}
