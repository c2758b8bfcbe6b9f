/*
 * Reads a binary results file and replays its rows through one set of value cells that the symbols
 * point at. Opening goes from header and constants to text pool, variable records and enumeration
 * labels; the order matters, because records and labels look up their texts in the pool and
 * records take addresses in arrays sized by the header. Period selection leaves the single file
 * position just behind a period record, and row reading continues from there, overwrites the cells
 * in place and then updates the views. The low-level read helpers report a failure and throw, and
 * the public operations turn that into a return value. The enumeration label table is shared by
 * the whole process and belongs to the last store that opened a file.
 */
#include "reports/MVC_postProcessPpr.h"

#include <cstring>
#include <iostream>
#include <set>

#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "MVC/MVC_view.h"
#include "core/ERROR_INFO.h"
#include "core/TKI_enumNames.h"
#include "core/TKI_manager.h"
#include "reports/MVC_symbol_info_ppr.h"

namespace {

// "RUV:99:219:04:98 Access error in file %s\nTry switching to HDF5 format.\n"
const int kAccessError = 219;
// "RUV:1:225:22:98 Post-process file %s not found  \n"
const int kNotFound = 225;
// "RUV:1:226:22:98 Post-process file %s does not have a correct format\n"
const int kBadFormat = 226;

const char* const kStoreName = "__PostProcessView";
// Both limits are inclusive: 150 and 2000 are accepted, 149 and 2001 are refused.
const int kOldestVersion = 150;
const int kNewestVersion = 2000;
// The header gains the stored value in 151, the experiment values, pool-offset labels, value
// records with properties and row stamps in 152, the initial period in 154.
const int kStoredValueVersion = 151;
const int kExtendedVersion = 152;
const int kInitialPeriodVersion = 154;

// Seven 32-bit words. From version 152 on, records other than ENUM_DECL are read with seven more,
// so this is a lower bound when the record count is checked against the file size.
const std::int64_t kRecordBytes = 28;
// Marker, rows, next, previous, start, stop, interval and a label word.
const std::int64_t kPeriodRecordBytes = 44;

// The experiment cells of every .ppr store; nothing ever writes them.
const char* const kExperimentCellNames[] = {"TIME",      "TSTOP",     "CINT",
                                            "TOLTYPE",   "TOLERANCE", "ABS_ERROR",
                                            "REL_ERROR", "INIT_INTEG_STEP", "MAX_INTEG_STEP"};
// Cell k belongs to name k. The size is taken from the name list, so a new name gets its cell
// without a change here.
double s_experimentCells[sizeof kExperimentCellNames / sizeof kExperimentCellNames[0]] = {};

// The store whose labels the process-wide table holds.
const MVC_postProcessPpr* s_labelOwner = nullptr;

// Ends an operation after its 219 was reported.
struct t_accessFailure {};

// A range test: it relies on the row statuses lying between these two enumerators without foreign
// values among them.
bool isRowStatus(std::int32_t status)
{
    return status >= IS_IDLE && status <= IS_MANUAL_REFRESH;
}

// Runs the step; false when it ended on a failed read, which was reported.
template <typename Step>
bool completes(Step step)
{
    // Exceptions of other types, such as a failed allocation, pass through to the caller.
    try {
        step();
        return true;
    } catch (const t_accessFailure&) {
        return false;
    } catch (const ERROR_INFO&) {
        return false;
    }
}

// These statuses end the loop of readPeriodRows only when the call count and the row index have
// parted as well; a row stored with STEADY_OK does not cut its period short.
bool endsPeriodLoop(int status)
{
    return status == INTEG_END || status == STEADY_OK || status == STEADY_NOK || status == INTEG_NOK;
}

// The address stays valid only while the vector keeps its buffer. The arrays are therefore sized
// in readHeader before loadSymbols takes addresses, and rows are read into them without resizing.
template <typename T>
void* cellOf(std::vector<T>& values, std::int32_t count, int index)
{
    // The limit is the header's count and not the vector's size, so the spare cell of a 32-bit
    // array cannot be addressed by an index.
    if (index < 0 || index >= count) return nullptr;
    return &values[static_cast<std::size_t>(index)];
}

// count values, with one spare zero for the 32-bit arrays; none for a count of 0 or less.
template <typename T>
void allocate(std::vector<T>& values, std::int32_t count)
{
    values.clear();
    // A count of 3 gives 4 cells for std::int32_t and 3 for double.
    if (count > 0) values.assign(static_cast<std::size_t>(count) + (sizeof(T) == 4 ? 1 : 0), T());
}

}  // namespace

