// tesk_gen: builds the generated data of a sample deck library from its manifest.
//
//   tesk_gen --name NAME --spec FILE.deckspec --config TEMPLATE --input SUPPLIER_INPUT
//            --type deck_exenogui|deck_exegui|deck_opcua --out DIR
//            [--chunk BYTES|total/K] [--bad stab-version=VERSION|wrong-key|truncate] [--deck-dat]
//       writes into DIR: NAME.stab.xml (the plain symbol table, for inspection), NAME_ids.h,
//       NAME_embedded.cpp, NAME_supplier_config.xml (the filled template), with --deck-dat
//       deck.dat (the cardpack's cipher bytes, which a deck takes instead of its built-in one)
//       and, for a manifest with an [fmi] section, modelDescription.xml (the deck as an FMU).
//       --chunk sets the chunk length of the symbol table and the cardpack (default 4096 bytes;
//       the sparsity record always comes in 64-byte chunks).
//   tesk_gen --pack-only --out DIR [--title TEXT] [--bad wrong-key|truncate] [NAME=]FILE...
//       packs arbitrary files into a cardpack (a file's name defaults to its base name without
//       extension) and writes DIR/deck.dat and DIR/cardpack.b64 (the Base64 container text).
//
// The manifest is checked whole before anything is written; every problem is reported as
// "tesk_gen: file:line: text" and nothing in DIR changes. Outputs replace their files only once
// all of them are complete.
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "GEN_idsHeader.h"
#include "GEN_manifest.h"
#include "GEN_modelDescription.h"
#include "GEN_pack.h"
#include "GEN_sparsity.h"
#include "GEN_supplierConfig.h"
#include "GEN_symbolTable.h"
#include "GEN_text.h"
#include "core/TKI_base64.h"
#include "core/TKI_files.h"

namespace {

const unsigned kSparsityChunk = 64;

// Result of parseOptions, shared by both modes. Parsing checks the form of the options. Whether a
// required one is missing or one belongs to the other mode is checked later, by generateDeck or
// packOnly.
struct Options {
    bool packOnly = false;
    std::map<std::string, std::string> values;  // --name, --spec, ... without the dashes
    std::vector<std::string> files;             // --pack-only arguments
    bool deckDat = false;
    GEN_damage damage = GEN_damage::NONE;
    // Version handed to symbolTableText. "--bad stab-version=" replaces it and must differ from
    // this default.
    std::string stabVersion = "6.0";
};

// A mistake on the command line, as opposed to one in the input files. The separate type lets main
// exit with 2 instead of 1.
class UsageError : public GEN_error {
public:
    using GEN_error::GEN_error;
};

// Reads the arguments from left to right in one pass, so --pack-only must come before the first
// file to pack: a plain argument met earlier is refused.
Options parseOptions(int argc, char** argv)
{
    static const char* const kValued[] = {"--name", "--spec", "--config", "--input", "--type",
                                          "--out",  "--chunk", "--bad",   "--title"};
    Options options;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--pack-only") {
            options.packOnly = true;
            continue;
        }
        if (arg == "--deck-dat") {
            options.deckDat = true;
            continue;
        }
        bool valued = false;
        for (const char* name : kValued) valued = valued || arg == name;
        if (valued) {
            // The next argument is taken as the value whatever it looks like, so "--name --spec"
            // sets the name to "--spec". Stepping k here keeps the loop from reading the value
            // again as an option. emplace does not overwrite, so a false second means the option
            // was already there.
            if (k + 1 >= argc) throw UsageError(arg + " needs a value");
            if (!options.values.emplace(arg.substr(2), argv[++k]).second) throw UsageError(arg + " given twice");
            continue;
        }
        // Two dashes mark an option. An argument with a single dash, such as "-x", goes on to be
        // treated as a file.
        if (arg.compare(0, 2, "--") == 0) throw UsageError("unknown option " + arg);
        if (!options.packOnly) throw UsageError("unexpected argument " + arg + " (files are packed with --pack-only)");
        options.files.push_back(arg);
    }
    // Since an option cannot be repeated, one run has at most one kind of --bad. The prefix
    // "stab-version=" is 13 characters long: "stab-version=5.1" yields "5.1", while the bare
    // prefix fails the size test and ends in the usage error.
    const auto bad = options.values.find("bad");
    if (bad != options.values.end()) {
        if (bad->second == "wrong-key") options.damage = GEN_damage::WRONG_KEY;
        else if (bad->second == "truncate") options.damage = GEN_damage::TRUNCATE;
        else if (bad->second.compare(0, 13, "stab-version=") == 0 && bad->second.size() > 13 && !options.packOnly &&
                 bad->second.substr(13) != options.stabVersion)
            options.stabVersion = bad->second.substr(13);
        else throw UsageError("--bad takes stab-version=VERSION (not 6.0; not with --pack-only), wrong-key or truncate");
    }
    return options;
}

