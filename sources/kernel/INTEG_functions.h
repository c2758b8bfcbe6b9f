#pragma once
// Mix-in base of the function library offered to model code and of every model-facing class
// (the vector containers, the text tokenizer and the others). It carries one field, the main
// model the object serves; the library functions reach the model's manager and settings
// through it. The pointer is never owned.
//
// The destructor is deliberately not virtual: the vector containers derive from this class and
// are always destroyed through their own type. Classes that are deleted through a base pointer
// declare their own virtual destructor.
#include "core/ZELINT_export.h"

#include <set>
#include <string>

class INTEG_enumType;
class INTEG_interfaceErrorEigen;
class INTEG_simula;
class INTEG_table;
class INTEG_topClass;

class ZELINT_API INTEG_functions {
public:
    explicit INTEG_functions(INTEG_topClass* mainModel);
    INTEG_functions(const INTEG_functions& other) = default;
    INTEG_functions& operator=(const INTEG_functions& other) = default;
    // Clears the main-model pointer.
    ~INTEG_functions();

    virtual void setMainModelPtr(INTEG_topClass* mainModel);
    virtual INTEG_topClass* mainModelPtr();

    // --- bad numerical operations (INTEG_topClass.cpp) -------------------------------------
    // False without a main model, else whether the main model's badOperAction is SEV_FATAL.
    bool stopWhenBadOperation();
    // The main model's setStopWhenBadOperation, when there is a main model.
    void setStopWhenBadOperation2(bool stop);

    // --- global counter and timing sections (INTEG_functionsTiming.cpp) ---------------------
    // The global counter restarts; every timing section and the section stack are emptied.
    void beginGlobalCounterTime();
    // Seconds since the counter's start (0.001 when not positive), also kept as the run's total
    // that the performance report prints.
    double endGlobalCounterTime();
    // Opens and closes the named timing section (quantifyBegin, quantifyEnd) when force is set,
    // or when the process-wide log switch is on, there is a main model and its debug level
    // (0 while silent) is at least `level`. The end answers the section's seconds, else 0.
    void quantify_begin(const std::string& name, int level, bool force);
    double quantify_end(const std::string& name, int level, bool force);

    // --- paths and file look-up (INTEG_functionsPaths.cpp) ----------------------------------
    // The path to open for a file name given by model code: the name with '/' separators,
    // resolved (resolveFilePath) for the main model's manager, run mode and destination folder
    // when there is a main model. A failed resolution also writes "ERROR 244, cannot open file "
    // + the name to standard output; the result is then what the resolution left.
    std::string expandFilePath(const std::string& name);
    // The same for an object that holds only an INTEG_topClass.
    static std::string expandFilePath(INTEG_topClass* object, const std::string& name);
    // The destination folder of the main model's manager, else the current folder, with '/'
    // separators and a '/' appended; empty when both are empty.
    std::string getWorkingDir();
    static std::string getWorkingDir(INTEG_topClass* object);
    // name for an empty prefix, else prefix + "." + name.
    std::string joinName(const std::string& prefix, const std::string& name);
    // libraries := the library names of the active workspace; false (and empty) without a main
    // model or manager.
    bool getWksLibs(std::set<std::string>& libraries);
    static bool getWksLibs(INTEG_topClass* object, std::set<std::string>& libraries);
    // The main model's deck flag; false without a main model.
    bool deckIsEnabled();
    // Records the name and its expanded path in the used-input-file registry. A model that is
    // not a deck reports catalogue message 242 when the file does not exist. Always true.
    bool deckRegisterFile(const std::string& name);
    // With a main model: the registry lists the name as a public (not special) file.
    bool deckIsPublicMapTable(const std::string& name);
    // The deck attached to the main model's solver lists the name among its public variables.
    // False without a main model, a solver or a deck.
    bool deckIsPublicVar(const std::string& name);
    // expandFilePath of the name; when existsFile of that path is false, "ERROR, file " + path +
    // " does not exists" is written to standard output. The expanded path either way.
    std::string checkFileExists(const std::string& name);
    // False without a main model. The name ('/' separators) is recorded with its expanded path in
    // the used-input-file registry. Outside a deck: an existing file that is not a folder. In a
    // deck: a public file whose recorded name lies in the current folder, else a file of the
    // cardpack. Reports nothing.
    bool existsFile(const std::string& name);
    // Reads the whole file the name stands for and appends it to *text (a deck's cardpack file
    // replaces it). In a deck a public file present in the current folder is read from there,
    // any other from the cardpack; outside a deck the expanded path is read. Logged at DBG1, the
    // failures at DBG0. False without a main model, when the file cannot be read, or for a null
    // text (nothing is stored then).
    bool eReadFileAsString(const std::string& name, std::string* text);

