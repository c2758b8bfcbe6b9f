// The partition symbol table reader against plain XML fixtures that the build encrypts with
// openssl (tests/MVC/data/partition_tables): what a model built from them holds is compared
// with an independent reading of the plain files by Debian's Python, and every refused table
// gives its reason.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_symbol_prop.h"
#include "core/TKI_enumNames.h"
#include "partition_table_model.h"
#include "test_support.h"

using testsupport::PartitionTableModel;
using testsupport::encryptedTable;

namespace {

// TEST_DATA_DIR has to expand to a string literal, because the path is formed by joining adjacent
// literals at compile time. The reference reading takes its plain .xml fixtures from here.
const char* const kTablesDir = TEST_DATA_DIR "/partition_tables";

// The reference reading: one line per fact, tab-separated.
//   T name type vector index           a declared type
//   V name type vector index category low high units station ordinal alias label z box kindI
//                                      a variable (arrays as their elements; ordinal "-" for
//                                      elements), after boundaries, boxes and shadow names
//   A name target                      a further name of a variable
//   P name alias station edit store trace deckIn deckOut   a property record that is not the
//                                      default one
//   B name number law                  a boundary
//   R box offset ids                   a residue box
//   D position name                    the explicit variables in calculation order
//   C equations
const char* const kReferenceScript = R"PY(
import re
import sys
import xml.etree.ElementTree as ET

TAGS = ["dyn", "res", "der", "unkR", "unkI", "unkS", "unkT", "cteR", "cteI", "cteS",
        "cteT", "ldr", "typ", "elmstr", "elmind"]
VISIBILITY = {0: "NO", 1: "PUBLIC", 2: "PRIVATE", 3: ""}

def dash(text):
    return "" if text == "-" else text

def is_shadow(name):
    return name.endswith(("_", ".", "_'", ".'"))

def leading_number(text):
    match = re.match(r"\s*[+-]?\d+", text)
    return int(match.group(0)) if match else 0

root = ET.parse(sys.argv[1]).getroot()
out = []
variables = {}
arrays = {}
alias_target = {}
ids = {}
boundaries = []
boxes = []
dbgvars = []
dbgboxes = {}
for element in root:
    if element.tag == "types":
        for t in element.findall("t"):
            if t.get("t") == "$":
                break
            out.append("T\t%s\t%s\t%s\t%s" % (t.get("n"), t.get("t"), t.get("cn"), t.get("ci")))
    elif element.tag == "vars":
        found_alias = {}
        for v in element.findall("v"):
            name, p = v.get("n"), int(v.get("p"))
            prop = (dash(v.get("a")), dash(v.get("s")), (p >> 11) & 1, (p >> 13) & 1,
                    (p >> 12) & 1, VISIBILITY[(p >> 14) & 3], VISIBILITY[(p >> 16) & 3])
            if prop != ("", "", 1, 0, 0, "NO", "NO"):
                out.append("P\t%s\t%s\t%s\t%d\t%d\t%d\t%s\t%s" % ((name,) + prop))
            ids.setdefault(int(v.get("id")), name)
            if v.get("id") != v.get("et"):
                found_alias.setdefault(name, int(v.get("et")))
                continue
            if name.startswith("_") or "FUNC_PTR" in v.get("t"):
                continue
            category = (p >> 5) & 31
            variables[name] = dict(type=v.get("t"), tag=TAGS[p & 31], index=int(v.get("ci")),
                                   category=category if 1 <= category <= 10 else 0,
                                   low=float(v.get("ll")), high=float(v.get("rl")),
                                   units=v.get("u"), station=dash(v.get("s")),
                                   ordinal=int(v.get("eg")), alias=(p >> 10) & 1,
                                   label="", z=-1, box=-1, kindI=0)
        for name, et in found_alias.items():
            alias_target[name] = ids[et]
    elif element.tag == "boundaries":
        boundaries = [(b.get("id"), int(b.get("i")), int(b.get("b"))) for b in element.findall("b")]
    elif element.tag == "eqts":
        out.append("C\t%s" % element.get("total"))
        if int(element.get("dbg")) > 0:
            boxes = element.findall("e")
    elif element.tag == "boxes":
        for b in element.findall("b"):
            residues = [int(piece) for piece in b.get("v").split(",") if piece.strip()]
            out.append("R\t%s\t%s\t%s" % (b.get("id"), b.get("o"), ",".join(map(str, residues))))
    elif element.tag == "dbgvars":
        dbgvars = sorted((int(d.get("p")), i, d.get("id")) for i, d in enumerate(element.findall("dv")))
    elif element.tag == "dbgboxes":
        for d in element.findall("db"):
            dbgboxes.setdefault(d.get("id"), int(d.get("b")))

# A second description of a variable (a shadow name) gives it its storage and kind.
for name in [n for n in variables if is_shadow(n)]:
    shadow = variables.pop(name)
    base = name[:-1] if name[-1] in "_." else name
    if shadow["category"] != 6 and base in variables:
        for key in ("type", "tag", "index", "category", "low", "high", "ordinal"):
            variables[base][key] = shadow[key]

# Arrays become their elements, the last index running fastest.
for name in [n for n in variables if "[" in variables[n]["type"]]:
    array = variables.pop(name)
    base_type, dims = array["type"][:-1].split("[")
    labels = [[]]
    for size in [int(d) for d in dims.split(",")]:
        labels = [l + [str(i)] for l in labels for i in range(1, size + 1)]
    arrays[name] = []
    for k, label in enumerate(labels):
        element_name = "%s[%s]" % (name, ",".join(label))
        variables[element_name] = dict(array, type=base_type, index=array["index"] + k, ordinal=None)
        arrays[name].append(element_name)

def resolve(name):
    seen = set()
    while name in alias_target and name not in seen:
        seen.add(name)
        name = alias_target[name]
    return name

# Further names: aliases (an alias of an array names its elements), and the derivatives of a
# state known under another name.
names = {}
for alias in alias_target:
    target = resolve(alias)
    if target in arrays:
        for element in arrays[target]:
            names[alias + element[len(target):]] = element
    elif target in variables:
        names[alias] = target
for name, attributes in list(variables.items()):
    if attributes["category"] == 3 and name.endswith("'"):
        state = resolve(name[:-1])
        if state in variables:
            variables[state]["category"] = 2
        base = name[:name.index("'")]
        if resolve(base) != base:
            names[resolve(base) + name[name.index("'"):]] = name
for alias, target in list(names.items()):
    if target + "'" in variables:
        names[alias + "'"] = target + "'"

def entry(name):
    name = names.get(name, name)
    if name in arrays:
        return arrays[name][0]
    return name if name in variables else None

for name, number, law in boundaries:
    if entry(name):
        variables[entry(name)]["category"] = 1
        out.append("B\t%s\t%d\t%d" % (entry(name), number, law))
for name, box in dbgboxes.items():
    if name in variables:
        variables[name]["box"] = box
for e in boxes:
    members, depth, current = [], 0, ""
    for c in e.get("v").replace(" ", ""):
        depth += (c == "[") - (c == "]")
        if c == "," and depth == 0:
            members.append(current)
            current = ""
        else:
            current += c
    members.append(current)
    for member in members:
        if is_shadow(member):
            continue
        member = member[:-1] if member.endswith("'") else member
        target = entry(member) if member else None
        if target:
            variables[target].update(
                label="[%s] %s" % (e.get("id"), e.get("e")), kindI=int(e.get("t")[:1] == "I"),
                box=leading_number(e.get("b")) if e.get("b") else -1,
                z=leading_number(e.get("z")) if e.get("z") else -1)

for name, a in variables.items():
    out.append("V\t%s\t%s\t%s\t%d\t%d\t%r\t%r\t%s\t%s\t%s\t%d\t%s\t%d\t%d\t%d" % (
        name, a["type"], a["tag"], a["index"], a["category"], a["low"], a["high"], a["units"],
        a["station"], "-" if a["ordinal"] is None else a["ordinal"], a["alias"],
        a["label"], a["z"], a["box"], a["kindI"]))
for alias, target in names.items():
    out.append("A\t%s\t%s" % (alias, target))
for position, _, name in dbgvars:
    for target in arrays.get(name, [name] if name in variables else []):
        out.append("D\t%d\t%s" % (position, target))
print("\n".join(out))
)PY";

