// FMU states of the FMI instance: snapshots kept by the model as named memory buffers, textual
// (the model's state text, serialised as Base64 and a zero byte) or binary (the model layer's
// FMI byte layout, serialised as it is), chosen by the model's FMI_FORCE_BINARY_STATE.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_stateFiles.h"
#include "MVC/MVC_variableLines.h"
#include "core/TKI_base64.h"
#include "deck/INTEG_fmuStateBytes.h"
#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_pathText.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deckDirectoryFiles.h"
#include "deck/INTEG_fmiTexts.h"
#include "platform/files.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_method.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "solver/INTEG_solver.h"

namespace {

// The words of a state's layout (stateLayout) that count the event memory.
const std::size_t kModelZonesWord = 5;
const std::size_t kConditionsWord = 6;
const std::size_t kWhensWord = 7;
const std::size_t kZonesWord = 8;

// A restore that reports an error of this severity or more is undone.
const int kRestoreFailureSeverity = 8;

std::string keyOf(std::uint32_t id)
{
    return fmitext::kStateKeyPrefix + std::to_string(id);
}

// The event memory in its binary form (see t_fmuEventMemory).
std::string eventMemoryToBytes(const t_fmuEventMemory& memory)
{
    std::string bytes;
    for (const std::vector<std::uint8_t>* flags : {&memory.conditions, &memory.whenActive, &memory.whenExecuted})
        for (const std::uint8_t flag : *flags) bytes += static_cast<char>(flag);
    for (const std::int32_t branch : memory.zoneBranches) {
        char word[sizeof branch];
        std::memcpy(word, &branch, sizeof branch);
        bytes.append(word, sizeof branch);
    }
    return bytes;
}

// The event memory of `layout`'s counts from its binary form; false, `memory` unchanged, for a
// flag that is neither 0 nor 1 or a branch below -1.
bool eventMemoryFromBytes(const fmi2Byte* bytes, const t_fmuEventMemory& layout, t_fmuEventMemory& memory)
{
    t_fmuEventMemory read;
    const auto flags = [&bytes](std::vector<std::uint8_t>& to, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const auto flag = static_cast<std::uint8_t>(*bytes++);
            if (flag > 1) return false;
            to.push_back(flag);
        }
        return true;
    };
    if (!flags(read.conditions, layout.conditions.size()) || !flags(read.whenActive, layout.whenActive.size()) ||
        !flags(read.whenExecuted, layout.whenExecuted.size()))
        return false;
    for (std::size_t zone = 0; zone < layout.zoneBranches.size(); ++zone) {
        std::int32_t branch = 0;
        std::memcpy(&branch, bytes, sizeof branch);
        bytes += sizeof branch;
        if (branch < -1) return false;
        read.zoneBranches.push_back(branch);
    }
    read.held = true;
    memory = std::move(read);
    return true;
}

std::string eventMemoryLine(const t_fmuEventMemory& memory)
{
    const auto digits = [](const std::vector<std::uint8_t>& flags) {
        std::string word;
        for (const std::uint8_t flag : flags) word += flag != 0 ? '1' : '0';
        return word.empty() ? std::string("-") : word;
    };
    std::string zones;
    for (const std::int32_t branch : memory.zoneBranches) zones += (zones.empty() ? "" : ",") + std::to_string(branch);
    return std::string(fmitext::kEventStateKeyword) + " " + digits(memory.conditions) + " " +
           digits(memory.whenActive) + " " + digits(memory.whenExecuted) + " " + (zones.empty() ? "-" : zones);
}

// The event memory of `layout`'s counts from its line; false, `memory` unchanged, for a line
// of other counts or with a word that does not read.
bool eventMemoryFromLine(const std::string& line, const t_fmuEventMemory& layout, t_fmuEventMemory& memory)
{
    const std::vector<std::string> words = splitString(line, ' ', false, false);
    if (words.size() != 5 || words[0] != fmitext::kEventStateKeyword) return false;
    t_fmuEventMemory read;
    const auto flags = [](const std::string& word, std::size_t count, std::vector<std::uint8_t>& to) {
        if (word == "-") return count == 0;
        if (word.size() != count) return false;
        for (const char digit : word) {
            if (digit != '0' && digit != '1') return false;
            to.push_back(digit == '1' ? 1 : 0);
        }
        return true;
    };
    if (!flags(words[1], layout.conditions.size(), read.conditions) ||
        !flags(words[2], layout.whenActive.size(), read.whenActive) ||
        !flags(words[3], layout.whenExecuted.size(), read.whenExecuted))
        return false;
    if (words[4] != "-") {
        for (const std::string& text : splitString(words[4], ',', false, false)) {
            int branch = 0;
            if (!parseInt(text.c_str(), branch) || branch < -1) return false;
            read.zoneBranches.push_back(branch);
        }
    }
    if (read.zoneBranches.size() != layout.zoneBranches.size()) return false;
    read.held = true;
    memory = std::move(read);
    return true;
}

