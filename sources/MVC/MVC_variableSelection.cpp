/*
 * Keeps a list and a hash map in step, so both directions of the renumbering are direct look-ups.
 */
#include "MVC/MVC_variableSelection.h"

void MVC_variableSelection::clear()
{
    m_fullIndices.clear();
    m_firstPosition.clear();
}

void MVC_variableSelection::append(int fullIndex)
{
    m_fullIndices.push_back(fullIndex);
    // emplace ignores a key already present: after appending 7, 3, 7, at(3) is 7 but positionOf(7)
    // is 1.
    m_firstPosition.emplace(fullIndex, static_cast<int>(m_fullIndices.size()));
}

int MVC_variableSelection::at(int position) const
{
    if (position < 1 || static_cast<std::size_t>(position) > m_fullIndices.size()) return 0;
    return m_fullIndices[static_cast<std::size_t>(position) - 1];
}

int MVC_variableSelection::positionOf(int fullIndex) const
{
    const auto found = m_firstPosition.find(fullIndex);
    return found != m_firstPosition.end() ? found->second : -1;
}
