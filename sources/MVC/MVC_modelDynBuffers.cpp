// The model's named buffers: reading a text buffer and a binary state back, their listing, FMI
// text and bytes, the description of the binary layout, deleting a binary state, and copying
// between buffers and between models.
#include <algorithm>
#include <set>
#include <string>

#include "MVC/MVC_bufferTexts.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_symbol_info.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "xml/TKI_xmlWriter.h"

namespace {

const char* const kLogTag = "DBG1";
// The answer getVarNameByKind gives for a missing entry and the one of an address look-up:
// an unknown of either name gets no item in the description.
const char* const kUnknownVar = "UNKNOWN_VAR";
const char* const kVarNotFound = "VarNotFound";

// Flags that belong to the whole model are read from the main model; an owner without one counts
// as its own main model, so the result is a valid reference in both cases.
INTEG_topClass& mainOf(INTEG_simula& owner)
{
    return owner.mainModel() != nullptr ? *owner.mainModel() : owner;
}

// One item line of the description: two blanks, the element and its six attributes.
std::string itemLine(const char* type, const std::string& id, std::uint64_t index,
                     std::int64_t offset, int size, const char* typeC)
{
    // Each value goes through xmlAttributeValueText before it is quoted, so variable names holding
    // XML special characters cannot break the element.
    auto attribute = [](const char* name, const std::string& value) {
        return std::string(" ") + name + "=\"" + xmlAttributeValueText(value) + "\"";
    };
    return "  <item" + attribute("type", type) + attribute("id", id) +
           attribute("index", std::to_string(index)) + attribute("offset", std::to_string(offset)) +
           attribute("size", std::to_string(size)) + attribute("typeC", typeC) + " />\n";
}

}  // namespace

// Gathers the owner's counts and arrays afresh at each call, so that sizes, offsets and copies
// follow the owner as it stands at that moment. Don't keep the result across a change of those
// counts.
t_binaryStateModel MVC_modelDyn::binaryStateModel()
{
    t_binaryStateModel model;
    model.ndyn = owner->nUnknowns;
    model.nder = owner->nStates;
    model.nunkR = owner->nUnkR;
    model.nunkI = owner->nUnkI;
    model.dyn = owner->dyn;
    model.der = owner->der;
    model.derSaved = owner->ldr;
    model.unkR = owner->unkR;
    model.unkI = owner->unkI;
    model.nunkS = owner->nUnkS;
    model.unkS = owner->unkS;
    return model;
}

// --- text buffers ---------------------------------------------------------------------------

t_restoreResult MVC_modelDyn::readVarsMemory(const std::string& name, const std::set<std::string>& selection,
                                             bool quiet)
{
    owner->logLine(kLogTag, bufferReadingText(name));
    const auto buffer = memoryBuffers.find(name);
    // A missing buffer is reported as fatal and returned as {true, 0}: the first member tells
    // failure, the second counts the restored variables.
    if (buffer == memoryBuffers.end()) {
        owner->runErrReport(stateFatal, bufferNotFoundText(name).c_str());
        return {true, 0};
    }
    int ok = 0;
    int nok = 0;
    int dismissed = 0;
    // The blank belongs to the stored key, so the comparison below needs it too.
    const std::string whenKey = std::string(stateWhenKeyword) + " ";
    for (const auto& entry : buffer->second.entries()) {
        if (isStateLineKey(entry.first)) {
            // Key and value are joined again into the full line, which works because the key ends
            // with its own blank. The flag tells a when line from the other state lines.
            applyStateLine(entry.first + entry.second.value, entry.first == whenKey);
            continue;
        }
        std::string variable = entry.first;
        // restoreVariable sorts each entry into one of the three tallies. Only ok reaches the
        // caller; the other two appear in the summary line of the log.
        restoreVariable(variable, selection, entry.second.value, ok, nok, dismissed, quiet);
    }
    owner->logLine(kLogTag, stateReadSummaryText(ok, nok, dismissed, T_MEMORY));
    return {false, ok};
}

// An unknown name gives an empty text without any report, unlike readVarsMemory, where it is
// fatal.
std::string MVC_modelDyn::getMemoryBuffer(const std::string& name)
{
    const auto buffer = memoryBuffers.find(name);
    return buffer != memoryBuffers.end() ? buffer->second.listing(name) : std::string();
}

std::string MVC_modelDyn::getMemoryBufferFMI(const std::string& name)
{
    const auto buffer = memoryBuffers.find(name);
    return buffer != memoryBuffers.end() ? buffer->second.fmiText() : std::string();
}

