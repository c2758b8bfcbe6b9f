// The bus text of the deck server's GETBUS and SETBUS: splitting into items, the number readers,
// the reply, and the corpora the fuzz targets grew, replayed through the same checks.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "OPCUA_clientSupport.h"
#include "opcua_bus_checks.h"
#include "remote/INTEG_opcuaBusText.h"
#include "test_support.h"

namespace {

std::string describe(const std::vector<OpcuaBusItem>& items)
{
    std::string out;
    for (const OpcuaBusItem& i : items) out += std::string(1, i.kind) + "|" + i.name + "|" + i.value + "/";
    return out;
}

TEST(OpcuaBusText, ItemsOfARequest)
{
    struct Case {
        const char* text;
        std::size_t fields;
        const char* items;  // kind|name|value/ per item
    };
    const Case cases[] = {
        // GETBUS: two fields; kinds are kept in request order here, regrouped in the reply.
        {"S;LABEL*R;TIME*B;FLAG", 2, "S|LABEL|/R|TIME|/B|FLAG|/"},
        {"X;TIME", 2, ""},
        {"R;TIME;5", 2, ""},
        {"R;TIME", 3, ""},
        // SETBUS: three fields.
        {"R;TIME;10*I;N;3", 3, "R|TIME|10/I|N|3/"},
        // The empty piece after the last separator is dropped; a blank one is an empty field.
        {"R;A;", 3, ""},
        {"R;A; ", 3, "R|A|/"},
        {";;R;;A;;1;;", 3, "R|A|1/"},
        {"*R;A;1**", 3, "R|A|1/"},
        {" R ; A \t; 1 \n", 3, "R|A|1/"},
        // The kind is exactly one of the four capital letters.
        {"RR;A;1*r;A;1*Z;A;1*;A;1", 3, ""},
        {"B;F;1*I;N;-2*S;T;some text", 3, "B|F|1/I|N|-2/S|T|some text/"},
        {"R;A;1;2*R;B;2", 3, "R|B|2/"},
        {"", 3, ""},
        {"***;;;", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(describe(readBusItems(c.text, c.fields)), c.items);
    }
}

TEST(OpcuaBusText, NumberReaders)
{
    struct RealCase {
        const char* text;
        double value;
        bool separatorMessage;
    };
    const RealCase reals[] = {
        {"", 0.0, false},      {"1.5", 1.5, false},  {"-0.25", -0.25, false}, {"1e3", 1000.0, false},
        {"abc", 0.0, false},   {"7abc", 7.0, false}, {"1,5", 1.0, false},     {"1.5.2", 1.5, true},
        {"12.", 12.0, false},
    };
    for (const RealCase& c : reals) {
        SCOPED_TRACE(c.text);
        double value = -1.0;
        const std::string out = clienttest::stdoutOf([&] { value = busRealValue(c.text); });
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(out.find("use '.' as decimal separator") != std::string::npos, c.separatorMessage) << out;
    }
    EXPECT_EQ(clienttest::stdoutOf([] { busRealValue("1.5.2", false); }), "");

    struct IntegerCase {
        const char* text;
        int value;
    };
    const IntegerCase integers[] = {
        {"", 0}, {"3", 3}, {"-3", -3}, {"3.7", 3}, {"x", 0}, {"12abc", 12},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const IntegerCase& c : integers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(busIntegerValue(c.text), c.value);
    }
}

TEST(OpcuaBusText, ReplyGroupsTheKindsAndWritesTheValues)
{
    const std::vector<OpcuaBusItem> answered = {
        {'S', "LABEL", "a b"}, {'I', "N", "3"}, {'R', "TIME", "10"}, {'B', "FLAG", "1"}, {'R', "CINT", "0.5"},
    };
    EXPECT_EQ(busReply(answered), "R;TIME;10*R;CINT;0.5*B;FLAG;1*I;N;3*S;LABEL;a b");
    EXPECT_EQ(busReply({}), "");

    // 17 significant digits with the binary noise cleaned away; booleans as 0 or 1.
    EXPECT_EQ(busRealText(0.1), "0.1");
    EXPECT_EQ(busRealText(1.0 / 3.0), "0.33333333333333331");
    EXPECT_EQ(busRealText(-2.5), "-2.5");
    EXPECT_EQ(busBooleanText(0), "0");
    EXPECT_EQ(busBooleanText(-7), "1");
    EXPECT_EQ(busIntegerText(-42), "-42");
}

TEST(OpcuaBusText, FuzzCorporaStillPass)
{
    struct Corpus {
        const char* folder;
        std::string (*check)(const std::string&);
    };
    const Corpus corpora[] = {
        {"opcua_bus_items", fuzzchecks::checkBusItems},
        {"opcua_bus_numbers", fuzzchecks::checkBusNumbers},
        {"opcua_getbus_reply", fuzzchecks::checkGetbusReply},
    };
    for (const Corpus& c : corpora) {
        const std::filesystem::path folder = std::filesystem::path(TEST_DATA_DIR) / "fuzz" / c.folder;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            // Reals that stop at a second '.' print the separator message: kept off the log.
            testing::internal::CaptureStdout();
            const std::string broken = c.check(testsupport::readFile(entry.path().string()));
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(broken, "");
            ++files;
        }
        EXPECT_GT(files, 10) << folder;
    }
}

}  // namespace
