#pragma once
// The TJ1 server deck as the deck client's end-to-end tests deploy it: the folder a deck is
// shipped in, and one host started from it on a free port of 16700 to 17000 (another port is
// tried when the one found free is taken before the server listens).
#include <string>
#include <vector>

#include "remote/EOpcuaClient.h"
#include "test_support.h"

namespace clienttest {

// True when the TJ1 server deck and the host program were built.
bool deckHostsBuilt();

// Fills the folder as a deck is shipped: the deck library and its cardpack, the host program
// and the runtime library (a link to the built one). Fails the test when the pack fails.
void makeDeckFolder(const testsupport::TempDir& deck);

struct DeckHost {
    std::string folder;  // the working folder the deployment made
    std::string url;     // its endpoint on 127.0.0.1
    int port = 0;
    int pid = 0;
};

// Deploys the deck folder with copy set (into `temp`, which the caller made TMP) and waits until
// the host listens. `made` gathers the working folders of every deployment so far. Fails the
// test when no host comes up.
void deployDeckHost(EOpcuaClient& client, const std::string& deck, const std::string& temp,
                    std::vector<std::string>& made, DeckHost& host);

// Ends the host by its pid (SIGTERM) and waits for it to be gone: false when it stays.
bool stopDeckHost(const DeckHost& host);

bool pathExists(const std::string& path);

}  // namespace clienttest
