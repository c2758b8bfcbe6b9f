// The customer cases of a deck: loading the customer input file, applying a case's reset and
// inputs, running a predefined case (a transient, or a parametric sweep of trials) or a custom
// case through the host interface's run, and the re-application a model reset asks for.
#include <exception>
#include <iostream>
#include <sstream>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_numberText.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckClock.h"
#include "deck/INTEG_deckOutputText.h"
#include "deck/INTEG_deckParametric.h"
#include "deckfiles/TKI_deckInputFile.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kCustomerFileName = "config.customerdeck.xml";

// The deck whose parameter table and output file a case uses: the process deck if there is one.
INTEG_deck& processDeckOr(INTEG_deck& deck)
{
    return processDeck != nullptr ? *processDeck : deck;
}

// What a trial of a parametric case does: the parameter table and the verbose flag belong to
// the process deck, the model and the run to the deck that runs the case.
class DeckTrials : public INTEG_deckSweepTarget {
public:
    explicit DeckTrials(INTEG_deck& deck) : m_deck(deck) {}

    bool setParameter(const std::string& id, double v) override
    {
        tableDeck().deckSaveCurrentCaseParameter(id, v);
        return m_deck.model() != nullptr && m_deck.model()->setValueReal(id, v);
    }

    void runTrial(int) override
    {
        INTEG_deck& table = tableDeck();
        if (table.verboseShown()) writeTrialParameters(std::cout, table.caseParameters);
        deck_API_SAEARP4868_c4868run_internal(&m_deck);
        // The next trial empties the model's list: the case keeps this one's worst error.
        m_deck.noteCaseErrors();
    }

private:
    INTEG_deck& tableDeck() { return processDeckOr(m_deck); }

    INTEG_deck& m_deck;
};

}  // namespace

bool INTEG_deck::deckCustomerFileLoad()
{
    if (m_model != nullptr) m_model->logLine("DBG1", "[INITIAL] Reading the deck input file...");
    delete customerFile;
    caseOutput.clear();
    customerFile = new TKI_deckInputFile();
    const std::string path = deckCalculateFullPathForFile(kCustomerFileName);
    std::cout << "Begin reading customer config file \"" << path << "\"...\n";
    std::string errors;
    const bool result = customerFile->read(path, errors);
    // Why a file was refused is shown even when standard output is silenced.
    if (!errors.empty() && result) std::cout << errors;
    if (!result) {
        std::cout.flush();
        std::cerr << errors << (errors.empty() || errors.back() == '\n' ? "" : "\n") << std::flush;
    }
    std::cout << "\nEnd of reading customer config file.\n";
    return result;
}

int INTEG_deck::deckCustomerFileGetCasesNumber()
{
    return customerFile != nullptr ? static_cast<int>(customerFile->cases.size()) : 0;
}

bool INTEG_deck::deckCustomerFileFreeMem()
{
    if (customerFile == nullptr) return false;
    delete customerFile;
    customerFile = nullptr;
    caseOutput.clear();
    return true;
}

bool INTEG_deck::deckLoadCustomerConfig(const std::string& name, TKI_deckCustomerFile& record)
{
    TKI_deckInputFile reader;
    std::string errors;
    return reader.loadConfiguration(deckCalculateFullPathForFile(name), errors, record);
}

bool INTEG_deck::deckSaveCustomerConfig(const std::string& name, const TKI_deckCustomerFile& record)
{
    TKI_deckInputFile reader;
    std::string errors;
    return reader.saveConfiguration(record, deckCalculateFullPathForFile(name), errors);
}

bool INTEG_deck::deckCaseIsPredefined(int i)
{
    if (customerFile == nullptr || i < 0 || i >= deckCustomerFileGetCasesNumber()) return false;
    const TKI_deckCase& c = customerFile->cases[static_cast<std::size_t>(i)];
    if (m_model != nullptr) {
        if (INTEG_solver* solver = m_model->getSolver()) {
            solver->deckCaseName = c.id;
            solver->deckCaseIndex = i;
        }
    }
    return c.type == TKI_deckCaseTransient || c.type == TKI_deckCaseParametric;
}

bool INTEG_deck::deckCaseApplyInputs(int i)
{
    if (customerFile == nullptr || m_model == nullptr || i < 0 || i >= deckCustomerFileGetCasesNumber()) return false;
    const TKI_deckCase& c = customerFile->cases[static_cast<std::size_t>(i)];
    if (c.reset) {
        m_model->RESET();
        deckReloadCardpack();
    }
    if (!c.initialise) return true;
    for (const TKI_deckInputItem& item : c.inputs) {
        const std::string n = canonicalVarName(item.id, false);
        const auto found = inputVars.find(n);
        if (found == inputVars.end()) {
            reportDeckVariableRestricted(std::cerr, "input", n);
            continue;
        }
        std::string value = item.value;
        if (value.empty()) {
            if (found->second != nullptr && found->second->deckVarCategory() == BOUNDARY &&
                m_model->useEquationForBoundaryStr(n, true)) {
                std::cout << "Deck: warning, boundary " << n << " will follow its default definition.\n";
                continue;
            }
            // The warning promises zero, so zero is what the variable gets.
            std::cout << "Deck: warning, var " << n << ": empty value in config file. It will be set with zero.\n";
            value = "0";
        }
        if (deck_API_SAEARP4868_c4868setS_internal(this, n.c_str(), value.c_str()) != 0) {
            // The variable keeps its earlier value: the case would run on an input it was not given.
            std::cout.flush();
            std::cerr << "Deck: input: " << lastMessage << std::endl;
            return false;
        }
        std::cout << "Deck: input: " << n << "= " << value << std::endl;
    }
    return true;
}

