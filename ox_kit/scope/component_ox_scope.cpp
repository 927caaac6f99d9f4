/*
 * Translates the interface font family to and from text, and resolves which scope applies to a
 * widget. Both directions of the translation read one name table. Lookups go through the context
 * values, and a widget that finds no scope gets one shared default.
 */
#include "ox_kit/scope/component_ox_scope.h"

#include "ox_kit/base/context_values.h"

namespace pellavo::ox {

namespace {

// Indexed by the enum's integer value, so the order must follow OxFontFamily's declaration, and
// the search loop's bound of 3 must follow the table's length.
const QString kFamilyNames[] = {QStringLiteral("notoSans"), QStringLiteral("ibmPlexSans"),
                                QStringLiteral("manrope")};

} // namespace

QString nameOf(OxFontFamily f)
{
    return kFamilyNames[static_cast<int>(f)];
}

QString textFormOf(OxFontFamily f)
{
    return QStringLiteral("OxFontFamily.") + nameOf(f);
}

OxFontFamily oxFontFamilyFromString(const QString& text)
{
    // Only the text after the last dot is compared: "OxFontFamily.manrope" has its dot at 12, so
    // the name starts at 13.
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? text : text.mid(dot + 1);
    for (int i = 0; i < 3; ++i) {
        if (kFamilyNames[i] == name) {
            return static_cast<OxFontFamily>(i);
        }
    }
    return OxFontFamily::notoSans;
}

bool contextValueNotifies(const ComponentOxScope& old, const ComponentOxScope& now)
{
    return old.logo != now.logo || old.scale != now.scale || old.fontFamily != now.fontFamily ||
           old.iconRendering != now.iconRendering || old.smallIconVariants != now.smallIconVariants;
}

const ComponentOxScope* ComponentOxScope::maybeOf(const QWidget* widget, bool listen)
{
    return widget ? findContextValue<ComponentOxScope>(widget, listen) : nullptr;
}

const ComponentOxScope& ComponentOxScope::of(const QWidget* widget, bool listen)
{
    const auto* found = maybeOf(widget, listen);
    return found ? *found : defaultScope();
}

const ComponentOxScope& ComponentOxScope::defaultScope()
{
    // Built on first use and kept until the program ends, so references to it stay valid.
    static const ComponentOxScope scope;
    return scope;
}

} // namespace pellavo::ox
