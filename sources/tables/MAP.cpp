// The map object: construction and copies, the encrypted constants and their typed reads, the
// map's own tables and the value cipher.
#include "tables/MAP.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "core/TKI_numberText.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableTexts.h"

namespace {

// These texts are stored as the type of a constant and compared exactly when it is read, so the
// insert and get methods must use the same ones.
const char* const kString = "STRING";
const char* const kBoolean = "BOOLEAN";
const char* const kInteger = "INTEGER";
const char* const kReal = "REAL";
// First argument of the report for an absent entry; it tells whether a constant or a table was
// looked for.
const char* const kVariable = "Variable";
const char* const kTable = "Table";
// The one table that clearTables keeps.
const char* const kKeptTable = "PRsurge_vs_Wc";

// Used when a table is to be copied out; the other table lookup that reports uses the absent code.
const int kTableNotFoundCode = 242;
const int kAbsentCode = 252;
const int kWrongKindCode = 253;
const int kInvalidValueCode = 254;

// One cipher object per call, keyed afresh; the key text is wiped once it has been set.
class t_valueCipher {
public:
    t_valueCipher()
    {
        std::string key = builtinAesKeyText();
        m_aes.setKey(key);
        wipeText(key);
    }
    bool encrypt(const std::string& plain, std::string& cipher) { return m_aes.encrypt(plain, cipher); }
    bool decrypt(const std::string& cipher, std::string& plain) { return m_aes.decrypt(cipher, plain); }

private:
    TKI_crypto_aes m_aes;
};

// Leaves the plain text as it is; wiping it is up to the caller.
std::string encryptCopy(const std::string& plain)
{
    std::string cipher;
    t_valueCipher().encrypt(plain, cipher);
    return cipher;
}

// False, with `plain` empty, when the text cannot be decrypted.
bool decryptValue(const std::string& cipher, std::string& plain)
{
    plain.clear();
    if (t_valueCipher().decrypt(cipher, plain)) return true;
    // Wiped before it is cleared, because clear only sets the length to 0 and may leave the
    // characters in the buffer.
    wipeText(plain);
    plain.clear();
    return false;
}

}  // namespace

// --- mapvars ------------------------------------------------------------------------------------

mapvars::mapvars(const std::string& type, const std::string& name, const std::string& description,
                 const std::string& value)
    : type(type), name(name), description(encryptCopy(description)), value(encryptCopy(value))
{
}

// --- construction -------------------------------------------------------------------------------

MAP::MAP(void* owner)
    : INTEG_topClass(false, false, nullptr, nullptr), INTEG_functions(static_cast<INTEG_topClass*>(owner))
{
    setTraceProgramme(true);
    setLogProgramme(true);
    // The cast back from void* is right only if the pointer was an INTEG_topClass* when it was
    // passed in. A pointer to a derived class has to be converted first, as its base may lie at
    // another address.
    if (owner != nullptr) setMainModel(static_cast<INTEG_topClass*>(owner));
}

// The owner is passed on here because the assignment does not touch it.
MAP::MAP(const MAP& other) : INTEG_topClass(), INTEG_functions(other.m_mainModelPtr)
{
    *this = other;
}

MAP& MAP::operator=(const MAP& other)
{
    // Without this test a self-assignment would clear the very data it is about to copy.
    if (this == &other) return *this;
    clear();
    m_type = other.m_type;
    m_name = other.m_name;
    m_description = other.m_description;
    m_cdate = other.m_cdate;
    m_mdate = other.m_mdate;
    m_version = other.m_version;
    m_revision = other.m_revision;
    m_MFTPartition = other.m_MFTPartition;
    m_constants = other.m_constants;
    // Each table is duplicated, so the two maps share none and a change in one does not show in
    // the other. The constants above are copied in their encrypted form, with no decryption on the
    // way.
    for (const auto& entry : other.m_tables) m_tables.emplace(entry.first, std::make_unique<INTEG_table>(*entry.second));
    return *this;
}

MAP::~MAP()
{
    clear();
}

// A map without an owner is its own top class, so reports have somewhere to go in either case.
INTEG_topClass* MAP::topClass()
{
    return m_mainModelPtr != nullptr ? m_mainModelPtr : this;
}

// Destroys all tables, the one that clearTables keeps included. Table pointers handed out earlier
// are invalid after this.
void MAP::clear()
{
    m_path.clear();
    m_type.clear();
    m_name.clear();
    m_description.clear();
    m_cdate.clear();
    m_mdate.clear();
    m_version.clear();
    m_MFTPartition.clear();
    m_tables.clear();
    m_constants.clear();
}

