// A library theme built into a document: the theme, its master, the nine
// layouts and their shapes at one slide size, in one language's texts. Every id
// derives from the theme reference, so the same theme, variant and language
// always build the same entities and a document can be recognised by its master.
#pragma once

#include "core/themes/theme_spec.h"

#include "model/base/ref.h"
#include "model/entity/entity.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {
class DeckTheme;
class Layout;
class Master;
class MediaItem;
class NamedStyle;
class Presentation;
class SlideObject;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::core {

class ThemeLibrary;
struct ThemeTexts;

struct LibraryThemeRef {
    QString themeId;
    ThemeVariant variant = ThemeVariant::light;
    QString locale; // the text catalogue's key actually used ("pt_BR", "en")

    bool operator==(const LibraryThemeRef&) const = default;

    // "lib.papel.claro.pt_BR"
    [[nodiscard]] QString idPrefix() const;
    // "LibraryThemeRef(lib.papel.claro.pt_BR)"
    [[nodiscard]] QString toString() const;

    [[nodiscard]] static std::optional<LibraryThemeRef> parse(const QString& prefix);
    // The reference of a document whose only master is a library theme's.
    [[nodiscard]] static std::optional<LibraryThemeRef> fromPresentation(const model::Presentation& presentation);
};

struct ThemeBundle {
    model::Ref<model::DeckTheme> theme;
    model::Ref<model::Master> master;
    std::vector<model::Ref<model::Layout>> layouts;
    std::vector<model::Ref<model::SlideObject>> objects; // of the master and the layouts
    std::vector<model::Ref<model::NamedStyle>> styles;
    std::vector<model::Ref<model::MediaItem>> media;

    // Theme, master, layouts, objects, styles, media.
    [[nodiscard]] std::vector<model::EntityRef> entities() const;
};

// The 12-column grid of a slide: margins of 6 % and a gutter of 2 % of the safe
// width, in EMU.
struct SlideGrid {
    int64_t marginX = 0;
    int64_t marginY = 0;
    int64_t safeWidth = 0;
    int64_t safeHeight = 0;
    int64_t gutter = 0;

    [[nodiscard]] static SlideGrid of(const model::SlideSize& size);
    // The left edge of column line c (0..12), and the right edge of a span
    // ending there.
    [[nodiscard]] int64_t left(int c) const;
    [[nodiscard]] int64_t right(int c) const { return left(c) - gutter; }
};

// The library's rules with the theme's whole-rule overrides; the footer rules
// stay the library's.
[[nodiscard]] LayoutRules mergeRules(const LayoutRules& library,
                                     const std::map<model::LayoutRole, LayoutRule>& overrides);

// Throws std::logic_error for rules missing a layout kind, or without a title or
// body placeholder on the title-and-content layout.
[[nodiscard]] ThemeBundle buildBundle(const ThemeSpec& spec, const LibraryThemeRef& ref,
                                      const model::SlideSize& size, const LayoutRules& libraryRules,
                                      const ThemeTexts& texts);

// A document of the theme alone: root "doc", the size, no slides, the bundle.
// Throws std::invalid_argument for a theme the library does not hold.
[[nodiscard]] model::Presentation presentationFor(const ThemeLibrary& library, const LibraryThemeRef& ref,
                                                  const model::SlideSize& size, const ThemeTexts& texts);

} // namespace pellavo::core