// Takes the event memory's line off the end of a textual state (its closing NUL stays). False
// when the line does not fit a model-exchange `layout`; an instance without one ignores it.
bool takeEventLine(std::string& text, const t_fmuEventMemory& layout, t_fmuEventMemory& memory)
{
    const std::string keyword = std::string(fmitext::kEventStateKeyword) + " ";
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == '\0') --end;
    std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    if (text.compare(start, keyword.size(), keyword) != 0) return true;
    const std::string line = text.substr(start, end - start);
    if (layout.held && !eventMemoryFromLine(line, layout, memory)) return false;
    text.erase(start > 0 ? start - 1 : 0, end - (start > 0 ? start - 1 : 0));
    return true;
}

// The continuation as the instance's part of a serialised state: its numbers, then each list as
// a count and its elements.
std::string continuationBytes(const t_fmuContinuation& point)
{
    std::string bytes;
    for (const double value : {point.time, point.lastIntegratedTime, point.lastReachedTime, point.periodEnd,
                               point.stepTarget})
        fmustate::appendDouble(bytes, value);
    fmustate::appendU32(bytes, point.newIntegration ? 1u : 0u);
    fmustate::appendU32(bytes, static_cast<std::uint32_t>(point.method));
    for (const std::vector<double>* values : {&point.rootValues, &point.methodMemory}) {
        fmustate::appendU64(bytes, values->size());
        for (const double value : *values) fmustate::appendDouble(bytes, value);
    }
    for (const std::vector<std::uint8_t>* flags :
         {&point.conditionsTrue, &point.conditionStates, &point.rootsEnabled, &point.whensArmed}) {
        fmustate::appendU64(bytes, flags->size());
        bytes.append(flags->begin(), flags->end());
    }
    fmustate::appendU64(bytes, point.zoneBranches.size());
    for (const std::int32_t branch : point.zoneBranches) fmustate::appendU32(bytes, static_cast<std::uint32_t>(branch));
    return bytes;
}

// The continuation back from its bytes; false, `point` unchanged, for bytes that do not read
// whole. A list is never longer than the bytes left could hold.
bool continuationFromBytes(const std::string& bytes, t_fmuContinuation& point)
{
    t_fmuContinuation read;
    std::size_t at = 0;
    std::uint32_t word = 0, method = 0;
    for (double* value : {&read.time, &read.lastIntegratedTime, &read.lastReachedTime, &read.periodEnd,
                          &read.stepTarget})
        if (!fmustate::readDouble(bytes, at, *value)) return false;
    if (!fmustate::readU32(bytes, at, word) || word > 1 || !fmustate::readU32(bytes, at, method)) return false;
    read.newIntegration = word != 0;
    read.method = static_cast<std::int32_t>(method);
    std::uint64_t count = 0;
    for (std::vector<double>* values : {&read.rootValues, &read.methodMemory}) {
        if (!fmustate::readU64(bytes, at, count) || count > (bytes.size() - at) / 8) return false;
        values->resize(static_cast<std::size_t>(count));
        for (double& value : *values) fmustate::readDouble(bytes, at, value);
    }
    for (std::vector<std::uint8_t>* flags :
         {&read.conditionsTrue, &read.conditionStates, &read.rootsEnabled, &read.whensArmed}) {
        if (!fmustate::readU64(bytes, at, count) || count > bytes.size() - at) return false;
        flags->assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += static_cast<std::size_t>(count);
        for (const std::uint8_t flag : *flags)
            if (flag > 1) return false;
    }
    if (!fmustate::readU64(bytes, at, count) || count > (bytes.size() - at) / 4) return false;
    for (std::uint64_t k = 0; k < count; ++k) {
        fmustate::readU32(bytes, at, word);
        read.zoneBranches.push_back(static_cast<std::int32_t>(word));
    }
    if (at != bytes.size()) return false;
    read.held = true;
    point = std::move(read);
    return true;
}

}  // namespace