MVC_postProcessPpr::MVC_postProcessPpr(const char* readerName)
    : MVC_postProcess(),
      INTEG_topClass(true, false, kStoreName, readerName),
      m_readerName(readerName != nullptr ? readerName : "")
{
}

MVC_postProcessPpr::~MVC_postProcessPpr()
{
    // The views go first, while the manager they report through still exists.
    if (views) {
        // The loop runs over copied names, so it stays valid even if deleteView erases entries
        // from the map.
        std::vector<std::string> names;
        for (const auto& entry : *views) names.push_back(entry.first);
        for (const std::string& name : names) deleteView(name);
    }
    releaseSymbols();
    m_file.close();
    // Another store may have opened a file since then and taken the table over; its labels must
    // survive this destructor.
    if (s_labelOwner == this) {
        enumerationLabels.clear();
        s_labelOwner = nullptr;
    }
    // The pointer is cleared because the base class destructors still run after this body and must
    // not find a deleted manager.
    if (ownsManager) {
        delete INTEG_topClass::m_manager;
        INTEG_topClass::m_manager = nullptr;
    }
}

INTEG_topClass* MVC_postProcessPpr::topClass()
{
    return this;
}

TKI_manager* MVC_postProcessPpr::manager()
{
    // The qualified call reaches the base implementation; an unqualified one would call this
    // override again without end.
    return INTEG_topClass::manager();
}

int MVC_postProcessPpr::countHook()
{
    return m_storedValue;
}

// Callers have to run under open or completes, which catch the exception. The report goes out
// before the throw, so those handlers add no message of their own.
void MVC_postProcessPpr::accessError()
{
    runErrReport(kAccessError, m_path.c_str());
    throw t_accessFailure();
}

void MVC_postProcessPpr::formatError()
{
    runErrReport(kBadFormat, m_path.c_str());
}

// This and the next two helpers return only on success, so their callers need no check of a
// result.
void MVC_postProcessPpr::seekOrFail(std::int64_t offset)
{
    if (!m_file.seek(offset)) accessError();
}

std::int32_t MVC_postProcessPpr::readInt32OrFail()
{
    std::int32_t value = 0;
    if (!m_file.readInt32(value)) accessError();
    return value;
}

double MVC_postProcessPpr::readReal64OrFail()
{
    double value = 0.0;
    if (!m_file.readReal64(value)) accessError();
    return value;
}

// The text runs from the offset to the next NUL, so an offset may also point into the middle of a
// text. In a pool of "ab", NUL, "cd", NUL (size 6), offset 3 gives "cd", offset 4 gives "d" and
// offset 6 gives an empty text.
std::string MVC_postProcessPpr::poolText(std::int32_t offset) const
{
    if (offset < 0 || offset >= m_poolSize || m_pool.empty()) return std::string();
    return std::string(m_pool.data() + offset);
}

const std::string* MVC_postProcessPpr::enumerationLabel(int key) const
{
    const auto found = m_labels.find(key);
    return found != m_labels.end() ? &found->second : nullptr;
}

