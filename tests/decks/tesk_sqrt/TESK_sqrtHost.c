/* A host of the square-root deck written in plain C against the exported header: the session
 * of a host program, and its start-up alone. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "deck/ZELINT_deckAPI.h"
#include "tesk_fixture.h"

/* Every entry a host calls after terminate; each must refuse with 1. The number of entries
 * that did not. */
static int callsAcceptedAfterTerminate(void)
{
    char text[DECK_API_TEXT_SIZE];
    double d = 0.0;
    float f = 0.0f;
    int i = 0;
    int accepted = 0;
    accepted += deck_API_SAEARP4868_c4868setD("XIN", 4.0) != 1;
    accepted += deck_API_SAEARP4868_c4868setF("XIN", 4.0f) != 1;
    accepted += deck_API_SAEARP4868_c4868setI("XIN", 4) != 1;
    accepted += deck_API_SAEARP4868_c4868setS("XIN", "4") != 1;
    accepted += deck_API_SAEARP4868_c4868getD("Y", &d) != 1;
    accepted += deck_API_SAEARP4868_c4868getF("Y", &f) != 1;
    accepted += deck_API_SAEARP4868_c4868getI("SPACOLLECT", &i) != 1;
    accepted += deck_API_SAEARP4868_c4868getS("Y", text, sizeof text) != 1;
    accepted += deck_API_SAEARP4868_c4868run() != 1;
    accepted += deck_API_SAEARP4868_cResetEngProgram(0, 0, 0) != 1;
    accepted += deck_API_SAEARP4868_c4868isValidParamName("Y") != 1;
    accepted += deck_API_SAEARP4868_c4868getDescription("Y", text) != 1;
    accepted += deck_API_SAEARP4868_c4868getDataType("Y", text) != 1;
    accepted += deck_API_SAEARP4868_c4868getUnits("Y", text) != 1;
    accepted += deck_API_SAEARP4868_c4868getSeverityMax(0, &i) != 1;
    accepted += deck_API_SAEARP4868_c4868getErrorMsg(text, 0) != 1;
    accepted += deck_API_SAEARP4868_c4868evalExpressionD("XIN", &d) != 1;
    accepted += deck_API_SAEARP4868_c4868evalExpressionF("XIN", &f) != 1;
    accepted += deck_API_SAEARP4868_c4868evalExpressionI("XIN", &i) != 1;
    accepted += deck_API_SAEARP4868_c4868evalExpressionS("XIN", text) != 1;
    return accepted;
}

/* The session: the initialisation through the library's own entry, the program information,
 * set XIN, run, read Y (and the model's TOLERANCE); a clean run's severity query; a second
 * initialisation refused with the deck still serving; terminate, after which every call is
 * refused. The number of the first step that failed, 0 when all passed; y and tolerance are the
 * values read, `information` the program information (DECK_API_PROGRAM_INFO_SIZE bytes). */
int sqrtHostSession(double xin, double* y, double* tolerance, char* information)
{
    int severity = 0;
    double again = 0.0;
    char name[DECK_API_PROGRAM_INFO_SIZE];
    char version[DECK_API_PROGRAM_INFO_SIZE];
    const tesk_fixture_counts* counts = NULL;
    if (deckInitARP4868() != 0) return 1;
    if (deck_API_SAEARP4868_cProgramInfo(&tesk_model_factory, name, information, version, 0) != 0) return 15;
    if (deck_API_SAEARP4868_c4868setD("XIN", xin) != 0) return 2;
    if (deck_API_SAEARP4868_c4868run() != 0) return 3;
    if (deck_API_SAEARP4868_c4868getD("Y", y) != 0) return 4;
    if (deck_API_SAEARP4868_c4868evalExpressionD("TOLERANCE", tolerance) != 0) return 5;
    if (!(fabs(*y - sqrt(xin)) <= *tolerance)) return 6;
    if (deck_API_SAEARP4868_c4868getSeverityMax(0, &severity) != 1 || severity != 999) return 7;
    counts = tesk_fixture_counters();
    if (counts == NULL || counts->fres < 1 || counts->boxSolves != 0) return 8;
    if (deck_API_SAEARP4868_c4868initProg(&tesk_model_factory, 0, 0) != 1) return 9;
    if (deck_API_SAEARP4868_c4868getD("Y", &again) != 0 || again != *y) return 10;
    if (deck_API_SAEARP4868_c4868terminate() != 0) return 11;
    if (callsAcceptedAfterTerminate() != 0) return 12;
    if (deck_API_SAEARP4868_c4868terminate() != 0) return 13;
    tesk_fixture_release_models();
    if (tesk_fixture_counters() != NULL) return 14;
    return 0;
}

/* The start-up alone, as one line on standard output: "ready Y=<value> TITLE=<program
 * information>" after an initialisation and a run, "refused" when the initialisation failed
 * (the reason is what the deck printed before). The result of the initialisation. */
int sqrtHostStartUp(void)
{
    double y = 0.0;
    char name[DECK_API_PROGRAM_INFO_SIZE];
    char information[DECK_API_PROGRAM_INFO_SIZE];
    char version[DECK_API_PROGRAM_INFO_SIZE];
    const int result = deckInitARP4868();
    if (result != 0) {
        printf("refused\n");
        fflush(stdout);
        return result;
    }
    deck_API_SAEARP4868_c4868run();
    deck_API_SAEARP4868_c4868getD("Y", &y);
    name[0] = information[0] = version[0] = '\0';
    deck_API_SAEARP4868_cProgramInfo(&tesk_model_factory, name, information, version, 0);
    printf("ready Y=%.17g INFO=%s\n", y, information);
    fflush(stdout);
    deck_API_SAEARP4868_c4868terminate();
    tesk_fixture_release_models();
    return result;
}
