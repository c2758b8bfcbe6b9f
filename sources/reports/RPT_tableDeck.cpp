/*
 * Creates the deck's output file and lends its stream to the deck. The constructor writes the
 * composed header and, only when that succeeds, stores the stream's address in the deck; update
 * writes no text itself but has the deck update its output for the current case and then refreshes
 * its tables. The destructor takes back what the constructor handed out, since both the deck's
 * pointer and the fatal-flush callback refer to this object.
 */
#include "reports/RPT_tableDeck.h"

#include <cstring>
#include <iostream>

#include "MVC/MVC_symbol_info.h"
#include "core/INTEG_topClass.h"
#include "core/TKI_manager.h"
#include "core/TKI_dates.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckAS4191.h"
#include "deck/INTEG_deckOutputText.h"
#include "deckfiles/TKI_deckInputFile.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "reports/RPT_tableDeckHeader.h"
#include "solver/INTEG_solver.h"

const char* const RPT_deckOutputFileKind = "deck output";

namespace {

// "Cannot open file %s (maybe ...)" and "Error in %s file \"%s\":\n%s".
const int kOpenError = 211;
const int kWriteError = 250;

// Units "m" give "(m)"; a null symbol and a symbol without units both give "(-)".
std::string unitCell(MVC_symbol_info* symbol)
{
    const std::string units = symbol != nullptr ? symbol->units() : std::string();
    return units.empty() ? "(-)" : "(" + units + ")";
}

RPT_tableDeckHeader composeHeader(INTEG_deck& deck)
{
    RPT_tableDeckHeader h;
    if (deck.customerFile != nullptr) {
        h.title = deck.customerFile->outputs.title;
        h.mode = deck.customerFile->outputs.mode;
        h.frequency = deck.customerFile->outputs.frequency;
    }
    currentDateAndTime(h.date, h.time);
    // Widths below zero become 0 before the cast, since a value such as -1 would otherwise turn
    // into a huge unsigned width.
    h.nameWidth = deck.outputNameWidth > 0 ? static_cast<std::size_t>(deck.outputNameWidth) : 0;
    h.unitsWidth = deck.outputValueWidth > 0 ? static_cast<std::size_t>(deck.outputValueWidth) : 0;
    for (const auto& input : deck.inputVars)
        h.inputs.emplace_back(input.second != nullptr ? input.second->deckVarRecord().name : std::string(),
                              unitCell(input.second));
    if (deck.customerFile != nullptr && deck.deckVarMap != nullptr) {
        for (const TKI_deckOutputItem& item : deck.customerFile->outputs.items) {
            // An item unknown to the deck's variable map gets no column. One that is in the map
            // but has no public variable keeps its column, with "(-)" as units. The lookup uses
            // the canonical name while the header shows the id as the customer file gives it.
            if (deck.deckVarMap->find(item.id) == deck.deckVarMap->end()) continue;
            const auto symbol = deck.publicVars.find(canonicalVarName(item.id, false));
            h.outputs.emplace_back(item.id, unitCell(symbol != deck.publicVars.end() ? symbol->second : nullptr));
        }
    }
    return h;
}

}  // namespace

RPT_tableDeck::RPT_tableDeck(INTEG_solver* model, const char* fileName, const char* variableList)
    : MVC_view(model, fileName != nullptr ? fileName : "", variableList, true, true, false)
{
    if (model == nullptr || model->deck == nullptr) return;
    INTEG_deck& deck = *model->deck;
    const std::string file = fileName != nullptr ? fileName : "";
    if (deck.verbose) std::cout << "Deck: begin creating deck file for output reporting: " << file << std::endl;
    m_stream.open(file, TKI_modeOut | TKI_modeTrunc);
    const bool opened = m_stream.is_open() && !m_stream.fail() && !m_stream.bad();
    bool written = opened;
    if (opened) {
        const std::string header = composeHeader(deck).text();
        m_stream.write(header.data(), static_cast<std::streamsize>(header.size()));
        // Closing clears the state, so the write is judged first; the close flushes the header.
        written = m_stream.good();
        m_stream.close();
        written = written && !m_stream.fail();
    }
    // A failed open and a failed write are reported as different errors, and only the latter has a
    // failure text. Returning here leaves the deck's outputFile untouched and registers no flush
    // callback.
    if (!written) {
        if (opened) m_headerWriteFailure = m_stream.writeFailureText();
        if (INTEG_topClass* top = model->topClass()) {
            if (opened)
                top->runErrReport(kWriteError, RPT_deckOutputFileKind, file.c_str(), m_headerWriteFailure.c_str());
            else
                top->runErrReport(kOpenError, file.c_str());
        }
        return;
    }
    // The deck gets the address of a member that was closed after the header, so the pointer is
    // valid only while this view lives and does not imply an open file.
    deck.outputFile = &m_stream;
    if (INTEG_topClass* top = model->topClass()) {
        m_fatalFlushManager = top->manager();
        // The callback captures this view and may run while the stream is closed, hence the test
        // before flushing.
        if (m_fatalFlushManager != nullptr)
            m_fatalFlush = m_fatalFlushManager->addFatalFlush([this] {
                if (m_stream.is_open()) m_stream.flush();
            });
    }
    if (deck.verbose) std::cout << "Deck: end of creating deck file for output reporting." << std::endl;
}

RPT_tableDeck::~RPT_tableDeck()
{
    // Withdrawn first, so that the manager cannot call into a view that is being destroyed.
    if (m_fatalFlushManager != nullptr) m_fatalFlushManager->removeFatalFlush(m_fatalFlush);
    m_stream.close();
    MVC_model* owner = model();
    // Cleared only while it still points to this stream; if another one has been installed since,
    // the deck keeps that one.
    if (owner != nullptr && owner->deck != nullptr && owner->deck->outputFile == &m_stream)
        owner->deck->outputFile = nullptr;
}

// The time is ignored. Both the owning model and the main model must have a deck, but the output
// and the tables are those of the owning model's deck.
void RPT_tableDeck::update(double, INTEG_calculation_stamp* stamp)
{
    MVC_model* owner = model();
    if (owner == nullptr || owner->deck == nullptr) return;
    if (stamp != nullptr && stamp->kind == "steady-internal") return;
    INTEG_topClass* top = topClass();
    INTEG_topClass* mainModel = top != nullptr ? top->mainModel() : nullptr;
    if (mainModel == nullptr || !mainModel->deck) return;
    // Filled in only when no current simulation is set; it stays null if the main model is not an
    // INTEG_simula.
    if (INTEG_simula::s_current == nullptr) INTEG_simula::s_current = dynamic_cast<INTEG_simula*>(mainModel);
    INTEG_deck& deck = *owner->deck;
    deck.deck_managed_OutputFileUpdate(deck.currentCase);
    as4191RefreshTables(deck);
}

MVC_view* createTableDeckView(const char* className, INTEG_solver* model, const char* fileName,
                              const char* variableList)
{
    if (className == nullptr || std::strcmp(className, "RPT_tableDeck") != 0) return nullptr;
    return new RPT_tableDeck(model, fileName, variableList);
}
