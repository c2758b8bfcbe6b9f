/*
 * Reads a deck's manifest into a GEN_manifest and answers look-ups on the result. readManifest
 * builds a ManifestReader, which has the file split into sections and passes each line to the
 * reader for its section; that reader checks the fields and appends an entry to the manifest. The
 * position of the current line is kept in the reader, so the small field helpers can report errors
 * with it. Checks here concern the form of lines and repeated sections or keys; names that refer
 * to other entries are stored as text. The look-ups scan the finished lists and signal a miss by
 * null, zero or a default.
 */
#include "GEN_manifest.h"

#include <set>

#include "GEN_text.h"

const char* visibilityWord(GEN_visibility visibility)
{
    switch (visibility) {
    case GEN_visibility::PUBLIC: return "PUBLIC";
    case GEN_visibility::PRIVATE: return "PRIVATE";
    // NO shares the default branch, so a text comes back for whatever value is passed.
    default: return "NO";
    }
}

// --- look-ups ------------------------------------------------------------------------------

const GEN_var* GEN_manifest::findVar(const std::string& name) const
{
    // The result points into vars, so it is valid only while the manifest lives and the list is
    // not changed. The first entry with the name wins.
    for (const GEN_var& var : vars)
        if (var.name == name) return &var;
    return nullptr;
}

const GEN_type* GEN_manifest::findType(const std::string& name) const
{
    for (const GEN_type& type : types)
        if (type.name == name) return &type;
    return nullptr;
}

int GEN_manifest::size(const std::string& vector) const
{
    // These three vectors run parallel to dyn and have no entry of their own in sizes: with dyn at
    // 12, size("der") is 12 as well.
    const std::string own = vector == "der" || vector == "ldr" || vector == "res" ? "dyn" : vector;
    const auto found = sizes.find(own);
    // Zero means the vector is not listed, and cannot be confused with a listed size because
    // readStorage refuses sizes below 1.
    return found == sizes.end() ? 0 : found->second;
}

const GEN_var* GEN_manifest::unknownAt(int index) const
{
    // Only places in dyn count: a variable stored at cteR[3] is not unknown 3. An index that no
    // variable occupies gives null.
    for (const GEN_var& var : vars)
        if (var.store.vector == "dyn" && var.store.index == index) return &var;
    return nullptr;
}

int GEN_manifest::stateCount() const
{
    int count = 0;
    // Both tests are needed, as the category alone does not say where a variable is stored. A dyn
    // variable of a category other than DYNAMIC or ALGEBRAIC is in neither this count nor
    // algebraicUnknownCount, so the two need not add up to size("dyn").
    for (const GEN_var& var : vars)
        if (var.store.vector == "dyn" && var.category == "DYNAMIC") ++count;
    return count;
}

int GEN_manifest::algebraicUnknownCount() const
{
    int count = 0;
    for (const GEN_var& var : vars)
        if (var.store.vector == "dyn" && var.category == "ALGEBRAIC") ++count;
    return count;
}

int GEN_manifest::elementId(const std::string& name) const
{
    // One numbering from 1 runs through the variables, then the tables, then the aliases. With 10
    // variables and 2 tables, the second table is 12 and the first alias 13. Inserting a variable
    // therefore shifts the number of everything after it.
    for (std::size_t k = 0; k < vars.size(); ++k)
        if (vars[k].name == name) return static_cast<int>(k) + 1;
    for (std::size_t k = 0; k < tables.size(); ++k)
        if (tables[k].name == name) return static_cast<int>(vars.size() + k) + 1;
    for (std::size_t k = 0; k < aliases.size(); ++k)
        if (aliases[k].name == name) return static_cast<int>(vars.size() + tables.size() + k) + 1;
    // Zero is free to mean an unknown name because the numbering starts at 1.
    return 0;
}

int GEN_manifest::sectionLine(const std::string& section) const
{
    const auto found = sectionLines.find(section);
    return found == sectionLines.end() ? 1 : found->second;
}

std::string GEN_manifest::dataPath() const
{
    // The data file is named relative to the manifest, so its path is built from the manifest's
    // folder and not from the working directory. Without a data entry the result is empty.
    return partition.dataFile.empty() ? std::string() : joinPath(folderOf(path), partition.dataFile);
}