t_fmuState* INTEG_SlimSimulaHelper::findRecord(fmi2FMUstate handle)
{
    if (handle == nullptr) return nullptr;
    // The handle is only compared with the records' addresses until it is known to be one.
    for (auto& entry : fmuStates)
        if (&entry.second == handle) return &entry.second;
    return nullptr;
}

t_fmuState& INTEG_SlimSimulaHelper::newRecord()
{
    t_fmuState record;
    record.id = nextStateId++;
    record.binary = binaryStates;
    return fmuStates.emplace(keyOf(record.id), record).first->second;
}

fmi2Status INTEG_SlimSimulaHelper::stateOperationCheck(const char* fatalText, const char* pendingText,
                                                       bool checkRange)
{
    binaryStates = isBinaryStateForced();
    if (fmiState == FMI_THIN || fmiState == FMI_FATAL || model == nullptr) {
        log(fmi2Fatal, fmitext::kFatal, fatalText);
        return fmi2Fatal;
    }
    if (fmiState == FMI_STEP_IN_PROGRESS) {
        log(fmi2Pending, fmitext::kWarning, pendingText);
        return fmi2Pending;
    }
    if (checkRange && fmiState > FMI_CONTINUOUS_TIME_MODE) {
        fmiState = FMI_ERROR;
        return fmi2Error;
    }
    return fmi2OK;
}

void INTEG_SlimSimulaHelper::saveSnapshot(const std::string& key, t_fmuState& record)
{
    INTEG_solver* solver = model->getSolver();
    if (record.binary) {
        // As the text form does, the binary form keeps the spent WHENs and the pending time
        // events among its state lines: without them a restored run fires a spent WHEN again.
        solver->saveVars(key, "*", solver->eventHandler->saveWhens(), solver->timedAssigns->saveEvents(solver),
                         T_MEMORY_BIN, false, false);
    } else {
        model->SAVE_STATE(key, T_MEMORY, false);
    }
    record.continuation = takeContinuation();
    record.events = takeEventMemory();
}

