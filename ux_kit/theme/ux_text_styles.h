// Every interface text of the desktop kit: seven presets over a cached base style
// per (font family, weight), coloured from the palette of the context.
#pragma once

#include "ox_kit/base/kit_text.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_color.h"

#include <QFont>

#include <memory>
#include <optional>

class QWidget;

namespace pellavo::ux {

struct UxTextStyle {
    QFont font;
    ox::OxColor color;
    // Overflow is always an ellipsis: painters elide to the width they have.
    bool ellipsis = true;
    // Digits in equal cells (see TabularFigures): counters, percentages, versions.
    bool tabularFigures = false;
    bool operator==(const UxTextStyle&) const = default;

    [[nodiscard]] UxTextStyle withTabularFigures() const
    {
        UxTextStyle s = *this;
        s.tabularFigures = true;
        return s;
    }
};

// A kit label's props for `text` in the style, on one line.
[[nodiscard]] ox::KitText::Props uxTextProps(const UxTextStyle& style, QString text);

class UxTextStyles {
public:
    // The base of the family of the widget's scope and the weight: family (with
    // the family itself as fallback) and weight only. Made once per pair.
    [[nodiscard]] static std::shared_ptr<const QFont> base(const QWidget* context, int weight);
    [[nodiscard]] static std::shared_ptr<const QFont> baseOf(ox::OxFontFamily family, int weight);
    // The base with `size` in logical pixels and `weight`, coloured `color` or the
    // palette's foreground.
    [[nodiscard]] static UxTextStyle sized(const QWidget* context, double size,
                                           std::optional<ox::OxColor> color = std::nullopt, int weight = 400);

    [[nodiscard]] static UxTextStyle label(const QWidget* context);
    [[nodiscard]] static UxTextStyle body(const QWidget* context);
    [[nodiscard]] static UxTextStyle strong(const QWidget* context);
    [[nodiscard]] static UxTextStyle header(const QWidget* context);
    [[nodiscard]] static UxTextStyle title(const QWidget* context);
    [[nodiscard]] static UxTextStyle caption(const QWidget* context);
    [[nodiscard]] static UxTextStyle small(const QWidget* context);
};

} // namespace pellavo::ux