// --- reading -------------------------------------------------------------------------------
//
// Line formats (fields separated by blanks; "-" marks an empty field; P/R/- are the deck
// visibilities PUBLIC/PRIVATE/NO; lists are comma-separated without blanks):
//   [partition]      KEY VALUE: library, component, partition, experiment, version,
//                    libs-version, description, cardpack (the cardpack's title), data (the
//                    shared data file, relative to the manifest)
//   [storage]        VECTOR SIZE: dyn (der, ldr and res follow it), unkR, unkI, unkS, cteR,
//                    cteI, cteS, typ, cteT, zoneBranches
//   [types]          NAME ENUM|SET_OF typ[k] LITERAL=VALUE...
//   [vars]           NAME TYPE CATEGORY VECTOR[k] UNITS INITIAL MIN MAX IN OUT VR FLAGS [cand=A*B]
//                    [fmi=WORD[,WORD...]]
//                    INITIAL "@" takes the data file's constant of the same name; FLAGS letters
//                    E editable, T traced, S stored; VR the FMI value reference; fmi= the FMI
//                    causality (parameter, input, output, local), variability (constant, fixed,
//                    tunable, discrete, continuous) and/or initial (exact, approx, calculated)
//                    where the category does not tell them
//   [aliases]        NAME TARGET IN OUT
//   [boundaries]     NAME SELECTION LAW
//   [boxes]          NUMBER KIND MEMBER,MEMBER "LABEL"
//   [residue-boxes]  BOX OFFSET UNKNOWN,UNKNOWN
//   [dbgvars]        NAME POSITION
//   [dbgboxes]       NAME BOX
//   [deck-only]      NAME VALUE IN OUT CANDIDATES
//   [sparsity]       RESIDUE UNKNOWN...
//   [tables]         NAME TABLE_1D|TABLE_2D cteT[k]
//   [fmi]            KEY VALUE: guid (the FMU's GUID), event-indicators (the number of the
//                    model's event conditions)

namespace {

class ManifestReader {
public:
    // The whole file is read and split here, so an error in reading it appears before any line is
    // interpreted.
    explicit ManifestReader(const std::string& path) : file_(readSectionedFile(path)) { manifest_.path = path; }

    // Meant for one call per reader, since the entries and the sets of seen keys accumulate in the
    // members.
    GEN_manifest read()
    {
        std::set<std::string> seen;
        for (const GEN_section& section : file_.sections) {
            const std::string& name = section.head[0];
            const std::string where = file_.where(section.number);
            if (section.head.size() != 1) throw GEN_error(where + "a section head is one word");
            // The insertion fails for a name already in the set, so one step both tests for a
            // repeat and records the section.
            if (!seen.insert(name).second) throw GEN_error(where + "section [" + name + "] given twice");
            for (const GEN_line& line : section.lines) readLine(name, line, where);
            manifest_.sectionLines[name] = section.number;
            // The section head alone makes the deck count as having FMI data, even when no line
            // follows it; the guid can then still be empty.
            if (name == "fmi") {
                manifest_.fmi.present = true;
                manifest_.fmi.line = section.number;
            }
        }
        return manifest_;
    }

private:
    void readLine(const std::string& section, const GEN_line& line, const std::string& sectionWhere)
    {
        // Must come before the dispatch: the readers and helpers below build their error messages
        // from where_.
        where_ = file_.where(line.number);
        const std::vector<GEN_field>& f = line.fields;
        if (section == "partition") readPartition(f);
        else if (section == "storage") readStorage(f);
        else if (section == "types") readType(line);
        else if (section == "vars") readVar(line);
        else if (section == "aliases") {
            expect(f, 4, "NAME TARGET IN OUT");
            // The braces fill the structure by position, here and in the branches below, so a
            // member moved in its declaration has to be moved here too.
            manifest_.aliases.push_back({line.number, f[0].text, f[1].text, visibility(f[2]), visibility(f[3])});
        } else if (section == "boundaries") {
            expect(f, 3, "NAME SELECTION LAW");
            manifest_.boundaries.push_back(
                {line.number, f[0].text, fieldInt(f[1], where_, "the selection"), fieldInt(f[2], where_, "the law")});
        } else if (section == "boxes") {
            expect(f, 4, "NUMBER KIND MEMBERS LABEL");
            manifest_.boxes.push_back(
                {line.number, fieldInt(f[0], where_, "the box number"), f[1].text, list(f[2]), f[3].text});
        } else if (section == "residue-boxes") {
            expect(f, 3, "BOX OFFSET UNKNOWNS");
            manifest_.residueBoxes.push_back({line.number, fieldInt(f[0], where_, "the box number"),
                                              fieldInt(f[1], where_, "the offset"), list(f[2])});
        } else if (section == "dbgvars" || section == "dbgboxes") {
            expect(f, 2, section == "dbgvars" ? "NAME POSITION" : "NAME BOX");
            // The two debug sections have the same line form and differ only in the list that
            // receives the entry, which the next statement picks.
            GEN_debugEntry entry{line.number, f[0].text, fieldInt(f[1], where_, "the number")};
            (section == "dbgvars" ? manifest_.debugVariables : manifest_.debugBoxes).push_back(entry);
        } else if (section == "deck-only") {
            expect(f, 5, "NAME VALUE IN OUT CANDIDATES");
            GEN_deckOnly entry;
            entry.line = line.number;
            entry.name = f[0].text;
            // A dash is turned into an empty text here and for the candidates, so later code tests
            // for empty and does not need to know the file's mark.
            entry.value = f[1].isNone() ? std::string() : f[1].text;
            entry.deckIn = visibility(f[2]);
            entry.deckOut = visibility(f[3]);
            entry.candidates = f[4].isNone() ? std::string() : f[4].text;
            manifest_.deckOnly.push_back(entry);
        } else if (section == "sparsity") {
            // A row needs its residue number and at least one unknown. The unknowns stay names at
            // this point and are not looked up in vars.
            if (f.size() < 2) throw GEN_error(where_ + "a sparsity row is RESIDUE UNKNOWN...");
            GEN_sparsityRow row{line.number, fieldInt(f[0], where_, "the residue"), {}};
            for (std::size_t k = 1; k < f.size(); ++k) row.unknowns.push_back(f[k].text);
            manifest_.sparsity.push_back(row);
        } else if (section == "tables") {
            expect(f, 3, "NAME TYPE STORE");
            // The last member starts as null: the manifest gives only a table's name, type and
            // place, not its values.
            manifest_.tables.push_back({line.number, f[0].text, f[1].text, place(f[2]), nullptr});
        } else if (section == "fmi") {
            readFmi(f);
        } else {
            // The message points at the section head, since it is the section's name that is wrong
            // and not the line being read.
            throw GEN_error(sectionWhere + "unknown section [" + section + "]");
        }
    }

