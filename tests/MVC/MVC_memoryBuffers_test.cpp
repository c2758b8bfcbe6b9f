// States kept in memory: the named text buffers with their listing and FMI text (read back by the
// text reader), the binary states with their byte layout checked with Debian's Python and cmp,
// bytes from outside that are refused, the description of the layout checked with xmllint, the
// WHEN and time-event lines both kinds carry, and the copies between buffers and between models.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MVC_tableModel.h"
#include "event_model.h"
#include "integrators/INTEG_event_handler.h"
#include "integrators/INTEG_timed_assign_controller.h"
#include "MVC/MVC_stateFiles.h"
#include "core/TKI_files.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"
#include "test_support.h"

using namespace mvctest;
using testsupport::WhenModel;
using testsupport::xmllint;

namespace {

// The serialised binary state of that name.
std::vector<char> bytesOf(INTEG_simula& model, const std::string& name)
{
    std::vector<char> out(model.getMemoryBufferFMIBinSize(name), '\x55');
    model.getMemoryBufferFMIBin(name, out.data());
    return out;
}

// The fixture "binstate": states S1, S2 (dyn 0, 1) with derivatives S1', S2', real unknowns X
// (unkR 0) and Q&R (unkR 2) with nothing at unkR 1, the integer unknown N (unkI 0); counts 2, 2,
// 3 and 1, so F = 4 + 8 (2 + 4 + 3) + 4 = 80.
struct BinaryModel : TableModel {
    explicit BinaryModel(const TempDir& folder)
        : TableModel(folder, "binstate", [](PartitionTableModel& m) {
              m.nUnknowns = 2;
              m.nStates = 2;
              m.nUnkR = 3;
              m.nUnkI = 1;
              // No STRING unknown: the layout of numbers only.
              m.nUnkS = 0;
          })
    {
    }
    void fill(double base)
    {
        model.dyn[0] = base + 1.5;
        model.dyn[1] = -2.25;
        model.der[0] = 0.1;
        model.der[1] = 1e-300;
        model.ldr[0] = base + 3.0;
        model.ldr[1] = 4.0;
        model.unkR[0] = 0.1 + 0.2;
        model.unkR[1] = 5e-324;
        model.unkR[2] = -0.0;
        model.unkI[0] = -7 - static_cast<int>(base);
    }
    std::vector<double> reals()
    {
        return {model.dyn[0],  model.dyn[1],  model.der[0],  model.der[1], model.ldr[0],
                model.ldr[1],  model.unkR[0], model.unkR[1], model.unkR[2]};
    }
    std::vector<char> bytes(const std::string& name) { return bytesOf(model, name); }
};

// Whether each of the three WHENs is still to be restored (not deactivated by a state line).
std::vector<bool> restoreMarks(INTEG_solver* solver)
{
    std::vector<bool> marks;
    for (int w = 0; w < 3; ++w) marks.push_back(solver->eventHandler->whenRestoreMark[w]);
    return marks;
}

std::string asText(const std::vector<char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

void appendLine(std::string& bytes, const std::string& line)
{
    const std::uint64_t length = line.size() + 1;
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes += line;
    bytes += '\0';
}

}  // namespace

// --- text buffers ------------------------------------------------------------------------------

TEST(TextBuffers, ASaveReplacesTheBufferOfItsNameAndNamesAreCaseSensitive)
{
    TempDir folder;
    StatesModel m(folder);
    m.X() = 1.0;
    m.Y() = 2.0;
    m.model.SAVE_VARS("s1", "X Y", 4);
    m.X() = 2.0;
    m.model.SAVE_VARS("s1", "X", 4);
    m.X() = 3.0;
    m.model.SAVE_VARS("S1", "X", 4);
    EXPECT_EQ(m.model.getMemoryBuffer("s1"), "Buffer s1 contains 1 variables with values:\n  X= 2 (-)\n");
    EXPECT_EQ(m.model.getMemoryBuffer("S1"), "Buffer S1 contains 1 variables with values:\n  X= 3 (-)\n");
    EXPECT_EQ(loggedLines("Saved variables to memory buffer \"S1\""),
              std::vector<std::string>{"Saved variables to memory buffer \"S1\" (1 variables,format: MEMORY)"});
    // Nothing is written to a file; a name with '\' separators is kept with '/'.
    m.model.SAVE_VARS("dir\\b", "Y", 4);
    EXPECT_EQ(m.model.getMemoryBuffer("dir/b"), "Buffer dir/b contains 1 variables with values:\n  Y= 2 (m)\n");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
    EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{}));
    // An absent buffer lists and serialises as the empty text.
    EXPECT_EQ(m.model.getMemoryBuffer("none"), "");
    EXPECT_EQ(m.model.getMemoryBufferFMI("none").size(), 0u);
}

