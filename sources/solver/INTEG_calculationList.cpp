// The list of finished calculations: the block being filled in memory, the full blocks encoded
// into the scratch file (or, when that fails, encoded in memory), and the walk that
// decodes them again one block at a time.
//
// A block is a run of records, each encoded against the record before it in the same block:
// texts and reals equal to the previous record's are marked instead of written again, so the
// labels that every trial of a sweep repeats cost a bit each. The file is private to the process
// and gone with it, so the encoding is the machine's own (integers as variable-length groups of
// 7 bits, reals as their 8 bytes).
#include "solver/INTEG_calculationList.h"

#include <array>
#include <cstring>
#include <utility>


namespace {

// The template serves both directions: for a const stamp the array holds pointers to const, for
// decoding it holds writable ones. The order is part of the encoding, since text i owns bit i of a
// record's mark, so both sides must use this one list.
template <typename Stamp>
auto textFields(Stamp& s)
{
    return std::array<decltype(&s.kind), 12>{
        &s.kind,       &s.deckCaseName,   &s.caseName,   &s.parameters,     &s.calcName,
        &s.calcType,   &s.pointName,      &s.identifier, &s.fullName,       &s.furtherText,
        &s.result.m_msg, &s.result.m_secondaryId};
}
// The index of fullName in textFields(). It must move with that entry, or the encoder and decoder
// would leave out another text.
constexpr std::size_t kFullNameField = 8;

// Integers have no bit in the mark: all of them are written for every record, in this order,
// whether or not they changed.
template <typename Stamp>
auto integerFields(Stamp& s)
{
    return std::array<decltype(&s.number), 13>{
        &s.number,           &s.kindNumber,         &s.deckCaseIndex,      &s.jacobians,
        &s.validIterations,  &s.residues,           &s.debugLevel,         &s.result.m_status,
        &s.result.m_severity, &s.result.m_errorCode, &s.result.m_category, &s.result.m_source,
        &s.result.m_count};
}

// The reals take the mark bits after the 12 texts, so largestError is bit 12 and m_killpointId bit
// 15.
template <typename Stamp>
auto realFields(Stamp& s)
{
    return std::array<decltype(&s.runTime), 4>{&s.largestError, &s.runTime, &s.result.m_time,
                                               &s.result.m_killpointId};
}

// Flag i becomes bit i of the flag byte. A sixth flag would land on bit 5, which kFullNameDerived
// already uses.
template <typename Stamp>
auto flagFields(Stamp& s)
{
    return std::array<decltype(&s.solved), 5>{&s.solved, &s.furtherFlag, &s.forcedReport,
                                              &s.result.m_stop, &s.result.m_updated};
}
// The flag bit after the five flags: the full name is the one genFullCalcName() makes.
constexpr unsigned kFullNameDerived = 1u << 5;

bool sameReal(double a, double b)
{
    // Comparing bytes keeps the round trip exact: 0.0 and -0.0 count as different, while a NaN
    // with the same bits counts as equal, which == would get wrong in both cases.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void putInteger(std::string& out, std::int32_t value)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    // The sign moves to the lowest bit so that small negative numbers stay short: 3 becomes 6 and
    // -3 becomes 5, where the plain bits of -3 would need all 32.
    putScratchUnsigned(out, (bits << 1) ^ (value < 0 ? 0xffffffffu : 0u));
}

void putText(std::string& out, const std::string& text)
{
    // The length goes first, so a text may hold any byte, zero included, and needs no terminator.
    putScratchUnsigned(out, text.size());
    out += text;
}

void encodeRecord(std::string& out, const INTEG_calculation_stamp& stamp,
                  const INTEG_calculation_stamp* previous)
{
    const auto texts = textFields(stamp);
    const auto reals = realFields(stamp);
    const auto flags = flagFields(stamp);
    const bool derivedName = stamp.fullName == stamp.genFullCalcName();

    // Bit i stands for text i and bit 12 + i for real i. If texts 0 and 2 and real 0 repeat, the
    // mark is 1 + 4 + 4096 = 4101. Without a previous record it stays 0 and nothing is taken over.
    unsigned same = 0;
    if (previous != nullptr) {
        const auto previousTexts = textFields(*previous);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (*texts[i] == *previousTexts[i]) same |= 1u << i;
        const auto previousReals = realFields(*previous);
        for (std::size_t i = 0; i < reals.size(); ++i)
            if (sameReal(*reals[i], *previousReals[i])) same |= 1u << (texts.size() + i);
    }
    putScratchUnsigned(out, same);
    unsigned flagBits = derivedName ? kFullNameDerived : 0u;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (*flags[i]) flagBits |= 1u << i;
    out.push_back(static_cast<char>(flagBits));

    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A derived name is left out even when its mark bit is clear; the flag byte, written
        // earlier, tells the decoder not to expect it.
        if ((same & (1u << i)) != 0 || (i == kFullNameField && derivedName)) continue;
        putText(out, *texts[i]);
    }
    for (const std::int32_t* value : integerFields(stamp)) putInteger(out, *value);
    for (std::size_t i = 0; i < reals.size(); ++i) {
        if ((same & (1u << (texts.size() + i))) != 0) continue;
        out.append(reinterpret_cast<const char*>(reals[i]), sizeof(double));
    }
}

