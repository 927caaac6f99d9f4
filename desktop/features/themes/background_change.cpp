/*
 * Builds the swatches a background picker can offer and the document change that applies a picked
 * one. Colours and gradients are kept as theme roles rather than fixed colours, so how they look
 * depends on the theme and colour map they are later resolved with. Both entry points are plain
 * functions without state, and the change is only returned: applying it is left to the caller.
 */
#include "desktop/features/themes/background_change.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"

#include <utility>

namespace pellavo::desktop {

namespace {

using Role = model::ThemeColorRole;

// Covers the ten roles that backgroundSwatches passes; a role outside them gets an empty label.
QString roleLabel(const AppLocalizations& texts, Role role)
{
    switch (role) {
    case Role::background1: return texts.backgroundRoleBackground();
    case Role::background2: return texts.backgroundRoleBackground2();
    case Role::text1: return texts.backgroundRoleText();
    case Role::text2: return texts.backgroundRoleText2();
    case Role::accent1: return texts.backgroundRoleAccent(1);
    case Role::accent2: return texts.backgroundRoleAccent(2);
    case Role::accent3: return texts.backgroundRoleAccent(3);
    case Role::accent4: return texts.backgroundRoleAccent(4);
    case Role::accent5: return texts.backgroundRoleAccent(5);
    case Role::accent6: return texts.backgroundRoleAccent(6);
    default: return {};
    }
}

// Not localized, unlike roleLabel: these strings become swatch ids, and two of them joined by a
// hyphen make a gradient's id, so each must stay distinct.
QString roleId(Role role)
{
    switch (role) {
    case Role::background1: return QStringLiteral("background1");
    case Role::background2: return QStringLiteral("background2");
    case Role::text1: return QStringLiteral("text1");
    case Role::text2: return QStringLiteral("text2");
    case Role::accent1: return QStringLiteral("accent1");
    case Role::accent2: return QStringLiteral("accent2");
    case Role::accent3: return QStringLiteral("accent3");
    case Role::accent4: return QStringLiteral("accent4");
    case Role::accent5: return QStringLiteral("accent5");
    case Role::accent6: return QStringLiteral("accent6");
    default: return {};
    }
}

} // namespace

BackgroundSections backgroundSwatches(const AppLocalizations& texts, const model::DeckTheme* theme)
{
    BackgroundSections out;
    if (theme) {
        int n = 0;
        for (const auto& fill : theme->backgrounds()) {
            // The id counts from 0 and the label from 1: the first fill is "tema0" and is labelled
            // as number 1.
            out.fromTheme.push_back({QStringLiteral("tema%1").arg(n), fill, texts.themeBackgroundNumber(n + 1)});
            ++n;
        }
    }
    for (const Role role : {Role::background1, Role::background2, Role::text1, Role::text2, Role::accent1,
                            Role::accent2, Role::accent3, Role::accent4, Role::accent5, Role::accent6})
        out.colors.push_back({roleId(role), model::ColorFill::make(model::ThemeColor::make(role)),
                              roleLabel(texts, role)});
    for (const auto& [from, to] : {std::pair{Role::background1, Role::background2}, std::pair{Role::accent1, Role::accent2},
                                   std::pair{Role::accent3, Role::accent4}, std::pair{Role::accent5, Role::accent6}}) {
        // At 90 degrees the dialog's painter draws top to bottom, with the `from` role at the top.
        auto gradient = model::GradientFill::make(
            model::GradientKind::linear,
            {{0.0, model::ThemeColor::make(from)}, {1.0, model::ThemeColor::make(to)}}, 90.0, 0.5, 0.5);
        out.gradients.push_back({roleId(from) + u'-' + roleId(to), gradient,
                                 texts.gradientFromTo(roleLabel(texts, from), roleLabel(texts, to))});
    }
    return out;
}

std::optional<model::Change> backgroundChange(const model::Presentation& presentation, const QStringList& slideIds,
                                              const model::Ref<model::Fill>& fill)
{
    std::vector<model::EntityOp> ops;
    for (const QString& id : slideIds) {
        const auto slide = presentation.find<model::Slide>(id);
        // An id that finds no slide is passed over, and so is a slide that already has an equal
        // fill. With three ids, one unknown and one already matching, a single op results.
        if (!slide || model::fillEquals(slide->background(), fill))
            continue;
        ops.push_back({id, slide, slide->copyWith({.background = fill})});
    }
    // No ops means no change at all, so a caller never applies an empty one.
    if (ops.empty())
        return std::nullopt;
    return model::Change(std::move(ops), model::ChangeName(model::EditName::changeBackground));
}

} // namespace pellavo::desktop
