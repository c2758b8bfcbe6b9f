#include "remote/INTEG_opcuaServerMethods.h"

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_variableLines.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_files.h"
#include "deck/INTEG_deck.h"
#include "kernel/INTEG_simula.h"
#include "remote/INTEG_opcuaBusText.h"
#include "remote/INTEG_opcuaServerSpace.h"
#include "remote/INTEG_opcuaSettings.h"
#include "reports/RPT_saturated.h"
#include "solver/INTEG_solver.h"

namespace {

using ua::NodeId;
using ua::StatusCode;
using ua::TypeId;
using ua::Variant;
namespace status = ua::status;

const char* const kStateIn = "state_in.rpt";
const char* const kStateOut = "state_out.rpt";
const std::size_t kStatePiece = 50000;

std::size_t s_busTextMax = OpcuaServerSettings().busTextMax;

using MethodBody = StatusCode (*)(const std::string& input, Variant& output);

// "NAME begins", the body, "NAME ends"; whatever the body throws answers BadInternalError.
StatusCode runMethod(const char* logName, MethodBody body, const std::vector<Variant>& input,
                     std::vector<Variant>& output)
{
    serverLog(ua::LogCategory::Server, "%s begins", logName);
    StatusCode rc = status::BadInternalError;
    try {
        const std::string* text = input.empty() ? nullptr : input[0].scalarValue<TypeId::String>();
        if (text != nullptr && !output.empty()) rc = body(*text, output[0]);
    } catch (...) {
        rc = status::BadInternalError;
    }
    serverLog(ua::LogCategory::Server, "%s ends", logName);
    return rc;
}

StatusCode methodRun(const std::string& input, Variant& output)
{
    output.setScalar<TypeId::String>("RUN output." + input);
    if (processDeck == nullptr) return status::BadInternalError;
    processDeck->deckOpcuaUpdateDeckSpace();
    processDeck->opRun();
    processDeck->deckOpcuaUpdateServerSpace(true);
    return status::Good;
}

StatusCode methodIntegCint(const std::string& input, Variant& output)
{
    output.setScalar<TypeId::String>("INTEG_CINT output." + input);
    if (processDeck == nullptr) return status::BadInternalError;
    runCommunicationInterval(*processDeck);
    return status::Good;
}

StatusCode methodReset(const std::string& input, Variant& output)
{
    output.setScalar<TypeId::String>("RESET output: " + input);
    if (processDeck == nullptr || !processDeck->opReset()) return status::BadInternalError;
    processDeck->deckOpcuaUpdateServerSpace(false);
    return status::Good;
}

// The text in pieces of kStatePiece characters; an exact multiple ends with an empty piece.
std::vector<std::string> statePieces(const std::string& text)
{
    std::vector<std::string> pieces;
    const std::size_t count = text.size() / kStatePiece + 1;
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) pieces.push_back(text.substr(i * kStatePiece, kStatePiece));
    return pieces;
}

StatusCode methodSaveState(const std::string&, Variant& output)
{
    if (processDeck == nullptr) return status::BadInternalError;
    // A state left by an earlier save is never answered for this one.
    removeFile(kStateOut);
    const bool saved = processDeck->SAVE_STATE(kStateOut);
    std::string text;
    // A state the deck reports saved but that cannot be read back is lost: never answer it empty.
    const bool read = saved && readFileToString(kStateOut, text);
    if (!read) text.clear();
    output.setArray<TypeId::String>(statePieces(text));
    return read ? status::Good : status::BadInternalError;
}

// Whether a line of the state text names a variable of the deck's model (or is a state line of
// its events): a text without one restores nothing. Without a model the deck decides alone.
bool stateTextNamesAVariable(INTEG_deck& deck, const std::string& text)
{
    INTEG_simula* model = deck.model();
    if (model == nullptr || !model->solverExists()) return true;
    INTEG_solver& solver = *model->getSolver();
    const t_variableLineSyntax syntax{solver.listSeparator.empty() ? ',' : solver.listSeparator[0], ';'};
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const t_variableLine parsed = parseVariableLine(line, syntax);
        if (!parsed.hasName) continue;
        if (parsed.name == stateWhenKeyword || parsed.name == stateTimeEventKeyword) return true;
        if (solver.findSymbol(parsed.name) != nullptr || solver.arrayMap.count(parsed.name) != 0) return true;
    }
    return false;
}

