/*
 * Prepares a deck folder, starts a server host from it and ends that host again, for tests that
 * need a real server process. The folder is filled and packed first, and a deployment then makes a
 * working folder of its own under the temp directory. From there the pid and log files the host
 * writes tell whether it listens, has ended or is still starting. The pid found this way is what
 * the later stop signals.
 */
#include "OPCUA_deckHosts.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "peer_process.h"

namespace clienttest {

namespace {

// The folder a deployment made under `temp` after the ones already `known`.
std::string newFolder(const std::string& temp, std::vector<std::string>& known)
{
    std::string made;
    if (DIR* dir = ::opendir(temp.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string path = temp + "/" + entry->d_name;
            // Only names that start with "opcua_" count, so "." and ".." drop out too.
            if (std::string(entry->d_name).compare(0, 6, "opcua_") == 0 &&
                std::find(known.begin(), known.end(), path) == known.end())
                made = path;
        }
        ::closedir(dir);
    }
    // Recorded at once, so that the next call does not take this folder for a new one.
    if (!made.empty()) known.push_back(made);
    return made;
}

}  // namespace

bool pathExists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool deckHostsBuilt()
{
#ifdef TESK_TJ1_OPCUA_LIBRARY
    return true;
#else
    return false;
#endif
}

void makeDeckFolder(const testsupport::TempDir& deck)
{
#ifdef TESK_TJ1_OPCUA_LIBRARY
    using testsupport::readFile;
    using testsupport::writeFile;
    writeFile(deck.file("tesk_tj1_opcua.so"), readFile(TESK_TJ1_OPCUA_LIBRARY));
    writeFile(deck.file("dos_linux64_gcc"), readFile(DOS_HOST));
    ::chmod(deck.file("dos_linux64_gcc").c_str(), 0755);
    ::symlink(ZELINT_RUNTIME_LIBRARY, deck.file("libzelint_linux64_gcc.so").c_str());
    // 2>&1 puts the error output into packed.output, which the failed assertion prints.
    const testsupport::CommandResult packed = testsupport::runCommand(
        std::string(TESK_GEN) + " --pack-only --out " + testsupport::shellQuote(deck.path()) + " --title " +
        testsupport::shellQuote("TJ1 sample deck cardpack 1.0.0") + " tmp_deck_configuration=" +
        testsupport::shellQuote(TESK_TJ1_OPCUA_GENERATED "/tesk_tj1_opcua_supplier_config.xml") +
        " tmp_deck_input_supplier=" + testsupport::shellQuote(DECKS_SOURCE_DIR "/tj1/supplier_input.xml") + " 2>&1");
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    ASSERT_TRUE(pathExists(deck.file("deck.dat")));
#else
    (void)deck;
    FAIL() << "the TJ1 server deck is not built";
#endif
}

void deployDeckHost(EOpcuaClient& client, const std::string& deck, const std::string& temp,
                    std::vector<std::string>& made, DeckHost& host)
{
    using testsupport::readFile;
    // An empty folder means "not up yet" to the loop, so values left from an earlier deployment
    // must go.
    host = DeckHost();
    std::string log;
    for (int attempt = 0; attempt < 10 && host.folder.empty(); ++attempt) {
        const int port = uatest::freeServerPort();
        ASSERT_NE(port, 0);
        ASSERT_EQ(client.opcuaDeckDeploy(deck, 1, "linux64_gcc", port, 1), 0);
        const std::string candidate = newFolder(temp, made);
        ASSERT_FALSE(candidate.empty());
        int pid = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            // An empty file gives 0, so the next round reads it again.
            if (pid == 0 && pathExists(candidate + "/dos.pid")) pid = std::atoi(readFile(candidate + "/dos.pid").c_str());
            log = pathExists(candidate + "/dos.log") ? readFile(candidate + "/dos.log") : "";
            if (log.find("listening on opc.tcp://") != std::string::npos) {
                host.folder = candidate;
                host.port = port;
                host.pid = pid;
                host.url = "opc.tcp://127.0.0.1:" + std::to_string(port);
                break;
            }
            if ((pid > 0 && testsupport::processGoneWithin(pid, 0)) || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (host.folder.empty()) {
            // Only a port that could not be taken earns another attempt; any other end, the 60 s
            // deadline included, fails here with the log.
            ASSERT_NE(log.find("Cannot listen"), std::string::npos) << log;
            if (pid > 0) ::kill(pid, SIGKILL);
        }
    }
    ASSERT_FALSE(host.folder.empty());
    ASSERT_GT(host.pid, 0);
}

bool stopDeckHost(const DeckHost& host)
{
    // kill with pid 0 would signal the test's own process group.
    if (host.pid <= 0) return true;
    if (::kill(host.pid, SIGTERM) != 0) return false;
    // The host takes a second or more to end; then it is reaped, so nothing of it is left.
    return testsupport::processGoneWithin(host.pid, 30000);
}

}  // namespace clienttest
