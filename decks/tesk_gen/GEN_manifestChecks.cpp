// checkManifest: the consistency of a manifest as a whole, checked before anything is written.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "GEN_manifest.h"
#include "GEN_modelDescription.h"
#include "GEN_text.h"
#include "MVC/MVC_builtinSymbols.h"
#include "core/INTEG_variable.h"
#include "core/TKI_numberText.h"
#include "core/TKI_varNames.h"
#include "kernel/INTEG_simula.h"

namespace {

// Types whose values can be ordered, so checkRange accepts a minimum and maximum for these two
// only.
bool isNumericType(const std::string& type)
{
    return type == "REAL" || type == "INTEGER";
}

// Text types accept any value in checkValueText and are stored in unkS or cteS, see
// vectorHoldsType.
bool isTextType(const std::string& type)
{
    return type == "STRING" || type == "FILEPATH";
}

// The admissible values of a candidates text, "A*B*C".
std::vector<std::string> splitCandidates(const std::string& candidates)
{
    // There is always one more item than there are stars: "A*B*C" gives A, B and C, "A**B" gives
    // an empty middle item and an empty text gives one empty item. Callers must therefore handle
    // empty items, or skip the call when there are no candidates.
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t star = candidates.find('*', start);
        items.push_back(candidates.substr(start, star == std::string::npos ? std::string::npos : star - start));
        if (star == std::string::npos) return items;
        start = star + 1;
    }
}

// The runtime's built-in experiment variables with their type texts, and the literals of the
// built-in enumeration types, as the symbol layer registers them in every model.
struct BuiltinVocabulary {
    // Variable name to type text; checkDeckOnly uses a miss here to reject names that are not
    // built in.
    std::map<std::string, std::string> variableTypes;
    std::map<std::string, std::vector<std::string>> enumLiterals;  // by type text

    BuiltinVocabulary()
    {
        // The model exists only so that builtinVariables has something to list. The maps hold
        // their own strings, so nothing in them depends on the model once the constructor ends.
        INTEG_simula model;
        for (const t_builtinVariable& variable : builtinVariables(model))
            variableTypes[variable.name] = variable.typeText;
        for (const t_builtinEnumType& type : builtinEnumTypes()) {
            // The key is the library prefix joined to the type name, because checkDeckOnly looks
            // the literals up by a variable's full type text. The two spellings must agree.
            std::vector<std::string>& literals = enumLiterals[std::string(builtinLibraryPrefix) + type.name];
            for (int k = 0; k < type.definition->size; ++k) literals.push_back(type.definition->names[k]);
        }
    }
};

// Runs the checks of one manifest and gathers their messages. It also completes the manifest on
// the way: readData fills the data, checkDeckOnly the entry types, checkTables the data pointers
// and checkConstants the "@" defaults. An object serves for one run, since messages and taken
// slots are never cleared.
class ManifestChecker {
public:
    explicit ManifestChecker(GEN_manifest& m) : m_(m) {}

    // No check stops the run, so later checks must cope with whatever earlier ones reported, such
    // as a null look-up or an undeclared vector. The data file has to be read before checkTables
    // and checkConstants, which compare against it. Messages come out in the order of these calls,
    // not in line order.
    std::vector<std::string> run()
    {
        checkPartition();
        readData();
        checkStorage();
        checkNames();
        checkTypes();
        checkVars();
        checkUnknowns();
        checkAliases();
        checkBoundaries();
        checkBoxes();
        checkResidueBoxes();
        checkDebugEntries();
        checkDeckOnly();
        checkSparsity();
        checkTables();
        checkConstants();
        checkValueReferences();
        checkFmi();
        return errors_;
    }

private:
    // Only records the message and returns. A caller that cannot go on with the item has to return
    // or continue itself, often written as "return fail(...)".
    void fail(int line, const std::string& text) { errors_.push_back(m_.path + ":" + std::to_string(line) + ": " + text); }