TEST(TextBuffers, ListingShowsEveryEntryWithItsUnits)
{
    TempDir folder;
    StatesModel m(folder);
    m.X() = 0.1;
    m.Y() = 0.30000000000000004;
    m.S() = "a b";
    m.model.SAVE_VARS("u", "X Y S NOSUCH", 4);
    EXPECT_EQ(m.model.getMemoryBuffer("u"),
              "Buffer u contains 3 variables with values:\n"
              "  S= a b (-)\n"
              "  X= 0.1 (-)\n"
              "  Y= 0.30000000000000004 (m)\n");
}

TEST(TextBuffers, FmiTextOfABuffer)
{
    struct Case {
        const char* pattern;
        std::string text;
    };
    const std::string nul(1, '\0');
    const std::vector<Case> cases = {
        // Only the experiment's clock: the NUL alone.
        {"TIME TSTOP CINT", nul},
        // The last entry left out: its line feed stays before the NUL.
        {"S TIME", "S= plain\n" + nul},
        {"X Y", "X= 0.1\nY= 0.30000000000000004" + nul},
        {"B N", "B= TRUE\nN= -3" + nul},
        // Texts that the reader would not take back whole stand quoted, quotes inside doubled.
        {"F", "F= \"dir/file name.txt\"" + nul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        TempDir folder;
        StatesModel m(folder);
        m.X() = 0.1;
        m.Y() = 0.1 + 0.2;
        m.S() = "plain";
        m.F() = "dir/file name.txt";
        m.model.unkI[0] = -3;
        m.model.unkI[1] = 1;
        m.model.SAVE_VARS("b", c.pattern, 4);
        EXPECT_EQ(m.model.getMemoryBufferFMI("b"), c.text);
    }
    TempDir folder;
    StatesModel m(folder);
    m.S() = "two words; \"q\"";
    m.model.SAVE_VARS("b", "S", 4);
    EXPECT_EQ(m.model.getMemoryBufferFMI("b"), "S= \"two words; \"\"q\"\"\"" + nul);
    // The buffer itself holds the text as it was.
    EXPECT_EQ(m.model.getMemoryBuffer("b"), "Buffer b contains 1 variables with values:\n  S= two words; \"q\" (-)\n");
}

// The FMI entry points give a master the FMI text and read it back from a text file.
TEST(TextBuffers, FmiTextReadsBackThroughTheTextReader)
{
    TempDir folder;
    StatesModel saved(folder);
    saved.S() = "two words; \"q\"";
    saved.F() = "dir/file name.txt";
    saved.X() = 0.1 + 0.2;
    saved.R(1) = 5e-324;
    saved.model.unkI[0] = -3;
    saved.model.unkI[1] = 1;
    saved.model.unkI[2] = 2;
    saved.model.SAVE_STATE("st", 4, false);
    const std::string text = saved.model.getMemoryBufferFMI("st");
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\0');
    // A file's last line is ended (the reader refuses one cut inside a line); the text is not.
    testsupport::writeFile(folder.file("back.txt"), text.substr(0, text.size() - 1) + "\n");

    StatesModel restored(folder);
    restored.model.RESTORE_STATE("back.txt", 1, -1);
    EXPECT_EQ(restored.S(), "two words; \"q\"");
    EXPECT_EQ(restored.F(), "dir/file name.txt");
    EXPECT_TRUE(sameBits(restored.X(), 0.1 + 0.2));
    EXPECT_TRUE(sameBits(restored.R(1), 5e-324));
    EXPECT_EQ(restored.model.unkI[0], -3);
    EXPECT_EQ(restored.model.unkI[1], 1);
    EXPECT_EQ(restored.model.unkI[2], 2);
    // Every line read whole: no line fault (227), and every variable set.
    EXPECT_EQ(restored.reportCount(stateLineError), 0);
    const std::vector<std::string> summary = loggedLines("End of reading variables");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_NE(summary[0].find(", NOK: 0,"), std::string::npos) << summary[0];
}

TEST(TextBuffers, RestoreSetsTheSelectedVariablesAndCountsTheOthers)
{
    TempDir folder;
    StatesModel m(folder);
    m.X() = 0.1 + 0.2;
    m.Y() = -0.0;
    m.S() = "a b";
    m.model.SAVE_VARS("st", "X Y S", 4);
    m.X() = 9.0;
    m.Y() = 9.0;
    m.S() = "changed";
    capturedScreen().clear();
    m.model.RESTORE_VARS("st", "X S", 4, -1);
    EXPECT_TRUE(sameBits(m.X(), 0.1 + 0.2));
    EXPECT_EQ(m.Y(), 9.0);
    EXPECT_EQ(m.S(), "a b");
    EXPECT_EQ(loggedLines("Reading variables from"),
              std::vector<std::string>{"Reading variables from memory buffer \"st\""});
    EXPECT_EQ(loggedLines("End of reading"),
              std::vector<std::string>{"End of reading variables (OK: 2, NOK: 0, dismissed: 1, format: MEMORY)"});
    // A whole state, bit for bit; a buffer is never registered as an input file.
    m.model.RESTORE_STATE("st", 4, -1);
    EXPECT_TRUE(sameBits(m.Y(), -0.0));
    EXPECT_EQ(registeredPath("st"), "");
}

// --- binary states -----------------------------------------------------------------------------

TEST(BinaryStates, LayoutReadByPythonAndBytesThatComeBackTheSame)
{
    TempDir folder;
    BinaryModel m(folder);
    m.fill(0.0);
    const std::vector<double> saved = m.reals();
    m.model.SAVE_STATE("b", 8, false);
    ASSERT_EQ(m.model.getMemoryBufferFMIBinSize("b"), 80u);
    const std::vector<char> bytes = m.bytes("b");
    testsupport::writeFile(folder.file("b.bin"), asText(bytes));

    const std::string script =
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "values = struct.unpack('<i2d2d2d3di', data)\n"
        "print(values[0])\n"
        "for v in values[1:10]:\n"
        "    print(struct.pack('<d', v).hex())\n"
        "print(values[10])\n";
    const testsupport::CommandResult read = runPython(folder, script, folder.file("b.bin"));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    std::string expected = "1\n";
    for (double v : saved) expected += hexOf(v) + "\n";
    expected += "-7\n";
    EXPECT_EQ(read.output, expected);

    // Set under another name and serialised again: the same bytes.
    m.model.setMemoryBufferFMIBin("c", bytes.data(), bytes.size());
    testsupport::writeFile(folder.file("c.bin"), asText(m.bytes("c")));
    EXPECT_EQ(testsupport::runCommand("cmp " + testsupport::shellQuote(folder.file("b.bin")) + " " +
                                      testsupport::shellQuote(folder.file("c.bin")))
                  .exitCode,
              0);
    // Restored into the model's vectors, bit for bit.
    m.fill(10.0);
    m.model.RESTORE_STATE("c", 8, -1);
    const std::vector<double> restored = m.reals();
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(sameBits(restored[i], saved[i])) << restored[i];
    }
    EXPECT_EQ(m.model.unkI[0], -7);
    EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{}));
}