// Empty fields are kept, including one at the end of the line: "a", tab, tab, "b" gives three
// fields with an empty middle one. The callers address fields by position, and a P line ends with
// a visibility that may be empty, so f[8] must exist even then.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos, and npos - start is larger than what remains, so substr
        // stops at the end of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The reference reading of a plain fixture, line by line.
std::vector<std::vector<std::string>> referenceReading(const std::string& fixture)
{
    // The directory holds the script and has to stay alive until the command has run.
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("reference.py"), kReferenceScript);
    const auto result = testsupport::runCommand(
        std::string(testsupport::debianPython()) + " " +
        testsupport::shellQuote(dir.file("reference.py")) + " " +
        testsupport::shellQuote(std::string(kTablesDir) + "/" + fixture + ".xml"));
    // A failing script does not stop the reading here. It leaves few or no facts, which the
    // calling test catches by requiring more than 50 of them.
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::vector<std::string>> facts;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) facts.push_back(splitTabs(line));
    }
    return facts;
}

// Where a value of that vector and position lives in the model; null for a tag without a
// vector.
const void* addressIn(PartitionTableModel& model, const std::string& tag, int index)
{
    // Each tag gives the start of its vector and the size of one element. The addresses are taken
    // as const char* so that the index can be scaled by that size: "unkR" with index 2 lies 2 *
    // sizeof(double) bytes after the start, which is &model.unkR[2]. The map is built on each call
    // because the addresses belong to the model passed in.
    const std::map<std::string, std::pair<const char*, std::size_t>> vectors = {
        {"dyn", {reinterpret_cast<const char*>(model.dyn), sizeof(double)}},
        {"der", {reinterpret_cast<const char*>(model.der), sizeof(double)}},
        {"ldr", {reinterpret_cast<const char*>(model.ldr), sizeof(double)}},
        {"unkR", {reinterpret_cast<const char*>(model.unkR), sizeof(double)}},
        {"cteR", {reinterpret_cast<const char*>(model.cteR), sizeof(double)}},
        {"unkI", {reinterpret_cast<const char*>(model.unkI), sizeof(std::int32_t)}},
        {"cteI", {reinterpret_cast<const char*>(model.cteI), sizeof(std::int32_t)}},
        {"unkS", {reinterpret_cast<const char*>(model.unkS), sizeof(std::string)}},
        {"typ", {reinterpret_cast<const char*>(model.typ), sizeof(INTEG_enumType)}},
    };
    const auto found = vectors.find(tag);
    // A tag missing from the map, such as "res" or "cteS", makes the caller expect a null
    // valueAddress() as well.
    if (found == vectors.end()) return nullptr;
    return found->second.first + static_cast<std::size_t>(index) * found->second.second;
}

