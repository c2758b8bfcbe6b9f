#pragma once
// Fixtures of the model-layer tests: an owning model object that records every catalogued
// report, range violation and software error; a model over it whose variables live in storage
// of the test (stable addresses); and a report view that only counts its updates.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "MVC/MVC_model.h"
#include "MVC/MVC_symbolEntry.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_view.h"
#include "core/INTEG_topClass.h"
#include "core/INTEG_variable.h"
#include "core/TKI_manager.h"

struct t_softwareError {
    int severity;
    std::string file;
    int line;
    std::string message;
};

class RecordingManager : public TKI_manager {
public:
    RecordingManager() : TKI_manager(false, "modelTest", nullptr, nullptr)
    {
        outputs_setFunction(&RecordingManager::discard);
    }
    void handleSoftwareError(t_errorSeverity severity, const char* file, int line,
                             const std::string& message, const char*) override
    {
        softwareErrors.push_back({severity, file, line, message});
    }
    std::vector<t_softwareError> softwareErrors;

private:
    static bool discard(const char*, bool) { return true; }
};

struct t_report {
    int code;
    std::string message;
};

struct t_rangeReport {
    int code;
    std::string name;
    double value, low, high;
};

// The owning model object: the root of its own tree, not a math model (fatal reports return).
class TestOwner : public INTEG_topClass {
public:
    TestOwner()
    {
        setManager(&recorder);
        setMainModel(this);
    }
    void setValidityResult(int, int code, int, int, const std::string&, const char* message) override
    {
        reports.push_back({code, message != nullptr ? message : ""});
    }
    void reportOutOfRangeViolation(int code, const std::string& name, double value, double low,
                                   double high) override
    {
        ranges.push_back({code, name, value, low, high});
    }
    std::vector<int> codes() const
    {
        std::vector<int> result;
        for (const t_report& report : reports) result.push_back(report.code);
        return result;
    }

    RecordingManager recorder;
    std::vector<t_report> reports;
    std::vector<t_rangeReport> ranges;
};

class TestModel : public MVC_model {
public:
    INTEG_topClass* topClass() override { return &owner; }
    TKI_manager* manager() override { return owner.manager(); }

    // Registers a new entry of the type with storage of its own under `name` (its own name).
    MVC_symbol_info* add(const std::string& name, int type = REAL, int category = ALGEBRAIC,
                         const std::string& storage = "unkR", int storageIndex = 0)
    {
        auto* entry = new MVC_symbol_info(name, &owner, "kg", type, category, storageFor(type),
                                          storage, storageIndex, 0.0, 0.0, true, nullptr, -1);
        symbolMap.emplace(name, entry);
        return entry;
    }
    // One more name for an entry registered before.
    void alias(const std::string& name, MVC_symbol_info* entry) { symbolMap.emplace(name, entry); }

    void* storageFor(int type)
    {
        switch (type) {
        case REAL: return &reals.emplace_back(0.0);
        case INTEGER:
        case ENUM: return &integers.emplace_back(0);
        case BOOLEAN: return &booleans.emplace_back(false);
        case STRING:
        case FILEPATH: return &texts.emplace_back();
        default: return nullptr;
        }
    }

    // The base destructor runs after these are gone; entry destructors touch neither.
    TestOwner owner;
    std::deque<double> reals;
    std::deque<std::int32_t> integers;
    std::deque<bool> booleans;
    std::deque<std::string> texts;
};

// A view that counts its updates; counts its own destruction too.
class TestView : public MVC_view {
public:
    TestView(MVC_model* model, const char* name, const char* list = nullptr, bool candidateOrder = false,
             bool useModelList = false, bool ownNamesOnly = false, int* destroyed = nullptr)
        : MVC_view(model, name, list, candidateOrder, useModelList, ownNamesOnly),
          m_destroyed(destroyed)
    {
    }
    ~TestView() override
    {
        if (m_destroyed != nullptr) ++*m_destroyed;
    }
    void update(double, INTEG_calculation_stamp*) override { ++updates; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        if (variables() != nullptr) {
            for (const auto& item : *variables()) result.push_back(item.first);
        }
        return result;
    }
    using MVC_view::expandFileReferences;

    int updates = 0;

private:
    int* m_destroyed;
};

// A three-element enumeration RED, GREEN, BLUE with values 1..3.
struct TestColours {
    TestColours() { definition.insert(names, 3, values); }
    const char* names[4] = {"RED", "GREEN", "BLUE", nullptr};
    int values[3] = {1, 2, 3};
    INTEG_enumType definition;
};
