/*
 * Fills, moves, encodes and compares error records. The constructors that take no source record
 * call clear first, so a field they do not set holds its empty value, while the move operations
 * carry over every field. Code text and code number are computed from the four stored numbers on
 * each call, so a direct write to a field shows at once. A handler that has caught a record asks
 * needsPropagateException whether to throw it on.
 */
#include "core/ERROR_INFO.h"

#include <cstdint>
#include <utility>

#include "core/TKI_enumNames.h"

ERROR_INFO::ERROR_INFO(void*)
{
    clear();
}

ERROR_INFO::ERROR_INFO(bool stop, const std::string& msg)
{
    clear();
    m_stop = stop;
    // Without the flag the severity stays 0, yet the message is kept and counted once.
    if (stop)
        m_severity = 99;
    m_msg = msg;
    m_count = 1;
}

ERROR_INFO::ERROR_INFO(int severity, int errorCode, int category, int source,
                       const std::string& secondaryId, const std::string& msg, double killpointId)
{
    clear();
    m_severity = severity;
    m_errorCode = errorCode;
    m_category = category;
    m_source = source;
    m_secondaryId = secondaryId;
    m_msg = msg;
    m_count = 1;
    m_killpointId = killpointId;
}

ERROR_INFO::ERROR_INFO(ERROR_INFO&& other) noexcept
    : m_status(other.m_status),
      m_msg(std::move(other.m_msg)),
      m_severity(other.m_severity),
      m_errorCode(other.m_errorCode),
      m_category(other.m_category),
      m_source(other.m_source),
      m_secondaryId(std::move(other.m_secondaryId)),
      m_stop(other.m_stop),
      m_updated(other.m_updated),
      m_count(other.m_count),
      m_time(other.m_time),
      m_killpointId(other.m_killpointId)
{
    // The standard leaves a moved-from string's content unspecified; clearing it makes the
    // source's texts reliably empty.
    other.m_msg.clear();
    other.m_secondaryId.clear();
}

ERROR_INFO& ERROR_INFO::operator=(ERROR_INFO&& other) noexcept
{
    // Without this exit the clears at the end would wipe the record's own texts.
    if (this == &other)
        return *this;
    m_status = other.m_status;
    m_msg = std::move(other.m_msg);
    m_severity = other.m_severity;
    m_errorCode = other.m_errorCode;
    m_category = other.m_category;
    m_source = other.m_source;
    m_secondaryId = std::move(other.m_secondaryId);
    m_stop = other.m_stop;
    m_updated = other.m_updated;
    m_count = other.m_count;
    m_time = other.m_time;
    m_killpointId = other.m_killpointId;
    other.m_msg.clear();
    other.m_secondaryId.clear();
    return *this;
}

void ERROR_INFO::clear()
{
    m_status = 1;
    m_msg.clear();
    m_severity = 0;
    m_errorCode = 0;
    m_category = 0;
    m_source = 0;
    m_secondaryId.clear();
    m_stop = false;
    m_updated = false;
    m_count = 0;
    m_time = 0.0;
    m_killpointId = noKillpoint;
}

std::string ERROR_INFO::statusStr() const
{
    return statusIntegrationName(m_status);
}

std::string ERROR_INFO::ruvCode() const
{
    return formatErrorCode(m_severity, m_errorCode, m_category, m_source);
}

int ERROR_INFO::ruvNumber() const
{
    // Wraps like 32-bit two's complement arithmetic instead of overflowing.
    std::uint32_t n = static_cast<std::uint32_t>(m_severity);
    // For 99:244:11:98 the steps give 99244, then 9924411, then 992441198. An error code above 999
    // would carry into the severity digits.
    n = n * 1000u + static_cast<std::uint32_t>(m_errorCode);
    n = n * 100u + static_cast<std::uint32_t>(m_category);
    n = n * 100u + static_cast<std::uint32_t>(m_source);
    return static_cast<int>(static_cast<std::int32_t>(n));
}

bool ERROR_INFO::needsPropagateException(double t) const
{
    if (m_severity == 99)
        return true;
    // A NaN kill point compares unequal to everything and so is passed on.
    if (m_severity == 9 && m_killpointId != noKillpoint && m_killpointId != t)
        return true;
    // A kill point whose identifier equals t, or that has none, ends up here and is passed on only
    // with the stop flag.
    return m_stop;
}

bool ERROR_INFO::operator==(const ERROR_INFO& other) const
{
    return m_errorCode == other.m_errorCode && m_secondaryId == other.m_secondaryId;
}

bool ERROR_INFO::operator<(const ERROR_INFO& other) const
{
    return m_errorCode < other.m_errorCode && m_secondaryId < other.m_secondaryId;
}