void INTEG_SlimSimulaHelper::restoreSnapshot(const std::string& key, const t_fmuState& record)
{
    model->RESTORE_VARS(key, "*", record.binary ? T_MEMORY_BIN : T_MEMORY, -1);
    putContinuation(record.continuation);
    putEventMemory(record.events);
    savedRootValues = record.continuation.rootValues;
    evaluated = false;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2GetFMUstate(fmi2FMUstate* FMUstate)
{
    t_fmuState* existing = FMUstate != nullptr ? findRecord(*FMUstate) : nullptr;
    const fmi2Status check = stateOperationCheck(fmitext::kGetStateFatal, fmitext::kGetStatePending, false);
    if (check != fmi2OK) return check;
    if (FMUstate == nullptr) return fmi2Error;
    t_fmuState& record = existing != nullptr ? *existing : newRecord();
    *FMUstate = &record;
    // A handle taken again holds the new snapshot alone: nothing of a state deserialised into it,
    // nor a serialisation prepared before.
    record.restoreText.clear();
    record.serializedText.clear();
    record.binary = binaryStates;
    saveSnapshot(keyOf(record.id), record);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SetFMUstate(fmi2FMUstate FMUstate)
{
    const fmi2Status check = stateOperationCheck(fmitext::kSetStateFatal, fmitext::kSetStatePending, false);
    if (check != fmi2OK) return check;
    if (FMUstate == nullptr) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSetNullState);
        return fmi2Warning;
    }
    t_fmuState* record = findRecord(FMUstate);
    if (record == nullptr) {
        // The handle is no record of this instance: nothing of it is read.
        log(fmi2Warning, fmitext::kWarning, fmitext::kSetInvalidState, "");
        return fmi2Warning;
    }
    const bool deserialized = record->restoreText.size() >= 2;
    if (!deserialized && !binaryStates && record->binary) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSavedInBinary);
        return fmi2Warning;
    }
    if (!deserialized && binaryStates && !record->binary) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSavedInTextual);
        return fmi2Warning;
    }
    // A state belongs to an initialised model: set before the initialisation has ended, it would
    // leave the instance neither initialised nor at the state.
    if (fmiState == FMI_INSTANTIATED || fmiState == FMI_EXPERIMENT_SET || fmiState == FMI_INITIALIZATION_MODE) {
        log(fmi2Error, fmitext::kError, fmitext::kSetStateTooEarly);
        return fmi2Error;
    }
    // Whatever the restore meets, the instance is either at the state or as it was.
    t_fmuState before;
    saveSnapshot(fmitext::kRollbackKey, before);
    fmi2Status result = fmi2OK;
    std::string reason;
    bool restored = false;
    try {
        model->resetErrorsLog(true);
        if (deserialized) result = restoreText(*record);
        else model->RESTORE_VARS(keyOf(record->id), "*", binaryStates ? T_MEMORY_BIN : T_MEMORY, -1);
        const ERROR_INFO error = worstRunError();
        if (result == fmi2OK && error.severity() >= kRestoreFailureSeverity) reason = error.msg();
        restored = true;
    } catch (const ERROR_INFO& error) {
        reason = error.msg();
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = fmitext::kUnknownFailure;
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    if (result == fmi2OK && reason.empty() && !restored) reason = fmitext::kUnknownFailure;
    if (result != fmi2OK || !reason.empty()) {
        restoreSnapshot(fmitext::kRollbackKey, before);
        model->deleteMemoryBuffer(fmitext::kRollbackKey);
        if (result == fmi2OK) log(fmi2Error, fmitext::kError, fmitext::kSetStateFailed, reason.c_str());
        return fmi2Error;
    }
    model->deleteMemoryBuffer(fmitext::kRollbackKey);
    if (record->continuation.held) {
        putContinuation(record->continuation);
        timeFromNextStep = false;
    } else {
        // The zero-crossing values kept from the last step belong to the state left behind.
        savedRootValues.clear();
        timeFromNextStep = true;
    }
    putEventMemory(record->events);
    // The boxes of model exchange start from the state's own values.
    lastSolvedAlgebraics.clear();
    stepStartAlgebraics.clear();
    // A co-simulation instance stands at the state, ready for its next step.
    if (fmuType == fmi2CoSimulation && (fmiState == FMI_STEP_FAILED || fmiState == FMI_STEP_CANCELED))
        fmiState = FMI_STEP_COMPLETE;
    evaluated = false;
    return fmi2OK;
}

namespace {

template <typename Flag>
std::vector<std::uint8_t> flagsOf(const Flag* flags, int count)
{
    std::vector<std::uint8_t> copy;
    for (int i = 0; i < count && flags != nullptr; ++i) copy.push_back(flags[i] ? 1 : 0);
    return copy;
}

// The flags back, only when they are as many as the table holds.
void putFlags(const std::vector<std::uint8_t>& flags, bool* table, int count)
{
    if (table == nullptr || flags.size() != static_cast<std::size_t>(std::max(count, 0))) return;
    for (int i = 0; i < count; ++i) table[i] = flags[static_cast<std::size_t>(i)] != 0;
}

}  // namespace

t_fmuContinuation INTEG_SlimSimulaHelper::takeContinuation()
{
    t_fmuContinuation point;
    const INTEG_solver* solver = model->getSolver();
    point.held = true;
    point.time = model->TIME;
    point.lastIntegratedTime = solver->lastIntegratedTime;
    point.lastReachedTime = solver->lastReachedTime;
    point.periodEnd = solver->periodEnd;
    point.stepTarget = solver->stepTarget;
    point.newIntegration = solver->newIntegration;
    point.rootValues = savedRootValues;
    if (const INTEG_method* method = solver->currentMethod) {
        point.method = method->methodIndex;
        point.methodMemory = method->stepMemory();
    }
    if (const INTEG_event_handler* events = solver->eventHandler) {
        for (int i = 0; i < events->nConditions; ++i)
            point.conditionsTrue.push_back(events->conditions[static_cast<std::size_t>(i)].isTrue ? 1 : 0);
        point.conditionStates = flagsOf(events->conditionState.get(), events->nConditions);
        point.rootsEnabled = flagsOf(events->rootEnabled.get(), events->nRoots);
        point.whensArmed = flagsOf(events->whenArmed.get(), events->nWhens);
    }
    for (int zone = 0; zone < model->nZones && model->zoneBranches != nullptr; ++zone)
        point.zoneBranches.push_back(model->zoneBranches[zone]);
    return point;
}

