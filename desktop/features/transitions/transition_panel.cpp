/*
 * Builds the panel that edits the current slide's transition, and the ways to open and close it: a
 * toolbar popover, a modal dialog and a forced close. Data runs in a circle: a control's callback
 * edits through TransitionActions, and rebuild() then reads the document again and hands fresh
 * props to the controls. The controller's two listeners lead to the same rebuild(), so outside
 * edits and a change of slide take that path too. Texts that rebuild() leaves alone are set by
 * relabel(), and fonts and colours by restyle(). The preview stage borrows the panel's clock and
 * transition table, which fixes the order of destruction.
 */
#include "desktop/features/transitions/transition_panel.h"

#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/undo_labels.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/transitions/transition_actions.h"
#include "desktop/features/transitions/transition_kind_tile.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "desktop/shared/language_follower.h"
#include "desktop/shared/theme_follower.h"
#include "engine/stage/auto_advance.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/transition/transition_kind.h"
#include "render/backends/slide_pictures.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

using model::DeckTransition;
using model::TransitionSpeed;

namespace {

// The segments of the speed control appear in this order.
constexpr TransitionSpeed kSpeeds[] = {TransitionSpeed::slow, TransitionSpeed::medium, TransitionSpeed::fast};
constexpr int kColumnWidth = 380;
constexpr int kColumnMargin = 12;
// 380 - 2 * 12 = 356. The gallery's first layout and the width of the preview box both rest on
// this value.
constexpr int kInnerWidth = kColumnWidth - 2 * kColumnMargin;
// Serves twice: as the time stored when the timer is switched on, and as the time the seconds
// field shows while there is no timer. The field therefore already shows what ticking the box will
// store.
constexpr int kAdvanceDefaultMs = 5000;

QString speedLabel(const core::PellavoCoreLocalizations& texts, TransitionSpeed speed)
{
    switch (speed) {
    case TransitionSpeed::slow:
        return texts.transitionSpeedSlow();
    case TransitionSpeed::medium:
        return texts.transitionSpeedMedium();
    case TransitionSpeed::fast:
        return texts.transitionSpeedFast();
    }
    // Reached only by a value outside the three enumerators. With no default in the switch, a
    // compiler can warn when a new speed is added and not named here.
    return {};
}

// All five values are in seconds and of one type, so a braced list in the wrong order still
// compiles: {0.01, 60, 0.25, 1, 0.05} is min, max, step, large step, fine step.
struct SecondsRange {
    double min, max, step, largeStep, fineStep;
};

// A field in seconds, to two decimals, over a value kept in milliseconds; without
// apply it is disabled.
ux::UxNumberField::Props secondsField(int ms, SecondsRange range, const QString& label, std::function<void(int)> apply)
{
    ux::UxNumberField::Props props;
    // Dividing by 1000.0 keeps the fraction: 1250 ms gives 1.25, where an integer division would
    // give 1. The callback turns 1.25 back into 1250, and rounds because a product a hair below
    // 1250 would lose a millisecond if it were cut off.
    props.value = ms / 1000.0;
    if (apply)
        props.onChanged = [apply = std::move(apply)](double seconds) {
            // The owner's answer replaces this callback: the call runs on a copy.
            const auto call = apply;
            call(int(std::round(seconds * 1000)));
        };
    props.unit = QStringLiteral("s");
    props.min = range.min;
    props.max = range.max;
    props.step = range.step;
    props.largeStep = range.largeStep;
    props.fineStep = range.fineStep;
    props.decimals = 2;
    props.semanticLabel = label;
    return props;
}

// The panel's column keeps its fixed width in any host: a dialog's body asks for
// the height at its own, wider width, where the rows would wrap otherwise and the
// footer would be laid over the preview.
class FixedWidthColumn final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    // The panel's fixed width is also its maximum width, so a dialog asking at 560 gets the height
    // for 380. A narrower request passes unchanged, as does any request while the layout has no
    // parent widget.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QWidget* owner = parentWidget();
        return QVBoxLayout::heightForWidth(owner ? std::min(width, owner->maximumWidth()) : width);
    }
};

