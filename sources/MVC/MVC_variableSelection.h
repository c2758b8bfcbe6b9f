#pragma once
// A variable selection: the list that renumbers a model's variable index while it is in force.
// Position p (from 1) of the selection stands for the full index at(p). The list keeps, beside
// it, the first position of every full index, so that turning a full index back into a
// position costs one hash look-up however long the list is.
#include <cstddef>
#include <unordered_map>
#include <vector>

class MVC_variableSelection {
public:
    void clear();
    void reserve(std::size_t count) { m_fullIndices.reserve(count); }
    // Appends a full index; an index listed before keeps its first position.
    void append(int fullIndex);
    std::size_t size() const { return m_fullIndices.size(); }
    bool empty() const { return m_fullIndices.empty(); }
    // The full index at a position from 1; 0 outside 1..size.
    int at(int position) const;
    // The first position (from 1) holding the full index; -1 when none does.
    int positionOf(int fullIndex) const;
    const std::vector<int>& fullIndices() const { return m_fullIndices; }

private:
    std::vector<int> m_fullIndices;
    std::unordered_map<int, int> m_firstPosition;
};
