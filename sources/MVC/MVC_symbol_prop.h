#pragma once
// The property record of a variable: alias, station, the three property flags (editable,
// stored, traced: the property kinds 16, 17 and 18 of the model's variable properties) and the
// deck-input and deck-output visibility words ("PUBLIC", "PRIVATE" or "NO").
//
// A variable without a record has the defaults: alias and station empty, editable, neither
// stored nor traced, both visibilities "NO" (the default-constructed record).
#include <string>
#include <utility>

class MVC_symbol_prop {
public:
    MVC_symbol_prop(std::string alias = std::string(), std::string station = std::string(),
                    bool editable = true, bool stored = false, bool traced = false,
                    std::string deckInVisibility = "NO", std::string deckOutVisibility = "NO");
    MVC_symbol_prop(const MVC_symbol_prop& other) = default;
    // Copies all seven members.
    MVC_symbol_prop& operator=(const MVC_symbol_prop& other) = default;

    // Virtual operations, in this order.
    virtual ~MVC_symbol_prop();
    virtual void setAlias(std::string alias) { m_alias = std::move(alias); }
    virtual std::string alias() { return m_alias; }
    virtual void setStation(std::string station) { m_station = std::move(station); }
    virtual std::string station() { return m_station; }
    virtual void setEditable(bool on) { m_editable = on; }
    virtual bool editable() { return m_editable; }
    virtual void setStored(bool on) { m_stored = on; }
    virtual bool stored() { return m_stored; }
    virtual void setTraced(bool on) { m_traced = on; }
    virtual bool traced() { return m_traced; }
    virtual void setDeckInVisibility(std::string word) { m_deckIn = std::move(word); }
    virtual std::string deckInVisibility() { return m_deckIn; }
    virtual void setDeckOutVisibility(std::string word) { m_deckOut = std::move(word); }
    virtual std::string deckOutVisibility() { return m_deckOut; }

    // All seven values are the defaults.
    bool hasDefaultValues() const;

protected:
    std::string m_alias;
    std::string m_station;
    bool m_editable;
    bool m_stored;
    bool m_traced;
    std::string m_deckIn;
    std::string m_deckOut;
};