// Whatever is not one of the four basic names counts as an enumeration, since a variable may carry
// the name of a declared type. Array dimensions do not reach this point, because the script has
// already cut them off the type of each element.
int typeCodeOf(const std::string& type)
{
    static const std::map<std::string, int> codes = {
        {"REAL", REAL}, {"INTEGER", INTEGER}, {"STRING", STRING}, {"BOOLEAN", BOOLEAN}};
    const auto found = codes.find(type);
    return found != codes.end() ? found->second : ENUM;
}

// Every fact of the reference reading holds in the model.
void expectReferenceFacts(PartitionTableModel& model, MVC_modelDyn& dyn,
                          const std::vector<std::vector<std::string>>& facts)
{
    // The D facts are gathered first and compared as one list at the end, because their sequence
    // matters as well as their content.
    std::vector<std::pair<int, std::string>> calculationOrder;
    std::size_t residueBox = 0;
    // Counts the P facts, so that the size check at the end can find property records the
    // reference does not know.
    std::size_t records = 0;
    for (const std::vector<std::string>& f : facts) {
        // The trace reads f[1], so every kind of fact needs at least two fields; the C line has
        // exactly two.
        SCOPED_TRACE(f[0] + " " + f[1]);
        const std::string& kind = f[0];
        if (kind == "T") {
            MVC_symbol_info* type = dyn.findSymbol(f[1]);
            // A failed ASSERT leaves only this function, which must return void for that. The
            // remaining facts are then skipped, but the calling test carries on.
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->type(), ENUM_DECL);
            EXPECT_EQ(type->category(), DATA_TYPE);
            EXPECT_EQ(type->valueAddress(), addressIn(model, f[3], std::stoi(f[4])));
        } else if (kind == "V") {
            // Arrays must be in the map as their elements. The script runs the last index fastest,
            // so sizes 2,3 give [1,1], [1,2], [1,3], [2,1] and so on, with the storage index
            // rising by one each time.
            ASSERT_EQ(dyn.symbolMap.count(f[1]), 1u);
            MVC_symbol_info* entry = dyn.symbolMap.at(f[1]);
            EXPECT_EQ(entry->type(), typeCodeOf(f[2]));
            EXPECT_EQ(entry->storageArray(), f[3]);
            EXPECT_EQ(entry->storageIndex(), std::stoi(f[4]));
            EXPECT_EQ(entry->valueAddress(), addressIn(model, f[3], std::stoi(f[4])));
            EXPECT_EQ(entry->category(), std::stoi(f[5]));
            // Exact comparison of doubles works here because the script prints the limits with %r,
            // whose text reads back to the same double.
            EXPECT_EQ(entry->minValue(), std::stod(f[6]));
            EXPECT_EQ(entry->maxValue(), std::stod(f[7]));
            EXPECT_EQ(entry->units(), f[8]);
            EXPECT_EQ(entry->station(), f[9]);
            // The script writes "-" for array elements, which have no ordinal of their own to
            // compare, and std::stoi would throw on it.
            if (f[10] != "-") {
                EXPECT_EQ(entry->ordinal(), std::stoi(f[10]));
            }
            EXPECT_EQ(entry->isAlias(), f[11] == "1");
            // A variable outside every box may answer with a null label or an empty one; both
            // count as no label.
            EXPECT_STREQ(entry->boxLabel() != nullptr ? entry->boxLabel() : "", f[12].c_str());
            EXPECT_EQ(entry->boxZNumber(), std::stoi(f[13]));
            EXPECT_EQ(entry->boxNumber(), std::stoi(f[14]));
            EXPECT_EQ(entry->boxKindI(), f[15] == "1");
        } else if (kind == "A") {
            ASSERT_NE(dyn.findSymbol(f[2]), nullptr);
            // The pointers are compared, so a further name must lead to the very same entry and
            // not to a copy. The assertion before it keeps two null results from counting as
            // equal.
            EXPECT_EQ(dyn.findSymbol(f[1]), dyn.findSymbol(f[2]));
        } else if (kind == "P") {
            ++records;
            ASSERT_EQ(dyn.propertyMap.count(f[1]), 1u);
            MVC_symbol_prop* property = dyn.propertyMap.at(f[1]);
            EXPECT_EQ(property->alias(), f[2]);
            EXPECT_EQ(property->station(), f[3]);
            EXPECT_EQ(property->editable(), f[4] == "1");
            EXPECT_EQ(property->stored(), f[5] == "1");
            EXPECT_EQ(property->traced(), f[6] == "1");
            EXPECT_EQ(property->deckInVisibility(), f[7]);
            EXPECT_EQ(property->deckOutVisibility(), f[8]);
        } else if (kind == "B") {
            MVC_symbol_info* entry = dyn.findSymbol(f[1]);
            // The script has already replaced an alias by the variable it stands for, and an array
            // by its first element, so the name in a B fact is that of a real entry.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->boundaryINumber(), std::stoi(f[2]));
            EXPECT_EQ(entry->boundLawNumber(), std::stoi(f[3]));
        } else if (kind == "R") {
            // Residue boxes are matched by position: the script prints them in document order and
            // the model must keep that order. The assertion protects the index when the model
            // holds fewer boxes than the reference.
            ASSERT_LT(residueBox, dyn.residueBoxes.size());
            const t_residueBox& box = dyn.residueBoxes[residueBox++];
            EXPECT_EQ(box.boxNumber, std::stoi(f[1]));
            EXPECT_EQ(box.residueOffset, std::stoi(f[2]));
            std::string ids;
            // The comma goes before each id but the first, which matches the join in the script; a
            // box without residues gives an empty text on both sides.
            for (int id : box.residueIds) ids += (ids.empty() ? "" : ",") + std::to_string(id);
            EXPECT_EQ(ids, f[3]);
        } else if (kind == "D") {
            calculationOrder.emplace_back(std::stoi(f[1]), f[2]);
        } else if (kind == "C") {
            EXPECT_EQ(dyn.equationCount, std::stoi(f[1]));
        }
    }
    // The loop proves that each expected box is there; this proves that the model holds no others.
    EXPECT_EQ(residueBox, dyn.residueBoxes.size());
    // The table's records, and those of the 46 built-in variables.
    EXPECT_EQ(dyn.propertyMap.size(), records + 46);
    // The script sorts by position and, for equal positions, by document order, and gives all
    // elements of an array the position of the array. Comparing whole lists therefore checks the
    // order among equal positions too.
    std::vector<std::pair<int, std::string>> order;
    for (const auto& item : dyn.explicitInCalculationOrder)
        order.emplace_back(item.first, item.second->name());
    EXPECT_EQ(order, calculationOrder);
}

