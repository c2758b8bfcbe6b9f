// Material property tables from text files: a column as an interpolation table (checked with
// numpy.interp), the constants, the status of every kind of bad file, the materials kept by name,
// the deck's cardpack and public copies, and their release.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../tables/INTEG_testDeck.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_simula.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "tables/INTEG_table.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

using testsupport::TempDir;
using testsupport::TestSimula;
using testsupport::writeFile;

namespace {

// Two constants, two columns of three rows; the rows (1, 10, 100), (2, 20, 200), (3, 30, 300).
// CR line ends and tabs, as files written elsewhere have them.
const char* const kAir =
    "AIR\r\n2 2 3\r\n287.05\t1.4\r\n0.5 0.6\r\n0.7 0.8\r\n1 10 100\r\n2 20 200\r\n3 30 300\r\n";

// Expected after the error line for each case with status -7 below: numbers the parser cannot
// read, but also an empty file or one with too few rows.
const char* const kDecimalText =
    "Check that you have set '.' as decimal separator in your regional configuration.";

// Model for reading property files, made the main model on construction. The constructor's flag
// marks it as a deck model, which alone does not switch the reading: the last argument of the get
// calls decides between disk and deck, as the last test shows.
class PropertyModel : public TestSimula {
public:
    explicit PropertyModel(bool deckModel = false)
    {
        setMainModelPtr(this);
        deck = deckModel;
        manager()->settings()->userConfigLoaded = true;
    }
};

// The table's value at x, by the model code's linear interpolation.
double at(INTEG_table& table, double x)
{
    INTEG_functions functions(nullptr);
    return functions.linearInterp1D(&table, x);
}

}  // namespace

// Reads column 2 of AIR. Column numbers leave out the x column, so x comes from 1, 2, 3 and the
// values from 100, 200, 300. The two numbers returned beside the table are the second entries of
// the lines "0.5 0.6" and "0.7 0.8".
TEST(PropertyTables, AColumnBecomesAOneDimensionalTable)
{
    TempDir dir;
    writeFile(dir.file("AIR.txt"), kAir);
    PropertyModel model;
    INTEG_table table;
    double first = -1.0, second = -1.0;
    int mat = -1, status = 99;
    capturedScreen().clear();
    model.get_table_prop_from_file(dir.path() + "/", "AIR", 2, &table, &first, &second, &mat, &status, false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mat, 0);
    EXPECT_EQ(first, 0.6);
    EXPECT_EQ(second, 0.8);
    ASSERT_EQ(table.nx(), 3);
    EXPECT_EQ(table.x(1), 1.0);
    EXPECT_EQ(table.x(3), 3.0);
    EXPECT_EQ(table.v(1), 100.0);
    EXPECT_EQ(table.v(3), 300.0);
    EXPECT_NE(capturedScreen().find("Reading thermodynamic property file " + dir.file("AIR.txt") + " ..."),
              std::string::npos)
        << capturedScreen();

    // numpy.interp gives an independent result. Python's repr of a float has enough digits to get
    // the same double back, so the comparison through std::stod can be exact.
    const testsupport::CommandResult numpy = testsupport::runCommand(
        std::string(testsupport::debianPython()) +
        " -c 'import numpy; print(repr(float(numpy.interp(2.5, [1, 2, 3], [100, 200, 300]))))'");
    ASSERT_EQ(numpy.exitCode, 0) << "Debian's python3-numpy is installed by scripts/install-deps";
    EXPECT_EQ(at(table, 2.5), std::stod(numpy.output));
    // Halfway between x = 2 and x = 3: 200 + 0.5 * 100 = 250.
    EXPECT_EQ(at(table, 2.5), 250.0);

    // The constants by number from 1; out of range -4 and 0.
    struct Constant {
        int index;
        double value;
        int status;
    };
    for (const Constant& c : {Constant{1, 287.05, 0}, Constant{2, 1.4, 0}, Constant{3, 0.0, -4},
                              Constant{0, 0.0, -4}, Constant{-5, 0.0, -4}}) {
        SCOPED_TRACE(c.index);
        // 0 is the slot AIR got from the table request above; it stays the same for constants in
        // range and out of it.
        int handle = 0;
        EXPECT_EQ(model.get_const_prop_from_file(dir.path() + "/", "AIR", c.index, &handle, &status, false), c.value);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(handle, 0);
    }
    EXPECT_EQ(model.propertiesTables.size(), 1u);
}

