/*
 * Turns the manifest's dependency rows into one flat integer list and that list into Base64 text.
 * sparsityRecord gathers and sorts the columns of each residue and derives the diagonal part from
 * them; its result is what sparsityRecordText serialises.
 */
#include "GEN_sparsity.h"

#include <algorithm>

#include "core/TKI_base64.h"

std::vector<std::int32_t> sparsityRecord(const GEN_manifest& m)
{
    const int n = m.unknownCount();
    const int states = m.stateCount();
    // A residue without a row in the manifest keeps an empty list and gets a count of 0.
    std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(n));
    for (const GEN_sparsityRow& row : m.sparsity) {
        std::vector<std::int32_t>& columns = rows[static_cast<std::size_t>(row.residue)];
        for (const std::string& name : row.unknowns) columns.push_back(m.findVar(name)->store.index + 1);
        std::sort(columns.begin(), columns.end());
    }
    std::vector<std::int32_t> countsG, columnsG, countsD, columnsD;
    for (int r = 0; r < n; ++r) {
        const std::vector<std::int32_t>& columns = rows[static_cast<std::size_t>(r)];
        countsG.push_back(static_cast<std::int32_t>(columns.size()));
        columnsG.insert(columnsG.end(), columns.begin(), columns.end());
        // r is 0-based but columns are 1-based: with two states and row 1 holding columns 1 and 2,
        // countsD gets 1 and columnsD gets 2.
        const bool diagonal = r < states && std::find(columns.begin(), columns.end(), r + 1) != columns.end();
        countsD.push_back(diagonal ? 1 : 0);
        if (diagonal) columnsD.push_back(r + 1);
    }
    std::vector<std::int32_t> record = {n, static_cast<std::int32_t>(columnsG.size()),
                                        static_cast<std::int32_t>(columnsD.size())};
    for (const std::vector<std::int32_t>* part : {&countsG, &columnsG, &countsD, &columnsD})
        record.insert(record.end(), part->begin(), part->end());
    return record;
}

std::string sparsityRecordText(const std::vector<std::int32_t>& record)
{
    std::vector<unsigned char> bytes;
    for (const std::int32_t value : record) {
        // Shifts on the unsigned word fix the byte order on any host: 258 gives 2, 1, 0, 0.
        const std::uint32_t word = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>((word >> shift) & 0xffu));
    }
    return base64Encode(bytes.data(), bytes.size());
}
