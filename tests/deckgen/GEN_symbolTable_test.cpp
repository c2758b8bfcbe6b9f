// The partition symbol tables of the sample decks: what gst hands over, read with the runtime's
// XML layer attribute by attribute as the table reader reads it, compared with an independent
// reading by Debian's Python (xml.etree, its own manifest reader), and the TJ1 entries against
// the deck's design.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "GEN_testDecks.h"
#include "core/TKI_base64.h"
#include "test_support.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

// The partition symbol table of each sample deck is checked in stages. The first test joins the
// chunks, decrypts them and finds the generated plain file, so the other tests can read that file
// directly. They check its elements and attributes, then compare the text from dumpNode() with the
// output of a Python script. For TJ1, decodeVariables() also unpacks the packed attributes into
// Decoded records, which are held against a table of expected entries. Every test loads its own
// document, so the tests share no state and may run in any order.
class SymbolTable : public testing::TestWithParam<gentest::Deck (*)()> {
protected:
    // The parameter is a function that returns a deck, so the second pair of parentheses calls it.
    // Each call of deck() asks for the deck anew.
    gentest::Deck deck() const { return GetParam()(); }
    std::string plainTable() const { return gentest::generatedFile(deck(), ".stab.xml"); }
};

// GoogleTest appends this text to the test name. It must be unique among the parameters and hold
// only letters, digits and underscores, so a new deck's name has to keep to that.
std::string deckLabel(const testing::TestParamInfo<gentest::Deck (*)()>& info)
{
    return info.param().name;
}

TEST_P(SymbolTable, HandedOverTableIsThePlainTableEncryptedInOneBase64Line)
{
    const gentest::Deck d = deck();
    const std::string cipher = gentest::joinChunks(d.symbolTable);
    // The declared length must match the joined text, or a reader that relies on it would stop
    // short or run past the end.
    ASSERT_EQ(cipher.size(), d.symbolTable.length);
    // Padding is allowed for separately; a line break or a space inside the text fails here.
    for (const char c : cipher) ASSERT_TRUE(isBase64Char(c) || c == '=') << "not one Base64 line";
    std::string plain;
    ASSERT_TRUE(gentest::decryptWith(builtinAesKeyText(), cipher, plain));
    EXPECT_EQ(plain, plainTable());

    // This division rounds up, so a partly filled last chunk counts as one: 10000 characters in
    // chunks of 4096 give (10000 + 4095) / 4096 = 3.
    const unsigned chunks = (d.symbolTable.length + d.symbolTable.chunkLength - 1) / d.symbolTable.chunkLength;
    if (std::string(d.name) == "tesk_sqrt") {
        // total/4: four chunks, the last one exactly full.
        EXPECT_EQ(d.symbolTable.chunkLength * 4, d.symbolTable.length);
        // With a chunk length of a quarter of the total, the rounding must add nothing; a fifth,
        // empty chunk would be wrong.
        EXPECT_EQ(chunks, 4u);
    } else {
        EXPECT_EQ(d.symbolTable.chunkLength, 4096u);
        // More than one chunk is required so that this deck really exercises the joining.
        EXPECT_GT(chunks, 1u);
    }
}

