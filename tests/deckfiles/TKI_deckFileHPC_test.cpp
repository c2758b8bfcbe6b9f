/*
 * Tests reading the reader definition, an XML document with the root HPC. loadConfiguration parses
 * the document into the reader's own members and, on success, carries the result over into the
 * caller's record, with outputs sorted and made unique on the way. The tests compare both sides of
 * that step, and then check that a refused document gives the wrapped reason and leaves the record
 * as it was.
 */
#include "deckfiles/TKI_deckFileHPC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

std::string hpcFile(const std::string& body, const std::string& root = "HPC", const std::string& version = "2.0.0")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<" + root + " version=\"" + version +
           "\" id=\"reader-1\" description=\"engine reader\">\n" + body + "</" + root + ">\n";
}

// The reason is appended as it stands, including the line feed that ends the parser's messages.
std::string wrapped(const std::string& path, const std::string& reason)
{
    return "Error reading SYSTEM_DECKREADER file (name:" + path + "). Reason: " + reason;
}

TEST(DeckReaderDefinition, LoadsOutputsInIdOrderWithInputsAndParameters)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("reader.xml");
    // Covers several things at once: a repeated output id, outputs without title or frequency, two
    // inputs blocks, an empty parameters block before a filled one, and version 2.0.7. That
    // version loads while 2.1.0 is refused below, so the last number may differ from 2.0.0.
    testsupport::writeFile(path, hpcFile("  <outputs mode=\"vars\">\n"
                                         "    <variable id=\"y\"/>\n    <variable id=\"x\"/>\n    <variable id=\"y\"/>\n"
                                         "  </outputs>\n"
                                         "  <inputs>\n    <variable id=\"ALT\" value=\"0\"/>\n  </inputs>\n"
                                         "  <parameters/>\n"
                                         "  <parameters>\n"
                                         "    <parameter id=\"MN\" mode=\"RANDOM\" submode=\"UNIFORM\">\n"
                                         "      <feature id=\"seed\" value=\"3\"/>\n"
                                         "    </parameter>\n"
                                         "  </parameters>\n"
                                         "  <inputs>\n    <variable id=\"DTAMB\" value=\"15\"/>\n  </inputs>\n",
                                         "HPC", "2.0.7"));
    TKI_deckFileHPC reader;
    TKI_deckConfigHPC config;
    // An entry already in the record, to show that a load appends inputs rather than replacing
    // them.
    config.inputs = {{"held", "before"}};
    std::string errors;
    ASSERT_TRUE(reader.loadConfiguration(path, errors, config)) << errors;
    EXPECT_EQ(config.id, "reader-1");
    EXPECT_EQ(config.description, "engine reader");
    // The file lists y, x, y; the record gets x, y, sorted by id with the repeat dropped.
    ASSERT_EQ(config.outputs.items.size(), 2u);
    EXPECT_EQ(config.outputs.items[0].id, "x");
    EXPECT_EQ(config.outputs.items[1].id, "y");
    EXPECT_EQ(config.outputs.title, "");
    EXPECT_EQ(config.outputs.mode, 0);
    // One entry held before plus one from each of the two inputs blocks, in file order.
    ASSERT_EQ(config.inputs.size(), 3u);
    EXPECT_EQ(config.inputs[1].id, "ALT");
    EXPECT_EQ(config.inputs[2].id + "=" + config.inputs[2].value, "DTAMB=15");
    ASSERT_EQ(config.parameters.size(), 1u);
    EXPECT_EQ(config.parameters[0].mode, "RANDOM");
    ASSERT_EQ(config.parameters[0].features.size(), 1u);
    EXPECT_EQ(config.parameters[0].features[0].value, "3");
    EXPECT_EQ(reader.version, "2.0.7");
    // The reader itself keeps the outputs as listed, repeats included; only the record gets the
    // reduced list.
    EXPECT_EQ(reader.outputs.items.size(), 3u);
}

TEST(DeckReaderDefinition, RefusesOtherFilesAndElements)
{
    struct Case {
        const char* label;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"customer input root", hpcFile("", "DeckCustomerInput", "1.2.0"),
         "XML file type is 'DeckCustomerInput' and should be 'HPC'\n"},
        {"version 2.1.0", hpcFile("", "HPC", "2.1.0"), "XML file version is '2.1.0' and should be '2.0.0'\n"},
        {"version 1.0.0", hpcFile("", "HPC", "1.0.0"), "XML file version is '1.0.0' and should be '2.0.0'\n"},
        {"case element", hpcFile("  <CaseCustom id=\"c\"/>\n"), "Tag \"CaseCustom\" is not correct.\n"},
        {"parameter in inputs", hpcFile("  <inputs>\n    <parameter id=\"p\"/>\n  </inputs>\n"),
         "Tag \"inputs\" is not correct.\n"},
        {"variable in parameters", hpcFile("  <parameters>\n    <variable id=\"p\"/>\n  </parameters>\n"),
         "Tag \"parameters\" is not correct.\n"},
        {"stray output", hpcFile("  <outputs>\n    <output id=\"p\"/>\n  </outputs>\n"),
         "Tag \"output\" is not correct.\n"},
        {"input without value", hpcFile("  <inputs>\n    <variable id=\"p\"/>\n  </inputs>\n"),
         " Attribute \"value\" not found. (line 4)\n"},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new path for each case keeps the documents apart within the one temporary folder.
        const std::string path = dir.file("r" + std::to_string(n++) + ".xml");
        testsupport::writeFile(path, c.text);
        TKI_deckFileHPC reader;
        TKI_deckConfigHPC config;
        // A marker that must survive, since the record may be filled only after the whole document
        // has been accepted.
        config.id = "untouched";
        std::string errors;
        EXPECT_FALSE(reader.loadConfiguration(path, errors, config));
        EXPECT_EQ(errors, wrapped(path, c.reason));
        EXPECT_EQ(config.id, "untouched");
        EXPECT_FALSE(reader.loadConfiguration(path, errors, config)) << "the second read must fail too";
    }
}

}  // namespace
