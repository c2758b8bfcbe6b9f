#include <gtest/gtest.h>

#include <string>

#include "core/TKI_usedInputFiles.h"
#include "kernel/INTEG_simula.h"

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
