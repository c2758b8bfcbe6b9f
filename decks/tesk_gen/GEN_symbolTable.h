#pragma once
// The partition symbol table of a deck, written plain from its manifest: the XML document
// "partitionStab" that the model hands over (encrypted) through its gst hook.
//
// Elements in order: types, vars (one v per variable in manifest order, then one per alias; id
// and eg count 1, 2, ... in document order, et is the element's own id or an alias's target),
// boundaries, eqts (one e per solution box), boxes (the residue boxes, members as ordinals),
// dbgvars, dbgboxes. The flags word p of a v element is
//   tag | category << 5 | alias << 10 | editable << 11 | traced << 12 | stored << 13
//   | deck input (PUBLIC 1 << 14, PRIVATE 1 << 15) | deck output (PUBLIC 1 << 16, PRIVATE 1 << 17)
// with the storage tags dyn 0, res 1, der 2, unkR 3, unkI 4, unkS 5, unkT 6, cteR 7, cteI 8,
// cteS 9, cteT 10, ldr 11, typ 12. Values stand in double quotes; no character data, no enc.
#include <string>

#include "GEN_manifest.h"

// The storage tag of a vector name; -1 for a name without one.
int storageTag(const std::string& vector);

// The flags word of a variable's element (alias false) or of an alias's element (alias true,
// with the alias's own visibility).
int symbolFlags(const GEN_var& var, bool alias, GEN_visibility deckIn, GEN_visibility deckOut);

// The whole document; `version` is the root's version attribute ("6.0" for a sound table).
std::string symbolTableText(const GEN_manifest& manifest, const std::string& version);