// A text that restores nothing fails, with the reason in the log, whatever the deck answers.
StatusCode methodRestoreState(const std::string& input, Variant& output)
{
    const bool written = writeStringToFile(kStateIn, input);
    if (processDeck == nullptr) return status::BadInternalError;
    std::string failure;
    // Without the client's text on disk the deck would restore what an earlier call left there.
    if (!written) {
        failure = std::string(kStateIn) + " could not be written";
    } else if (!stateTextNamesAVariable(*processDeck, input)) {
        failure = "the text names no variable of the deck";
    } else {
        try {
            // The deck answers what the restore did: a named variable whose value does not read
            // sets nothing either.
            if (!processDeck->RESTORE_STATE(kStateIn, true)) failure = "the deck refused the state";
        } catch (const ERROR_INFO& e) {
            failure = e.msg();
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "the restore failed";
        }
    }
    output.setScalar<TypeId::String>("RESTORESTATE output." + input);
    if (failure.empty()) return status::Good;
    serverLog(ua::LogCategory::Server, "RESTORESTATE: nothing restored: %s", failure.c_str());
    return status::BadInternalError;
}

StatusCode methodSetbus(const std::string& input, Variant& output)
{
    output.setScalar<TypeId::String>(std::string());
    if (input.empty() || processDeck == nullptr || input.size() > s_busTextMax) return status::BadInternalError;
    INTEG_deck& deck = *processDeck;
    struct Real {
        std::string name;
        double value;
    };
    std::vector<Real> reals;
    std::vector<OpcuaBusItem> integers;  // B items, then I items
    std::vector<OpcuaBusItem> texts;
    const std::vector<OpcuaBusItem> items = readBusItems(input, 3);
    for (const OpcuaBusItem& item : items) {
        if (item.kind == 'R') reals.push_back({item.name, item.value.empty() ? 0.0 : busRealValue(item.value)});
        else if (item.kind == 'S') texts.push_back(item);
    }
    for (char kind : {'B', 'I'})
        for (const OpcuaBusItem& item : items)
            if (item.kind == kind) integers.push_back(item);

    for (const Real& r : reals) {
        if (r.name == "TIME") deck.opSetTIME(r.value);
        else if (r.name == "TSTOP") deck.opSetTSTOP(r.value);
        else if (r.name == "CINT") deck.opSetCINT(r.value);
        else if (!deck.checkBoundaryWithLaw(r.name)) deck.opSetVarValueD(r.name, r.value);
        deck.deckOpcuaUpdateServerVarD(r.name.c_str(), nullptr);
    }
    for (const OpcuaBusItem& item : integers) {
        deck.opSetVarValueI(item.name, busIntegerValue(item.value));
        deck.deckOpcuaUpdateServerVarI(item.name.c_str(), nullptr);
    }
    for (const OpcuaBusItem& item : texts) {
        deck.opSetVarValueC(item.name, item.value);
        deck.deckOpcuaUpdateServerVarS(item.name.c_str(), nullptr);
    }
    return status::Good;
}

bool isExperimentName(const std::string& name) { return name == "TIME" || name == "TSTOP" || name == "CINT"; }

// A real as the deck gives it; TIME, TSTOP and CINT are the model's time, stop time and interval.
bool readReal(INTEG_deck& deck, const std::string& name, double& value)
{
    if (name == "TIME") return deck.opGetTIME(value);
    if (name == "TSTOP") return deck.opGetTSTOP(value);
    if (name == "CINT") return deck.opGetCINT(value);
    return deck.opGetVarValueD(name, value);
}

// An integer as the deck gives it, or a real truncated toward zero (held in the int range).
bool readInteger(INTEG_deck& deck, const std::string& name, int& value)
{
    if (!isExperimentName(name) && deck.opGetVarValueI(name, value)) return true;
    double real = 0.0;
    if (!readReal(deck, name, real)) return false;
    value = saturatedInteger<int>(real);
    return true;
}

