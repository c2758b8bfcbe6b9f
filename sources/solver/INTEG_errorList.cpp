// The solver's error list: the index by error code and secondary id, and the most severe record.
#include "solver/INTEG_errorList.h"

#include <functional>

std::size_t INTEG_errorList::keyOf(int errorCode, const std::string& secondaryId)
{
    const std::size_t text = std::hash<std::string>()(secondaryId);
    // The code passes through unsigned so a negative one is not sign-extended, and the
    // multiplication spreads neighbouring codes over the key. Different pairs can still share a
    // key, so find() compares the records.
    return text ^ (static_cast<std::size_t>(static_cast<unsigned>(errorCode)) * 0x9E3779B97F4A7C15u);
}

std::size_t INTEG_errorList::find(int errorCode, const std::string& secondaryId) const
{
    const auto range = m_positions.equal_range(keyOf(errorCode, secondaryId));
    for (auto it = range.first; it != range.second; ++it) {
        const ERROR_INFO& record = m_records[it->second];
        if (record.m_errorCode == errorCode && record.m_secondaryId == secondaryId) return it->second;
    }
    // The miss value is also the position the next appended record will get, and file() relies on
    // that when it indexes a new record.
    return m_records.size();
}

void INTEG_errorList::updateMaxIndex(std::size_t position)
{
    const ERROR_INFO& filed = m_records[position];
    // The list must not be empty here. The first record is compared with itself and keeps index 0.
    const ERROR_INFO& most = m_records[static_cast<std::size_t>(m_maxIndex)];
    if (most.m_severity < filed.m_severity ||
        (most.m_severity == filed.m_severity && most.m_errorCode < filed.m_errorCode))
        m_maxIndex = position;
}

void INTEG_errorList::clear()
{
    m_records.clear();
    m_positions.clear();
    m_maxIndex = 0;
}

void INTEG_errorList::fileAll(const INTEG_errorList& other)
{
    for (const ERROR_INFO& record : other.m_records) {
        const std::size_t position = find(record.m_errorCode, record.m_secondaryId);
        if (position < m_records.size()) {
            ERROR_INFO& mine = m_records[position];
            // file() would add only 1, so a known record is merged here: counts 2 and 3 give 5. A
            // new one is copied with its count.
            mine.m_count += record.m_count;
            if (mine.m_severity < record.m_severity) mine.m_severity = record.m_severity;
            updateMaxIndex(position);
        } else {
            file(record.m_severity, record.m_errorCode, record.m_secondaryId,
                 [&record]() { return record; });
        }
    }
}
