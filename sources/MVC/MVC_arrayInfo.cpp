/*
 * Describes an array by its dimension sizes and a chain of symbol entries that starts at the first
 * element. The chain is walked only when the elements are first needed, and the resulting list is
 * kept. Each object owns one symbol entry and one property record, which copies rebuild for
 * themselves, while the element entries are shared and not deleted here.
 */
#include "MVC/MVC_arrayInfo.h"

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_value.h"

MVC_arrayInfo::MVC_arrayInfo(INTEG_topClass* owner, MVC_symbol_info* firstElement,
                             const std::vector<int>& dimensionSizes)
    : m_firstElement(firstElement), m_dimensions(dimensionSizes.begin(), dimensionSizes.end()),
      m_owner(owner)
{
    makeOwnEntries(nullptr, nullptr);
}

MVC_arrayInfo::MVC_arrayInfo(const MVC_arrayInfo& other)
    : m_firstElement(other.m_firstElement), m_elements(other.m_elements),
      m_dimensions(other.m_dimensions), m_owner(other.m_owner)
{
    makeOwnEntries(other.m_symbolEntry, other.m_propertyRecord);
}

MVC_arrayInfo& MVC_arrayInfo::operator=(const MVC_arrayInfo& other)
{
    // Self-assignment would otherwise delete the entries that makeOwnEntries reads below.
    if (this == &other) return *this;
    delete m_symbolEntry;
    delete m_propertyRecord;
    // Cleared so that the destructor does not delete them again if a later allocation throws.
    m_symbolEntry = nullptr;
    m_propertyRecord = nullptr;
    m_elements = other.m_elements;
    m_dimensions = other.m_dimensions;
    m_firstElement = other.m_firstElement;
    m_owner = other.m_owner;
    makeOwnEntries(other.m_symbolEntry, other.m_propertyRecord);
    return *this;
}

MVC_arrayInfo::~MVC_arrayInfo()
{
    delete m_symbolEntry;
    delete m_propertyRecord;
}

// The entry is built anew even from a model, because it takes the address of this object's name.
void MVC_arrayInfo::makeOwnEntries(MVC_symbol_info* model, MVC_symbol_prop* properties)
{
    if (model == nullptr) {
        m_symbolEntry = new MVC_symbol_info("", m_owner, "", STRING, arrayRecordCategory, &name,
                                            "", 0, 0.0, 0.0, true, nullptr, -1);
    } else {
        m_symbolEntry = new MVC_symbol_info(model->name(), m_owner, model->units(), model->type(),
                                            model->category(), &name, "", model->storageIndex(),
                                            model->minValue(), model->maxValue(), true, nullptr,
                                            -1);
    }
    try {
        m_propertyRecord = properties != nullptr ? new MVC_symbol_prop(*properties)
                                                 : new MVC_symbol_prop();
    } catch (...) {
        // A throwing constructor runs no destructor, so the first entry must be freed here.
        delete m_symbolEntry;
        m_symbolEntry = nullptr;
        throw;
    }
}

void MVC_arrayInfo::collectElements()
{
    // A filled list is final: elements chained on later are not picked up.
    if (!m_elements.empty()) return;
    for (MVC_symbol_info* element = m_firstElement; element != nullptr;
         element = element->nextInChain())
        m_elements.push_back(element);
}

std::int64_t MVC_arrayInfo::dimension(std::size_t i) const
{
    // Past the last dimension the answer is 0: with sizes {3, 4}, index 1 gives 4 and index 2
    // gives 0.
    return i < m_dimensions.size() ? m_dimensions[i] : 0;
}

std::size_t MVC_arrayInfo::elementCount()
{
    // Counts the chain's entries, not the product of the dimensions.
    collectElements();
    return m_elements.size();
}