// Treats an empty value like a missing option. The returned reference points into options.values,
// so it is valid as long as the options are.
const std::string& required(const Options& options, const char* name)
{
    const auto found = options.values.find(name);
    if (found == options.values.end() || found->second.empty())
        throw UsageError(std::string("--") + name + " is required");
    return found->second;
}

std::string readText(const std::string& path)
{
    std::string text;
    if (!readFileToString(path, text)) throw GEN_error(path + ": cannot be read");
    return text;
}

// Takes what follows the last '/', so "decks/tiny/a.deckspec" gives "a.deckspec" and a path ending
// in '/' gives an empty name.
std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes every output to a temporary file first, then moves them all into place.
void writeOutputs(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& outputs)
{
    if (!createDirectoryPath(folder)) throw GEN_error(folder + ": the output folder cannot be created");
    std::vector<std::string> written;
    for (const auto& output : outputs) {
        // The temporary file lies beside its target, which keeps the later rename within one file
        // system, where it can replace the old file without copying.
        const std::string temporary = folder + "/" + output.first + ".part";
        if (!writeStringToFile(temporary, output.second)) {
            // Remove the finished temporaries and the one that failed. No target has been touched
            // yet, because the renames start after the last write.
            for (const std::string& path : written) removeFile(path);
            removeFile(temporary);
            throw GEN_error(temporary + ": cannot be written");
        }
        written.push_back(temporary);
    }
    for (const auto& output : outputs) {
        std::error_code error;
        // The error_code form does not throw filesystem_error on a failed rename, so the message
        // can name the output.
        std::filesystem::rename(folder + "/" + output.first + ".part", folder + "/" + output.first, error);
        if (error) throw GEN_error(folder + "/" + output.first + ": cannot be replaced: " + error.message());
    }
}

// Builds every output in memory and calls writeOutputs last, so an exception from any earlier step
// leaves the output folder as it was. The command line is checked before the first file is read.
int generateDeck(const Options& options)
{
    const std::string& name = required(options, "name");
    const std::string& specPath = required(options, "spec");
    const std::string& templatePath = required(options, "config");
    const std::string& inputPath = required(options, "input");
    const std::string& deckType = required(options, "type");
    const std::string& out = required(options, "out");
    // The name becomes part of file names and of the generated C++ source: tiny_model.cpp, for
    // instance, uses tesk_sqrt both in the header name tesk_sqrt_ids.h and as a namespace.
    if (!isIdentifier(name)) throw UsageError("--name must be a C++ identifier, not " + name);
    if (deckType != "deck_exenogui" && deckType != "deck_exegui" && deckType != "deck_opcua")
        throw UsageError("--type is deck_exenogui, deck_exegui or deck_opcua, not " + deckType);
    if (options.values.count("title")) throw UsageError("--title belongs to --pack-only");
    GEN_chunking chunking;
    // A malformed --chunk is a command line mistake, so the plain GEN_error of the parser is
    // turned into a UsageError and the exit status becomes 2.
    try {
        if (options.values.count("chunk")) chunking = GEN_chunking::parse(options.values.at("chunk"));
    } catch (const GEN_error& e) {
        throw UsageError(e.what());
    }
    const GEN_keys keys;

    GEN_manifest manifest = readManifest(specPath);
    // The check returns a list, so one run prints all the problems it found rather than stopping
    // at the first.
    const std::vector<std::string> problems = checkManifest(manifest);
    if (!problems.empty()) {
        for (const std::string& problem : problems) std::cerr << "tesk_gen: " << problem << "\n";
        return 1;
    }
    // Used twice: parsed into supplierInput, and packed unchanged into the cardpack.
    const std::string inputText = readText(inputPath);
    const std::map<std::string, std::string> supplierInput = readSupplierInput(manifest, inputPath, inputText);
    const std::string configText =
        supplierConfigText(manifest, templatePath, readText(templatePath), deckType, supplierInput);
    const std::string stabText = symbolTableText(manifest, options.stabVersion);
    checkXmlText(specPath + ": the symbol table", stabText);

    // The damage of --bad goes into both the symbol table cipher and the cardpack. NAME.stab.xml
    // is written from stabText and stays undamaged, though a changed stab-version shows in it too.
    const std::string stabCipher = encryptText(stabText, keys.fileKey(), options.damage);
    const std::string cardpack = cardpackText(manifest.partition.cardpackTitle,
                                              {{"tmp_deck_configuration", "tmp_deck_configuration.xml", configText},
                                               {"tmp_deck_input_supplier", "tmp_deck_input_supplier.xml", inputText}},
                                              keys, options.damage);
    const std::string sparsity = sparsityRecordText(sparsityRecord(manifest));
    const std::string specName = baseName(specPath);
    // The same entries feed the variable table in the ids header and modelDescription.xml, which
    // keeps the two in agreement.
    const std::map<std::string, GEN_deckEntry> entries = deckEntries(manifest, supplierInput);
    const std::string fmiTable = manifest.fmi.present ? fmiVariableTableText(manifest, entries) : std::string();

    // The three embedded names are those the models hand over in gst, gsi and gcs. lengthFor is
    // asked with the size of each text, since a total/K chunking depends on it.
    std::vector<std::pair<std::string, std::string>> outputs = {
        {name + ".stab.xml", stabText},
        {name + "_ids.h", idsHeaderText(manifest, name, specName, fmiTable)},
        {name + "_embedded.cpp",
         embeddedSourceText(name, specName,
                            {{"symbolTable", stabCipher, chunking.lengthFor(stabCipher.size())},
                             {"sparsityRecord", sparsity, kSparsityChunk},
                             {"cardpack", cardpack, chunking.lengthFor(cardpack.size())}})},
        {name + "_supplier_config.xml", configText}};
    // Decoded from the same container that is embedded, so it carries the same damage, if any.
    if (options.deckDat) outputs.emplace_back("deck.dat", base64Decode(cardpack));
    if (manifest.fmi.present) {
        const std::string description = modelDescriptionText(manifest, name, entries);
        checkXmlText(specPath + ": the model description", description);
        outputs.emplace_back("modelDescription.xml", description);
    }
    writeOutputs(out, outputs);
    return 0;
}