// Every attribute the table reader requires, read with the XML layer's required checks, each of
// the kind the reader reads it as; the count attributes agree with the children.
TEST_P(SymbolTable, EveryElementReadsAsTheTableReaderReadsIt)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(plainTable(), "partitionStab", "1.0", errors)) << errors;
    TKI_xmlNode* root = document.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->nodeName(), "partitionStab");
    std::string version;
    ASSERT_TRUE(root->attributeCheck("version", version, errors, true));
    // The version is compared as text, so 6.0.0 would not pass for 6.0.
    EXPECT_EQ(version, "6.0");

    enum Kind { Text, Int, Real };
    // The keys are element paths below the root, and each list names the attributes that element
    // must have. An empty list means that the element carries none, as for boxes and dbgboxes. An
    // attribute added to the table format has to be added here too.
    const std::map<std::string, std::vector<std::pair<const char*, Kind>>> attributes = {
        {"types", {{"n", Int}}},
        {"types/t", {{"t", Text}, {"n", Text}, {"cn", Text}, {"ci", Int}}},
        {"vars", {{"n", Int}}},
        {"vars/v", {{"id", Int}, {"n", Text}, {"u", Text}, {"et", Int}, {"eg", Int}, {"t", Text}, {"i", Text},
                    {"ci", Int}, {"ll", Real}, {"rl", Real}, {"s", Text}, {"a", Text}, {"p", Int}}},
        {"boundaries", {{"n", Int}}},
        {"boundaries/b", {{"id", Text}, {"i", Int}, {"b", Int}}},
        {"eqts", {{"total", Int}, {"dbg", Int}}},
        {"eqts/e", {{"id", Int}, {"e", Text}, {"t", Text}, {"v", Text}, {"z", Text}, {"b", Text}}},
        {"boxes", {}},
        {"boxes/b", {{"id", Int}, {"o", Int}, {"n", Int}, {"v", Text}}},
        {"dbgvars", {{"n", Int}}},
        {"dbgvars/dv", {{"id", Text}, {"p", Int}}},
        {"dbgboxes", {}},
        {"dbgboxes/db", {{"id", Text}, {"b", Int}}}};
    auto readAll = [&](TKI_xmlNode* node, const std::string& path) {
        const auto expected = attributes.find(path);
        // An unlisted element is reported and left at once, because there is no list to read
        // through the end iterator. The walk itself goes on with the next element.
        if (expected == attributes.end()) {
            ADD_FAILURE() << "unexpected element " << path;
            return;
        }
        // The equal count, together with the successful reading of each listed attribute, shows
        // that the element has exactly these attributes and no extra one.
        EXPECT_EQ(node->attributeCount(), expected->second.size()) << path;
        for (const auto& attribute : expected->second) {
            std::string text;
            int number = 0;
            double real = 0.0;
            // The kind selects the typed reading function, so a text that is no number fails where
            // the reader expects one.
            const bool read = attribute.second == Int    ? node->attributeCheckInt(attribute.first, number, errors, true)
                              : attribute.second == Real ? node->attributeCheckDouble(attribute.first, real, errors, true)
                                                         : node->attributeCheck(attribute.first, text, errors, true);
            EXPECT_TRUE(read) << path << " " << attribute.first << ": " << errors;
        }
    };
    std::vector<std::string> order;
    std::set<int> ids;
    // The walk ends at a node whose isNull() is true, not at a null pointer.
    for (TKI_xmlNode* section = root->firstChild(); !section->isNull(); section = section->nextSiblingElement()) {
        const std::string name = section->nodeName();
        order.push_back(name);
        readAll(section, name);
        int children = 0;
        for (TKI_xmlNode* child = section->firstChild(); !child->isNull(); child = child->nextSiblingElement()) {
            readAll(child, name + "/" + child->nodeName());
            ++children;
            if (name == "vars") {
                // insert() reports false in `second` for an id already in the set, so a duplicate
                // fails at the element that repeats it.
                EXPECT_TRUE(ids.insert(child->attribute_int("id")).second);
            }
            if (name == "boxes") {  // a residue id of -1 would end the reading
                // Commas are put around the list so that only a whole entry matches: "-1,2"
                // becomes ",-1,2," and is found, while "1,-12" becomes ",1,-12," and is not.
                EXPECT_EQ(("," + child->attribute("v") + ",").find(",-1,"), std::string::npos);
            }
        }
        // The eqts element counts its children in dbg. Its total is a different number, 4 for TJ1
        // with its four unknowns.
        const char* count = name == "eqts" ? "dbg" : "n";
        // These two sections have no count attribute to compare with.
        if (name != "boxes" && name != "dbgboxes") {
            EXPECT_EQ(section->attribute_int(count), children) << name;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"types", "vars", "boundaries", "eqts", "boxes", "dbgvars", "dbgboxes"}));
    // Ids 1, 2, ... in document order.
    int expectedId = 1;
    // The set runs in ascending order, so this shows that the ids start at 1 and have no gap: with
    // 1, 2 and 4, the third comparison would be 4 against 3.
    for (const int id : ids) EXPECT_EQ(id, expectedId++);
}