// The kind tiles in runs from the left, 4 px apart, a new run 4 px below when the
// next tile does not fit the width.
class TileWrap final : public QWidget {
public:
    static constexpr int kSpacing = 4;
    using QWidget::QWidget;

    // Qt asks for heightForWidth() only when this is true; otherwise the column would take the
    // height from the size hint alone.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return place(width, false); }
    // The column's inner width until the panel lays the wrap out.
    [[nodiscard]] QSize sizeHint() const override
    {
        // Before a first resize, width() returns a default of Qt's that has nothing to do with the
        // column, and runs counted on it would give a wrong height. WA_Resized tells whether a
        // real size has been set.
        const int width = this->width() > 0 && testAttribute(Qt::WA_Resized) ? this->width() : kInnerWidth;
        return {width, place(width, false)};
    }
    // The minimum equals the hint, so a short column cannot squeeze the gallery until its lower
    // runs are cut off.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The tiles are moved only here. The size queries use the same walk without moving anything,
    // so the height announced and the positions given cannot disagree.
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Walks the tiles in child order and returns the height they need; with apply it also moves
    // them. In a width of 356, tiles 84 wide start at 0, 88, 176 and 264; the fifth would start at
    // 352 and end at 436, so it opens a new run. With no tiles the result is 0.
    int place(int width, bool apply) const
    {
        int x = 0;
        int y = 0;
        int run = 0;
        for (QObject* child : children()) {
            auto* tile = qobject_cast<QWidget*>(child);
            if (!tile)
                continue;
            // A tile that has no area yet is measured by its hint. Tiles are never resized here,
            // only measured and moved.
            const QSize size = tile->size().isEmpty() ? tile->sizeHint() : tile->size();
            // The test on x keeps a tile wider than the whole width at the start of its run;
            // without it such a tile would open a run below an empty one.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += run + kSpacing;
                run = 0;
            }
            if (apply)
                tile->move(x, y);
            x += size.width() + kSpacing;
            // A run is as tall as its tallest tile, so a label that makes one tile taller pushes
            // the next run down instead of overlapping it.
            run = std::max(run, size.height());
        }
        return y + run;
    }
};

// A wrapping text in the given style, keyed.
ox::KitText* text(const QString& key, const ux::UxTextStyle& style, QWidget* parent)
{
    // The text starts empty: relabel() or rebuild() fills it in through setText().
    auto* view = new ox::KitText(parent);
    view->setObjectName(key);
    ox::KitText::Props props;
    props.font = style.font;
    props.color = style.color;
    props.maxLines = 0;
    view->setProps(std::move(props));
    return view;
}

void setText(ox::KitText* view, const QString& text)
{
    // setProps() takes the whole set, so the present props are copied first; starting from empty
    // ones would drop the font, the colour and the line limit.
    ox::KitText::Props props = view->props();
    props.text = text;
    view->setProps(std::move(props));
}

ox::KitText* note(const QString& key, QWidget* parent)
{
    return text(key, ux::UxTextStyles::caption(parent), parent);
}

} // namespace

std::optional<QString> TransitionPanel::previousSlideOf(const QStringList& deck, const QString& current)
{
    // In {a, b, c}, c gives b, b gives a, and a gives b, since a run needs some other slide to
    // start from. An unknown id is found at -1 and gives none; the size test also keeps deck[1]
    // within range.
    const qsizetype at = deck.indexOf(current);
    if (at < 0 || deck.size() < 2)
        return std::nullopt;
    return at == 0 ? deck[1] : deck[at - 1];
}

