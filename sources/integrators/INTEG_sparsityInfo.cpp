// The Jacobian sparsity record: its readers, the pattern store and its writer.
#include "integrators/INTEG_sparsityInfo.h"

#include <cmath>
#include <sstream>

#include "core/TKI_base64.h"
#include "core/TKI_files.h"
#include "kernel/INTEG_simula.h"

namespace {

const char* const kLogTag = "DBG1";
// An entry must be strictly larger in magnitude than this to count; a NaN fails the comparison and
// is not recorded.
const double kCollectThreshold = 1e-20;
const int kLargestPrintedMatrix = 100;
const char* const kTooBig = "Too big matrix(>100*100)";

// Builds the value from the highest byte down to the lowest: the bytes 44, 1, 0, 0 give 1 * 256 +
// 44 = 300. The cast to unsigned char keeps bytes of 128 and more from being sign-extended over
// the higher bits. The index is not checked, so the caller must know that four bytes are there.
std::int32_t readInt32(const std::string& bytes, std::size_t index)
{
    const std::size_t at = index * 4;
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
    return static_cast<std::int32_t>(value);
}

// The record's integers, or false when the text is shorter than its header or than the arrays
// the header announces.
bool recordArrays(const std::string& bytes, std::vector<std::int32_t>& values)
{
    const std::size_t count = bytes.size() / 4;
    if (count < 3) return false;
    // The counts are widened to 64 bits so that the sum below cannot overflow, whatever the header
    // contains.
    const long long neq = readInt32(bytes, 0);
    const long long nelg = readInt32(bytes, 1);
    const long long neld = readInt32(bytes, 2);
    if (neq < 0 || nelg < 0 || neld < 0) return false;
    // Three header values, two lists of neq and the two column lists. For neq = 2, nelg = 3, neld
    // = 1 that is 3 + 4 + 3 + 1 = 11 integers, or 44 bytes. Anything beyond them is ignored.
    const long long needed = 3 + 2 * neq + nelg + neld;
    if (static_cast<long long>(count) < needed) return false;
    values.resize(static_cast<std::size_t>(needed));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = readInt32(bytes, i);
    return true;
}

int readPattern(INTEG_simula& model, int n, int nelg, int neld, int* ncolsg, int* icolsg,
                int* ncolsd, int* icolsd)
{
    const std::string bytes = modelSparsityRecord(model);
    model.logLine(kLogTag, "Begin reading sparse information...");
    std::vector<std::int32_t> values;
    if (!recordArrays(bytes, values)) return -1;
    const int neq = values[0];
    // All the checks come before the first copy, so a refused record leaves the caller's arrays as
    // they were.
    if (neq == 0 || neq != n || values[1] != nelg || values[2] != neld) return -1;
    std::size_t at = 3;
    // The position advances even when out is null, so a skipped list still leaves the next one at
    // its right place. With neq = 2, nelg = 3, neld = 1 the lists start at positions 3, 5, 8 and
    // 10.
    const auto copy = [&](int* out, int count) {
        for (int i = 0; i < count; ++i, ++at)
            if (out != nullptr) out[i] = values[at];
    };
    copy(ncolsg, neq);
    copy(icolsg, nelg);
    // The two derivative arrays are filled together or not at all; one of them alone is left
    // untouched.
    const bool derivatives = ncolsd != nullptr && icolsd != nullptr && neld > 0;
    copy(derivatives ? ncolsd : nullptr, neq);
    copy(derivatives ? icolsd : nullptr, neld);
    model.logLine(kLogTag,
                  "End of reading sparse information (independent vars: " + std::to_string(neq) + ")");
    return 1;
}

template <class T>
void writeList(std::ostream& out, const char* name, const std::vector<T>& values)
{
    out << name << "[" << values.size() << "] = { ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out << ", ";
        out << values[i];
    }
    out << " }\n";
}

