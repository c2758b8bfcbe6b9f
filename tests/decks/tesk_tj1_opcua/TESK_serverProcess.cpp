/*
 * Runs a server program as a forked child and learns about it in two ways: through waitpid, and
 * through the files in the work folder that receive its output streams. start, startOn and
 * runToEnd go through launch, which resets the recorded state; after that running() notices the
 * end, stores the exit status and checks the error stream for sanitizer reports. exitStatus()
 * therefore stays -1 until running() or stop() has seen the child end. The free functions do the
 * other half of a test: runPlan hands a JSON plan to the client process and collects its answers,
 * and deckFolderWithConfig packs a deck folder with one changed setting.
 */
#include "TESK_serverProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "peer_process.h"

namespace decktest {

namespace {

// The argument with "{PORT}" replaced by the port.
std::string withPort(std::string text, int port)
{
    // The search starts again from the front after each replacement, and ends because a decimal
    // port never contains the placeholder.
    for (std::size_t at = text.find("{PORT}"); at != std::string::npos; at = text.find("{PORT}"))
        text.replace(at, 6, std::to_string(port));
    return text;
}

// A leak report whose every directly leaked block is the deck object that the server mode's deck
// initialisation obtains (freed once the deck's own release of it lands), or no leak report.
bool onlyTheServerModeDeckLeaks(const std::string& err)
{
    if (err.find("ERROR: LeakSanitizer") == std::string::npos) return true;
    const std::string direct = "Direct leak of";
    for (std::size_t at = err.find(direct); at != std::string::npos;) {
        const std::size_t next = err.find(direct, at + 1);
        // A block's text ends at the nearest of the next direct leak, the next indirect leak and
        // the summary. A heading that is not found gives npos, the largest value, so it never wins
        // the minimum over one that is.
        const std::size_t end = std::min({next, err.find("Indirect leak of", at), err.find("SUMMARY:", at)});
        if (err.substr(at, end - at).find("deck_API_OPCUA_init") == std::string::npos) return false;
        at = next;
    }
    return true;
}

}  // namespace

ServerProcess::~ServerProcess()
{
    // Without this a failed assertion in a test would leave the server running and its port in
    // use.
    if (pid_ > 0 && exitStatus_ == -1 && running()) stop(5000);
}

bool ServerProcess::launch(const Launch& launch, int port)
{
    port_ = port;
    // -1 stands for "no end seen yet"; running() tests it so that a pid already reaped is not
    // waited for again.
    exitStatus_ = -1;
    program_ = launch.program;
    std::vector<std::string> args{launch.program};
    for (const std::string& a : launch.args) args.push_back(withPort(a, port));
    const std::string out = work_.file("stdout.txt");
    const std::string err = work_.file("stderr.txt");
    // Emptied before the fork: the parent may read before the child has opened the files, and
    // would otherwise find the "Cannot listen" of the previous attempt.
    testsupport::writeFile(out, "");
    testsupport::writeFile(err, "");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        // 126 marks a child that could not set up its streams or folder, 127 below one whose
        // program could not be executed.
        if (o < 0 || e < 0 || in < 0 || ::chdir(work_.path().c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // Set after the fork, so the test's own environment keeps its values. The split is at the
        // first '=', so a value may contain more of them.
        for (const std::string& assignment : launch.environment) {
            const std::size_t eq = assignment.find('=');
            ::setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1);
        }
        if (!launch.libraryFolder.empty()) {
            const char* old = std::getenv("LD_LIBRARY_PATH");
            // The colon is added only when there is an old value, because an empty entry in this
            // list means the current folder.
            const std::string path = launch.libraryFolder + (old != nullptr ? std::string(":") + old : "");
            ::setenv("LD_LIBRARY_PATH", path.c_str(), 1);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    pid_ = pid;
    return pid > 0;
}

bool ServerProcess::running()
{
    if (pid_ <= 0 || exitStatus_ != -1) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Death by a signal is stored as a shell reports it: SIGKILL (9) gives 137.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // In a sanitizer build the child is checked as the tests are.
        const std::string err = standardError();
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:"})
            if (err.find(report) != std::string::npos) ADD_FAILURE() << program_ << " reported:\n" << err;
        if (!onlyTheServerModeDeckLeaks(err)) ADD_FAILURE() << program_ << " reported:\n" << err;
        return false;
    }
    return true;
}

bool ServerProcess::waitForListener(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // The output is read before the child's state, so a server that listened and then ended at
        // once still counts as having listened.
        if (standardOutput().find("listening on opc.tcp://") != std::string::npos) return true;
        if (!running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ServerProcess::start(const Launch& l)
{
    // A port found free can be taken by another program before the child binds it. Only that case,
    // told by "Cannot listen", leads to another attempt; other failures end the search.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int port = uatest::freeServerPort();
        if (port == 0 || !launch(l, port)) return false;
        if (waitForListener(30000)) return true;
        const bool taken = standardOutput().find("Cannot listen") != std::string::npos;
        if (running()) stop(5000);
        if (!taken) return false;
    }
    return false;
}

bool ServerProcess::startOn(const Launch& l, int port)
{
    return launch(l, port) && waitForListener(30000);
}

void ServerProcess::runToEnd(const Launch& l, int port, int timeoutMs)
{
    if (!launch(l, port)) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A child that outlasts the time is ended here, so exitStatus() has a value when this returns.
    if (running()) stop(5000);
}

bool ServerProcess::stop(int timeoutMs, int signal)
{
    if (pid_ <= 0) return true;
    if (!running()) return true;
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        // SIGKILL cannot be caught, so the blocking wait returns; the status is then set to 137
        // directly.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            exitStatus_ = 128 + SIGKILL;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ServerProcess::standardOutput() const
{
    return testsupport::readFile(work_.file("stdout.txt"));
}

std::string ServerProcess::standardError() const
{
    return testsupport::readFile(work_.file("stderr.txt"));
}

long long ServerProcess::reportedResult() const
{
    const std::string err = standardError();
    // The last report counts. Seven characters skip "result=", and atoll stops at the first
    // character that is no digit: "result=0 deck=gone" gives 0.
    const std::size_t at = err.rfind("result=");
    return at == std::string::npos ? -1 : std::atoll(err.c_str() + at + 7);
}

bool ServerProcess::reportedDeckGone() const
{
    return standardError().find("deck=gone") != std::string::npos;
}

std::vector<nlohmann::json> runPlan(const std::string& url, const nlohmann::json& plan, std::string* output)
{
    testsupport::TempDir folder;
    testsupport::writeFile(folder.file("plan.json"), plan.dump());
    uatest::PeerProcess peer("deck_client.js", {url, folder.file("plan.json")});
    std::vector<nlohmann::json> results;
    if (!peer.started()) return results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(110);
    while (!peer.finished() && std::chrono::steady_clock::now() < deadline) peer.poll(50);
    peer.poll(0);
    if (output != nullptr) *output = peer.allOutput();
    // Other lines the client prints are passed over. Parsing runs without exceptions, so a
    // malformed line becomes a discarded value and the later results keep their positions.
    for (const std::string& line : peer.lines())
        if (line.compare(0, 7, "RESULT ") == 0) results.push_back(nlohmann::json::parse(line.substr(7), nullptr, false));
    return results;
}

nlohmann::json defaultLogin() { return {{"user", "user1"}, {"password", "quimbelt"}}; }

std::string deckFolderWithConfig(const testsupport::TempDir& folder, const std::string& from, const std::string& to)
{
    testsupport::writeFile(folder.file("tesk_tj1_opcua.so"), testsupport::readFile(TESK_TJ1_OPCUA_LIBRARY));
    std::string config = testsupport::readFile(TESK_TJ1_OPCUA_GENERATED "/tesk_tj1_opcua_supplier_config.xml");
    const std::size_t at = config.find(from);
    // A configuration without the text to replace fails the test here; otherwise the deck would be
    // packed unchanged and the caller would test the wrong thing. Only the first occurrence is
    // replaced.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) config.replace(at, from.size(), to);
    testsupport::writeFile(folder.file("config.xml"), config);
    const testsupport::CommandResult packed = testsupport::runCommand(
        std::string(TESK_GEN) + " --pack-only --out " + testsupport::shellQuote(folder.path()) + " --title " +
        testsupport::shellQuote("TJ1 sample deck cardpack 1.0.0") + " tmp_deck_configuration=" +
        testsupport::shellQuote(folder.file("config.xml")) + " tmp_deck_input_supplier=" +
        testsupport::shellQuote(DECKS_SOURCE_DIR "/tj1/supplier_input.xml") + " 2>&1");
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    return folder.path();
}

}  // namespace decktest