// Returns false in every case, so that open can end with its result. It also serves to reset an
// open store before another file is read.
bool MVC_postProcessPpr::failOpen()
{
    m_file.close();
    // The symbols hold addresses inside the value arrays, so they are released before the arrays
    // are cleared.
    releaseSymbols();
    m_pool.clear();
    for (auto* values : {&m_cteR, &m_unkR, &m_dyn, &m_der, &m_realExperiment}) values->clear();
    for (auto* values : {&m_cteI, &m_cteS, &m_unkI, &m_unkS, &m_integerExperiment}) values->clear();
    m_labels.clear();
    if (s_labelOwner == this) enumerationLabels.clear();
    m_version = 0;
    m_firstPeriod = -1;
    m_variableCount = 0;
    m_variableOffset = -1;
    m_enumerationOffset = -1;
    m_poolOffset = -1;
    m_poolSize = 0;
    m_realExperimentCount = m_integerExperimentCount = 0;
    m_nUnkR = m_nCteR = m_nUnkI = m_nCteI = m_nDyn = m_nDer = m_nUnkS = m_nCteS = 0;
    m_rowSize = 0;
    m_storedValue = 0;
    m_library.clear();
    m_component.clear();
    m_partition.clear();
    m_experiment.clear();
    m_periodHeader = t_periodHeader();
    m_periodOffset = -1;
    m_period = -1;
    m_rowIndex = 0;
    m_stepBackCount = 0;
    m_branchNames.clear();
    m_stamps.clear();
    return false;
}

bool MVC_postProcessPpr::open(const std::string& path)
{
    // The previous file is given up before the new one is tried; if the new one cannot be opened,
    // the store stays empty.
    if (isOpen()) failOpen();
    if (!m_file.open(path)) {
        runErrReport(kNotFound, path.c_str());
        return false;
    }
    m_path = path;
    m_labels.clear();
    // The table changes hands here, before the file is known to be good. A failed open therefore
    // still removes the labels of the store that owned the table before.
    enumerationLabels.clear();
    s_labelOwner = this;
    try {
        std::int32_t version = 0;
        if (!m_file.readInt32(version)) accessError();
        if (version < kOldestVersion || version > kNewestVersion) {
            failOpen();
            runErrReport(kBadFormat, path.c_str());
            return false;
        }
        m_version = version;
        if (!readHeader()) return false;
        // An offset of -1 for the variable records or the pool ends the opening without a report.
        if (m_variableOffset == -1 || m_poolOffset == -1) return failOpen();
        // The pool has to come first: loadSymbols takes names and storage from it,
        // readEnumerations takes the labels.
        readStringPool();
        loadSymbols();
        readEnumerations();
        seekOrFail(0);
        // readHeader could keep only the offsets of these four texts, since the pool was not
        // loaded at that point.
        m_library = poolText(m_nameOffsets[0]);
        m_component = poolText(m_nameOffsets[1]);
        m_partition = poolText(m_nameOffsets[2]);
        m_experiment = poolText(m_nameOffsets[3]);
        return true;
    } catch (const t_accessFailure&) {
        return failOpen();
    } catch (const ERROR_INFO&) {
        return failOpen();
    } catch (...) {
        // An unexpected exception still leaves the store closed and empty before it travels on.
        failOpen();
        throw;
    }
}