    void readFmi(const std::vector<GEN_field>& f)
    {
        expect(f, 2, "KEY VALUE");
        GEN_fmi& fmi = manifest_.fmi;
        // Repeats are tracked by key and not by looking at the stored value, so a second guid is
        // refused even if the first one was empty.
        if (!fmiKeys_.insert(f[0].text).second) throw GEN_error(where_ + f[0].text + " given twice");
        if (f[0].text == "guid") fmi.guid = f[1].text;
        else if (f[0].text == "event-indicators") fmi.eventIndicators = fieldInt(f[1], where_, "the number of event indicators");
        else throw GEN_error(where_ + "unknown fmi key " + f[0].text + " (guid, event-indicators)");
    }

    void readPartition(const std::vector<GEN_field>& f)
    {
        expect(f, 2, "KEY VALUE");
        static const char* const kKeys[] = {"library", "component", "partition", "experiment", "version",
                                            "libs-version", "description", "cardpack", "data"};
        GEN_partition& p = manifest_.partition;
        // Runs parallel to kKeys: the text of key k goes to target k, so libs-version at index 5
        // sets p.libsVersion. A new key has to be added to both arrays at the same position.
        // Unlike the keys, this array is not static, because it points into this reader's
        // manifest.
        std::string* targets[] = {&p.library, &p.component,   &p.partition,     &p.experiment, &p.version,
                                  &p.libsVersion, &p.description, &p.cardpackTitle, &p.dataFile};
        for (std::size_t k = 0; k < sizeof(kKeys) / sizeof(kKeys[0]); ++k) {
            if (f[0].text != kKeys[k]) continue;
            if (!partitionKeys_.insert(f[0].text).second) throw GEN_error(where_ + f[0].text + " given twice");
            *targets[k] = f[1].text;
            return;
        }
        throw GEN_error(where_ + "unknown partition key " + f[0].text);
    }