void INTEG_SlimSimulaHelper::putContinuation(const t_fmuContinuation& point)
{
    INTEG_solver* solver = model->getSolver();
    model->TIME = point.time;
    solver->lastIntegratedTime = point.lastIntegratedTime;
    solver->lastReachedTime = point.lastReachedTime;
    solver->periodEnd = point.periodEnd;
    solver->stepTarget = point.stepTarget;
    solver->newIntegration = point.newIntegration;
    // The integration goes on as it went on from the snapshot, not as from restored values.
    solver->restoredPoint = false;
    savedRootValues = point.rootValues;
    // An instance that has not integrated yet (a fresh one a state moves into) makes the method
    // the state's IMETHOD names now, so that it takes the method's memory.
    if (point.method >= 0) solver->checkMethodChange();
    if (INTEG_method* method = solver->currentMethod) {
        // A method made after the state was taken starts as it would have then: afresh.
        if (method->methodIndex == point.method) method->setStepMemory(point.methodMemory);
        else method->reset();
    }
    if (INTEG_event_handler* events = solver->eventHandler) {
        const auto conditions = static_cast<std::size_t>(std::max(events->nConditions, 0));
        if (point.conditionsTrue.size() == conditions) {
            for (std::size_t i = 0; i < conditions; ++i) events->conditions[i].isTrue = point.conditionsTrue[i] != 0;
        }
        putFlags(point.conditionStates, events->conditionState.get(), events->nConditions);
        putFlags(point.rootsEnabled, events->rootEnabled.get(), events->nRoots);
        putFlags(point.whensArmed, events->whenArmed.get(), events->nWhens);
    }
    const auto zones = static_cast<std::size_t>(std::max(model->nZones, 0));
    if (model->zoneBranches != nullptr && point.zoneBranches.size() == zones)
        std::copy(point.zoneBranches.begin(), point.zoneBranches.end(), model->zoneBranches);
}

t_fmuEventMemory INTEG_SlimSimulaHelper::takeEventMemory()
{
    t_fmuEventMemory memory;
    if (fmuType != fmi2ModelExchange) return memory;
    memory.held = true;
    for (int i = 0; i < constraintCount; ++i) memory.conditions.push_back(constraintConditions[i] ? 1 : 0);
    for (int w = 0; w < whenCount; ++w) {
        memory.whenActive.push_back(whenActive[w] ? 1 : 0);
        memory.whenExecuted.push_back(whenExecuted[w] ? 1 : 0);
    }
    for (int zone = 0; zone < zoneCount; ++zone) memory.zoneBranches.push_back(model->zoneBranches[zone]);
    return memory;
}

void INTEG_SlimSimulaHelper::putEventMemory(const t_fmuEventMemory& memory)
{
    const t_fmuEventMemory layout = takeEventMemory();
    if (!memory.held || !layout.held || memory.conditions.size() != layout.conditions.size() ||
        memory.whenActive.size() != layout.whenActive.size() ||
        memory.whenExecuted.size() != layout.whenExecuted.size() ||
        memory.zoneBranches.size() != layout.zoneBranches.size())
        return;
    for (int i = 0; i < constraintCount; ++i) {
        constraintConditions[i] = memory.conditions[i] != 0;
        eventIndicators[i] = constraintConditions[i] ? 1.0 : -1.0;
    }
    for (int w = 0; w < whenCount; ++w) {
        whenActive[w] = memory.whenActive[w] != 0;
        whenExecuted[w] = memory.whenExecuted[w] != 0;
    }
    for (int zone = 0; zone < zoneCount; ++zone) model->zoneBranches[zone] = memory.zoneBranches[zone];
}

std::string INTEG_SlimSimulaHelper::binaryStateBytes(const t_fmuState& record)
{
    const std::string key = keyOf(record.id);
    std::string bytes(static_cast<std::size_t>(model->getMemoryBufferFMIBinSize(key)), '\0');
    if (!bytes.empty()) model->getMemoryBufferFMIBin(key, &bytes[0]);
    if (!record.events.held) return bytes;
    const auto fixed = static_cast<std::size_t>(model->getMemoryBufferFMIBinSize(std::string()));
    bytes.insert(std::min(fixed, bytes.size()), eventMemoryToBytes(record.events));
    return bytes;
}