// The order of the reads is the file layout. A value that depends on the version must be skipped
// without reading, or every later value shifts by one word.
bool MVC_postProcessPpr::readHeader()
{
    readInt32OrFail();  // a text the reader does not use
    for (std::int32_t& offset : m_nameOffsets) offset = readInt32OrFail();
    readInt32OrFail();  // a number the reader does not use
    m_storedValue = m_version >= kStoredValueVersion ? readInt32OrFail() : 0;
    m_firstPeriod = readInt32OrFail();
    m_variableCount = readInt32OrFail();
    m_variableOffset = readInt32OrFail();
    // For versions 150 and 151 both counts keep the 0 set by their initialisers or by failOpen, so
    // no experiment values are expected later, in the rows either.
    if (m_version >= kExtendedVersion) {
        m_realExperimentCount = readInt32OrFail();
        m_integerExperimentCount = readInt32OrFail();
    }
    m_enumerationOffset = readInt32OrFail();
    m_poolSize = readInt32OrFail();
    m_poolOffset = readInt32OrFail();
    m_rowSize = readInt32OrFail();
    m_nUnkR = readInt32OrFail();
    m_nCteR = readInt32OrFail();
    m_nUnkI = readInt32OrFail();
    m_nCteI = readInt32OrFail();
    m_nDyn = readInt32OrFail();
    m_nDer = readInt32OrFail();
    m_nUnkS = readInt32OrFail();
    m_nCteS = readInt32OrFail();

    // Nothing is allocated for more values than the file could hold.
    const struct {
        std::int32_t count;
        std::int64_t width;
    } counts[] = {{m_nUnkR, 8}, {m_nCteR, 8}, {m_nUnkI, 4}, {m_nCteI, 4}, {m_nDyn, 8},
                  {m_nDer, 8},  {m_nUnkS, 4}, {m_nCteS, 4}, {m_realExperimentCount, 8},
                  {m_integerExperimentCount, 4}, {m_poolSize, 1}, {m_variableCount, kRecordBytes}};
    // Each count is tested on its own, not the sum. A count of 1000 reals, for example, asks for
    // 8000 bytes.
    for (const auto& count : counts) {
        if (!m_file.fits(count.count, count.width)) {
            const std::string path = m_path;
            failOpen();
            runErrReport(kBadFormat, path.c_str());
            return false;
        }
    }
    // Sized once per file. The constants are filled just below, while the other arrays hold zeros
    // until the first row is read.
    allocate(m_cteR, m_nCteR);
    allocate(m_cteI, m_nCteI);
    allocate(m_cteS, m_nCteS);
    allocate(m_unkR, m_nUnkR);
    allocate(m_unkI, m_nUnkI);
    allocate(m_dyn, m_nDyn);
    allocate(m_der, m_nDer);
    allocate(m_unkS, m_nUnkS);
    allocate(m_realExperiment, m_realExperimentCount);
    allocate(m_integerExperiment, m_integerExperimentCount);
    // The constants follow the header counts directly, so no seek is needed. Rows do not contain
    // them, and they keep these values as long as the file is open.
    if (!m_file.readReal64s(m_cteR.data(), m_nCteR) || !m_file.readInt32s(m_cteI.data(), m_nCteI) ||
        !m_file.readInt32s(m_cteS.data(), m_nCteS))
        accessError();
    return true;
}

void MVC_postProcessPpr::readStringPool()
{
    seekOrFail(m_poolOffset);
    const std::size_t size = m_poolSize > 0 ? static_cast<std::size_t>(m_poolSize) : 0;
    // One NUL beyond the pool ends its last text; bytes beyond the end of the file read as zero.
    m_pool.assign(size + 1, '\0');
    // A short read is accepted here, unlike elsewhere: the missing part keeps the zeros assigned
    // above.
    m_file.readUpTo(m_pool.data(), size);
    seekOrFail(0);
}

// The result points to a double for unkR, cteR, dyn, der, ldr and the named experiment cells, and
// to a 32-bit integer for the others.
void* MVC_postProcessPpr::valueAddress(const std::string& storage, int index)
{
    if (storage == "unkR") return cellOf(m_unkR, m_nUnkR, index);
    if (storage == "cteR") return cellOf(m_cteR, m_nCteR, index);
    if (storage == "dyn") return cellOf(m_dyn, m_nDyn, index);
    // Two storage names share one array; index 2 of "ldr" and index 2 of "der" are the same cell.
    if (storage == "der" || storage == "ldr") return cellOf(m_der, m_nDer, index);
    if (storage == "unkI") return cellOf(m_unkI, m_nUnkI, index);
    if (storage == "cteI") return cellOf(m_cteI, m_nCteI, index);
    if (storage == "unkS") return cellOf(m_unkS, m_nUnkS, index);
    if (storage == "cteS") return cellOf(m_cteS, m_nCteS, index);
    for (std::size_t k = 0; k < sizeof kExperimentCellNames / sizeof kExperimentCellNames[0]; ++k) {
        if (storage == kExperimentCellNames[k]) return &s_experimentCells[k];
    }
    std::cout << "ERROR, Type of internal name of variable unknown = " << storage << std::endl;
    return nullptr;
}