// The result tells whether an entry was there to erase; a missing one is not reported, in contrast
// to deleteStateBin.
bool MVC_modelDyn::deleteMemoryBuffer(const std::string& name)
{
    return memoryBuffers.erase(name) != 0;
}

// --- binary states --------------------------------------------------------------------------

t_restoreResult MVC_modelDyn::readVarsMemoryBin(const std::string& name)
{
    owner->logLine(kLogTag, binaryBufferReadingText(name));
    const auto state = binaryBuffers.find(name);
    if (state == binaryBuffers.end()) {
        owner->runErrReport(stateFatal, binaryBufferNotFoundText(name).c_str());
        return {true, 0};
    }
    // The values go into the model's arrays first and the state lines are applied after them. The
    // count returned at the end covers this copy only, not the lines.
    const int copied = state->second.copyInto(binaryStateModel());
    // This is a reference into the stored state, so nothing done while applying a line may erase
    // or replace that buffer.
    const std::vector<std::string>& lines = state->second.lines;
    const std::string when = std::string(stateWhenKeyword) + " ";
    const std::string event = std::string(stateTimeEventKeyword) + " ";
    for (const std::string& line : lines) {
        // The keyword is compared together with its blank, so a longer word that merely begins
        // with it does not match. A line shorter than the prefix just compares unequal, and lines
        // with neither prefix are skipped.
        if (line.compare(0, when.size(), when) == 0)
            applyStateLine(line, true);
        else if (line.compare(0, event.size(), event) == 0)
            applyStateLine(line, false);
    }
    return {false, copied};
}

// Without a stored state of that name the answer is the size of the model's fixed part, not zero,
// and nothing is reported.
std::uint64_t MVC_modelDyn::getMemoryBufferFMIBinSize(const std::string& name)
{
    const t_binaryStateModel model = binaryStateModel();
    const auto state = binaryBuffers.find(name);
    return state != binaryBuffers.end() ? state->second.serializedSize(model) : model.fixedSize();
}

// No capacity is passed, so the caller must provide a block as large as getMemoryBufferFMIBinSize
// gives for the same name. An unknown name or a null block returns 0 with nothing written.
int MVC_modelDyn::getMemoryBufferFMIBin(const std::string& name, void* out)
{
    const auto state = binaryBuffers.find(name);
    if (state == binaryBuffers.end() || out == nullptr) return 0;
    return state->second.serialize(out, binaryStateModel());
}

void MVC_modelDyn::setMemoryBufferFMIBin(const std::string& name, const void* bytes,
                                         std::uint64_t count)
{
    const t_binaryStateModel model = binaryStateModel();
    std::string reason;
    const auto state = binaryBuffers.find(name);
    bool stored = false;
    if (state != binaryBuffers.end()) {
        stored = state->second.assignFromBytes(bytes, count, model, reason);
    } else {
        // A new name is read into a local state first and enters the map only on success, so
        // refused bytes never leave an empty entry behind. An existing state is assigned in place
        // instead.
        MVC_binaryState read;
        stored = MVC_binaryState::fromBytes(bytes, count, model, read, reason);
        if (stored) binaryBuffers.emplace(name, std::move(read));
    }
    if (!stored) owner->runErrReport(stateWarning, binaryBytesRefusedText(name, reason).c_str());
}

bool MVC_modelDyn::deleteStateBin(const std::string& name)
{
    owner->logLine(kLogTag, binaryBufferDeletingText(name));
    if (binaryBuffers.erase(name) != 0) return true;
    owner->runErrReport(stateFatal, binaryBufferNotFoundText(name).c_str());
    return false;
}

