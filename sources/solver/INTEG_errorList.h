#pragma once
// One of the equation solver's two error lists: the records in the order they were first
// reported, at most one per error code and secondary id, and the position of the most severe
// record. A repeated report finds its record through an index by code and secondary id, so
// filing costs the same for a list of ten records and one of ten thousand.
//
// Rules a caller must know:
// - A repeated report adds 1 to the record's count and raises its severity when the report is
//   more severe; everything else stays that of the first report. Records are never removed one
//   by one.
// - The most severe record: the higher severity wins, then the higher error code; on a full
//   tie the earlier record keeps the place. maxIndex() is 0-based and 0 for an empty list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ERROR_INFO.h"

class INTEG_errorList {
public:
    // Files one report: the existing record of (errorCode, secondaryId) when there is one,
    // otherwise `makeRecord()` appended. Returns the filed record.
    template <typename MakeRecord>
    const ERROR_INFO& file(int severity, int errorCode, const std::string& secondaryId,
                           MakeRecord makeRecord);

    void clear();
    // Files every record of `other` as a repeated report would, its count added whole.
    void fileAll(const INTEG_errorList& other);
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    // 0-based.
    const ERROR_INFO& operator[](std::size_t position) const { return m_records[position]; }
    const std::vector<ERROR_INFO>& records() const { return m_records; }
    std::uint64_t maxIndex() const { return m_maxIndex; }

private:
    static std::size_t keyOf(int errorCode, const std::string& secondaryId);
    // The position of the record of (errorCode, secondaryId), or size() when there is none.
    std::size_t find(int errorCode, const std::string& secondaryId) const;
    void updateMaxIndex(std::size_t position);

    std::vector<ERROR_INFO> m_records;
    std::uint64_t m_maxIndex = 0;
    // Hash of (error code, secondary id) -> position; the records are compared on a hit.
    std::unordered_multimap<std::size_t, std::size_t> m_positions;
};

template <typename MakeRecord>
const ERROR_INFO& INTEG_errorList::file(int severity, int errorCode,
                                        const std::string& secondaryId, MakeRecord makeRecord)
{
    std::size_t position = find(errorCode, secondaryId);
    if (position < m_records.size()) {
        ERROR_INFO& record = m_records[position];
        ++record.m_count;
        if (record.m_severity < severity) record.m_severity = severity;
    } else {
        m_records.push_back(makeRecord());
        m_positions.emplace(keyOf(errorCode, secondaryId), position);
    }
    updateMaxIndex(position);
    return m_records[position];
}
