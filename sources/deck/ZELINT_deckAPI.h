/* The deck's programming interface for host programs (plain C and C++): initialise the deck
 * once, set inputs by name, run the model's experiment, read outputs, query variable metadata
 * and errors, evaluate expressions, reset, and terminate.
 *
 * Rules a host must know:
 * - Every function works on the one deck of the process and returns 0 for success and 1 for
 *   failure (terminate always returns 0). Until an initialisation succeeds, and after
 *   terminate, every call except the initialisation entries and terminate returns 1.
 * - Texts are zero-terminated 8-bit strings; names are compared byte for byte, case-sensitive.
 *   A null name or output pointer is refused with 1.
 * - Every call except terminate, getErrorMsg and the initialisation entries first empties the
 *   deck's last message; a refused call puts its reason there, and getErrorMsg reads it.
 * - Setters take deck input names (and "TIME", "TSTOP", "CINT"); getters take deck output
 *   names (and the same three). A name ending in '.' (a derivative reference) given to a
 *   setter changes nothing and returns 0.
 *
 * Output buffers (the texts are truncated to fit and always zero-terminated):
 * - cProgramInfo: each of the three buffers must hold DECK_API_PROGRAM_INFO_SIZE (208) bytes;
 *   at most 207 characters are written before the terminating zero.
 * - getErrorMsg, getUnits, getDescription, getDataType and evalExpressionS: the buffer must hold
 *   DECK_API_TEXT_SIZE (1024) bytes; at most 1023 characters are written before the zero.
 * - getS: at most `capacity` bytes including the zero (a capacity of 0 writes nothing and
 *   returns 1).
 *
 * Setters, for host authors (these differ from older decks):
 * - setD/setF and setI keep every write in the variable's own storage: a REAL, INTEGER or
 *   BOOLEAN input takes the value converted to its type (a real is truncated toward zero for an
 *   INTEGER; any non-zero value is true for a BOOLEAN); an input of any other type (an
 *   enumeration among them) is refused with 1 and nothing is written.
 * - setS returns 1 when the value text was refused (it does not convert to the variable's type).
 * - Every refusal leaves its reason for getErrorMsg.
 */
#ifndef ZELINT_DECKAPI_H
#define ZELINT_DECKAPI_H

#include <stdbool.h>

#include "core/ZELINT_export.h"

#define DECK_API_PROGRAM_INFO_SIZE 208
#define DECK_API_TEXT_SIZE 1024

