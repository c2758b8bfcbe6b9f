/*
 * Checks how readDeckSupplierConfig turns a DeckSupplierConfig document into a TKI_deckConfig,
 * from a file on disk or from an entry of a loaded cardpack. The root's version attribute picks
 * the layout, so most tests build a document with configText, pass it through the fixture's read
 * and compare the filled record and the error text with exact values. The first tests cover the
 * choice of layout and the documents that are turned away, the later ones the rules of single
 * sections and the stored values. The cardpack test depends on shared state: it sets the key
 * variable, loads the cardpack, reads entries by tag and empties the file store at the end.
 */
#include "deckfiles/TKI_deckSupplierConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "TKI_deckFixtures.h"
#include "core/TKI_aesKey.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "test_support.h"

namespace {

// The text carries no newline, and the tests expect it as the last part of the error string, after
// whatever was there before.
const char* const kUnsupported = "Error: version in XML file not supported in this program version.";

std::string configText(const std::string& version, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DeckSupplierConfig version=\"" + version +
           "\">\n" + body + "</DeckSupplierConfig>\n";
}

// GoogleTest builds a new fixture object for each test, so the directory member and the file
// counter start afresh every time.
class SupplierConfig : public testing::Test {
protected:
    // Writes the text and reads it from disk into config.
    bool read(const std::string& text, TKI_deckConfig& config, std::string& errors)
    {
        // The counter gives each call its own name, config0.xml, then config1.xml, so a test that
        // reads many documents never reuses the file of an earlier case.
        const std::string path = dir_.file("config" + std::to_string(files_++) + ".xml");
        testsupport::writeFile(path, text);
        // With false the second argument is a path on disk. With true, as in the cardpack test, it
        // is the tag of an entry in the loaded cardpack. The record and the error string are
        // handed on as they come, so what they held before the call stays visible to the test.
        return readDeckSupplierConfig(false, path, &config, errors);
    }
    testsupport::TempDir dir_;
    int files_ = 0;
};

// One document with an element for every difference between the layouts; what a version reads
// of it shows which reader it reached.
const std::string kEveryLayout =
    "  <info>\n"
    "    <gentype id=\"gui\"/>\n"
    "    <useexegui id=\"E\"/>\n"
    "    <usefortran id=\"F\"/>\n"
    "    <type id=\"deck_exegui\"/>\n"
    "    <uselog id=\"yes\"/>\n"
    "    <opcuaport id=\"16800\"/>\n"
    "    <version id=\"2.4\"/>\n"
    "    <platforms id=\"Win64\"/>\n"
    "    <fileswithfolder>\n      <filewithfolder id=\"tables/a.tab\"/>\n    </fileswithfolder>\n"
    "  </info>\n"
    "  <data>\n"
    "    <var id=\"c[01].x[02]\" type=\"REAL\" category=\"EXPERIMENT_VAR\" inputUnits=\"K\" inputCandidates=\"\""
    " inputValue=\"1.5\" deckin=\"public\" deckout=\"Private\" control=\"true\" controlValues=\"1*2\" pos=\"3\""
    " idFmi=\"5\"/>\n"
    "  </data>\n"
    "  <mapping>\n    <vmap var=\"c\" cvar=\"FIXIN\" cpos=\"1\" isinteger=\"FALSE\"/>\n  </mapping>\n"
    "  <simulation_settings version=\"1.0\">\n    <setting id=\"S\" value=\"1\"/>\n  </simulation_settings>\n"
    "  <mpi>\n    <outputs>\n      <var id=\"m\"/>\n    </outputs>\n  </mpi>\n"
    "  <specific_opcua>\n    <opcuaport id=\"17000\"/>\n  </specific_opcua>\n"
    "  <specific_saeas4191>\n    <mapping>\n      <vmap var=\"s\" cvar=\"VARIN\" cpos=\"3\" isinteger=\"true\"/>\n"
    "    </mapping>\n  </specific_saeas4191>\n"
    "  <specific_deck_exegui>\n    <showcalcsuffix id=\"yes\"/>\n  </specific_deck_exegui>\n"
    "  <specific_webapplication>\n"
    "    <gen_table id=\"no\"/>\n"
    "    <inputs>\n      <input id=\"i\" value=\"1\" type=\"slider\" enabled=\"TRUE\"/>\n    </inputs>\n"
    "    <plots>\n      <plot id=\"p\" type=\"bar\" dataset=\"d\" title=\"t\" filterAxisX=\"x\" filterAxisY=\"y\""
    " stackedAxisX=\"TRUE\" stackedAxisY=\"false\" filterAxisYLines=\"l\" enabled=\"FALSE\"/>\n    </plots>\n"
    "  </specific_webapplication>\n"
    "  <specific_fmi>\n    <enableInputDerivatives id=\"yes\"/>\n  </specific_fmi>\n";

// The same body goes through each of the fourteen versions, so a difference between two rows comes
// from the layout alone. An element that a layout does not know must be passed over without an
// error.
TEST_F(SupplierConfig, EveryVersionReachesTheReaderOfItsLayout)
{
    // One row holds what a version should make of the shared document. An empty text, a zero or
    // false mostly means that the layout does not read the element, even though the document
    // contains it.
    struct Case {
        const char* version;
        // Version 1.0 derives "yes" from the gentype element with id "gui", while 2.0 takes the
        // "E" of the useexegui element. From 3.0 on neither sets the field, and the type element
        // is read instead.
        const char* useexegui;
        const char* usefortran;
        const char* type;
        const char* uselog;
        // The document holds two ports. Versions 2.0 to 5.1 take 16800 from the info section, and
        // from 5.2 on the 17000 of specific_opcua is the result.
        const char* opcuaport;
        std::size_t filesWithFolder;
        // The attribute is 5 in the document, so 0 in the rows before 3.1 shows that it was not
        // read.
        int idFmi;
        const char* name;
        const char* mapped;  // the key of as4191Mapping
        std::size_t settings;
        // Only 5.1 finds the output, because the document names the section "mpi". The 5.2 cases
        // further down use "specific_mpi", so for the later layouts the old name is just an
        // unknown element.
        std::size_t mpiOutputs;
        const char* showcalcsuffix;
        const char* inputType;  // "" when the web application is not read
        // Before 5.5 a plot is reported as "line" although the document says "bar", so the value
        // is the layout's default and not the attribute.
        const char* plotType;
        bool stackedX;
        const char* dataset;
        // Versions 5.2 to 5.5 give "yes" although the document says "no". From 5.6 on the element
        // itself is read.
        const char* genTable;
        const char* inputDerivatives;
    };
    // From 5.2 on the name of a variable is normalised: the first index loses its leading zero,
    // [01] becoming [1], while the [02] after the dot keeps it. Earlier layouts keep the id as
    // written.
    const char* raw = "c[01].x[02]";
    const char* canonical = "c[1].x[02]";
    const Case cases[] = {
        {"1.0", "yes", "F", "", "", "", 0, 0, raw, "c", 0, 0, "", "", "", false, "", "", ""},
        {"2.0", "E", "F", "", "yes", "16800", 0, 0, raw, "c", 0, 0, "", "", "", false, "", "", ""},
        {"3.0", "", "", "deck_exegui", "yes", "16800", 0, 0, raw, "c", 0, 0, "", "", "", false, "", "", ""},
        {"3.1", "", "", "deck_exegui", "yes", "16800", 1, 5, raw, "c", 0, 0, "", "", "", false, "", "", ""},
        {"3.2", "", "", "deck_exegui", "yes", "16800", 1, 5, raw, "c", 0, 0, "", "", "", false, "", "", ""},
        {"4.0", "", "", "deck_exegui", "yes", "16800", 1, 5, raw, "c", 1, 0, "", "", "", false, "", "", ""},
        {"5.0", "", "", "deck_exegui", "yes", "16800", 1, 5, raw, "c", 1, 0, "", "", "", false, "", "", ""},
        {"5.1", "", "", "deck_exegui", "yes", "16800", 1, 5, raw, "c", 1, 1, "", "", "", false, "", "", ""},
        {"5.2", "", "", "deck_exegui", "yes", "17000", 1, 5, canonical, "s", 1, 0, "", "input", "line", false, "",
         "yes", "no"},
        {"5.3", "", "", "deck_exegui", "yes", "17000", 1, 5, canonical, "s", 1, 0, "yes", "input", "line", false, "",
         "yes", "no"},
        {"5.4", "", "", "deck_exegui", "yes", "17000", 1, 5, canonical, "s", 1, 0, "yes", "slider", "line", false, "",
         "yes", "no"},
        {"5.5", "", "", "deck_exegui", "yes", "17000", 1, 5, canonical, "s", 1, 0, "yes", "slider", "bar", true, "",
         "yes", "no"},
        {"5.6", "", "", "deck_exegui", "yes", "17000", 1, 5, canonical, "s", 1, 0, "yes", "slider", "bar", true, "",
         "no", "no"},
        {"5.7", "", "", "deck_exegui", "yes", "17000", 1, 5, canonical, "s", 1, 0, "yes", "slider", "bar", true, "d",
         "no", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TKI_deckConfig config;
        std::string errors;
        ASSERT_TRUE(read(configText(c.version, kEveryLayout), config, errors)) << errors;
        EXPECT_EQ(errors, "");
        // The document has no swmode element, so this is the value that a record ends up with when
        // none is given.
        EXPECT_EQ(config.swmode, "default_bad_value");
        EXPECT_EQ(config.version, "2.4");
        EXPECT_EQ(config.useexegui, c.useexegui);
        EXPECT_EQ(config.usefortran, c.usefortran);
        EXPECT_EQ(config.type, c.type);
        EXPECT_EQ(config.uselog, c.uselog);
        EXPECT_EQ(config.opcuaport, c.opcuaport);
        EXPECT_EQ(config.fileswithfolder.size(), c.filesWithFolder);
        // The size is asserted first because begin() is dereferenced on the next line, which would
        // be undefined for an empty map.
        ASSERT_EQ(config.vars.size(), 1u);
        const TKI_deckVar& v = config.vars.begin()->second;
        // The map key and both name fields must agree. If only one of them were normalised, a
        // lookup by the variable's own name would miss its entry.
        EXPECT_EQ(config.vars.begin()->first, c.name);
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.nameCopy, c.name);
        EXPECT_EQ(v.idFmi, c.idFmi);
        ASSERT_EQ(config.as4191Mapping.size(), 1u);
        // The key tells which mapping was used: "c" comes from the mapping section directly below
        // the root, "s" from the one inside specific_saeas4191, which replaces it from 5.2 on.
        EXPECT_EQ(config.as4191Mapping.begin()->first, c.mapped);
        // Positions count from 1 in the XML and from 0 in the record. The entry "s" has cpos 3 and
        // is stored as 2, the entry "c" has cpos 1 and is stored as 0.
        EXPECT_EQ(config.as4191Mapping.begin()->second.cpos, std::string(c.mapped) == "s" ? 2 : 0);
        EXPECT_EQ(config.as4191Mapping.begin()->second.isinteger, std::string(c.mapped) == "s");
        EXPECT_EQ(config.simulationSettings.size(), c.settings);
        EXPECT_EQ(config.mpiOutputs.size(), c.mpiOutputs);
        EXPECT_EQ(config.showcalcsuffix, c.showcalcsuffix);
        EXPECT_EQ(config.webappInputs.empty() ? "" : config.webappInputs[0].type, c.inputType);
        EXPECT_EQ(config.webappPlots.empty() ? "" : config.webappPlots[0].type, c.plotType);
        // Layouts before 5.2 yield no plot, so element 0 may only be touched behind this check.
        // For those rows the stackedX and dataset columns are not compared.
        if (!config.webappPlots.empty()) {
            EXPECT_EQ(config.webappPlots[0].stackedAxisX, c.stackedX);
            EXPECT_EQ(config.webappPlots[0].dataset, c.dataset);
            EXPECT_FALSE(config.webappPlots[0].enabled);
        }
        EXPECT_EQ(config.genTable, c.genTable);
        EXPECT_EQ(config.enableInputDerivatives, c.inputDerivatives);
    }
}

TEST_F(SupplierConfig, VersionsNoReaderKnowsAreRefused)
{
    // The version is matched as a whole text. Neither a surrounding space, a third number nor a
    // bare major number is accepted as a near match, and a version above the newest layout does
    // not fall back to it.
    for (const char* version : {"5.8", "5.2.0", " 5.2", "5.2 ", "", "6.0", "0.9", "5"}) {
        // The quotes make a leading or trailing space, and the empty version, visible in a failure
        // report.
        SCOPED_TRACE(std::string("'") + version + "'");
        TKI_deckConfig config;
        // The string starts filled so that the comparison below proves that the refusal appends
        // its message and does not overwrite earlier ones.
        std::string errors = "kept|";
        EXPECT_FALSE(read(configText(version, "  <info>\n    <type id=\"deck_opcua\"/>\n  </info>\n"), config, errors));
        EXPECT_EQ(errors, std::string("kept|") + kUnsupported);
        // The body does contain a type element, so an empty field shows that the version is
        // checked before any section is stored.
        EXPECT_EQ(config.type, "");
    }
    TKI_deckConfig config;
    std::string errors;
    EXPECT_FALSE(read("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DeckSupplierConfig/>\n", config,
                      errors));
    // A missing version leaves two messages: first the one for the absent attribute, ended by a
    // newline, then the same refusal that an unknown version gets.
    EXPECT_EQ(errors, std::string(" Attribute \"version\" not found. (line 2)\n") + kUnsupported);
}

TEST_F(SupplierConfig, DocumentsThatCannotBeReadLeaveTheirMark)
{
    TKI_deckConfig config;
    std::string errors;
    // An empty name and a null record are turned down silently. The call returns false, adds no
    // message and does not mark the deck as unknown.
    EXPECT_FALSE(readDeckSupplierConfig(false, "", &config, errors));
    EXPECT_FALSE(readDeckSupplierConfig(false, dir_.file("x.xml"), nullptr, errors));
    EXPECT_EQ(errors, "");
    EXPECT_EQ(config.type, "");

    // Not XML, or another root read from disk: the XML layer's message and an unknown deck kind.
    EXPECT_FALSE(read("not xml at all", config, errors));
    EXPECT_NE(errors, "");
    EXPECT_EQ(config.type, "deck_unknown");
    // Both are emptied so that the next read has to set the mark and its own message itself.
    config.type.clear();
    errors.clear();
    EXPECT_FALSE(read("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DeckSupplierInput version=\"5.7\"/>\n",
                      config, errors));
    EXPECT_EQ(errors, "XML file type is 'DeckSupplierInput' and should be 'DeckSupplierConfig'\n");
    EXPECT_EQ(config.type, "deck_unknown");
    errors.clear();
    EXPECT_FALSE(readDeckSupplierConfig(false, dir_.file("absent.xml"), &config, errors));
    EXPECT_EQ(errors, "Unable to load '" + dir_.file("absent.xml") + "': the file does not exist");
}

TEST_F(SupplierConfig, ReadsTheConfigurationOfTheLoadedCardpack)
{
    // The file key reaches the reader through this environment variable, whereas the key of the
    // container is passed to loadCardpack as an argument.
    TestEnvironmentGuard key({kAesKeyVariable});
    key.set(kAesKeyVariable, deckfixtures::fileKey());
    // The filling is made of newlines, which XML allows after the root element, so the padded text
    // still parses.
    const std::string configuration = deckfixtures::padToBlocks(
        configText("5.7", "  <info>\n    <type id=\"deck_opcua\"/>\n    <version id=\"1\"/>\n"
                          "    <platforms id=\"linux\"/>\n  </info>\n"),
        '\n');
    const std::string otherRoot = deckfixtures::padToBlocks(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<DeckSupplierInput version=\"1.0\"/>\n", '\n');
    // The tag is never closed, so this text cannot be parsed whatever filling follows it.
    const std::string broken = deckfixtures::padToBlocks("<?xml version=\"1.0\"?>\n<DeckSupplierConfig", ' ');
    std::string errors;
    // The second field of an entry is the tag by which the reads below ask for it. The three
    // entries stand for the three outcomes: a valid configuration, well-formed XML with another
    // root, and XML that does not parse.
    ASSERT_TRUE(loadCardpack(
        true,
        deckfixtures::containerText(deckfixtures::cardpackText(
            {{"false", "tmp_deck_configuration", "c.xml", deckfixtures::encryptedFileText(configuration) + "\n"},
             {"false", "input", "i.xml", deckfixtures::encryptedFileText(otherRoot) + "\n"},
             {"false", "broken", "b.xml", deckfixtures::encryptedFileText(broken) + "\n"}})),
        deckfixtures::containerKey(), "", errors))
        << errors;

    TKI_deckConfig config;
    ASSERT_TRUE(readDeckSupplierConfig(true, "tmp_deck_configuration", &config, errors)) << errors;
    EXPECT_EQ(config.type, "deck_opcua");
    EXPECT_EQ(config.platforms, std::vector<std::string>{"linux"});

    TKI_deckConfig other;
    EXPECT_FALSE(readDeckSupplierConfig(true, "input", &other, errors));
    // A foreign root gets a different message here than from disk, where both root names are given
    // and the type becomes "deck_unknown".
    EXPECT_EQ(errors, "Error: tag not found");
    EXPECT_EQ(other.type, "");  // parsed, so not an unknown deck
    errors.clear();
    EXPECT_FALSE(readDeckSupplierConfig(true, "broken", &other, errors));
    EXPECT_EQ(other.type, "deck_unknown");
    other.type.clear();
    errors.clear();
    // Tags are compared with case, so the capital T is enough to miss the entry. A tag that is not
    // found leaves the type alone, unlike an entry that fails to parse.
    EXPECT_FALSE(readDeckSupplierConfig(true, "Tmp_deck_configuration", &other, errors));
    EXPECT_EQ(errors, "Deck file Tmp_deck_configuration not found");
    EXPECT_EQ(other.type, "");
    // The store is reached through a static call and not through the fixture, so its contents
    // would outlive this test if they were not removed here.
    TKI_deckFileStore::clear();
}

TEST_F(SupplierConfig, SectionRulesAndTheirFailures)
{
    // Only the case of a setting without value adds this block, which gives the reader a valid
    // section to go on with after the faulty setting.
    const std::string info = "  <info>\n    <version id=\"1\"/>\n    <platforms id=\"x\"/>\n  </info>\n";
    // Builds a variable with the attributes that 3.0 needs but without idFmi, so the same element
    // is complete for 3.0 and incomplete for 3.1.
    const auto var = [](const std::string& id, const std::string& extra) {
        return "    <var id=\"" + id + "\" type=\"REAL\" category=\"C\" inputUnits=\"\" inputCandidates=\"\" inputValue=\"0\""
                                       " deckin=\"NO\" deckout=\"NO\" control=\"FALSE\" controlValues=\"\" pos=\"\"" +
               extra + "/>\n";
    };
    const auto webapp = [](const std::string& inner) {
        return "  <specific_webapplication>\n" + inner + "  </specific_webapplication>\n";
    };
    // These are the attributes shared by the plot cases. Type, scale, dataset and script are left
    // to each case, because what else is required depends on the plot type and the version.
    const std::string plot = "id=\"p\" title=\"t\" filterAxisX=\"x\" filterAxisY=\"y\" enabled=\"TRUE\"";
    // Result and errors are separate columns because a message does not imply failure: a setting
    // without a value is reported, yet the read still returns true.
    struct Case {
        const char* label;
        std::string version;
        std::string body;
        bool result;
        std::string errors;
    };
    // Several rows sit on both sides of a version step: an input needs its type from 5.4 on, an
    // svg plot its script in 5.7 but not in 5.6. The cpos 4294967297 is 2 to the power 32 plus 1
    // and would wrap to 1 in 32 bits, so it has to be refused and not cut down.
    const Case cases[] = {
        {"5.3 input without type", "5.3", webapp("    <inputs>\n      <input id=\"i\" value=\"v\" enabled=\"true\"/>\n"
                                                 "    </inputs>\n"),
         true, ""},
        {"5.4 input without type", "5.4", webapp("    <inputs>\n      <input id=\"i\" value=\"v\" enabled=\"true\"/>\n"
                                                 "    </inputs>\n"),
         false, " Attribute \"type\" not found. (line 5)\n"},
        {"5.6 svg plot without script", "5.6",
         webapp("    <plots>\n      <plot type=\"svg\" typeScaleAxisY=\"log\" " + plot + "/>\n    </plots>\n"), true, ""},
        {"5.7 svg plot without script", "5.7",
         webapp("    <plots>\n      <plot type=\"svg\" dataset=\"d\" svgFilepath=\"f\" " + plot + "/>\n    </plots>\n"),
         false, " Attribute \"svgScriptFilepath\" not found. (line 5)\n"},
        {"5.5 line plot without scale", "5.5", webapp("    <plots>\n      <plot type=\"line\" " + plot + "/>\n    </plots>\n"),
         false, " Attribute \"typeScaleAxisY\" not found. (line 5)\n"},
        {"5.7 scatter3d without traces", "5.7",
         webapp("    <plots>\n      <plot type=\"scatter3d\" dataset=\"d\" trace1=\"a\" " + plot + "/>\n    </plots>\n"),
         false, " Attribute \"trace2\" not found. (line 5)\n"},
        {"wrong child of plots", "5.7", webapp("    <plots>\n      <input/>\n    </plots>\n"), false,
         "Tag \"input\" is not correct.\n"},
        {"wrong child of inputs", "5.2", webapp("    <inputs>\n      <plot/>\n    </inputs>\n"), false,
         "Tag \"plot\" is not correct.\n"},
        {"wrong child of the MPI section", "5.2", "  <specific_mpi>\n    <vars/>\n  </specific_mpi>\n", false,
         "Tag \"vars\" is not correct.\n"},
        {"wrong child of MPI parameters", "5.1",
         "  <mpi>\n    <parameters>\n      <var id=\"x\"/>\n    </parameters>\n  </mpi>\n", false,
         "Tag \"var\" is not correct.\n"},
        {"wrong child of an MPI parameter", "5.2",
         "  <specific_mpi>\n    <parameters>\n      <parameter id=\"p\" mode=\"m\" submode=\"s\">\n"
         "        <value id=\"x\"/>\n      </parameter>\n    </parameters>\n  </specific_mpi>\n",
         false, "Tag \"value\" is not correct.\n"},
        {"MPI inputs without enabled", "5.1", "  <mpi>\n    <inputs/>\n  </mpi>\n", false,
         " Attribute \"enabled\" not found. (line 4)\n"},
        {"wrong child of OPC DA vars", "5.2", "  <specific_opcda>\n    <vars>\n      <variable/>\n    </vars>\n"
                                              "  </specific_opcda>\n",
         false, "Tag \"variable\" is not correct.\n"},
        {"simulation settings 1.1", "4.0", "  <simulation_settings version=\"1.1\"/>\n", false,
         "Error: simulation_settings tag version is not valid.\n"},
        {"setting without value", "5.0",
         "  <simulation_settings version=\"1.0\">\n    <setting id=\"a\"/>\n  </simulation_settings>\n" + info, true,
         " Attribute \"value\" not found. (line 4)\n"},
        {"3.2 simulation settings are skipped", "3.2", "  <simulation_settings version=\"1.1\"/>\n", true, ""},
        {"3.0 var without idFmi", "3.0", "  <data>\n" + var("v", "") + "  </data>\n", true, ""},
        {"control not boolean", "5.0",
         "  <data>\n    <var id=\"v\" type=\"\" category=\"\" inputUnits=\"\" inputCandidates=\"\" inputValue=\"\""
         " deckin=\"\" deckout=\"\" control=\"yes\" controlValues=\"\" pos=\"\"/>\n  </data>\n",
         false, "Attribute \"control\" of type BOOLEAN contains a wrong value yes (line 4)"},
        {"var without idFmi from 3.1 on", "3.1", "  <data>\n" + var("v", "") + "  </data>\n", false,
         " Attribute \"idFmi\" not found. (line 4)\n"},
        {"cpos not an integer", "2.0",
         "  <mapping>\n    <vmap var=\"v\" cvar=\"c\" cpos=\"1.5\" isinteger=\"TRUE\"/>\n  </mapping>\n", false,
         "Attribute \"cpos\" of type INTEGER contains a wrong value 1.5 (line 4)"},
        {"cpos outside the integers", "2.0",
         "  <mapping>\n    <vmap var=\"v\" cvar=\"c\" cpos=\"4294967297\" isinteger=\"TRUE\"/>\n  </mapping>\n",
         false, "Attribute \"cpos\" of type INTEGER contains a wrong value 4294967297 (line 4)"},
        {"info without version", "5.7", "  <info>\n    <version/>\n  </info>\n", false,
         " Attribute \"id\" not found. (line 4)\n"},
        {"folder without id", "1.0", "  <info>\n    <folders>\n      <folder/>\n    </folders>\n  </info>\n", false,
         " Attribute \"id\" not found. (line 5)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TKI_deckConfig config;
        std::string errors;
        EXPECT_EQ(read(configText(c.version, c.body), config, errors), c.result);
        // The whole text is compared, line ends included. Messages for a missing attribute or a
        // wrong tag end with a newline, those for a wrong BOOLEAN or INTEGER value do not.
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(SupplierConfig, ValuesAreStoredAsTheLayoutSays)
{
    // The body mixes regular values with repeated ids, empty elements, odd spelling and malformed
    // numbers. None of these may fail the read, and each has its own expectation below.
    const std::string body =
        "  <info>\n"
        "    <swmode id=\"release\"/>\n"
        "    <version id=\"3\"/>\n"
        "    <platforms id=\"Win64, LINUX,,  Mac Os ,\"/>\n"
        "    <password id=\"s3cret\"/>\n"
        "    <help/>\n"
        "    <folders>\n      <folder id=\"f1\"/>\n      <other id=\"skipped\"/>\n      <folder id=\"f2\"/>\n"
        "    </folders>\n"
        "  </info>\n"
        "  <data>\n"
        "    <var id=\"a\" type=\"REAL\" category=\"EXPERIMENT_VAR\" inputUnits=\"K\" inputCandidates=\"FALSE*TRUE\""
        " inputValue=\"1\" deckin=\"public\" deckout=\"hidden\" control=\"True\" controlValues=\"0*1\" pos=\"7\""
        " idFmi=\"-3\"/>\n"
        "    <var id=\"b\" type=\"INTEGER\" category=\"CONSTANT\" inputUnits=\"\" inputCandidates=\"\" inputValue=\"2\""
        " deckin=\"No\" deckout=\"PRIVATE\" control=\"false\" controlValues=\"\" pos=\"\" idFmi=\"12a\"/>\n"
        "    <var id=\"a\" type=\"STRING\" category=\"EXPLICIT\" inputUnits=\"\" inputCandidates=\"\" inputValue=\"9\""
        " deckin=\"NO\" deckout=\"NO\" control=\"false\" controlValues=\"\" pos=\"\" idFmi=\"4\"/>\n"
        "  </data>\n"
        "  <specific_webapplication>\n    <gen_table/>\n    <auth_user id=\"admin\"/>\n"
        "    <auth_password id=\"pw\"/>\n  </specific_webapplication>\n"
        "  <specific_opcda>\n    <name id=\"OPC deck\"/>\n    <cint id=\"0.1\"/>\n    <vars>\n"
        "      <var id=\"v1\" idOpc=\"o1\" access=\"rw\" type=\"R\" euLow=\"0\" euHigh=\"1\"/>\n"
        "      <var id=\"v1\" idOpc=\"o2\" access=\"r\" type=\"R\" euLow=\"0\" euHigh=\"1\"/>\n"
        "    </vars>\n  </specific_opcda>\n"
        "  <specific_mpi>\n"
        "    <inputs enabled=\"true\">\n      <var id=\"x\" value=\"1\"/>\n    </inputs>\n"
        "    <parameters>\n      <parameter id=\"p\" mode=\"INTERVAL\" submode=\"s\">\n"
        "        <feature id=\"f\" value=\"2\"/>\n      </parameter>\n    </parameters>\n"
        "  </specific_mpi>\n"
        "  <simulation_settings version=\"1.0\">\n    <setting id=\"k\" value=\"1\"/>\n"
        "    <setting id=\"k\" value=\"2\"/>\n  </simulation_settings>\n";
    TKI_deckConfig config;
    std::string errors;
    ASSERT_TRUE(read(configText("5.6", body), config, errors)) << errors;
    EXPECT_EQ(config.swmode, "release");
    // The list is split at commas, trimmed and put in lower case, and empty parts are dropped.
    // "Win64, LINUX,,  Mac Os ," therefore gives three names, and the space inside "mac os" stays.
    EXPECT_EQ(config.platforms, (std::vector<std::string>{"win64", "linux", "mac os"}));
    EXPECT_EQ(config.password, "s3cret");
    EXPECT_EQ(config.help, "");
    // The foreign child between the two folders is skipped without an error, whereas a wrong child
    // of plots or inputs makes the read fail.
    EXPECT_EQ(config.folders, (std::vector<std::string>{"f1", "f2"}));

    // Three var elements give two entries because the id "a" occurs twice.
    ASSERT_EQ(config.vars.size(), 2u);
    const TKI_deckVar& a = config.vars.at("a");  // the first "a" stays
    EXPECT_EQ(a.type, "REAL");
    EXPECT_EQ(a.category, "EXPERIMENT_VAR");
    EXPECT_EQ(a.inputUnits, "K");
    EXPECT_EQ(a.inputCandidates, "FALSE*TRUE");
    EXPECT_EQ(a.inputValue, "1");
    // The current value starts out equal to the input value.
    EXPECT_EQ(a.value, "1");
    // Visibility words are recognised whatever their case and stored in capitals together with a
    // code: PUBLIC is 1, PRIVATE 2 and NO 3.
    EXPECT_EQ(a.deckIn, "PUBLIC");
    EXPECT_EQ(a.deckInCode, 1);
    EXPECT_EQ(a.deckOut, "hidden");  // not a visibility word: kept as written, code untouched
    EXPECT_EQ(a.deckOutCode, 0);
    EXPECT_TRUE(a.control);
    EXPECT_EQ(a.controlValues, "0*1");
    EXPECT_EQ(a.pos, "7");
    EXPECT_EQ(a.idFmi, 0);  // negative
    EXPECT_FALSE(a.hasBoundEquation);
    EXPECT_FALSE(a.reservedFlag);
    const TKI_deckVar& b = config.vars.at("b");
    // The text "12a" is not read up to its first letter as 12. The number counts as invalid and
    // becomes 0 without an error.
    EXPECT_EQ(b.idFmi, 0);  // not a number
    EXPECT_EQ(b.deckIn, "NO");
    EXPECT_EQ(b.deckInCode, 3);
    EXPECT_EQ(b.deckOutCode, 2);

    EXPECT_EQ(config.genTable, "");  // an element without "id" empties its field
    EXPECT_EQ(config.authUser, "admin");
    EXPECT_EQ(config.authPassword, "pw");
    EXPECT_EQ(config.opcda.name, "OPC deck");
    EXPECT_EQ(config.opcda.cint, "0.1");
    // Both OPC DA variables are called "v1", and as with the deck variables the first one, with
    // "o1", is kept.
    ASSERT_EQ(config.opcda.vars.size(), 1u);
    EXPECT_EQ(config.opcda.vars.at("v1").idOpc, "o1");
    // The attribute says "true" but the field holds the word "yes", so code that tests the field
    // must compare with that word.
    EXPECT_EQ(config.mpiInputsEnabled, "yes");
    ASSERT_EQ(config.mpiInputs.size(), 1u);
    EXPECT_EQ(config.mpiInputs[0].second, "1");
    ASSERT_EQ(config.mpiParameters.size(), 1u);
    EXPECT_EQ(config.mpiParameters[0].mode, "INTERVAL");
    ASSERT_EQ(config.mpiParameters[0].features.size(), 1u);
    EXPECT_EQ(config.mpiParameters[0].features[0].first, "f");
    EXPECT_EQ(config.simulationSettings.at("k"), "2");  // the last value of a name

    // A second load adds to the record: texts and platforms replaced, lists grow, first
    // entries stay.
    ASSERT_TRUE(read(configText("5.6", "  <info>\n    <version id=\"4\"/>\n    <platforms id=\"arm\"/>\n"
                                       "    <folders>\n      <folder id=\"f3\"/>\n    </folders>\n  </info>\n"
                                       "  <data>\n" +
                                           std::string("    <var id=\"b\" type=\"X\" category=\"\" inputUnits=\"\""
                                                       " inputCandidates=\"\" inputValue=\"\" deckin=\"\" deckout=\"\""
                                                       " control=\"false\" controlValues=\"\" pos=\"\" idFmi=\"1\"/>\n") +
                                           "  </data>\n"),
                     config, errors));
    EXPECT_EQ(config.version, "4");
    EXPECT_EQ(config.platforms, std::vector<std::string>{"arm"});
    // The two folders of the first load are still there and "f3" is added to them. A caller that
    // wants only the new document's folders has to start with a fresh record.
    EXPECT_EQ(config.folders.size(), 3u);
    EXPECT_EQ(config.vars.at("b").type, "INTEGER");
    // The second document has no password element, and a missing element leaves its field as it
    // was. This differs from an element without an id, which empties it.
    EXPECT_EQ(config.password, "s3cret");
}

// The words are compared with case, so "GUI" counts as unknown. An unknown word or a missing id is
// no error and changes neither field.
TEST_F(SupplierConfig, GentypeChoosesTheExecutablesOnlyForItsExactWords)
{
    const struct {
        const char* element;
        const char* gui;
        const char* nogui;
    } cases[] = {{"<gentype id=\"gui\"/>", "yes", "no"},
                 {"<gentype id=\"nogui\"/>", "no", "yes"},
                 {"<gentype id=\"GUI\"/>", "before", "before"},
                 {"<gentype/>", "before", "before"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        TKI_deckConfig config;
        // The marker is a word that the reader does not produce in these cases, so a field left
        // alone can be told from one set to "no" or emptied.
        config.useexegui = config.useexenogui = "before";
        std::string errors;
        // Version 1.0 is used because its layout takes the choice from gentype. In 2.0 the
        // useexegui element decides.
        ASSERT_TRUE(read(configText("1.0", std::string("  <info>\n    ") + c.element + "\n  </info>\n"), config, errors));
        EXPECT_EQ(config.useexegui, c.gui);
        EXPECT_EQ(config.useexenogui, c.nogui);
    }
}

}  // namespace