int packOnly(const Options& options)
{
    const std::string& out = required(options, "out");
    for (const char* deckOption : {"name", "spec", "config", "input", "type", "chunk"})
        if (options.values.count(deckOption)) throw UsageError(std::string("--") + deckOption + " does not go with --pack-only");
    if (options.deckDat) throw UsageError("--pack-only always writes deck.dat");
    if (options.files.empty()) throw UsageError("--pack-only needs the files to pack");
    // The title is optional. The default text applies when the option is absent; an empty --title
    // stays empty.
    const auto title = options.values.find("title");
    if (title != options.values.end() && title->second.find_first_of("\"\n") != std::string::npos)
        throw UsageError("--title cannot hold '\"'");
    const GEN_keys keys;
    std::vector<GEN_cardpackFile> files;
    for (const std::string& arg : options.files) {
        // The first '=' splits the argument: "map=data/a=b.txt" packs data/a=b.txt as "map". A
        // path that itself holds '=' therefore needs an explicit NAME= in front.
        const std::size_t eq = arg.find('=');
        GEN_cardpackFile file;
        const std::string path = eq == std::string::npos ? arg : arg.substr(eq + 1);
        file.fileName = baseName(path);
        // The default name ends at the first dot, so "tc.map.xml" becomes "tc". A file such as
        // ".hidden" would get an empty name and is refused below unless NAME= is given.
        file.name = eq == std::string::npos ? file.fileName.substr(0, file.fileName.find('.')) : arg.substr(0, eq);
        if (file.name.empty() || file.name.find_first_of("\"\n") != std::string::npos ||
            file.fileName.find_first_of("\"\n") != std::string::npos)
            throw UsageError("a packed file needs a name without '\"': " + arg);
        file.text = readText(path);
        files.push_back(file);
    }
    const std::string cardpack = cardpackText(title == options.values.end() ? "tesk_gen cardpack" : title->second,
                                              files, keys, options.damage);
    writeOutputs(out, {{"deck.dat", base64Decode(cardpack)}, {"cardpack.b64", cardpack}});
    return 0;
}

}  // namespace

// Exit status 0 means the outputs are in place, 1 a problem with the manifest, the files or the
// generation, and 2 a wrong command line. UsageError must be caught first: it is also a
// std::exception, and the general handler would turn its 2 into 1.
int main(int argc, char** argv)
{
    try {
        const Options options = parseOptions(argc, argv);
        return options.packOnly ? packOnly(options) : generateDeck(options);
    } catch (const UsageError& e) {
        std::cerr << "tesk_gen: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tesk_gen: " << e.what() << "\n";
        return 1;
    }
}