std::string reportedText(const testsupport::t_validityResult& result)
{
    return std::to_string(result.code) + " " + result.message;
}

}  // namespace

// The same encrypted table is delivered in pieces of different lengths, and each time the model
// must agree with every fact of the reference. The reference is read once, since it depends only
// on the plain file.
TEST(PartitionSymbolTable, ModelHoldsWhatAnIndependentReadingOfThePlainTableFinds)
{
    const std::string cipher = encryptedTable("engine");
    const auto facts = referenceReading("engine");
    // Without a lower bound, a script that printed nothing would leave no facts to compare.
    ASSERT_GT(facts.size(), 50u);
    // The pieces of a generated model's hook: a length that divides the total, lengths that do
    // not, one byte, and one piece for everything.
    ASSERT_EQ(cipher.size() % 4, 0u);
    const unsigned total = static_cast<unsigned>(cipher.size());
    // With the total divisible by 4, total / 4 gives exactly four full pieces. The last value is
    // larger than the whole text, so its single piece is not filled.
    for (unsigned piece : {total / 4, 997u, 1u, total, total + 5}) {
        SCOPED_TRACE("piece length " + std::to_string(piece));
        // If the fixture changes to a size that 997 divides, this row would no longer have a short
        // last piece, and the assertion says so.
        if (piece == 997u) {
            ASSERT_NE(total % piece, 0u);
        }
        // The model is declared before the MVC_modelDyn built on it, so it is destroyed after it.
        PartitionTableModel model(cipher, piece);
        MVC_modelDyn dyn(&model);
        EXPECT_EQ(model.gstCalls, 1);
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(model.results.empty()) << reportedText(model.results.front());
        expectReferenceFacts(model, dyn, facts);
    }
}

