/*
 * Checks where a model looks for its input files and how it names its experiment folder. A deck
 * takes a public file by its bare name from the execution folder and otherwise decrypts it from
 * the cardpack store; a model that is no deck reads from its destination folder on disk. The
 * used-input registry and the deck file store are shared by the whole process, so the fixture
 * empties and refills the store around each of its tests. Reading appends to the caller's text,
 * which is why the tests start from "x".
 */
#include <gtest/gtest.h>

#include <string>

#include "../core/TKI_environmentGuard.h"
#include "../deckfiles/TKI_deckFixtures.h"
#include "core/TKI_manager.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "kernel/INTEG_simula.h"
#include "screen_capture.h"
#include "simula_fixture.h"
#include "test_support.h"
#include "xml/TKI_settings.h"

using testsupport::TestSimula;

namespace {

using testsupport::CurrentFolder;

// A model that is its own function library, whose settings are loaded from nothing and whose
// destination folder is `destination`.
class FileModel : public TestSimula {
public:
    FileModel(bool deckModel, const std::string& destination)
    {
        setMainModelPtr(this);
        deck = deckModel;
        TKI_settings* settings = manager()->settings();
        // Marks the user settings as already loaded, so that the machine's own configuration does
        // not enter the test.
        settings->userConfigLoaded = true;
        manager()->errors_setDestinationPath(destination.c_str());
    }
};

const char* const kCardText = "a table from the cardpack\n";

}  // namespace

class IntegFunctionsFiles : public ::testing::Test {
protected:
    IntegFunctionsFiles() : m_key({"ZELINT_AES_KEY"})
    {
        // Members are initialised before this body runs, so m_cardText is already padded when it
        // is encrypted below. The store is cleared first, so that it holds this one entry.
        m_key.set("ZELINT_AES_KEY", deckfixtures::fileKey());
        TKI_deckFileStore::clear();
        TKI_deckFileEntry entry;
        entry.name = "files/card.map";
        entry.content = deckfixtures::encryptedFileText(m_cardText);
        TKI_deckFileStore::add(entry);
    }
    // The store outlives the fixture object, and an entry left behind would be visible to later
    // tests in the process.
    ~IntegFunctionsFiles() override { TKI_deckFileStore::clear(); }

    TestEnvironmentGuard m_key;
    const std::string m_cardText = deckfixtures::padToBlocks(kCardText, '\n');
};

TEST_F(IntegFunctionsFiles, ADeckReadsPublicFilesFromItsExecutionFolderElseFromItsCardpack)
{
    CurrentFolder folder;
    testsupport::writeFile(folder.file("pub.map"), "a public table\n");
    // Recorded with a folder that does not exist: only the file name counts.
    registerUsedInputFile("files/pub.map", "/no/such/folder/pub.map");
    registerUsedInputFile("files/special.map", "/no/such/folder/pub.map");
    // The flag makes the entry special. Its recorded name is pub.map, which does exist in the
    // execution folder, so a lookup that ignored the flag would succeed and fail the test below.
    usedInputFileRegistry()["files/special.map"].flag = true;
    FileModel model(true, folder.file("out/"));

    std::string text = "x";
    capturedScreen().clear();
    // The backslash is treated as a slash, so the name matches the registered files/pub.map.
    EXPECT_TRUE(model.eReadFileAsString("files\\pub.map", &text));
    EXPECT_EQ(text, "xa public table\n");
    EXPECT_NE(capturedScreen().find("Reading public file pub.map from deck execution directory..."),
              std::string::npos);

    text = "x";
    EXPECT_TRUE(model.eReadFileAsString("files/card.map", &text));
    EXPECT_EQ(text, m_cardText);
    EXPECT_NE(capturedScreen().find("Reading public file files/card.map from deck cardpack..."),
              std::string::npos);

    // A special entry is not public: looked for in the cardpack, which lacks it.
    text = "x";
    capturedScreen().clear();
    EXPECT_FALSE(model.eReadFileAsString("files/special.map", &text));
    // A failed read leaves the caller's text as it was.
    EXPECT_EQ(text, "x");
    EXPECT_NE(capturedScreen().find("***** Error opening file "), std::string::npos);
    EXPECT_NE(capturedScreen().find("Deck file files/special.map not found"), std::string::npos);
    // The file exists, but without a string to receive it the read counts as failed.
    EXPECT_FALSE(model.eReadFileAsString("files/card.map", nullptr));

    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"files/pub.map", true},
        {"files\\card.map", true},
        {"files/special.map", false},
        {"files/unknown.map", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The query must stay silent, unlike a read, which announces its source or its failure.
        testing::internal::CaptureStdout();
        EXPECT_EQ(model.existsFile(c.name), c.exists);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    // Asking about an unknown name adds it to the registry, although the answer was false.
    EXPECT_NE(usedInputFileRegistry().find("files/unknown.map"), usedInputFileRegistry().end());
}

