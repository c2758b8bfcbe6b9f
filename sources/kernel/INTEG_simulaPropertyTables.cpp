// Material property tables read from text files (from disk, or from the deck's cardpack) and
// kept by the model, and their constants and columns for model code.
//
// A property file is a sequence of tokens separated by white space (line breaks carry no
// meaning): a title, ncon_prop, ntab_prop, tab_dim, the constants, the first and second value
// of each column, then tab_dim rows of an abscissa and ntab_prop values. Integers read as whole
// base-10 tokens, reals as whole tokens with '.' for the decimal point; tokens after the last row
// are ignored.
#include <algorithm>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/TKI_fstream.h"
#include "core/TKI_numberText.h"
#include "core/TKI_pathText.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "kernel/INTEG_functions.h"
#include "kernel/INTEG_simula.h"
#include "tables/INTEG_deckFiles.h"
#include "tables/INTEG_table.h"

namespace {

const int kOk = 0;
const int kWrongFile = -1;
const int kEmptyFile = -2;
// Stands for a negative constant count in the file and also for a request for a column or constant
// that the table does not have.
const int kOutOfRange = -4;
const int kBadColumnCount = -5;
const int kBadRowCount = -6;
const int kBadToken = -7;

const char* const kWrongFileText = "The file is wrong";
const char* const kEmptyFileText = "The file is empty";
const char* const kConstantCountText =
    "'ncon_prop' value should be a positive number greater or equal to 0.";
const char* const kColumnCountText =
    "'ntab_prop' value should be a positive number greater or equal to 1.";
const char* const kRowCountText = "'tab_dim' value should be a positive number greater or equal to 2.";
const char* const kBadTokenText =
    "Check that you have set '.' as decimal separator in your regional configuration.";

const char* const kExtension = ".txt";

// The tokens of a property file, read in the "C" locale (blanks, tabs, carriage returns and
// line feeds separate them).
class Tokens {
public:
    // The locale is set on the caller's stream itself and stays there. The stream is held by
    // reference, so it must outlive this object.
    explicit Tokens(std::istream& input) : m_input(input) { m_input.imbue(std::locale::classic()); }
    // The token is consumed even when it does not parse, so a failed read cannot be tried again as
    // another type. The end of the input also gives false.
    bool integer(int& value)
    {
        std::string token;
        return (m_input >> token) && parseInt(token.c_str(), value);
    }
    bool real(double& value)
    {
        std::string token;
        return (m_input >> token) && parseReal(token.c_str(), value, false);
    }
    bool skip()
    {
        std::string token;
        return static_cast<bool>(m_input >> token);
    }

private:
    std::istream& m_input;
};

// Reads n reals; the vector keeps what was read (it grows with the file, never with a count
// the file declares).
bool readReals(Tokens& tokens, std::size_t n, std::vector<double>& out)
{
    for (std::size_t i = 0; i < n; ++i) {
        double v = 0.0;
        if (!tokens.real(v)) return false;
        out.push_back(v);
    }
    return true;
}

// Allocates at least one element, so that a table without constants still gets an array of its own
// to release. The caller must free the result with delete[].
double* ownedCopy(const std::vector<double>& values)
{
    double* copy = new double[values.empty() ? 1 : values.size()];
    std::copy(values.begin(), values.end(), copy);
    return copy;
}

// Setting the pointers to null lets a second call on the same record do nothing, since delete[]
// ignores null.
void releaseArrays(INTEG_simula::t_propertiesTable& table)
{
    delete[] table.constants;
    delete[] table.firstColumnValues;
    delete[] table.secondColumnValues;
    delete[] table.abscissas;
    delete[] table.values;
    table.constants = table.firstColumnValues = table.secondColumnValues = nullptr;
    table.abscissas = table.values = nullptr;
}

// The record holds raw pointers, so its arrays are released before the record that leads to them
// is deleted.
struct TableDeleter {
    void operator()(INTEG_simula::t_propertiesTable* table) const
    {
        releaseArrays(*table);
        delete table;
    }
};
using OwnedTable = std::unique_ptr<INTEG_simula::t_propertiesTable, TableDeleter>;

}  // namespace

// Deletes each kept table and empties the list. Table pointers and handles given out by
// find_prop_file before this call no longer refer to anything.
void INTEG_simula::releasePropertyTables()
{
    for (t_propertiesTable*& table : propertiesTables) {
        if (table != nullptr) TableDeleter()(table);
        table = nullptr;
    }
    propertiesTables.clear();
}