// Looks at the records the reader keeps beside the symbol map, such as type, box and ordinal
// lists, which the comparison with the reference does not cover. The numbers belong to the
// "engine" fixture and have to change with it.
TEST(PartitionSymbolTable, ReaderKeepsItsListsAndLogsItsCounts)
{
    PartitionTableModel model(encryptedTable("engine"), 64);
    MVC_modelDyn dyn(&model);
    // The type list ends at its "$" mark whatever its count says.
    EXPECT_EQ(dyn.typeEntryCount, 3);
    // The list keeps three records, with the "$" mark itself at index 1, yet the name "never" has
    // no symbol. Being in typeEntries therefore does not mean that a type was declared.
    ASSERT_EQ(dyn.typeEntries.size(), 3u);
    EXPECT_STREQ(dyn.typeEntries[1].typeText, "$");
    EXPECT_EQ(dyn.findSymbol("never"), nullptr);
    EXPECT_EQ(dyn.boundaryCount, 3);
    EXPECT_EQ(dyn.boxCount, 2);
    EXPECT_EQ(dyn.equationCount, 5);
    ASSERT_EQ(dyn.boxEntries.size(), 2u);
    // Numbers in a box are read from their leading digits, so "7x" gives 7, while an empty text
    // gives -1 and not 0. The reference script follows the same rule.
    EXPECT_EQ(dyn.boxEntries[0].kindLetter, 'I');
    EXPECT_EQ(dyn.boxEntries[0].boxNumber, 7);  // "7x"
    EXPECT_EQ(dyn.boxEntries[0].zNumber, -1);   // ""
    // The member list is kept as written, with its empty member and the quote of X'. Splitting it
    // and finding the variables are separate steps.
    EXPECT_STREQ(dyn.boxEntries[1].memberList, "N,,Q,X'");
    // Ordinals by name, aliases included; the first name wins.
    ASSERT_TRUE(dyn.ordinals);
    EXPECT_EQ(dyn.ordinals->at("AA"), 25);
    // W_ has an ordinal although it has no place in symbolMap, as the loop below checks: the
    // ordinals are kept by the names in the table, not by the symbols that result.
    EXPECT_EQ(dyn.ordinals->at("W_"), 16);
    EXPECT_EQ(dyn.debugBoxes.at("K"), 9);
    // Skipped entries leave no trace; a shadow name is only a shadow.
    for (const char* name : {"fp", "_hidden", "W_"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dyn.symbolMap.count(name), 0u);
    }
    EXPECT_EQ(dyn.shadowSymbols.size(), 1u);
    // The shadow name leads to the entry of the variable it describes, so the name found there is
    // W and not W_.
    EXPECT_EQ(dyn.shadowSymbols.at("W_")->name(), "W");
    // Equal texts share one copy in the pool.
    EXPECT_EQ(dyn.varEntries[2].units, dyn.varEntries[3].units);

    const std::vector<std::string> lines = capturedScreenLines();
    // Only the last four lines are compared, so anything written to the screen earlier does not
    // matter.
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "Begin reading symbols table...",
                        "Variables: " + std::to_string(dyn.symbolMap.size() - 58),
                        "Equations: 5", "End of reading symbols table."}));
}

// Follows further names through three places: the records in varEntries, the lookup by findSymbol,
// and the keys of symbolMap. One entry may have several keys, but its name() is the variable's own
// name.
TEST(PartitionSymbolTable, AliasesFollowTheVariablesAndDerivativesTakeTheNamesOfTheirStates)
{
    PartitionTableModel model(encryptedTable("engine"), 128);
    MVC_modelDyn dyn(&model);
    // Variables in document order, then one record per alias in name order.
    std::vector<std::string> names;
    for (const t_symbolEntry& record : dyn.varEntries) names.push_back(record.name);
    // The fixture ends in five alias records. Their order is that of the character codes, which
    // puts upper case before lower case: "ZZ" comes before "m.X".
    const std::vector<std::string> aliases(names.end() - 5, names.end());
    EXPECT_EQ(aliases, (std::vector<std::string>{"AA", "AL", "ZZ", "m.X", "m.Z"}));
    EXPECT_EQ(names.front(), "X");
    EXPECT_EQ(dyn.varEntryCount, static_cast<std::int32_t>(names.size()));
    // With m.Z last, the record at size - 2 is m.X. In an alias record storageArray holds the name
    // of the variable it stands for, here X, and not a vector's tag; the type text "EQUIV" marks
    // the difference.
    EXPECT_STREQ(dyn.varEntries[names.size() - 2].storageArray, "X");
    EXPECT_STREQ(dyn.varEntries[names.size() - 2].typeText, "EQUIV");

    // An alias of an array names its elements; one declared before its target (AA stands for
    // the alias ZZ) resolves at the end.
    EXPECT_EQ(dyn.findSymbol("AL[2]"), dyn.findSymbol("A[2]"));
    // Two links are followed here: AA leads to ZZ, and ZZ leads to C.
    EXPECT_EQ(dyn.findSymbol("AA"), dyn.findSymbol("C"));
    // x' with x also known as m.x: m.x' is the derivative, and x is a state.
    MVC_symbol_info* derivative = dyn.findSymbol("X'");
    ASSERT_NE(derivative, nullptr);
    // The derivative is found under the state's further name as well, and both keys hold the same
    // pointer.
    EXPECT_EQ(dyn.symbolMap.at("m.X'"), derivative);
    EXPECT_EQ(dyn.findSymbol("X")->category(), DYNAMIC);
    // A derivative named after an alias of its state takes the state's own name.
    MVC_symbol_info* zDerivative = dyn.symbolMap.at("m.Z'");
    // Finding the entry under "m.Z'" does not rename it: its own name is built from the state's
    // name Z, and the key "Z'" gives the same entry.
    EXPECT_EQ(zDerivative->name(), "Z'");
    EXPECT_EQ(dyn.symbolMap.at("Z'"), zDerivative);
    EXPECT_EQ(dyn.findSymbol("Z")->category(), DYNAMIC);
    // A shadow name gives its variable its storage, keeping the variable's units and station.
    MVC_symbol_info* w = dyn.findSymbol("W");
    EXPECT_EQ(w->valueAddress(), &model.dyn[2]);
    // The storage above comes from the shadow description, while the units and station still come
    // from the description of W itself.
    EXPECT_EQ(w->units(), "K");
    EXPECT_EQ(w->station(), "stw");
}

