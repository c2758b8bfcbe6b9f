#pragma once
// The supplier configuration ("DeckSupplierConfig") of a deck: its template, written by hand,
// with the deck's variable list generated from the manifest.
//
// The template may use the placeholders @DECK_TYPE@ (the deck type given to the generator),
// @DECK_VERSION@ and @DECK_DESCRIPTION@ (from [partition]) and must use @DECK_VARS@ once, inside
// its "data" element. Each deck-visible variable, alias and deck-only entry becomes one "var":
// ids in the runtime's canonical name form, sorted by bytes (a derivative X' is shown as "X'."),
// idFmi the FMI value reference (0 for none), inputValue what a reset writes back: the supplier
// input's value where it gives one, empty for a boundary with a bound law (it follows its law
// again), the default elsewhere.
#include <map>
#include <string>

#include "GEN_manifest.h"

// One "var" of the configuration's data section; var is the manifest's variable behind it (null
// for an alias or a deck-only entry).
struct GEN_deckEntry {
    std::string type, category, units, candidates, value;
    GEN_visibility deckIn = GEN_visibility::NO, deckOut = GEN_visibility::NO;
    int idFmi = 0;
    const GEN_var* var = nullptr;
};

// Every deck-visible entry of the manifest by its configuration id (byte order); throws GEN_error
// when two deck names have the same canonical form.
std::map<std::string, GEN_deckEntry> deckEntries(const GEN_manifest& manifest,
                                                 const std::map<std::string, std::string>& supplierInput);

// The supplier input file of a deck: variable name -> value, checked against the manifest (every
// variable it names is a deck input of the manifest, never a constant or explicit variable).
std::map<std::string, std::string> readSupplierInput(const GEN_manifest& manifest, const std::string& path,
                                                     const std::string& text);

// The filled template; throws GEN_error for a template without @DECK_VARS@, with an unknown
// placeholder, or when two deck names have the same canonical form.
std::string supplierConfigText(const GEN_manifest& manifest, const std::string& templatePath,
                               const std::string& templateText, const std::string& deckType,
                               const std::map<std::string, std::string>& supplierInput);

// Parses a generated XML text with the runtime's own XML layer; throws GEN_error with the
// parser's messages when it does not parse.
void checkXmlText(const std::string& what, const std::string& text);
