/*
 * Writes the manifest as an indented XML document in one pass over a string stream.
 * symbolTableText emits the sections in a fixed order; ElementLine writes one tag, writeVariable
 * and writeTable use it for the v elements, and symbolFlags packs a variable's properties into one
 * integer. Numeric ids come from the manifest's elementId, so a reference can be written without
 * looking back at the element it points to.
 */
#include "GEN_symbolTable.h"

#include <sstream>

#include "MVC/MVC_builtinSymbols.h"
#include "xml/TKI_xmlWriter.h"

namespace {

const char* const kIndent = "   ";

// One element on its own line: <name a="v" .../>, or an open tag when `open` is set.
class ElementLine {
public:
    // The indent and the tag name are written at once, so each object must be finished by one
    // close() or open(). After open() an endTag of the same depth and name has to follow.
    ElementLine(std::ostringstream& out, int depth, const char* name) : out_(out)
    {
        for (int k = 0; k < depth; ++k) out_ << kIndent;
        out_ << '<' << name;
    }
    // Returning the object lets calls be chained; the attributes appear in the order of the calls.
    ElementLine& operator()(const char* attribute, const std::string& value)
    {
        out_ << ' ' << attribute << "=\"" << xmlAttributeValueText(value) << '"';
        return *this;
    }
    ElementLine& operator()(const char* attribute, int value) { return (*this)(attribute, std::to_string(value)); }
    void close() { out_ << "/>\n"; }
    void open() { out_ << ">\n"; }

private:
    std::ostringstream& out_;
};

void endTag(std::ostringstream& out, int depth, const char* name)
{
    for (int k = 0; k < depth; ++k) out << kIndent;
    out << "</" << name << ">\n";
}

// PRIVATE takes the bit above PUBLIC: with publicBit 14, PUBLIC gives 16384 and PRIVATE 32768.
int visibilityBits(GEN_visibility visibility, int publicBit)
{
    if (visibility == GEN_visibility::PUBLIC) return 1 << publicBit;
    if (visibility == GEN_visibility::PRIVATE) return 1 << (publicBit + 1);
    return 0;
}

std::string rangeEnd(const GEN_var& var, bool low)
{
    return var.hasRange ? (low ? var.minText : var.maxText) : "0";
}

// For an alias, var is the target, so units, type, initial value, store index and range are the
// target's, while id, name and visibility are the alias's own.
void writeVariable(std::ostringstream& out, const GEN_var& var, int id, const std::string& name, int target, bool alias,
                   GEN_visibility deckIn, GEN_visibility deckOut)
{
    ElementLine(out, 2, "v")("id", id)("n", name)("u", var.units)("et", target)("eg", id)("t", var.type)(
        "i", var.initial)("ci", var.store.index)("ll", rangeEnd(var, true))("rl", rangeEnd(var, false))("s", "-")(
        "a", "-")("p", symbolFlags(var, alias, deckIn, deckOut))
        .close();
}

// A constant table: category CTE, stored in cteT, outside the deck interface, not editable.
void writeTable(std::ostringstream& out, const GEN_table& table, int id)
{
    // The shift binds tighter than the bar, so the category is moved up before it is joined. The
    // editable and visibility bits stay 0.
    const int flags = storageTag(table.store.vector) | parseCategoryName("CTE") << 5;
    ElementLine(out, 2, "v")("id", id)("n", table.name)("u", "-")("et", id)("eg", id)("t", table.type)("i", "-")(
        "ci", table.store.index)("ll", "0")("rl", "0")("s", "-")("a", "-")("p", flags)
        .close();
}

// Ids 3 and 7 give "3,7"; an empty list gives an empty text.
std::string joinIds(const GEN_manifest& m, const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + std::to_string(m.elementId(name));
    return text;
}

std::string joinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

}  // namespace