bool INTEG_deck::deck_managed_ProcessCustomCase(int i)
{
    if (customerFile == nullptr || i < 0 || i >= deckCustomerFileGetCasesNumber()) return false;
    const TKI_deckCase& c = customerFile->cases[static_cast<std::size_t>(i)];
    if (c.execute) {
        if (!deckCaseApplyInputs(i)) return false;
        return deck_API_SAEARP4868_c4868run_internal(this) <= 0;
    }
    if (verbose)
        std::cout << "Deck: current case (order: <<" << i + 1 << ") is skipped according to deck customer file."
                  << std::endl;
    return true;
}

bool INTEG_deck::deckRunPredefinedCase(int i)
{
    if (processDeck != nullptr && processDeck->verbose) std::cout << "> Running predefined case." << std::endl;
    if (customerFile == nullptr || m_model == nullptr || i < 0 || i >= deckCustomerFileGetCasesNumber()) return false;
    const TKI_deckCase& c = customerFile->cases[static_cast<std::size_t>(i)];
    if (!c.execute) return true;
    bool ok = true;
    // The case is timed from the end of its inputs; a throw while setting them is timed from here.
    // The clock is read only for the verbose line that shows it.
    const bool timed = verboseShown();
    std::int64_t clock = timed ? deckProcessorClock() : 0;
    try {
        if (!deckCaseApplyInputs(i)) return false;
        if (timed) clock = deckProcessorClock();
        if (c.type == TKI_deckCaseParametric) {
            INTEG_deck& table = processDeckOr(*this);
            table.deckClearCurrentCaseParameters();
            TKI_deckParametricRuntime runtime(c.parameters, c.id);
            int counter = 0;
            deckIterateParameter(runtime, counter);
            table.deckClearCurrentCaseParameters();
            // A parameter that could not be iterated leaves the case unfinished.
            if (runtime.definitionError) ok = false;
        } else if (c.type == TKI_deckCaseTransient) {
            double* targets[] = {&m_model->CINT, &m_model->TIME, &m_model->TSTOP};
            const char* names[] = {"CINT", "TIME", "TSTOP"};
            for (int k = 0; k < 3; ++k) {
                TKI_deckInputItem item;
                if (!customerFile->generalItemByName(names[k], c, item)) return false;
                parseReal(item.value.c_str(), *targets[k]);
            }
            m_model->resetErrorsLog(false);
            int code = 0;
            std::string message;
            m_model->INTEG(&code, &message);
            reportRunBadNumbers();
            processDeckOr(*this).deck_managed_OutputFileUpdate(i);
        } else {
            return false;
        }
    } catch (const ERROR_INFO& e) {
        std::cerr << e.msg() << std::endl;
        ok = false;
    } catch (const std::string& text) {
        std::cerr << text << std::endl;
        ok = false;
    } catch (const char* text) {
        std::cerr << text << std::endl;
        ok = false;
    } catch (const std::exception& e) {
        // A refused RANDOM parameter (its generator's reason) and the like.
        std::cerr << e.what() << std::endl;
        ok = false;
    } catch (...) {
        ok = false;
    }
    if (timed)
        std::cout << "> Processor time for this case: " << deckProcessorSecondsSince(clock) << " seconds." << std::endl;
    return ok;
}

bool INTEG_deck::deckIterateParameter(TKI_deckParametricRuntime& runtime, int& counter)
{
    DeckTrials trials(*this);
    return sweepDeckParameters(runtime, counter, trials, std::cerr);
}

bool INTEG_deck::deckLoadAllParametersForThisCase()
{
    if (customerFile == nullptr || currentCase < 0 || currentCase >= deckCustomerFileGetCasesNumber()) return true;
    if (customerFile->cases[static_cast<std::size_t>(currentCase)].type != TKI_deckCaseParametric) return true;
    for (const auto& entry : caseParameters) {
        const std::string n = canonicalVarName(entry.first, false);
        if (deck_API_SAEARP4868_c4868setD_internal(this, n.c_str(), entry.second) == 0)
            std::cout << "Deck: input-parameter: " << n << "= " << entry.second << std::endl;
        else
            reportDeckVariableRestricted(std::cerr, "input-parameter", n);
    }
    return true;
}

bool INTEG_deck::deckSaveCurrentCaseParameter(const std::string& id, double value)
{
    caseParameters[id] = value;
    return true;
}

bool INTEG_deck::deckClearCurrentCaseParameters()
{
    caseParameters.clear();
    return true;
}

bool INTEG_deck::deckLoadCustomerPublicInputs()
{
    try {
        if (m_model != nullptr)
            m_model->logLine("DBG1", "[INITIAL] Loading public inputs from deck customer file for current case...");
        return deckCaseApplyInputs(currentCase) && deckLoadAllParametersForThisCase();
    } catch (...) {
        return false;
    }
}
