/*
 * Answers case questions about code points by binary search in the sorted case table. The two
 * mappings settle ASCII by arithmetic and search only from 0x80 up; the category test and the
 * entry copy always search.
 */
#include "core/TKI_caseTable.h"

#include <algorithm>

namespace {

const TKI_caseEntry* lookUp(std::uint32_t codePoint)
{
    const TKI_caseEntry* begin = TKI_caseTable;
    const TKI_caseEntry* end = TKI_caseTable + TKI_caseTableSize;
    const TKI_caseEntry* it = std::lower_bound(
        begin, end, codePoint, [](const TKI_caseEntry& e, std::uint32_t c) { return e.codePoint < c; });
    // The search stops at the first entry not below the code point, which may be a later one or
    // the end, so equality must be checked.
    if (it == end || it->codePoint != codePoint)
        return nullptr;
    return it;
}

}  // namespace

TKI_caseEntry findCaseEntry(std::uint32_t codePoint)
{
    if (const TKI_caseEntry* e = lookUp(codePoint))
        return *e;
    return TKI_caseEntry{0xFFFFFFFFu, {0, 0, 0}, -1, -1};
}

std::uint32_t toLowerCodePoint(std::uint32_t codePoint)
{
    // The table maps exactly A-Z to a-z among the ASCII code points.
    if (codePoint < 0x80)
        return (codePoint >= 'A' && codePoint <= 'Z') ? codePoint + ('a' - 'A') : codePoint;
    const TKI_caseEntry* e = lookUp(codePoint);
    // A mapping of -1 means none and must not reach the cast, which would turn it into 0xFFFFFFFF.
    return (e && e->lower >= 0) ? static_cast<std::uint32_t>(e->lower) : codePoint;
}

std::uint32_t toUpperCodePoint(std::uint32_t codePoint)
{
    if (codePoint < 0x80)
        return (codePoint >= 'a' && codePoint <= 'z') ? codePoint - ('a' - 'A') : codePoint;
    const TKI_caseEntry* e = lookUp(codePoint);
    return (e && e->upper >= 0) ? static_cast<std::uint32_t>(e->upper) : codePoint;
}

bool isUppercaseLetter(std::uint32_t codePoint)
{
    const TKI_caseEntry* e = lookUp(codePoint);
    return e && e->category[0] == 'L' && e->category[1] == 'u';
}