TEST(BinaryStates, AtMostTenBytesAfterTheFixedPartAreIgnored)
{
    TempDir folder;
    BinaryModel m(folder);
    m.fill(0.0);
    m.model.SAVE_STATE("b", 8, false);
    std::string bytes = asText(m.bytes("b")) + std::string(10, '\x7f');
    m.model.setMemoryBufferFMIBin("ten", bytes.data(), bytes.size());
    EXPECT_EQ(m.model.getMemoryBufferFMIBinSize("ten"), 80u);
    EXPECT_EQ(m.bytes("ten"), m.bytes("b"));
    EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{}));
    // An absent buffer has the size of a state without lines and writes nothing.
    EXPECT_EQ(m.model.getMemoryBufferFMIBinSize("none"), 80u);
    std::vector<char> untouched(80, '\x55');
    EXPECT_EQ(m.model.getMemoryBufferFMIBin("none", untouched.data()), 0);
    EXPECT_EQ(untouched, std::vector<char>(80, '\x55'));
}

// Bytes come from an FMI importer: each hostile form is refused with its reason and the buffer of
// that name keeps what it had. Nothing may be read past the count (the sanitizer build checks).
TEST(BinaryStates, HostileBytesAreRefusedAndTheBufferKept)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t count;
        std::string reason;
    };
    TempDir folder;
    BinaryModel m(folder);
    m.fill(0.0);
    m.model.SAVE_STATE("b", 8, false);
    const std::string fixed = asText(m.bytes("b"));
    auto withLength = [&](std::uint64_t length) {
        std::string bytes = fixed;
        bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
        return bytes + "abc";
    };
    const std::vector<Case> cases = {
        {"below the fixed part", fixed.substr(0, 79), 79, "the byte count 79 is below the fixed part of 80 bytes"},
        {"a line longer than the bytes left", withLength(100), 91,
         "the state line at byte 80 has the length 100, 3 bytes are left"},
        {"a line of length 0", withLength(0), 91, "the state line at byte 80 has the length 0, 3 bytes are left"},
        {"a count above 2^31", fixed, 2147483649ull,
         "the byte count 2147483649 is above the largest state size 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes in memory of exactly their own size.
        const std::vector<char> given(c.bytes.begin(), c.bytes.end());
        m.model.setMemoryBufferFMIBin("b", given.data(), c.count);
        EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{
                                   {stateWarning, "The bytes given for the binary memory buffer b are not a state of "
                                                  "this model (" + c.reason + "), nothing is stored"}}));
        EXPECT_EQ(asText(m.bytes("b")), fixed);
        // Nor is a buffer made under a new name.
        m.model.setMemoryBufferFMIBin("fresh", given.data(), c.count);
        EXPECT_TRUE(throwsFatal([&] { m.model.RESTORE_STATE("fresh", 8, -1); }));
        EXPECT_EQ(m.reportCount(stateFatal), 1);
        m.reports();
    }
}