void MVC_postProcessPpr::loadSymbols()
{
    // open already calls this method, so a later call on a store whose symbols are built changes
    // nothing.
    if (!isOpen() || symbolsBuilt) return;
    seekOrFail(m_variableOffset);
    const std::int32_t poolSize = m_poolSize > 0 ? m_poolSize : 0;
    std::int32_t realExperimentsGiven = 0;
    std::int32_t integerExperimentsGiven = 0;
    for (std::int32_t record = 0; record < m_variableCount; ++record) {
        std::int32_t fields[7];
        // Words 0 to 2 are pool offsets, the first for the name and the second for the storage.
        // Word 3 is the index in that storage, word 4 the type and word 5 the category.
        if (!m_file.readInt32s(fields, 7)) accessError();
        const int type = fields[4];
        if (type == ENUM_DECL) continue;
        const std::string name = poolText(fields[0]);
        const std::string storage = poolText(fields[1]);
        const int category = fields[5];
        auto* symbol = new MVC_symbol_info_ppr(name, this, poolText(fields[2]), type, category,
                                               valueAddress(storage, fields[3]), storage, fields[3],
                                               m_pool.data(), poolSize, fields[6]);
        // Until symbolMap takes the symbol, this pointer is its sole owner, so a failed read of
        // the property words has to delete it.
        try {
            if (m_version >= kExtendedVersion) {
                std::int32_t more[7];
                if (!m_file.readInt32s(more, 7)) accessError();
                // The first three words are flags, the last four are pool offsets.
                addSymbolProp(name, poolText(more[3]), poolText(more[4]), more[0] != 0, more[1] != 0,
                              more[2] != 0, poolText(more[5]), poolText(more[6]));
            }
        } catch (...) {
            delete symbol;
            throw;
        }
        // Experiment values are stored in rows without an index, so cells are dealt out in record
        // order, separately for reals and the rest. Records of type REAL, INTEGER, REAL get real
        // cell 0, integer cell 0 and real cell 1. Once the counts are used up, as from the start
        // before version 152, a symbol keeps the address found by valueAddress.
        if (category == EXPERIMENT_VAR) {
            if (type == REAL && realExperimentsGiven < m_realExperimentCount)
                symbol->setValueAddress(&m_realExperiment[static_cast<std::size_t>(realExperimentsGiven++)]);
            else if (type != REAL && integerExperimentsGiven < m_integerExperimentCount)
                symbol->setValueAddress(
                    &m_integerExperiment[static_cast<std::size_t>(integerExperimentsGiven++)]);
        }
        // With duplicate names the first record wins. The rejected one has still used up its
        // experiment cell, so later records stay aligned with the values in the rows.
        if (!symbolMap.emplace(name, symbol).second) delete symbol;
    }
    const auto time = symbolMap.find("TIME");
    // TIME is bound to m_currentTime, which readNextRow writes, in place of the shared cell or
    // whatever storage the record names. A file without a TIME record gets the symbol added.
    if (time != symbolMap.end()) {
        time->second->setValueAddress(&m_currentTime);
        if (time->second->category() != INTERNAL_VAR) time->second->setCategory(INTERNAL_VAR);
    } else {
        addInternalSymbol("TIME", REAL, &m_currentTime);
    }
    std::vector<MVC_symbol_info*> stampSymbols;
    addStampSymbols(m_stamp, m_ruvText, stampSymbols);
    buildSymbols();
    seekOrFail(0);
}

void MVC_postProcessPpr::readEnumerations()
{
    seekOrFail(m_enumerationOffset);
    const std::int32_t types = readInt32OrFail();
    // The counts are checked before the loops start, so a damaged count cannot set off a huge
    // number of reads.
    if (!m_file.fits(types, 4)) {
        formatError();
        throw t_accessFailure();
    }
    const std::int64_t labelBytes = m_version >= kExtendedVersion ? 8 : 4;
    for (std::int32_t t = 0; t < types; ++t) {
        const std::int32_t labels = readInt32OrFail();
        if (!m_file.fits(labels, labelBytes)) {
            formatError();
            throw t_accessFailure();
        }
        for (std::int32_t j = 1; j <= labels; ++j) {
            // Before version 152 labels carry no value and are numbered from 1. The third label of
            // type 2 gets value 3 and key 3 + 1000 * 2 = 2003.
            const std::int32_t value = m_version >= kExtendedVersion ? readInt32OrFail() : j;
            const std::int32_t offset = readInt32OrFail();
            // Computed in 64 bits, because both the value and the type number come from the file
            // and their combination could overflow an int.
            const std::int64_t key = static_cast<std::int64_t>(value) + 1000 * static_cast<std::int64_t>(t);
            // A key outside the int range can never be asked for.
            if (key < INT32_MIN || key > INT32_MAX) continue;
            // emplace keeps the first label when a key occurs twice.
            m_labels.emplace(static_cast<int>(key), poolText(offset));
        }
    }
    // The method can also run after another store has taken the table; then only the store's own
    // labels change.
    if (s_labelOwner == this) enumerationLabels = m_labels;
}

