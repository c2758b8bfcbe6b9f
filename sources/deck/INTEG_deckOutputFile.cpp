// The deck output file "deck_output.txt": its preparation through the report view, the block of
// each case or the final table, and the final update that closes it.
#include <iostream>

#include "MVC/MVC_symbol_info.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_fstream.h"
#include "core/TKI_messageCatalogue.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_varNames.h"
#include "deck/INTEG_deck.h"
#include "deck/INTEG_deckARP4868.h"
#include "deck/INTEG_deckHostText.h"
#include "deck/INTEG_deckOutputText.h"
#include "deckfiles/TKI_deckInputFile.h"
#include "kernel/INTEG_calculation_stamp.h"
#include "kernel/INTEG_simula.h"
#include "reports/RPT_tableDeck.h"
#include "solver/INTEG_solver.h"

namespace {

const char* const kOutputFileName = "deck_output.txt";
// "RUV:99:211:03:98 Cannot open file %s (maybe either it does not exist or it has no write permission)\n"
const int kCannotOpen = 211;
// "RUV:99:250:01:98 Error in %s file \"%s\":\n%s \n": with RPT_deckOutputFileKind, the file
// name and the system's reason.
const int kCannotWrite = 250;

// One variable read the way the output file shows it: REAL and INTEGER as numbers, every other
// type as text (at most 1000 characters). Public inputs are readable while outputFileRead is set.
INTEG_deckOutputValue readForOutput(INTEG_deck& deck, const std::string& name, MVC_symbol_info* symbol)
{
    INTEG_deckOutputValue v;
    v.name = name;
    v.units = symbol != nullptr ? symbol->units() : std::string();
    const int type = symbol != nullptr ? symbol->deckVarType() : 1;
    v.numeric = type == 1 || type == 2;
    deck.outputFileRead = true;
    if (v.numeric) {
        v.readable = deck_API_SAEARP4868_c4868getD_internal(&deck, name.c_str(), &v.value) == 0;
    } else {
        char text[1001] = {0};
        v.readable = deck_API_SAEARP4868_c4868getS_internal(&deck, name.c_str(), text, sizeof text) == 0;
        if (v.readable) v.text = text;
    }
    deck.outputFileRead = false;
    return v;
}

// The labels of the current calculation; the RUV text only when it is shown.
INTEG_deckCaseLabels currentLabels(INTEG_deck& deck, bool withRuv)
{
    INTEG_deckCaseLabels labels;
    INTEG_solver* solver = deck.model() != nullptr ? deck.model()->getSolver() : nullptr;
    if (solver == nullptr) return labels;
    const INTEG_calculation_stamp& stamp = solver->calcStamp();
    labels.metacase = stamp.labelDeckMetacaseFinal();
    labels.caseLabel = stamp.labelDeckCase();
    labels.calc = stamp.labelDeckCalc();
    labels.status = statusIntegrationName(stamp.result.m_status);
    if (withRuv)
        labels.ruv = formatErrorCode(stamp.result.severity(), stamp.result.errorCode(), stamp.result.category(),
                                     stamp.result.source());
    labels.blankValues = stamp.result.m_status == BRANCH_TYPE;
    return labels;
}

// The output items of the customer file in id order that are public outputs, with their entries.
template <typename Visit>
void forEachOutput(INTEG_deck& deck, Visit visit)
{
    for (const auto& item : deck.customerFile->outputsById) {
        const std::string name = canonicalVarName(item.first, false);
        const auto found = deck.outputVars.find(name);
        if (found != deck.outputVars.end()) visit(name, found->second);
    }
}

// --- the case blocks' layout, kept between trials -------------------------------------------

// The entry from which a listed variable's value can be read straight: what the host interface's
// getter finds for the name while the output writers read, when it reads a REAL or INTEGER
// variable under its own name (not an experiment name, not a derivative reference); else null.
MVC_symbol_info* directEntry(INTEG_deck& deck, const std::string& name, const INTEG_deckOutputValue& slot)
{
    if (!slot.numeric) return nullptr;
    MVC_symbol_info* found = nullptr;
    deck.outputFileRead = true;
    const bool readable = deck.deckCheckDirectReadVarAccess(name, &found);
    deck.outputFileRead = false;
    if (!readable || found == nullptr || deckhost::isDerivativeReference(name, found)) return nullptr;
    const int type = found->deckVarType();
    return type == REAL || type == INTEGER ? found : nullptr;
}

void addListed(INTEG_deck& deck, const std::string& name, MVC_symbol_info* symbol,
               std::vector<INTEG_deckOutputValue>& values, std::vector<INTEG_deckCaseOutput::t_variable>& variables,
               std::vector<std::string>& names)
{
    // The slot as readForOutput fills it, without the value.
    INTEG_deckOutputValue slot;
    slot.name = name;
    slot.units = symbol != nullptr ? symbol->units() : std::string();
    const int type = symbol != nullptr ? symbol->deckVarType() : 1;
    slot.numeric = type == 1 || type == 2;
    INTEG_deckCaseOutput::t_variable variable;
    variable.symbol = symbol;
    variable.direct = directEntry(deck, name, slot);
    if (variable.direct != nullptr) variable.directType = variable.direct->deckVarType();
    values.push_back(slot);
    variables.push_back(variable);
    names.push_back(name);
}

// The deck's case output for the mode and the deck's widths, built anew when what it was built
// for has changed.
INTEG_deckCaseOutput& currentCaseOutput(INTEG_deck& deck, int mode)
{
    const std::size_t nameWidth = deck.outputNameWidth > 0 ? static_cast<std::size_t>(deck.outputNameWidth) : 0;
    const std::size_t valueWidth = deck.outputValueWidth > 0 ? static_cast<std::size_t>(deck.outputValueWidth) : 0;
    INTEG_deckCaseOutput& c = deck.caseOutput;
    if (c.built && c.customerFile == deck.customerFile && c.mode == mode && c.nameWidth == nameWidth &&
        c.valueWidth == valueWidth && c.inputCount == deck.inputVars.size() &&
        c.outputCount == deck.outputVars.size() && c.outputItemCount == deck.customerFile->outputsById.size())
        return c;
    c.clear();
    c.customerFile = deck.customerFile;
    c.mode = mode;
    c.nameWidth = nameWidth;
    c.valueWidth = valueWidth;
    c.inputCount = deck.inputVars.size();
    c.outputCount = deck.outputVars.size();
    c.outputItemCount = deck.customerFile->outputsById.size();
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    if (deckOutputWritesVariables(mode)) {
        for (const auto& input : deck.inputVars)
            addListed(deck, input.first, input.second, c.inputs, c.inputVariables, inputNames);
        forEachOutput(deck, [&](const std::string& name, MVC_symbol_info* symbol) {
            addListed(deck, name, symbol, c.outputs, c.outputVariables, outputNames);
        });
    }
    c.layout = makeDeckCaseLayout(mode, nameWidth, valueWidth, inputNames, outputNames);
    c.built = true;
    return c;
}

// Reads the listed values as readForOutput does; a value read straight from its entry has what
// the getter's ready check leaves, an empty last message.
void readListed(INTEG_deck& deck, std::vector<INTEG_deckOutputValue>& values,
                const std::vector<INTEG_deckCaseOutput::t_variable>& variables)
{
    const bool ready = deck.initialised && deck.deckVarMap != nullptr && deck.model() != nullptr;
    for (std::size_t k = 0; k < values.size(); ++k) {
        INTEG_deckOutputValue& v = values[k];
        const INTEG_deckCaseOutput::t_variable& variable = variables[k];
        if (ready && variable.direct != nullptr) {
            deck.lastMessage.clear();
            v.value = variable.directType == REAL ? variable.direct->valueAsReal()
                                                  : static_cast<double>(variable.direct->valueAsInteger());
            v.readable = true;
            continue;
        }
        INTEG_deckOutputValue read = readForOutput(deck, v.name, variable.symbol);
        v.readable = read.readable;
        v.value = read.value;
        v.text.swap(read.text);
    }
}

bool openForAppending(TKI_ofstream& stream)
{
    if (!stream.is_open()) stream.open(kOutputFileName, TKI_modeOut | TKI_modeApp);
    return stream.is_open();
}

// Appends through the stream's buffer; false when the stream refused the text (a full or broken
// file shows when the buffer is written, at the latest at the flush of the case's end), with the
// system's reason in `failure` (empty when the file could not be opened).
bool appendBuffered(TKI_ofstream& stream, const std::string& text, std::string& failure)
{
    if (!openForAppending(stream)) return false;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (stream.good()) return true;
    failure = stream.writeFailureText();
    return false;
}

// Appends the final table piece by piece and flushes; false when any of it did not reach the
// file (the system's reason in `failure`; empty when the file could not be opened).
bool appendTable(TKI_ofstream& stream, const INTEG_deckFinalTable& table, std::string& failure)
{
    if (!openForAppending(stream)) return false;
    const bool whole = table.write([&stream](const std::string& piece) {
        stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return stream.good();
    });
    stream.flush();
    if (whole && stream.good()) return true;
    failure = stream.writeFailureText();
    return false;
}

// Flushes and closes an open stream; false when what was pending did not reach the file, with
// the system's reason in `failure`.
bool closeWritten(TKI_ofstream& stream, std::string& failure)
{
    if (!stream.is_open()) return true;
    stream.flush();
    const bool flushed = stream.good();
    stream.close();
    if (flushed && !stream.fail()) return true;
    failure = stream.writeFailureText();
    return false;
}

// Keeps the first failure of the output file in a run: its catalogue line on the error stream,
// which "-s" leaves on, and its RUV for the batch loop.
void keepOutputFailure(INTEG_deck& deck, const ERROR_INFO& failure)
{
    if (deck.outputFailureRuv != 0) return;
    deck.outputFailureRuv = failure.ruvNumber();
    std::cerr << "Deck: RUV:" << failure.ruvCode() << " " << failure.msg() << std::flush;
}

// The first failure of the output file in a run: a file that cannot be opened is 211 with the
// file name, one whose text did not all reach it 250 with the system's reason (`writeFailure`).
// The report goes through the model (unless the report view made it already), which records it
// in the model's error lists (a fatal report may raise; it ends here); then it is kept.
void failOutput(INTEG_deck& deck, bool reported, const std::string& writeFailure = std::string())
{
    if (deck.outputFailureRuv != 0) return;
    const bool opened = !writeFailure.empty();
    const int code = opened ? kCannotWrite : kCannotOpen;
    const TKI_messageEntry* entry = findMessage(code);
    std::string codeText;
    std::string format;
    int severity = 0;
    int category = 0;
    int source = 0;
    if (entry != nullptr) splitMessageCode(entry->text, codeText, format, severity, category, source);
    const std::string message =
        opened ? formatString(format.c_str(), RPT_deckOutputFileKind, kOutputFileName, writeFailure.c_str())
               : formatString(format.c_str(), kOutputFileName);
    if (!reported && deck.model() != nullptr) {
        try {
            if (opened)
                deck.model()->runErrReport(code, RPT_deckOutputFileKind, kOutputFileName, writeFailure.c_str());
            else
                deck.model()->runErrReport(code, kOutputFileName);
        } catch (const ERROR_INFO&) {
        }
    }
    keepOutputFailure(deck, ERROR_INFO(severity, code, category, source, "", message, ERROR_INFO::noKillpoint));
}

}  // namespace