TEST(BinaryStates, BytesOverABufferReplaceItsLines)
{
    TempDir folder;
    BinaryModel m(folder);
    m.fill(0.0);
    m.model.SAVE_STATE("b", 8, false);
    const std::string fixed = asText(m.bytes("b"));
    std::string two = fixed;
    appendLine(two, "@WHEN_INACTIVE binstate 1");
    appendLine(two, "@WHEN_INACTIVE binstate 2");
    m.model.setMemoryBufferFMIBin("b", two.data(), two.size());
    EXPECT_EQ(m.model.getMemoryBufferFMIBinSize("b"), 80u + 2 * (25 + 9));
    EXPECT_EQ(asText(m.bytes("b")), two);
    std::string one = fixed;
    appendLine(one, "@WHEN_INACTIVE binstate 3");
    m.model.setMemoryBufferFMIBin("b", one.data(), one.size());
    EXPECT_EQ(asText(m.bytes("b")), one);
    // A save over it keeps no line: SAVE_STATE hands a binary state no WHEN and no time event.
    m.model.SAVE_STATE("b", 8, false);
    EXPECT_EQ(asText(m.bytes("b")), fixed);
}

TEST(BinaryStates, DeletingTwiceReportsTheSecondTime)
{
    TempDir folder;
    BinaryModel m(folder);
    m.model.SAVE_STATE("b", 8, false);
    EXPECT_TRUE(m.solver->deleteStateBin("b"));
    EXPECT_EQ(loggedLines("Deleting"), std::vector<std::string>{"Deleting state from binary memory buffer \"b\""});
    bool deleted = true;
    EXPECT_TRUE(throwsFatal([&] { deleted = m.solver->deleteStateBin("b"); }));
    EXPECT_EQ(m.reports(),
              (std::vector<std::pair<int, std::string>>{{stateFatal, "Binary memory buffer b not found"}}));
    // The statement drops the result; a binary state and a text buffer of one name are unrelated.
    m.model.SAVE_STATE("x", 4, false);
    EXPECT_TRUE(throwsFatal([&] { m.model.DELETE_STATE_BIN("x"); }));
    EXPECT_NE(m.model.getMemoryBuffer("x"), "");
}

