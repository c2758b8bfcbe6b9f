// FMU states of the FMI instance: snapshots kept by the model as named memory buffers, textual
// (the model's state text, serialised as Base64 and a zero byte) or binary (the model layer's
// FMI byte layout, serialised as it is), chosen by the model's FMI_FORCE_BINARY_STATE.
#include <cstdio>
#include <cstring>
#include <string>

#include "MVC/MVC_stateFiles.h"
#include "core/TKI_base64.h"
#include "core/TKI_files.h"
#include "core/TKI_fstream.h"
#include "core/TKI_pathText.h"
#include "deck/INTEG_SlimSimulaHelper.h"
#include "deck/INTEG_deckDirectoryFiles.h"
#include "deck/INTEG_fmiTexts.h"
#include "platform/files.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "solver/INTEG_solver.h"

namespace {

std::string keyOf(std::uint32_t id)
{
    return fmitext::kStateKeyPrefix + std::to_string(id);
}

// Whether `size` bytes are a binary state of this model: the fixed part alone, or the fixed part
// followed by whole lines (an 8-byte length and that many bytes) that end exactly at `size`.
bool isBinaryStateSize(const fmi2Byte* bytes, size_t size, std::uint64_t fixedPart)
{
    if (size == fixedPart) return true;
    if (size < fixedPart) return false;
    std::uint64_t at = fixedPart;
    while (at < size) {
        if (size - at < sizeof(std::uint64_t)) return false;
        std::uint64_t length = 0;
        std::memcpy(&length, bytes + at, sizeof length);
        at += sizeof length;
        if (length == 0 || length > size - at) return false;
        at += length;
    }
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

fmi2Status INTEG_SlimSimulaHelper::fmi2GetFMUstate(fmi2FMUstate* FMUstate)
{
    t_fmuState* existing = FMUstate != nullptr ? findRecord(*FMUstate) : nullptr;
    const fmi2Status check = stateOperationCheck(fmitext::kGetStateFatal, fmitext::kGetStatePending, false);
    if (check != fmi2OK) return check;
    if (FMUstate == nullptr) return fmi2Error;
    t_fmuState& record = existing != nullptr ? *existing : newRecord();
    *FMUstate = &record;
    INTEG_solver* solver = model->getSolver();
    if (binaryStates) {
        // As the text form does, the binary form keeps the spent WHENs and the pending time
        // events among its state lines: without them a restored run fires a spent WHEN again.
        solver->saveVars(keyOf(record.id), "*", solver->eventHandler->saveWhens(),
                         solver->timedAssigns->saveEvents(solver), T_MEMORY_BIN, false, false);
    } else {
        model->SAVE_STATE(keyOf(record.id), T_MEMORY, false);
    }
    t_fmuContinuation& point = record.continuation;
    point.held = true;
    point.time = model->TIME;
    point.lastIntegratedTime = solver->lastIntegratedTime;
    point.lastReachedTime = solver->lastReachedTime;
    point.periodEnd = solver->periodEnd;
    point.stepTarget = solver->stepTarget;
    point.newIntegration = solver->newIntegration;
    point.rootValues = savedRootValues;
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
    fmi2Status result = fmi2OK;
    if (record->restoreText.size() < 2) {
        if (!binaryStates && record->binary) {
            log(fmi2Warning, fmitext::kWarning, fmitext::kSavedInBinary);
            return fmi2Warning;
        }
        if (binaryStates && !record->binary) {
            log(fmi2Warning, fmitext::kWarning, fmitext::kSavedInTextual);
            return fmi2Warning;
        }
        model->RESTORE_VARS(keyOf(record->id), "*", binaryStates ? T_MEMORY_BIN : T_MEMORY, -1);
    } else {
        result = restoreText(*record);
    }
    const t_fmuContinuation& point = record->continuation;
    if (point.held && record->restoreText.size() < 2) {
        INTEG_solver* solver = model->getSolver();
        model->TIME = point.time;
        solver->lastIntegratedTime = point.lastIntegratedTime;
        solver->lastReachedTime = point.lastReachedTime;
        solver->periodEnd = point.periodEnd;
        solver->stepTarget = point.stepTarget;
        solver->newIntegration = point.newIntegration;
        savedRootValues = point.rootValues;
    } else {
        // The zero-crossing values kept from the last step belong to the state left behind.
        savedRootValues.clear();
    }
    evaluated = false;
    return result;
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
    const bool written = std::fwrite(record.restoreText.data(), 1, record.restoreText.size(), file) ==
                         record.restoreText.size();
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
    const std::string key = keyOf(record->id);
    if (binaryStates) {
        *size = static_cast<size_t>(model->getMemoryBufferFMIBinSize(key));
        return fmi2OK;
    }
    const std::string text = model->getMemoryBufferFMI(key);
    if (text.empty()) {
        log(fmi2Warning, fmitext::kWarning, fmitext::kSizeNoState);
        return fmi2Warning;
    }
    record->serializedText = base64EncodeText(text);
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
    const std::string key = keyOf(record->id);
    std::uint64_t needed = 0;
    if (binaryStates) {
        needed = model->getMemoryBufferFMIBinSize(key);
    } else {
        // Without a size query just before, the text is prepared here.
        if (record->serializedText.empty()) {
            const std::string text = model->getMemoryBufferFMI(key);
            if (!text.empty()) record->serializedText = base64EncodeText(text);
        }
        needed = record->serializedText.empty() ? 0 : record->serializedText.size() + 1;
    }
    if (needed > size) {
        log(fmi2Error, fmitext::kError, fmitext::kSerializeTooSmall, std::to_string(size).c_str(),
            std::to_string(needed).c_str());
        return fmi2Error;
    }
    if (binaryStates) {
        model->getMemoryBufferFMIBin(key, serializedState);
    } else if (needed > 0) {
        std::memcpy(serializedState, record->serializedText.data(), record->serializedText.size());
        serializedState[record->serializedText.size()] = '\0';
    }
    record->serializedText.clear();
    return fmi2OK;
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
        const std::uint64_t expected = model->getMemoryBufferFMIBinSize(std::string());
        const bool binarySized = isBinaryStateSize(serializedState, size, expected);
        if (binaryStates && !binarySized) {
            log(fmi2Warning, fmitext::kWarning, fmitext::kNotBinarySize);
            return fmi2Warning;
        }
        if (!binaryStates && size == expected) {
            log(fmi2Warning, fmitext::kWarning, fmitext::kBinarySizedText);
            return fmi2Warning;
        }
        std::string text;
        if (!binaryStates) {
            // Up to the zero byte, never beyond the bytes given.
            const void* zero = std::memchr(serializedState, '\0', size);
            const size_t length = zero != nullptr ? static_cast<const fmi2Byte*>(zero) - serializedState : size;
            text = base64DecodeText(std::string(serializedState, length));
        }
        t_fmuState* existing = findRecord(*FMUstate);
        t_fmuState& record = existing != nullptr ? *existing : newRecord();
        if (binaryStates) {
            model->setMemoryBufferFMIBin(keyOf(record.id), serializedState, size);
            record.restoreText.clear();
        } else {
            record.restoreText = text;
        }
        record.continuation = t_fmuContinuation();
        *FMUstate = &record;
    } catch (...) {
        return fmi2Warning;
    }
    return fmi2OK;
}