bool INTEG_deck::deck_managed_OutputFileCreate()
{
    if (customerFile == nullptr) return false;
    if (customerFile->outputs.mode == 3) return true;
    outputFailureRuv = 0;
    // Whether the report view reported the file it could not create, and the system's reason when
    // it could not write the header.
    bool reported = false;
    std::string headerFailure;
    try {
        finalTable.clear();
        caseOutput.clear();
        INTEG_solver* solver = m_model != nullptr ? m_model->getSolver() : nullptr;
        if (solver == nullptr) return false;
        if (MVC_view* existing = solver->findView(kOutputFileName)) {
            existing->setActive(true);
            return true;
        }
        RPT_tableDeck* view = new RPT_tableDeck(solver, kOutputFileName, nullptr);
        headerFailure = view->headerWriteFailure();
        if (solver->findView(kOutputFileName) != view) delete view;
        if (outputFile != nullptr) return true;
        reported = true;
    } catch (const ERROR_INFO& e) {
        // The view's report raised from its constructor: the record is the failure.
        keepOutputFailure(*this, e);
        return false;
    } catch (...) {
    }
    failOutput(*this, reported, headerFailure);
    return false;
}

bool INTEG_deck::deck_managed_OutputFileUpdate(long i)
{
    if (customerFile == nullptr) return false;
    const int mode = customerFile->outputs.mode;
    if (mode == 3) return true;
    if (outputFailureRuv != 0) return false;
    bool r = false;
    if (customerFile->outputs.frequency == 0)
        r = deck_managed_WriteOutputsCase(outputFile, mode, static_cast<int>(i));
    else if (customerFile->outputs.frequency == 1)
        r = deck_managed_WriteOutputsFinal(outputFile, mode, static_cast<int>(i));
    std::string failure;
    if (outputFile != nullptr && (!r || i == -1) && !closeWritten(*outputFile, failure)) {
        failOutput(*this, false, failure);
        r = false;
    }
    return r;
}

