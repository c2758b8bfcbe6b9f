#include "kernel/INTEG_startUp.h"

#include <cstring>
#include <new>
#include <string>

#include "core/TKI_utf8.h"

namespace {

// A wchar_t text as UTF-32 code points (wchar_t is 32 bits on this platform).
std::u32string utf32Of(const wchar_t* text)
{
    static_assert(sizeof(wchar_t) == sizeof(char32_t), "wchar_t texts are UTF-32 here");
    std::u32string out;
    for (; *text != L'\0'; ++text) out += static_cast<char32_t>(*text);
    return out;
}

}  // namespace

bool createUtf8argv(int count, wchar_t** values, char**& result)
{
    result = nullptr;
    if (count < 0) return false;
    if (count == 0) return true;
    if (values == nullptr) return false;
    char** strings = new (std::nothrow) char*[static_cast<std::size_t>(count)]();
    if (strings == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        std::string utf8;
        char* copy = nullptr;
        if (values[i] != nullptr && utf32ToUtf8(utf32Of(values[i]), utf8))
            copy = new (std::nothrow) char[utf8.size() + 1];
        if (copy == nullptr) {
            releaseUtf8argv(i, strings);
            return false;
        }
        std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
        strings[i] = copy;
    }
    result = strings;
    return true;
}

void releaseUtf8argv(int count, char**& strings)
{
    if (strings == nullptr) return;
    for (int i = 0; i < count; ++i) delete[] strings[i];
    delete[] strings;
    strings = nullptr;
}