// Runs each bad file against a new model, checks that the outputs and the model's list hold
// nothing of it, then puts a good file in its place and asks the same model again.
TEST(PropertyTables, BadFilesGiveTheirStatus)
{
    struct Case {
        const char* what;
        const char* content;  // null: no file
        int status;
        const char* text;     // the parser's text in the log; null for none
    };
    // After the name come ncon_prop, ntab_prop and tab_dim. "AIR 0 1 3 1 1 1 10 2 20" announces no
    // constants, one column and three rows; the pair 1 1 belongs to the column, and only the rows
    // (1, 10) and (2, 20) remain, so the third is lacking and the status is -7.
    const Case cases[] = {
        {"no file", nullptr, -1, nullptr},
        {"an empty file", "", -7, kDecimalText},
        {"a decimal ncon_prop", "AIR 2.5 1 2 1 1 1 1 1 2 2", -7, kDecimalText},
        {"a comma for the point", "AIR 0 1 2 0,5 1 1 1 2 2", -7, kDecimalText},
        {"ncon_prop below 0", "AIR -1 1 2", -4, "'ncon_prop' value should be a positive number greater or equal to 0."},
        {"ntab_prop 0", "AIR 0 0 2", -5, "'ntab_prop' value should be a positive number greater or equal to 1."},
        {"tab_dim 1", "AIR 0 1 1 1 1 1 1", -6, "'tab_dim' value should be a positive number greater or equal to 2."},
        {"fewer rows than tab_dim", "AIR 0 1 3 1 1 1 10 2 20", -7, kDecimalText},
        {"a huge tab_dim with few rows", "AIR 0 1 2000000000 1 1 1 10 2 20", -7, kDecimalText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.content != nullptr) writeFile(dir.file("AIR.txt"), c.content);
        PropertyModel model;
        INTEG_table table;
        table.setOrderedAxesRead(false);
        double first = -1.0;
        int mat = 7, status = 0;
        capturedScreen().clear();
        model.get_table_prop_from_file(dir.path() + "/", "AIR", 1, &table, &first, &first, &mat, &status, false);
        EXPECT_EQ(status, c.status);
        // The handle came in as 7 and is reset to -1, while the numbers and the table keep what
        // they had.
        EXPECT_EQ(mat, -1);
        EXPECT_EQ(first, -1.0);
        EXPECT_EQ(table.nx(), 0);
        EXPECT_TRUE(model.propertiesTables.empty());
        const std::string screen = capturedScreen();
        const std::string expected =
            c.content == nullptr
                ? "***** Error opening file " + dir.file("AIR.txt") + " in function read_table_prop."
                : "***** Error processing " + dir.file("AIR.txt") + " in function read_table_prop.\n" + c.text;
        EXPECT_NE(screen.find(expected), std::string::npos) << screen;
        // A file that failed is read again by the next request.
        writeFile(dir.file("AIR.txt"), kAir);
        // The handle -1 from the failure goes in and slot 0 comes out, because the failed read
        // left no entry behind.
        EXPECT_EQ(model.get_const_prop_from_file(dir.path() + "/", "AIR", 1, &mat, &status, false), 287.05);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(mat, 0);
    }
}

