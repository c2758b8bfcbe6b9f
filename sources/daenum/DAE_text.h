#pragma once
// Message texts of the numerical routines, composed without allocating: a fixed-capacity line
// (what does not fit is cut off) and the fixed-width number fields of the messages. An integer
// field is the value right-justified in `width` columns; a real field of the driver's messages
// is 1.000000D+00 right-justified in 15 columns and followed by one blank. A value wider than its
// field is written in full.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace daenum {

template <int Capacity>
class FixedLine {
public:
    FixedLine& append(const char* text, int length)
    {
        if (length < 0) {
            length = 0;
        }
        const int room = Capacity - length_;
        const int n = length < room ? length : room;
        if (n > 0) {
            std::memcpy(buf_ + length_, text, static_cast<std::size_t>(n));
            length_ += n;
        }
        return *this;
    }
    FixedLine& append(const char* text) { return append(text, static_cast<int>(std::strlen(text))); }
    FixedLine& appendBlanks(int count)
    {
        while (count-- > 0 && length_ < Capacity) {
            buf_[length_++] = ' ';
        }
        return *this;
    }
    FixedLine& appendInt(int value, int width)
    {
        char field[32];
        const int n = std::snprintf(field, sizeof field, "%*d", width, value);
        return append(field, n);
    }
    // The driver's real field: %15.6E with the exponent letter D, then one blank.
    FixedLine& appendReal16(double value)
    {
        char field[48];
        int n = std::snprintf(field, sizeof field, "%15.6E ", value);
        for (int i = 0; i < n; ++i) {
            if (field[i] == 'E') {
                field[i] = 'D';
            }
        }
        return append(field, n);
    }
    const char* data() const { return buf_; }
    std::string text() const { return std::string(buf_, static_cast<std::size_t>(length_)); }
    int length() const { return length_; }
    void clear() { length_ = 0; }

private:
    char buf_[Capacity];
    int length_ = 0;
};

}  // namespace daenum
