/*
 * Builds, exchanges and compares sort keys by deferring to std::string, so keys with the same text
 * count as equal even when their pointers differ. Building a key takes over the text but only
 * stores the three pointers: the key does not own what they point to, and the defaulted destructor
 * releases none of it. All six comparisons read the same member, so they agree with one another.
 */
#include "MVC/MVC_symbol_info_key.h"

#include <utility>

MVC_symbol_info_key::MVC_symbol_info_key(std::string sortText,
                                         const std::string* registeredName,
                                         MVC_symbol_info* symbol, MVC_symbol_prop* property)
    : sortText(std::move(sortText)), registeredName(registeredName), symbol(symbol),
      property(property)
{
}

MVC_symbol_info_key::~MVC_symbol_info_key() = default;

void MVC_symbol_info_key::swap(MVC_symbol_info_key& other) noexcept
{
    // All four members change sides together, since a pointer left behind would pair a text with
    // another name's entry.
    sortText.swap(other.sortText);
    std::swap(registeredName, other.registeredName);
    std::swap(symbol, other.symbol);
    std::swap(property, other.property);
}

// std::string compares through char_traits<char>, which orders bytes as unsigned values.
bool MVC_symbol_info_key::operator<(const MVC_symbol_info_key& other) const
{
    return sortText < other.sortText;
}

bool MVC_symbol_info_key::operator<=(const MVC_symbol_info_key& other) const
{
    return sortText <= other.sortText;
}

bool MVC_symbol_info_key::operator==(const MVC_symbol_info_key& other) const
{
    return sortText == other.sortText;
}

bool MVC_symbol_info_key::operator!=(const MVC_symbol_info_key& other) const
{
    return sortText != other.sortText;
}

bool MVC_symbol_info_key::operator>(const MVC_symbol_info_key& other) const
{
    return sortText > other.sortText;
}

bool MVC_symbol_info_key::operator>=(const MVC_symbol_info_key& other) const
{
    return sortText >= other.sortText;
}
