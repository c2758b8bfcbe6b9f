#include <gtest/gtest.h>

#include <string>

#include "core/TKI_files.h"
#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_simula.h"
#include "simula_fixture.h"
#include "test_support.h"

TEST(IntegSimulaFiles, PublicFileIsFoundByNameAmongTheEntriesNotMarkedSpecial)
{
    registerUsedInputFile("internal/public.map", "/decks/run/maps/public.map");
    registerUsedInputFile("internal/special.map", "/decks/run/maps/special.map");
    usedInputFileRegistry()["internal/special.map"].flag = true;
    // An entry read back from a used-input-files record may keep its Windows separators.
    TKI_deckFileEntry readBack;
    readBack.name = "internal/readback.map";
    readBack.path = "C:\\decks\\run\\readback.map";
    usedInputFileRegistry()[readBack.name] = readBack;

    struct Case {
        const char* name;
        bool found;
        const char* path;
    };
    const Case cases[] = {
        {"internal/public.map", true, "/decks/run/maps/public.map"},
        {"internal/readback.map", true, "C:/decks/run/readback.map"},
        {"internal/special.map", false, "untouched"},
        {"internal/unknown.map", false, "untouched"},
        // The name is the key, not the recorded path.
        {"/decks/run/maps/public.map", false, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "untouched";
        EXPECT_EQ(INTEG_simula::deckIsPublicMapTableInternal(c.name, path), c.found);
        EXPECT_EQ(path, c.path);
    }
}

TEST(IntegSimulaFiles, AStateFileOfTheExecutionFolderIsTheBareFileNameThere)
{
    testsupport::CurrentFolder folder;
    testsupport::writeFile(folder.file("s.txt"), "X = 1\n");
    ASSERT_TRUE(createDirectoryPath(folder.file("sub")));
    testsupport::writeFile(folder.file("sub/only.txt"), "X = 2\n");
    testsupport::TestSimula model;
    model.deckDirectoryFiles = true;
    struct Case {
        const char* path;
        bool found;
        const char* file;
    };
    const Case cases[] = {
        {"s.txt", true, "s.txt"},
        // A folder part is dropped, wherever it leads.
        {"sub/s.txt", true, "s.txt"},
        {"../s.txt", true, "s.txt"},
        {"/elsewhere/s.txt", true, "s.txt"},
        {"sub/only.txt", false, "untouched"},
        // Names of folders, the execution folder's own among them.
        {".", false, "untouched"},
        {"..", false, "untouched"},
        {"sub/..", false, "untouched"},
        {"missing.txt", false, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string file = "untouched";
        EXPECT_EQ(model.deckDirectoryStateFile(c.path, c.path, file), c.found);
        EXPECT_EQ(file, c.file);
    }
    // Not allowed to read deck files from disk: only a public file of the registry is.
    model.deckDirectoryFiles = false;
    std::string file = "untouched";
    EXPECT_FALSE(model.deckDirectoryStateFile("s.txt", "s.txt", file));
    EXPECT_EQ(file, "untouched");
}