// Returns false and leaves text untouched when the main model has deck set or the owner does not
// force binary states. Otherwise text is replaced in one go at the end.
bool MVC_modelDyn::generateFMIBinaryStateInfo(std::string& text)
{
    if (mainOf(*owner).deck || !owner->FMI_FORCE_BINARY_STATE) return false;
    owner->logLine(kLogTag, binaryStateInfoStartText);
    const t_binaryStateModel model = binaryStateModel();
    // Negative counts become 0 here, because converting them directly to unsigned would give huge
    // loop bounds and offsets.
    const std::uint64_t ndyn = model.ndyn > 0 ? static_cast<std::uint64_t>(model.ndyn) : 0;
    const std::uint64_t nder = model.nder > 0 ? static_cast<std::uint64_t>(model.nder) : 0;
    const std::uint64_t nunkR = model.nunkR > 0 ? static_cast<std::uint64_t>(model.nunkR) : 0;
    const std::uint64_t nunkI = model.nunkI > 0 ? static_cast<std::uint64_t>(model.nunkI) : 0;
    std::string description = xmlWriterHeader(true) + "<FmiBinaryStateDebug>\n";
    description += "<items ndyn=\"" + std::to_string(model.ndyn) + "\" nder=\"" + std::to_string(model.nder) +
                   "\" nalg=\"" + std::to_string(model.ndyn - model.nder) + "\">\n";
    // The version takes index 0 and bytes 0 to 3, which is why the variables start at index 1 and
    // offset 4.
    description += itemLine("metainfo", "version", 0, 0, 4, "int");
    for (std::uint64_t i = 0; i < ndyn; ++i)
        description += itemLine("var", getVarNameByKind("dyn", static_cast<int>(i), true), i + 1, 4 + 8 * i,
                                8, "double");
    // With ndyn 5 and nder 2, the second derivative (j = 1) gets index 5 + 1 + 1 = 7 and offset 4
    // + 40 + 8 = 52.
    for (std::uint64_t j = 0; j < nder; ++j)
        description += itemLine("var", getVarNameByKind("der", static_cast<int>(j), true), ndyn + j + 1,
                                4 + 8 * ndyn + 8 * j, 8, "double");
    // The saved derivatives take their indexes and bytes without items.
    const std::uint64_t realStart = 4 + 8 * (ndyn + 2 * nder);
    for (std::uint64_t k = 0; k < nunkR; ++k) {
        const std::string id = getVarNameByKind("unkR", static_cast<int>(k), true);
        // Skipping an unnamed unknown leaves a gap but shifts nothing, since index and offset are
        // computed from k and not from the items written.
        if (id == kUnknownVar || id == kVarNotFound) continue;
        description += itemLine("var", id, ndyn + 2 * nder + k + 1, realStart + 8 * k, 8, "double");
    }
    const std::uint64_t integerStart = realStart + 8 * nunkR;
    for (std::uint64_t m = 0; m < nunkI; ++m) {
        const std::string id = getVarNameByKind("unkI", static_cast<int>(m), true);
        if (id == kUnknownVar || id == kVarNotFound) continue;
        description += itemLine("var", id, ndyn + 2 * nder + nunkR + m + 1, integerStart + 4 * m, 4, "int");
    }
    // From here on index and offset are running values: both helpers take them by reference and
    // advance them, so the events must be described before the texts.
    std::uint64_t index = ndyn + 2 * nder + nunkR + nunkI + 1;
    std::uint64_t offset = model.fixedSize();
    describeEventMemory(description, index, offset);
    describeTexts(description, index, offset);
    description += "</items>\n</FmiBinaryStateDebug>\n";
    text = description;
    owner->logLine(kLogTag, binaryStateInfoEndText);
    return true;
}

// When initEvents returns null, nothing is written and index and offset stay put, so the texts
// follow the fixed part directly.
void MVC_modelDyn::describeEventMemory(std::string& description, std::uint64_t& index, std::uint64_t& offset)
{
    int conditions = 0, whens = 0, zones = 0, roots = 0;
    const char** whenTexts = nullptr;
    const char** zoneTexts = nullptr;
    int* zoneOffsets = nullptr;
    if (owner->initEvents(conditions, whens, zones, roots, whenTexts, zoneTexts, zoneOffsets) == nullptr) return;
    // Each flag takes one index and one byte, numbered from 1 as in condition[1]. The inner
    // parentheses make the bracket part a std::string first; two plain character pointers could
    // not be added.
    const auto flags = [&](const char* name, int count) {
        for (int k = 1; k <= count; ++k)
            description += itemLine("event", name + ("[" + std::to_string(k) + "]"), index++, offset++, 1, "bool");
    };
    flags("condition", conditions);
    flags("whenActive", whens);
    // The when count is used twice, for two separate runs of flags: 2 conditions and 3 whens take
    // 2 + 3 + 3 = 8 bytes before the first zone.
    flags("whenExecuted", whens);
    // The smaller of the two zone counts limits the items; each branch takes four bytes.
    for (int k = 1; k <= std::min(zones, owner->nZones); ++k) {
        description += itemLine("event", "zoneBranch[" + std::to_string(k) + "]", index++, offset, 4, "int");
        offset += 4;
    }
}