// --- constants ----------------------------------------------------------------------------------

void MAP::insertConstant(const char* kind, const std::string& name, const std::string& description,
                         std::string value)
{
    // The first constant under a name wins: a second insert changes nothing and gives no report.
    // To replace a value, delete the constant first.
    if (m_constants.find(name) == m_constants.end()) m_constants.emplace(name, mapvars(kind, name, description, value));
    // The value is a by-value parameter, so this wipes the local copy, whether or not it was
    // stored. The text a caller passed to insertString stays as it was.
    wipeText(value);
}

void MAP::insertString(const std::string& name, const std::string& description, const std::string& value)
{
    insertConstant(kString, name, description, value);
}

void MAP::insertBoolean(const std::string& name, const std::string& description, bool value)
{
    insertConstant(kBoolean, name, description, formatBool(value));
}

void MAP::insertInteger(const std::string& name, const std::string& description, int value)
{
    insertConstant(kInteger, name, description, formatInt(value));
}

void MAP::insertReal(const std::string& name, const std::string& description, double value)
{
    // The shortest text that reads back to the same double, so that encrypting a real loses no
    // digits.
    insertConstant(kReal, name, description, formatRealShortest(value));
}

// Two separate reports tell an unknown name from a constant of another kind. The pointer refers
// into m_constants and holds only until that entry is erased.
const mapvars* MAP::typedConstant(const std::string& name, const char* kind)
{
    const auto entry = m_constants.find(name);
    if (entry == m_constants.end()) {
        topClass()->runErrReport(kAbsentCode, kVariable, name.c_str(), m_name.c_str());
        return nullptr;
    }
    if (entry->second.type != kind) {
        topClass()->runErrReport(kWrongKindCode, name.c_str(), kind, m_name.c_str());
        return nullptr;
    }
    return &entry->second;
}

// On success the plain text is in `value` and the caller has to wipe it. On false the reason has
// been reported, so the getters simply return their default.
bool MAP::typedValue(const std::string& name, const char* kind, std::string& value)
{
    const mapvars* record = typedConstant(name, kind);
    if (record == nullptr) return false;
    if (decryptValue(record->value, value)) return true;
    topClass()->runErrReport(kInvalidValueCode, name.c_str(), m_name.c_str());
    return false;
}

// An empty result can be the stored text or a failed read; only the report tells them apart. The
// text returned is plain.
std::string MAP::getString(const std::string& name)
{
    std::string value;
    typedValue(name, kString, value);
    return value;
}

// Accepts the words in all upper or all lower case only. "True" is reported as invalid and gives
// false.
bool MAP::getBoolean(const std::string& name)
{
    std::string value;
    if (!typedValue(name, kBoolean, value)) return false;
    bool result = false;
    if (value == "TRUE" || value == "true") {
        result = true;
    } else if (value != "FALSE" && value != "false") {
        topClass()->runErrReport(kInvalidValueCode, name.c_str(), m_name.c_str());
    }
    wipeText(value);
    return result;
}

int MAP::getInteger(const std::string& name)
{
    std::string value;
    if (!typedValue(name, kInteger, value)) return 0;
    int result = 0;
    const bool read = parseInt(value.c_str(), result);
    // Wiped as soon as it is parsed and before the result is looked at, so that neither return
    // leaves it in memory.
    wipeText(value);
    if (read) return result;
    topClass()->runErrReport(kInvalidValueCode, name.c_str(), m_name.c_str());
    return 0;
}

// A returned 0.0 can be the stored value or the default after a reported failure, as with the
// integers.
double MAP::getReal(const std::string& name)
{
    std::string value;
    if (!typedValue(name, kReal, value)) return 0.0;
    double result = 0.0;
    const bool read = parseReal(value.c_str(), result);
    wipeText(value);
    if (read) return result;
    topClass()->runErrReport(kInvalidValueCode, name.c_str(), m_name.c_str());
    return 0.0;
}

std::string MAP::getVarDescription(const std::string& name)
{
    const auto entry = m_constants.find(name);
    if (entry == m_constants.end()) {
        topClass()->runErrReport(kAbsentCode, kVariable, name.c_str(), m_name.c_str());
        return std::string();
    }
    // A description that cannot be decrypted comes back empty and without a report, unlike a
    // value.
    return decryptStr(entry->second.description);
}

