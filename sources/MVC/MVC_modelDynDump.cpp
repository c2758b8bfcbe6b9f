// The text dump of the model's variables: the inputs and outputs of a residue evaluation in
// sections, for a state file that the text reader takes back (file variant) or for the residue
// log of one box (debug variant).
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MVC/MVC_builtinSymbols.h"
#include "MVC/MVC_modelDyn.h"
#include "MVC/MVC_symbol_info.h"
#include "MVC/MVC_variableLines.h"
#include "core/TKI_numberText.h"
#include "core/TKI_value.h"
#include "kernel/INTEG_simula.h"
#include "solver/INTEG_solver.h"

namespace {

// The entries of the dump, listed before anything is written; nothing is copied.
struct t_dumpLists {
    // Collected only when the inputs are asked for, and written only by the file variant; the
    // debug variant has no section for them.
    std::vector<MVC_symbol_info*> internals;
    std::vector<MVC_symbol_info*> discretes;
    std::vector<MVC_symbol_info*> boundaries;
    std::vector<MVC_symbol_info*> data;
    // Every state (null where its name has no entry) and the names of those of the box.
    std::vector<std::pair<std::string, MVC_symbol_info*>> states;
    // A state without an entry has no box number to compare, so it stays in this list whatever box
    // is asked for.
    std::vector<std::pair<std::string, MVC_symbol_info*>> listedStates;
};

// How reals and other values are written.
class t_dumpFormat {
public:
    t_dumpFormat(int digits, double threshold, bool fileVariant)
        : m_digits(digits), m_threshold(threshold), m_fileVariant(fileVariant)
    {
    }
    // The threshold works in both branches. In a file without digits of its own, a value whose
    // magnitude is below the threshold goes through formatReal with 17 digits, and the rest take
    // the shortest text. With a threshold of 0 no magnitude lies below it, so every value takes
    // the shortest text.
    std::string real(double value) const
    {
        // Without digits of its own the file keeps every bit (the saved states' number texts).
        if (m_fileVariant && (m_digits < 1 || m_digits > 17)) {
            if (m_threshold > -1.0 && std::fabs(value) < m_threshold) return formatReal(value, 17, m_threshold, true);
            return formatRealShortest(value);
        }
        return formatReal(value, m_digits, m_threshold, true);
    }
    std::string other(const TKI_value& value) const { return value.inStringFormat(m_digits, true, true); }
    // A text for the text reader: quoted (quotes inside doubled) always, or only when it would not
    // read back whole as it stands.
    std::string text(const TKI_value& value, bool always) const
    {
        // The quoting test looks at the formatted text, not at the stored value, because the
        // formatted text is what the reader will parse.
        const std::string shown = other(value);
        return always || valueNeedsQuotes(shown) ? quotedValueText(shown) : shown;
    }

private:
    int m_digits;
    double m_threshold;
    bool m_fileVariant;
};

// Gives a number for sections that print reals only: an enumeration counts as its integer, true as
// 1.0, and text or any other type as 0.0.
double realOf(const TKI_value& value)
{
    switch (value.type()) {
    case REAL: return value.realValue();
    case INTEGER:
    case ENUM: return value.intValue();
    case BOOLEAN: return value.boolValue() ? 1.0 : 0.0;
    default: return 0.0;
    }
}

bool isTextType(int type)
{
    return type == STRING || type == FILEPATH;
}

void header(std::ostream& out, const std::string& text)
{
    // The flush pushes the heading out before the values of its section are fetched and formatted.
    out << text << '\n' << std::flush;
}

}  // namespace

