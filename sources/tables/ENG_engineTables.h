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
 * table; the routines clear them. J00010P, J00014P and J00015 use the first cursor (and honour
 * the keep-cell switch); J00020P, J00024P and J00025 the second one, a copy of the first at
 * its first call. Each cursor remembers its last cell.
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

/* One-dimensional Akima tables: TAB holds X(1..N), Y(1..N), the slopes S(1..N), the second and
 * the first cursor's cubic (4 reals each) and the physical minimum and maximum of X at TAB(L-1)
 * and TAB(L); ITAB(1) = N. IOK: 1 right and 2 left extrapolation, 3 below and 4 above the
 * physical bounds. CNAME (6 characters) names the caller in the physical-range messages. */
ZELINT_API void J00010P(const double* XX, double* YY, double* DYDX, int32_t* LINTAB, int32_t* LINDOM,
                        int32_t* IOK, const char* CNAME, int64_t CNAMELength, int32_t* ITAB,
                        const int32_t* L, int32_t* LFLAG, double* TAB);
ZELINT_API void J00020P(const double* XX, double* YY, double* DYDX, int32_t* LINTAB, int32_t* LINDOM,
                        int32_t* IOK, const char* CNAME, int64_t CNAMELength, int32_t* ITAB,
                        const int32_t* L, int32_t* LFLAG, double* TAB);
/* Akima value at XX of the N points (X, Y), prepared for this call; dy/dx through DYDX. */
ZELINT_API double AKIMAMETHODP(const double* X, const double* Y, const int32_t* N, const double* XX,
                               double* DYDX);

/* Two-dimensional tables: TAB holds the first axis (N1 = ITAB(1) values), the second axis
 * (N2 = ITAB(8) values), the values with the second-axis index fastest, the second and the
 * first cursor's cell state (18 reals each) and the physical bounds of the first axis at
 * TAB(L-3), TAB(L-2) and of the second axis at TAB(L-1), TAB(L). P1 is on the first axis, P2
 * on the second; DZDP1 and DZDP2 are the derivatives along them. IOK 1 to 8 names the side
 * of an extrapolation or of a physical-range violation. */
ZELINT_API void J00014P(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                        int32_t* LINTAB, int32_t* LINDOM, int32_t* IOK, const char* CNAME,
                        int64_t CNAMELength, int32_t* ITAB, const int32_t* L, int32_t* LFLAG, double* TAB);
/* Writes "dummy" and blanks (12 characters at most) into CNAME. */
ZELINT_API void J00024P(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                        int32_t* LINTAB, int32_t* LINDOM, int32_t* IOK, char* CNAME, int64_t CNAMELength,
                        int32_t* ITAB, const int32_t* L, int32_t* LFLAG, double* TAB);
ZELINT_API double AKIMAMETHODP2(const double* A1, const double* A2, const int32_t* N1, const int32_t* N2,
                                const double* V, const double* P1, const double* P2, double* DZDP1,
                                double* DZDP2);

/* Two-dimensional bilinear tables: the layout of the 2-D Akima tables; CNAME is not read. */
ZELINT_API void J00015(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                       int32_t* LINTAB, int32_t* LINDOM, int32_t* IOK, const char* CNAME, int64_t CNAMELength,
                       int32_t* ITAB, const int32_t* L, int32_t* LFLAG, double* TAB);
ZELINT_API void J00025(const double* P1, const double* P2, double* Z, double* DZDP1, double* DZDP2,
                       int32_t* LINTAB, int32_t* LINDOM, int32_t* IOK, const char* CNAME, int64_t CNAMELength,
                       int32_t* ITAB, const int32_t* L, int32_t* LFLAG, double* TAB);
ZELINT_API double LINEAMETHODP2(const double* A1, const double* A2, const int32_t* N1, const int32_t* N2,
                                const double* V, const double* P1, const double* P2, double* DZDP1,
                                double* DZDP2);

#ifdef __cplusplus
}
#endif

#endif
