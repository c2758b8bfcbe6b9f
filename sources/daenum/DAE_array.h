#pragma once
// 1-based views of a caller's arrays, so the numerical routines can index as their descriptions
// do: v(1) is the element the pointer addresses, m(i, j) is element (j-1)*ld + i-1 of an array
// stored column after column. The views own nothing and check nothing; at() gives the address
// of an element, for handing a column or a tail to another routine.
#include <cstddef>

namespace daenum {

template <class T>
class Vec1 {
public:
    explicit Vec1(T* p) : p_(p) {}
    T& operator()(int i) const { return p_[i - 1]; }
    T* at(int i) const { return p_ + (i - 1); }

private:
    T* p_;
};

template <class T>
class Mat1 {
public:
    Mat1(T* p, int ld) : p_(p), ld_(ld) {}
    T& operator()(int i, int j) const { return p_[offset(i, j)]; }
    T* at(int i, int j) const { return p_ + offset(i, j); }

private:
    std::ptrdiff_t offset(int i, int j) const
    {
        return static_cast<std::ptrdiff_t>(j - 1) * ld_ + (i - 1);
    }
    T* p_;
    int ld_;
};

}  // namespace daenum