void MVC_postProcessPpr::readPeriodHeader()
{
    if (m_firstPeriod == -1) return;
    // Taken before the first read, since m_periodOffset has to name the start of the record. After
    // the last read the file stands at the first row of the period.
    const std::int64_t offset = m_file.position();
    // Filled as a local and copied at the end, so a read that fails halfway leaves the current
    // period's values as they were.
    t_periodHeader header;
    header.marker = readInt32OrFail();
    header.rows = readInt32OrFail();
    header.next = readInt32OrFail();
    header.previous = readInt32OrFail();
    header.start = readReal64OrFail();
    header.stop = readReal64OrFail();
    header.interval = readReal64OrFail();
    if (m_version >= kExtendedVersion) {
        header.label = poolText(readInt32OrFail());
    } else {
        const std::int32_t length = readInt32OrFail();
        // Checked before the string is allocated, so its size is bounded by what is left of the
        // file.
        if (length < 0 || length > m_file.bytesLeft()) accessError();
        std::string bytes(static_cast<std::size_t>(length), '\0');
        if (!m_file.readBytes(&bytes[0], bytes.size())) accessError();
        // The text ends at its first NUL; without one all bytes are kept.
        header.label = bytes.substr(0, bytes.find('\0'));
    }
    m_periodHeader = header;
    m_periodOffset = offset;
    m_rowIndex = 0;
}

// The offset is passed by value on purpose: callers hand in m_periodHeader.next, which
// readPeriodHeader overwrites.
bool MVC_postProcessPpr::stepTo(std::int32_t offset, std::set<std::int32_t>& seen)
{
    // An upper bound for a chain of records that do not overlap: 101 for a file of 4400 bytes. It
    // is needed beside the test for repeated offsets, since damaged links could visit many
    // different but overlapping places.
    const std::int64_t steps = m_file.size() / kPeriodRecordBytes + 1;
    if (seen.count(offset) != 0 || static_cast<std::int64_t>(seen.size()) > steps) {
        formatError();
        return false;
    }
    seen.insert(offset);
    seekOrFail(offset);
    readPeriodHeader();
    return true;
}

bool MVC_postProcessPpr::selectPeriod(int& period)
{
    if (m_firstPeriod == -1 || !isOpen()) return false;
    bool found = false;
    completes([&] {
        std::set<std::int32_t> seen;
        if (!stepTo(m_firstPeriod, seen)) return;
        // Periods are linked and not indexed, so each selection walks from the first one; period 2
        // takes two steps. A negative period never meets the end condition and is refused at the
        // end of the chain.
        for (int step = 0; period < 0 || step < period; ++step) {
            if (m_periodHeader.next == 0 || !stepTo(m_periodHeader.next, seen)) return;
        }
        m_period = period;
        m_stepBackCount = 0;
        found = true;
    });
    return found;
}

bool MVC_postProcessPpr::previousPeriod()
{
    // A link of 0 means there is no neighbour. The default header has 0 in both links, so stepping
    // before any period was read also gives false.
    if (m_periodHeader.previous == 0 || !isOpen()) return false;
    return completes([this] {
        seekOrFail(m_periodHeader.previous);
        readPeriodHeader();
        // Changed after the record was read, so a failed step keeps the old period number.
        --m_period;
    });
}

bool MVC_postProcessPpr::nextPeriod()
{
    if (m_periodHeader.next == 0 || !isOpen()) return false;
    return completes([this] {
        m_stepBackCount = 0;
        seekOrFail(m_periodHeader.next);
        readPeriodHeader();
        ++m_period;
    });
}

