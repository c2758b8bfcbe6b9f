// The record of the input files a run used, written by the dynamic model at the end of the
// experiment body.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "MVC/MVC_modelDyn.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_boundLawVariableNames.h"
#include "deckfiles/TKI_globalDeckVarMap.h"
#include "simula_fixture.h"
#include "test_support.h"

namespace {

// A model with names, an installation folder, a record path and three partition constraints.
class RecordedModel : public testsupport::TestSimula {
public:
    // An empty installation argument skips the setter, so the manager keeps what it had. That is
    // how a row of the table below gets a model without an installation folder.
    RecordedModel(const std::string& recordPath, const std::string& installation = "/opt/zelint")
    {
        libraryName = libraryNameFull = "ENGINES";
        componentName = componentNameFull = "TJ1";
        partitionName = partitionNameFull = "design";
        experimentName = "cruise";
        if (!installation.empty()) manager()->setInstallationDir(installation);
        manager()->setPathUsedFiles(recordPath);
    }
    // The base hook is replaced to hand out fixed counts and no event table. The 3 given as flags
    // is the number expected later as partitionConstraints value="3" in the record.
    t_initEvent* initEvents(int& conditions, int& whens, int& zones, int& flags, const char**&, const char**&,
                            int*&) override
    {
        conditions = 1;
        whens = 1;
        zones = 0;
        flags = 3;
        return nullptr;
    }
};

// A model variation with its two separate outcomes: whether the file appears, and what the call
// returns. They differ because a record that is skipped on purpose still counts as success.
struct Setting {
    const char* what;
    const char* installation;
    void (*change)(RecordedModel&);
    bool written;
    bool result;
};

}  // namespace

TEST(UsedInputFilesRecordOfARun, WrittenOnlyForANamedInstalledModelThatIsNotADeck)
{
    const Setting settings[] = {
        {"named, installed", "/opt/zelint", [](RecordedModel&) {}, true, true},
        {"no installation folder", "", [](RecordedModel&) {}, false, true},
        {"installation folder of two characters", "/a", [](RecordedModel&) {}, false, true},
        {"no component name", "/opt/zelint",
         [](RecordedModel& m) {
             m.componentName = nullptr;
             m.componentNameFull = nullptr;
         },
         false, true},
        {"a deck model", "/opt/zelint", [](RecordedModel& m) { m.deck = true; }, false, true},
        {"a failing name hook", "/opt/zelint", [](RecordedModel& m) { m.throwFromLibraryName = true; }, false, false},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.what);
        testsupport::TempDir dir;
        const std::string path = dir.file("usedInputFiles.xml");
        RecordedModel model(path, s.installation);
        MVC_modelDyn dyn(&model);
        // The change comes after the dynamic model is built, so a missing component name or a
        // throwing name hook acts on the recording and not on the construction.
        s.change(model);
        // These three containers are global and outlive a test, so leftovers of an earlier row or
        // test would otherwise show up in this record.
        usedInputFileRegistry().clear();
        globalDeckVarMap.clear();
        boundLawVariableNames.clear();
        registerUsedInputFile("fan.map", "/maps/fan.map");
        EXPECT_EQ(dyn.recordUsedInputFiles(), s.result);
        EXPECT_EQ(fileExists(path), s.written);
        // Writing the record empties the registry, while a skipped or failed one leaves fan.map in
        // it. The expected emptiness is therefore the same flag as the file's existence.
        EXPECT_EQ(usedInputFileRegistry().empty(), s.written);
        if (!s.written) continue;
        const std::string text = testsupport::readFile(path);
        // The search text stops right after the opening quote of the date, since the date itself
        // changes from run to run.
        EXPECT_NE(text.find("<usedInputFiles version=\"1.0\" library=\"ENGINES\" component=\"TJ1\" "
                            "partition=\"design\" experiment=\"cruise\" date=\""),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("  <rfile special=\"false\" name=\"fan.map\" path=\"/maps/fan.map\"/>\n"),
                  std::string::npos);
        EXPECT_NE(text.find("  <partitionConstraints value=\"3\"/>\n"), std::string::npos);
    }
    // The last row writes nothing and so leaves its file registered; clearing here keeps it out of
    // the tests that follow.
    usedInputFileRegistry().clear();
}

TEST(UsedInputFilesRecordOfARun, TheExperimentBodyWritesItAndTheSupplierSecretsStayOut)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("usedInputFiles.xml");
    RecordedModel model(path);
    MVC_modelDyn dyn(&model);
    // The configuration is changed through its address, so the three texts are in the model's own
    // settings when the record is written.
    TKI_deckConfig& config = *dyn.deckConfigAddress();
    config.password = "pw-7f3a";
    config.authUser = "user-7f3a";
    config.authPassword = "auth-7f3a";
    usedInputFileRegistry().clear();
    globalDeckVarMap.clear();
    boundLawVariableNames.clear();
    TKI_deckVar v;
    v.name = v.nameCopy = "ALT";
    v.category = "EXPERIMENT_VAR";
    globalDeckVarMap["ALT"] = v;

    // The record is not asked for here: runBody has to write it by itself. The ALT line found
    // below proves that the file has content, without which the search for the secrets would prove
    // nothing.
    dyn.runBody();
    const std::string text = testsupport::readFile(path);
    EXPECT_NE(text.find("<rvar id=\"ALT\""), std::string::npos);
    for (const char* secret : {"pw-7f3a", "user-7f3a", "auth-7f3a"}) EXPECT_EQ(text.find(secret), std::string::npos);

    // A failed experiment still leaves its record, unless the model runs as a deck.
    std::remove(path.c_str());
    model.experimentThrows = true;
    // The old file was removed first, so the file found after the exception must come from this
    // failing run.
    EXPECT_THROW(dyn.runBody(), std::runtime_error);
    EXPECT_TRUE(fileExists(path));
    std::remove(path.c_str());
    // experimentThrows is still set, so the same failure occurs again. As a deck the model
    // swallows it and writes no record.
    model.deck = true;
    EXPECT_NO_THROW(dyn.runBody());
    EXPECT_FALSE(fileExists(path));
    globalDeckVarMap.clear();
}

TEST(UsedInputFilesRecordOfARun, ARecordThatCannotBeWrittenIsReportedWithTheReason)
{
    testsupport::TempDir dir;
    // The folder "missing" is not created, so opening the file fails with the system's "No such
    // file or directory", which the message below must repeat.
    const std::string path = dir.file("missing/usedInputFiles.xml");
    RecordedModel model(path);
    MVC_modelDyn dyn(&model);
    usedInputFileRegistry().clear();
    registerUsedInputFile("fan.map", "/maps/fan.map");
    // Capturing has to start before the call, because the failure is reported twice: as a line on
    // standard output and as result 250 in the model.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dyn.recordUsedInputFiles());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: cannot open file " + path + " for writing results.\n");
    ASSERT_EQ(model.results.size(), 1u);
    EXPECT_EQ(model.results[0].code, 250);
    EXPECT_EQ(model.results[0].message,
              "Error in usedInputFiles file \"" + path + "\":\nNo such file or directory \n");
    // The run's files stay recorded for a record written later.
    EXPECT_EQ(usedInputFileRegistry().size(), 1u);
    usedInputFileRegistry().clear();
}