TEST(BinaryStates, DescriptionOfTheLayoutForXmllint)
{
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    TempDir folder;
    BinaryModel m(folder);
    std::string text = "unchanged";
    EXPECT_FALSE(m.solver->generateFMIBinaryStateInfo(text));
    EXPECT_EQ(text, "unchanged");
    m.model.FMI_FORCE_BINARY_STATE = true;
    m.model.deck = true;
    EXPECT_FALSE(m.solver->generateFMIBinaryStateInfo(text));
    EXPECT_EQ(text, "unchanged");
    m.model.deck = false;
    capturedScreen().clear();
    ASSERT_TRUE(m.solver->generateFMIBinaryStateInfo(text));
    EXPECT_EQ(loggedLines("Generating"),
              (std::vector<std::string>{
                  "Generating FMI binary state information since FMI_FORCE_BINARY_STATE=TRUE in this experiment...",
                  "Generating FMI binary state information finished."}));
    const std::string path = folder.file("fmi_state_info.xml");
    testsupport::writeFile(path, text);
    EXPECT_EQ(xmllint("--noout", path), "");
    EXPECT_EQ(xmllint("--xpath 'concat(/FmiBinaryStateDebug/items/@ndyn,\",\",//items/@nder,\",\",//items/@nalg)'", path),
              "2,2,0");
    struct Item {
        const char* id;
        const char* type;
        const char* index;
        const char* offset;
        const char* size;
        const char* typeC;
    };
    // The saved derivatives (indexes 5, 6) and the nameless unkR 1 (index 8) have no item.
    const std::vector<Item> items = {
        {"version", "metainfo", "0", "0", "4", "int"}, {"S1", "var", "1", "4", "8", "double"},
        {"S2", "var", "2", "12", "8", "double"},       {"S1'", "var", "3", "20", "8", "double"},
        {"S2'", "var", "4", "28", "8", "double"},      {"X", "var", "7", "52", "8", "double"},
        {"Q&R", "var", "9", "68", "8", "double"},      {"N", "var", "10", "76", "4", "int"},
    };
    EXPECT_EQ(xmllint("--xpath 'count(//item)'", path), std::to_string(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        SCOPED_TRACE(item.id);
        const std::string at = "(//item)[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(xmllint("--xpath 'concat(" + at + "/@type,\",\"," + at + "/@id,\",\"," + at + "/@index,\",\"," + at +
                              "/@offset,\",\"," + at + "/@size,\",\"," + at + "/@typeC)'",
                          path),
                  std::string(item.type) + "," + item.id + "," + item.index + "," + item.offset + "," + item.size +
                      "," + item.typeC);
    }
    EXPECT_NE(text.find("\n  <item type=\"var\" id=\"X\" index=\"7\" offset=\"52\" size=\"8\" typeC=\"double\" />\n"),
              std::string::npos)
        << text;
}

