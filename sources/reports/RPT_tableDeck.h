#pragma once
// The report view behind the deck output file. Built over a model with a deck, it writes the
// file's header (reports/RPT_tableDeckHeader.h) and points the deck's output stream at its own
// stream; afterwards every update of the model's views asks the deck to append the current
// case and refreshes the deck's SAE AS4191 tables. The view is named by its file name, so the
// model finds it again. Its file is closed after the header; the deck opens it again to append,
// through the stream's buffer, which a fatal error that ends the process flushes first.
#include <string>

#include "MVC/MVC_view.h"
#include "core/TKI_fstream.h"
#include "core/ZELINT_export.h"

class INTEG_solver;
class TKI_manager;

// The kind the report of a deck output file that could not be written names ("Error in deck
// output file ...").
ZELINT_API extern const char* const RPT_deckOutputFileKind;

class ZELINT_API RPT_tableDeck : public MVC_view {
public:
    // A model without a deck gives a view that writes nothing. A file that cannot be created is
    // reported (211), one whose header does not reach it whole 250 (RPT_deckOutputFileKind, the
    // file name, the system's reason); both throw on a model that raises fatal reports, and
    // leave the deck's stream pointer as it was.
    RPT_tableDeck(INTEG_solver* model, const char* fileName, const char* variableList);
    // Closes the stream; a deck whose stream pointer still points at it is left without one.
    ~RPT_tableDeck() override;
    // Nothing for a "steady-internal" calculation, without a deck, or when the main model is not
    // a deck model.
    void update(double time, INTEG_calculation_stamp* stamp) override;
    // The system's reason when the header did not reach the file whole; empty otherwise.
    const std::string& headerWriteFailure() const { return m_headerWriteFailure; }

private:
    TKI_ofstream m_stream;
    // The manager that flushes the stream's buffer before a fatal error ends the process, and
    // the id of that flush (0: none).
    TKI_manager* m_fatalFlushManager = nullptr;
    int m_fatalFlush = 0;
    std::string m_headerWriteFailure;
};

// A new RPT_tableDeck when className is exactly "RPT_tableDeck"; null otherwise.
ZELINT_API MVC_view* createTableDeckView(const char* className, INTEG_solver* model, const char* fileName,
                                         const char* variableList);