// Materials are identified by name alone: neither another folder nor a changed file makes the
// model read a loaded material again.
TEST(PropertyTables, MaterialsAreKeptByName)
{
    TempDir one, two;
    writeFile(one.file("AIR.txt"), kAir);
    writeFile(two.file("AIR.txt"), "AIR 1 1 2 999 0 0 1 5 2 6");
    writeFile(two.file("CO2.txt"), "CO2 1 1 2 44 0 0 1 5 2 6");
    PropertyModel model;
    int air = -1, co2 = -1, status = 0;
    EXPECT_EQ(model.get_const_prop_from_file(one.path() + "/", "AIR", 1, &air, &status, false), 287.05);
    // Another folder: the table of the first request.
    EXPECT_EQ(model.get_const_prop_from_file(two.path() + "/", "AIR", 1, &air, &status, false), 287.05);
    EXPECT_EQ(model.get_const_prop_from_file(two.path() + "/", "CO2", 1, &co2, &status, false), 44.0);
    EXPECT_EQ(co2, 1);
    // Served from memory even after the file changed.
    writeFile(two.file("CO2.txt"), "CO2 1 1 2 12 0 0 1 5 2 6");
    // A handle that points to another material is corrected; one out of the list too.
    for (const int wrong : {0, 5, -1}) {
        SCOPED_TRACE(wrong);
        int handle = wrong;
        INTEG_simula::t_propertiesTable* found = nullptr;
        EXPECT_EQ(model.find_prop_file(two.path() + "/", "CO2", &handle, &found, false), 0);
        EXPECT_EQ(handle, 1);
        ASSERT_NE(found, nullptr);
        // The array counts from 0, so constants[0] is the constant requested as number 1. The
        // value 44 and not 12 shows that the rewritten file was not read.
        EXPECT_EQ(found->constants[0], 44.0);
        EXPECT_EQ(found->name, "CO2");
        EXPECT_EQ(found->file, two.file("CO2.txt"));
    }
    EXPECT_EQ(model.propertiesTables.size(), 2u);

    // Columns outside 1..ntab_prop leave the table alone.
    INTEG_table table;
    double first = -1.0, second = -1.0;
    struct Column {
        int column;
        const char* message;
    };
    // AIR has two columns, so 0 and 3 are the nearest numbers outside the range. Each side has its
    // own message but the same status -4.
    for (const Column& c : {Column{0, "***** Error: The column identifier is nul\n mat = 0 col =0 number of columns = 2\n"},
                            Column{3, "***** Error: The column identifier is greater than the total number of "
                                      "columns in the file\n mat = 0 col =3 number of columns = 2\n"}}) {
        SCOPED_TRACE(c.column);
        capturedScreen().clear();
        model.get_table_prop_from_file(one.path() + "/", "AIR", c.column, &table, &first, &second, &air, &status, false);
        EXPECT_EQ(status, -4);
        EXPECT_EQ(table.nx(), 0);
        EXPECT_EQ(first, -1.0);
        EXPECT_NE(capturedScreen().find(c.message), std::string::npos) << capturedScreen();
    }
    capturedScreen().clear();
    EXPECT_EQ(model.get_const_prop_from_file(one.path() + "/", "AIR", 3, &air, &status, false), 0.0);
    EXPECT_NE(capturedScreen().find("Error: The number of the requested constant property is greater than\n"
                                    "       the total number of constant properties in File\n"),
              std::string::npos);

    // destroy releases every table; a second destroy has nothing left.
    EXPECT_TRUE(model.destroy());
    EXPECT_TRUE(model.propertiesTables.empty());
    EXPECT_TRUE(model.destroy());
}

// The last argument of the get calls turns on reading through the deck. The order checked is the
// execution folder first, by the bare file name, then the cardpack under the name with its
// "props/" folder.
TEST(DeckPropertyTables, FromThePublicCopyInTheExecutionFolderElseFromTheCardpack)
{
    DeckRun deck;
    deck.loadFiles({{"props/AIR.txt", kAir}});
    {
        PropertyModel model(true);
        int mat = -1, status = 0;
        capturedScreen().clear();
        EXPECT_EQ(model.get_const_prop_from_file("props/", "AIR", 1, &mat, &status, true), 287.05);
        EXPECT_EQ(status, 0);
        EXPECT_NE(capturedScreen().find("Reading public thermodynamic property file props/AIR.txt from deck cardpack..."),
                  std::string::npos)
            << capturedScreen();
        EXPECT_NE(usedInputFileRegistry().find("props/AIR.txt"), usedInputFileRegistry().end());
        // Names are looked up as they are written.
        capturedScreen().clear();
        // AIR is already loaded, yet "air" is found neither in memory nor in the cardpack: the
        // status is -1, as for a file that cannot be opened on disk.
        EXPECT_EQ(model.get_const_prop_from_file("props/", "air", 1, &mat, &status, true), 0.0);
        EXPECT_EQ(status, -1);
        EXPECT_NE(capturedScreen().find("Deck file props/air.txt not found"), std::string::npos) << capturedScreen();
    }
    // A copy in the execution folder comes first.
    deck.writeLocal("AIR.txt", "AIR 1 1 2 1.25 0 0 1 5 2 6");
    // A new model is needed: the one above held AIR in memory and would have answered 287.05
    // without looking for the local copy.
    PropertyModel model(true);
    int mat = -1, status = 0;
    capturedScreen().clear();
    EXPECT_EQ(model.get_const_prop_from_file("props/", "AIR", 1, &mat, &status, true), 1.25);
    EXPECT_NE(capturedScreen().find("Reading public thermodynamic property file AIR.txt from deck execution directory..."),
              std::string::npos)
        << capturedScreen();

    // Without the deck switch the deck model reads from disk like any other.
    PropertyModel plain(true);
    capturedScreen().clear();
    // The current directory is where writeLocal put AIR.txt, so the plain disk path yields the
    // same 1.25; the message without "public" tells the two ways apart.
    EXPECT_EQ(plain.get_const_prop_from_file(std::filesystem::current_path().string() + "/", "AIR", 1, &mat,
                                             &status, false),
              1.25);
    EXPECT_NE(capturedScreen().find("Reading thermodynamic property file "), std::string::npos);
}