// The document as the XML layer reads it, one line per element: path, then its attributes in order.
void dumpNode(TKI_xmlNode* node, const std::string& path, std::string& out)
{
    // The root is given an empty path, so its line starts with /partitionStab, and every deeper
    // element repeats the names of its ancestors. An element's line comes before those of its
    // children. The Python script prints the same layout, so a change of format has to be made in
    // both.
    const std::string here = path + "/" + node->nodeName();
    out += here;
    // Attributes end with a null pointer, unlike child elements, which end with a node whose
    // isNull() is true.
    for (TKI_xmlAttributeNode* a = node->firstAttribute(); a != nullptr; a = node->nextAttribute())
        out += " " + a->name() + "=" + a->value(node);
    out += "\n";
    for (TKI_xmlNode* child = node->firstChild(); !child->isNull(); child = child->nextSiblingElement())
        dumpNode(child, here, out);
}

// The script gets the manifest and the table. Its standard output is its own dump of the document,
// and its exit code tells whether the table agrees with the manifest.
TEST_P(SymbolTable, PythonReadsTheSameDocumentAndFindsTheManifestInIt)
{
    const gentest::Deck d = deck();
    testsupport::TempDir temp;
    const std::string table = temp.file("table.xml");
    testsupport::writeFile(table, plainTable());
    // Standard error goes to a file of its own, so that reported differences cannot mix with the
    // dump compared below. The file's text is shown if the script fails.
    const testsupport::CommandResult python =
        testsupport::runCommand(std::string(testsupport::debianPython()) + " " +
                                testsupport::shellQuote(TEST_DATA_DIR "/stab_reading.py") + " " +
                                testsupport::shellQuote(d.manifest) + " " + testsupport::shellQuote(table) + " 2>" +
                                testsupport::shellQuote(temp.file("differences.txt")));
    EXPECT_EQ(python.exitCode, 0) << testsupport::readFile(temp.file("differences.txt"));

    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(plainTable(), "", "", errors)) << errors;
    std::string ours;
    dumpNode(document.getRoot(), "", ours);
    EXPECT_EQ(ours, python.output);
}

// A deck function added here gets every TEST_P above. Its table must then come in chunks of 4096
// characters, which the chunk test expects of each deck but tesk_sqrt.
INSTANTIATE_TEST_SUITE_P(SampleDecks, SymbolTable, testing::Values(&gentest::sqrtDeck, &gentest::tj1Deck), deckLabel);

// One variable element as the table reader decodes it.
struct Decoded {
    // The vector's tag, such as dyn or unkR, or "?" for a code outside the known tags.
    std::string store;
    int index;
    // The bare category code; the numbers are listed above the expected rows.
    int category;
    bool alias, editable, traced, stored;
    std::string deckIn, deckOut;
    std::string target;  // the name of the element "et" points to
    double low, high;
    std::string units;
};

// Two bits can also hold 3. That gives an empty text, which equals none of the expected
// visibilities, so the comparison fails instead of hiding it.
std::string visibilityOf(int bits)
{
    return bits == 1 ? "PUBLIC" : bits == 2 ? "PRIVATE" : bits == 0 ? "NO" : "";
}

