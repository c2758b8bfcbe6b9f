/*
 * Holds one value of changing type: a type tag beside a slot that stores a number, a boolean or a
 * pointer to a heap string. The tag decides how the slot is read and whether a string must be
 * deleted, so both have to change together. A text value owns its string: copying allocates a new
 * one, while moving hands the pointer over and leaves the source as UNKNOWN_TYPE. Reads under
 * another type convert numbers and booleans, and fall back to zero, false or an empty text.
 */
#include "core/TKI_value.h"

#include "core/TKI_numberText.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

const std::string& emptyText()
{
    // One shared string, so stringValue can return a reference even when the value holds no text.
    static const std::string empty;
    return empty;
}

// Truncation toward zero that stays defined for NaN and for values outside the int range.
int truncateToInt(double value)
{
    // NaN must be caught first: it fails both range comparisons and would reach the cast, which is
    // undefined for it. Otherwise -2.9 gives -2 and 3e9 gives INT_MAX.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return INT_MAX;
    }
    if (value <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace

TKI_value::TKI_value() : m_type(UNKNOWN_TYPE) { clearSlot(); }

TKI_value::TKI_value(const int& value) : m_type(INTEGER)
{
    // An int fills only part of the slot, while copies and moves take over all its bits, so the
    // rest is cleared first.
    clearSlot();
    m_value.integer = value;
}

TKI_value::TKI_value(const bool& value) : m_type(BOOLEAN)
{
    clearSlot();
    m_value.boolean = value;
}

TKI_value::TKI_value(const double& value) : m_type(REAL) { m_value.real = value; }

TKI_value::TKI_value(const std::string& value) : m_type(STRING)
{
    m_value.text = new std::string(value);
}

TKI_value::TKI_value(const char* value) : m_type(STRING)
{
    // A null pointer makes an empty STRING here, whereas assigning null leaves a value unchanged.
    m_value.text = value ? new std::string(value) : new std::string();
}

TKI_value::TKI_value(const TKI_value& other) : m_type(other.m_type)
{
    if (other.isTextType()) {
        m_value.text = new std::string(other.stringValue());
    } else {
        m_value.bits = other.m_value.bits;
    }
}

TKI_value::TKI_value(TKI_value&& other) noexcept : m_type(other.m_type)
{
    m_value.bits = other.m_value.bits;
    // The source must lose its text type, or both destructors would delete the same string.
    other.m_type = UNKNOWN_TYPE;
    other.clearSlot();
}

TKI_value::~TKI_value() { deleteIfString(); }

TKI_value TKI_value::enumValue(int code)
{
    // Built as an INTEGER and then retagged, so the code lies in the integer field, where the
    // numeric reads look for an ENUM.
    TKI_value value(code);
    value.m_type = ENUM;
    return value;
}

TKI_value& TKI_value::operator=(const TKI_value& other)
{
    if (this == &other) {
        return *this;
    }
    if (other.isTextType()) {
        // The new string is allocated before adoptText deletes the old one, so a failed allocation
        // leaves this value intact. Passing the type along keeps a FILEPATH a FILEPATH.
        return adoptText(new std::string(other.stringValue()), other.m_type);
    }
    deleteIfString();
    m_value.bits = other.m_value.bits;
    m_type = other.m_type;
    return *this;
}

TKI_value& TKI_value::operator=(TKI_value&& other) noexcept
{
    // Without this test, a self-move would delete the string and then clear the value.
    if (this == &other) {
        return *this;
    }
    deleteIfString();
    m_value.bits = other.m_value.bits;
    m_type = other.m_type;
    other.m_type = UNKNOWN_TYPE;
    other.clearSlot();
    return *this;
}

// Common body of the int, bool and double assignments; `member` selects the slot field. An
// argument that is this value's own field returns early with value and type kept. Otherwise the
// number is copied before the slot is cleared.
template <typename T>
TKI_value& TKI_value::assignNumber(const T& value, T Slot::*member, MDL_e_type type)
{
    if (&value == &(m_value.*member)) {
        return *this;
    }
    const T number = value;
    deleteIfString();
    clearSlot();
    m_value.*member = number;
    m_type = type;
    return *this;
}

TKI_value& TKI_value::operator=(const int& value)
{
    return assignNumber(value, &Slot::integer, INTEGER);
}

TKI_value& TKI_value::operator=(const bool& value)
{
    return assignNumber(value, &Slot::boolean, BOOLEAN);
}

TKI_value& TKI_value::operator=(const double& value)
{
    return assignNumber(value, &Slot::real, REAL);
}

TKI_value& TKI_value::operator=(const std::string& value)
{
    // Assigning a value's own string changes nothing, not even the type: a FILEPATH stays one,
    // while any other string makes it a STRING.
    if (isTextType() && m_value.text == &value) {
        return *this;
    }
    return adoptText(new std::string(value), STRING);
}

TKI_value& TKI_value::operator=(const char* value)
{
    if (value == nullptr) {
        return *this;
    }
    if (isTextType() && m_value.text != nullptr && m_value.text->c_str() == value) {
        return *this;
    }
    // The copy is made before the old text is released: the characters may lie inside it.
    return adoptText(new std::string(value), STRING);
}

// Takes ownership of `text`. The old string is deleted while the old tag still identifies it; only
// then are pointer and tag replaced.
TKI_value& TKI_value::adoptText(std::string* text, MDL_e_type type)
{
    deleteIfString();
    m_value.text = text;
    m_type = type;
    return *this;
}

MDL_e_type TKI_value::typeData(MDL_e_type type)
{
    return (type == REAL || type == INTEGER) ? NUMERIC : type;
}

bool TKI_value::ok() const
{
    if (m_type == UNKNOWN_TYPE) {
        return false;
    }
    if (m_type == REAL) {
        // A REAL holding NaN or an infinity is not ok, while 0, false and an empty text are.
        return std::isfinite(m_value.real);
    }
    return true;
}

double TKI_value::realValue() const
{
    switch (m_type) {
    case REAL: return m_value.real;
    case INTEGER:
    case ENUM: return static_cast<double>(m_value.integer);
    case STRING:
    case FILEPATH: return 0.0;
    default: {
        // The boolean byte, read as 0 or 1 (type 0 has a cleared slot).
        unsigned char first = 0;
        std::memcpy(&first, &m_value, 1);
        return first != 0 ? 1.0 : 0.0;
    }
    }
}

int TKI_value::intValue() const
{
    switch (m_type) {
    case INTEGER:
    case ENUM: return m_value.integer;
    case BOOLEAN: return m_value.boolean ? 1 : 0;
    case STRING:
    case FILEPATH: return 0;
    default: {
        // REAL is handled here: the slot's bytes are read as a double and cut toward zero.
        double stored = 0.0;
        std::memcpy(&stored, &m_value, sizeof stored);
        return truncateToInt(stored);
    }
    }
}

bool TKI_value::boolValue() const
{
    switch (m_type) {
    case BOOLEAN: return m_value.boolean;
    // Compared without rounding, so 0.5 is true although intValue gives 0 for it.
    case REAL: return m_value.real != 0.0;
    case INTEGER:
    case ENUM: return m_value.integer != 0;
    default: return false;
    }
}

const std::string& TKI_value::stringValue() const
{
    if (isTextType() && m_value.text != nullptr) {
        return *m_value.text;
    }
    return emptyText();
}

// The pointer leads into the stored string, so it must not be used after the value is changed or
// destroyed.
const char* TKI_value::stringValue2() const { return stringValue().c_str(); }

bool TKI_value::operator==(const TKI_value& other) const
{
    // Identity comes first, so even a NaN or an UNKNOWN_TYPE value equals itself. Between two
    // objects the types must match exactly: INTEGER 2 and REAL 2.0 differ.
    if (this == &other) {
        return true;
    }
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
    case REAL: return m_value.real == other.m_value.real;
    case INTEGER: return m_value.integer == other.m_value.integer;
    case BOOLEAN: return m_value.boolean == other.m_value.boolean;
    case STRING:
    case FILEPATH: return stringValue() == other.stringValue();
    default: return false;
    }
}