    void checkPartition()
    {
        const GEN_partition& p = m_.partition;
        // Pairs of the key as written in messages and the address of its value, so one loop covers
        // all of them. The description and the data file are not listed and may stay empty.
        const std::pair<const char*, const std::string*> required[] = {
            {"library", &p.library},  {"component", &p.component},      {"partition", &p.partition},
            {"experiment", &p.experiment}, {"version", &p.version}, {"libs-version", &p.libsVersion},
            {"cardpack", &p.cardpackTitle}};
        for (const auto& key : required)
            if (key.second->empty()) fail(m_.sectionLine("partition"), std::string("[partition] needs a non-empty ") + key.first);
        if (p.cardpackTitle.find('"') != std::string::npos) fail(m_.sectionLine("partition"), "the cardpack title cannot hold '\"'");
    }

    void readData()
    {
        // Without a data file m_.data stays as it was, and checkTables and checkConstants still
        // run against it.
        if (m_.partition.dataFile.empty()) return;
        try {
            m_.data = readDeckData(m_.dataPath());
        } catch (const GEN_error& e) {
            // The exception's own text is kept instead of going through fail, which would put the
            // manifest's path and a line in front. As the assignment did not happen, entries that
            // expect something from the data file are reported later as well.
            errors_.push_back(e.what());
        }
    }

    void checkStorage()
    {
        // The size of dyn is also the number of residues, so the checks of unknowns, residue boxes
        // and sparsity all take their bounds from it.
        if (m_.size("dyn") < 1) fail(m_.sectionLine("storage"), "[storage] must give the size of dyn (the unknowns)");
    }

    // Every name stands once among types, variables, aliases, tables and deck-only entries.
    void checkNames()
    {
        // Maps each name to the line where it was first seen. One map serves all five lists, so a
        // table cannot share a name with a variable either.
        std::map<std::string, int> first;
        auto note = [&](const std::string& name, int line) {
            if (name.empty()) return fail(line, "an empty name");
            const auto found = first.emplace(name, line);
            if (!found.second)
                fail(line, "duplicate name \"" + name + "\" (first at line " + std::to_string(found.first->second) + ")");
        };
        for (const GEN_type& t : m_.types) note(t.name, t.line);
        for (const GEN_var& v : m_.vars) note(v.name, v.line);
        for (const GEN_alias& a : m_.aliases) note(a.name, a.line);
        for (const GEN_table& t : m_.tables) note(t.name, t.line);
        for (const GEN_deckOnly& d : m_.deckOnly) note(d.name, d.line);
    }

    // The place exists and is taken once.
    void checkPlace(const GEN_place& place, const std::string& name, int line)
    {
        // Shared by types, variables and tables. It stops at the first problem, so a slot is
        // entered in slots_ only when it really exists. With dyn of size 3, dyn[2] is accepted and
        // dyn[3] lies outside.
        const int size = m_.size(place.vector);
        if (size == 0) return fail(line, name + ": vector " + place.vector + " is not declared in [storage]");
        if (place.index < 0 || place.index >= size)
            return fail(line, name + ": " + place.vector + "[" + std::to_string(place.index) + "] lies outside " +
                                  place.vector + "[" + std::to_string(size) + "]");
        const std::string slot = place.vector + "[" + std::to_string(place.index) + "]";
        // The first holder keeps the slot, and every later claimant is reported against that name.
        const auto taken = slots_.emplace(slot, name);
        if (!taken.second) fail(line, name + ": " + slot + " already holds " + taken.first->second);
    }

    void checkTypes()
    {
        for (const GEN_type& t : m_.types) {
            if (t.kind != "ENUM" && t.kind != "SET_OF") fail(t.line, t.name + ": a type is ENUM or SET_OF");
            if (t.store.vector != "typ") fail(t.line, t.name + ": an enumeration type is stored in typ");
            checkPlace(t.store, t.name, t.line);
            // Both sets are local to one type: two types may use the same literal name or value,
            // but within a type each must be unique so that name and value determine each other.
            std::set<std::string> names;
            std::set<int> values;
            for (const auto& literal : t.literals) {
                if (!names.insert(literal.first).second) fail(t.line, t.name + ": literal " + literal.first + " twice");
                if (!values.insert(literal.second).second)
                    fail(t.line, t.name + ": value " + std::to_string(literal.second) + " twice");
            }
        }
    }