// Each row checks one variable of the "flags" fixture twice: in its raw record in varEntries, and
// in the property record the model made from it. Most rows set a single field, so a wrong shift or
// mask shows up in the row named after it.
TEST(PartitionSymbolTable, FlagsWordDecodesAsOneTable)
{
    PartitionTableModel model(encryptedTable("flags"), 100);
    MVC_modelDyn dyn(&model);
    ASSERT_TRUE(model.results.empty()) << reportedText(model.results.front());
    struct Row {
        const char* name;
        const char* tag;
        int category;
        bool alias, editable, traced, stored;
        const char* deckIn;
        const char* deckOut;
        const char* station;
    };
    // The rows stand in the order of the document, since they are matched by index. C_DATA_TYPE,
    // C_JACOBIAN and C_31 expect category 0, which agrees with the reference script: it keeps 1 to
    // 10 and turns other values into 0. The _BOTH rows expect an empty visibility, which is
    // different from "NO".
    const Row rows[] = {
        {"T_DYN", "dyn", 0, false, false, false, false, "NO", "NO", ""},
        {"T_RES", "res", 0, false, false, false, false, "NO", "NO", ""},
        {"T_DER", "der", 0, false, false, false, false, "NO", "NO", ""},
        {"T_UNKR", "unkR", 0, false, false, false, false, "NO", "NO", ""},
        {"T_UNKI", "unkI", 0, false, false, false, false, "NO", "NO", ""},
        {"T_UNKS", "unkS", 0, false, false, false, false, "NO", "NO", ""},
        {"T_UNKT", "unkT", 0, false, false, false, false, "NO", "NO", ""},
        {"T_CTER", "cteR", 0, false, false, false, false, "NO", "NO", ""},
        {"T_CTEI", "cteI", 0, false, false, false, false, "NO", "NO", ""},
        {"T_CTES", "cteS", 0, false, false, false, false, "NO", "NO", ""},
        {"T_CTET", "cteT", 0, false, false, false, false, "NO", "NO", ""},
        {"T_LDR", "ldr", 0, false, false, false, false, "NO", "NO", ""},
        {"T_TYP", "typ", 0, false, false, false, false, "NO", "NO", ""},
        {"T_ELMSTR", "elmstr", 0, false, false, false, false, "NO", "NO", ""},
        {"T_ELMIND", "elmind", 0, false, false, false, false, "NO", "NO", ""},
        {"C_BOUNDARY", "unkR", BOUNDARY, false, false, false, false, "NO", "NO", ""},
        {"C_ALGEBRAIC", "unkR", ALGEBRAIC, false, false, false, false, "NO", "NO", ""},
        {"C_EXPERIMENT", "unkR", EXPERIMENT_VAR, false, false, false, false, "NO", "NO", ""},
        {"C_DATA_TYPE", "unkR", 0, false, false, false, false, "NO", "NO", ""},
        {"C_JACOBIAN", "unkR", 0, false, false, false, false, "NO", "NO", ""},
        {"C_31", "unkR", 0, false, false, false, false, "NO", "NO", ""},
        {"F_ALIAS", "unkR", 0, true, false, false, false, "NO", "NO", ""},
        {"F_EDIT", "unkR", 0, false, true, false, false, "NO", "NO", ""},
        {"F_TRACE", "unkR", 0, false, false, true, false, "NO", "NO", ""},
        {"F_STORE", "unkR", 0, false, false, false, true, "NO", "NO", ""},
        {"V_IN_PUBLIC", "unkR", 0, false, false, false, false, "PUBLIC", "NO", ""},
        {"V_IN_PRIVATE", "unkR", 0, false, false, false, false, "PRIVATE", "NO", ""},
        {"V_IN_BOTH", "unkR", 0, false, false, false, false, "", "NO", ""},
        {"V_OUT_PUBLIC", "unkR", 0, false, false, false, false, "NO", "PUBLIC", ""},
        {"V_OUT_PRIVATE", "unkR", 0, false, false, false, false, "NO", "PRIVATE", ""},
        {"V_OUT_BOTH", "unkR", 0, false, false, false, false, "NO", "", ""},
        {"HIGH_BITS", "unkR", ALGEBRAIC, false, false, false, false, "NO", "NO", ""},
        {"S_DASH", "unkR", 0, false, false, false, false, "NO", "NO", ""},
        {"S_NAMED", "unkR", 0, false, false, false, false, "NO", "NO", "ST"},
    };
    // The sizes must agree before the loop indexes both lists with the same number.
    ASSERT_EQ(dyn.varEntries.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const t_symbolEntry& record = dyn.varEntries[i];
        SCOPED_TRACE(row.name);
        // Asserted, because after a shift in the order every later comparison of the row would
        // concern another variable.
        ASSERT_STREQ(record.name, row.name);
        EXPECT_STREQ(record.storageArray, row.tag);
        EXPECT_EQ(record.category, row.category);
        EXPECT_EQ(record.isAlias, row.alias);
        EXPECT_EQ(record.propertyFlag1, row.editable);
        // Flag 2 is "stored" and flag 3 is "traced", while the columns of Row run editable,
        // traced, stored. Mind this when adding a row.
        EXPECT_EQ(record.propertyFlag2, row.stored);
        EXPECT_EQ(record.propertyFlag3, row.traced);
        EXPECT_STREQ(record.deckInVisibility, row.deckIn);
        EXPECT_STREQ(record.deckOutVisibility, row.deckOut);
        EXPECT_STREQ(record.station, row.station);
        // The property record holds the same flags, visibilities and station; the model keeps
        // none that holds only the defaults.
        const bool defaults = row.editable && !row.stored && !row.traced &&
                              std::strcmp(row.deckIn, "NO") == 0 &&
                              std::strcmp(row.deckOut, "NO") == 0 && *row.station == '\0';
        // The default is editable with everything else off, so F_EDIT is the row without a
        // property record. T_DYN, which has no flag set at all, is not a default and must have
        // one.
        ASSERT_EQ(dyn.propertyMap.count(row.name), defaults ? 0u : 1u);
        if (defaults) continue;
        MVC_symbol_prop* property = dyn.propertyMap.at(row.name);
        EXPECT_EQ(property->editable(), row.editable);
        EXPECT_EQ(property->stored(), row.stored);
        EXPECT_EQ(property->traced(), row.traced);
        EXPECT_EQ(property->deckInVisibility(), row.deckIn);
        EXPECT_EQ(property->deckOutVisibility(), row.deckOut);
        EXPECT_EQ(property->station(), row.station);
    }
}

