#pragma once
// The sort key of one registered name when the model numbers its variables: the text the name
// sorts by and three carried pointers (the registered name, its symbol entry and its property
// record). The comparisons look at the sort text alone, byte by byte.
#include <string>

class MVC_symbol_info;
class MVC_symbol_prop;

class MVC_symbol_info_key {
public:
    MVC_symbol_info_key(std::string sortText = std::string(),
                        const std::string* registeredName = nullptr,
                        MVC_symbol_info* symbol = nullptr, MVC_symbol_prop* property = nullptr);
    MVC_symbol_info_key(const MVC_symbol_info_key& other) = default;
    MVC_symbol_info_key& operator=(const MVC_symbol_info_key& other) = default;
    // Exchanges all four members.
    void swap(MVC_symbol_info_key& other) noexcept;

    // Virtual operations, in this order.
    virtual ~MVC_symbol_info_key();
    virtual bool operator<(const MVC_symbol_info_key& other) const;
    virtual bool operator<=(const MVC_symbol_info_key& other) const;
    virtual bool operator==(const MVC_symbol_info_key& other) const;
    virtual bool operator!=(const MVC_symbol_info_key& other) const;
    virtual bool operator>(const MVC_symbol_info_key& other) const;
    virtual bool operator>=(const MVC_symbol_info_key& other) const;

    std::string sortText;
    const std::string* registeredName;
    MVC_symbol_info* symbol;
    MVC_symbol_prop* property;
};

inline void swap(MVC_symbol_info_key& a, MVC_symbol_info_key& b) noexcept { a.swap(b); }