    void checkVars()
    {
        for (const GEN_var& v : m_.vars) {
            std::string base, index;
            const int typeCode = parseTypeText(v.type, base, index);
            // Code 12 is what an enumeration type name yields, so it passes only if [types]
            // declares that name. A non-empty index part is refused because a variable occupies
            // exactly one slot in checkPlace.
            if (!index.empty() || (typeCode == 12 && !m_.findType(v.type)) || typeCode == 11 || (typeCode >= 8 && typeCode <= 10))
                fail(v.line, v.name + ": unknown type " + v.type +
                                 " (REAL, INTEGER, BOOLEAN, STRING, FILEPATH or a type of [types])");
            if (parseCategoryName(v.category) < 1 || parseCategoryName(v.category) > 10)
                fail(v.line, v.name + ": unknown category " + v.category);
            checkPlace(v.store, v.name, v.line);
            // An undeclared vector has size 0 and was already reported by checkPlace, so the type
            // test is skipped to avoid a second message for the same cause.
            if (m_.size(v.store.vector) > 0 && !vectorHoldsType(m_, v.store.vector, v.type))
                fail(v.line, v.name + ": a " + v.type + " cannot be stored in " + v.store.vector);
            checkCategoryPlace(v);
            // For "@" the value text is not known yet; checkConstants puts it in later. Only
            // defaults written in the manifest can be tested here.
            if (v.initialFromData) {
                if (v.category != "CTE") fail(v.line, v.name + ": only a CTE takes its value from the data file (@)");
            } else {
                // The reason is phrased to follow "the default", giving for example: the default
                // "Shut" is not a literal of the type.
                const std::string reason = checkValueText(m_, v.type, v.initial);
                if (!reason.empty()) fail(v.line, v.name + ": the default " + reason);
            }
            if (v.hasRange) checkRange(v);
            if (v.hasCandidates) checkCandidates(v.line, v.name, v.type, v.candidates);
        }
    }

    // Ties category and vector together. Later checks and look-ups rely on it: they treat a
    // variable in dyn as an unknown and pair dyn[k] with der[k].
    void checkCategoryPlace(const GEN_var& v)
    {
        const std::string& c = v.category;
        const std::string& vector = v.store.vector;
        const bool unknown = c == "DYNAMIC" || c == "ALGEBRAIC";
        // Comparing the two conditions with != covers both directions at once: a DYNAMIC variable
        // in unkR fails, and so does a BOUNDARY variable in dyn.
        if (unknown != (vector == "dyn"))
            fail(v.line, v.name + ": dyn holds the unknowns, DYNAMIC and ALGEBRAIC variables, and they live nowhere else");
        if ((c == "DERIVATIVE") != (vector == "der"))
            fail(v.line, v.name + ": der holds the DERIVATIVE variables, and they live nowhere else");
        // The rule for the constant vectors is not symmetric. A CTE must live in one of them,
        // while a PARAMETER_CTE may live there but is not forced to.
        const bool constant = vector == "cteR" || vector == "cteI" || vector == "cteS";
        if (constant && c != "CTE" && c != "PARAMETER_CTE")
            fail(v.line, v.name + ": the constant vectors hold CTE and PARAMETER_CTE variables only");
        if (c == "CTE" && !constant) fail(v.line, v.name + ": a CTE lives in cteR, cteI or cteS");
        // These two vectors are reserved: checkTypes requires typ for enumeration types and
        // checkTables requires cteT for tables.
        if (vector == "typ" || vector == "cteT") fail(v.line, v.name + ": " + vector + " holds no variables");
    }

    void checkRange(const GEN_var& v)
    {
        // The early returns keep the comparison below meaningful: the limits apply to numbers only
        // and must be in order first.
        if (!isNumericType(v.type)) return fail(v.line, v.name + ": only REAL and INTEGER variables have a range");
        if (v.minValue > v.maxValue) return fail(v.line, v.name + ": the range's minimum exceeds its maximum");
        double value = 0.0;
        // The limits themselves are allowed: in 0 to 10 a default of 10 passes and 10.5 is
        // reported. A default that does not parse is left out here because checkVars has already
        // reported it.
        if (!v.initialFromData && parseReal(v.initial.c_str(), value, false) &&
            (value < v.minValue || value > v.maxValue))
            fail(v.line, v.name + ": the default " + v.initial + " lies outside [" + v.minText + ", " + v.maxText + "]");
    }