// The STRING values follow the numbers as items (a 64-bit length, the text and a NUL) after the
// item that counts them, read by Debian's Python; they come back whole (tabs, line ends, quotes,
// an empty text), bytes of the earlier form without them still read and leave the texts as they
// are, and texts of another number than the model's are refused.
TEST(BinaryStates, TextsFollowTheNumbersAndComeBack)
{
    TempDir folder;
    StatesModel saved(folder);
    const std::string text = "tab\there\nnl \"q\"\r";
    saved.S() = text;
    saved.F() = "";
    saved.X() = 0.1 + 0.2;
    saved.model.SAVE_STATE("b", 8, false);
    const std::vector<char> bytes = bytesOf(saved.model, "b");
    testsupport::writeFile(folder.file("b.bin"), asText(bytes));
    const PartitionTableModel& model = saved.model;
    const std::size_t fixed = 4 + 8 * (model.nUnknowns + 2 * model.nStates + model.nUnkR) + 4 * model.nUnkI;
    const std::string script =
        "import struct, sys\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "at = " + std::to_string(fixed) + "\n"
        "while at < len(data):\n"
        "    (length,) = struct.unpack_from('<Q', data, at)\n"
        "    item = data[at + 8:at + 8 + length]\n"
        "    assert item[-1:] == b'\\0'\n"
        "    print(repr(item[:-1].decode()))\n"
        "    at += 8 + length\n";
    const testsupport::CommandResult read = runPython(folder, script, folder.file("b.bin"));
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "'@STRING_VALUES 2'\n'tab\\there\\nnl \"q\"\\r'\n''\n");

    StatesModel restored(folder);
    restored.S() = "other";
    restored.F() = "other";
    restored.model.setMemoryBufferFMIBin("b", bytes.data(), bytes.size());
    restored.model.RESTORE_STATE("b", 8, -1);
    EXPECT_EQ(restored.S(), text);
    EXPECT_EQ(restored.F(), "");
    EXPECT_TRUE(sameBits(restored.X(), 0.1 + 0.2));
    // The earlier form: the fixed part alone, serialised again as it came.
    restored.S() = "kept";
    restored.model.setMemoryBufferFMIBin("earlier", bytes.data(), fixed);
    EXPECT_EQ(bytesOf(restored.model, "earlier"), std::vector<char>(bytes.begin(), bytes.begin() + fixed));
    restored.X() = 9.0;
    restored.model.RESTORE_STATE("earlier", 8, -1);
    EXPECT_EQ(restored.S(), "kept");
    EXPECT_TRUE(sameBits(restored.X(), 0.1 + 0.2));
    EXPECT_EQ(restored.reports(), (std::vector<std::pair<int, std::string>>{}));
    // One text where the model has two.
    std::string misfit(bytes.begin(), bytes.begin() + fixed);
    appendLine(misfit, "@STRING_VALUES 1");
    appendLine(misfit, "x");
    restored.model.setMemoryBufferFMIBin("misfit", misfit.data(), misfit.size());
    EXPECT_EQ(restored.reports(),
              (std::vector<std::pair<int, std::string>>{
                  {stateWarning, "The bytes given for the binary memory buffer misfit are not a state of this model "
                                 "(the state holds 1 texts, the model 2), nothing is stored"}}));
}

// The description lists the texts after the numbers: their item at the end of the fixed part and
// one item per STRING unknown, whose offset and size depend on the texts before it.
TEST(BinaryStates, DescriptionOfTheTexts)
{
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    TempDir folder;
    StatesModel m(folder);
    m.model.FMI_FORCE_BINARY_STATE = true;
    std::string text;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(m.solver->generateFMIBinaryStateInfo(text));
    testing::internal::GetCapturedStdout();
    const std::string path = folder.file("fmi_state_info.xml");
    testsupport::writeFile(path, text);
    EXPECT_EQ(xmllint("--noout", path), "");
    const PartitionTableModel& model = m.model;
    const std::size_t fixed = 4 + 8 * (model.nUnknowns + 2 * model.nStates + model.nUnkR) + 4 * model.nUnkI;
    const std::size_t index = model.nUnknowns + 2 * model.nStates + model.nUnkR + model.nUnkI + 1;
    const auto item = [&](const std::string& id) {
        const std::string at = "//item[@id=\"" + id + "\"]";
        return xmllint("--xpath 'concat(" + at + "/@type,\",\"," + at + "/@index,\",\"," + at + "/@offset,\",\"," +
                           at + "/@size,\",\"," + at + "/@typeC)'",
                       path);
    };
    EXPECT_EQ(item("stringValues"), "metainfo," + std::to_string(index) + "," + std::to_string(fixed) + ",25,line");
    EXPECT_EQ(item("S"), "string," + std::to_string(index + 1) + ",-1,-1,line");
    EXPECT_EQ(item("F"), "string," + std::to_string(index + 2) + ",-1,-1,line");
}

// --- state lines (a model of three WHENs in the partition "engine") ----------------------------

