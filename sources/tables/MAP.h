#pragma once
// The map: a named store of typed constants and interpolation tables for model code, filled by
// inserts or from a "map" XML file, read back by name. Exported whole, fields included.
//
// Rules a caller must know:
// - The description and the value of every constant are held only as AES cipher text under the
//   runtime's AES key (builtinAesKeyText) and decrypted afresh on every read; nothing is cached
//   in plain form. A value that cannot be decrypted reads as invalid (254).
// - Every table in the map is the map's own copy: insertTable copies, and the caller's table and
//   the map's live on independently. findTable with a pointer hands out the map's own table,
//   which stays the map's (and dies with its entry).
// - Names are exact, case-sensitive keys in byte order. A constant inserted under a name already
//   taken changes nothing; a table inserted under a taken key replaces the old one.
// - Reports go through runErrReport of topClass() (252 absent name, 253 wrong kind, 254 bad value,
//   242 and 244 for tables); log lines (DBG1) through the owner's manager. A map without owner
//   reports and logs to nobody.
// - read (MAP_file.cpp) replaces the whole content; a failed read leaves the map empty.
#include <map>
#include <memory>
#include <string>

#include "core/INTEG_topClass.h"
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

class INTEG_table;
class TKI_xmlNode;

// One constant: its kind word ("STRING", "BOOLEAN", "INTEGER", "REAL", or any text a map file
// gives), its name, and the cipher texts of its description and value.
struct ZELINT_API mapvars {
    std::string type;
    std::string name;
    std::string description;  // cipher text
    std::string value;        // cipher text

    mapvars() = default;
    // Stores the cipher texts of the plain description and value.
    mapvars(const std::string& type, const std::string& name, const std::string& description,
            const std::string& value);
};

class ZELINT_API MAP : public INTEG_topClass, public INTEG_functions {
public:
    // An empty map with version "1.0". A non-null owner (passed untyped) becomes the map's main
    // model on both bases; trace and log switches on.
    explicit MAP(void* owner = nullptr);
    // A plain base (no main model), other's function-library main model, then other's content.
    MAP(const MAP& other);
    // Texts but m_path, constants and copies of the tables; the owner pointers stay. Assigning a
    // map to itself does nothing.
    MAP& operator=(const MAP& other);
    ~MAP() override;

    // The owner when the map has one, otherwise the map itself.
    INTEG_topClass* topClass() override;

    // Empties every text but m_revision (m_version included) and both maps.
    void clear();

    // --- constants -----------------------------------------------------------------------------
    // The value as text ("TRUE"/"FALSE", "%d", formatRealShortest, so getReal and a saved map
    // give the very double back), stored with its kind word unless the name is taken.
    void insertString(const std::string& name, const std::string& description, const std::string& value);
    void insertBoolean(const std::string& name, const std::string& description, bool value);
    void insertInteger(const std::string& name, const std::string& description, int value);
    void insertReal(const std::string& name, const std::string& description, double value);
    // The value of a constant of that kind. An absent name (252), another kind (253) or a value
    // that does not convert whole (254: booleans "TRUE", "true", "FALSE", "false"; integers in
    // the int32 range, leading blanks allowed; reals with '.') answer "", false, 0 or 0.0.
    std::string getString(const std::string& name);
    bool getBoolean(const std::string& name);
    int getInteger(const std::string& name);
    double getReal(const std::string& name);
    // Whatever the kind; 252 and "" for an absent name.
    std::string getVarDescription(const std::string& name);
    // False (nothing reported) when absent.
    bool deleteConstant(const std::string& name);

    // --- tables --------------------------------------------------------------------------------
    // Stores a copy under the name (empty: the table's own name), which also becomes the copy's
    // name; the copy is made before any table stored under the key is deleted, so the map's own
    // table may be passed. Nothing for null.
    void insertTable(const std::string& name, INTEG_table* table);
    // False (nothing reported) when absent.
    bool deleteTable(const std::string& name);
    // Deletes every table but the one stored as "PRsurge_vs_Wc".
    void clearTables();
    // destination := a copy of the map's table; 242 when absent. False for null.
    bool findTable(const std::string& name, INTEG_table* destination);
    // *table := the map's own table; false (nothing reported) when absent or for null.
    bool findTable(const std::string& name, INTEG_table** table);
    // *table := the table at position, and position moves on by one; the caller compares it with
    // m_tables.end().
    bool tableIter(std::map<std::string, std::unique_ptr<INTEG_table>>::iterator& position, INTEG_table** table);
    // The table's dimension (0 to 3); 252 and 0 when absent.
    int dimensionTable(const std::string& name);
    // The table's print into the log; 252 and false when absent, 244
    // and false for a table without points.
    bool printTable(const std::string& name, int format);