void MVC_postProcessPpr::readStamp(INTEG_calculation_stamp& stamp)
{
    const std::string id = poolText(readInt32OrFail());
    stamp.fullName = id;
    stamp.identifier = id;
    stamp.calcName.clear();
    stamp.runTime = readReal64OrFail();
    stamp.largestError = readReal64OrFail();
    stamp.validIterations = readInt32OrFail();
    stamp.jacobians = readInt32OrFail();
    stamp.residues = readInt32OrFail();
    stamp.result.m_severity = readInt32OrFail();
    stamp.result.m_errorCode = readInt32OrFail();
    stamp.result.m_category = readInt32OrFail();
    stamp.result.m_source = readInt32OrFail();
    // The list grows by one per row and is emptied by readAllPeriods and failOpen, not by
    // readCurrentPeriod.
    m_stamps.push_back(stamp);
}

int MVC_postProcessPpr::readRow(int&)
{
    if (!isOpen()) return INTEG_NOK;
    // A row count of 0 sets no limit; the end of such a period is then found by readNextRow at the
    // first value that is no row status.
    if (m_firstPeriod == -1 || (m_periodHeader.rows != 0 && m_rowIndex >= m_periodHeader.rows))
        return INTEG_END;
    // Stays INTEG_NOK when readNextRow is left by an exception.
    int result = INTEG_NOK;
    completes([&] { result = readNextRow(); });
    return result;
}

int MVC_postProcessPpr::readNextRow()
{
    const std::int64_t start = m_file.position();
    std::int32_t status = 0;
    // Read with readUpTo so that the end of the file counts as the end of the period and is not
    // reported as an access error.
    if (m_file.readUpTo(&status, sizeof status) != sizeof status || !isRowStatus(status)) {
        // Not a row: the next read starts at the same place again.
        seekOrFail(start);
        --m_rowIndex;
        return INTEG_END;
    }
    m_currentTime = readReal64OrFail();
    // The order is the row layout. Reading into the existing buffers is what lets the symbols see
    // new values without being bound again.
    if (!m_file.readReal64s(m_unkR.data(), m_nUnkR) || !m_file.readInt32s(m_unkI.data(), m_nUnkI) ||
        !m_file.readReal64s(m_dyn.data(), m_nDyn) || !m_file.readReal64s(m_der.data(), m_nDer) ||
        !m_file.readInt32s(m_unkS.data(), m_nUnkS))
        accessError();
    if (m_version >= kExtendedVersion &&
        (!m_file.readReal64s(m_realExperiment.data(), m_realExperimentCount) ||
         !m_file.readInt32s(m_integerExperiment.data(), m_integerExperimentCount)))
        accessError();
    ++m_rowIndex;
    // Set before readStamp, which appends a copy of the stamp; set later, the status would be
    // missing from that copy.
    m_stamp.result.m_status = status;
    if (m_version >= kExtendedVersion) {
        readStamp(m_stamp);
        if (status == BRANCH_TYPE) m_branchNames.push_back(m_periodHeader.label);
        m_ruvText = formatErrorCode(m_stamp.result.m_severity, m_stamp.result.m_errorCode,
                                    m_stamp.result.m_category, m_stamp.result.m_source);
    }
    // The offsets are checked after the whole row was read and counted. A refused row therefore
    // leaves the file at the start of the next one, and reading can go on.
    for (std::int32_t k = 0; k < m_nUnkS; ++k) {
        const std::int32_t offset = m_unkS[static_cast<std::size_t>(k)];
        if (offset < 0 || offset >= m_poolSize) return INTEG_NOK;
    }
    // Comes last, when the time, the value cells and the stamp all belong to the same row.
    notifyViews(m_currentTime, &m_stamp);
    return status;
}

int MVC_postProcessPpr::readPeriodRows()
{
    int calls = 0;
    int status = IS_CINT;
    bool failed = false;
    // While rows are read, both counters rise together. With 3 rows, the fourth call gives
    // INTEG_END, calls is 4, m_rowIndex is 3, and the loop ends. A row refused for its unkS
    // offsets is counted in both, so the rows behind it are still read. The comparison relies on
    // m_rowIndex being 0 at the start, as it is right after a period record was read.
    while (calls == m_rowIndex || !endsPeriodLoop(status)) {
        ++calls;
        int unused = 0;
        status = readRow(unused);
        failed = failed || status == INTEG_NOK;
    }
    // One failed row outweighs the last status, so a period that ended normally afterwards still
    // reports INTEG_NOK.
    return failed ? INTEG_NOK : status;
}

