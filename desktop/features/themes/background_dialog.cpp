/*
 * Shows the possible backgrounds of a slide as painted tiles and hands back the picked one. The
 * constructor builds the controls once; after that setFill and setApplyToAll store the new state
 * and call rebuild, which derives the preview, the selected tiles, the reset button and the
 * checkbox from it. Each preview starts again from the deck that was passed in, so picks replace
 * one another instead of adding up. showBackgroundDialog wraps the widget in a dialog and reads
 * its choice when the user applies.
 */
#include "desktop/features/themes/background_dialog.h"

#include "core/app/editor_parts.h"
#include "core/themes/slide_preview.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "desktop/features/themes/theme_gallery.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace {

// What a fill's theme roles are resolved with; the defaults stand in when the slide or its theme
// gives nothing.
struct SlideColors {
    model::ThemeColors colors = model::ThemeColors::office();
    model::ColorMap map;
};

// Fills in as much as it can get. Without a slide both defaults stay; without a master or theme
// colours the office colours stay, but the map is still read. If a lookup throws, what was set
// before it is kept, for example the theme's colours with a default map when colorMapFor fails.
SlideColors colorsOf(const model::Presentation& deck, const QString& slideId)
{
    SlideColors out;
    try {
        const auto slide = deck.find<model::Slide>(slideId);
        if (!slide)
            return out;
        const auto master = deck.masterFor(*slide);
        if (master)
            if (const auto theme = deck.themeOf(*master); theme && theme->colors())
                out.colors = *theme->colors();
        out.map = deck.colorMapFor(*slide);
    } catch (const std::exception&) {
    }
    return out;
}

// The raw pointer is valid only as long as `hold`, which the caller owns, keeps the theme alive.
// Null when the slide, master or theme is missing or a lookup throws; backgroundSwatches then
// offers no theme fills.
const model::DeckTheme* themeOfSlide(const model::Presentation& deck, const QString& slideId, model::Ref<model::DeckTheme>& hold)
{
    try {
        const auto slide = deck.find<model::Slide>(slideId);
        const auto master = slide ? deck.masterFor(*slide) : nullptr;
        hold = master ? deck.themeOf(*master) : nullptr;
    } catch (const std::exception&) {
        hold = nullptr;
    }
    return hold.get();
}

// Only a fixed colour can be converted. A null colour or one still tied to a theme role gives an
// invalid QColor, so fills go through withFixedColors before this is called.
QColor argbColor(const model::Ref<model::ColorValue>& color)
{
    if (!color || !color->isFixed())
        return {};
    return QColor::fromRgba(color->as<model::FixedColor>().toArgb());
}

// Paints a fill resolved in the slide's colours into `box`; a picture or no fill
// paints nothing.
void paintFill(QPainter& p, const QRectF& box, const model::Ref<model::Fill>& fill, const SlideColors& colors)
{
    if (!fill || fill->is<model::PictureFill>() || fill->is<model::NoFill>())
        return;
    const auto fixed = model::Fill::withFixedColors(fill, colors.colors, colors.map);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    if (fixed->is<model::ColorFill>()) {
        p.fillPath(path, argbColor(fixed->as<model::ColorFill>().color));
    } else if (fixed->is<model::GradientFill>()) {
        const auto& g = fixed->as<model::GradientFill>();
        // The gradient line runs through the centre, scaled by half of each side. In a 32 by 32
        // box, 90 degrees gives cos 0 and sin 1, so it goes from 16 above the centre to 16 below
        // it; 0 degrees goes from the left edge to the right edge.
        const double a = g.angle * M_PI / 180.0;
        const QPointF c = box.center();
        const double hx = box.width() / 2;
        const double hy = box.height() / 2;
        QLinearGradient gradient(QPointF(c.x() - std::cos(a) * hx, c.y() - std::sin(a) * hy),
                                 QPointF(c.x() + std::cos(a) * hx, c.y() + std::sin(a) * hy));
        // QGradient ignores a stop outside 0 to 1, so a position such as 1.2 is drawn at 1.0
        // instead of being lost.
        for (const model::ColorStop& stop : g.stops)
            gradient.setColorAt(std::clamp(stop.position, 0.0, 1.0), argbColor(stop.color));
        p.fillPath(path, gradient);
    }
}

} // namespace

