// Message and unit routines of the DAE integrator. XERMSG and XSETUA compose their lines and hand
// each one to dasslPrintMessage; no level stops the process. XERRWD is a second, independent
// channel that prints on the print channel (channel 6: standard output, or the file connected by
// FREDIRECT).
#include "daenum/DAE_text.h"
#include "daenum/DASSL.h"
#include "tables/ENG_printChannel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using daenum::FixedLine;

namespace {

// Process-wide saved settings.
int g_unitCount = 0;
int g_units[5] = {0, 0, 0, 0, 0};
int g_messageUnit = -1;
const int kDefaultMessageUnit = 6;
int g_messageFlag = 1;

void sink(const char* text, int length) { dasslPrintMessage(text, &length); }

template <int N>
void sink(const FixedLine<N>& line)
{
    sink(line.data(), line.length());
}

void sink(const char* text) { sink(text, static_cast<int>(std::strlen(text))); }

// Everything of a valid message after the validation: origin, level, text, numbers, end.
void composeValidMessage(const char* librar, int nlibrar, const char* subrou, int nsubrou,
                         const char* messg, int nmessg, int nerr, int level)
{
    FixedLine<66> origin;
    origin.append("MESSAGE FROM ROUTINE ")
        .append(subrou, nsubrou < 16 ? nsubrou : 16)
        .append(" IN LIBRARY ")
        .append(librar, nlibrar < 16 ? nlibrar : 16)
        .append(".");
    sink(origin);

    FixedLine<66> levelLine;
    if (level <= 0) {
        levelLine.append("INFORMATIVE MESSAGE,");
    } else if (level == 1) {
        levelLine.append("POTENTIALLY RECOVERABLE ERROR,");
    } else {
        levelLine.append("FATAL ERROR,");
    }
    levelLine.append(level == 2 ? " PROGRAM ABORTED." : " PROGRAM CONTINUES.");
    sink(levelLine);

    sink(messg, nmessg);

    // "ERROR NUMBER = " and NERR in 8 columns, blank-filled to 72.
    FixedLine<72> number;
    number.append("ERROR NUMBER = ").appendInt(nerr, 8);
    number.appendBlanks(72 - number.length());
    sink(number);

    // The label, then the number from its first non-blank column on.
    int first = 16;
    while (first <= 22 && number.data()[first - 1] == ' ') {
        ++first;
    }
    FixedLine<72> compact;
    compact.append(number.data(), 15).append(number.data() + first - 1, 23 - first + 1);
    sink(compact);

    sink(" ");
    sink("END OF MESSAGE");
    sink(" ");
    if (level == 2) {
        sink("JOB ABORT DUE TO FATAL ERROR.");
        sink(" ");
    }
}

// Fortran's Dw.d: [-]0.ddd...dD+ee right-justified in `width` columns.
template <int N>
void appendDField(FixedLine<N>& line, double value, int width, int digits)
{
    char field[64];
    int n;
    if (std::isnan(value)) {
        n = std::snprintf(field, sizeof field, "%*s", width, "NaN");
    } else if (std::isinf(value)) {
        n = std::snprintf(field, sizeof field, "%*s", width, value < 0 ? "-Infinity" : "Infinity");
    } else {
        char mantissa[48];
        int exponent = 0;
        if (value == 0.0) {
            std::snprintf(mantissa, sizeof mantissa, "%.*d", digits, 0);
        } else {
            // d.ddd...E+xx holds the same digits as 0.dddd...D+(xx+1).
            char e[64];
            std::snprintf(e, sizeof e, "%.*E", digits - 1, std::fabs(value));
            int k = 0;
            mantissa[k++] = e[0];
            const char* p = e + 2;
            while (*p != 'E' && k < digits) {
                mantissa[k++] = *p++;
            }
            mantissa[k] = '\0';
            const char* ep = std::strchr(e, 'E');
            exponent = (ep ? std::atoi(ep + 1) : 0) + 1;
        }
        char body[64];
        std::snprintf(body, sizeof body, "%s0.%sD%c%02d", value < 0 ? "-" : "", mantissa,
                      exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        n = std::snprintf(field, sizeof field, "%*s", width, body);
    }
    line.append(field, n);
}

// x = 1, halved while 1 + x differs from 1 in T; the result is 2x (2^-52 and 2^-23 in IEEE
// arithmetic). volatile keeps every sum in T.
template <class T>
T unitRoundoff()
{
    volatile T x = 1;
    volatile T sum = 2;
    while (sum != T(1)) {
        x = x / T(2);
        sum = T(1) + x;
    }
    return T(2) * x;
}

}  // namespace

extern "C" {

void XERMSG(const char* LIBRAR, const int* NLIBRAR, const char* SUBROU, const int* NSUBROU,
            const char* MESSG, const int* NMESSG, const int* NERR, const int* LEVEL)
{
    const int nerr = *NERR;
    const int level = *LEVEL;
    if (nerr < -9999999 || nerr > 99999999 || nerr == 0 || level < -1 || level > 2) {
        sink("FATAL ERROR IN...$$ XERMSG -- INVALID ERROR NUMBER OR LEVEL$$ "
             "JOB ABORT DUE TO FATAL ERROR.");
        sink(" ***XERMSG -- INVALID INPUT");
        return;
    }
    composeValidMessage(LIBRAR, *NLIBRAR, SUBROU, *NSUBROU, MESSG, *NMESSG, nerr, level);
}

void XSETUA(const int* IUNITA, const int* N)
{
    const int n = *N;
    if (n >= 1 && n <= 5) {
        for (int i = 0; i < n; ++i) {
            g_units[i] = IUNITA[i];
        }
        g_unitCount = n;
        return;
    }
    FixedLine<37> message;
    message.append("INVALID NUMBER OF UNITS, N = ").appendInt(n, 8);
    composeValidMessage("SLATEC", 6, "XSETUA", 6, message.data(), message.length(), 1, 2);
}

void XGETUA(int* IUNITA, int* N)
{
    if (g_unitCount <= 0) {
        g_unitCount = 1;
        g_units[0] = 0;
    }
    *N = g_unitCount;
    for (int i = 0; i < g_unitCount; ++i) {
        IUNITA[i] = g_units[i];
    }
}

int IXSAV(const int* IPAR, const int* IVALUE, const int* ISET)
{
    const bool set = (*ISET & 1) != 0;
    int result = 0;
    if (*IPAR == 1) {
        if (g_messageUnit == -1) {
            g_messageUnit = kDefaultMessageUnit;
        }
        result = g_messageUnit;
        if (set) {
            g_messageUnit = *IVALUE;
        }
    } else if (*IPAR == 2) {
        result = g_messageFlag;
        if (set) {
            g_messageFlag = *IVALUE;
        }
    }
    return result;
}

void XSETF(const int* MFLAG)
{
    if (*MFLAG == 0 || *MFLAG == 1) {
        g_messageFlag = *MFLAG;
    }
}

void XSETUN(const int* LUN)
{
    if (*LUN > 0) {
        g_messageUnit = *LUN;
    }
}

void XERRWD(const char* MSG, const int* NMSG, const int* /*NMES*/, const int* /*NERR*/,
            const int* /*LEVEL*/, const int* NI, const int* I1, const int* I2, const int* NR,
            const double* R1, const double* R2)
{
    if (g_messageUnit == -1) {
        g_messageUnit = kDefaultMessageUnit;
    }
    if (g_messageFlag == 0) {
        return;
    }
    // Whatever the message unit, the lines go to the print channel, the one output unit of the
    // runtime. The text goes out in one piece, however long.
    printChannelWriteLine(" " + std::string(MSG, static_cast<std::size_t>(*NMSG > 0 ? *NMSG : 0)));

    FixedLine<128> line;
    if (*NI == 1 || *NI == 2) {
        line.appendBlanks(6).append("In above message,  I1 =").appendInt(*I1, 10);
        if (*NI == 2) {
            line.appendBlanks(3).append("I2 =").appendInt(*I2, 10);
        }
        printChannelWriteLine(line.text());
    }
    if (*NR == 1) {
        line.clear();
        line.appendBlanks(6).append("In above message,  R1 =");
        appendDField(line, *R1, 21, 13);
        printChannelWriteLine(line.text());
    } else if (*NR == 2) {
        line.clear();
        line.appendBlanks(6).append("In above,  R1 =");
        appendDField(line, *R1, 21, 13);
        line.appendBlanks(3).append("R2 =");
        appendDField(line, *R2, 21, 13);
        printChannelWriteLine(line.text());
    }
    // LEVEL 2 returns as well: what a fatal error ends is the caller's decision.
}

double DUMACH(const int* /*SELECTOR*/) { return unitRoundoff<double>(); }

float RUMACH(void) { return unitRoundoff<float>(); }

}  // extern "C"