namespace {

// The panels alive now, for closing those of a tab that goes.
std::vector<TransitionPanel*>& livePanels()
{
    // One list for the whole program, made on first use. The constructor adds a panel and the
    // destructor takes it out, so a pointer found here is to a panel not yet destroyed. There is
    // no lock: like other widget code, it belongs to the GUI thread.
    static std::vector<TransitionPanel*> panels;
    return panels;
}

} // namespace

// Controls are created with empty props and filled at the end by relabel() and rebuild(). Both,
// like the theme and language callbacks, use the member pointers without a null check, so every
// control must exist before any of them can run.
TransitionPanel::TransitionPanel(SlidePanelController& slides, render::SlideRenderer& renderer,
                                 render::SlidePictures& pictures, Toast toast, engine::StageClock* clock,
                                 QWidget* parent)
    : QWidget(parent), m_slides(slides), m_renderer(renderer), m_pictures(pictures), m_toast(std::move(toast)),
      m_actions(std::make_unique<TransitionActions>(slides))
{
    livePanels().push_back(this);
    setObjectName(QStringLiteral("transition-panel"));
    // A clock passed in is borrowed: it has to live until the panel's destructor has deleted the
    // stage. Only a clock made here is owned and disposed of by the panel.
    if (!clock) {
        m_ownClock = std::make_unique<engine::FrameStageClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;

    setFixedWidth(kColumnWidth);
    auto* column = new FixedWidthColumn(this);
    column->setContentsMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
    column->setSpacing(0);

    auto* gallery = new TileWrap(this);
    gallery->setObjectName(QStringLiteral("transition-types"));
    m_gallery = gallery;
    for (const auto& kind : model::TransitionKind::catalog()) {
        auto* tile = new TransitionKindTile(kind.name, QString(), gallery);
        // Set once and not replaced by rebuild(), so this callback can use its captures directly,
        // unlike those of the other controls. The name is copied because the loop variable is gone
        // by the time of a tap.
        tile->onTap = [this, name = kind.name] {
            m_actions->setType(name);
            // Called whether or not the edit notified the listeners, so the panel shows what the
            // document holds even after an edit that changed nothing.
            rebuild();
        };
        m_tiles.push_back(tile);
    }
    gallery->updateGeometry();
    column->addWidget(gallery);
    m_fileNote = note(QStringLiteral("transition-from-file"), this);
    column->addSpacing(8);
    column->addWidget(m_fileNote);
    m_morphHint = note(QStringLiteral("transition-morph-hint"), this);
    column->addWidget(m_morphHint);
    column->addSpacing(12);

    m_effect = new ux::UxDropdown({});
    m_effect->setObjectName(QStringLiteral("transition-effect"));
    m_effectRow = new ux::UxFormRow({QString(), std::nullopt, 120}, m_effect, this);
    column->addWidget(m_effectRow);

    auto* durationControls = new QWidget;
    // The speeds take the width the field leaves.
    durationControls->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* durationLine = new QHBoxLayout(durationControls);
    durationLine->setContentsMargins(0, 0, 0, 0);
    durationLine->setSpacing(0);
    m_speeds = new SpeedControl({}, durationControls);
    m_speeds->setObjectName(QStringLiteral("transition-speed"));
    m_speeds->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    durationLine->addWidget(m_speeds, 1);
    durationLine->addSpacing(8);
    m_duration = new ux::UxNumberField({}, durationControls);
    m_duration->setObjectName(QStringLiteral("transition-duration"));
    m_duration->setFixedWidth(84);
    durationLine->addWidget(m_duration);
    m_durationRow = new ux::UxFormRow({QString(), std::nullopt, 120}, durationControls, this);
    column->addWidget(m_durationRow);

    column->addSpacing(8);
    m_advance = text(QStringLiteral("transition-advance"), ux::UxTextStyles::strong(this), this);
    column->addWidget(m_advance);
    column->addSpacing(4);
    m_onClick = new ux::UxCheckbox({}, this);
    m_onClick->setObjectName(QStringLiteral("transition-on-click"));
    column->addWidget(m_onClick);
    column->addSpacing(4);
    auto* afterLine = new QHBoxLayout;
    m_after = new ux::UxCheckbox({}, this);
    m_after->setObjectName(QStringLiteral("transition-after"));
    afterLine->addWidget(m_after);
    afterLine->addSpacing(8);
    m_afterSeconds = new ux::UxNumberField({}, this);
    m_afterSeconds->setObjectName(QStringLiteral("transition-after-seconds"));
    m_afterSeconds->setFixedWidth(96);
    afterLine->addWidget(m_afterSeconds);
    afterLine->addStretch(1);
    column->addLayout(afterLine);

    column->addSpacing(12);
    m_previewBox = new QWidget(this);
    m_previewBox->setObjectName(QStringLiteral("transition-preview-box"));
    // The box paints its own palette colour, the same one rebuild() gives the stage as its
    // background.
    m_previewBox->setAutoFillBackground(true);
    column->addWidget(m_previewBox);
    column->addSpacing(8);

    // With large text the note stands above the buttons, which keep to the end.
    const bool large = std::round(10 * TextScale::factor()) >= 13;
    m_footer = text(QStringLiteral("transition-applies-to"), ux::UxTextStyles::body(this), this);
    m_play = new ux::UxButton({}, this);
    m_play->setObjectName(QStringLiteral("transition-preview"));
    m_applyAll = new ux::UxButton({}, this);
    m_applyAll->setObjectName(QStringLiteral("transition-apply-all"));
    auto* buttons = new QHBoxLayout;
    // The factor is compared in whole tenths: 1.25 becomes 12.5, rounds to 13 and counts as large,
    // while 1.24 becomes 12 and does not. It is read once, so a panel keeps its arrangement for
    // life.
    if (large) {
        column->addWidget(m_footer);
        column->addSpacing(4);
        buttons->addStretch(1);
    } else {
        buttons->addWidget(m_footer, 1);
    }
    buttons->addWidget(m_play);
    buttons->addSpacing(8);
    buttons->addWidget(m_applyAll);
    column->addLayout(buttons);
    column->addStretch(1);

    // Made before it joins a window, the panel takes the window's colours once there.
    followTheme(this, [this] { restyle(); });
    // Made outside its window (a dialog's body is built first), the panel would
    // keep English; it speaks the window's language once there, and follows it.
    followLanguage(this, [this] {
        // Both are needed: relabel() sets the texts that stay the same from slide to slide,
        // rebuild() those that travel in the controls' props, such as the speed names and button
        // captions.
        relabel();
        rebuild();
    });
    relabel();
    // Both listeners hold a bare pointer to the panel, so their ids are kept for the destructor to
    // remove them.
    m_slidesListener = m_slides.addListener([this] { rebuild(); });
    m_currentListener = m_slides.current().addListener([this] { rebuild(); });
    rebuild();
}

// The controller must still be alive here, because the listeners are removed from it. The stage is
// deleted by hand since it is a child of the preview box: left to QWidget's destructor, it would
// go only after the panel's members, among them the transition table it points to and perhaps its
// clock.
TransitionPanel::~TransitionPanel()
{
    std::erase(livePanels(), this);
    m_slides.removeListener(m_slidesListener);
    m_slides.current().removeListener(m_currentListener);
    delete m_stage; // before the clock it listens to
    m_stage = nullptr;
    // A borrowed clock is left running for its owner.
    if (m_ownClock)
        m_ownClock->dispose();
}

void TransitionPanel::relabel()
{
    const auto app = appTextsOf(this);
    const auto core = coreTextsOf(this);
    m_gallery->setAccessibleName(app->transitionType());
    for (TransitionKindTile* tile : m_tiles)
        tile->setLabel(core::transitionEffectLabel(*core, tile->type()));
    // The gallery's height comes from its tiles, and no layout watches them; this makes the column
    // ask for it again after the labels have changed.
    m_gallery->updateGeometry();
    setText(m_fileNote, app->transitionNotInCatalog());
    setText(m_morphHint, app->morphObjectsOnBothSlides());
    m_effect->setAccessibleName(app->transitionEffect());
    m_speeds->setAccessibleName(app->transitionDuration());
    m_duration->setAccessibleName(app->transitionDuration());
    m_afterSeconds->setAccessibleName(app->secondsBeforeAdvancing());
    m_previewBox->setAccessibleName(app->transitionPreviewDescription());
    setText(m_advance, app->advanceSlide());
    for (auto [row, label] : {std::pair{m_effectRow, app->transitionEffect()},
                              std::pair{m_durationRow, app->transitionDuration()}}) {
        // Only the label is replaced; the row's other props, such as the 120 given at
        // construction, are carried over.
        ux::UxFormRow::Props props = row->rowProps();
        props.label = label;
        row->setRowProps(std::move(props));
    }
}

void TransitionPanel::restyle()
{
    // Each text took its font and colour as copies when it was made, so a new theme does not reach
    // it by itself. A text added to the panel with a style of its own belongs in this list too.
    const std::pair<ox::KitText*, ux::UxTextStyle> texts[] = {{m_fileNote, ux::UxTextStyles::caption(this)},
                                                              {m_morphHint, ux::UxTextStyles::caption(this)},
                                                              {m_advance, ux::UxTextStyles::strong(this)},
                                                              {m_footer, ux::UxTextStyles::body(this)}};
    for (const auto& [view, style] : texts) {
        ox::KitText::Props props = view->props();
        props.font = style.font;
        props.color = style.color;
        view->setProps(std::move(props));
    }
}

// Does not touch the stage: it stores a frame, and rebuild() hands that frame over. Without a
// current slide nothing happens. With no slide to come from, or with an instant transition, the
// frame carries no run and simply shows the slide.
void TransitionPanel::play()
{
    const auto& current = m_slides.currentSlideId();
    if (!current)
        return;
    const auto from = previousSlideOf(m_slides.slideIds(), *current);
    // The same fallback as in rebuild(), so the preview plays what the controls show when the
    // slide has no transition of its own.
    const DeckTransition shown = m_actions->current().value_or(TransitionActions::defaultTransition());
    const engine::StageTransitionSpec spec = engine::SlideTransitions::specOf(&shown);
    engine::StageFrame frame;
    frame.slideId = *current;
    // The times come from the clock the stage is also given, so both measure on one scale.
    if (from && !spec.isInstant())
        frame.transition = engine::StageTransitionRun{*from, 0, m_clock->now(), spec, m_clock->now()};
    // The frame is kept after the run has begun. A rebuild in the middle passes on the same start
    // time, not a new one, and a later edit of the transition shows in the preview only at the
    // next play().
    m_previewFrame = frame;
    rebuild();
}

// A control's callback is replaced by the rebuild it starts: each copies what it
// needs to the stack before it edits.
void TransitionPanel::rebuild()
{
    const auto app = appTextsOf(this);
    const auto core = coreTextsOf(this);
    const auto& current = m_slides.currentSlideId();
    const DeckTransition shown = m_actions->current().value_or(TransitionActions::defaultTransition());
    // Can be null for a type that has no entry; the checks below then treat it like a kind without
    // directions, hiding the row and leaving its list empty.
    const model::TransitionKind* kind = model::TransitionKind::named(shown.type);

    for (TransitionKindTile* tile : m_tiles)
        tile->setSelected(tile->type() == shown.type);
    m_fileNote->setVisible(shown.type == QLatin1String("file"));
    m_morphHint->setVisible(shown.type == QLatin1String("morph"));

    m_effectRow->setVisible(kind && !kind->directions.isEmpty());
    ux::UxDropdown::Props effect;
    if (kind && !kind->directions.isEmpty()) {
        // Fade alone gets an extra first entry that stands for no direction. Its value is an empty
        // string: a missing direction selects it through value_or() below, and choosing it makes
        // onChanged store nullopt.
        if (kind->name == QLatin1String("fade"))
            effect.items.push_back({QString(), core->transitionOptionSmoothly()});
        for (const QString& option : kind->directions)
            effect.items.push_back({option, core::transitionOptionLabel(*core, option)});
    }
    effect.value = shown.direction.value_or(QString());
    effect.semanticLabel = app->transitionEffect();
    effect.onChanged = [this](const QVariant& v) {
        TransitionPanel* const self = this;
        const QString value = v.toString();
        self->m_actions->setDirection(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        self->rebuild();
    };
    m_effect->setDropdownProps(std::move(effect));

    m_durationRow->setVisible(shown.type != QLatin1String("none"));
    SpeedControl::Props speeds;
    for (TransitionSpeed speed : kSpeeds)
        speeds.segments.push_back({speed, speedLabel(*core, speed)});
    // A duration that answers to no named speed leaves every segment unselected, and the number
    // field alone tells the value.
    if (const auto speed = model::transitionSpeedOf(shown.durationMs))
        speeds.selected.insert(*speed);
    // Pressing the chosen segment again reports no speed and leaves the duration as it is.
    speeds.allowEmpty = true;
    speeds.expanded = true;
    speeds.label = app->transitionDuration();
    speeds.onChanged = [this](const std::set<TransitionSpeed>& chosen) {
        TransitionPanel* const self = this;
        if (chosen.empty())
            return;
        // The segments and the number field edit the same duration, so choosing a speed also
        // changes the number beside it after the rebuild.
        self->m_actions->setDurationMs(model::transitionSpeedMs(*chosen.begin()));
        self->rebuild();
    };
    m_speeds->setProps(std::move(speeds));

    // The limits are in seconds: 0.01 to 60 stands for 10 to 60000 ms in the document.
    m_duration->setProps(secondsField(shown.durationMs, {0.01, 60, 0.25, 1, 0.05}, app->transitionDuration(),
                                      [this](int ms) {
                                          TransitionPanel* const self = this;
                                          self->m_actions->setDurationMs(ms);
                                          self->rebuild();
                                      }));

    ux::UxCheckbox::Props onClick;
    onClick.value = shown.advanceOnClick;
    onClick.label = app->advanceOnClick();
    onClick.onChanged = [this](bool on) {
        TransitionPanel* const self = this;
        self->m_actions->setAdvanceOnClick(on);
        self->rebuild();
    };
    m_onClick->setCheckboxProps(std::move(onClick));

    ux::UxCheckbox::Props after;
    // The box tells whether a time is stored, not whether it is above zero: a timer of 0 ms still
    // shows as ticked.
    after.value = shown.advanceAfterMs.has_value();
    after.label = app->advanceAfter();
    after.onChanged = [this](bool on) {
        TransitionPanel* const self = this;
        // Read at the moment of the press, not captured at the last rebuild. Ticking keeps a
        // stored time, or takes 5000 if there is none. Unticking stores nullopt, so a slide set to
        // 12000 that is unticked and ticked again comes back with 5000.
        const DeckTransition now = self->m_actions->current().value_or(TransitionActions::defaultTransition());
        self->m_actions->setAdvanceAfterMs(on ? std::optional<int>(now.advanceAfterMs.value_or(kAdvanceDefaultMs))
                                              : std::nullopt);
        self->rebuild();
    };
    m_after->setCheckboxProps(std::move(after));

    // Disabled while the slide has no timer.
    std::function<void(int)> setAfter;
    if (shown.advanceAfterMs) {
        setAfter = [this](int ms) {
            TransitionPanel* const self = this;
            self->m_actions->setAdvanceAfterMs(ms);
            self->rebuild();
        };
    }
    // The upper limit of 86400 s is one day, 86400000 ms, which still fits an int.
    m_afterSeconds->setProps(secondsField(shown.advanceAfterMs.value_or(kAdvanceDefaultMs), {0, 86400, 1, 10, 0.1},
                                          app->secondsBeforeAdvancing(), std::move(setAfter)));

    setText(m_footer, app->appliesToSelectedSlides(int(m_slides.targetSlideIds().size())));
    ux::UxButton::Props playProps{app->previewTransition(), {}, ux::UxButtonKind::secondary};
    if (current && shown.type != QLatin1String("none"))
        playProps.onPressed = [this] { play(); };
    m_play->setButtonProps(std::move(playProps));
    ux::UxButton::Props applyAll{app->applyTransitionToAll(), {}, ux::UxButtonKind::secondary};
    if (current) {
        applyAll.onPressed = [this] {
            // This copy is needed in earnest: the rebuild replaces the button's props, and with
            // them this callback, before the toast is shown. From there on only self and count,
            // both on the stack, are used.
            TransitionPanel* const self = this;
            const int count = self->m_actions->applyToAll();
            self->rebuild();
            if (self->m_toast)
                self->m_toast(appTextsOf(self)->transitionAppliedToSlides(count));
        };
    }
    m_applyAll->setButtonProps(std::move(applyAll));

    // The preview keeps the slide's proportions across the column.
    const model::Presentation& p = m_slides.document().current();
    const auto root = p.find<model::DocumentRoot>(model::Presentation::rootId());
    // A missing root or a height of zero or less falls back to 16:9, which also keeps the division
    // from dividing by zero.
    const double ratio = root && root->slideSize().height > 0
                             ? double(root->slideSize().width) / double(root->slideSize().height)
                             : 16.0 / 9.0;
    const int boxWidth = kInnerWidth;
    // A 4:3 slide gives 356 x 267; a 16:9 slide gives 200.25, rounded to 200.
    m_previewBox->setFixedSize(boxWidth, int(std::round(boxWidth / ratio)));
    if (!current) {
        // The pointer is cleared as well, since the next rebuild with a current slide tests it to
        // decide whether to build a new stage.
        delete m_stage;
        m_stage = nullptr;
    } else {
        engine::StageFrame frame;
        frame.slideId = *current;
        // A stored run is used only for the slide it was made for; on any other slide the stage
        // gets a still frame, so changing slides does not play anything.
        if (m_previewFrame && m_previewFrame->slideId == current)
            frame = *m_previewFrame;
        if (!m_stage) {
            m_stage = new engine::SlideStage(p, m_renderer, m_pictures, frame, *m_clock, m_previewBox);
            m_stage->setObjectName(QStringLiteral("transition-preview-stage"));
            // The stage gets a pointer to a member of the panel, so it must not outlive the panel.
            m_stage->setTransitions(&m_transitions);
        } else {
            // The presentation goes in before the frame, because the frame names slides by id and
            // the older presentation may not hold a slide that was just added.
            m_stage->setPresentation(p);
            m_stage->setFrame(frame);
        }
        // The box has the slide's shape to the pixel: the sliver the slide leaves at
        // one edge takes the box's colour instead of a dark seam.
        m_stage->setBackground(m_previewBox->palette().color(m_previewBox->backgroundRole()).rgba());
        // The box has no layout, so the stage is fitted by hand, after the box has taken its new
        // size above.
        m_stage->setGeometry(m_previewBox->rect());
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_stage->show();
    }
}

TransitionToolbarButton::TransitionToolbarButton(SlidePanelController& slides, render::SlideRenderer& renderer,
                                                 render::SlidePictures& pictures, TransitionPanel::Toast toast,
                                                 QWidget* parent)
    : ux::UxToolbarButton({}, parent), m_slides(slides)
{
    setObjectName(QStringLiteral("toolbar-transition"));
    // Pointers, not the reference parameters: the press comes long after they are gone.
    SlidePanelController* held = &slides;
    // The renderer and the pictures must outlive the button as well as any panel it opens.
    render::SlideRenderer* drawing = &renderer;
    render::SlidePictures* shown = &pictures;
    const auto open = [this, held, drawing, shown, toast] {
        // Worked out at each press, in screen coordinates, so the popover opens where the button
        // is now, even if the toolbar or window has moved.
        const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
        (void)ux::showUxPopover(
            this,
            [held, drawing, shown, toast](QWidget* popoverParent) -> QWidget* {
                return new TransitionPanel(*held, *drawing, *shown, toast, nullptr, popoverParent);
            },
            appTextsOf(this)->transition(), 404, ux::UxPopoverOptions{anchor, 640});
    };
    // Disabled while the tab has no current slide.
    const auto follow = [this, open] {
        // The props are built from nothing each time: with no current slide onPressed stays empty,
        // which also removes the handler of an earlier slide.
        ux::UxIconButton::Props props{ox::OxIcons::transition, appTextsOf(this)->transition()};
        if (m_slides.currentSlideId())
            props.onPressed = open;
        setButtonProps(std::move(props));
    };
    // The listener reports later changes only, so the first state is set by a direct call.
    follow();
    m_currentListener = slides.current().addListener(follow);
}

TransitionToolbarButton::~TransitionToolbarButton()
{
    // The listener holds a bare pointer to the button; the controller must therefore still be
    // alive when the button is destroyed.
    m_slides.current().removeListener(m_currentListener);
}

void closeTransitionPanels(const SlidePanelController& slides)
{
    // A copy, because deleting a panel erases it from the live list and would upset a loop running
    // over that list.
    const std::vector<TransitionPanel*> open = livePanels();
    for (TransitionPanel* panel : open) {
        // The order of the two tests matters: closing one route can destroy further panels from
        // the copy, so a pointer is looked up in the live list before it is followed. Panels of
        // other tabs differ in their controller's address and stay open.
        if (!std::count(livePanels().begin(), livePanels().end(), panel) || &panel->actions().controller() != &slides)
            continue;
        // The route goes with the panel: its surface and reveal read the panel.
        QObject* up = panel->parent();
        // Climbs from the panel to the nearest route that holds it, whether popover or dialog; up
        // ends as null if there is none.
        while (up && !qobject_cast<ox::OverlayRoute*>(up))
            up = up->parent();
        if (auto* route = qobject_cast<ox::OverlayRoute*>(up)) {
            route->remove();
            // Deleting the route deletes the panel too, as its descendant in Qt's object tree, so
            // the panel must not be deleted again here.
            delete route;
        } else {
            delete panel;
        }
    }
}

model::Future<void> showTransitionDialog(QWidget* context, SlidePanelController& slides,
                                         render::SlideRenderer& renderer, render::SlidePictures& pictures,
                                         TransitionPanel::Toast toast)
{
    // The column layout sits in a plain holder, since the dialog may be wider than the panel's
    // fixed 380.
    auto* holder = new QWidget;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new TransitionPanel(slides, renderer, pictures, std::move(toast), nullptr, holder));
    new KeepFocusAfterMenu(holder);
    // The dialog can outlast the widget it was opened from; the guarded pointer then turns null
    // and the close action does nothing.
    QPointer<QWidget> where(context);
    std::vector<ux::UxDialogAction> actions{{ux::desktopOxLocalizationsOf(context)->close(),
                                             [where] {
                                                 if (where)
                                                     ux::uxPopRoute(where, std::nullopt);
                                             },
                                             ux::UxButtonKind::secondary, true}};
    // The route's result is dropped: edits reach the document as they are made, so closing has
    // nothing to confirm or cancel.
    return ux::showUxDialog(context, appTextsOf(context)->transition(), std::move(actions), std::nullopt, holder,
                            ux::UxDialogSize::medium)
        .then(context, [](const ox::RouteResult&) {});
}

} // namespace pellavo::desktop
