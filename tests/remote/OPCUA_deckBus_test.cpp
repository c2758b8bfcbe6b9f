// The bus of named values: its lists with their checked reads and growing writes, the messages
// of bad indices, and the virtual table that generated model code calls through.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OPCUA_clientSupport.h"
#include "remote/EOpcuaDeckBus.h"

using clienttest::stdoutOf;

namespace {

const std::string kEmpty = "****  Error in EVector::at() method: The actual vector is empty.\n";
// Takes the index as the caller gave it and the size of the list: wrongIndex(3, 2) ends in "index=
// 3, valid range is [1,2]".
std::string wrongIndex(int i, int n)
{
    return "****  Error in EVector::at() method: Detected wrong index= " + std::to_string(i) + ", valid range is [1," +
           std::to_string(n) + "]\n";
}

}  // namespace

// Each row runs on a new bus and is checked twice: for the result its function returns as text,
// and for what was printed meanwhile. An empty expected print therefore states that the calls stay
// silent.
TEST(DeckBus, ReadsWritesAndTheirMessages)
{
    struct Case {
        const char* what;
        std::function<std::string(EOpcuaDeckBus&)> run;  // the result, as text
        std::string result;
        std::string printed;
    };
    // Reads stay within 1 to the size, so this helper adds no message to the captured output.
    const auto values = [](EOpcuaDeckBus& b) {
        std::string text;
        for (int i = 1; i <= b.getSizeValuesR(); ++i) text += std::to_string(b.getValueR(i)) + " ";
        return text;
    };
    const std::vector<Case> cases = {
        {"a write past the end fills the gap with 0.0",
         [&](EOpcuaDeckBus& b) {
             // Writing element 3 of an empty list returns 0 and grows the list to three, with 0.0
             // in elements 1 and 2.
             const int rc = b.setValueR(3, 2.5);
             return std::to_string(rc) + ": " + values(b);
         },
         "0: 0.000000 0.000000 2.500000 ", ""},
        {"indices 0 and 1 both write element 1",
         [](EOpcuaDeckBus& b) {
             // A write at 0 goes to element 1, so the 8 replaces the 7 and the size stays 1.
             b.setValueI(0, 7);
             b.setValueI(1, 8);
             return std::to_string(b.getSizeValuesI()) + " " + std::to_string(b.getValueI(1));
         },
         "1 8", ""},
        {"a read at 0 gives 0 and the wrong-index message",
         [](EOpcuaDeckBus& b) {
             b.setValueI(1, 7);
             // Reads do not share that leniency: index 0 is refused even though element 1 exists.
             return std::to_string(b.getValueI(0));
         },
         "0", wrongIndex(0, 1)},
        {"a read past the end gives the default",
         [](EOpcuaDeckBus& b) {
             // Writing element 2 makes the size 2, which is the upper bound in the message for the
             // read at 3.
             b.setValueR(2, 4.0);
             return std::to_string(b.getValueR(3));
         },
         "0.000000", wrongIndex(3, 2)},
        {"a text read on an empty list gives the empty text",
         [](EOpcuaDeckBus& b) { return "[" + b.getValueS(1) + "]"; }, "[]", kEmpty},
        {"a name read on an empty list", [](EOpcuaDeckBus& b) { return "[" + b.getNameB(1) + "]"; }, "[]", kEmpty},
        {"a boolean read on an empty list", [](EOpcuaDeckBus& b) { return std::to_string(b.getValueB(1)); }, "0", kEmpty},
        {"clearing the real values keeps the real names",
         [](EOpcuaDeckBus& b) {
             b.addNameR("FN");
             b.setValueR(1, 3.0);
             b.clearValuesR();
             return std::to_string(b.getSizeValuesR()) + " " + std::to_string(b.getSizeNamesR()) + " " + b.getNameR(1);
         },
         "0 1 FN", ""},
        {"names may repeat and count up",
         [](EOpcuaDeckBus& b) {
             // The first add has its own statement because the operands of + may be evaluated in
             // either order; the results must be 1, then 2.
             const int first = b.addNameB("x");
             return std::to_string(first) + std::to_string(b.addNameB("x"));
         },
         "12", ""},
        {"a boolean stored as 1 leaves the integers alone",
         [](EOpcuaDeckBus& b) {
             b.setValueB(1, true);
             return std::to_string(b.getValueB(1)) + " " + std::to_string(b.getSizeValuesI());
         },
         "1 0", ""},
        {"names and values of each kind are separate lists",
         [](EOpcuaDeckBus& b) {
             b.addNameR("A");
             b.addNameI("N");
             b.addNameS("L");
             b.setValueS(2, "two");
             // Traced, the text is "N", "L", size 2, "two", the empty gap element in brackets, and
             // 0 boolean names.
             return b.getNameI(1) + b.getNameS(1) + std::to_string(b.getSizeValuesS()) + b.getValueS(2) + "[" +
                    b.getValueS(1) + "]" + std::to_string(b.getSizeNamesB());
         },
         "NL2two[]0", ""},
        {"a cleared text list answers reads with the empty text again",
         [](EOpcuaDeckBus& b) {
             b.setValueS(1, "x");
             b.clearValuesS();
             b.clearValuesB();
             b.clearValuesI();
             return "[" + b.getValueS(1) + "]";
         },
         "[]", kEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EOpcuaDeckBus bus;
        std::string result;
        // stdoutOf returns only the printed text, so the row's result leaves through the captured
        // variable.
        const std::string printed = stdoutOf([&] { result = c.run(bus); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(printed, c.printed);
    }
}

TEST(DeckBus, DeletesThroughItsBaseAndAsAnArray)
{
    // The deleting destructors free what the lists hold (the sanitizer build sees a leak).
    EOpcuaDeckBus* one = new EOpcuaDeckBus();
    // A thousand characters do not fit inside a std::string object, so name and value both own
    // heap memory that the destructor has to free.
    one->addNameS(std::string(1000, 'n'));
    one->setValueS(5, std::string(1000, 'v'));
    // A new bus has no main model until one is set.
    EXPECT_EQ(one->mainModelPtr(), nullptr);
    delete one;
    EOpcuaDeckBus* many = new EOpcuaDeckBus[3];
    for (int i = 0; i < 3; ++i) many[i].setValueR(10, 1.0);
    // Each of the three elements holds a list of ten reals, so the array form has to destroy them
    // all.
    delete[] many;
}

// Callers that go through the table depend on positions, so adding, removing or moving a virtual
// member ahead of others shifts their entries and fails here.
TEST(DeckBus, TheVirtualTableKeepsItsOrder)
{
// Expands one base name to its four members in the order R, B, I, S, as in addNameR, addNameB,
// addNameI, addNameS.
#define BUS_ROW(name) &EOpcuaDeckBus::name##R, &EOpcuaDeckBus::name##B, &EOpcuaDeckBus::name##I, &EOpcuaDeckBus::name##S
    std::vector<long> entries = {clienttest::vtableEntryOf(&EOpcuaDeckBus::setMainModelPtr), clienttest::vtableEntryOf(&EOpcuaDeckBus::mainModelPtr)};
    // The parameters are auto because the four member pointers differ in type. A member that is no
    // longer virtual yields -1 and so fails the comparison below.
    const auto row = [&entries](auto r, auto b, auto i, auto s) {
        for (long e : {clienttest::vtableEntryOf(r), clienttest::vtableEntryOf(b), clienttest::vtableEntryOf(i), clienttest::vtableEntryOf(s)}) entries.push_back(e);
    };
    // The seven rows stand in table order; with four entries each and the two above they make 30.
    row(BUS_ROW(addName));
    row(BUS_ROW(getName));
    row(BUS_ROW(getSizeNames));
    row(BUS_ROW(setValue));
    row(BUS_ROW(getValue));
    row(BUS_ROW(getSizeValues));
    row(BUS_ROW(clearValues));
#undef BUS_ROW
    // The base's two, the destructor's two entries (complete and deleting), then the rows.
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries[0], 0);
    EXPECT_EQ(entries[1], 1);
    for (std::size_t k = 2; k < entries.size(); ++k) {
        SCOPED_TRACE(k);
        // The shift of 2 steps over the destructor's entries, which no member pointer can name:
        // addNameR at k = 2 must be entry 4, and clearValuesS at k = 29 entry 31.
        EXPECT_EQ(entries[k], static_cast<long>(k) + 2);
    }
}
