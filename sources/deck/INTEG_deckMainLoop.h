#pragma once
// The batch deck: the loop that runs the cases of the deck's customer input file one after
// another and returns the global RUV (severity·10^7 + code·10^4 + category·100 + source, the
// largest case RUV), and its entry for deck libraries, which also destroys the process deck.
//
// Arguments: argc -1 (with argv possibly null) when the model's experiment body calls; else the
// program's UTF-8 arguments: none after the program name, "-h" (banner and help, result 0) or
// "-s" (nothing more on standard output; the error stream stays). Anything else, a null array or
// a null program name gives 998390298, with what is wrong on the error stream. A key setting
// that cannot be used (TKI_aesKey.h) refuses the start-up with its name: 998410298.
// Mode 1 hands over to the OPC UA server mode.
// A case whose RUV is not 0 writes its most severe entry on the error stream (code, variable,
// message), whatever standard output shows; the case RUV is the worst of all its runs. A case of
// severity 99 stops the loop; the final output block and the summary are still written. From
// start-up to its end the loop holds an advisory lock on the working folder
// (platform/folderLock.h), whose deck_output.txt it writes: while another run holds it, the loop
// is refused at once with 998410298, the folder named on the error stream. An exception that is
// no ERROR_INFO gives 998400298.
#include "core/ZELINT_export.h"
#include "deck/ZELINT_deckAPI.h"

ZELINT_API int deck_managed_mainLoop_internal(deckModelFactory factory, int argc, char** argv, int mode);
// The loop, then the process deck destroyed; 1 when the run failed, else 0. A batch run fails
// when its global RUV carries an error (deckRunFailed); notes and warnings leave it a success.
// The server mode (1) fails with any result other than 0.
ZELINT_API int deck_managed_mainLoop(deckModelFactory factory, int argc, char** argv, int mode);
// Whether a global RUV is that of a failed run: its severity (the RUV number / 10^7) is 8 (an
// error) or more, or the number is negative.
ZELINT_API bool deckRunFailed(int globalRuv);