// The inverse of readInt32, lowest byte first. Going through the unsigned type gives a negative
// value well-defined bits to shift.
void appendInt32(std::string& bytes, std::int32_t value)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((bits >> (8 * b)) & 0xFFu));
}

}  // namespace

std::string modelSparsityRecord(INTEG_simula& model)
{
    unsigned total = 0;
    unsigned pieceLength = 0;
    const char** pieces = nullptr;
    if (!model.gsi(&total, &pieceLength, &pieces) || total == 0 || pieces == nullptr ||
        pieceLength == 0)
        return std::string();
    std::string text;
    text.reserve(total);
    // Joins the pieces up to total characters. Each piece counts as pieceLength long except the
    // last, which gives what remains: total = 10 and pieceLength = 4 take 4, 4 and 2. The length
    // is passed explicitly, so no terminator is needed. A null piece ends the loop early, and the
    // text gathered so far is decoded.
    for (std::size_t i = 0; text.size() < total; ++i) {
        if (pieces[i] == nullptr) break;
        const std::size_t take = std::min<std::size_t>(pieceLength, total - text.size());
        text.append(pieces[i], take);
    }
    return base64Decode(text);
}

int readModelSparsityPattern(INTEG_simula& model, int n, int nelg, int neld, int* ncolsg,
                             int* icolsg, int* ncolsd, int* icolsd)
{
    return readPattern(model, n, nelg, neld, ncolsg, icolsg, ncolsd, icolsd);
}

int readSparsityPattern(int* n, int* nelg, int* neld, int* ncolsg, int* icolsg, int* ncolsd,
                        int* icolsd, void* context, void* model)
{
    if (n == nullptr || nelg == nullptr || neld == nullptr || context == nullptr || model == nullptr)
        return -1;
    INTEG_simula& simula = *static_cast<INTEG_simula*>(model);
    // The replacement is written through the caller's pointers before the arrays are checked, so
    // it stays visible even when the answer is -1.
    if (*nelg == 0) *nelg = simula.sparseNonZeros;
    if (*neld == 0) *neld = simula.sparseAuxSize;
    // Both arrays of the full matrix are always written.
    if (ncolsg == nullptr || icolsg == nullptr) return -1;
    // Any exception from reading, decoding or logging becomes -1, so the caller has just the
    // return code to look at.
    try {
        return readPattern(simula, *n, *nelg, *neld, ncolsg, icolsg, ncolsd, icolsd);
    } catch (...) {
        return -1;
    }
}

INTEG_sparsityStore& sparsityStore()
{
    // Built at the first call and shared by every later one; collecting and writing therefore meet
    // in the same object.
    static INTEG_sparsityStore store;
    return store;
}

void collectSparsityPattern(int n, const double* pd)
{
    INTEG_sparsityStore& store = sparsityStore();
    // The dimension is set before the null check, so a call without a matrix still marks the store
    // as holding a collection.
    store.dimension = n;
    if (pd == nullptr) return;
    // j is the column and k the row, as pd is stored column after column, while the store is keyed
    // by row first. With n = 3, pd[5] belongs to j = 2, k = 3 and is recorded as entries[3][2].
    // The stored 1.0 is a mere mark: the report looks at the presence of the key.
    for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= n; ++k)
            if (std::fabs(pd[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) +
                             static_cast<std::size_t>(k - 1)]) > kCollectThreshold)
                store.entries[k][j] = 1.0;
}