// Two passes are needed because "et" holds an id, and the element it points to may stand later in
// the document. The first pass collects all names by id, and the second decodes.
std::map<std::string, Decoded> decodeVariables(TKI_xmlNode* root)
{
    // The position in this list is the storage code in the lowest five bits of "p": dyn is 0, unkR
    // is 3, cteT is 10. Reordering the list would change what every table entry decodes to.
    static const char* const kTags[] = {"dyn",  "res",  "der",  "unkR", "unkI", "unkS", "unkT",
                                        "cteR", "cteI", "cteS", "cteT", "ldr",  "typ"};
    std::map<int, std::string> names;
    std::map<std::string, Decoded> decoded;
    TKI_xmlNode* vars = root->firstChild("vars");
    for (TKI_xmlNode* v = vars->firstChild(); !v->isNull(); v = v->nextSiblingElement())
        names[v->attribute_int("id")] = v->attribute("n");
    for (TKI_xmlNode* v = vars->firstChild(); !v->isNull(); v = v->nextSiblingElement()) {
        // One number packs the storage code (bits 0-4), the category (5-9), four flags (10-13) and
        // two visibilities (14-15 and 16-17). WFCMD, for example, is 3 + 32 + 2048 + 8192 + 16384
        // + 65536 = 92195: unkR, category 1, editable, stored, and PUBLIC both ways.
        const int p = v->attribute_int("p");
        Decoded d;
        // Five bits reach up to 31 but there are 13 tags, so the code is checked before it is used
        // as an index.
        d.store = (p & 31) < 13 ? kTags[p & 31] : "?";
        d.index = v->attribute_int("ci");
        d.category = (p >> 5) & 31;
        d.alias = (p >> 10) & 1;
        d.editable = (p >> 11) & 1;
        d.traced = (p >> 12) & 1;
        d.stored = (p >> 13) & 1;
        d.deckIn = visibilityOf((p >> 14) & 3);
        d.deckOut = visibilityOf((p >> 16) & 3);
        // A variable that is no alias points to itself, so N has the target N, while THRUST has
        // FN. An id that no element has gives an empty name, which then differs from the expected
        // target.
        d.target = names[v->attribute_int("et")];
        d.low = v->attribute_double("ll");
        d.high = v->attribute_double("rl");
        d.units = v->attribute("u");
        // Entries are kept by name, so a name used twice would leave one entry fewer and show up
        // in the size check of the test.
        decoded[v->attribute("n")] = d;
    }
    return decoded;
}

