// The TJ1 server deck's bus methods and state restore as a client drives them: the launcher as a
// child on loopback, our client calling GETBUS, SETBUS and RESTORESTATE, and every variable node
// read back after each call, so that what a call changed in the model shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TESK_serverProcess.h"
#include "remote/ua/client.h"
#include "test_support.h"

#ifdef DECKLAUNCH_TJ1_OPCUA

namespace {

const ua::NodeId kMethods = ua::NodeId::string(2, "server_methods");

struct Answer {
    ua::StatusCode status = ua::status::Good;
    std::string output;
};

std::string statusName(ua::StatusCode code) { return ua::statusCodeName(code); }

class ServerBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({DECKLAUNCH_TJ1_OPCUA, {"-v", "1", "-p", "{PORT}"}, {}, ""}))
            << server.standardOutput() << server.standardError();
        ua::ClientConfig config = ua::clientConfigDefault();
        config.logger = nullptr;
        client = std::make_unique<ua::Client>(config);
        ASSERT_EQ(client->connectUsername(server.url(), "user1", "quimbelt"), ua::status::Good) << client->lastError();
        ua::BrowseRequest browse;
        ua::BrowseDescription folder;
        folder.nodeId = ua::NodeId::string(2, "server_variables");
        browse.nodesToBrowse.push_back(folder);
        ua::BrowseResponse browsed;
        ASSERT_EQ(client->service(browse, browsed), ua::status::Good);
        ASSERT_EQ(browsed.results.size(), 1u);
        for (const ua::ReferenceDescription& r : browsed.results[0].references)
            if (r.nodeId.nodeId.ns == 4) names.push_back(r.browseName.name);
        ASSERT_GT(names.size(), 40u);
    }

    Answer method(const char* name, const std::string& input)
    {
        std::vector<ua::Variant> output;
        Answer a;
        a.status = client->call(kMethods, ua::NodeId::string(5, name), {ua::Variant::scalar<ua::TypeId::String>(input)},
                                output);
        if (a.status == ua::status::Good && !output.empty() && output[0].scalarValue<ua::TypeId::String>() != nullptr)
            a.output = *output[0].scalarValue<ua::TypeId::String>();
        return a;
    }

    // Every variable node's value, by name, in one Read.
    std::map<std::string, ua::Variant> values()
    {
        ua::ReadRequest request;
        request.timestampsToReturn = 3;
        for (const std::string& n : names) {
            ua::ReadValueId item;
            item.nodeId = ua::NodeId::string(4, n);
            item.attributeId = ua::attr::Value;
            request.nodesToRead.push_back(item);
        }
        ua::ReadResponse response;
        std::map<std::string, ua::Variant> out;
        EXPECT_EQ(client->service(request, response), ua::status::Good);
        EXPECT_EQ(response.results.size(), names.size());
        for (std::size_t i = 0; i < names.size() && i < response.results.size(); ++i)
            out[names[i]] = response.results[i].value;
        return out;
    }

    // The names whose value differs between the two reads.
    static std::vector<std::string> changed(const std::map<std::string, ua::Variant>& before,
                                            const std::map<std::string, ua::Variant>& after)
    {
        std::vector<std::string> out;
        for (const auto& entry : before) {
            auto it = after.find(entry.first);
            if (it == after.end() || !(it->second == entry.second)) out.push_back(entry.first);
        }
        return out;
    }

    decktest::ServerProcess server;
    std::unique_ptr<ua::Client> client;
    std::vector<std::string> names;
};

double asReal(const ua::Variant& v)
{
    if (const auto* d = v.scalarValue<ua::TypeId::Double>()) return *d;
    if (const auto* i = v.scalarValue<ua::TypeId::Int32>()) return *i;
    return NAN;
}

// A read asks the model and changes nothing: every variable read by every kind leaves every
// variable as it was. A variable the deck lets a host read (its text answers S) answers each
// numeric kind that fits it with its node's value (an integer or boolean of a real truncated
// toward zero); a kind that does not fit it (a number of a text), and every kind of a variable
// the deck does not let a host read (an input only), answer no value and a Bad status.
TEST_F(ServerBus, EveryVariableReadByEveryKindChangesNothing)
{
    // Values that are not whole, so that a truncation or a written 0 would show.
    ASSERT_EQ(method("method_setbus", "R;WFCMD;0.75*R;XJ;4.5*R;ALT;-12.5*R;TIME;2.5").status, ua::status::Good);
    const std::map<std::string, ua::Variant> before = values();
    ASSERT_EQ(asReal(before.at("ALT")), -12.5);
    std::size_t readable = 0;
    for (const std::string& name : names) {
        const ua::Variant& node = before.at(name);
        const bool text = node.scalarValue<ua::TypeId::String>() != nullptr;
        bool hostReads = false;
        for (const char* kind : {"S", "R", "B", "I"}) {
            SCOPED_TRACE(std::string(kind) + ";" + name);
            const Answer a = method("method_getbus", std::string(kind) + ";" + name);
            const std::string head = std::string(kind) + ";" + name + ";";
            if (*kind == 'S') hostReads = a.status == ua::status::Good;
            if (!hostReads || (text && *kind != 'S')) {
                EXPECT_EQ(statusName(a.status), "BadInternalError");
            } else {
                ASSERT_EQ(statusName(a.status), "Good");
                ASSERT_EQ(a.output.compare(0, head.size(), head), 0) << a.output;
                const std::string value = a.output.substr(head.size());
                const double v = asReal(node);
                if (text) {
                    EXPECT_EQ(value, *node.scalarValue<ua::TypeId::String>());
                } else if (*kind == 'S') {
                    EXPECT_FALSE(value.empty());
                } else if (*kind == 'R') {
                    EXPECT_NEAR(std::stod(value), v, 1e-12 * std::fabs(v)) << value;
                } else if (*kind == 'I') {
                    EXPECT_EQ(value, std::to_string(static_cast<long long>(std::trunc(v))));
                } else if (*kind == 'B') {
                    EXPECT_EQ(value, std::trunc(v) != 0 ? "1" : "0");
                }
            }
            EXPECT_EQ(changed(before, values()), std::vector<std::string>());
        }
        if (hostReads) ++readable;
    }
    EXPECT_GT(readable, 40u);
    EXPECT_LT(readable, names.size());
}