// Parses one property file into local vectors and fills the record only once every number has been
// read, so a malformed file leaves the record untouched. The answer is a code, with the reason in
// error when it is not zero.
int INTEG_simula::read_table_prop_internal(const std::string& path, const std::string& material,
                                           std::istream& input, std::string& error,
                                           t_propertiesTable* record)
{
    if (input.fail()) {
        error = kWrongFileText;
        return kWrongFile;
    }
    if (input.eof()) {
        error = kEmptyFileText;
        return kEmptyFile;
    }
    Tokens tokens(input);
    int constants = 0, columns = 0, rows = 0;
    // The title is a single token. A title of two words, such as "Steel data", would have "data"
    // read as the constant count and end as a bad token.
    if (!tokens.skip() || !tokens.integer(constants) || !tokens.integer(columns) || !tokens.integer(rows)) {
        error = kBadTokenText;
        return kBadToken;
    }
    if (constants < 0) {
        error = kConstantCountText;
        return kOutOfRange;
    }
    if (columns < 1) {
        error = kColumnCountText;
        return kBadColumnCount;
    }
    if (rows < 2) {
        error = kRowCountText;
        return kBadRowCount;
    }

    const auto nColumns = static_cast<std::size_t>(columns);
    const auto nRows = static_cast<std::size_t>(rows);
    std::vector<double> constantValues, first, second, abscissas, byRow;
    bool complete = readReals(tokens, static_cast<std::size_t>(constants), constantValues) &&
                    readReals(tokens, nColumns, first) && readReals(tokens, nColumns, second);
    // Each row gives one abscissa and then one value per column. The loop stops at the first token
    // that is absent or not a number, so a huge declared row count costs no more than the file's
    // real length.
    for (std::size_t r = 0; complete && r < nRows; ++r)
        complete = readReals(tokens, 1, abscissas) && readReals(tokens, nColumns, byRow);
    if (!complete) {
        error = kBadTokenText;
        return kBadToken;
    }

    // Row after row as read, column after column as kept.
    std::vector<double> byColumn(byRow.size());
    // With 2 columns and 3 rows, the value of r = 1 and k = 1 moves from byRow[1 * 2 + 1] =
    // byRow[3] to byColumn[1 * 3 + 1] = byColumn[4]. Each column then lies in one piece, which
    // get_table_prop_from_file relies on.
    for (std::size_t r = 0; r < nRows; ++r)
        for (std::size_t k = 0; k < nColumns; ++k) byColumn[k * nRows + r] = byRow[r * nColumns + k];

    record->name = material;
    record->file = path;
    record->ncon_prop = constants;
    record->ntab_prop = columns;
    record->tab_dim = rows;
    // Each copy is stored in the record at once, so that the record's owner can release the
    // earlier arrays if a later allocation throws.
    record->constants = ownedCopy(constantValues);
    record->firstColumnValues = ownedCopy(first);
    record->secondColumnValues = ownedCopy(second);
    record->abscissas = ownedCopy(abscissas);
    record->values = ownedCopy(byColumn);
    return kOk;
}

// Reads a material's file from one of three sources: a local file of a deck run, the deck's
// cardpack, or the disk. A table that was read completely joins propertiesTables, which owns it
// from then on; the caller only gets a pointer to it. A failure is logged and leaves the list as
// it was.
int INTEG_simula::read_table_prop(const std::string& folder, const std::string& material,
                                  t_propertiesTable** table, bool deckSwitch)
{
    if (table != nullptr) *table = nullptr;
    // No separator is put between the parts, so the folder must bring its own: "props/" and
    // "steel" give "props/steel.txt".
    std::string name = folder + material + kExtension;
    normalizePathSeparators(name, true);
    const std::string path = INTEG_functions::expandFilePath(this, name);

    std::unique_ptr<std::istream> input;
    std::string content;
    // The file is registered under its unexpanded name, the same name that the deck look-up and
    // the cardpack are asked for below. This happens whether or not the model runs as a deck.
    if (deckSwitch) registerUsedInputFile(name, path);
    if (deckSwitch && runsAsDeck(this)) {
        std::string local;
        if (deckLocalPublicFile(this, name, local)) {
            logLine("DBG1", "Reading public thermodynamic property file " + local +
                                " from deck execution directory...");
            input.reset(new TKI_ifstream(local));
        } else {
            logLine("DBG1", "Reading public thermodynamic property file " + name + " from deck cardpack...");
            std::string errors;
            if (!readCardpackFile(name, content, errors)) {
                logLine("DBG0", "\n***** Error opening file " + path + " in function read_table_prop.\n" +
                                    errors + "\n");
                return kWrongFile;
            }
            input.reset(new std::istringstream(content));
            // The string stream works on its own copy of the text, so the local one can be wiped
            // before the parsing starts.
            wipeDecryptedText(content);
        }
    } else {
        logLine("DBG1", "Reading thermodynamic property file " + path + " ...");
        input.reset(new TKI_ifstream(path));
    }
    // The cast gives null for text from the cardpack, which has no file to open, so only the two
    // file sources are tested here.
    auto* file = dynamic_cast<TKI_ifstream*>(input.get());
    if (file != nullptr && !file->is_open()) {
        logLine("DBG0", "\n***** Error opening file " + path + " in function read_table_prop.\n");
        return kWrongFile;
    }

    OwnedTable record(new t_propertiesTable());
    std::string error;
    const int code = read_table_prop_internal(path, material, *input, error, record.get());
    if (code != kOk) {
        logLine("DBG0", "\n***** Error processing " + path + " in function read_table_prop.\n" + error + "\n");
        return code;
    }
    // The pointer is added to the list before the owner lets go of it. If push_back throws, the
    // owner still deletes the record.
    propertiesTables.push_back(record.get());
    t_propertiesTable* kept = record.release();
    if (table != nullptr) *table = kept;
    return kOk;
}