// The TJ1 entries as the deck's design gives them (storage, category, visibility, flags, range).
TEST(TurbojetSymbolTable, EntriesAreTheDesigns)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(gentest::generatedFile(gentest::tj1Deck(), ".stab.xml"), "", "", errors));
    const std::map<std::string, Decoded> vars = decodeVariables(document.getRoot());
    EXPECT_EQ(vars.size(), 78u);  // 71 variables, 5 constant tables, 2 aliases

    // category codes: BOUNDARY 1, DYNAMIC 2, DERIVATIVE 3, ALGEBRAIC 4, EXPLICIT 6, DISCRETE 7,
    // DATA_VAR 8, CTE 9
    struct Row {
        const char* name;
        Decoded expected;
    };
    // The values follow the field order of Decoded. The four flags are alias, editable, traced and
    // stored, followed by deck input and deck output visibility. An alias repeats the storage
    // place of its target: THRUST and FN are both unkR 39. The rows are a selection, so a variable
    // not listed here is covered by the total count and the Python comparison.
    const Row rows[] = {
        {"N", {"dyn", 0, 2, false, true, false, false, "PUBLIC", "PUBLIC", "N", 0, 20000, "rpm"}},
        {"WFA", {"dyn", 1, 2, false, true, false, false, "PUBLIC", "PUBLIC", "WFA", 0, 2, "kg/s"}},
        {"BETA", {"dyn", 2, 4, false, true, true, false, "NO", "PUBLIC", "BETA", 0, 0, "-"}},
        {"PRT", {"dyn", 3, 4, false, true, true, false, "NO", "PUBLIC", "PRT", 0, 0, "-"}},
        {"N'", {"der", 0, 3, false, true, false, false, "NO", "PUBLIC", "N'", 0, 0, "rpm/s"}},
        {"WFA'", {"der", 1, 3, false, true, false, false, "NO", "PUBLIC", "WFA'", 0, 0, "kg/s2"}},
        {"WFCMD", {"unkR", 0, 1, false, true, false, true, "PUBLIC", "PUBLIC", "WFCMD", 0, 2, "kg/s"}},
        {"ALT", {"unkR", 1, 1, false, true, false, false, "PUBLIC", "PUBLIC", "ALT", -500, 15000, "m"}},
        {"MN", {"unkR", 2, 1, false, true, false, false, "PUBLIC", "PUBLIC", "MN", 0, 1.5, "-"}},
        {"T0", {"unkR", 3, 1, false, true, false, false, "PUBLIC", "PUBLIC", "T0", 150, 350, "K"}},
        {"P0", {"unkR", 4, 1, false, true, false, false, "PUBLIC", "PUBLIC", "P0", 1, 120, "kPa"}},
        {"A8", {"unkR", 5, 8, false, true, false, false, "PRIVATE", "PUBLIC", "A8", 0, 0, "m2"}},
        {"XJ", {"unkR", 6, 8, false, true, false, false, "PUBLIC", "PUBLIC", "XJ", 0, 0, "kg.m2"}},
        {"WFLIMCUT", {"unkR", 11, 8, false, true, false, false, "PUBLIC", "NO", "WFLIMCUT", 0, 0, "kg/s"}},
        {"DWF", {"unkR", 12, 7, false, true, false, false, "NO", "PUBLIC", "DWF", 0, 0, "kg/s"}},
        {"T2", {"unkR", 13, 6, false, true, false, false, "NO", "NO", "T2", 0, 0, "K"}},
        {"W2", {"unkR", 17, 6, false, true, false, true, "NO", "PUBLIC", "W2", 0, 0, "kg/s"}},
        {"T4", {"unkR", 26, 6, false, true, false, true, "NO", "PUBLIC", "T4", 0, 2500, "K"}},
        {"FN", {"unkR", 39, 6, false, true, false, true, "NO", "PUBLIC", "FN", 0, 0, "kN"}},
        {"SFC", {"unkR", 40, 6, false, true, false, true, "NO", "PUBLIC", "SFC", 0, 0, "g/(kN.s)"}},
        {"RW8", {"unkR", 42, 6, false, true, false, false, "NO", "NO", "RW8", 0, 0, "-"}},
        {"XMODE", {"unkI", 0, 8, false, true, false, false, "PUBLIC", "PUBLIC", "XMODE", 0, 0, "-"}},
        {"NLIMHIT", {"unkI", 1, 7, false, true, false, false, "NO", "PUBLIC", "NLIMHIT", 0, 0, "-"}},
        {"LIMACT", {"unkI", 2, 7, false, true, false, false, "NO", "PUBLIC", "LIMACT", 0, 0, "-"}},
        {"NOZZLE", {"unkI", 3, 6, false, true, false, false, "NO", "PUBLIC", "NOZZLE", 0, 0, "-"}},
        {"CSDONE", {"unkI", 4, 7, false, true, false, false, "NO", "NO", "CSDONE", 0, 0, "-"}},
        {"XFAIL", {"unkI", 5, 8, false, true, false, false, "PUBLIC", "PUBLIC", "XFAIL", 0, 0, "-"}},
        {"ENGSTATE", {"unkS", 0, 7, false, true, false, false, "NO", "PUBLIC", "ENGSTATE", 0, 0, "-"}},
        {"NDES", {"cteR", 0, 9, false, true, false, false, "NO", "NO", "NDES", 0, 0, "-"}},
        {"PRCRIT", {"cteR", 14, 9, false, true, false, false, "NO", "NO", "PRCRIT", 0, 0, "-"}},
        {"TC_WC", {"cteT", 0, 9, false, false, false, false, "NO", "NO", "TC_WC", 0, 0, "-"}},
        {"TT_FP", {"cteT", 3, 9, false, false, false, false, "NO", "NO", "TT_FP", 0, 0, "-"}},
        {"TT_EFF", {"cteT", 4, 9, false, false, false, false, "NO", "NO", "TT_EFF", 0, 0, "-"}},
        {"THRUST", {"unkR", 39, 6, true, true, false, true, "NO", "PUBLIC", "FN", 0, 0, "kN"}},
        {"OPR", {"unkR", 18, 6, true, true, false, false, "NO", "NO", "PRC", 0, 0, "-"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto found = vars.find(row.name);
        // A missing name ends the test here, because the iterator could not be read.
        ASSERT_NE(found, vars.end());
        const Decoded& got = found->second;
        const Decoded& want = row.expected;
        EXPECT_EQ(got.store, want.store);
        EXPECT_EQ(got.index, want.index);
        EXPECT_EQ(got.category, want.category);
        EXPECT_EQ(got.alias, want.alias);
        EXPECT_EQ(got.editable, want.editable);
        EXPECT_EQ(got.traced, want.traced);
        EXPECT_EQ(got.stored, want.stored);
        EXPECT_EQ(got.deckIn, want.deckIn);
        EXPECT_EQ(got.deckOut, want.deckOut);
        EXPECT_EQ(got.target, want.target);
        // Exact comparison of doubles works here because both sides are plain decimal values
        // converted from text, with no arithmetic in between.
        EXPECT_EQ(got.low, want.low);
        EXPECT_EQ(got.high, want.high);
        EXPECT_EQ(got.units, want.units);
    }

    // Aliases come last, after every variable.
    TKI_xmlNode* root = document.getRoot();
    std::vector<std::string> last;
    for (TKI_xmlNode* v = root->firstChild("vars")->firstChild(); !v->isNull(); v = v->nextSiblingElement())
        last.push_back(v->attribute("n"));
    // Stepping back two places needs at least two elements. The rows above ensure this, since the
    // test would have ended there without THRUST and OPR.
    EXPECT_EQ(std::vector<std::string>(last.end() - 2, last.end()), (std::vector<std::string>{"THRUST", "OPR"}));

    // The boundaries with their bound laws, the box of the turbine and nozzle, the residue boxes.
    std::vector<std::string> boundaries;
    // Each boundary is folded into one text of name, boundary number and bound law: T0:3:1 is
    // boundary 3 under law 1. One comparison then covers content, count and order.
    for (TKI_xmlNode* b = root->firstChild("boundaries")->firstChild(); !b->isNull(); b = b->nextSiblingElement())
        boundaries.push_back(b->attribute("id") + ":" + b->attribute("i") + ":" + b->attribute("b"));
    EXPECT_EQ(boundaries, (std::vector<std::string>{"WFCMD:0:0", "ALT:1:0", "MN:2:0", "T0:3:1", "P0:4:2"}));
    TKI_xmlNode* equations = root->firstChild("eqts");
    EXPECT_EQ(equations->attribute("total"), "4");
    // Only the first box element is looked at: the one that joins BETA and PRT, whose number 1
    // also appears among the residue boxes below.
    TKI_xmlNode* box = equations->firstChild("e");
    EXPECT_EQ(box->attribute("t"), "I");
    EXPECT_EQ(box->attribute("v"), "BETA,PRT");
    EXPECT_EQ(box->attribute("e"), "Turbine flow and nozzle flow match");
    EXPECT_EQ(box->attribute("b"), "1");
    std::vector<std::string> residueBoxes;
    for (TKI_xmlNode* b = root->firstChild("boxes")->firstChild(); !b->isNull(); b = b->nextSiblingElement())
        residueBoxes.push_back(b->attribute("id") + ":" + b->attribute("o") + ":" + b->attribute("v"));
    // Residue ids count from 1 but the offset counts from 0. Box 1 holds residues 3 and 4 and
    // starts at offset 2, behind residues 1 and 2, while the global box -1 starts at 0 and covers
    // all four.
    EXPECT_EQ(residueBoxes, (std::vector<std::string>{"-1:0:1,2,3,4", "1:2:3,4"}));
}

}  // namespace