    // Stops at the first bad candidate, so one list gives at most one message. An empty item, as
    // from a doubled or trailing star, is refused even for text types, where checkValueText would
    // accept it.
    void checkCandidates(int line, const std::string& name, const std::string& type, const std::string& candidates)
    {
        for (const std::string& item : splitCandidates(candidates)) {
            if (item.empty()) return fail(line, name + ": an empty candidate in " + candidates);
            const std::string reason = checkValueText(m_, type, item);
            if (!reason.empty()) return fail(line, name + ": the candidate " + reason);
        }
    }

    // dyn: states first, every slot named; der: the derivative X' of each state X, same index.
    void checkUnknowns()
    {
        const int n = m_.unknownCount();
        // Turns true at the first unknown that is not DYNAMIC and never goes back. For DYNAMIC,
        // ALGEBRAIC, DYNAMIC in dyn[0] to dyn[2] the message falls on dyn[2]. An empty slot is
        // reported but does not change the flag.
        bool statesDone = false;
        for (int k = 0; k < n; ++k) {
            const GEN_var* unknown = m_.unknownAt(k);
            if (!unknown) {
                fail(m_.sectionLine("vars"), "dyn[" + std::to_string(k) + "] holds no variable");
                continue;
            }
            if (unknown->category != "DYNAMIC") statesDone = true;
            else if (statesDone)
                fail(unknown->line, unknown->name + ": the DYNAMIC unknowns come first in dyn, before the ALGEBRAIC ones");
        }
        // Collects the states that have a valid derivative, so the second loop can find the states
        // left without one. A derivative with a wrong index does not count, and its state is then
        // reported too.
        std::set<std::string> withDerivative;
        for (const GEN_var& v : m_.vars) {
            if (v.category != "DERIVATIVE") continue;
            // Strips the final quote, so level' looks for level. A name without that quote, or
            // made of the quote alone, gives an empty state name.
            const std::string state = v.name.size() > 1 && v.name.back() == '\'' ? v.name.substr(0, v.name.size() - 1) : "";
            const GEN_var* s = m_.findVar(state);
            // The index must match as well as the name: with X in dyn[2], X' has to be in der[2].
            if (!s || s->category != "DYNAMIC" || s->store.index != v.store.index)
                fail(v.line, v.name + ": a derivative is named X' after the DYNAMIC unknown X in dyn at its own index");
            else withDerivative.insert(state);
        }
        for (const GEN_var& v : m_.vars)
            if (v.category == "DYNAMIC" && !withDerivative.count(v.name))
                fail(v.line, v.name + ": the DYNAMIC unknown has no derivative " + v.name + "'");
    }

    void checkAliases()
    {
        // The target is looked up among the variables only, so an alias cannot point to a table or
        // to another alias.
        for (const GEN_alias& a : m_.aliases)
            if (!m_.findVar(a.target)) fail(a.line, a.name + ": the alias's target " + a.target + " is not a variable");
    }

    void checkBoundaries()
    {
        // With n lines, selections that are distinct and lie within 0..n-1 must use every position
        // exactly once. Three boundaries therefore need 0, 1 and 2 in some order, with no gap.
        std::set<int> selections;
        std::set<std::string> listed;
        const int count = static_cast<int>(m_.boundaries.size());
        for (const GEN_boundary& b : m_.boundaries) {
            const GEN_var* v = m_.findVar(b.name);
            if (!v || v->category != "BOUNDARY") fail(b.line, b.name + ": a boundary names a BOUNDARY variable");
            if (!listed.insert(b.name).second) fail(b.line, b.name + ": boundary listed twice");
            if (b.selection < 0 || b.selection >= count)
                fail(b.line, b.name + ": the selection must lie in 0.." + std::to_string(count - 1));
            else if (!selections.insert(b.selection).second)
                fail(b.line, b.name + ": selection " + std::to_string(b.selection) + " taken twice");
            if (b.law < 0) fail(b.line, b.name + ": a bound law number is 0 (none) or positive");
        }
        // The reverse direction: the loop above checks that each line names a BOUNDARY variable,
        // this one that no such variable is left without a line.
        for (const GEN_var& v : m_.vars)
            if (v.category == "BOUNDARY" && !listed.count(v.name))
                fail(v.line, v.name + ": a BOUNDARY variable needs its line in [boundaries]");
    }