std::string INTEG_SlimSimulaHelper::textualStateText(const t_fmuState& record)
{
    std::string text = model->getMemoryBufferFMI(keyOf(record.id));
    if (text.empty() || !record.events.held) return text;
    // The model's text ends with a NUL that its length counts; the line goes before it.
    const bool closed = text.back() == '\0';
    if (closed) text.pop_back();
    text += '\n' + eventMemoryLine(record.events);
    if (closed) text += '\0';
    return text;
}

fmi2Status INTEG_SlimSimulaHelper::restoreText(const t_fmuState& record)
{
    // A fresh file of the execution folder (the working folder, where a deck's state reader
    // takes files from disk by their bare names), made only when nothing had that name (never
    // following a link) and readable by its owner only; removed again whatever the restore does.
    std::string folder = platform::currentDirectory();
    if (folder.empty()) folder = ".";
    if (!endsWithPathSeparator(folder)) folder += '/';
    std::string path;
    std::FILE* file = nullptr;
    for (unsigned number = 0; number < 1000000 && file == nullptr; ++number) {
        path = folder + fmitext::kRestoreFileStem + std::to_string(number) + fmitext::kRestoreFileExtension;
        bool taken = false;
        file = createPrivateFileUtf8(path, taken);
        if (file == nullptr && !taken) break;
    }
    if (file == nullptr) {
        log(fmi2Error, fmitext::kError, fmitext::kCannotWriteState, path.c_str());
        return fmi2Error;
    }
    // The state reader takes a text file whole as its writers write it: its lines ended, and the
    // end line that counts them last.
    const std::string text = stateFileOfFmiText(record.restoreText);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        removeFile(path);
        log(fmi2Error, fmitext::kError, fmitext::kCannotWriteState, path.c_str());
        return fmi2Error;
    }
    try {
        const t_deckDirectoryFiles permission(*model, true);
        model->RESTORE_STATE_EVENTS(path);
    } catch (...) {
        removeFile(path);
        throw;
    }
    removeFile(path);
    model->SET_INIT_ACTIVE(false);
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2FreeFMUstate(fmi2FMUstate* FMUstate)
{
    if (FMUstate == nullptr || *FMUstate == nullptr) return fmi2OK;
    const fmi2Status check = stateOperationCheck(fmitext::kFreeStateFatal, fmitext::kFreeStatePending, true);
    if (check != fmi2OK) return check;
    t_fmuState* record = findRecord(*FMUstate);
    if (record == nullptr) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kFreeInvalidState);
        return fmi2Warning;
    }
    try {
        const std::string key = keyOf(record->id);
        const bool binary = record->binary;
        fmuStates.erase(key);
        // The snapshot goes with its record: a binary one as the model's binary buffer, a
        // textual one as its text buffer (a deserialised textual state has none).
        if (binary) model->DELETE_STATE_BIN(key);
        else model->deleteMemoryBuffer(key);
    } catch (...) {
        log(fmi2Warning, fmitext::kErrorCapital, fmitext::kFreeException);
        return fmi2Error;
    }
    *FMUstate = nullptr;
    return fmi2OK;
}

std::size_t INTEG_SlimSimulaHelper::eventMemorySize()
{
    const std::vector<std::uint64_t> counts = stateLayout();
    // A flag per condition, two per WHEN, a 32-bit branch per ZONE the model keeps.
    const std::uint64_t zones = std::min(counts[kZonesWord], counts[kModelZonesWord]);
    return static_cast<std::size_t>(counts[kConditionsWord] + 2 * counts[kWhensWord] + 4 * zones);
}

std::vector<std::uint64_t> INTEG_SlimSimulaHelper::stateLayout()
{
    int conditions = 0, whens = 0, zones = 0, roots = 0;
    const char** whenNames = nullptr;
    const char** zoneNames = nullptr;
    int* offsets = nullptr;
    if (model->initEvents(conditions, whens, zones, roots, whenNames, zoneNames, offsets) == nullptr)
        conditions = whens = zones = 0;
    const auto word = [](int count) { return static_cast<std::uint64_t>(std::max(count, 0)); };
    return {word(model->nUnknowns), word(model->nStates), word(model->nUnkR), word(model->nUnkI),
            word(model->nUnkS), word(model->nZones), word(conditions), word(whens), word(zones),
            model->getMemoryBufferFMIBinSize(std::string())};
}

