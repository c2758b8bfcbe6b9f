/*
 * Reads a symbol's value from its cell and, for the text types, turns the offset kept there into a
 * pointer into the pool; other types go to the base class. value() and valueText() both rule out a
 * null cell address before calling poolText, which dereferences it unchecked.
 */
#include "reports/MVC_symbol_info_ppr.h"

MVC_symbol_info_ppr::MVC_symbol_info_ppr(const std::string& name, INTEG_topClass* owner,
                                         const std::string& units, int type, int category,
                                         void* valueAddress, const std::string& storageArray,
                                         int storageIndex, const char* pool, std::int32_t poolSize,
                                         int enumTypeIndex)
    : MVC_symbol_info(name, owner, units, type, category, valueAddress, storageArray, storageIndex, 0.0,
                      0.0, false, pool, enumTypeIndex),
      m_pool(pool),
      m_poolSize(poolSize)
{
}

MVC_symbol_info_ppr::~MVC_symbol_info_ppr() = default;

const char* MVC_symbol_info_ppr::poolText() const
{
    const std::int32_t offset = *static_cast<const std::int32_t*>(m_valueAddress);
    // The last valid offset is m_poolSize - 1; a text starting there still ends at the NUL after
    // the pool.
    if (m_pool == nullptr || offset < 0 || offset >= m_poolSize) return "";
    return m_pool + offset;
}

TKI_value& MVC_symbol_info_ppr::value()
{
    if (m_valueAddress == nullptr) {
        m_valueCache.reset();
        return m_valueCache;
    }
    if (m_type != STRING && m_type != FILEPATH) return MVC_symbol_info::value();
    std::string text = poolText();
    // Only this copy is blanked; valueText returns the pool text with its line breaks and tabs.
    for (char& c : text) {
        if (c == '\n' || c == '\t') c = ' ';
    }
    m_valueCache = text;
    return m_valueCache;
}

const char* MVC_symbol_info_ppr::valueText()
{
    if (m_valueAddress == nullptr) return nullptr;
    if (m_type != STRING && m_type != FILEPATH) return MVC_symbol_info::valueText();
    return poolText();
}