// Bus texts of known and unknown names, one kind and several; the values of the model after each.
TEST_F(ServerBus, BusTextsAndTheModelAfterEach)
{
    struct Case {
        const char* method;
        const char* input;
        const char* status;
        const char* output;
        std::map<std::string, double> set;  // the variables whose value the call changes
    };
    const std::vector<Case> cases = {
        {"method_getbus", "I;N", "Good", "I;N;12000", {}},
        {"method_getbus", "B;ALT", "Good", "B;ALT;0", {}},
        {"method_getbus", "S;ENGSTATE*R;N*B;LIMACT*I;XMODE", "Good", "R;N;12000*B;LIMACT;0*I;XMODE;-1*S;ENGSTATE;NORMAL",
         {}},
        {"method_getbus", "R;NOPE", "BadInternalError", "", {}},
        {"method_getbus", "R;N*I;NOPE", "BadInternalError", "", {}},
        {"method_getbus", "I;ENGSTATE*S;NOPE", "BadInternalError", "", {}},
        {"method_setbus", "R;TIME;10*I;N;3", "Good", "", {{"TIME", 10}, {"N", 3}}},
        {"method_getbus", "R;TIME*I;N", "Good", "R;TIME;10*I;N;3", {}},
        {"method_setbus", "B;ALT;1*R;XMODE;2.7", "Good", "", {{"ALT", 1}, {"XMODE", 2}}},
        {"method_setbus", "S;N;12500.5*I;XJ;7", "Good", "", {{"N", 12500.5}, {"XJ", 7}}},
        {"method_getbus", "I;N*B;N*R;N", "Good", "R;N;12500.5*B;N;1*I;N;12500", {}},
        {"method_setbus", "R;NOPE;1*I;NOPE;2*S;NOPE;x", "Good", "", {}},
    };
    std::map<std::string, ua::Variant> expected = values();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.input);
        const Answer a = method(c.method, c.input);
        EXPECT_EQ(statusName(a.status), c.status);
        EXPECT_EQ(a.output, c.output);
        for (const auto& s : c.set) {
            ua::Variant& v = expected[s.first];
            if (v.scalarValue<ua::TypeId::Int32>() != nullptr) v.setScalar<ua::TypeId::Int32>(static_cast<std::int32_t>(s.second));
            else v.setScalar<ua::TypeId::Double>(s.second);
        }
        const std::map<std::string, ua::Variant> now = values();
        EXPECT_EQ(changed(expected, now), std::vector<std::string>());
        expected = now;
    }
}

// RESTORESTATE writes the client's text into "state_in.rpt" first, whatever it holds. A text that
// restores nothing (empty, a line end, comments only, names of no variable of the deck, words)
// answers BadInternalError with the reason in the log and changes nothing; the deck's own saved
// state restores.
TEST_F(ServerBus, ARestoreOfNothingFailsWithItsReason)
{
    const std::map<std::string, ua::Variant> before = values();
    const std::vector<std::string> nothing = {
        "", "\n", "\t-- SNAPSHOT OF MODEL tesk_tj1\n-- only a comment\n", "NOPE = 5\nNOTHING = 1\n",
        "some words\nand more\n"};
    for (const std::string& text : nothing) {
        SCOPED_TRACE("\"" + text + "\"");
        const Answer a = method("method_restore_state", text);
        EXPECT_EQ(statusName(a.status), "BadInternalError");
        EXPECT_TRUE(testsupport::readFile(server.folder() + "/state_in.rpt") == text);
        EXPECT_EQ(changed(before, values()), std::vector<std::string>());
    }

    // A text that names a variable but whose value does not read sets nothing either.
    const Answer unread = method("method_restore_state", "XJ = abc\n");
    EXPECT_EQ(statusName(unread.status), "BadInternalError");
    EXPECT_EQ(changed(before, values()), std::vector<std::string>());

    std::vector<ua::Variant> output;
    ASSERT_EQ(client->call(kMethods, ua::NodeId::string(5, "method_save_state"),
                           {ua::Variant::scalar<ua::TypeId::String>("")}, output),
              ua::status::Good);
    ASSERT_EQ(output.size(), 1u);
    ASSERT_NE(output[0].values<ua::TypeId::String>(), nullptr);
    std::string state;
    for (const std::string& piece : *output[0].values<ua::TypeId::String>()) state += piece;
    ASSERT_EQ(method("method_setbus", "R;XJ;5.5").status, ua::status::Good);
    const Answer restored = method("method_restore_state", state);
    EXPECT_EQ(statusName(restored.status), "Good");
    EXPECT_EQ(restored.output, "RESTORESTATE output." + state);
    EXPECT_EQ(changed(before, values()), std::vector<std::string>());

    ASSERT_TRUE(server.stop());
    const std::string out = server.standardOutput();
    std::size_t reasons = 0;
    const std::string reason = "RESTORESTATE: nothing restored: the text names no variable of the deck";
    for (std::size_t at = out.find(reason); at != std::string::npos; at = out.find(reason, at + 1)) ++reasons;
    EXPECT_EQ(reasons, nothing.size()) << out;
}

}  // namespace

#endif