// Finds a material's table, first by the handle in mat, then by a search through the list, and
// reads the file only if both fail. Tables are matched by material name alone, so the folder
// counts only when a file is read. The handle is the table's position in the list and is written
// back, as -1 when reading failed.
int INTEG_simula::find_prop_file(const std::string& folder, const std::string& material, int* mat,
                                 t_propertiesTable** table, bool deckSwitch)
{
    int handle = mat != nullptr ? *mat : -1;
    t_propertiesTable* found = nullptr;
    const int count = static_cast<int>(propertiesTables.size());
    // The name is compared as well because the caller's handle may be unset or belong to another
    // material. A handle that fits saves the search.
    if (handle >= 0 && handle < count && propertiesTables[static_cast<std::size_t>(handle)]->name == material) {
        found = propertiesTables[static_cast<std::size_t>(handle)];
    } else {
        for (int i = 0; i < count && found == nullptr; ++i) {
            if (propertiesTables[static_cast<std::size_t>(i)]->name != material) continue;
            found = propertiesTables[static_cast<std::size_t>(i)];
            handle = i;
        }
    }
    int code = kOk;
    if (found == nullptr) {
        code = read_table_prop(folder, material, &found, deckSwitch);
        // A new table is put at the end of the list: with three tables kept before, the fourth
        // gets handle 3.
        handle = code == kOk ? static_cast<int>(propertiesTables.size()) - 1 : -1;
    }
    if (mat != nullptr) *mat = handle;
    if (table != nullptr) *table = found;
    return code;
}

// Hands out one column of a material's table, together with the two values the file gives for that
// column. Each output pointer may be null. On failure only mat and status are written, so the
// caller must look at status before using the rest.
void INTEG_simula::get_table_prop_from_file(const std::string& folder, const std::string& material,
                                            int column, INTEG_table* table, double* first,
                                            double* second, int* mat, int* status, bool deckSwitch)
{
    int handle = mat != nullptr ? *mat : -1;
    t_propertiesTable* found = nullptr;
    int code = find_prop_file(folder, material, &handle, &found, deckSwitch);
    if (mat != nullptr) *mat = handle;
    // The code is tested first because found points to a table only when the look-up succeeded.
    // Columns count from 1.
    if (code == kOk && (column > found->ntab_prop || column < 1)) {
        const char* what = column < 1 ? "***** Error: The column identifier is nul"
                                      : "***** Error: The column identifier is greater than the total "
                                        "number of columns in the file";
        logLine("DBG0", std::string("\n") + what + "\n mat = " + formatInt(handle) + " col =" +
                            formatInt(column) + " number of columns = " + formatInt(found->ntab_prop) + "\n");
        code = kOutOfRange;
    }
    if (status != nullptr) *status = code;
    if (code != kOk) return;

    const auto k = static_cast<std::size_t>(column - 1);
    if (table != nullptr) {
        table->init();
        table->assignVx(found->tab_dim, found->abscissas);
        // Skips the columns before the wanted one: with tab_dim = 5, column 2 has k = 1 and starts
        // at values + 5.
        table->assignV(found->tab_dim, found->values + k * static_cast<std::size_t>(found->tab_dim));
    }
    if (first != nullptr) *first = found->firstColumnValues[k];
    if (second != nullptr) *second = found->secondColumnValues[k];
}

// Gives one constant of a material, counted from 1. A failure returns 0.0, which may also be a
// genuine constant, so only status tells the two apart.
double INTEG_simula::get_const_prop_from_file(const std::string& folder, const std::string& material,
                                              int index, int* mat, int* status, bool deckSwitch)
{
    int handle = mat != nullptr ? *mat : -1;
    t_propertiesTable* found = nullptr;
    int code = find_prop_file(folder, material, &handle, &found, deckSwitch);
    if (mat != nullptr) *mat = handle;
    double value = 0.0;
    if (code == kOk) {
        // An index above the count is logged, one below 1 is refused without a message, and both
        // give the same code. For a table without constants, index 1 already takes the first
        // branch.
        if (index > found->ncon_prop) {
            logLine("DBG0",
                    "\nError: The number of the requested constant property is greater than\n"
                    "       the total number of constant properties in File\n");
            code = kOutOfRange;
        } else if (index < 1) {
            // No constant has this number: read nothing outside the constants.
            code = kOutOfRange;
        } else {
            // Index 1 reads constants[0], and index ncon_prop reads the last one.
            value = found->constants[index - 1];
        }
    }
    if (status != nullptr) *status = code;
    return value;
}