    // --- interpolation by table name (MAP_tables.cpp) ------------------------------------------
    // The table operation of the same name with every further argument unchanged; the "d" forms
    // pass DEFAULT for both codes. An absent table is reported (252) and answered with 0.0.
    double interp1D(const std::string& name, int method, int extrap, double x, double* dx);
    double interp2D(const std::string& name, int method, int extrap, double x, double y, double* dx, double* dy);
    double interp3D(const std::string& name, int method, int extrap, double x, double y, double z, double* dx,
                    double* dy, double* dz);
    double interpHist1D(const std::string& name, int method, int extrap, double x, int* cellX, double* dx);
    double interpHist2D(const std::string& name, int method, int extrap, double x, double y, int* cellX, int* cellY,
                        double* dx, double* dy);
    double interpHist3D(const std::string& name, int method, int extrap, double x, double y, double z, int* cellX,
                        int* cellY, int* cellZ, double* dx, double* dy, double* dz);
    double invInterp1D(const std::string& name, int method, int extrap, double y);
    double interpd1D(const std::string& name, double x, double* dx);
    double interpd2D(const std::string& name, double x, double y, double* dx, double* dy);
    double interpd3D(const std::string& name, double x, double y, double z, double* dx, double* dy, double* dz);
    double interpHistd1D(const std::string& name, double x, int* cellX, double* dx);
    double interpHistd2D(const std::string& name, double x, double y, int* cellX, int* cellY, double* dx, double* dy);
    double interpHistd3D(const std::string& name, double x, double y, double z, int* cellX, int* cellY, int* cellZ,
                         double* dx, double* dy, double* dz);
    double invInterpd1D(const std::string& name, double y);

    // --- output --------------------------------------------------------------------------------
    // Logs (DBG1) the map's texts, each constant with its value and description decrypted, each
    // table's print, and "End of map <name>"; true. The format reaches the tables only.
    bool print(int format);

    // --- descriptive texts ---------------------------------------------------------------------
    void setType(const std::string& text) { m_type = text; }
    void setName(const std::string& text) { m_name = text; }
    void setDescription(const std::string& text) { m_description = text; }
    std::string getType() const { return m_type; }
    std::string getName() const { return m_name; }
    std::string getDescription() const { return m_description; }
    void setVersionInfo(const std::string& version, const std::string& revision, const std::string& cdate,
                        const std::string& mdate);
    // Copies each text into its non-null target.
    void getVersionInfo(std::string* version, std::string* revision, std::string* cdate, std::string* mdate) const;

    // --- value cipher --------------------------------------------------------------------------
    // The Base64 cipher text (IV first) of plain; plain is then overwritten with as many '0'
    // characters as the cipher text has.
    static std::string encryptStr(std::string& plain);
    // The plain text; "" when the text cannot be decrypted.
    static std::string decryptStr(const std::string& cipher);

    // --- map files (MAP_file.cpp) --------------------------------------------------------------
    // Fills the map from the "map" document of format 1.0 named by model code: expanded for the
    // owner and recorded in the used-input-file registry; a map last read from the same expanded
    // path is not read again (true, nothing logged). In deck mode a public name whose file lies
    // in the current folder is read from there, any other from the deck's cardpack. A failure is
    // reported (250 load, 251 content) and leaves the map empty.
    bool read(const std::string& name, bool orderedAxes);
    // Writes the map (values and descriptions decrypted) into the expanded name with ".xml"
    // appended unless it ends with it, replacing the file once the text is written whole
    // (core/TKI_replacingFile.h: a failure keeps the old file); reasons ("MAP version is not
    // defined.", "File <path> cannot be opened: <system's reason>", "... cannot be written:
    // <system's reason>") are appended to error. The single-argument form reports them as 244.
    bool save(const std::string& name, std::string& error);
    bool save(const std::string& name);
    // The element readers of format 1.0; reasons are appended to error.
    bool readMap_1_0(TKI_xmlNode* root, std::string& error, bool orderedAxes);
    bool readVar_1_0(TKI_xmlNode* element, mapvars& record, std::string& error);

    // --- members, in this order ----------------------------------------------------------------
    std::string m_path;  // expanded path of the file last read; empty until then
    std::string m_type;
    std::string m_name;
    std::string m_description;
    std::string m_cdate;
    std::string m_mdate;
    std::string m_version = "1.0";
    std::string m_revision;
    std::string m_MFTPartition;
    std::map<std::string, mapvars> m_constants;
    std::map<std::string, std::unique_ptr<INTEG_table>> m_tables;

private:
    // The record of a constant of the given kind, reported (252, 253) and null otherwise.
    const mapvars* typedConstant(const std::string& name, const char* kind);
    // The plain value of a constant of the given kind; false (with 254 for a value that cannot
    // be decrypted) when there is none.
    bool typedValue(const std::string& name, const char* kind, std::string& value);
    void insertConstant(const char* kind, const std::string& name, const std::string& description,
                        std::string value);
    // The map's table of that name, reported (252) and null when absent.
    INTEG_table* tableOrReport(const std::string& name);
    // The steps of read after the path check.
    bool readDocument(const std::string& name, const std::string& path, bool orderedAxes);
};
