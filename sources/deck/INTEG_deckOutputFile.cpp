// The deck output file "deck_output.txt": its preparation through the report view, the block of
// each case or the final table, and the final update that closes it.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>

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

// The entry the host interface's getter finds for the name while the output writers read, and
// whether it found the name; the name it then reads (the base name of a derivative reference).
MVC_symbol_info* readersEntry(INTEG_deck& deck, const std::string& name, bool& readable, std::string& readName)
{
    MVC_symbol_info* found = nullptr;
    deck.outputFileRead = true;
    readable = deck.deckCheckDirectReadVarAccess(name, &found);
    deck.outputFileRead = false;
    const bool derivative = readable && deckhost::isDerivativeReference(name, found);
    readName = derivative ? derivativeBaseName(name, true) : name;
    return derivative ? nullptr : found;
}

void resolveListed(INTEG_deck& deck, const INTEG_deckOutputValue& slot, INTEG_deckCaseOutput::t_variable& variable)
{
    bool readable = false;
    std::string readName;
    MVC_symbol_info* found = readersEntry(deck, slot.name, readable, readName);
    if (!readable) return;
    if (slot.numeric) {
        // Read straight when the getter reads a REAL or INTEGER variable under its own name (not
        // an experiment name, not a derivative reference).
        const int type = found != nullptr ? found->deckVarType() : 0;
        if (type == REAL || type == INTEGER) {
            variable.direct = found;
            variable.directType = type;
        }
        return;
    }
    // The getter reads the text of the model's symbol for the name it reads.
    INTEG_solver* solver = deck.model() != nullptr ? deck.model()->getSolver() : nullptr;
    MVC_symbol_info* entry = solver != nullptr ? solver->findSymbol(readName) : nullptr;
    if (entry == nullptr) return;
    variable.textEntry = entry;
    variable.textName = readName;
    const int type = entry->type();
    if (type == STRING || type == FILEPATH)
        variable.textKey = INTEG_deckCaseOutput::t_textKey::storedText;
    else if (type == ENUM && entry->nameSetId() < 0)
        variable.textKey = INTEG_deckCaseOutput::t_textKey::enumCode;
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
    resolveListed(deck, slot, variable);
    values.push_back(slot);
    variables.push_back(variable);
    names.push_back(name);
}