// Each fixture has one fault that makes the constructor throw. The exception text is the same for
// all, so the reason can be told only from the result left in the model, which is compared
// character by character, line ends included.
TEST(PartitionSymbolTable, RefusedTablesGiveTheirReportAndNoModel)
{
    // The common start of most messages ends with a line break, and each row adds its own detail
    // after it. For "residue_minus_1" the detail is empty, so only a second line break follows.
    const std::string notValid =
        "ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table "
        "is not valid.\n";
    // A table that decrypts to no document names the key, not a file that does not open.
    const std::string notDecrypted =
        "ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table "
        "Engine.stab cannot be decrypted: it was written under another key (setting "
        "ZELINT_AES_KEY) or it is damaged.\n\n";
    struct Row {
        const char* fixture;
        int code;
        std::string message;
    };
    // The version is compared as text: "6.00" is refused although it equals 6.0 as a number, and a
    // missing version appears as an empty text in the message. A count that is too small is
    // refused even when it is 0. "position_outside" has a code and a message of its own, without
    // the common start, because position 99 is beyond the 16 elements of unkR.
    const Row rows[] = {
        {"version_600", 215, notValid + "XML file version is 6.0.0 and it should be 6.0\n\n"},
        {"version_6_00", 215, notValid + "XML file version is 6.00 and it should be 6.0\n\n"},
        {"version_missing", 215, notValid + "XML file version is  and it should be 6.0\n\n"},
        {"more_types", 215,
         notValid + "Element \"types\" (line 3) holds 2 \"t\" elements, more than its count "
                    "\"n\" (1).\n\n"},
        {"more_vars", 215,
         notValid + "Element \"vars\" (line 3) holds 2 \"v\" elements, more than its count "
                    "\"n\" (1).\n\n"},
        {"vars_count_0", 215,
         notValid + "Element \"vars\" (line 3) holds 1 \"v\" elements, more than its count "
                    "\"n\" (0).\n\n"},
        {"more_boundaries", 215,
         notValid + "Element \"boundaries\" (line 6) holds 2 \"b\" elements, more than its "
                    "count \"n\" (1).\n\n"},
        {"more_boxes", 215,
         notValid + "Element \"eqts\" (line 3) holds 2 \"e\" elements, more than its count "
                    "\"dbg\" (1).\n\n"},
        {"alias_nowhere", 215,
         notValid + "Alias \"AL\" stands for the element 7, which does not exist.\n\n"},
        {"storage_tag_15", 215,
         notValid + "Variable \"V\" (line 4) has the storage tag 15, which names no vector.\n\n"},
        {"residue_minus_1", 215, notValid + "\n"},
        {"attribute_missing", 215, notValid + " Attribute \"u\" not found. (line 4)\n\n"},
        {"attribute_not_int", 215,
         notValid + "Attribute \"ci\" of type INTEGER contains a wrong value x1 (line 4)\n"},
        {"broken_xml", 215, notValid + "Root node is not finished\n\n"},
        {"not_xml", 215, notDecrypted},
        {"position_outside", 244,
         "Position 99 lies outside the model vector unkR of 16 elements\n"},
        // A further name of a state that is also a name of its derivative: the derivative
        // names of that name would grow without end.
        {"derivative_alias_of_state", 215,
         notValid + "Variable \"S2\" is also named \"S2'\", a name of its own derivative.\n\n"},
        {"second_derivative_alias_of_state", 215,
         notValid + "Variable \"S2\" is also named \"S2''\", a name of its own derivative.\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        PartitionTableModel model(encryptedTable(row.fixture), 50);
        // Written as try and catch, not EXPECT_THROW, so that the exception's text can be checked
        // too. An exception of an unrelated type is not caught and fails the test.
        try {
            MVC_modelDyn dyn(&model);
            ADD_FAILURE() << "constructed from a refused table";
        } catch (const std::logic_error& error) {
            EXPECT_STREQ(error.what(), "Error building symbols table.");
        }
        // The results belong to the model, which outlives the failed construction, so they can be
        // read after the throw. There must be exactly one: a refusal is not reported twice.
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, row.code);
        EXPECT_EQ(model.results[0].severity, 99);
        EXPECT_EQ(model.results[0].message, row.message);
    }
}