    // --- error built-ins (INTEG_functionsErrors.cpp) ----------------------------------------
    // Reports an error of model code through the main model's reportModelError with the banner
    // "***  <word> level <level> (code <RUV>) path: <path> <position> ***" and the message
    // formatted from `format` (the "C" locale); the banner is cut at 400 and the message at 5000
    // bytes, never inside a UTF-8 sequence. A format that gives no text is replaced by "Cannot
    // prepare error message. Probably the error message (code <code>) has a wrong format\n".
    // The assertion codes 212..216 with a file are filed per site (file + line). False without a
    // main model; else reportModelError's answer (a fatal report throws through).
    bool issueError(int code, int severity, int category, int source, const char* file, int line,
                    const char* path, const char* format, ...)
        __attribute__((format(printf, 9, 10)));
    // The same, filed under the assertion text, whose message becomes "Assertion violation(" +
    // assertion + "): " + the formatted message when the assertion text is given.
    bool issueErrorAssert(int code, int severity, int category, int source, const char* file,
                          int line, const char* path, const char* assertion, const char* format,
                          ...) __attribute__((format(printf, 10, 11)));
    // The catalogue entry `number` with the text as its only argument, through the main model;
    // false without one.
    bool eRunErrReport(int number, std::string text);
    // Logs "--- STOP SIMULATION --- \n" + text at DBG0 and reports the fatal 287, which throws.
    // Nothing without a main model.
    void stopSimulation(const std::string& text);