// Reads the encoded records; every read past the end makes the reader fail for good.
class t_recordReader {
public:
    explicit t_recordReader(const std::string& bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }

    std::uint64_t getUnsigned()
    {
        std::uint64_t value = 0;
        if (m_ok && getScratchUnsigned(m_bytes, m_at, value)) return value;
        // After the first failure every getter returns zero or leaves its target alone, so
        // decodeRecord() needs no check after each read and ok() is asked once at the end.
        m_ok = false;
        return 0;
    }

    std::int32_t getInteger()
    {
        const std::uint32_t bits = static_cast<std::uint32_t>(getUnsigned());
        // Undoes putInteger(): 5 gives 2 with all bits inverted, which is -3, and 6 gives 3.
        return static_cast<std::int32_t>((bits >> 1) ^ (0u - (bits & 1u)));
    }

    unsigned getByte() { return need(1) ? static_cast<unsigned char>(m_bytes[m_at++]) : 0u; }

    void getText(std::string& text)
    {
        const std::uint64_t length = getUnsigned();
        if (!need(length)) return;
        text.assign(m_bytes, m_at, static_cast<std::size_t>(length));
        m_at += static_cast<std::size_t>(length);
    }

    void getReal(double& value)
    {
        if (!need(sizeof(double))) return;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(double));
        m_at += sizeof(double);
    }

private:
    bool need(std::uint64_t count)
    {
        // The count is compared with what remains rather than added to m_at, since a huge length
        // from a damaged block could make the sum wrap around.
        if (m_ok && count <= m_bytes.size() - m_at) return true;
        m_ok = false;
        return false;
    }

    // Only a reference is kept, so the bytes must outlive the reader.
    const std::string& m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

void decodeRecord(t_recordReader& in, INTEG_calculation_stamp& stamp,
                  const INTEG_calculation_stamp* previous)
{
    // The first record of a block is written whole (its mark is 0).
    unsigned same = static_cast<unsigned>(in.getUnsigned());
    // Clearing the mark also keeps a damaged first record from reaching through the null previous
    // pointer below.
    if (previous == nullptr) same = 0;
    const unsigned flagBits = in.getByte();
    const auto texts = textFields(stamp);
    const auto reals = realFields(stamp);
    const auto flags = flagFields(stamp);
    for (std::size_t i = 0; i < flags.size(); ++i) *flags[i] = (flagBits & (1u << i)) != 0;

    const bool derivedName = (flagBits & kFullNameDerived) != 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // This test comes before the mark, as the encoder wrote no text for a derived name
        // whatever its mark bit says.
        if (i == kFullNameField && derivedName) continue;
        if ((same & (1u << i)) != 0)
            *texts[i] = *textFields(*previous)[i];
        else
            in.getText(*texts[i]);
    }
    if (derivedName) stamp.fullName = stamp.genFullCalcName();
    for (std::int32_t* value : integerFields(stamp)) *value = in.getInteger();
    for (std::size_t i = 0; i < reals.size(); ++i) {
        if ((same & (1u << (texts.size() + i))) != 0)
            *reals[i] = *realFields(*previous)[i];
        else
            in.getReal(*reals[i]);
    }
}

}  // namespace