    void checkBoxes()
    {
        // Maps each unknown to the first box that lists it, across all boxes, so an unknown
        // belongs to at most one solution box. An unknown in no box is not reported here.
        std::map<std::string, int> memberOf;
        for (std::size_t k = 0; k < m_.boxes.size(); ++k) {
            const GEN_box& b = m_.boxes[k];
            // Numbering without gaps is what lets boxDeclared decide from the number of boxes
            // alone, without searching the list.
            if (b.number != static_cast<int>(k) + 1) fail(b.line, "boxes are numbered 1, 2, ... in order");
            if (b.kind.size() != 1) fail(b.line, "a box kind is one letter");
            for (const std::string& member : b.members) {
                const GEN_var* v = m_.findVar(member);
                if (!v || v->store.vector != "dyn") fail(b.line, "box member " + member + " is not an unknown in dyn");
                const auto placed = memberOf.emplace(member, b.number);
                if (!placed.second)
                    fail(b.line, member + " is a member of box " + std::to_string(placed.first->second) + " already");
            }
        }
    }

    // Relies on checkBoxes' rule that the box at position k has number k + 1. The global system's
    // -1 is not a declared box, so callers that allow it test for it separately.
    bool boxDeclared(int number) const { return number >= 1 && number <= static_cast<int>(m_.boxes.size()); }

    void checkResidueBoxes()
    {
        const int n = m_.unknownCount();
        bool global = false;
        std::set<int> seen;
        for (const GEN_residueBox& r : m_.residueBoxes) {
            if (!seen.insert(r.box).second) fail(r.line, "residue box " + std::to_string(r.box) + " given twice");
            if (r.box != -1 && !boxDeclared(r.box))
                fail(r.line, "residue box " + std::to_string(r.box) + " is neither -1 (the global system) nor a box of [boxes]");
            // The box covers the residues from offset up to offset + count - 1. With 5 unknowns,
            // offset 3 and two members just fit, while three members would need residue 5 and are
            // refused.
            const int count = static_cast<int>(r.unknowns.size());
            if (r.offset < 0 || r.offset + count > n)
                fail(r.line, "residue box " + std::to_string(r.box) + ": offset and count leave the " + std::to_string(n) +
                                 " residues");
            // Holds the members of this box only, for finding repeats and, for box -1, for finding
            // unknowns that were left out. The same unknown may appear in several residue boxes.
            std::set<std::string> unknowns;
            for (const std::string& name : r.unknowns) {
                const GEN_var* v = m_.findVar(name);
                if (!v || v->store.vector != "dyn") fail(r.line, "residue box member " + name + " is not an unknown in dyn");
                if (!unknowns.insert(name).second) fail(r.line, "residue box member " + name + " given twice");
            }
            if (r.box == -1) {
                global = true;
                if (r.offset != 0) fail(r.line, "the global residue box -1 starts at offset 0");
                for (int k = 0; k < n; ++k) {
                    const GEN_var* u = m_.unknownAt(k);
                    // An empty dyn slot is skipped because checkUnknowns has already reported it.
                    if (u && !unknowns.count(u->name)) fail(r.line, "the global residue box -1 leaves out " + u->name);
                }
            }
        }
        // The flag is set as soon as a box -1 is seen, even an incomplete one. Its gaps have their
        // own messages, so this one means that the box is absent altogether.
        if (!global) fail(m_.sectionLine("residue-boxes"), "[residue-boxes] needs the global system's box -1 covering every unknown");
    }

    void checkDebugEntries()
    {
        for (const GEN_debugEntry& d : m_.debugVariables) {
            if (!m_.findVar(d.name)) fail(d.line, "debug variable " + d.name + " is not a variable");
            if (d.number < 0) fail(d.line, "a calculation position is not negative");
        }
        // Only the box entries must be unique by name; the same variable may occur more than once
        // among the debug variables.
        std::set<std::string> names;
        for (const GEN_debugEntry& d : m_.debugBoxes) {
            if (!m_.findVar(d.name)) fail(d.line, "debug box entry " + d.name + " is not a variable");
            if (!boxDeclared(d.number)) fail(d.line, d.name + ": box " + std::to_string(d.number) + " is not in [boxes]");
            if (!names.insert(d.name).second) fail(d.line, "debug box entry " + d.name + " given twice");
        }
    }