void MVC_modelDyn::describeTexts(std::string& description, std::uint64_t& index, std::uint64_t& offset)
{
    const t_binaryStateModel model = binaryStateModel();
    if (model.nunkS <= 0) return;
    const std::string item = std::string(MVC_binaryState::textsKeyword) + " " + std::to_string(model.nunkS);
    description += itemLine("metainfo", "stringValues", index++, offset, static_cast<int>(item.size() + 9), "line");
    // Must advance by exactly the size given in the item above.
    offset += item.size() + 9;
    // Texts get an index but -1 for offset and size, as the description gives them no byte
    // position; offset is therefore not advanced here.
    for (int k = 0; k < model.nunkS; ++k)
        description += itemLine("string", getVarNameByKind("unkS", k, true), index++, -1, -1, "line");
}

// --- copying --------------------------------------------------------------------------------

bool MVC_modelDyn::copyVars(const std::string& source, int sourceFormat, const std::string& target,
                            int targetFormat, const std::string&)
{
    // A format code outside 1..8 has no word: warning 241; any other format but a text buffer is
    // the fatal 244 naming it.
    auto refused = [this](int format, const std::string& name, std::string (*text)(int)) {
        if (!isDocuMode(format)) {
            owner->runErrReport(stateWarning, stateFormatUnavailableText(copyCaller, format, name).c_str());
            return true;
        }
        if (format == T_MEMORY) return false;
        owner->runErrReport(stateFatal, text(format).c_str());
        return true;
    };
    // The source is checked first, and a refusal there ends the test, so at most one format is
    // reported per call.
    if (refused(sourceFormat, source, &copyInputFormatText) ||
        refused(targetFormat, target, &copyOutputFormatText))
        return false;
    owner->logLine(kLogTag, copyStartText(source, target));
    const auto from = memoryBuffers.find(source);
    if (from == memoryBuffers.end()) {
        owner->runErrReport(stateFatal, bufferNotFoundText(source).c_str());
        return false;
    }
    // The copy is taken before the target is erased: if both names are the same, the erase
    // destroys the source entry and invalidates from.
    MVC_memoryBuffer copy = from->second;
    // emplace does not overwrite an existing key, so an old target has to go first.
    memoryBuffers.erase(target);
    memoryBuffers.emplace(target, std::move(copy));
    if (memoryBuffers.count(target) == 0) {
        owner->runErrReport(stateFatal, copyFailedText(target).c_str());
        return false;
    }
    owner->logLine(kLogTag, copyEndText);
    return true;
}

// Copies the variables whose names match the pattern from the other model and returns how many
// were set. It needs this object to be an INTEG_solver and returns 0 otherwise, as it does for a
// null model.
int MVC_modelDyn::copyPart(INTEG_simula* other, const std::string& pattern)
{
    auto* solver = dynamic_cast<INTEG_solver*>(this);
    if (other == nullptr || solver == nullptr) return 0;
    INTEG_solver* from = other->getSolver();
    const std::vector<std::string> matching = solver->getVariablesMatching(pattern);
    // The set drops repeated names, so a variable is copied and counted at most once.
    const std::set<std::string> names(matching.begin(), matching.end());
    int copied = 0;
    for (const std::string& name : names) {
        MVC_symbol_info* own = findSymbol(name);
        const int type = own != nullptr ? own->type() : UNKNOWN_TYPE;
        MVC_symbol_info* theirs = from->findSymbol(name);
        // Both models must know the name with the same type; no conversion is tried, and a
        // mismatch is passed over silently.
        if (theirs == nullptr || theirs->type() != type) continue;
        bool set = false;
        switch (type) {
        case REAL:
            set = setValueByName(name, TKI_value(theirs->value().realValue()), true);
            break;
        case INTEGER:
            set = owner->setValueInt(name, theirs->value().intValue());
            break;
        case STRING:
        case FILEPATH:
            set = owner->setValueString(name, other->getValueString(name));
            break;
        case BOOLEAN:
            set = owner->setValueBool(name, theirs->value().boolValue());
            break;
        case ENUM_DECL:
        case ENUM:
            // An enumeration value is taken over only if both variables have the same enumeration
            // type name; otherwise the variable keeps its value and is not counted.
            if (owner->getVarEnumTypeName(name) == other->getVarEnumTypeName(name))
                set = setValueByName(name, TKI_value(other->getValueEnum(name)), true);
            break;
        default:
            break;
        }
        if (set) ++copied;
    }
    return copied;
}
