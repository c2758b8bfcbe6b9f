#pragma once
// Dictionary of text keys to text values offered to model code, kept in key order (byte-wise,
// as std::string compares). Its mode is fixed at construction or changed through
// `multipleValues`: clear (unique-key mode), `set` replaces the entry of an equal key; set
// (multi-value mode), entries of equal keys accumulate, each new one after those already there.
// Every member is inline, so model code and runtime compile the same definitions.
//
// Like the vector family, the dictionary has no virtual destructor: destroy it through its own
// type.
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

#include <iterator>
#include <map>
#include <string>
#include <utility>

class ZELINT_API EDictionaryStringString : public INTEG_functions {
public:
    explicit EDictionaryStringString(bool multiple = false)
        : INTEG_functions(nullptr), entries(), multipleValues(multiple)
    {
    }

    // Stores the pair. False when memory runs out; the dictionary is then as it was.
    bool set(std::string key, std::string value)
    {
        try {
            if (!multipleValues) {
                auto range = entries.equal_range(key);
                if (range.first != range.second) {
                    // Equal keys met here only after a switch out of multi-value mode: the
                    // pair replaces all of them.
                    range.first->second = std::move(value);
                    entries.erase(std::next(range.first), range.second);
                    return true;
                }
            }
            entries.emplace(std::move(key), std::move(value));
        } catch (...) {
            return false;
        }
        return true;
    }

    std::multimap<std::string, std::string> entries;
    bool multipleValues;
};