    void checkDeckOnly()
    {
        // Leaves early because the vocabulary below constructs a whole simulation model, which is
        // needed only when there are entries to resolve.
        if (m_.deckOnly.empty()) return;
        const BuiltinVocabulary vocabulary;
        for (GEN_deckOnly& d : m_.deckOnly) {
            const auto found = vocabulary.variableTypes.find(d.name);
            if (found == vocabulary.variableTypes.end()) {
                fail(d.line, d.name + " is not a built-in experiment variable");
                continue;
            }
            std::string base, index;
            const int code = parseTypeText(found->second, base, index);
            // Enumeration types are all recorded as plain ENUM; other types keep the runtime's
            // text. An unknown name skips this step, and its type stays unset.
            d.type = code == 12 ? "ENUM" : found->second;
            if (d.deckIn == GEN_visibility::NO && d.deckOut == GEN_visibility::NO)
                fail(d.line, d.name + ": a deck-only entry is a deck input or output");
            std::vector<std::string> values;
            // The guard matters: splitting an empty text would give one empty item, which would
            // then be tested as a value. The entry's own value joins the list so that it passes
            // through the same test as the candidates.
            if (!d.candidates.empty()) values = splitCandidates(d.candidates);
            if (!d.value.empty()) values.push_back(d.value);
            for (const std::string& value : values) {
                bool fits = true;
                if (code == 12) {
                    // Built-in enumerations are not in the manifest's [types], so checkValueText
                    // cannot judge them and the runtime's literals are used. at() throws if the
                    // type text has no entry, so each built-in enumeration variable needs its type
                    // among builtinEnumTypes.
                    const std::vector<std::string>& literals = vocabulary.enumLiterals.at(found->second);
                    fits = std::find(literals.begin(), literals.end(), value) != literals.end();
                } else {
                    fits = checkValueText(m_, d.type, value).empty();
                }
                if (!fits) fail(d.line, d.name + ": \"" + value + "\" is not a value of " + found->second);
            }
        }
    }

    // Requires exactly one row for each residue 0..n-1. Rows may come in any order, and a row
    // without unknowns still counts as given.
    void checkSparsity()
    {
        const int n = m_.unknownCount();
        std::set<int> rows;
        for (const GEN_sparsityRow& row : m_.sparsity) {
            if (row.residue < 0 || row.residue >= n)
                fail(row.line, "sparsity row " + std::to_string(row.residue) + " is not a residue 0.." + std::to_string(n - 1));
            else if (!rows.insert(row.residue).second)
                fail(row.line, "sparsity row " + std::to_string(row.residue) + " given twice");
            std::set<std::string> unknowns;
            for (const std::string& name : row.unknowns) {
                const GEN_var* v = m_.findVar(name);
                if (!v || v->store.vector != "dyn") fail(row.line, "sparsity entry " + name + " is not an unknown in dyn");
                if (!unknowns.insert(name).second) fail(row.line, "sparsity entry " + name + " given twice");
            }
        }
        for (int k = 0; k < n; ++k)
            if (!rows.count(k)) fail(m_.sectionLine("sparsity"), "[sparsity] has no row for residue " + std::to_string(k));
    }