bool INTEG_deck::deck_managed_OutputFileUpdateFinal() { return deck_managed_OutputFileUpdate(-1); }

bool INTEG_deck::deck_managed_OutputFileFlush()
{
    if (outputFailureRuv != 0) return false;
    if (outputFile == nullptr || !outputFile->is_open()) return true;
    outputFile->flush();
    if (outputFile->good()) return true;
    failOutput(*this, false, outputFile->writeFailureText());
    std::string ignored;
    closeWritten(*outputFile, ignored);
    return false;
}

bool INTEG_deck::deck_managed_WriteOutputsCase(TKI_ofstream* stream, int mode, int i)
{
    if (customerFile == nullptr || stream == nullptr || i < 0 || i >= deckCustomerFileGetCasesNumber()) return false;
    INTEG_deckCaseOutput& c = currentCaseOutput(*this, mode);
    readListed(*this, c.inputs, c.inputVariables);
    readListed(*this, c.outputs, c.outputVariables);
    c.block.clear();
    appendDeckCaseBlock(c.block, c.layout, currentLabels(*this, deckOutputWritesRuv(mode)), c.inputs, c.outputs,
                        std::cerr);
    std::string failure;
    if (!appendBuffered(*stream, c.block, failure)) {
        failOutput(*this, false, failure);
        return false;
    }
    return true;
}

bool INTEG_deck::deck_managed_WriteOutputsFinal(TKI_ofstream* stream, int mode, int i)
{
    if (customerFile == nullptr || stream == nullptr) return false;
    if (i == -1) {
        if (!finalTable.ready()) return false;
        std::string failure;
        if (!appendTable(*stream, finalTable, failure)) {
            failOutput(*this, false, failure);
            return false;
        }
        return true;
    }
    if (i < 0 || i >= deckCustomerFileGetCasesNumber()) return false;
    INTEG_deckCaseOutput& c = currentCaseOutput(*this, mode);
    readListed(*this, c.outputs, c.outputVariables);
    addDeckFinalRow(finalTable, currentLabels(*this, deckOutputWritesRuv(mode)), mode, c.outputs, std::cerr);
    return true;
}
