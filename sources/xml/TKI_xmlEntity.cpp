/*
 * Gives an entity table record its copy and move behaviour; a moved-from record keeps its
 * character but has an empty entity, which the decoder and encoder both skip.
 */
#include "xml/TKI_xmlEntity.h"

#include <utility>

TKI_xmlSpecialCharacters::TKI_xmlSpecialCharacters() : character('\0') {}

TKI_xmlSpecialCharacters::TKI_xmlSpecialCharacters(const TKI_xmlSpecialCharacters& other)
    : character(other.character), entity(other.entity)
{
}

TKI_xmlSpecialCharacters::TKI_xmlSpecialCharacters(TKI_xmlSpecialCharacters&& other) noexcept
    : character(other.character), entity(std::move(other.entity))
{
    // The standard leaves a moved-from string valid but with unspecified content, so it is emptied
    // explicitly.
    other.entity.clear();
}

TKI_xmlSpecialCharacters& TKI_xmlSpecialCharacters::operator=(const TKI_xmlSpecialCharacters& other)
{
    if (this != &other) {
        character = other.character;
        entity = other.entity;
    }
    return *this;
}

TKI_xmlSpecialCharacters& TKI_xmlSpecialCharacters::operator=(TKI_xmlSpecialCharacters&& other) noexcept
{
    // Without this test a self-move would clear the record's own entity.
    if (this != &other) {
        character = other.character;
        entity = std::move(other.entity);
        other.entity.clear();
    }
    return *this;
}

TKI_xmlSpecialCharacters::~TKI_xmlSpecialCharacters() = default;