std::string INTEG_SlimSimulaHelper::serializedBytes(const t_fmuState& record)
{
    fmustate::t_envelope envelope;
    envelope.form = binaryStates ? fmustate::kBinaryForm : fmustate::kTextualForm;
    envelope.guid = guid;
    envelope.layout = stateLayout();
    // Whether the model's part carries the event memory after its fixed part (binaryStateBytes),
    // then where the integration stood.
    const bool memoryInPart = binaryStates && record.events.held;
    envelope.instancePart = std::string(1, memoryInPart ? '\1' : '\0') + continuationBytes(record.continuation);
    envelope.modelPart = binaryStates ? binaryStateBytes(record) : textualStateText(record);
    if (envelope.modelPart.empty()) return std::string();
    return binaryStates ? fmustate::toBytes(envelope) : fmustate::toText(envelope);
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SerializedFMUstateSize(fmi2FMUstate FMUstate, size_t* size)
{
    const fmi2Status check = stateOperationCheck(fmitext::kSizeFatal, fmitext::kSizePending, true);
    if (check != fmi2OK) return check;
    if (size == nullptr) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSizeNull);
        return fmi2Warning;
    }
    *size = 0;
    if (FMUstate == nullptr) {
        log(fmi2Error, fmitext::kError, fmitext::kSizeInvalidState);
        return fmi2Error;
    }
    t_fmuState* record = findRecord(FMUstate);
    if (record == nullptr) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSizeInvalidState);
        return fmi2Warning;
    }
    const std::string bytes = serializedBytes(*record);
    if (binaryStates) {
        *size = bytes.size();
        return fmi2OK;
    }
    if (bytes.empty()) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSizeNoState);
        return fmi2Warning;
    }
    record->serializedText = bytes;
    *size = record->serializedText.size() + 1;
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2SerializeFMUstate(fmi2FMUstate FMUstate, fmi2Byte serializedState[],
                                                         size_t size)
{
    const fmi2Status check = stateOperationCheck(fmitext::kSerializeFatal, fmitext::kSerializePending, true);
    if (check != fmi2OK) return check;
    if (FMUstate == nullptr || serializedState == nullptr) {
        log(fmi2Error, fmitext::kError, fmitext::kSerializeInvalidState);
        return fmi2Error;
    }
    t_fmuState* record = findRecord(FMUstate);
    if (record == nullptr) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSerializeInvalidState);
        return fmi2Warning;
    }
    std::uint64_t needed = 0;
    std::string bytes;
    if (binaryStates) {
        bytes = serializedBytes(*record);
        needed = bytes.size();
    } else {
        // Without a size query just before, the text is prepared here.
        if (record->serializedText.empty()) record->serializedText = serializedBytes(*record);
        needed = record->serializedText.empty() ? 0 : record->serializedText.size() + 1;
    }
    if (needed > size) {
        log(fmi2Error, fmitext::kError, fmitext::kSerializeTooSmall, std::to_string(size).c_str(),
            std::to_string(needed).c_str());
        return fmi2Error;
    }
    if (binaryStates) {
        std::memcpy(serializedState, bytes.data(), bytes.size());
    } else if (needed > 0) {
        std::memcpy(serializedState, record->serializedText.data(), record->serializedText.size());
        serializedState[record->serializedText.size()] = '\0';
    }
    record->serializedText.clear();
    return fmi2OK;
}

fmi2Status INTEG_SlimSimulaHelper::refuseBytes(const char* format, const std::string& first, const std::string& second)
{
    log(fmi2Error, fmitext::kError, format, first.c_str(), second.c_str());
    return fmi2Error;
}

