/*
 * Builds a variable's property record and tests whether it still says nothing beyond the defaults.
 */
#include "MVC/MVC_symbol_prop.h"

#include <utility>

MVC_symbol_prop::MVC_symbol_prop(std::string alias, std::string station, bool editable,
                                 bool stored, bool traced, std::string deckInVisibility,
                                 std::string deckOutVisibility)
    : m_alias(std::move(alias)),
      m_station(std::move(station)),
      m_editable(editable),
      m_stored(stored),
      m_traced(traced),
      m_deckIn(std::move(deckInVisibility)),
      m_deckOut(std::move(deckOutVisibility))
{
}

MVC_symbol_prop::~MVC_symbol_prop() = default;

bool MVC_symbol_prop::hasDefaultValues() const
{
    // These values repeat the constructor's default arguments in the header; change both together,
    // or a default-constructed record stops counting as default.
    return m_alias.empty() && m_station.empty() && m_editable && !m_stored && !m_traced &&
           m_deckIn == "NO" && m_deckOut == "NO";
}
