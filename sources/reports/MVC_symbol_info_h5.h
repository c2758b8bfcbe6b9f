#pragma once
// The symbol entry of a variable read from an HDF5 store: name, type, value and properties are
// answered by the store module's symbol information (core/ZH5_interface.h) and its value cell,
// which the store manager fills at every row read. Read-only: the setters do nothing and the
// value-setting operations answer false. A null text or record of the module reads as empty.
#include <string>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/ZH5_interface.h"

class MVC_symbol_info_h5 : public MVC_symbol_info, public MVC_symbol_prop {
public:
    // Empty; info and manager are set by the store.
    MVC_symbol_info_h5();
    ~MVC_symbol_info_h5() override;

    // MVC_symbol_info operations answered by the module.
    TKI_value& value() override;
    double valueAsReal() override;
    int valueAsInteger() override;
    bool valueAsBoolean() override;
    const char* valueText() override;
    bool assignValue(const TKI_value& value, bool force) override;
    bool setValueFromText(const char* text) override;
    void setName(const std::string& name) override;
    const std::string& name() override;
    void setCategory(int category) override;
    int category() override;
    const std::string& storageArray() override;
    int storageIndex() override;
    void setValueAddress(void* address) override;
    void setStation(std::string station) override;
    std::string station() override;
    std::string units() override;
    std::string quotedUnits() override;
    int type() override;
    int enumElementCount() override;
    int definedElementCount() override;
    std::string enumElementName(int value) override;
    int enumValueOf(const std::string& elementName) override;
    int resolvedStorageIndex() override;
    MVC_symbol_info* enumTypeEntry() override;

    // MVC_symbol_prop operations answered by the module.
    void setAlias(std::string alias) override;
    std::string alias() override;
    void setEditable(bool on) override;
    bool editable() override;
    void setStored(bool on) override;
    bool stored() override;
    void setTraced(bool on) override;
    bool traced() override;
    void setDeckInVisibility(std::string word) override;
    std::string deckInVisibility() override;
    void setDeckOutVisibility(std::string word) override;
    std::string deckOutVisibility() override;

    // The module's value cell; null when the store holds no values of the symbol.
    virtual ZH5::ZH5_valueCell* valueCell();

    // The module's kind of value; -1 without information.
    int kind();
    // The enumeration type index when the manager holds that type, else 2147483647.
    int enumTypeIndex();

    ZH5::ZH5_symbolInformation* info = nullptr;
    // Named apart from MVC_symbol_info::manager(), which it would hide.
    ZH5::ZH5_manager* h5Manager = nullptr;

private:
    // The enumeration of the symbol's type; null for other kinds or an unknown type.
    ZH5::ZH5_enum* enumeration();

    std::string m_cachedName;
    std::string m_cachedStorageName;
};
