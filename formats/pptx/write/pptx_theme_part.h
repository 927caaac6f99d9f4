// The theme part of a generated package.
//
// Every generated master gets a theme part of its own, and the notes master
// one more. Of a deck theme only the name, the twelve colours and the two font
// sets are written; the format scheme is a fixed minimal set of styles on the
// placeholder colour, so that a package that holds it is complete without
// carrying the theme's other values. The part has no relationships.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

namespace pellavo::model {
class DeckTheme;
} // namespace pellavo::model

namespace pellavo::formats {

struct PptxThemePart {
    static inline const QString contentType = QStringLiteral("application/vnd.openxmlformats-officedocument.theme+xml");

    // The a:theme element of theme; null theme (the notes master of a deck
    // without masters) writes the defaults: name "Pellavo", the built-in
    // colours, "Calibri Light" and "Calibri". An empty name, or a font set
    // without a Latin typeface, takes the default as well.
    [[nodiscard]] static XElementPtr themeElement(const model::DeckTheme* theme);
};

} // namespace pellavo::formats