// Returns the number of entries counted, or 0 without writing anything when the main model runs as
// a deck. Box -1 stands for the whole model. The file variant with inputs writes inputs and then
// outputs in one call; the debug variant writes one or the other, chosen by withInputs.
int MVC_modelDyn::writeVarsText(std::ostream& out, int box, bool withInputs, bool fileVariant)
{
    INTEG_topClass* main = owner->mainModel() != nullptr ? owner->mainModel() : owner;
    if (main->deck) return 0;
    // Null when this model is not a solver. The state lists then stay empty and the residue
    // section is skipped, while the sections fed from the symbol map are still written.
    auto* solver = dynamic_cast<INTEG_solver*>(this);

    int digits = residuesLog.digits();
    double threshold = residuesLog.threshold();
    // Only the debug variant falls back on the owner's digits and lifts a negative threshold to 0.
    // The file variant passes its settings on unchanged, because t_dumpFormat::real reads a digit
    // count outside 1 to 17 as the request for exact number texts.
    if (!fileVariant) {
        if (digits < 1) digits = owner->digits;
        if (threshold <= 0.0) threshold = 0.0;
    }
    const t_dumpFormat format(digits, threshold, fileVariant);
    const bool numbered = fileVariant || residuesLog.removeNumbering() == 0.0;
    const bool wholeModel = box == -1;

    t_dumpLists lists;
    if (withInputs) {
        const std::set<std::string>& unlisted = unlistedExperimentVariables();
        for (const auto& item : symbolMap) {
            MVC_symbol_info* entry = item.second;
            // An entry can be registered under several names. Only the key equal to the entry's
            // own name is taken, so aliases do not list a variable twice. Enumeration declarations
            // are types and have no value to dump.
            if (entry->name() != item.first || entry->type() == ENUM_DECL) continue;
            if (!wholeModel && entry->boxNumber() != box) continue;
            switch (entry->category()) {
            case INTERNAL_VAR:
                if (item.first[0] != '#' && unlisted.count(item.first) == 0) lists.internals.push_back(entry);
                break;
            case DISCRETE: lists.discretes.push_back(entry); break;
            case BOUNDARY: lists.boundaries.push_back(entry); break;
            case DATA_VAR: lists.data.push_back(entry); break;
            default: break;
            }
        }
    }
    // The states come from the solver in index order rather than from the symbol map, which is
    // ordered by its keys. The loop runs whether or not inputs are wanted, since the residue and
    // Jacobian sections need these lists too.
    for (int k = 0; k < owner->nUnknowns && solver != nullptr; ++k) {
        const std::string name = solver->getDynamicVarName(k, -1);
        MVC_symbol_info* entry = findSymbol(name);
        lists.states.emplace_back(name, entry);
        if (entry == nullptr || wholeModel || entry->boxNumber() == box) lists.listedStates.emplace_back(name, entry);
    }

    int count = 0;
    // "name = value" lines of a list, each counted, with a running label unless numbering is off.
    auto line = [&](const std::string& label, int number, const std::string& separator, const std::string& name,
                    const std::string& value) {
        // The file variant drops the label whatever the numbering setting, so that its lines stay
        // plain "name = value" pairs for the reader.
        if (!fileVariant && numbered) out << label << number << separator;
        out << name << " = " << value << '\n';
        ++count;
    };

    if (withInputs) {
        header(out, wholeModel ? std::string("----------  INPUT: ---------- ")
                               : "----------  INPUT BOX " + std::to_string(box) + ": ---------- ");
        if (!fileVariant && residuesLog.inputFlag(0)) {
            // Box 0 and the whole model (-1) share the internal heading and the "IJ-" labels. A
            // positive box puts its number in the label: the second state of box 3 is "BJ3-2".
            const bool internal = box < 1;
            header(out, internal ? "\nINTERNAL JACOBIAN VARIABLES (IJ) (initial values)"
                                 : "BOX JACOBIAN VARIABLES (BJ#) (initial values)");
            const std::string prefix = internal ? "IJ-" : "BJ" + std::to_string(box) + "-";
            int number = 0;
            for (const auto& state : lists.listedStates) {
                const double value = state.second != nullptr
                                         ? realOf(state.second->value())
                                         : (owner->dyn != nullptr ? owner->dyn[number] : 0.0);
                ++number;
                line(prefix, number, ": ", state.first, format.real(value));
            }
        }
        if (fileVariant) {
            for (const auto& [title, entries] : {std::make_pair("-- INTERNAL", &lists.internals),
                                                 std::make_pair("-- DISCRETE", &lists.discretes)}) {
                // An empty internal or discrete list gets no heading, unlike the boundaries and
                // data below, whose headings appear even with nothing under them.
                if (entries->empty()) continue;
                header(out, title);
                for (MVC_symbol_info* entry : *entries) {
                    const TKI_value value = entry->value();
                    // Texts are always quoted in these two sections; the data and explicit
                    // sections quote them only when the reader needs it.
                    line("", 0, "", entry->name(),
                         entry->type() == REAL ? format.real(value.realValue())
                         : isTextType(entry->type()) ? format.text(value, true)
                                                      : format.other(value));
                }
            }
        }
        if (fileVariant || residuesLog.inputFlag(1)) {
            header(out, "-- BOUNDARIES");
            int number = 0;
            // Boundaries are written as reals whatever their type, so an integer boundary goes
            // through the same digits and threshold as a real one.
            for (MVC_symbol_info* entry : lists.boundaries)
                line("B-", ++number, ":  ", entry->name(), format.real(realOf(entry->value())));
        }
        if (fileVariant || residuesLog.inputFlag(2)) {
            header(out, "-- DATA");
            int number = 0;
            for (MVC_symbol_info* entry : lists.data) {
                const TKI_value value = entry->value();
                // The file quotes a text only where the reader would not take it back whole.
                const std::string shown = entry->type() == REAL ? format.real(value.realValue())
                                          : fileVariant && isTextType(entry->type()) ? format.text(value, false)
                                                                                     : format.other(value);
                line("D-", ++number, ": ", entry->name(), shown);
            }
        }
        // A debug dump of the inputs ends here; its outputs take a second call with withInputs
        // false.
        if (!fileVariant) return count;
    }

    header(out, wholeModel ? std::string("----------  OUTPUT: ---------- ")
                           : "----------  OUTPUT INTERNAL RESIDUES CALL BOX " + std::to_string(box) + ": ---------- ");
    // This flag also holds for the file variant, whereas the input sections above are written to a
    // file regardless of their flags.
    if (residuesLog.outputFlag(0)) {
        header(out, "-- EXPLICIT (in calculation order)");
        int number = 0;
        for (const auto& item : explicitInCalculationOrder) {
            MVC_symbol_info* entry = item.second;
            // Counted before the box filter, so a label gives the position in the whole model's
            // calculation order. If the first two entries belong to other boxes, the first line
            // shown is "EV-3".
            ++number;
            if (!wholeModel && entry->boxNumber() != box) continue;
            std::string shown;
            // A derivative is read straight from the owner's der vector by its storage index. A
            // missing vector or an index outside 0 to nUnknowns - 1 gives 0.0 instead of a read
            // out of bounds.
            if (entry->storageArray() == "der") {
                const int at = entry->storageIndex();
                shown = format.real(owner->der != nullptr && at >= 0 && at < owner->nUnknowns ? owner->der[at] : 0.0);
            } else {
                const TKI_value value = entry->value();
                shown = entry->type() == REAL ? format.real(value.realValue())
                        : fileVariant && isTextType(entry->type()) ? format.text(value, false)
                                                                   : format.other(value);
            }
            line("EV-", number, ": ", entry->name(), shown);
        }
    }
    if (!fileVariant && residuesLog.outputFlag(1) && solver != nullptr) {
        header(out, "-- RESIDUES");
        const std::size_t residues = box <= 0 ? lists.listedStates.size()
                                              : static_cast<std::size_t>(residueIdCount(box));
        const std::string prefix = box > 0 ? "BR" + std::to_string(box) + "-" : std::string();
        // Residues are numbered from 1. The second bound keeps a box with more residue ids than
        // listed states from running past the list. These lines bypass the line helper, so they do
        // not add to the returned count.
        for (std::size_t i = 1; i <= residues && i <= lists.listedStates.size(); ++i) {
            out << prefix << "Res[" << i << "] = "
                << format.real(solver->getResidueValue(static_cast<int>(i), box)) << '\n';
        }
    }
    // Uses all the states, not those of the box, so the file holds the full state vector even when
    // a single box was asked for. Names without an entry are left out.
    if (fileVariant && !lists.states.empty()) {
        header(out, "-- JACOBIAN VARS");
        for (const auto& state : lists.states) {
            if (state.second == nullptr) continue;
            ++count;
            if (state.second->type() == REAL)
                out << state.first << " = " << format.real(state.second->value().realValue()) << '\n';
        }
    }
    return count;
}