// A block size of 0 would make operator[] and settle() divide by zero.
INTEG_calculationList::INTEG_calculationList(std::size_t blockSize)
    : m_blockSize(blockSize > 0 ? blockSize : 1)
{
}

INTEG_calculationList& INTEG_calculationList::operator=(
    std::initializer_list<INTEG_calculation_stamp> stamps)
{
    // The initializer list holds its own copies, so clearing first cannot destroy stamps that were
    // taken from this list.
    clear();
    for (const INTEG_calculation_stamp& stamp : stamps) push_back(stamp);
    return *this;
}

void INTEG_calculationList::push_back(const INTEG_calculation_stamp& stamp)
{
    m_tail.push_back(stamp);
    ++m_size;
    // Blocks leave only when exactly full, which is what lets a position be turned into a block by
    // division. With a block size of 1024, 2500 stamps make two blocks and a tail of 452.
    if (m_tail.size() >= m_blockSize) storeTail();
}

void INTEG_calculationList::clear()
{
    m_blocks.clear();
    m_tail.clear();
    m_size = 0;
}

INTEG_calculation_stamp INTEG_calculationList::operator[](std::size_t position) const
{
    if (position >= m_size) return INTEG_calculation_stamp();
    if (position >= storedCount()) return m_tail[position - storedCount()];
    std::vector<INTEG_calculation_stamp> block;
    // With blocks of 1024, position 1500 is record 476 of block 1. The whole block is decoded for
    // one stamp, so a walk is better done with an iterator, which keeps its block.
    decodeBlock(position / m_blockSize, block);
    return block[position % m_blockSize];
}

std::size_t INTEG_calculationList::blocksInMemory() const { return m_blocks.blocksInMemory(); }

void INTEG_calculationList::storeTail()
{
    std::string bytes;
    // Starting each block without a previous record lets it be decoded on its own.
    const INTEG_calculation_stamp* previous = nullptr;
    for (const INTEG_calculation_stamp& stamp : m_tail) {
        encodeRecord(bytes, stamp, previous);
        previous = &stamp;
    }
    m_blocks.add(bytes);
    m_tail.clear();
}

bool INTEG_calculationList::decodeBlock(std::size_t index,
                                        std::vector<INTEG_calculation_stamp>& stamps) const
{
    // The vector gets its full size before decoding, so the pointers to the previous stamp stay
    // valid throughout the loop.
    stamps.assign(m_blockSize, INTEG_calculation_stamp());
    std::string fromFile;
    const std::string* bytes = m_blocks.bytes(index, fromFile);
    if (bytes == nullptr) return false;
    t_recordReader in(*bytes);
    for (std::size_t i = 0; i < stamps.size(); ++i)
        decodeRecord(in, stamps[i], i > 0 ? &stamps[i - 1] : nullptr);
    if (in.ok()) return true;
    // One failed read discards the whole block, including records decoded before it, because later
    // ones may already hold zeros.
    stamps.assign(m_blockSize, INTEG_calculation_stamp());
    return false;
}

INTEG_calculationList::const_iterator::const_iterator(const INTEG_calculationList* list,
                                                      std::size_t position)
    : m_list(list), m_position(position), m_blockIndex(list->m_blocks.count())
{
    settle();
}

INTEG_calculationList::const_iterator& INTEG_calculationList::const_iterator::operator++()
{
    ++m_position;
    settle();
    return *this;
}

void INTEG_calculationList::const_iterator::settle()
{
    // At the end the pointer stays null, so end() must not be dereferenced.
    m_current = nullptr;
    if (m_position >= m_list->m_size) return;
    const std::size_t stored = m_list->storedCount();
    if (m_position >= stored) {
        m_current = &m_list->m_tail[m_position - stored];
        return;
    }
    const std::size_t index = m_position / m_list->m_blockSize;
    if (m_block == nullptr || index != m_blockIndex) {
        // A new vector is made instead of refilling the old one, because copies of this iterator
        // may still point into it.
        auto block = std::make_shared<std::vector<INTEG_calculation_stamp>>();
        // The result can be ignored: a failed read still leaves a full block of cleared stamps, so
        // the index below stays in range.
        m_list->decodeBlock(index, *block);
        m_block = std::move(block);
        m_blockIndex = index;
    }
    m_current = &(*m_block)[m_position % m_list->m_blockSize];
}
