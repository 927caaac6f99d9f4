/*
 * Builds the two dialog forms and turns their confirming action into an optional answer. Each
 * dialog shares an answer slot that starts empty: the confirming action fills it, and the
 * continuation that runs on closing reads it, so any other way out yields none. In the size form
 * the controls write only to the draft; the draft notifies, and the form then pushes the draft's
 * state back into the controls and the preview. The go-to form has no draft: its field's callback
 * stores the corrected number and writes it back into the field.
 */
#include "desktop/features/slide_panel/slide_dialogs.h"

#include "core/app/slide_editor_host.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pellavo::desktop {

namespace {

QLabel* captionLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

// Caps a wrapped caption at four lines.
void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    // The cap is measured from the label's own font, so it follows the reduced size set in
    // captionLabel.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 4);
}

// Cancel, which answers nothing, and the default confirming action, which runs
// confirm before the dialog closes.
std::vector<ux::UxDialogAction> answerActions(QWidget* context, QWidget* content, const QString& confirmLabel,
                                              std::function<void()> confirm)
{
    // The pointer clears itself when the content widget is destroyed, so a late press neither runs
    // confirm nor pops a route through a dead widget.
    QPointer<QWidget> shown = content;
    return {ux::uxCancelAction(context, shown),
            {confirmLabel,
             [shown, confirm = std::move(confirm)] {
                 if (!shown)
                     return;
                 // The answer slot has to be filled before the pop, because closing is what leads
                 // to the slot being read. The route itself is popped without a result; the answer
                 // travels through the slot that confirm captured.
                 confirm();
                 ux::uxPopRoute(shown, std::nullopt);
             },
             ux::UxButtonKind::primary, true}};
}

} // namespace

SlideSizePreview::SlideSizePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("slide-size-preview"));
    setFixedHeight(previewHeight);
}

bool SlideSizePreview::setInputs(const Inputs& inputs)
{
    // m_inputs starts empty and an empty optional equals no value, so the first call counts as a
    // change.
    if (m_inputs == inputs)
        return false;
    m_inputs = inputs;
    update();
    return true;
}

