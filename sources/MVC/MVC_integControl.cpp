/*
 * Runs the experiment body once and closes the run, turning exceptions into log lines or silence.
 * executeBody does the steps around the body and hands the body itself to runBodyRegion, which
 * picks a path from the main model's deck and run mode. Both have their own handlers: a failure
 * inside runBodyRegion ends there, so executeBody goes on to its summary, while a failure in
 * executeBody's own steps skips what is left. All work goes through the one borrowed solver, which
 * also supplies the model whose log receives the lines.
 */
#include "MVC/MVC_integControl.h"

#include <cstdint>
#include <sstream>
#include <string>

#include "core/ERROR_INFO.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_timing.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckClock.h"
#include "deck/INTEG_deckMainLoop.h"
#include "kernel/INTEG_performanceReport.h"
#include "reports/RPT_manager.h"
#include "solver/INTEG_solver.h"

namespace {

// "Error in a matrix/vector operation (Eigen library)": raised without a catalogue report.
const int kMatrixErrorCode = 278;
const int kBatchMode = 0;

const char* const kDeckBeginFailed = "Error: deckBegin()";
const char* const kBodyBegin = "Begin execution of experiment BODY...";
const char* const kBodyEnd = "End execution of experiment BODY";
const char* const kStoppedByUser = "Simulation stopped by the user. ";
const char* const kStoppedFatal =
    "Simulation stopped. A fatal error was detected, check the previous error messages.\n"
    "You may need to simulate again with higher DEBUG_LEVEL, and to disable the silent mode if "
    "necessary, to get more information.";
const char* const kNumericException = "Solver numeric exception. Stops simulation.";
const char* const kPerformanceWarning =
    "WARNING: Analysis of functions performance is active, this introduces a delay in the "
    "simulation time.\nTo deactivate it edit the partition, uncheck the corresponding flag and "
    "generate again the partition.";

}  // namespace

MVC_integControl::MVC_integControl(INTEG_solver* solver) : m_solver(solver), m_reportManager(new RPT_manager()) {}

MVC_integControl::~MVC_integControl()
{
    delete m_reportManager;
    m_reportManager = nullptr;
    m_solver = nullptr;
}

INTEG_topClass* MVC_integControl::topClass()
{
    return m_solver != nullptr ? m_solver->topClass() : nullptr;
}

TKI_manager* MVC_integControl::manager()
{
    return m_solver != nullptr ? m_solver->manager() : nullptr;
}

void MVC_integControl::log(const char* tag, const std::string& text)
{
    // Without a solver or a topClass the line is dropped silently, so callers need no check of
    // their own.
    if (INTEG_topClass* owner = topClass()) owner->logLine(tag, text);
}

void MVC_integControl::executeBody()
{
    if (m_solver == nullptr) return;
    try {
        if (!m_solver->deckBegin()) {
            log("DBG1", kDeckBeginFailed);
            return;
        }
        // A pressed STOP leaves this call as an ERROR_INFO, outside runBodyRegion's handlers, so
        // the catch-all below ends the run before the clock and counters restart. The bool result
        // is ignored: a host that fails in another way does not hold up the body.
        m_solver->checkStopButtonAtBodyStart();
        resetGlobalTimers();
        // Taken after the deck start and the STOP check, so the total logged below leaves out
        // their processor time.
        const std::int64_t start = deckProcessorClock();
        m_solver->resetCounters();
        m_solver->markIntegrationStart();
        runBodyRegion();
        m_solver->printCounters();
        std::ostringstream seconds;
        seconds << deckProcessorSecondsSince(start);
        log("DBG0", "Total processor time: " + seconds.str() + " seconds");
        if (hasFullPerformanceInfo()) log("DBG0", kPerformanceWarning);
        if (TKI_manager* runManager = m_solver->manager()) runManager->errors_close();
        m_solver->notifyBodyEnd();
    } catch (int) {
        log("DBG0", kNumericException);
    } catch (const char* text) {
        log("DBG1", text != nullptr ? text : "");
    } catch (...) {
    }
}

void MVC_integControl::runBodyRegion()
{
    INTEG_topClass* owner = topClass();
    INTEG_topClass* mainModel = owner != nullptr ? owner->mainModel() : nullptr;
    try {
        if (mainModel != nullptr && mainModel->deck) {
            switch (mainModel->runMode) {
            case 0:
            case 1:
                if (INTEG_deck* deck = m_solver->deck) {
                    deck->fromExperimentBody = true;
                    // An already registered process deck is kept; only an empty slot is filled,
                    // and this happens before the loop starts.
                    if (processDeck == nullptr) processDeck = deck;
                }
                deck_managed_mainLoop_internal(nullptr, -1, nullptr, kBatchMode);
                m_solver->deckEnd();
                break;
            case 4:
            case 5:
                log("DBG1", kBodyBegin);
                m_solver->runBody();
                log("DBG1", kBodyEnd);
                m_solver->deckEnd();
                break;
            default:
                m_solver->deckEnd();
                break;
            }
        } else {
            log("DBG1", kBodyBegin);
            m_solver->createDumpView();
            m_solver->runBody();
            log("DBG1", kBodyEnd);
        }
    } catch (const ERROR_INFO& error) {
        // The code is entered only while no earlier error is recorded, so the first cause of a
        // failed run is not overwritten by this general one.
        if (error.errorCode() == kMatrixErrorCode && mainModel != nullptr && mainModel->firstErrorCode == 0)
            mainModel->firstErrorCode = kMatrixErrorCode;
        log("DBG0", error.isStop() ? kStoppedByUser + error.msg() : std::string(kStoppedFatal));
    } catch (...) {
        log("DBG0", kStoppedFatal);
    }
}