int storageTag(const std::string& vector)
{
    // The position in this array is the tag, so the order is part of the table's format: inserting
    // a name in the middle would renumber those behind it.
    static const char* const kTags[] = {"dyn",  "res",  "der",  "unkR", "unkI", "unkS", "unkT", "cteR",
                                        "cteI", "cteS", "cteT", "ldr",  "typ",  "elmstr", "elmind"};
    for (int k = 0; k < static_cast<int>(sizeof(kTags) / sizeof(kTags[0])); ++k)
        if (vector == kTags[k]) return k;
    return -1;
}

int symbolFlags(const GEN_var& var, bool alias, GEN_visibility deckIn, GEN_visibility deckOut)
{
    // Tag 1, category 2 and editable give 1 + 64 + 2048 = 2113. The vector must have a tag,
    // because -1 has all bits set and would hide the other fields.
    return storageTag(var.store.vector) | parseCategoryName(var.category) << 5 | (alias ? 1 << 10 : 0) |
           (var.editable ? 1 << 11 : 0) | (var.traced ? 1 << 12 : 0) | (var.stored ? 1 << 13 : 0) |
           visibilityBits(deckIn, 14) | visibilityBits(deckOut, 16);
}

std::string symbolTableText(const GEN_manifest& m, const std::string& version)
{
    std::ostringstream out;
    out << xmlWriterHeader(true);
    ElementLine(out, 0, "partitionStab")("version", version).open();

    ElementLine(out, 1, "types")("n", static_cast<int>(m.types.size())).open();
    for (const GEN_type& type : m.types)
        ElementLine(out, 2, "t")("t", type.kind)("n", type.name)("cn", type.store.vector)("ci", type.store.index).close();
    endTag(out, 1, "types");

    // The count covers the three loops below and must change together with them.
    ElementLine(out, 1, "vars")("n", static_cast<int>(m.vars.size() + m.tables.size() + m.aliases.size())).open();
    for (const GEN_var& var : m.vars) {
        const int id = m.elementId(var.name);
        writeVariable(out, var, id, var.name, id, false, var.deckIn, var.deckOut);
    }
    for (const GEN_table& table : m.tables) writeTable(out, table, m.elementId(table.name));
    for (const GEN_alias& alias : m.aliases)
        writeVariable(out, *m.findVar(alias.target), m.elementId(alias.name), alias.name, m.elementId(alias.target), true,
                      alias.deckIn, alias.deckOut);
    endTag(out, 1, "vars");

    ElementLine(out, 1, "boundaries")("n", static_cast<int>(m.boundaries.size())).open();
    for (const GEN_boundary& b : m.boundaries)
        ElementLine(out, 2, "b")("id", b.name)("i", b.selection)("b", b.law).close();
    endTag(out, 1, "boundaries");

    // The two counts differ in kind: total is the number of unknowns, dbg the number of e elements
    // that follow.
    ElementLine(out, 1, "eqts")("total", m.unknownCount())("dbg", static_cast<int>(m.boxes.size())).open();
    for (const GEN_box& box : m.boxes)
        ElementLine(out, 2, "e")("id", box.number)("t", box.kind)("b", std::to_string(box.number))(
            "v", joinNames(box.members))("e", box.label)("z", "")
            .close();
    endTag(out, 1, "eqts");

    ElementLine(out, 1, "boxes").open();
    // Members are written as ids here, whereas the e elements above list names.
    for (const GEN_residueBox& r : m.residueBoxes)
        ElementLine(out, 2, "b")("id", r.box)("o", r.offset)("n", static_cast<int>(r.unknowns.size()))(
            "v", joinIds(m, r.unknowns))
            .close();
    endTag(out, 1, "boxes");

    ElementLine(out, 1, "dbgvars")("n", static_cast<int>(m.debugVariables.size())).open();
    for (const GEN_debugEntry& d : m.debugVariables) ElementLine(out, 2, "dv")("id", d.name)("p", d.number).close();
    endTag(out, 1, "dbgvars");

    ElementLine(out, 1, "dbgboxes").open();
    for (const GEN_debugEntry& d : m.debugBoxes) ElementLine(out, 2, "db")("id", d.name)("b", d.number).close();
    endTag(out, 1, "dbgboxes");

    endTag(out, 0, "partitionStab");
    return out.str();
}
