// A slide's own background: the fills the background dialog offers for a slide's
// theme, and the one change that gives a list of slides a fill (or takes their own
// away, so that they show their layout's).
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"
#include "model/style/color.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pellavo::model {
class DeckTheme;
class Fill;
class Presentation;
} // namespace pellavo::model

namespace pellavo::desktop {

class AppLocalizations;

struct BackgroundChoice {
    model::Ref<model::Fill> fill; // null: the slide's own background goes
    bool applyToAll = false;
};

// One offered fill: "tema0", "accent2", "accent1-accent2".
struct BackgroundSwatch {
    QString id;
    model::Ref<model::Fill> fill;
    QString label;
};

struct BackgroundSections {
    std::vector<BackgroundSwatch> fromTheme;
    std::vector<BackgroundSwatch> colors;
    std::vector<BackgroundSwatch> gradients;
};

// The theme's background fills (theme may be null: none), the ten colour roles and
// the four two-role gradients, all in theme roles without adjustments.
[[nodiscard]] BackgroundSections backgroundSwatches(const AppLocalizations& texts, const model::DeckTheme* theme);

// "changeBackground" over the ids that name slides whose background differs from
// `fill`, in the given order; none when no slide would change.
[[nodiscard]] std::optional<model::Change> backgroundChange(const model::Presentation& presentation,
                                                            const QStringList& slideIds,
                                                            const model::Ref<model::Fill>& fill);

} // namespace pellavo::desktop
