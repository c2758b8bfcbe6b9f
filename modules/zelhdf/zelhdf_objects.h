#pragma once
// The small objects of the HDF5 store module: the mutex, the enumeration types and the symbol
// information, with the string helper the runtime handed over and the worker count of
// ZH5_runParallelTask. Each object counts its references atomically (tasks of several threads
// create and free them); everything else on an object is for one thread at a time.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/ZH5_interface.h"

namespace zelhdf {

// The runtime's string helper (ZH5_setStringHelper); null until handed over. Runtime strings
// (the values of text symbols) are read only through it.
extern std::atomic<ZH5::ZH5_AbstractStringHelper*> stringHelper;
// The characters of a runtime string; "" without a helper or a string.
const char* runtimeText(void* string);

// ZELINT_HDF5_THREADS when it is a positive integer, else the number of processors (an invalid
// value is written to the error stream once per process).
int workerCount();

class Mutex final : public ZH5::ZH5_mutex {
public:
    void lock() override { m_mutex.lock(); }
    void unlock() override { m_mutex.unlock(); }
    void release() override { delete this; }

private:
    std::mutex m_mutex;
};

class Enumeration final : public ZH5::ZH5_enum {
public:
    Enumeration() = default;
    void setIndex(std::int32_t* index) override;
    void addElement(const char* label, std::int32_t* value) override;
    std::int32_t labelCount() override;
    std::int32_t valueOfLabel(const char* label) override;
    const char* labelOfValue(std::int32_t* value) override;
    void release() override;

    void addReference() { m_references.fetch_add(1); }
    std::int32_t index() const { return m_index; }
    const std::vector<std::pair<std::string, std::int32_t>>& elements() const { return m_elements; }

private:
    ~Enumeration() = default;

    std::atomic<int> m_references{1};
    std::int32_t m_index = -1;
    std::vector<std::pair<std::string, std::int32_t>> m_elements;
};

class Symbol final : public ZH5::ZH5_symbolInformation {
public:
    // Takes a reference on the getter (null for a symbol that the store read back).
    Symbol(std::int32_t kind, ZH5::ZH5_IAddressGetter* getter);

    ZH5::ZH5_valueCell* valueCell() override { return m_hasCell ? &m_cell : nullptr; }
    std::int32_t kind() override { return m_kind; }
    const char* name() override { return m_name.c_str(); }
    void setName(const char* text) override { assign(m_name, text); }
    const char* alias() override { return m_alias.c_str(); }
    void setAlias(const char* text) override { assign(m_alias, text); }
    const char* storageName() override { return m_storageName.c_str(); }
    void setStorageName(const char* text) override { assign(m_storageName, text); }
    const char* deckIn() override { return m_deckIn.c_str(); }
    void setDeckIn(const char* text) override { assign(m_deckIn, text); }
    const char* deckOut() override { return m_deckOut.c_str(); }
    void setDeckOut(const char* text) override { assign(m_deckOut, text); }
    const char* station() override { return m_station.c_str(); }
    void setStation(const char* text) override { assign(m_station, text); }
    const char* units() override { return m_units.c_str(); }
    void setUnits(const char* text) override { assign(m_units, text); }
    std::int32_t storageIndex() override { return m_storageIndex; }
    void setStorageIndex(std::int32_t value) override { m_storageIndex = value; }
    std::int32_t category() override { return m_category; }
    void setCategory(std::int32_t value) override { m_category = value; }
    std::int32_t enumTypeIndex() override { return m_enumTypeIndex; }
    void setEnumTypeIndex(std::int32_t value) override { m_enumTypeIndex = value; }
    bool isConstant() override { return m_isConstant; }
    void setIsConstant(bool on) override { m_isConstant = on; }
    bool editable() override { return m_editable; }
    void setEditable(bool on) override { m_editable = on; }
    bool stored() override { return m_stored; }
    void setStored(bool on) override { m_stored = on; }
    bool traced() override { return m_traced; }
    void setTraced(bool on) override { m_traced = on; }
    void release() override;

    void addReference() { m_references.fetch_add(1); }
    // The address of the dumped value; null without a getter.
    void* valueAddress();
    // The cell of a symbol read back, and the text its cell points to.
    void enableCell() { m_hasCell = true; }
    ZH5::ZH5_valueCell& cell() { return m_cell; }
    void setCellText(const std::string& text)
    {
        m_cellText = text;
        m_cell.text = m_cellText.c_str();
    }

private:
    ~Symbol();
    static void assign(std::string& field, const char* text) { field = text != nullptr ? text : ""; }

    std::atomic<int> m_references{1};
    std::int32_t m_kind;
    ZH5::ZH5_IAddressGetter* m_getter;
    std::string m_name;
    std::string m_alias;
    std::string m_storageName;
    std::string m_deckIn;
    std::string m_deckOut;
    std::string m_station;
    std::string m_units;
    std::int32_t m_storageIndex = 0;
    std::int32_t m_category = 0;
    std::int32_t m_enumTypeIndex = -1;
    bool m_isConstant = false;
    bool m_editable = true;
    bool m_stored = false;
    bool m_traced = false;
    bool m_hasCell = false;
    ZH5::ZH5_valueCell m_cell{0.0, 0, ""};
    std::string m_cellText;
};

}  // namespace zelhdf