    void checkTables()
    {
        std::set<std::string> used;
        for (GEN_table& t : m_.tables) {
            checkPlace(t.store, t.name, t.line);
            if (t.store.vector != "cteT") fail(t.line, t.name + ": a table is stored in cteT");
            if (t.type != "TABLE_1D" && t.type != "TABLE_2D") fail(t.line, t.name + ": a table is TABLE_1D or TABLE_2D");
            // Tables are matched by name first and then by position, so a wrong order is told
            // apart from a missing table.
            const auto& tables = m_.data.tables;
            const auto found = std::find_if(tables.begin(), tables.end(), [&](const GEN_dataTable& d) { return d.name == t.name; });
            if (found == tables.end()) {
                fail(t.line, t.name + ": the data file has no [table " + t.name + "]");
                continue;
            }
            // Points into the manifest's own data.tables, so it stays valid only while that vector
            // is neither changed nor replaced.
            t.data = &*found;
            used.insert(t.name);
            if (found->twoDimensional() != (t.type == "TABLE_2D"))
                fail(t.line, t.name + ": the data file's table is " + (found->twoDimensional() ? "2-D" : "1-D"));
            // The position in the data file must equal the cteT index: the file's third table
            // belongs in cteT[2].
            if (found - tables.begin() != t.store.index)
                fail(t.line, t.name + ": the data file keeps its tables in cteT order; this one is its table " +
                                 std::to_string(found - tables.begin()));
        }
        for (const GEN_dataTable& d : m_.data.tables)
            if (!used.count(d.name)) fail(m_.sectionLine("tables"), "the data file's table " + d.name + " is not in [tables]");
    }

    // The data file's constants fill cteR in their order; "@" defaults are taken from there.
    void checkConstants()
    {
        // Works in both directions: each "@" variable needs a constant in the data file, and each
        // constant there needs an "@" variable.
        const std::vector<GEN_dataConstant>& constants = m_.data.constants;
        for (GEN_var& v : m_.vars) {
            if (!v.initialFromData) continue;
            const auto found = std::find_if(constants.begin(), constants.end(),
                                            [&](const GEN_dataConstant& c) { return c.name == v.name; });
            if (found == constants.end()) {
                fail(v.line, v.name + ": the data file has no constant " + v.name);
                continue;
            }
            // Replaces the placeholder with the file's text in the caller's manifest, so later
            // users find the actual value in initial. initialFromData stays true, and the loop
            // below depends on that.
            v.initial = found->text;
            if (v.store.vector != "cteR" || found - constants.begin() != v.store.index)
                fail(v.line, v.name + ": the data file keeps its constants in cteR order; this one is cteR[" +
                                 std::to_string(found - constants.begin()) + "]");
        }
        for (const GEN_dataConstant& c : constants) {
            const GEN_var* v = m_.findVar(c.name);
            if (!v || !v->initialFromData)
                fail(m_.sectionLine("vars"), "the data file's constant " + c.name + " is not a CTE with the default @");
        }
    }

    // FMI value references number the FMI-visible variables 1, 2, ... in the byte order of their
    // deck names, so that the supplier configuration's idFmi and the value reference coincide.
    void checkValueReferences()
    {
        // The map does the sorting: std::map orders its string keys byte by byte, so walking
        // through it visits the variables in the order in which they must be numbered.
        std::map<std::string, const GEN_var*> visible;
        for (const GEN_var& v : m_.vars) {
            if (v.valueReference == 0) continue;
            if (v.deckIn == GEN_visibility::NO && v.deckOut == GEN_visibility::NO)
                fail(v.line, v.name + ": an FMI value reference needs a deck-visible variable");
            // A derivative enters the order under its name with a dot appended, so the dot takes
            // part in the comparison.
            const std::string deckName = v.category == "DERIVATIVE" ? v.name + "." : v.name;
            visible[canonicalVarName(deckName, false)] = &v;
        }
        int expected = 1;
        // The expected number advances whether or not the entry matched, so each is judged by its
        // own position: references 1, 3, 2 give two messages, and 1, 2, 4 give one, that 4 should
        // be 3.
        for (const auto& entry : visible) {
            if (entry.second->valueReference != expected)
                fail(entry.second->line, entry.second->name + ": FMI value reference " +
                                             std::to_string(entry.second->valueReference) + " should be " +
                                             std::to_string(expected) +
                                             " (the position in the byte order of the FMI-visible deck names)");
            ++expected;
        }
    }