// The encrypted text itself is good in every row but "no text", so the refusal comes from how it
// is delivered or from the key used. An absent table gives code 203, whereas a table that is
// present but cannot be used gives 215.
TEST(PartitionSymbolTable, HookAnswersAndKeysThatGiveNoTable)
{
    const std::string cipher = encryptedTable("engine");
    struct Row {
        const char* what;
        std::string cipher;
        unsigned piece;
        // May be null, as in the row "the built-in key", which then expects the same report as a
        // wrong key.
        const char* key;
        int code;
        std::string message;
    };
    const Row rows[] = {
        // A positive length in pieces of no length.
        {"piece length 0", cipher, 0, PARTITION_TABLE_KEY, 215,
         "ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table "
         "is not valid.\nIts " +
             std::to_string(cipher.size()) + " bytes do not come in pieces of 0 bytes.\n\n"},
        {"no text", "", 16, PARTITION_TABLE_KEY, 203,
         "Cannot open file Engine.stab (maybe either it does not exist or it has no write "
         "permission)\n"},
        {"another key", cipher, 64, "000102030405060708090A0B0C0D0E0F", 215,
         "ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table "
         "Engine.stab cannot be decrypted: it was written under another key (setting "
         "ZELINT_AES_KEY) or it is damaged.\n\n"},
        {"the built-in key", cipher, 64, nullptr, 215,
         "ASSERT FATAL failed: Error reading the symbols table. Reason: Partition symbol table "
         "Engine.stab cannot be decrypted: it was written under another key (setting "
         "ZELINT_AES_KEY) or it is damaged.\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PartitionTableModel model(row.cipher, row.piece);
        // The key has to be set before the next line, because the MVC_modelDyn constructor already
        // reads and decrypts the table.
        model.useKey(row.key);
        // The object is declared inside the macro, so it would exist only within that statement;
        // what the test needs afterwards stays in the model.
        EXPECT_THROW(MVC_modelDyn dyn(&model), std::logic_error);
        ASSERT_EQ(model.results.size(), 1u);
        EXPECT_EQ(model.results[0].code, row.code);
        EXPECT_EQ(model.results[0].message, row.message);
    }
}

// A table whose root element has another name is read like any other, so the tests of its content
// must not rely on that name.
TEST(PartitionSymbolTable, RootNameIsNotTested)
{
    PartitionTableModel model(encryptedTable("other_root"), 40);
    MVC_modelDyn dyn(&model);
    EXPECT_TRUE(model.results.empty());
    // An empty result list alone would not show that the content was read. V being bound to the
    // first element of unkR does.
    EXPECT_EQ(dyn.findSymbol("V")->valueAddress(), &model.unkR[0]);
}