    void readStorage(const std::vector<GEN_field>& f)
    {
        expect(f, 2, "VECTOR SIZE");
        static const std::set<std::string> kVectors = {"dyn",  "unkR", "unkI", "unkS",        "cteR",
                                                       "cteI", "cteS", "typ",  "cteT", "zoneBranches"};
        if (!kVectors.count(f[0].text))
            throw GEN_error(where_ + "unknown vector " + f[0].text +
                            " (der, ldr and res have the size of dyn and are not listed)");
        const int size = fieldInt(f[1], where_, "the size");
        if (size < 1) throw GEN_error(where_ + "the size of " + f[0].text + " must be at least 1");
        // emplace leaves an existing entry alone and reports it, so a repeated vector is refused
        // instead of replacing the first size.
        if (!manifest_.sizes.emplace(f[0].text, size).second)
            throw GEN_error(where_ + "vector " + f[0].text + " given twice");
    }

    void readType(const GEN_line& line)
    {
        const std::vector<GEN_field>& f = line.fields;
        // Four fields are the least: name, kind, place and one literal, so a type without literals
        // is refused.
        if (f.size() < 4) throw GEN_error(where_ + "a type line is NAME ENUM|SET_OF typ[k] LITERAL=VALUE...");
        GEN_type type{line.number, f[0].text, f[1].text, place(f[2]), {}};
        for (std::size_t k = 3; k < f.size(); ++k) {
            // The text splits at the first equals sign: ON=1 gives the literal ON with value 1. A
            // missing sign or an empty name, as in =1, is refused.
            const std::size_t eq = f[k].text.find('=');
            if (f[k].quoted || eq == std::string::npos || eq == 0)
                throw GEN_error(where_ + "a literal is written NAME=VALUE, not " + f[k].text);
            // The part after the sign is wrapped as an unquoted field so that fieldInt can check
            // it and report errors as for a whole field.
            GEN_field value{f[k].text.substr(eq + 1), false};
            type.literals.emplace_back(f[k].text.substr(0, eq), fieldInt(value, where_, "a literal's value"));
        }
        manifest_.types.push_back(type);
    }

    void readVar(const GEN_line& line)
    {
        const std::vector<GEN_field>& f = line.fields;
        // Fields 0 to 11 are fixed columns that must all be present, with a dash where one does
        // not apply; the options start at field 12.
        if (f.size() < 12)
            throw GEN_error(where_ + "a variable line is NAME TYPE CATEGORY STORE UNITS INITIAL MIN MAX IN OUT VR "
                                     "FLAGS [cand=...], found " +
                            std::to_string(f.size()) + " fields");
        GEN_var var;
        var.line = line.number;
        var.name = f[0].text;
        var.type = f[1].text;
        var.category = f[2].text;
        var.store = place(f[3]);
        var.units = f[4].text;
        // Only a bare @ refers to the data file; a quoted "@" is an initial text of that one
        // character. For the reference the initial text stays empty and the flag records that it
        // has to come from the data.
        var.initialFromData = !f[5].quoted && f[5].text == "@";
        var.initial = var.initialFromData ? std::string() : f[5].text;
        // One dash and one number would leave half a range, which hasRange cannot express. Past
        // this check, testing the minimum alone is enough.
        if (f[6].isNone() != f[7].isNone()) throw GEN_error(where_ + "give both ends of the range or neither");
        if (!f[6].isNone()) {
            var.hasRange = true;
            // Each end is kept both as written and as a number, so the original spelling is not
            // lost in the conversion.
            var.minText = f[6].text;
            var.maxText = f[7].text;
            var.minValue = fieldReal(f[6], where_, "the minimum");
            var.maxValue = fieldReal(f[7], where_, "the maximum");
        }
        var.deckIn = visibility(f[8]);
        var.deckOut = visibility(f[9]);
        // A dash is stored as 0, the same value that a written 0 gives.
        var.valueReference = f[10].isNone() ? 0 : fieldInt(f[10], where_, "the FMI value reference");
        if (!f[11].isNone()) {
            // The letters may come in any order and a repeat changes nothing: ET and TE both set
            // editable and traced.
            for (const char c : f[11].text) {
                if (c == 'E') var.editable = true;
                else if (c == 'T') var.traced = true;
                else if (c == 'S') var.stored = true;
                else throw GEN_error(where_ + "flags are the letters E, T and S, not " + f[11].text);
            }
        }
        // Options may come in any order, and fmi= may be split over several of them, as
        // readFmiWords adds to what the variable already has.
        for (std::size_t k = 12; k < f.size(); ++k) {
            if (f[k].quoted) throw GEN_error(where_ + "an option is not quoted: " + f[k].text);
            if (f[k].text.compare(0, 5, "cand=") == 0) {
                // The flag keeps a given but empty cand= apart from no option at all, which the
                // text alone could not.
                var.hasCandidates = true;
                var.candidates = f[k].text.substr(5);
            } else if (f[k].text.compare(0, 4, "fmi=") == 0) {
                readFmiWords(f[k].text.substr(4), var);
            } else {
                throw GEN_error(where_ + "unknown option " + f[k].text + " (cand=... and fmi=... follow the flags)");
            }
        }
        manifest_.vars.push_back(var);
    }