    // --- output and file built-ins (INTEG_functionsOutput.cpp) ------------------------------
    // Text for the screen and the log goes through the main model's manager as one event-log
    // message (its silent, trace and log switches, debug level and RDIGITS, read at the call);
    // files go through the table of open files of the manager's log writer, one of them current.
    // Names are expanded with expandFilePath; messages name the file as the caller gave it.
    // Formats follow printf. A format that cannot be applied, or that gives an empty text,
    // prints the format error on standard output and gives the empty text.
    //
    // The text as a "DBG1" message; nothing without a main model or manager.
    void PRINT(const std::string& text);
    void VYN_PRINT(const std::string& text);
    // The text and a line end written to the named file, which is opened (emptied) when it is
    // not open yet and made current. Without a manager, or when the file cannot be opened,
    // catalogue message 2 with the name. Nothing without a main model.
    void PRINTF(const std::string& name, const std::string& text);
    void VYN_PRINTF(const std::string& name, const std::string& text);
    // With a manager, a raw DEBUG_LEVEL above 0 and a format: the formatted text as an event-log
    // message of kind "WRITE" (no line end added on the screen). Otherwise the formatted text on
    // standard output, without a line end.
    void WRITE(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // WRITE on behalf of an object that holds only an INTEG_topClass.
    static void WRITE(INTEG_topClass* object, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    // The formatted text.
    std::string WRITES(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The formatted text written to the named file (opened as by OPENF with truncate), without a
    // line end. An empty name is catalogue message 244 (fatal); a file that cannot be opened
    // prints "ERROR 2, File <name> cannot be opened". Nothing without a main model or manager.
    void WRITEF(const std::string& name, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // Makes the named file current: the current file stays, a file of the table becomes current
    // without being reopened, another one is opened (emptied when `truncate` is set, appended to
    // otherwise). False, after "ERROR 2, File <name> cannot be opened" on standard output, when
    // it cannot be opened; false without a main model or manager.
    bool OPENF(const std::string& name, bool truncate);
    // Flushes and closes the named file and takes it out of the table. False, after "ERROR 2,
    // File <name> not found" on standard output, when it is not open; false without a main model
    // or manager.
    bool CLOSEF(const std::string& name);

    // --- matrix-error hook (INTEG_functionsEigen.cpp) ---------------------------------------
    // The standard target of the matrix-error functor: code 99 is reported as catalogue error
    // 278, any other code as itself, with the message as text (eRunErrReport). Without
    // a main model the message goes to standard output and an ERROR_INFO is thrown.
    void globalEigenErrorsHandling(int code, const char* message);
    // Stores the handler in the manager of the tree (nothing without a main model or manager).
    void setEigenErrorHandler(INTEG_interfaceErrorEigen* handler);
    // The handler stored for the tree; null without a main model or manager.
    INTEG_interfaceErrorEigen* getEigenErrorHandler();
    static INTEG_interfaceErrorEigen* getEigenErrorHandler(INTEG_topClass* owner);

    // --- matrix and complementarity functions (INTEG_functionsMatrix.cpp) ------------------
    // Matrices of model code are row-major. matLU factorises the m × n matrix in place by LAPACK
    // DGETRF (row i starts at a[i·lda]; lda below n is refused) and writes the min(m, n) pivots
    // (1-based); status 0, k > 0 when U(k,k) is exactly 0, -1 .. -5 for m < 1, n < 1, no
    // matrix, a bad lda, no pivots (nothing touched then), -99 for any other failure.
    int matLU(int m, int n, double* a, int lda, int* ipiv);
    // The determinant of the n × n matrix (left unchanged): status 0 (a singular matrix gives
    // 0), -1 for n = 0, -2 no matrix, -3 no result, -99 for a negative order.
    int matDet(int n, double* a, double* det);
    // The reciprocal condition number w(n)/w(1) of the singular values (0 when either is not
    // positive): 0, or -1 with *rcn untouched when the decomposition fails.
    int matRCN(int n, double* a, double* rcn);
    // kind 1: the Fischer-Burmeister function in the p-norm smoothed by eps, with the penalty
    // 0.25·lambda·(smoothed a+)·(smoothed b+) when lambda is not 0; kind 2: min(a, b); any
    // other kind reports the fatal 244 "Unknown NCP function definition." and gives 0.
    double NCP_fun(double a, double b, double eps, double lambda, double p, int kind);
    // NCP_fun(a, -NCP_fun(-b, -c, ...), ...): a bounded (mixed) complementarity.
    double MCP_fun(double a, double b, double c, double eps, double lambda, double p, int kind);
    // One residue for a group of n inequalities (values u, limits w, kinds 1 u >= w or 2 u <= w,
    // roles 2 upper or 3 lower): group type 1 the dominating group (the NCP chain of their
    // scaled distances: with kind 2 the most violated one), type 2 the saturated group (the
    // first inequality its target, bounded by the upper and the lower ones). Errors report the
    // fatal 244 and give 0.
    double evalIneqsGroup(int n, const double* u, const double* w, const int* kinds,
                          const int* roles, int groupType, double eps, double lambda, double p,
                          int ncpKind);
    double evalIneqsDomGroup(int n, const double* u, const double* w, const int* kinds,
                             double eps, double lambda, double p, int ncpKind);
    double evalIneqsSatGroup(int n, const double* u, const double* w, const int* kinds,
                             const int* roles, double eps, double lambda, double p, int ncpKind);

    // --- table files (INTEG_functionsTableFiles.cpp) ----------------------------------------
    // The table's read(file, format, 1, 2 or 3, flag) and readCols1D(file, colA, colB, flag), as
    // 1 or 0. The table must be given.
    int readTable1D(const std::string& file, INTEG_table* t, int format, bool flag);
    int readTable2D(const std::string& file, INTEG_table* t, int format, bool flag);
    int readTable3D(const std::string& file, INTEG_table* t, int format, bool flag);
    int readTableCols1D(const std::string& file, int colA, int colB, INTEG_table* t, bool flag);
    // Logs (DBG1, through the manager of the main model's tree) an empty line, "**** Error in
    // readTableCols1D when reading <index>th value in line <line> of file <file>", then the text
    // on its own line. Nothing without a main model or manager.
    void errMessageReadTableCols1D(const std::string& file, char* text, int line, int index);

    // --- tables (INTEG_functionsTables.cpp) -------------------------------------------------
    // Assigns from[i] to to[i] (the table's copy assignment) for i from 0 to count - 1, the count
    // taken as a signed 32-bit number (0 or negative copies nothing); nothing for a null array.
    void tablecopy(unsigned long long count, INTEG_table* to, INTEG_table* from);
    // Interpolation for model code: each forwards to the table's operation of the same name with
    // the caller's method codes, DEFAULT (the "d" forms), LINEAR, SPLINE or AKIMA, and returns its
    // result; the forms without derivative outputs pass none. The table must be given.
    double interp1D(INTEG_table* t, int im, int em, double x, double* dx);
    double interp2D(INTEG_table* t, int im, int em, double x, double y, double* dx, double* dy);
    double interp3D(INTEG_table* t, int im, int em, double x, double y, double z, double* dx,
                    double* dy, double* dz);
    double interpd1D(INTEG_table* t, double x, double* dx);
    double interpd2D(INTEG_table* t, double x, double y, double* dx, double* dy);
    double interpd3D(INTEG_table* t, double x, double y, double z, double* dx, double* dy,
                     double* dz);
    double interpHist1D(INTEG_table* t, int im, int em, double x, int* cx, double* dx);
    double interpHist2D(INTEG_table* t, int im, int em, double x, double y, int* cx, int* cy,
                        double* dx, double* dy);
    double interpHist3D(INTEG_table* t, int im, int em, double x, double y, double z, int* cx,
                        int* cy, int* cz, double* dx, double* dy, double* dz);
    double interpHistd1D(INTEG_table* t, double x, int* cx, double* dx);
    double interpHistd2D(INTEG_table* t, double x, double y, int* cx, int* cy, double* dx,
                         double* dy);
    double interpHistd3D(INTEG_table* t, double x, double y, double z, int* cx, int* cy, int* cz,
                         double* dx, double* dy, double* dz);
    double linearInterp1D(INTEG_table* t, double x);
    double linearInterp2D(INTEG_table* t, double x, double y);
    double linearInterp3D(INTEG_table* t, double x, double y, double z);
    double linearInterpHist1D(INTEG_table* t, double x, int* cx);
    double linearInterpHist2D(INTEG_table* t, double x, double y, int* cx, int* cy);
    double linearInterpHist3D(INTEG_table* t, double x, double y, double z, int* cx, int* cy,
                              int* cz);
    double akimaInterp1D(INTEG_table* t, double x);
    double akimaInterp2D(INTEG_table* t, double x, double y);
    double splineInterp1D(INTEG_table* t, double x);
    double splineInterp2D(INTEG_table* t, double x, double y);
    // The abscissa at which the table takes the value y, by its spline.
    double invSplineInterp1D(INTEG_table* t, double y);
    // The cell routines without derivatives; the Akima forms do not use their cells.
    double cellLinearInterp1D(INTEG_table* t, double x, int cx);
    double cellLinearInterp2D(INTEG_table* t, double x, double y, int cx, int cy);
    double cellLinearInterp3D(INTEG_table* t, double x, double y, double z, int cx, int cy,
                              int cz);
    double cellAkimaInterp1D(INTEG_table* t, double x, int cx);
    double cellAkimaInterp2D(INTEG_table* t, double x, double y, int cx, int cy);
    bool cellCrossing1D(INTEG_table* t, double x, int cx, int* newCx);
    bool cellCrossing2D(INTEG_table* t, double x, double y, int cx, int* newCx, int cy,
                        int* newCy);
    bool cellCrossing3D(INTEG_table* t, double x, double y, double z, int cx, int* newCx,
                        int cy, int* newCy, int cz, int* newCz);
    // The table's print1D/2D/3D(level) and clear(false), as 1 or 0.
    int printTable1D(INTEG_table* t, int level);
    int printTable2D(INTEG_table* t, int level);
    int printTable3D(INTEG_table* t, int level);
    int clearTable1D(INTEG_table* t);
    int clearTable2D(INTEG_table* t);
    int clearTable3D(INTEG_table* t);

    // --- conversions and value names (INTEG_functionsConversions.cpp) -----------------------
    // Booleans are the words "TRUE" and "FALSE"; numbers read and write with '.' under every
    // locale. The pointer forms read the one value pointed to; a null pointer gives "".
    // 1 for exactly "TRUE", else 0.
    int stringToBool(const std::string& text);
    // The number the whole text holds (blanks before it allowed, nothing after it); 0 otherwise.
    double stringToReal(const std::string& text);
    // The decimal integer at the start of the text (blanks before it allowed, the rest ignored),
    // held to the int range; 0 when no digits begin it.
    int stringToInteger(const std::string& text);
    // "%.<digits>g" (a stream with that precision and default flags).
    std::string realToString(double value, int digits);
    static std::string realToString(INTEG_topClass* owner, double value, int digits);
    // Mode 1: "%X %X %llX" of sign, biased exponent and mantissa; else the 64 bits as four
    // blank-separated groups of four hexadecimal digits.
    std::string realToHex(double value, int mode);
    // The 64 bits as "0"/"1" with a blank after the sign and after the exponent.
    std::string realToBinary(double value);
    // "TRUE" only for 1.
    std::string boolToString(int value);
    std::string integerToString(int value);
    std::string convert_char_ptr_to_string(const char* text);
    std::string concatStrings(const std::string& first, const std::string& second);
    std::string asString(std::string text);
    std::string asString(const char* text);
    std::string asString(bool value);
    std::string asString(bool* value);
    // formatReal with 9 significant digits and the digit noise trimmed.
    std::string asString(double value);
    std::string asString(double* value);
    std::string asString(int value);
    std::string asString(int* value);
    // "TRUE" for any value but 0.
    std::string gvalBool(const int& value);
    std::string gvalBool(const bool& value);
    // The text up to its first zero character.
    std::string gvalString(const std::string& text);
    // The name of the model variable whose value is the argument itself (found by its address
    // through the main model's solver); "Not-Found" when none lies there, "" without a main
    // model. The type of the variable is not checked.
    std::string gnameReal(const double& value);
    static std::string gnameReal(INTEG_topClass* owner, const double& value);
    std::string gnameInt(const int& value);
    std::string gnameBool(const int& value);
    std::string gnameEnum(const int& value);
    std::string gnameString(const std::string& value);

    // --- enumerations and sets (INTEG_functionsEnumerations.cpp) ----------------------------
    // The main model's answers (INTEG_simula's ...Root forms); without a main model null, -1,
    // 1, 1, 1 and -1.
    INTEG_enumType* eGetEnumDef(const char* name, int index);
    int nEnumTypes();
    int setofSize(INTEG_enumType* type);
    int setofPos(INTEG_enumType* type, int key);
    int setofElem(INTEG_enumType* type, int i);
    int setofElemString(INTEG_enumType* type, const std::string& text);
    // The name at position v of the type; for v outside 1..name count, the name at the
    // position of the first member. "" when the type has no such name.
    std::string gvalEnumByType(INTEG_enumType* type, const int& value);
    // The literal of an enumerated model variable (found by the argument's address); "" for a
    // type without members; a fixed text when no variable lies there.
    std::string gvalEnum(const int& value);
    // The literal of v in the enumeration type of that name (as written, with the library name,
    // or in "SYSTEM_MDL_LIB"); a fixed text when there is no such type.
    std::string gvalEnum2(const char* typeName, const int& value);
    std::string gvalEnumValue(const char* library, const char* typeName, const int& value);

protected:
    // The main model as the model object, or null.
    INTEG_simula* mainSimula();

    INTEG_topClass* m_mainModelPtr;
};
