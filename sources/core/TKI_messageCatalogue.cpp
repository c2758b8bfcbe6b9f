/*
 * Answers lookups in a constant table of messages whose rows come from an included file, by
 * position or by catalogue number; the binary search works only while the rows stay in ascending
 * order of number.
 */
#include "core/TKI_messageCatalogue.h"

namespace {

const TKI_messageEntry catalogue[] = {
#include "core/TKI_messageCatalogueTable.inc"
};

constexpr int catalogueSize = static_cast<int>(sizeof(catalogue) / sizeof(catalogue[0]));

} // namespace

int messageCatalogueSize()
{
    return catalogueSize;
}

const TKI_messageEntry* messageCatalogueEntry(int index)
{
    if (index < 0 || index >= catalogueSize)
        return nullptr;
    return &catalogue[index];
}

int findMessageIndex(int number)
{
    int low = 0;
    int high = catalogueSize - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int found = catalogue[middle].number;
        if (found < number)
            low = middle + 1;
        else if (found == number)
            return middle;
        else
            high = middle - 1;
    }
    // The complement keeps a miss negative even at position 0: ~0 is -1.
    return ~low;
}

const TKI_messageEntry* findMessage(int number)
{
    const int index = findMessageIndex(number);
    return index < 0 ? nullptr : &catalogue[index];
}