// The deck's case output for the mode, the frequency and the deck's widths, built anew when what
// it was built for has changed.
INTEG_deckCaseOutput& currentCaseOutput(INTEG_deck& deck, int mode)
{
    const std::size_t nameWidth = deck.outputNameWidth > 0 ? static_cast<std::size_t>(deck.outputNameWidth) : 0;
    const std::size_t valueWidth = deck.outputValueWidth > 0 ? static_cast<std::size_t>(deck.outputValueWidth) : 0;
    const int frequency = deck.customerFile->outputs.frequency;
    INTEG_deckCaseOutput& c = deck.caseOutput;
    if (c.built && c.customerFile == deck.customerFile && c.mode == mode && c.frequency == frequency &&
        c.nameWidth == nameWidth && c.valueWidth == valueWidth && c.inputCount == deck.inputVars.size() &&
        c.outputCount == deck.outputVars.size() && c.outputItemCount == deck.customerFile->outputsById.size())
        return c;
    c.clear();
    c.customerFile = deck.customerFile;
    c.mode = mode;
    c.frequency = frequency;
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

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The text the getter gives for a text variable read through its model symbol: at most 1000
// characters, up to the first zero character.
void readText(INTEG_deck& deck, const INTEG_deckCaseOutput::t_variable& variable, std::string& text)
{
    const std::string value =
        deck.model()->getSolver()->getSymbolValueString(variable.textEntry, variable.textName, -1);
    text.assign(value.c_str(), strnlen(value.c_str(), 1000));
}

// Whether what a text variable's text is made of is what it was at the last read; remembers it
// otherwise. False for a text without such a key (or without storage: its read reports that).
bool sameText(INTEG_deckCaseOutput::t_variable& variable)
{
    using t_textKey = INTEG_deckCaseOutput::t_textKey;
    MVC_symbol_info& entry = *variable.textEntry;
    if (variable.textKey == t_textKey::storedText) {
        const char* stored = entry.valueText();
        if (stored == nullptr) return false;
        if (variable.storedText == stored) return true;
        variable.storedText = stored;
        return false;
    }
    if (variable.textKey == t_textKey::enumCode && entry.deckVarValueAddress() != nullptr) {
        const int code = entry.valueAsInteger();
        if (code == variable.storedCode) return true;
        variable.storedCode = code;
    }
    return false;
}

// Reads the listed values as readForOutput does and formats those that changed: as the case
// block's cells, after the names' fields `caseNames` and in value fields of `width` (each
// changed cell's part firstPart + its index added to `changedParts`), or (no names) as the final
// table's entries. A value read straight from its entry or its model symbol has what the
// getter's ready check leaves, an empty last message. True when every value could be read.
bool readListed(INTEG_deck& deck, std::vector<INTEG_deckOutputValue>& values,
                std::vector<INTEG_deckCaseOutput::t_variable>& variables, const std::vector<std::string>* caseNames,
                std::size_t width, std::vector<std::size_t>* changedParts = nullptr, std::size_t firstPart = 0)
{
    bool allRead = true;
    const bool ready = deck.initialised && deck.deckVarMap != nullptr && deck.model() != nullptr;
    const std::size_t count = values.size();
    INTEG_deckOutputValue* const valueAt = values.data();
    INTEG_deckCaseOutput::t_variable* const variableAt = variables.data();
    for (std::size_t k = 0; k < count; ++k) {
        INTEG_deckOutputValue& v = valueAt[k];
        INTEG_deckCaseOutput::t_variable& variable = variableAt[k];
        bool changed = !v.formatted;
        if (ready && variable.direct != nullptr) {
            deck.lastMessage.clear();
            const double value = variable.directType == REAL ? variable.direct->valueAsReal()
                                                             : static_cast<double>(variable.direct->valueAsInteger());
            changed = changed || !sameBits(value, v.value);
            v.value = value;
        } else if (ready && variable.textEntry != nullptr) {
            deck.lastMessage.clear();
            // The key is taken at every read, so that it belongs to the text last read (the
            // first read, before which nothing is formatted, included).
            const bool same = sameText(variable);
            if (changed || !same) {
                std::string text;
                readText(deck, variable, text);
                changed = changed || text != v.text;
                v.text.swap(text);
            }
        } else {
            INTEG_deckOutputValue read = readForOutput(deck, v.name, variable.symbol);
            v.readable = read.readable;
            if (!v.readable) {
                v.formatted = false;
                allRead = false;
                continue;
            }
            changed = changed || (v.numeric ? !sameBits(read.value, v.value) : read.text != v.text);
            v.value = read.value;
            v.text.swap(read.text);
        }
        v.readable = true;
        if (!changed) continue;
        if (caseNames != nullptr) {
            formatDeckCaseCell(v, (*caseNames)[k], width);
            if (changedParts != nullptr) changedParts->push_back(firstPart + k);
        } else {
            formatDeckFinalEntry(v);
        }
    }
    return allRead;
}

// c.labels := the labels of the current calculation, the RUV text only when it is shown;
// c.labelChanged says which of them differ from the last block's or row's.
void refreshLabels(INTEG_deck& deck, INTEG_deckCaseOutput& c, bool withRuv)
{
    INTEG_deckCaseLabels& labels = c.labels;
    INTEG_solver* solver = deck.model() != nullptr ? deck.model()->getSolver() : nullptr;
    if (solver == nullptr) {
        labels = INTEG_deckCaseLabels();
        std::fill(std::begin(c.labelChanged), std::end(c.labelChanged), true);
        c.labelsRead = false;
        return;
    }
    const INTEG_calculation_stamp& stamp = solver->calcStamp();
    const auto update = [](std::string& label, std::string text, bool& changed) {
        changed = label != text;
        if (changed) label.swap(text);
    };
    update(labels.metacase, stamp.labelDeckMetacaseFinal(), c.labelChanged[0]);
    update(labels.caseLabel, stamp.labelDeckCase(), c.labelChanged[1]);
    update(labels.calc, stamp.labelDeckCalc(), c.labelChanged[2]);
    // The status name and the RUV text, made again only for other numbers.
    const int status = stamp.result.m_status;
    c.labelChanged[3] = !c.labelsRead || status != c.status;
    if (c.labelChanged[3]) {
        c.status = status;
        labels.status = statusIntegrationName(status);
    }
    const int ruv[4] = {stamp.result.severity(), stamp.result.errorCode(), stamp.result.category(),
                        stamp.result.source()};
    c.labelChanged[4] = withRuv && (!c.labelsRead || !std::equal(std::begin(ruv), std::end(ruv), std::begin(c.ruv)));
    if (c.labelChanged[4]) {
        std::copy(std::begin(ruv), std::end(ruv), std::begin(c.ruv));
        labels.ruv = formatErrorCode(ruv[0], ruv[1], ruv[2], ruv[3]);
    }
    labels.blankValues = status == BRANCH_TYPE;
    c.labelsRead = true;
}

// Writes the changed labels and cells of this block over their places in the last one; false
// when the block must be composed anew: the last one cannot be written over, the values are
// blank or not all of them could be read (`allRead`), or a changed part would not keep its
// length.
bool patchBlock(INTEG_deckCaseOutput& c, bool allRead)
{
    if (!c.patchable || c.labels.blankValues || !allRead) return false;
    const std::string* labels[5] = {&c.labels.metacase, &c.labels.caseLabel, &c.labels.calc, &c.labels.status,
                                    &c.labels.ruv};
    for (std::size_t j = 0; j < 5; ++j) {
        if (!c.labelChanged[j]) continue;
        const std::string& label = *labels[j];
        const std::pair<std::size_t, std::size_t>& place = c.places[j];
        if (std::max(label.size(), c.valueWidth) != place.second) return false;
        char* field = &c.block[place.first];
        if (!label.empty()) std::memcpy(field, label.data(), label.size());
        std::memset(field + label.size(), ' ', place.second - label.size());
    }
    const std::size_t firstOutput = 5 + c.inputs.size();
    for (std::size_t part : c.changedCells) {
        const INTEG_deckOutputValue& v = part < firstOutput ? c.inputs[part - 5] : c.outputs[part - firstOutput];
        const std::pair<std::size_t, std::size_t>& place = c.places[part];
        if (v.field.size() != place.second) return false;
        std::memcpy(&c.block[place.first], v.field.data(), place.second);
    }
    return true;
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
    refreshLabels(*this, c, deckOutputWritesRuv(mode));
    // The parts of the block: the five labels, the inputs' cells, the outputs' cells.
    c.changedCells.clear();
    const bool inputsRead =
        readListed(*this, c.inputs, c.inputVariables, &c.layout.inputs, c.valueWidth, &c.changedCells, 5);
    const bool allRead = readListed(*this, c.outputs, c.outputVariables, &c.layout.outputs, c.valueWidth,
                                    &c.changedCells, 5 + c.inputs.size()) &&
                         inputsRead;
    if (!patchBlock(c, allRead)) {
        c.block.clear();
        appendDeckCaseBlock(c.block, c.layout, c.labels, c.inputs, c.outputs, std::cerr, &c.places);
        c.patchable = !c.labels.blankValues && allRead && c.places.size() == 5 + c.inputs.size() + c.outputs.size();
    }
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
    refreshLabels(*this, c, deckOutputWritesRuv(mode));
    readListed(*this, c.outputs, c.outputVariables, nullptr, c.valueWidth);
    addDeckFinalRow(finalTable, c.labels, mode, c.outputs, std::cerr);
    return true;
}