TEST(StateLinesInMemory, TextBufferKeepsTheWhensAndTimeEventsAndAppliesThem)
{
    TempDir folder;
    WhenModel<> m(folder);
    m.solver->eventHandler->whenArmed[0] = false;
    m.solver->eventHandler->whenArmed[2] = false;
    m.model.TSTOP = 10.0;
    m.model.addTimedAssignR(0.0, &m.model.TSTOP, 0.1, 5.0, "stop later", nullptr);
    m.model.SAVE_STATE("st", 4, false);

    // State lines sort before the variables: the time event, then the WHENs in their order.
    const std::string listing = m.model.getMemoryBuffer("st");
    EXPECT_NE(listing.find(" variables with values:\n  @TIME_EVENT = engine 5 TSTOP 0.1 REAL stop$later %%% (-)\n"
                           "  @WHEN_INACTIVE = engine 1 (-)\n  @WHEN_INACTIVE = engine 3 (-)\n"),
              std::string::npos)
        << listing;
    const std::string fmi = m.model.getMemoryBufferFMI("st");
    EXPECT_EQ(fmi.rfind("@TIME_EVENT engine 5 TSTOP 0.1 REAL stop$later %%%\n@WHEN_INACTIVE engine 1\n"
                        "@WHEN_INACTIVE engine 3\n",
                        0),
              0u)
        << fmi;

    // Read back with a selection that takes no variable: the state lines apply all the same.
    m.model.clearEventMaps();
    EXPECT_EQ(restoreMarks(m.solver), (std::vector<bool>{true, true, true}));
    capturedScreen().clear();
    m.model.RESTORE_VARS("st", "NOTHING", 4, -1);
    EXPECT_EQ(restoreMarks(m.solver), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(m.solver->timedAssigns->saveEvents(m.solver),
              std::vector<std::string>{"@TIME_EVENT engine 5 TSTOP 0.1 REAL stop$later %%%"});
    const std::vector<std::string> summary = loggedLines("End of reading variables");
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].find("WHEN"), std::string::npos) << summary[0];
    EXPECT_NE(summary[0].find(", NOK: 0, dismissed: "), std::string::npos) << summary[0];
}

TEST(StateLinesInMemory, BinaryStateFromSaveStateHasNoLines)
{
    TempDir folder;
    WhenModel<> m(folder);
    m.solver->eventHandler->whenArmed[1] = false;
    m.model.addTimedAssignR(0.0, &m.model.TSTOP, 0.1, 5.0, "stop later", nullptr);
    m.model.SAVE_STATE("b", 8, false);
    // The model has no value vectors: F is the version alone.
    EXPECT_EQ(m.model.getMemoryBufferFMIBinSize("b"), 4u);
    EXPECT_EQ(asText(bytesOf(m.model, "b")), std::string("\x01\x00\x00\x00", 4));
}