// m_previewDeck copies the member m_presentation, not the parameter, which has been moved from by
// then; this relies on m_presentation being declared first. The fill starts as the slide's own
// background, so applying without a pick answers with that same fill.
BackgroundContent::BackgroundContent(model::Presentation presentation, QString slideId, QWidget* parent)
    : QWidget(parent), m_presentation(std::move(presentation)), m_slideId(std::move(slideId)),
      m_renderer(core::EditorParts::renderer()), m_previewDeck(m_presentation)
{
    setObjectName(QStringLiteral("slide-background"));
    if (const auto slide = m_presentation.find<model::Slide>(m_slideId))
        m_fill = slide->background();
    const auto app = appTextsOf(parent);
    // Keeps the theme alive while its fills are read through the raw pointer. It may go
    // afterwards, since each swatch holds its own reference to its fill.
    model::Ref<model::DeckTheme> theme;
    m_sections = backgroundSwatches(*app, themeOfSlide(m_presentation, m_slideId, theme));
    const SlideColors colors = colorsOf(m_presentation, m_slideId);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_previewHolder = new QWidget(this);
    auto* holder = new QHBoxLayout(m_previewHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_previewHolder);
    column->addSpacing(12);
    // Adds one titled row of tiles and enters each tile in m_swatches, from which rebuild later
    // updates the selection. It captures the constructor's locals by reference, so it must not be
    // kept beyond the constructor.
    const auto section = [&](const QString& title, const std::vector<BackgroundSwatch>& swatches) {
        column->addWidget(new ux::UxSectionHeader({.title = title}, nullptr, this));
        auto* row = new QWidget(this);
        auto* flow = new CardFlow(row, 8);
        for (const BackgroundSwatch& swatch : swatches) {
            auto* tile = new ux::UxInteractive(row);
            tile->setObjectName(QStringLiteral("background-") + swatch.id);
            tile->setFixedSize(36, 36);
            tile->setToolTip(swatch.label);
            // The paint and press callbacks run long after this loop, so they hold their own fill
            // reference and a copy of the colours.
            const model::Ref<model::Fill> fill = swatch.fill;
            QPointer<BackgroundContent> self(this);
            tile->setProps({.paint =
                                [fill, colors](QPainter& p, const ux::UxInteractive& w, ux::UxStates s) {
                                    const ox::OxThemePalette pal = ox::OxThemePalette::of(&w);
                                    p.setRenderHint(QPainter::Antialiasing);
                                    const bool strong = s.selected || s.focused;
                                    const double width = strong ? 2 : 1;
                                    p.setPen(QPen((strong ? pal.accent : pal.configTileDivider).toQColor(), width));
                                    p.setBrush(Qt::NoBrush);
                                    // Inset by half the pen width, so that the stroke stays inside
                                    // the tile: at width 2 the rectangle shrinks by 1 on each
                                    // side.
                                    p.drawRoundedRect(QRectF(w.rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
                                    // The 36 by 36 tile leaves 32 by 32 for the fill, clear of the
                                    // widest outline.
                                    paintFill(p, QRectF(w.rect()).adjusted(2, 2, -2, -2), fill, colors);
                                },
                            .onPressed = [self, fill] { if (self) self->setFill(fill); },
                            .semanticLabel = swatch.label,
                            .isButton = true});
            flow->addWidget(tile);
            m_swatches.emplace_back(swatch.id, tile);
        }
        column->addWidget(row);
        column->addSpacing(12);
    };
    section(app->backgroundFromTheme(), m_sections.fromTheme);
    section(app->backgroundThemeColors(), m_sections.colors);
    section(app->backgroundGradients(), m_sections.gradients);
    auto* ends = new QHBoxLayout;
    ends->setContentsMargins(0, 0, 0, 0);
    QPointer<BackgroundContent> self(this);
    m_reset = new ux::UxButton({.label = app->useLayoutBackground(), .kind = ux::UxButtonKind::secondary}, this);
    m_reset->setObjectName(QStringLiteral("background-reset"));
    ends->addWidget(m_reset);
    ends->addStretch(1);
    m_all = new ux::UxCheckbox({.value = false,
                                .onChanged = [self](bool on) { if (self) self->setApplyToAll(on); },
                                .label = app->backgroundApplyToAllSlides()},
                               this);
    m_all->setObjectName(QStringLiteral("background-all"));
    ends->addWidget(m_all);
    column->addLayout(ends);
    // The first pass creates the preview, marks the matching tiles and gives the reset button its
    // action, which it has not been given above.
    rebuild();
}

BackgroundContent::~BackgroundContent() = default;

// Null for an unknown id. The tile belongs to its row widget, so the result is not the caller's to
// delete.
ux::UxInteractive* BackgroundContent::swatch(const QString& id) const
{
    for (const auto& entry : m_swatches)
        if (entry.first == id)
            return entry.second;
    return nullptr;
}

// Takes any fill, not just an offered one; when no swatch equals it, no tile is selected. Null
// takes the slide's own background away.
void BackgroundContent::setFill(model::Ref<model::Fill> fill)
{
    m_fill = std::move(fill);
    rebuild();
}

// The flag only travels on in choice(): the preview change covers just m_slideId, whatever is set
// here.
void BackgroundContent::setApplyToAll(bool all)
{
    m_applyToAll = all;
    rebuild();
}

void BackgroundContent::rebuild()
{
    const auto app = appTextsOf(parentWidget());
    // The chosen fill on a scratch copy; the document is not touched.
    model::Presentation deck = m_presentation;
    // None comes back when the pick equals the slide's stored background; the preview then shows
    // the deck as it was passed in.
    if (const auto change = backgroundChange(m_presentation, {m_slideId}, m_fill)) {
        model::DocumentState scratch(m_presentation);
        scratch.apply(*change, {.record = false});
        deck = scratch.current();
    }
    // The preview widget is given its deck when it is made, so another deck needs another widget.
    // On the first run the decks are the same but there is no widget yet, hence the null check.
    if (!m_preview || !deck.sameAs(m_previewDeck)) {
        m_previewDeck = deck;
        delete m_preview;
        m_preview = new core::SlidePreview(m_previewDeck, m_slideId, *m_renderer, app->previewWithChosenBackground(),
                                           m_previewHolder);
        m_preview->setFixedSize(280, m_preview->heightForWidth(280));
        m_preview->showPrompts(editorLabelsOf(this));
        m_preview->setOutline(ox::OxThemePalette::of(this).border.toQColor());
        static_cast<QHBoxLayout*>(m_previewHolder->layout())->addWidget(m_preview, 0, Qt::AlignHCenter);
    }
    for (const auto& [id, tile] : m_swatches) {
        model::Ref<model::Fill> fill;
        for (const auto* list : {&m_sections.fromTheme, &m_sections.colors, &m_sections.gradients})
            for (const BackgroundSwatch& s : *list)
                if (s.id == id)
                    fill = s.fill;
        // Changing a copy of the current props keeps the paint and press callbacks that the
        // constructor set.
        auto props = tile->props();
        // Compared by value, so two swatches with equal fills are both selected. With no fill
        // nothing is selected.
        props.selected = m_fill && model::fillEquals(m_fill, fill);
        tile->setProps(props);
    }
    QPointer<BackgroundContent> self(this);
    auto reset = m_reset->buttonProps();
    // With no fill of its own there is nothing to take away, so the button gets an empty action.
    reset.onPressed = m_fill ? std::function<void()>([self] { if (self) self->setFill(nullptr); }) : std::function<void()>();
    m_reset->setButtonProps(reset);
    auto all = m_all->checkboxProps();
    all.value = m_applyToAll;
    m_all->setCheckboxProps(all);
}

// Keeps two outcomes apart: no answer means the dialog was left without applying, while an answer
// with a null fill asks for the slide's own background to be removed. The document itself is not
// changed here.
model::Future<std::optional<BackgroundChoice>> showBackgroundDialog(QWidget* context,
                                                                    const model::Presentation& presentation,
                                                                    const QString& slideId)
{
    using Answer = std::optional<BackgroundChoice>;
    if (!context)
        return model::Future<Answer>::ready(std::nullopt);
    const auto app = appTextsOf(context);
    auto* content = new BackgroundContent(presentation, slideId, context);
    // Shared by the apply action and the continuation below; it stays empty unless apply runs.
    auto answer = std::make_shared<Answer>();
    QPointer<BackgroundContent> shown = content;
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {app->footerApply(),
         [shown, answer] {
             if (!shown)
                 return;
             *answer = shown->choice();
             // The answer is stored before the route closes, because the continuation ignores the
             // route's result and reads only this.
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true}};
    return ux::showUxDialog(context, app->slideBackgroundTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::medium)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