    // fmi=WORD[,WORD...]: one causality, one variability and one initial at most, words of the
    // FMI standard.
    void readFmiWords(const std::string& text, GEN_var& var)
    {
        static const std::set<std::string> causalities = {"parameter", "input", "output", "local"};
        static const std::set<std::string> variabilities = {"constant", "fixed", "tunable", "discrete", "continuous"};
        static const std::set<std::string> initials = {"exact", "approx", "calculated"};
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text.find(',', start);
            const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // The three word sets share no word, so each word has one possible slot and the order
            // of the tests does not matter.
            std::string* slot = causalities.count(word) != 0     ? &var.fmiCausality
                                : variabilities.count(word) != 0 ? &var.fmiVariability
                                : initials.count(word) != 0      ? &var.fmiInitial
                                                                 : nullptr;
            // An empty word is in none of the sets, so a trailing or doubled comma ends up here
            // too.
            if (slot == nullptr)
                throw GEN_error(where_ + "fmi= takes an FMI causality (parameter, input, output, local), a "
                                         "variability (constant, fixed, tunable, discrete, continuous) and an "
                                         "initial (exact, approx, calculated), not \"" +
                                word + "\"");
            // For input,output the second word finds fmiCausality already filled and is refused,
            // whereas input,continuous fills two different slots.
            if (!slot->empty())
                throw GEN_error(where_ + "fmi= gives the causality, the variability or the initial twice");
            *slot = word;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }

    void expect(const std::vector<GEN_field>& f, std::size_t count, const char* form)
    {
        // The count must match exactly, which lets the callers index their fields without further
        // tests; extra fields are refused and not ignored.
        if (f.size() != count)
            throw GEN_error(where_ + "expected " + std::to_string(count) + " fields (" + form + "), found " +
                            std::to_string(f.size()));
    }

    GEN_visibility visibility(const GEN_field& f)
    {
        // A quoted "P" or "R" is text and not a visibility, so it falls through to the error.
        if (!f.quoted && f.text == "P") return GEN_visibility::PUBLIC;
        if (!f.quoted && f.text == "R") return GEN_visibility::PRIVATE;
        if (f.isNone()) return GEN_visibility::NO;
        throw GEN_error(where_ + "a visibility is P, R or -, not " + f.text);
    }

    GEN_place place(const GEN_field& f)
    {
        const std::string& t = f.text;
        const std::size_t open = t.find('[');
        GEN_place p;
        // The search for the bracket comes before t.back(), so an empty text is refused before its
        // last character is read.
        if (f.quoted || open == std::string::npos || open == 0 || t.back() != ']')
            throw GEN_error(where_ + "a storage place is written vector[index], not " + t);
        p.vector = t.substr(0, open);
        // For cteR[12] the bracket is at 4 and the length is 8, so 8 - 4 - 2 = 2 characters are
        // taken from position 5, giving 12. Neither the vector's name nor the index is compared
        // with the declared storage here.
        p.index = fieldInt(GEN_field{t.substr(open + 1, t.size() - open - 2), false}, where_, "the storage index");
        return p;
    }

    std::vector<std::string> list(const GEN_field& f)
    {
        std::vector<std::string> items;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = f.text.find(',', start);
            const std::string item = f.text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // This refuses A,,B as well as a comma at either end, so each item returned has a
            // name. A text without a comma gives a list of one.
            if (item.empty()) throw GEN_error(where_ + "an empty name in the list " + f.text);
            items.push_back(item);
            if (comma == std::string::npos) return items;
            start = comma + 1;
        }
    }

    GEN_sectionedFile file_;
    GEN_manifest manifest_;
    // The position of the line being read; readLine renews it for each line, and the helpers rely
    // on it being current.
    std::string where_;
    std::set<std::string> partitionKeys_;
    std::set<std::string> fmiKeys_;
};

}  // namespace

GEN_manifest readManifest(const std::string& path)
{
    // The reader is a temporary, and the manifest is returned by value, so the result does not
    // depend on it afterwards.
    return ManifestReader(path).read();
}