    // The FMU: its GUID and indicator count given; the states of model exchange are the
    // FMI-visible DYNAMIC variables, so each needs its derivative FMI-visible and the other way
    // round (dyn[k] and der[k]); every FMI-visible variable has a role the standard allows, and
    // only those have fmi= words.
    void checkFmi()
    {
        const GEN_fmi& fmi = m_.fmi;
        if (!fmi.present) return;
        if (fmi.guid.empty()) fail(fmi.line, "[fmi] needs a guid");
        // These characters have a special meaning in XML, where the guid ends up in
        // modelDescription.xml.
        if (fmi.guid.find_first_of("\"<>&") != std::string::npos) fail(fmi.line, "the guid cannot hold '\"', '<', '>' or '&'");
        if (fmi.eventIndicators < 0) fail(fmi.line, "[fmi] needs event-indicators (0 or more)");
        for (const GEN_var& v : m_.vars) {
            // Tested before the skip below, because the words are an error exactly on the
            // variables that the rest of the loop passes over.
            const bool words = !v.fmiCausality.empty() || !v.fmiVariability.empty() || !v.fmiInitial.empty();
            if (v.valueReference == 0 && words) fail(v.line, v.name + ": fmi= belongs to an FMI-visible variable");
            if (v.valueReference == 0) continue;
            const std::string problem = fmiRoleOf(v).problem;
            if (!problem.empty()) fail(v.line, v.name + ": " + problem);
        }
        for (const GEN_var& v : m_.vars) {
            if (v.valueReference == 0 || (v.category != "DYNAMIC" && v.category != "DERIVATIVE")) continue;
            const bool state = v.category == "DYNAMIC";
            const std::string other = state ? "der" : "dyn";
            const GEN_var* partner = nullptr;
            // The partner is found by slot rather than by name: a state in dyn[k] looks for
            // der[k], a derivative in der[k] for dyn[k]. Each side is visited in turn, so the half
            // that is visible gets the message.
            for (const GEN_var& w : m_.vars)
                if (w.store.vector == other && w.store.index == v.store.index) partner = &w;
            if (partner == nullptr || partner->valueReference == 0)
                fail(v.line, v.name + ": an FMI-visible " + (state ? "state needs its derivative" : "derivative needs its state") +
                                 " FMI-visible too");
        }
    }

    GEN_manifest& m_;
    std::vector<std::string> errors_;
    // Slot text such as "dyn[0]" to the name that took it first; shared by types, variables and
    // tables through checkPlace.
    std::map<std::string, std::string> slots_;
};

}  // namespace

// An empty result means the text fits. Otherwise the reason is a fragment to be put after words
// such as "the default" or "the candidate". Text types accept everything, including an empty text,
// and any other name is looked up among the manifest's own types, where only a literal's name
// counts, not its number.
std::string checkValueText(const GEN_manifest& manifest, const std::string& type, const std::string& text)
{
    if (type == "REAL") {
        double value = 0.0;
        // Infinity and not-a-number are refused even if the parser reads them.
        if (!parseReal(text.c_str(), value, false) || !std::isfinite(value)) return "\"" + text + "\" is not a REAL";
    } else if (type == "INTEGER") {
        int value = 0;
        if (!parseInt(text.c_str(), value)) return "\"" + text + "\" is not an INTEGER";
    } else if (type == "BOOLEAN") {
        if (text != "TRUE" && text != "FALSE") return "\"" + text + "\" is not TRUE or FALSE";
    } else if (!isTextType(type)) {
        const GEN_type* t = manifest.findType(type);
        if (!t) return "has the unknown type " + type;
        for (const auto& literal : t->literals)
            if (literal.first == text) return std::string();
        return "\"" + text + "\" is not a literal of " + type;
    }
    return std::string();
}

// BOOLEAN and enumeration values share the integer vectors. Every vector not named here holds no
// variable type, so typ, cteT and misspelt names give false.
bool vectorHoldsType(const GEN_manifest& manifest, const std::string& vector, const std::string& type)
{
    if (vector == "dyn" || vector == "der" || vector == "unkR" || vector == "cteR") return type == "REAL";
    if (vector == "unkI" || vector == "cteI")
        return type == "INTEGER" || type == "BOOLEAN" || manifest.findType(type) != nullptr;
    if (vector == "unkS" || vector == "cteS") return isTextType(type);
    return false;
}

// The manifest is changed as well as checked, so code that uses the "@" defaults, table data or
// deck-only types must call this first. After a reported problem those parts may be only partly
// filled.
std::vector<std::string> checkManifest(GEN_manifest& manifest)
{
    return ManifestChecker(manifest).run();
}