TEST_F(IntegFunctionsFiles, AModelThatIsNoDeckReadsFromDiskAndAppends)
{
    testsupport::TempDir data;
    testsupport::writeFile(data.file("abc.txt"), "abc");
    // The name is joined directly to the destination path, hence the slash at its end.
    FileModel model(false, data.path() + "/");

    std::string text = "x";
    capturedScreen().clear();
    EXPECT_TRUE(model.eReadFileAsString("abc.txt", &text));
    EXPECT_EQ(text, "xabc");
    EXPECT_NE(capturedScreen().find("Reading file " + data.file("abc.txt") + " ..."),
              std::string::npos);
    EXPECT_FALSE(model.eReadFileAsString("abc.txt", nullptr));
    // The cardpack is not a model's that is no deck.
    EXPECT_FALSE(model.eReadFileAsString("files/card.map", &text));
    EXPECT_EQ(text, "xabc");
    EXPECT_NE(capturedScreen().find("***** Error opening file " + data.file("files/card.map") + "."),
              std::string::npos);

    EXPECT_TRUE(model.existsFile("abc.txt"));
    EXPECT_FALSE(model.existsFile(data.path()));  // a folder is no file
    testing::internal::CaptureStdout();
    // The full path comes back whether or not the file exists. A missing one differs by the line
    // printed.
    EXPECT_EQ(model.checkFileExists("abc.txt"), data.file("abc.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(model.checkFileExists("missing.txt"), data.file("missing.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR, file " + data.file("missing.txt") + " does not exists\n");

    INTEG_functions alone(nullptr);
    // The path is absolute and the file is there, yet without a model the answer is false.
    EXPECT_FALSE(alone.existsFile(data.file("abc.txt")));
    EXPECT_FALSE(alone.eReadFileAsString(data.file("abc.txt"), &text));
}

TEST(IntegSimulaFiles, ExperimentNameAndFolder)
{
    TestSimula model;
    // Settings loaded from nothing, with a library of this test's own (library folders are
    // cached for the whole process).
    TKI_settings* settings = model.manager()->settings();
    settings->userConfigLoaded = true;
    settings->userConfig.activeWorkspaceName = "experiment_folder";
    // The library is entered in the workspace made active above, and its path becomes the start of
    // the folder expected below.
    settings->workspace("experiment_folder").libraries["EXPFOLDERLIB"] =
        t_library{"ABS", "/libs/expfolder", "1.0"};
    EXPECT_EQ(model.getExperimentName(), "");
    EXPECT_EQ(model.getExperimentDir(), "");
    model.experimentName = "run1";
    EXPECT_EQ(model.getExperimentName(), "run1");

    model.libraryName = "EXPFOLDERLIB";
    model.componentName = "Turbine";
    model.partitionName = "Hot";
    // These name no more than the library, component and partition. With nothing after the
    // partition there is no experiment, and the folder is empty.
    const char* const withoutExperiment[] = {"EXPFOLDERLIB.Turbine.Hot", "EXPFOLDERLIB.Turbine.Hot.",
                                             "EXPFOLDERLIB"};
    for (const char* directory : withoutExperiment) {
        SCOPED_TRACE(directory);
        model.experimentDir = directory;
        EXPECT_EQ(model.getExperimentDir(), "");
    }
    model.experimentDir = "EXPFOLDERLIB.Turbine.Hot.sub.exp";
    // The library gives /libs/expfolder. Turbine and Hot are written in lower case with a plus
    // sign for the capital, giving +turbine.+hot, and the dots in the remaining sub.exp become
    // folder separators.
    EXPECT_EQ(model.getExperimentDir(), "/libs/expfolder/experiments/+turbine.+hot/sub/exp/");
    EXPECT_NE(model.getExperimentDir().find("sub/exp"), std::string::npos);
}
