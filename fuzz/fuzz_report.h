#pragma once
// How a fuzz target reports a broken rule: the reader and the rule on standard error, then a
// trap, so that libFuzzer stops and keeps the input that broke it.
#include <cstdio>
#include <string>

namespace fuzzchecks {

// Nothing when broken is "" (every rule held).
inline void trapWhenBroken(const char* reader, const std::string& broken)
{
    if (broken.empty()) return;
    std::fprintf(stderr, "%s: %s\n", reader, broken.c_str());
    __builtin_trap();
}

}  // namespace fuzzchecks
