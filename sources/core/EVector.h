#pragma once
// Growable one-based vectors of reals, integers, texts and booleans offered to model code. The
// whole family is defined here, every member inline, so model code and runtime compile the same
// definitions.
//
// Each vector holds its elements and a default value. The default value fills the gap when
// `replace` stores past the end, and `at` returns a reference to it for a bad index (after
// printing the reason on standard output), so a write through that reference changes what later
// growth uses.
//
// The family has no virtual destructor: vectors are destroyed through their own type (hold them
// by value or delete them through the pointer type they were created with).
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

template <class T>
class ZELINT_API EVector : public INTEG_functions {
public:
    EVector() : INTEG_functions(nullptr), elements(), defaultValue() {}

    // The generic forms: element types without an ordering or a text form of their own.
    virtual std::string asString()
    {
        return "*** method EVector::asString() needs to be implemented for the class ***";
    }
    virtual bool sort()
    {
        std::cout << "*** method EVector::sort() is not prepared for this type of objects ***\n";
        return false;
    }
    virtual bool find(T value)
    {
        (void)value;
        std::cout << "*** method EVector::find() is not prepared for this type of objects ***\n";
        return false;
    }

    // Element i, the first being 1. An empty vector or an index outside 1..n prints the reason
    // and gives the default value itself.
    T& at(int i)
    {
        const std::size_t n = elements.size();
        if (n == 0) {
            std::cout << "****  Error in EVector::at() method: The actual vector is empty.\n";
            return defaultValue;
        }
        if (i >= 1 && static_cast<std::size_t>(i) <= n) return elements[static_cast<std::size_t>(i) - 1];
        std::cout << "****  Error in EVector::at() method: Detected wrong index= " << i
                  << ", valid range is [1," << n << "]\n";
        return defaultValue;
    }

    // Stores the value as element i (indices below 1 address the first element). Past the end
    // the gap is filled with the default value. False when the storage cannot be grown.
    bool replace(int i, T value)
    {
        const std::size_t p = i > 1 ? static_cast<std::size_t>(i) - 1 : 0;
        try {
            if (p < elements.size()) {
                elements[p] = std::move(value);
                return true;
            }
            if (p > elements.size()) elements.resize(p, defaultValue);
            elements.push_back(std::move(value));
        } catch (...) {
            return false;
        }
        return true;
    }

    // Appends the value; false (and the vector unchanged) when the storage cannot be grown.
    bool add(T value)
    {
        try {
            elements.push_back(std::move(value));
        } catch (...) {
            return false;
        }
        return true;
    }

    // Removes every element and resets the default value.
    void clear()
    {
        elements.clear();
        defaultValue = T();
    }

    std::vector<T> elements;
    T defaultValue;
};

template <class T>
class ZELINT_API EVectorBasicNumeric : public EVector<T> {
public:
    // Each element through the standard number output (six significant digits for reals),
    // followed by one space.
    std::string asString() override
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        for (const T& element : this->elements) text << element << ' ';
        return text.str();
    }
    // Ascending order. NaN, which has no place in the order of reals, goes to the end so that
    // the sort stays well defined.
    bool sort() override
    {
        std::sort(this->elements.begin(), this->elements.end(), [](const T& a, const T& b) {
            if constexpr (std::is_floating_point<T>::value) {
                if (std::isnan(a)) return false;
                if (std::isnan(b)) return true;
            }
            return a < b;
        });
        return true;
    }
    bool find(T value) override
    {
        return std::find(this->elements.begin(), this->elements.end(), value) != this->elements.end();
    }
};

template <class T>
class ZELINT_API EVectorBasicString : public EVector<T> {
public:
    // Each element in double quotes, followed by one space.
    std::string asString() override
    {
        std::string text;
        for (const T& element : this->elements) {
            text += '"';
            text += element;
            text += "\" ";
        }
        return text;
    }
    // Ascending byte-wise order (bytes compare as unsigned; a prefix comes first).
    bool sort() override
    {
        std::sort(this->elements.begin(), this->elements.end());
        return true;
    }
    bool find(T value) override
    {
        return std::find(this->elements.begin(), this->elements.end(), value) != this->elements.end();
    }
};

class ZELINT_API EVectorReal : public EVectorBasicNumeric<double> {};

class ZELINT_API EVectorInt : public EVectorBasicNumeric<int> {};

class ZELINT_API EVectorString : public EVectorBasicString<std::string> {};

// Booleans held as 32-bit integers: 0 is false, any other value true.
class ZELINT_API EVectorBool : public EVectorBasicNumeric<int> {};