void SlideSizePreview::paintEvent(QPaintEvent*)
{
    if (!m_inputs)
        return;
    const Inputs& in = *m_inputs;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    // The larger width and the larger height of the two sizes give one shared scale, so both
    // outlines fit and stay comparable. With 16 by 9 now, 12 by 12 next and an area of 160 by 120,
    // the maxima are 16 and 12, the scale is 10, and the outlines become 160 by 90 and 120 by 120.
    const double maxW = double(std::max(in.current.width, in.next.width));
    const double maxH = double(std::max(in.current.height, in.next.height));
    // Leaves before the divisions below when neither size has a usable width or height.
    if (maxW <= 0 || maxH <= 0)
        return;
    const double scale = std::min(area.width() / maxW, area.height() / maxH);
    const auto centred = [&](double w, double h) {
        return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
    };
    const QRectF now = centred(double(in.current.width) * scale, double(in.current.height) * scale);
    const QRectF next = centred(double(in.next.width) * scale, double(in.next.height) * scale);
    // The content: a block filling the middle of the current slide, kept at its
    // size or scaled to fit the new one without stretching.
    QRectF content = now.adjusted(now.width() * 0.15, now.height() * 0.2, -now.width() * 0.15, -now.height() * 0.2);
    // The block covers 70% of the width and 60% of the height of the current slide. Going from 160
    // by 90 to 120 by 120, fit is the smaller of 0.75 and 1.33, so the 112 by 54 block shrinks to
    // 84 by 40.5. The size checks avoid dividing by a zero side, which the earlier check on the
    // maxima does not rule out for the current slide alone.
    if (in.scaleContent && now.width() > 0 && now.height() > 0) {
        const double fit = std::min(next.width() / now.width(), next.height() / now.height());
        content = centred(content.width() * fit, content.height() * fit);
    }
    // The order of painting matters: the new slide's surface goes down first so that it does not
    // cover the dashed current outline or the translucent content, and the new outline comes last,
    // on top of both.
    p.fillRect(next, in.palette.surface.toQColor());
    p.setPen(QPen(in.palette.textMuted.toQColor(), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(now);
    p.fillRect(content, in.palette.accent.withAlpha(0.35).toQColor());
    p.setPen(QPen(in.palette.accent.toQColor(), 2));
    p.drawRect(next);
}

// Creates the controls and leaves the side values, hints and preview inputs to the closing
// rebuild. The draft is kept by reference and used until the destructor, so it has to outlive this
// widget; current is copied and stays the size the preview compares with.
SlideSizeContent::SlideSizeContent(SlideSizeDraft& draft, const model::SlideSize& current, SlideSideUnit unit,
                                   QWidget* parent)
    : QWidget(parent), m_draft(draft), m_current(current), m_unit(unit)
{
    const auto texts = appTextsOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    using Preset = model::SlideSizePreset;
    m_presets = new ux::UxSegmentedControl<Preset>(
        {.segments = {{Preset::widescreen, model::slideSizePresetLabel(Preset::widescreen)},
                      {Preset::standard, model::slideSizePresetLabel(Preset::standard)},
                      {Preset::custom, texts->slideSizeCustom()}},
         .selected = {draft.preset()},
         .onChanged =
             [this](std::set<Preset> chosen) {
                 // An empty set has no first element to read, so a cleared selection leaves the
                 // draft alone.
                 if (!chosen.empty())
                     m_draft.setPreset(*chosen.begin());
             },
         .expanded = true,
         .label = texts->slideSizeAspectRatio()},
        this);
    m_presets->setObjectName(QStringLiteral("slide-size-preset"));
    column->addWidget(m_presets);
    column->addSpacing(4);
    m_presetHint = captionLabel(this);
    column->addWidget(m_presetHint);
    column->addSpacing(12);

    auto* sides = new QHBoxLayout;
    sides->setSpacing(12);
    const QString suffix = unit.unit == engine::RulerUnit::inches ? texts->unitInches() : texts->unitCentimeters();
    const auto field = [&](const QString& key, const QString& label, bool width) {
        auto* f = new ux::UxNumberField({.onChanged =
                                             [this, width](double value) {
                                                 // The value is clamped and converted before it
                                                 // reaches the draft. The draft's notification then
                                                 // runs rebuild, which writes the kept value back, so
                                                 // typing less than the minimum ends up showing the
                                                 // minimum. The side passed as nullopt keeps its
                                                 // value.
                                                 const int64_t emu = m_unit.fieldEmu(value);
                                                 if (width)
                                                     m_draft.update(emu, std::nullopt);
                                                 else
                                                     m_draft.update(std::nullopt, emu);
                                             },
                                         .label = label,
                                         .unit = suffix,
                                         .min = m_unit.minimum(),
                                         .max = m_unit.maximum(),
                                         .step = m_unit.step(),
                                         .largeStep = 10,
                                         .fineStep = 0.1,
                                         .decimals = 2},
                                        this);
        f->setObjectName(key);
        sides->addWidget(f, 1);
        return f;
    };
    m_width = field(QStringLiteral("slide-size-width"), texts->widthLabel(), true);
    m_height = field(QStringLiteral("slide-size-height"), texts->heightLabel(), false);
    column->addLayout(sides);
    column->addSpacing(12);

    auto* caption = new QLabel(texts->existingContent(), this);
    column->addWidget(caption);
    column->addSpacing(4);
    m_scaling = new ux::UxSegmentedControl<bool>(
        {.segments = {{true, texts->slideSizeScale()}, {false, texts->slideSizeKeep()}},
         .selected = {draft.scaleContent()},
         .onChanged =
             [this](std::set<bool> chosen) {
                 if (!chosen.empty())
                     m_draft.setScaleContent(*chosen.begin());
             },
         .expanded = true,
         .label = texts->existingContent()},
        this);
    m_scaling->setObjectName(QStringLiteral("slide-size-content"));
    column->addWidget(m_scaling);
    column->addSpacing(4);
    m_scalingHint = captionLabel(this);
    column->addWidget(m_scalingHint);
    column->addSpacing(12);
    m_preview = new SlideSizePreview(this);
    m_preview->setAccessibleName(texts->slideSizePreview());
    column->addWidget(m_preview);

    // Registered only now because rebuild touches every control created above; the direct call
    // after it gives them their first values.
    m_listener = m_draft.addListener([this] { rebuild(); });
    rebuild();
}

SlideSizeContent::~SlideSizeContent()
{
    // The listener captures this, so it must not stay registered with the draft once the form is
    // gone.
    m_draft.removeListener(m_listener);
}

// Copies the draft into every control. Each control's props are read, changed in one place and set
// again, so the labels, limits and callbacks given at construction are kept.
void SlideSizeContent::rebuild()
{
    const auto texts = appTextsOf(this);
    using Preset = model::SlideSizePreset;
    auto presets = m_presets->props();
    presets.selected = {m_draft.preset()};
    m_presets->setProps(presets);
    // Typing a side switches the draft to custom, so the selected segment and this hint change
    // along with the number fields.
    const Preset preset = m_draft.preset();
    setCaption(m_presetHint, preset == Preset::widescreen ? texts->slideSizeWidescreenHint()
                             : preset == Preset::standard ? texts->slideSizeStandardHint()
                                                          : texts->slideSizeCustomHint());
    for (auto [field, emu] : {std::pair{m_width, m_draft.size().width}, std::pair{m_height, m_draft.size().height}}) {
        auto props = field->props();
        props.value = m_unit.toUnit(emu);
        field->setProps(props);
    }
    auto scaling = m_scaling->props();
    scaling.selected = {m_draft.scaleContent()};
    m_scaling->setProps(scaling);
    setCaption(m_scalingHint, m_draft.scaleContent() ? texts->slideSizeScaleHint() : texts->slideSizeKeepHint());
    m_preview->setInputs({m_current, m_draft.size(), m_draft.scaleContent(), ox::OxThemePalette::of(this)});
}

model::Future<std::optional<SlideSizeAnswer>> showSlideSizeDialog(QWidget* context, const model::SlideSize& current)
{
    const auto texts = appTextsOf(context);
    // The draft is shared with the lambdas below because this function returns while the dialog is
    // still open.
    auto draft = std::make_shared<SlideSizeDraft>(current);
    const SlideSideUnit unit{core::SlideEditorHost::rulerUnitFor(core::SlideEditorHostContext::of(context).locale)};
    auto* content = new SlideSizeContent(*draft, current, unit, context);
    content->setObjectName(QStringLiteral("slide-size-content-form"));
    new KeepFocusAfterMenu(content);
    // The shared pointer lets the action and the continuation use one slot; the optional inside
    // tells a confirmed answer from none.
    auto answer = std::make_shared<std::optional<SlideSizeAnswer>>();
    // Reads the draft when the action runs, so the answer holds the last edits. Confirming without
    // any edit still answers, with the current size and the draft's default of scaling the
    // content.
    auto actions = answerActions(context, content, texts->slideSizeApply(), [answer, draft] {
        *answer = SlideSizeAnswer{draft->scaleContent(), draft->size()};
    });
    // The route result is ignored; the slot alone decides, and it is still empty after a cancel or
    // dismissal.
    return ux::showUxDialog(context, texts->slideSizeDialogTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::large)
        .then(context, [answer, draft](const ox::RouteResult&) { return *answer; });
}

model::Future<std::optional<int>> showGoToSlideDialog(QWidget* context, int slideCount, int currentNumber)
{
    const auto texts = appTextsOf(context);
    // Raises an empty deck's count to 1, so the clamp below and the field's range have valid
    // bounds.
    slideCount = std::max(1, slideCount);
    // Holds a valid number from the start, as confirming without typing answers it: number 12 in a
    // deck of 8 slides begins as 8.
    auto value = std::make_shared<int>(std::clamp(currentNumber, 1, slideCount));
    auto* content = new QWidget(context);
    content->setObjectName(QStringLiteral("go-to-slide-content"));
    new KeepFocusAfterMenu(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* field = new ux::UxNumberField({.value = double(*value),
                                         .label = texts->goToSlideNumber(),
                                         .min = 1,
                                         .max = double(slideCount),
                                         .step = 1,
                                         .largeStep = 10,
                                         .fineStep = 0.1,
                                         .decimals = 0,
                                         .autofocus = true},
                                        content);
    field->setObjectName(QStringLiteral("go-to-slide-number"));
    // The callback is attached after construction because it needs the field it belongs to, and it
    // holds a guarded pointer in case it runs after the field is destroyed.
    QPointer<ux::UxNumberField> guarded = field;
    auto props = field->props();
    // Stores the corrected number and shows it in the field: with 20 slides, 99 becomes 20 and 2.6
    // becomes 3.
    props.onChanged = [value, slideCount, guarded](double typed) {
        *value = goToSlideNumber(typed, slideCount);
        if (!guarded)
            return;
        auto next = guarded->props();
        next.value = double(*value);
        guarded->setProps(next);
    };
    field->setProps(props);
    column->addWidget(field);
    column->addSpacing(4);
    column->addWidget(new QLabel(texts->goToRange(slideCount), content));
    auto answer = std::make_shared<std::optional<int>>();
    // The typed number is copied into the answer only on confirming, so a number typed before a
    // cancel is not returned.
    auto actions = answerActions(context, content, texts->goToAction(), [answer, value] { *answer = *value; });
    return ux::showUxDialog(context, texts->goToSlideTitle(), std::move(actions), std::nullopt, content)
        .then(context, [answer](const ox::RouteResult&) { return *answer; });
}

} // namespace pellavo::desktop