// The value text of a GETBUS item; false when the deck has no value of that kind for the name.
bool readBusValue(INTEG_deck& deck, OpcuaBusItem& item)
{
    if (item.kind == 'S') return deck.opGetVarValueC(item.name, item.value);
    if (item.kind == 'R') {
        double value = 0.0;
        if (!readReal(deck, item.name, value)) return false;
        item.value = busRealText(value);
        return true;
    }
    int value = 0;
    if (!readInteger(deck, item.name, value)) return false;
    item.value = item.kind == 'B' ? busBooleanText(value) : busIntegerText(value);
    return true;
}

// Reads only: no node and nothing of the model is written. An item the deck cannot answer stays
// in the reply without a value and fails the call, so that no value stands for it.
StatusCode methodGetbus(const std::string& input, Variant& output)
{
    output.setScalar<TypeId::String>(std::string());
    if (input.empty() || processDeck == nullptr || input.size() > s_busTextMax) return status::BadInternalError;
    INTEG_deck& deck = *processDeck;
    std::vector<OpcuaBusItem> answered = readBusItems(input, 2);
    bool all = !answered.empty();
    for (OpcuaBusItem& item : answered) {
        if (readBusValue(deck, item)) {
            serverNodeLog("Node read %s: %s", item.name.c_str(), item.value.c_str());
        } else {
            item.value.clear();
            all = false;
            serverLog(ua::LogCategory::Server, "GETBUS: no value of kind %c for %s", item.kind, item.name.c_str());
        }
    }
    output.setScalar<TypeId::String>(busReply(answered));
    return all ? status::Good : status::BadInternalError;
}

struct MethodEntry {
    const char* node;
    const char* logName;
    MethodBody body;
};

const MethodEntry kMethods[] = {
    {"method_reset", "RESET", methodReset},
    {"method_integ_cint", "INTEG_CINT", methodIntegCint},
    {"method_run", "RUN", methodRun},
    {"method_save_state", "SAVESTATE", methodSaveState},
    {"method_restore_state", "RESTORESTATE", methodRestoreState},
    {"method_setbus", "SETBUS", methodSetbus},
    {"method_getbus", "GETBUS", methodGetbus},
};

ua::Argument stringArgument(const char* name, bool array)
{
    ua::Argument a;
    a.name = name;
    a.dataType = NodeId::numeric(0, ua::id::String);
    a.valueRank = array ? 1 : -1;
    if (array) a.arrayDimensions = {0};
    a.description = ua::LocalizedText{"en-US", "A String"};
    return a;
}

}  // namespace

void serverSetBusTextMax(std::size_t bytes) { s_busTextMax = bytes; }

bool serverAddMethods(std::uint16_t nsObject, std::uint16_t nsMethod)
{
    if (opcuaServer == nullptr) return false;
    bool all = true;
    for (const MethodEntry& m : kMethods) {
        const NodeId id = NodeId::string(nsMethod, m.node);
        ua::MethodAttributes attributes;
        attributes.displayName = ua::LocalizedText{"en-US", m.node};
        attributes.description = ua::LocalizedText{"en-US", m.node};
        const bool pieces = m.body == methodSaveState;
        StatusCode rc = opcuaServer->addMethodNode(
            id, NodeId::string(nsObject, "server_methods"), NodeId::numeric(0, ua::id::HasComponent),
            ua::QualifiedName{nsMethod, m.node}, attributes, nullptr, {stringArgument("MyInput", false)},
            {stringArgument("MyOutput", pieces)}, nullptr, nullptr);
        if (rc == status::Good) {
            const MethodEntry* entry = &m;
            rc = opcuaServer->setMethodNodeCallback(
                id, [entry](ua::Server&, const NodeId&, const NodeId&, void*, const NodeId&, void*,
                            const std::vector<Variant>& input, std::vector<Variant>& output) {
                    return runMethod(entry->logName, entry->body, input, output);
                });
        }
        all = all && rc == status::Good;
    }
    return all;
}