void TKI_value::reset()
{
    // Must run before the type changes, since the tag tells whether the slot holds a string to
    // delete.
    deleteIfString();
    m_type = UNKNOWN_TYPE;
    clearSlot();
}

void TKI_value::deleteIfString()
{
    if (isTextType() && m_value.text != nullptr) {
        delete m_value.text;
        // A second call then finds nothing to delete. The text tag stays, so callers that keep the
        // object must set a new tag or pointer.
        m_value.text = nullptr;
    }
}

std::string TKI_value::inStringFormat(int digits, bool upperCase, bool tidy) const
{
    switch (m_type) {
    // Zero or negative digits select 17, enough significant digits to tell any two doubles apart.
    case REAL: return formatReal(m_value.real, digits > 0 ? digits : 17, -1.0, tidy);
    case INTEGER: return formatInt(m_value.integer);
    case STRING:
    case FILEPATH: return stringValue();
    case BOOLEAN:
        if (upperCase) {
            return m_value.boolean ? "TRUE" : "FALSE";
        }
        return m_value.boolean ? "true" : "false";
    default: return "type unknown";
    }
}

std::ostream& writeValueToStream(std::ostream& stream, const TKI_value& value)
{
    switch (value.type()) {
    // Uses the stream's own precision and flags, so the text can differ from that of
    // inStringFormat.
    case REAL: stream << value.realValue(); break;
    case INTEGER: stream << value.intValue(); break;
    case STRING:
    case FILEPATH: {
        const std::string& text = value.stringValue();
        // Unformatted output: a field width set on the stream is not applied, and embedded zero
        // bytes are written too.
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        break;
    }
    case BOOLEAN: stream << (value.boolValue() ? "TRUE" : "FALSE"); break;
    default: break;
    }
    return stream;
}
