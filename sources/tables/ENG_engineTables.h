/* Engine-table routines and their print channel, as generated deck code calls them (C and C++).
 *
 * Calling convention: every argument by address; reals are doubles, integers and logicals are
 * 32-bit; a logical is true when its lowest bit is 1, and the routines store -1 for true and 0
 * for false. A text is the address of its characters followed by its length as a 64-bit value.
 * Positions count from 1 (TAB(k) is TAB[k - 1]).
 *
 * An engine table is the caller's TAB (axes, values, working state of two cursors, physical
 * bounds in its last 2 or 4 places), its length L, the descriptor ITAB (8 integers for 1-D
 * tables, 10 for 2-D ones) and the flag pair LFLAG: LFLAG(1) asks for the second cursor to be
 * copied from the first, LFLAG(2) for the table to be prepared. Set both true after filling the
 * table; the routines clear them. Routines ending in 1x use the first cursor (and honour the
 * keep-cell switch), those ending in 2x the second one.
 *
 * IOK receives the status of each call (0: inside); LINTAB and LINDOM are only ever cleared:
 * LINTAB on an extrapolation, LINDOM also on a point outside the physical bounds. Nothing here
 * stops the calculation or throws.
 *
 * CONVEDP is the switch block that generated code sets (zero at load): word 7 (CONVEDP[6])
 * prints extrapolation and preparation warnings, word 8 (CONVEDP[7]) keeps the first cursor's
 * cell, word 10 (CONVEDP[9]) allows printing at all.
 *
 * Messages go to the print channel: standard output, or the file connected by FREDIRECT.
 */
#ifndef ENG_ENGINETABLES_H
#define ENG_ENGINETABLES_H

#include <stdint.h>

#include "core/ZELINT_export.h"

#ifdef __cplusplus
extern "C" {
#endif

extern ZELINT_API int32_t CONVEDP[16];

/* Connects the print channel to a file (the name ends at its first zero byte or after
 * nameLength characters; trailing blanks are dropped), replacing an existing file. */
ZELINT_API void FREDIRECT(const char* name, int64_t nameLength);
/* Writes the closing line and closes the file; later lines go to standard output. */
ZELINT_API void FCLOSEREDIRECT(void);
/* Prints the message block of the family: a 6-character routine name, an error number, a
 * 60-character message and a status. Shorter texts are padded with blanks. */
ZELINT_API void JTHERRP(const char* name, int64_t nameLength, const char* message, int64_t messageLength,
                        const int32_t* errorNumber, const int32_t* status);

#ifdef __cplusplus
}
#endif

#endif
