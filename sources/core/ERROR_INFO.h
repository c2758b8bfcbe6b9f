#pragma once
// The error record of the runtime: the exception that fatal and kill-point reports throw (by
// value), the entry of the solver's error lists and what the programming interfaces read back.
// It carries the four numbers of an RUV code (severity, error code, category, source), the
// message, a secondary identifier (usually a variable name), a stop flag, a kill-point
// identifier and the model time.
//
// The fields are public data (the solver writes m_time and m_updated directly); the accessors
// carry the plain names.
#include <cfloat>
#include <string>

#include "core/ZELINT_export.h"

class ZELINT_API ERROR_INFO {
public:
    // Kill-point identifier of a record that no kill point raised.
    static constexpr double noKillpoint = DBL_MIN;

    // An empty record. The pointer is ignored: it lets a null pointer stand for an empty record.
    ERROR_INFO(void* = nullptr);
    // A stop error without a catalogue code; a set flag makes the record fatal (severity 99).
    ERROR_INFO(bool stop, const std::string& msg);
    ERROR_INFO(int severity, int errorCode, int category, int source, const std::string& secondaryId,
               const std::string& msg, double killpointId);

    ERROR_INFO(const ERROR_INFO&) = default;
    ERROR_INFO& operator=(const ERROR_INFO&) = default;
    // Member-wise; the moved-from record keeps its numbers and has empty strings.
    ERROR_INFO(ERROR_INFO&& other) noexcept;
    ERROR_INFO& operator=(ERROR_INFO&& other) noexcept;
    ~ERROR_INFO() = default;

    // Every field back to its empty value (status 1, no kill point, everything else zero or empty).
    void clear();

    int severity() const { return m_severity; }
    int errorCode() const { return m_errorCode; }
    int category() const { return m_category; }
    int source() const { return m_source; }
    int count() const { return m_count; }
    double time() const { return m_time; }
    double eKillpointId() const { return m_killpointId; }
    bool isStop() const { return m_stop; }
    std::string msg() const { return m_msg; }
    std::string secondaryId() const { return m_secondaryId; }

    // Name of the integration status, "IS_IDLE" for an empty record.
    std::string statusStr() const;
    // The code text without the "RUV:" prefix, e.g. 99:244:11:98; "0" for a record without error.
    std::string ruvCode() const;
    // severity·10^7 + errorCode·10^4 + category·100 + source, in 32-bit signed arithmetic.
    int ruvNumber() const;
    // Whether a caught record must be thrown on by the one who handles kill point `t`.
    bool needsPropagateException(double t) const;

    // Same error code and same secondary identifier; nothing else is compared.
    bool operator==(const ERROR_INFO& other) const;
    // Both the error code and the secondary identifier are smaller than the other's.
    bool operator<(const ERROR_INFO& other) const;

    int m_status;              // t_statusIntegration of the run that produced the error
    std::string m_msg;         // message text
    int m_severity;            // 1 note, 7 warning, 8 error, 9 kill point, 99 fatal
    int m_errorCode;           // catalogue number
    int m_category;            // two decimal digits in the code text
    int m_source;              // two decimal digits; 98 for every catalogued message
    std::string m_secondaryId; // the variable or object the error is about
    bool m_stop;               // the error stops the run wherever it is seen
    bool m_updated;            // an owner raised the severity and has not passed the record on
    int m_count;               // number of occurrences
    double m_time;             // model time at which the error was recorded
    double m_killpointId;      // kill point that raised the error; noKillpoint for none
};
