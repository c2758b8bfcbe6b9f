#pragma once
// One value of a model variable together with its type code: a boolean, an integer, a real or
// a text. The common currency for variable values across the runtime.
#include "core/ZELINT_export.h"

#include <cstdint>
#include <ostream>
#include <string>

// Type code of values and variables.
enum MDL_e_type : int {
    UNKNOWN_TYPE = 0,  // no value (default-constructed or reset)
    REAL = 1,
    INTEGER = 2,
    STRING = 3,
    BOOLEAN = 4,
    NUMERIC = 5,       // data class of REAL and INTEGER (typeData); never stored
    TABLE_1D = 8,
    TABLE_2D = 9,
    TABLE_3D = 10,
    ENUM_DECL = 11,    // declaration of an enumeration type ("ENUM", "SET_OF")
    ENUM = 12,         // enumeration-valued variable; the value is the element's integer code
    ENUM_OTHER = 13,   // a further enumeration kind, listed like 11 and 12
    OBJ_PTR = 16,
    FILEPATH = 17      // text that names a file; held exactly like STRING
};

// TABLE_1D, TABLE_2D or TABLE_3D.
inline bool isTableType(int type) { return type == TABLE_1D || type == TABLE_2D || type == TABLE_3D; }

class ZELINT_API TKI_value {
public:
    TKI_value();
    TKI_value(const int& value);
    TKI_value(const bool& value);
    TKI_value(const double& value);
    TKI_value(const std::string& value);
    // A null pointer gives a STRING holding an empty text.
    TKI_value(const char* value);
    TKI_value(const TKI_value& other);
    // The moved-from value is left reset (type 0).
    TKI_value(TKI_value&& other) noexcept;
    virtual ~TKI_value();

    // An ENUM value holding the element code.
    static TKI_value enumValue(int code);

    TKI_value& operator=(const TKI_value& other);
    TKI_value& operator=(TKI_value&& other) noexcept;
    TKI_value& operator=(const int& value);
    TKI_value& operator=(const bool& value);
    TKI_value& operator=(const double& value);
    TKI_value& operator=(const std::string& value);
    // A null pointer changes nothing.
    TKI_value& operator=(const char* value);

    MDL_e_type type() const { return m_type; }
    // NUMERIC for REAL and INTEGER, the code itself otherwise.
    MDL_e_type typeData() const { return typeData(m_type); }
    static MDL_e_type typeData(MDL_e_type type);

    // False for type 0 and for a REAL that is NaN or infinite.
    bool ok() const;

    // Callers test the type first. For the text types realValue and intValue give 0,
    // boolValue false, stringValue an empty text; for ENUM both give the element code.
    double realValue() const;
    // A REAL is truncated toward zero (NaN gives 0, out-of-range values the nearest limit).
    int intValue() const;
    bool boolValue() const;
    const std::string& stringValue() const;
    const char* stringValue2() const;

    bool operator==(const TKI_value& other) const;
    bool operator!=(const TKI_value& other) const { return !(*this == other); }

    // Releases the owned text and returns to type 0 with a cleared slot.
    void reset();
    // Frees the owned text of a STRING or FILEPATH value; the type stays.
    void deleteIfString();

    // REAL through formatReal with `digits` significant digits (17 when digits <= 0) and
    // `tidy` as noise fixing; INTEGER in decimal; texts as they stand; BOOLEAN "TRUE"/"FALSE"
    // with `upperCase`, else "true"/"false"; any other type "type unknown".
    std::string inStringFormat(int digits, bool upperCase, bool tidy) const;

private:
    bool isTextType() const { return m_type == STRING || m_type == FILEPATH; }
    void clearSlot() { m_value.bits = 0; }

    union Slot {
        double real;
        std::int32_t integer;
        bool boolean;
        std::string* text;
        std::uint64_t bits;
    };
    // Stores a number unless it is this value's own slot, releasing an owned text first.
    template <typename T>
    TKI_value& assignNumber(const T& value, T Slot::*member, MDL_e_type type);

    // Releases the owned text, then takes `text` (already copied) with the given text type.
    TKI_value& adoptText(std::string* text, MDL_e_type type);

    Slot m_value;
    MDL_e_type m_type;
};

// Writes the value to the stream: REAL with the stream's own real output, INTEGER in decimal,
// texts with their exact length, BOOLEAN as "TRUE" or "FALSE"; other types write nothing.
ZELINT_API std::ostream& writeValueToStream(std::ostream& stream, const TKI_value& value);
