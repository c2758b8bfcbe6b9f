#pragma once
// One entry of the XML entity table: a plain character and the entity reference that stands
// for it in XML text (for instance '&' and "&amp;").
#include <string>

#include "core/ZELINT_export.h"

struct ZELINT_API TKI_xmlSpecialCharacters {
    char character;
    std::string entity;

    TKI_xmlSpecialCharacters();
    TKI_xmlSpecialCharacters(const TKI_xmlSpecialCharacters& other);
    // Takes over the source's entity; the source is left with an empty one.
    TKI_xmlSpecialCharacters(TKI_xmlSpecialCharacters&& other) noexcept;
    TKI_xmlSpecialCharacters& operator=(const TKI_xmlSpecialCharacters& other);
    TKI_xmlSpecialCharacters& operator=(TKI_xmlSpecialCharacters&& other) noexcept;
    ~TKI_xmlSpecialCharacters();
};