void MVC_postProcessPpr::readCurrentPeriod()
{
    m_branchNames.clear();
    // Without a selected period, the first record of the chain is taken, which from version 154 on
    // is the initial period.
    if (m_period == -1) {
        int first = 0;
        if (!selectPeriod(first)) return;
    }
    readPeriodRows();
}

int MVC_postProcessPpr::readAllPeriods()
{
    m_branchNames.clear();
    m_stamps.clear();
    int period = m_version >= kInitialPeriodVersion ? 1 : 0;
    // A file of version 154 or later that holds just the initial period ends here with IS_CINT and
    // no row read.
    if (!selectPeriod(period)) return IS_CINT;
    // A chain that comes back to the initial period or to the first one read is refused.
    std::set<std::int32_t> seen = {m_firstPeriod, static_cast<std::int32_t>(m_periodOffset)};
    // A period whose rows could not all be read fails the whole read, though later periods are
    // still handed to the views.
    bool failed = false;
    for (;;) {
        const int status = readPeriodRows();
        failed = failed || status == INTEG_NOK;
        if (m_periodHeader.next == 0) return failed ? INTEG_NOK : status;
        bool stepped = false;
        // Reset here because this step goes through stepTo and not through nextPeriod, which would
        // do it.
        m_stepBackCount = 0;
        if (!completes([&] { stepped = stepTo(m_periodHeader.next, seen); })) return INTEG_NOK;
        // A chain that comes back was refused as a bad format.
        if (!stepped) return INTEG_NOK;
        ++m_period;
    }
}

int MVC_postProcessPpr::readToStop(int& unused)
{
    // readNextRow only appends to the branch names, so they are cleared before a new run; the
    // stamps are kept.
    m_branchNames.clear();
    return MVC_postProcess::readToStop(unused);
}

std::vector<std::string> MVC_postProcessPpr::periodLabels()
{
    std::vector<std::string> labels;
    if (m_firstPeriod == -1 || !isOpen()) return labels;
    // The walk uses the same file position and period header as row reading, so a period has to be
    // selected again before rows are read. If a read fails on the way, the labels gathered so far
    // are returned.
    completes([&] {
        std::set<std::int32_t> seen;
        if (!stepTo(m_firstPeriod, seen)) return;
        for (bool first = true;; first = false) {
            // From version 154 on, label 0 therefore belongs to period 1 of selectPeriod; before
            // that, to period 0.
            if (!(first && m_version >= kInitialPeriodVersion)) labels.push_back(m_periodHeader.label);
            if (m_periodHeader.next == 0 || !stepTo(m_periodHeader.next, seen)) return;
        }
    });
    return labels;
}

bool MVC_postProcessPpr::stepBack()
{
    if (m_stepBackCount <= 0) return false;
    if (!completes([this] { seekOrFail(m_file.position() - 2 * static_cast<std::int64_t>(m_rowSize)); }))
        return false;
    int unused = 0;
    readRow(unused);
    --m_stepBackCount;
    return true;
}

// The stamp passed by readNextRow is the store's own object and is overwritten by the next row, so
// a view that needs it longer has to copy it.
void MVC_postProcessPpr::notifyViews(double time, INTEG_calculation_stamp* stamp)
{
    if (!views) return;
    for (auto& entry : *views) {
        if (entry.second == nullptr || !entry.second->active()) continue;
        try {
            entry.second->update(time, stamp);
        } catch (...) {
            // One view's failure does not keep the row from the others.
        }
    }
}

std::string MVC_postProcessPpr::versionReport()
{
    // Only the four names come from the file; the other headings are fixed text without values.
    return "Experiment: " + m_experiment + " Library: " + m_library + " Component: " + m_component +
           " Partition: " + m_partition + "\n" + "User:  Date:  Time: \n" + "Platform:  OS:  \n" +
           "Library dependency list:\n" + "Programme and Version: ";
}

void MVC_postProcessPpr::getId(std::string& library, std::string& component, std::string& partition,
                               std::string& experiment)
{
    library = m_library;
    component = m_component;
    partition = m_partition;
    experiment = m_experiment;
}
