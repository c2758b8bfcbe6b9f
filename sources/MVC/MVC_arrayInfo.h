#pragma once
// The record of one array variable. Its elements are registered one by one as symbol entries
// linked into a chain (MVC_symbol_info::nextInChain); the record keeps the first element, the
// dimension sizes, a symbol entry and a property record of its own (owned, never shared with
// another record), and the element list gathered from the chain on first request.
//
// The model's array map holds records by value: a copy gets a fresh symbol entry whose value is
// the copy's own `name` text, so the record must not move after it is copied into place. The
// element entries belong to the model's symbol maps and outlive nothing here.
#include <cstdint>
#include <string>
#include <vector>

class INTEG_topClass;
class MVC_symbol_info;
class MVC_symbol_prop;

// The category code of an array record's own symbol entry.
constexpr int arrayRecordCategory = 27;

class MVC_arrayInfo {
public:
    MVC_arrayInfo(INTEG_topClass* owner, MVC_symbol_info* firstElement,
                  const std::vector<int>& dimensionSizes);
    MVC_arrayInfo(const MVC_arrayInfo& other);
    // The elements, dimensions, first element and owner of the other record, with a new symbol
    // entry and property record made from its own; this record's `name` stays.
    MVC_arrayInfo& operator=(const MVC_arrayInfo& other);
    virtual ~MVC_arrayInfo();

    // Gathers the chain from the first element when the list is empty (a record without a first
    // element has none).
    void collectElements();

    MVC_symbol_info* firstElement() const { return m_firstElement; }
    MVC_symbol_info* symbolEntry() const { return m_symbolEntry; }
    MVC_symbol_prop* propertyRecord() const { return m_propertyRecord; }
    // The i-th size (from 0); 0 when i is not below the number of dimensions.
    std::int64_t dimension(std::size_t i) const;
    std::size_t dimensionCount() const { return m_dimensions.size(); }
    // Gathers the elements first.
    std::size_t elementCount();
    const std::vector<MVC_symbol_info*>& elements() const { return m_elements; }
    INTEG_topClass* owner() const { return m_owner; }

    // The text the record's own symbol entry shows as its value.
    std::string name;

private:
    // A new symbol entry described like `model` (or a fresh one without a model), whose value is
    // this record's `name`; and a property record like `properties` (or the defaults).
    void makeOwnEntries(MVC_symbol_info* model, MVC_symbol_prop* properties);

    MVC_symbol_info* m_firstElement;
    MVC_symbol_info* m_symbolEntry = nullptr;
    MVC_symbol_prop* m_propertyRecord = nullptr;
    std::vector<MVC_symbol_info*> m_elements;
    std::vector<std::int64_t> m_dimensions;
    INTEG_topClass* m_owner;
};
