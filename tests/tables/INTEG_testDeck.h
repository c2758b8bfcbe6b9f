#pragma once
// A deck run for the table and map readers: the owner model has the deck flag, the test runs in a
// folder of its own (the deck's execution folder), the used-input-file registry and the deck-file
// store start empty, and the cardpack is made by openssl from the files the test gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../core/TKI_environmentGuard.h"
#include "../deckfiles/TKI_deckFixtures.h"
#include "core/TKI_aesKey.h"
#include "core/TKI_usedInputFiles.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckFileStore.h"
#include "test_support.h"

class DeckRun {
public:
    DeckRun() : m_previous(std::filesystem::current_path())
    {
        m_key.set(kAesKeyVariable, deckfixtures::fileKey());
        std::filesystem::current_path(m_folder.path());
        usedInputFileRegistry().clear();
        TKI_deckFileStore::clear();
    }
    ~DeckRun()
    {
        std::filesystem::current_path(m_previous);
        usedInputFileRegistry().clear();
        TKI_deckFileStore::clear();
    }
    DeckRun(const DeckRun&) = delete;
    DeckRun& operator=(const DeckRun&) = delete;

    // Loads a cardpack holding the files (name, plain text), each padded with line feeds.
    void loadFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<deckfixtures::Section> sections;
        for (const auto& file : files)
            sections.push_back({"false", file.first, file.first,
                                deckfixtures::encryptedFileText(deckfixtures::padToBlocks(file.second, '\n')) + "\n"});
        std::string errors;
        ASSERT_TRUE(loadCardpack(true, deckfixtures::containerText(deckfixtures::cardpackText(sections)),
                                 deckfixtures::containerKey(), "", errors))
            << errors;
    }
    // Loads the cardpack that the sample-deck generator packs (--pack-only) from the files
    // (name, plain text); false when the generator is not built.
    bool loadPackedFiles(const std::vector<std::pair<std::string, std::string>>& files)
    {
#ifdef TESK_GEN
        std::string arguments = "--pack-only --out " + testsupport::shellQuote(m_pack.file("out"));
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::string source = m_pack.file("file" + std::to_string(i));
            testsupport::writeFile(source, files[i].second);
            arguments += " " + testsupport::shellQuote(files[i].first + "=" + source);
        }
        const testsupport::CommandResult run =
            testsupport::runCommand(testsupport::shellQuote(TESK_GEN) + " " + arguments + " 2>&1");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string errors;
        EXPECT_TRUE(loadCardpack(true, "", cardpackKeyText(), m_pack.file("out/deck.dat"), errors)) << errors;
        return run.exitCode == 0;
#else
        (void)files;
        return false;
#endif
    }
    // A file of the execution folder.
    void writeLocal(const std::string& name, const std::string& text) { testsupport::writeFile(name, text); }
    // Marks a registry entry special, as a used-input-file list read back may.
    void markSpecial(const std::string& name)
    {
        TKI_deckFileEntry entry;
        entry.flag = true;
        entry.name = name;
        entry.path = name;
        usedInputFileRegistry()[name] = entry;
    }

private:
    TestEnvironmentGuard m_key{{kAesKeyVariable}};
    testsupport::TempDir m_folder;
    testsupport::TempDir m_pack;
    std::filesystem::path m_previous;
};
