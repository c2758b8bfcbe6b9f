#pragma once
// The symbol entry of a variable read from a ".ppr" file. Its value cell lies in the store's
// arrays; a STRING or FILEPATH value is a 32-bit offset into the store's text pool and reads as
// the text that starts there, or as an empty text when the offset lies outside the pool (every
// offset comes from the file). A variable without a value cell reads as an empty value (type 0)
// and reports nothing.
#include <cstdint>
#include <string>

#include "MVC/MVC_symbol_info.h"

class MVC_symbol_info_ppr : public MVC_symbol_info {
public:
    // The full form of MVC_symbol_info (range 0..0, the text held as a pool offset) over a pool
    // of poolSize bytes followed by a NUL.
    MVC_symbol_info_ppr(const std::string& name, INTEG_topClass* owner, const std::string& units,
                        int type, int category, void* valueAddress, const std::string& storageArray,
                        int storageIndex, const char* pool, std::int32_t poolSize, int enumTypeIndex);
    ~MVC_symbol_info_ppr() override;

    TKI_value& value() override;
    const char* valueText() override;

private:
    // The pool text of the cell's offset.
    const char* poolText() const;

    const char* m_pool;
    std::int32_t m_poolSize;
};
