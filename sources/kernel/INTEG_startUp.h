#pragma once
// Start-up of a stand-alone experiment: the process arguments turned into UTF-8 for the model
// and released again; the main loop of a stand-alone run; the start-up of a model for a deck or
// a host; the built-in plot views.
#include <string>

#include "core/ZELINT_export.h"

class INTEG_simula;

// result := `count` new null-terminated UTF-8 copies of the wide (UTF-32) arguments; release them
// with releaseUtf8argv. A count of 0 gives true with result null; a negative count, a null array,
// a null or invalid argument (a code point that is no Unicode scalar value) or an allocation
// failure give false with result null and nothing left allocated.
ZELINT_API bool createUtf8argv(int count, wchar_t** values, char**& result);
// The same for arguments that are UTF-8 already (Linux argv): each is checked and copied;
// release them with releaseUtf8argv.
bool copyUtf8argv(int count, char** values, char**& result);
// Frees each of the `count` strings and the array, and sets strings to null; nothing for null.
ZELINT_API void releaseUtf8argv(int count, char**& strings);

// Prepares a model for a deck or a host: main model (a model without one becomes its own, with its
// deck flag set when a deck is given, the user configuration and active workspace loaded),
// optionally the programme flags cleared, destination and log of a main model, the solver, the
// experiment variables and symbols, then, with a deck (or for a main model), the deck attached
// to the solver and the model layer's deck start-up. False when the solver cannot be made
// ("Unknown error initializing." or the exception's text on standard output), when the model has
// no symbols, or when the deck start-up fails. The fourth argument is not used; deck is the
// INTEG_deck to attach, or null. May be called again on a started model.
ZELINT_API bool initSimula(INTEG_simula* model, const char* destinationPath, bool clearProgrammeFlags,
                           bool unused, void* deck);

// Runs the model as a stand-alone experiment. The command line (argv[0], the program, is
// skipped; options match exactly):
//   /E <code>            the expected error code (strtol; no number gives 0)
//   /EXP <x>, /INDIR <x>  accepted and ignored
//   /OUTDIR <folder>     destination of the error and log files ('/' appended when missing)
//   /PATHUSEDFILES <p>   path of the used-input-files record
//   /INSTALLDIR <folder> installation folder ('/' appended when missing)
// An option without its value writes "ERROR: invalid use of <option> option." and anything else
// "ERROR: unknown parameter: <argument>" (standard error); a lone argument that is no option is
// taken as the expected error code as well. Then: user configuration and active workspace (on
// failure "Cannot read config file." or the workspace's error text on standard output, and 0),
// the matrix-error handler, the experiment flags, the log, the solver, the experiment variables
// and symbols (not for a deck model), the plot views, the deck-variable map, standard output at
// RDIGITS, the experiment body through the experiment control; for a model that is no deck model
// with a used-files path, the FMI binary-state description "fmi_state_info.xml" beside that
// record (every "siminfo.xml" of the path replaced by it; a path without one gets the file in its
// folder), an old one deleted first; with an expected code, the test report. An int thrown by
// the experiment only ends the body. 1, also after a failed experiment; any other exception
// writes "Error: running main loop in model." (standard error) and gives 1 without test report.
// The matrix-error handler is unregistered and released before mainLoop returns.
ZELINT_API int mainLoop(int argc, char** argv, INTEG_simula* model);
// The path of the FMI binary-state description for a used-files record path.
std::string fmiStateInfoPath(const std::string& usedFilesPath);
// Appends "OK(run-time phase)" when the codes are equal, else "NOK(run-time phase) Error expected:
// <expected>, Real Error: <real>", as one line to "TESTS_REPORT" in the current folder and to
// standard error.
void writeTestReport(int expected, int real);

// The plot views "#PROGRAMATIC" and "#MONITOR" (reports/RPT_plot.h) over the model's solver,
// without variables; a name that has a view keeps it. True.
ZELINT_API bool initSimulaPlotView(INTEG_simula* model);
