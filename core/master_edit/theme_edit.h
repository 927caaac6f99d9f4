// The theme editor's edit of a master's theme (colours, typefaces, name) and
// background, and the contrast check it runs live: placeholder text and the
// hyperlink colour of each layout against that layout's background.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/objects/placeholder.h"
#include "model/style/fill.h"
#include "model/style/theme_colors.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {
class ColorMap;
class FixedColor;
class Presentation;
} // namespace pellavo::model

namespace pellavo::core {

struct ThemeEdit {
    model::ThemeColors colors;
    QString headingFont; // Latin typeface
    QString bodyFont;
    model::Ref<model::Fill> masterBackground; // null: none
    QString name;

    struct Changes {
        std::optional<QString> bodyFont = std::nullopt;
        std::optional<model::ThemeColors> colors = std::nullopt;
        std::optional<QString> headingFont = std::nullopt;
        // A function, so that the background can be set to none.
        std::function<model::Ref<model::Fill>()> masterBackground = {};
        std::optional<QString> name = std::nullopt;
    };
    [[nodiscard]] ThemeEdit copyWith(const Changes& changes) const;

    // Where the editor starts: the master's theme and background.
    [[nodiscard]] static ThemeEdit forMaster(const model::Presentation& presentation, const QString& masterId);
    // "editTheme" (the theme step first); none when nothing changes. Blank
    // typefaces and a blank name keep the theme's.
    [[nodiscard]] std::optional<model::Change> toChange(const model::Presentation& presentation,
                                                        const QString& masterId) const;
    // The presentation as the edit would leave it; the same one without a change.
    [[nodiscard]] model::Presentation preview(const model::Presentation& presentation, const QString& masterId) const;
};

struct ContrastIssue {
    QString layoutId;
    std::optional<model::PlaceholderRole> role; // none: the hyperlink colour
    double ratio = 0;                           // the lowest found
    double required = 0;                        // 4.5 or 3.0

    bool operator==(const ContrastIssue&) const = default;
};

class ThemeContrast {
public:
    // Every layout of the master, lowest ratio first; layouts with a background of
    // no fixed colour (a picture) are not checked.
    [[nodiscard]] static std::vector<ContrastIssue> check(const model::Presentation& presentation,
                                                          const QString& masterId);
    // The colours a background shows: a solid colour, each stop of a gradient in
    // order; none for any other fill.
    [[nodiscard]] static std::vector<model::Ref<model::FixedColor>> backgroundColors(
        const model::Ref<model::Fill>& fill, const model::ThemeColors& colors, const model::ColorMap& map);
};

} // namespace pellavo::core