// Walks the rows and columns from 1 to neq, so entries left from a larger collection are passed
// over. Example with neq = 2, one dynamic state and entries (1,1), (1,2), (2,1): ncolsg = {2, 1},
// icolsg = {1, 2, 1}, ncolsd = {1, 0}, icolsd = {1}.
INTEG_sparsityReport buildSparsityReport(const INTEG_sparsityStore& store, int dynamicStates)
{
    INTEG_sparsityReport report;
    const int neq = store.dimension;
    report.neq = neq;
    std::ostringstream full, derivative;
    for (int r = 1; r <= neq; ++r) {
        // find is used because the store is const and a row without entries may be absent from the
        // map.
        const auto row = store.entries.find(r);
        int g = 0, d = 0;
        for (int c = 1; c <= neq; ++c) {
            const bool present = row != store.entries.end() && row->second.count(c) > 0;
            if (!present) {
                full << "0 ";
                derivative << "0 ";
                continue;
            }
            full << "1 ";
            report.icolsg.push_back(c);
            ++g;
            if (c == r && c <= dynamicStates) {
                derivative << "1 ";
                report.icolsd.push_back(c);
                ++d;
            } else {
                derivative << "0 ";
            }
        }
        full << "\n";
        derivative << "\n";
        // A count is added for empty rows too, which keeps both count lists at neq values, the
        // length the reader expects.
        report.ncolsg.push_back(g);
        report.ncolsd.push_back(d);
    }
    report.fullMatrix = full.str();
    report.derivativeMatrix = derivative.str();
    return report;
}

void writeSparsityInfo(const std::string& folder, int dynamicStates)
{
    INTEG_sparsityStore& store = sparsityStore();
    if (store.dimension < 1) return;
    const INTEG_sparsityReport report = buildSparsityReport(store, dynamicStates);
    const int neq = report.neq;
    const std::size_t nelg = report.icolsg.size();
    const std::size_t neld = report.icolsd.size();
    // Computed in floating point so that the share below is not an integer division: 20 entries in
    // a 10 by 10 matrix give (1 - 0.2) * 100 = 80 percent.
    const double size = static_cast<double>(neq) * neq;
    const double dynamicSize = static_cast<double>(dynamicStates) * dynamicStates;

    std::ostringstream text;
    text << "Size of Jacobian: " << neq << " * " << neq << " = " << neq * neq << " elements\n";
    text << "Number of dynamics: " << dynamicStates << "\n";
    text << "Number of algebraics: " << neq - dynamicStates << "\n";
    text << "Elements different from 0= " << nelg << "\n";
    text << "Matrix sparsity= " << (1.0 - static_cast<double>(nelg) / size) * 100.0 << "%\n";
    text << "Elements different from 0 related to derivatives= " << neld << "\n";
    text << "Matrix sparsity related to derivatives= "
         << (1.0 - static_cast<double>(neld) / dynamicSize) * 100.0 << "%\n";
    // The limit affects just the two printed matrices, and a dimension of exactly 100 is still
    // printed. The lists and the binary record stay complete at any size.
    const bool tooBig = neq > kLargestPrintedMatrix;
    text << "Final matrix:\n" << (tooBig ? std::string(kTooBig) : report.fullMatrix) << "\n";
    text << "Final matrix related to derivatives:\n"
         << (tooBig ? std::string(kTooBig) : report.derivativeMatrix) << "\n";
    text << "neq= " << neq << "\n";
    text << "nelg= " << nelg << "\n";
    text << "neld= " << neld << "\n";
    writeList(text, "NCOLSG", report.ncolsg);
    writeList(text, "ICOLSG", report.icolsg);
    writeList(text, "NCOLSD", report.ncolsd);
    writeList(text, "ICOLSD", report.icolsd);

    // The order here must match what recordArrays and readPattern expect: three header values,
    // then NCOLSG, ICOLSG, NCOLSD and ICOLSD.
    std::string record;
    appendInt32(record, neq);
    appendInt32(record, static_cast<std::int32_t>(nelg));
    appendInt32(record, static_cast<std::int32_t>(neld));
    for (const std::vector<std::int32_t>* list :
         {&report.ncolsg, &report.icolsg, &report.ncolsd, &report.icolsd})
        for (std::int32_t value : *list) appendInt32(record, value);

    // A file that cannot be written is skipped.
    writeStringToFile(folder + "sparsityInfo.txt", text.str());
    writeStringToFile(folder + "sparsityInfo.spa", record);
    // A second call now returns at the dimension check until another matrix has been collected.
    store.dimension = -1;
}