bool MAP::deleteConstant(const std::string& name)
{
    return m_constants.erase(name) > 0;
}

// --- tables -------------------------------------------------------------------------------------

void MAP::insertTable(const std::string& name, INTEG_table* table)
{
    if (table == nullptr) return;
    // A copy of the text, not a reference: the name may belong to the table that the last line
    // replaces.
    const std::string key = name.empty() ? table->m_name : name;
    // The copy comes first: the table passed in may be the one stored under the key.
    auto copy = std::make_unique<INTEG_table>(*table);
    copy->m_name = key;
    // A table already under the key is destroyed here, and pointers to it obtained from the map
    // become invalid.
    m_tables[key] = std::move(copy);
}

bool MAP::deleteTable(const std::string& name)
{
    return m_tables.erase(name) > 0;
}

// erase gives the entry after the removed one, so the loop steps forward by hand only when it
// keeps an entry.
void MAP::clearTables()
{
    for (auto entry = m_tables.begin(); entry != m_tables.end();) {
        if (entry->first == kKeptTable) {
            ++entry;
        } else {
            entry = m_tables.erase(entry);
        }
    }
}

// Copies the table out, so the caller's object stays independent of the map. A missing table is
// reported and leaves the destination unchanged.
bool MAP::findTable(const std::string& name, INTEG_table* destination)
{
    if (destination == nullptr) return false;
    const auto entry = m_tables.find(name);
    if (entry == m_tables.end()) {
        const std::string text = "Table " + name + " not found in map " + m_name;
        topClass()->runErrReport(kTableNotFoundCode, text.c_str());
        return false;
    }
    // The caller may hold the stored table itself, in which case there is nothing to copy.
    if (destination != entry->second.get()) *destination = *entry->second;
    return true;
}

// Looks up without a report, which suits a test for presence; *table is left alone when the name
// is unknown. The map keeps ownership, so the pointer is good only until that table is replaced or
// removed.
bool MAP::findTable(const std::string& name, INTEG_table** table)
{
    if (table == nullptr) return false;
    const auto entry = m_tables.find(name);
    if (entry == m_tables.end()) return false;
    *table = entry->second.get();
    return true;
}

bool MAP::tableIter(std::map<std::string, std::unique_ptr<INTEG_table>>::iterator& position, INTEG_table** table)
{
    try {
        if (table != nullptr) *table = position->second.get();
        ++position;
        return true;
    } catch (...) {
        return false;
    }
}

INTEG_table* MAP::tableOrReport(const std::string& name)
{
    const auto entry = m_tables.find(name);
    if (entry != m_tables.end()) return entry->second.get();
    topClass()->runErrReport(kAbsentCode, kTable, name.c_str(), m_name.c_str());
    return nullptr;
}

int MAP::dimensionTable(const std::string& name)
{
    INTEG_table* table = tableOrReport(name);
    // 0 means that the table is absent, which has been reported by then.
    return table != nullptr ? table->dimension() : 0;
}

// --- descriptive texts --------------------------------------------------------------------------

void MAP::setVersionInfo(const std::string& version, const std::string& revision, const std::string& cdate,
                         const std::string& mdate)
{
    m_version = version;
    m_revision = revision;
    m_cdate = cdate;
    m_mdate = mdate;
}

void MAP::getVersionInfo(std::string* version, std::string* revision, std::string* cdate, std::string* mdate) const
{
    // Null marks a text the caller does not want.
    if (version != nullptr) *version = m_version;
    if (revision != nullptr) *revision = m_revision;
    if (cdate != nullptr) *cdate = m_cdate;
    if (mdate != nullptr) *mdate = m_mdate;
}

// --- value cipher -------------------------------------------------------------------------------

std::string MAP::encryptStr(std::string& plain)
{
    const std::string cipher = encryptCopy(plain);
    // Wiped before the assignment: a longer cipher can force a new buffer, and the old one would
    // be released with the plain text still in it. Afterwards the caller's text holds as many '0'
    // characters as the cipher has.
    wipeText(plain);
    plain.assign(cipher.size(), '0');
    return cipher;
}

// Gives an empty text when decryption fails, without a report. The result is plain text that the
// caller has to wipe.
std::string MAP::decryptStr(const std::string& cipher)
{
    std::string plain;
    decryptValue(cipher, plain);
    return plain;
}