TEST(StateLinesInMemory, BinaryBytesWithAWhenAndANullLine)
{
    TempDir folder;
    WhenModel<> m(folder);
    std::string bytes("\x01\x00\x00\x00", 4);
    appendLine(bytes, "@WHEN_INACTIVE engine 2");
    appendLine(bytes, "NULL");
    ASSERT_EQ(bytes.size(), 4u + 8 + 24 + 8 + 5);
    m.model.setMemoryBufferFMIBin("b", bytes.data(), bytes.size());
    EXPECT_EQ(m.model.getMemoryBufferFMIBinSize("b"), bytes.size());
    EXPECT_EQ(asText(bytesOf(m.model, "b")), bytes);
    capturedScreen().clear();
    m.model.RESTORE_STATE("b", 8, -1);
    EXPECT_EQ(restoreMarks(m.solver), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(loggedLines("Reading variables from"),
              std::vector<std::string>{"Reading variables from binary memory buffer \"b\""});
    EXPECT_EQ(loggedLines("End of reading"), std::vector<std::string>{});

    // A WHEN of another partition is discarded.
    std::string other("\x01\x00\x00\x00", 4);
    appendLine(other, "@WHEN_INACTIVE turbine 1");
    m.model.setMemoryBufferFMIBin("o", other.data(), other.size());
    capturedScreen().clear();
    m.model.RESTORE_STATE("o", 8, -1);
    EXPECT_TRUE(m.solver->eventHandler->whenRestoreMark[0]);
    EXPECT_EQ(loggedLines("Discarded"),
              std::vector<std::string>{"Discarded loading a WHEN state, the partition name is different"});
}

// --- copying -----------------------------------------------------------------------------------

TEST(CopyVars, RefusalsLeaveTheDestinationAsItWas)
{
    struct Case {
        const char* what;
        const char* source;
        int sourceFormat;
        const char* target;
        int targetFormat;
        int code;
        std::string message;
    };
    TempDir folder;
    const std::vector<Case> cases = {
        {"from a text file", "a.txt", 1, "dst", 4, stateFatal,
         "Error: COPY_VARS function is not implemented for this kind of input format (ASCII)"},
        {"to an XML file", "src", 4, "out.xml", 3, stateFatal,
         "Error: COPY_VARS function is not implemented for this kind of output format (XML)"},
        {"from a missing buffer", "foo", 4, "dst", 4, stateFatal, "Memory buffer foo not found"},
        {"from format 9", "src", 9, "dst", 4, stateWarning,
         "In COPY_VARS() function, the file format 9 is not available, nothing is done with " + folder.file("src")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatesModel m(folder);
        m.X() = 1.0;
        m.model.SAVE_VARS("src", "X", 4);
        m.X() = 2.0;
        m.model.SAVE_VARS("dst", "X", 4);
        const std::string before = m.model.getMemoryBuffer("dst");
        m.reports();
        bool copied = true;
        EXPECT_EQ(throwsFatal([&] { copied = m.model.COPY_VARS(c.source, c.sourceFormat, c.target, c.targetFormat, "*"); }),
                  c.code == stateFatal);
        EXPECT_FALSE(c.code == stateWarning && copied);
        EXPECT_EQ(m.reports(), (std::vector<std::pair<int, std::string>>{{c.code, c.message}}));
        EXPECT_EQ(m.model.getMemoryBuffer("dst"), before);
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{});
    }
}

TEST(CopyVars, ABufferIsCopiedWholeWhateverThePattern)
{
    TempDir folder;
    StatesModel m(folder);
    m.X() = 1.0;
    m.S() = "a b";
    m.model.SAVE_VARS("src", "X S", 4);
    m.X() = 2.0;
    m.model.SAVE_VARS("dst", "X Y", 4);
    capturedScreen().clear();
    EXPECT_TRUE(m.model.COPY_VARS("src", 4, "dst", 4, "NOTHING_MATCHES"));
    EXPECT_EQ(m.model.getMemoryBuffer("dst"), "Buffer dst contains 2 variables with values:\n  S= a b (-)\n  X= 1 (-)\n");
    EXPECT_EQ(loggedLines("Copying"),
              std::vector<std::string>{"Copying variables from memory buffer \"src\" to memory buffer \"dst\""});
    EXPECT_EQ(loggedLines("End of copying"), std::vector<std::string>{"End of copying variables from memory buffer."});
    // Onto itself: as it was.
    EXPECT_TRUE(m.model.COPY_VARS("src", 4, "src", 4, "*"));
    EXPECT_EQ(m.model.getMemoryBuffer("src"), "Buffer src contains 2 variables with values:\n  S= a b (-)\n  X= 1 (-)\n");
    // The copy is a buffer of its own.
    m.model.RESTORE_STATE("dst", 4, -1);
    EXPECT_EQ(m.X(), 1.0);
}

// The fixtures "copy_target" and "copy_source": X REAL in both; N REAL here, INTEGER there; MODE of
// the type t_mode in both; OTHER of t_mode here and of t_kind there; I INTEGER and S STRING in both;
// F and ONLY_HERE only here.
TEST(CopyPart, VariablesOfTheSameTypeAreCopiedFromTheOtherModel)
{
    TempDir folder;
    TableModel target(folder, "copy_target");
    TableModel source(folder, "copy_source");
    source.model.unkR[0] = 2.5;
    source.model.unkI[0] = 4;
    source.model.unkI[1] = 2;
    source.model.unkI[2] = 2;
    source.model.unkI[3] = 9;
    source.model.unkS[0] = "text";
    target.model.unkR[1] = -1.0;
    target.model.unkR[2] = -2.0;
    for (int i = 0; i < 2; ++i) target.model.unkI[i] = 1;
    EXPECT_EQ(target.model.copyPart(&target.model, "*"), 0);
    EXPECT_EQ(target.model.copyPart(&source.model, "X N MODE OTHER I S F ONLY_HERE"), 4);
    EXPECT_EQ(target.model.unkR[0], 2.5);
    EXPECT_EQ(target.model.unkR[1], -1.0);
    EXPECT_EQ(target.model.unkR[2], -2.0);
    EXPECT_EQ(target.value("MODE"), source.value("MODE"));
    EXPECT_EQ(target.model.unkI[0], 2);
    EXPECT_EQ(target.model.unkI[1], 1);
    EXPECT_EQ(target.model.unkI[2], 9);
    EXPECT_EQ(target.model.unkS[0], "text");
}
