#pragma once
// The number texts, the writers and the table pieces shared by the solver's calculation logs,
// its end-of-experiment summary, its calculations table and the inequality problems' logs.
//
// Every writer goes to the manager of the model's main model and does nothing without a main
// model or without a manager. A model's "calculation log flag" (the first argument of the log
// calls: text goes to the open calculation page instead of the simulation log) is that of its
// main model.
#include <string>

class INTEG_calculation_stamp;
class INTEG_topClass;

// The kinds of calculations, as the stamps and the run statistics name them.
constexpr const char* calcKindSteady = "steady";
constexpr const char* calcKindSteadyExtern = "steady-extern";
constexpr const char* calcKindSteadyInternal = "steady-internal";
constexpr const char* calcKindAlgInternal = "alg-internal";
constexpr const char* calcKindInequalityProblem = "inequality-problem";
constexpr const char* calcKindTransient = "transient";

// "NA" for exactly -1.0 (a value that was not measured); otherwise four significant digits in
// general notation, trailing zeros dropped.
std::string formatRealOrNA(double value);
// "NA" for -1; otherwise the decimal text.
std::string formatIntOrNA(int value);
// A real as a text stream writes it by default: general notation, six significant digits.
std::string formatStreamReal(double value);

// The text and a line end on the output channel when the main model is not silent, the model
// traces and the tag passes the main model's debug level.
void showSolverText(INTEG_topClass& model, const char* tag, const std::string& text);
// The HTML text, as it stands, into the calculation page or the simulation log when the main
// model logs and the tag passes its debug level.
void logSolverHtml(INTEG_topClass& model, const char* tag, const std::string& text);
// The text on the output channel and, as paragraphs, in the HTML log, by the model's own
// switches (silent, trace, log, debug level, digits).
void showAndLogSolverText(INTEG_topClass& model, const char* tag, const std::string& text);
// The main model's calculation log flag; the model's own without a main model.
bool& calculationLogFlag(INTEG_topClass& model);

// Pieces of the tables that list calculations (the results of the end-of-experiment summary
// and the calculations table of an inequality problem):
// the colour legend, closed by "</ul>" without a line end;
std::string calculationColourLegend();
// the head cells from ID to DEBUG-LEVEL;
std::string calculationResultHeads();
// a row's cells after its ID cell: status (coloured by the converged flag and the worst
// error's severity), RUV code, maximum error, run time, valid iterations, Jacobians, residues
// and the debug level ("SILENT_MODE" below 1).
std::string calculationResultCells(const INTEG_calculation_stamp& stamp);