fmi2Status INTEG_SlimSimulaHelper::fmi2DeSerializeFMUstate(const fmi2Byte serializedState[], size_t size,
                                                           fmi2FMUstate* FMUstate)
{
    const fmi2Status check =
        stateOperationCheck(fmitext::kDeserializeFatal, fmitext::kDeserializePending, true);
    if (check != fmi2OK) return check;
    if (serializedState == nullptr) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kDeserializeNull);
        return fmi2Warning;
    }
    if (FMUstate == nullptr) return fmi2Error;
    try {
        // What the bytes are: refused, changing nothing, unless they are a whole, unchanged state
        // of this model in the form this instance holds its states in.
        fmustate::t_envelope envelope;
        fmustate::t_sizes sizes;
        const fmustate::t_refusal refusal = binaryStates
                                                ? fmustate::fromBytes(serializedState, size, envelope, sizes)
                                                : fmustate::fromText(serializedState, size, envelope, sizes);
        const std::string given = std::to_string(size);
        switch (refusal) {
        case fmustate::t_refusal::none: break;
        case fmustate::t_refusal::notWhole:
            return refuseBytes(fmitext::kDeserializeNotWhole, std::to_string(sizes.held),
                               std::to_string(sizes.expected));
        case fmustate::t_refusal::changed: return refuseBytes(fmitext::kDeserializeChanged, given, given);
        default:
            // The other form's bytes are told apart from bytes that are no state.
            if (binaryStates && fmustate::fromText(serializedState, size, envelope, sizes) == fmustate::t_refusal::none)
                return refuseBytes(fmitext::kNotBinarySize, given, given);
            if (!binaryStates && fmustate::looksLikeBytes(serializedState, size))
                return refuseBytes(fmitext::kBinarySizedText, given, given);
            return refuseBytes(fmitext::kDeserializeNotAState, given, given);
        }
        if (envelope.form != (binaryStates ? fmustate::kBinaryForm : fmustate::kTextualForm))
            return refuseBytes(binaryStates ? fmitext::kNotBinarySize : fmitext::kBinarySizedText, given, given);
        if (envelope.guid != guid) return refuseBytes(fmitext::kDeserializeOtherModel, envelope.guid, guid);
        if (envelope.layout != stateLayout()) return refuseBytes(fmitext::kDeserializeOtherLayout, given, given);
        const std::string& instancePart = envelope.instancePart;
        t_fmuContinuation continuation;
        if (instancePart.empty() || static_cast<unsigned char>(instancePart[0]) > 1 ||
            !continuationFromBytes(instancePart.substr(1), continuation))
            return refuseBytes(fmitext::kDeserializeNotAState, given, given);
        const bool memoryInPart = instancePart[0] == '\1';

        const t_fmuEventMemory layout = takeEventMemory();
        const std::string& part = envelope.modelPart;
        t_fmuEventMemory events;
        std::string modelBytes;
        std::string text;
        if (binaryStates) {
            // The event memory after the fixed part when the state carries it (one taken in model
            // exchange); an instance of co-simulation has none to take it into.
            modelBytes = part;
            if (memoryInPart) {
                const auto fixed = static_cast<std::size_t>(model->getMemoryBufferFMIBinSize(std::string()));
                const std::size_t memoryBytes = eventMemorySize();
                if (part.size() < fixed + memoryBytes ||
                    (layout.held && !eventMemoryFromBytes(part.data() + fixed, layout, events)))
                    return refuseBytes(fmitext::kDeserializeOtherLayout, given, given);
                modelBytes.erase(fixed, memoryBytes);
            }
        } else {
            text = part;
            if (!takeEventLine(text, layout, events)) return refuseBytes(fmitext::kEventStateMismatch, given, given);
        }
        t_fmuState* existing = findRecord(*FMUstate);
        t_fmuState& record = existing != nullptr ? *existing : newRecord();
        if (binaryStates) {
            // The model layer checks its own bytes: refused, they leave its buffer as it was.
            model->resetErrorsLog(true);
            model->setMemoryBufferFMIBin(keyOf(record.id), modelBytes.data(), modelBytes.size());
            if (worstRunError().severity() > 0) {
                if (existing == nullptr) fmuStates.erase(keyOf(record.id));
                return refuseBytes(fmitext::kDeserializeOtherLayout, given, given);
            }
            record.restoreText.clear();
        } else {
            record.restoreText = text;
        }
        record.binary = binaryStates;
        record.continuation = continuation;
        record.events = events;
        *FMUstate = &record;
    } catch (...) {
        return refuseBytes(fmitext::kDeserializeNotAState, std::to_string(size), std::string());
    }
    return fmi2OK;
}