#ifdef __cplusplus
extern "C" {
#endif

/* The deck library's model factory. The interface calls it with (true, true, NULL, NULL, true,
 * mode): mode 0 returns a new model object, mode 2 a deck object with its model attached. */
typedef void* (*deckModelFactory)(bool, bool, const char*, const char*, bool, int);

/* --- initialisation and end ------------------------------------------------------------------
 * Arguments named `reserved` are not read (pass 0). */

/* Creates the deck through the factory (or attaches to the deck the program information or the
 * deck's own batch run created) and makes it ready. A second call on a ready deck returns 1. */
ZELINT_API int deck_API_SAEARP4868_c4868initProg(deckModelFactory factory, int reserved1, int reserved2);
/* Always replaces an existing deck with a new one (then as initProg). */
ZELINT_API int deck_API_BINARY_init(deckModelFactory factory);
/* The initialisation of the deck's server mode: the factory is called with mode 2. */
ZELINT_API int deck_API_OPCUA_init(deckModelFactory factory, int flags, int reserved);
/* Creates the deck when none is loaded and fills the program name, information and version
 * (see the buffer sizes above). */
ZELINT_API int deck_API_SAEARP4868_cProgramInfo(deckModelFactory factory, char* programName,
                                                char* programInformation, char* programVersion,
                                                int reserved);
/* Releases the deck (the model object itself stays with the factory's caller). Always 0. */
ZELINT_API int deck_API_SAEARP4868_c4868terminate(void);

/* --- values -------------------------------------------------------------------------------- */
ZELINT_API int deck_API_SAEARP4868_c4868setS(const char* name, const char* value);
ZELINT_API int deck_API_SAEARP4868_c4868setD(const char* name, double value);
ZELINT_API int deck_API_SAEARP4868_c4868setF(const char* name, float value);
ZELINT_API int deck_API_SAEARP4868_c4868setI(const char* name, int value);
ZELINT_API int deck_API_SAEARP4868_c4868getS(const char* name, char* text, unsigned capacity);
ZELINT_API int deck_API_SAEARP4868_c4868getD(const char* name, double* value);
/* A failed read stores 0.0. */
ZELINT_API int deck_API_SAEARP4868_c4868getF(const char* name, float* value);
ZELINT_API int deck_API_SAEARP4868_c4868getI(const char* name, int* value);

/* --- run and reset ------------------------------------------------------------------------- */
ZELINT_API int deck_API_SAEARP4868_c4868run(void);
ZELINT_API int deck_API_SAEARP4868_cResetEngProgram(int reserved1, int reserved2, int reserved3);

/* --- metadata and errors ------------------------------------------------------------------- */
/* 0 for a deck input or output name. */
ZELINT_API int deck_API_SAEARP4868_c4868isValidParamName(const char* name);
/* Always the empty text; 0 for a deck variable. */
ZELINT_API int deck_API_SAEARP4868_c4868getDescription(const char* name, char* text);
/* "I" (INTEGER, BOOLEAN), "D" (REAL), "S" (STRING, FILEPATH), else "UNDEF"; "UNDEF" and 1 for
 * an unknown name. */
ZELINT_API int deck_API_SAEARP4868_c4868getDataType(const char* name, char* text);
ZELINT_API int deck_API_SAEARP4868_c4868getUnits(const char* name, char* text);
/* The severity of the most severe error of the last run; 999 and 1 when there is none. */
ZELINT_API int deck_API_SAEARP4868_c4868getSeverityMax(int reserved, int* severity);
/* The reason of the last refused call (empty when the last call succeeded). */
ZELINT_API int deck_API_SAEARP4868_c4868getErrorMsg(char* text, int reserved);

/* --- expressions over the model's variables: -999 (S: the empty text) and 1 when the
 * expression cannot be evaluated; the I form truncates toward zero. ----------------------- */
ZELINT_API int deck_API_SAEARP4868_c4868evalExpressionS(const char* expression, char* text);
ZELINT_API int deck_API_SAEARP4868_c4868evalExpressionD(const char* expression, double* value);
ZELINT_API int deck_API_SAEARP4868_c4868evalExpressionF(const char* expression, float* value);
ZELINT_API int deck_API_SAEARP4868_c4868evalExpressionI(const char* expression, int* value);

/* --- entries of the interface this deck does not offer: each empties the last message and
 * returns 1. They take no arguments (arguments a caller passes anyway are not read). -------- */
#define DECK_API_UNOFFERED(name) ZELINT_API int deck_API_SAEARP4868_c4868##name(void)
DECK_API_UNOFFERED(modelLibClose);
DECK_API_UNOFFERED(modelLibOpen);
DECK_API_UNOFFERED(getS2Dentry);
DECK_API_UNOFFERED(getS1Dentry);
DECK_API_UNOFFERED(getD3Dentry);
DECK_API_UNOFFERED(getD2Dentry);
DECK_API_UNOFFERED(getD1Dentry);
DECK_API_UNOFFERED(getF3Dentry);
DECK_API_UNOFFERED(getF2Dentry);
DECK_API_UNOFFERED(getF1Dentry);
DECK_API_UNOFFERED(getI3Dentry);
DECK_API_UNOFFERED(getI2Dentry);
DECK_API_UNOFFERED(getI1Dentry);
DECK_API_UNOFFERED(getD1D);
DECK_API_UNOFFERED(getF1D);
DECK_API_UNOFFERED(getI1D);
DECK_API_UNOFFERED(setS2Dentry);
DECK_API_UNOFFERED(setS1Dentry);
DECK_API_UNOFFERED(setD3Dentry);
DECK_API_UNOFFERED(setD2Dentry);
DECK_API_UNOFFERED(setD1Dentry);
DECK_API_UNOFFERED(setF3Dentry);
DECK_API_UNOFFERED(setF2Dentry);
DECK_API_UNOFFERED(setF1Dentry);
DECK_API_UNOFFERED(setI3Dentry);
DECK_API_UNOFFERED(setI2Dentry);
DECK_API_UNOFFERED(setI1Dentry);
DECK_API_UNOFFERED(setD1D);
DECK_API_UNOFFERED(setF1D);
DECK_API_UNOFFERED(setI1D);
DECK_API_UNOFFERED(getArraySize3D);
DECK_API_UNOFFERED(getArraySize2D);
DECK_API_UNOFFERED(getArraySize1D);
DECK_API_UNOFFERED(parseString);
DECK_API_UNOFFERED(parseFile);
DECK_API_UNOFFERED(parseEFile);
DECK_API_UNOFFERED(getDataListD);
DECK_API_UNOFFERED(getDataListF);
DECK_API_UNOFFERED(getDataListI);
DECK_API_UNOFFERED(setDataListD);
DECK_API_UNOFFERED(setDataListF);
DECK_API_UNOFFERED(setDataListI);
DECK_API_UNOFFERED(defineDataList);
DECK_API_UNOFFERED(closeLog);
DECK_API_UNOFFERED(activateLog);
#undef DECK_API_UNOFFERED

#ifdef __cplusplus
}
#endif

#endif /* ZELINT_DECKAPI_H */
