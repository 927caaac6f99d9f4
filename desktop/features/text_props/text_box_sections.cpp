/*
 * Builds two panel sections, one for the text box of the selected shapes and one for the
 * paragraphs of the text target. Each constructor reads the current values once, fills its
 * controls from them and gives the controls callbacks that send edits back, through the object
 * formatter for the box and through the text editing for the paragraphs. Nothing here listens for
 * later changes, so new values appear when a section is constructed again. A value that is absent
 * leaves its control unset instead of showing a default.
 */
#include "desktop/features/text_props/text_box_sections.h"

#include "core/format/object_formatter.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_fields.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_format_commands.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

using model::AutofitMode;
using model::TextAnchor;

namespace {

// Gives the widget a layout without margins, so that the section inside reaches its edges.
QVBoxLayout* bare(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

// The callbacks hold the formatter by reference, so it must outlive the controls. The state is
// read only during construction. Each callback fills just the one member of the body changes that
// its control edits.
TextBoxSection::TextBoxSection(const SectionContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("text-box-section"));
    const core::ObjectFormatState& state = context.actions.state().value();
    core::ObjectFormatter& f = context.actions.formatter();
    const auto t = appTextsOf(parent);
    std::vector<QWidget*> rows;

    ux::UxSegmentedControl<TextAnchor>::Props anchor;
    anchor.segments = {{TextAnchor::top, t->textAnchorTop(), ox::OxIcons::textAlignTop},
                       {TextAnchor::middle, t->textAnchorMiddle(), ox::OxIcons::textAlignMiddle},
                       {TextAnchor::bottom, t->textAnchorBottom(), ox::OxIcons::textAlignBottom}};
    if (state.anchor)
        anchor.selected = {*state.anchor};
    anchor.label = t->textAnchorLabel();
    // The control reports a set. An empty one has no first element to read, so it is ignored and
    // the anchor stays as it was.
    anchor.onChanged = [&f](std::set<TextAnchor> chosen) {
        if (!chosen.empty())
            (void)f.setBody({.anchor = *chosen.begin()});
    };
    auto* anchorControl = new ux::UxSegmentedControl<TextAnchor>(std::move(anchor), this);
    anchorControl->setObjectName(QStringLiteral("text-anchor"));
    rows.push_back(new PropertyRow({.label = t->textAnchorLabel()}, {anchorControl}, nullptr, this));

    const std::optional<core::TextInsets> insets = state.insets;
    // Builds one inset row from a pair of member pointers: side is read for the value shown and
    // change is the member an edit writes. The two must name the same edge; left paired with
    // insetTop would show one margin and alter another.
    const auto insetRow = [&](const QString& key, const QString& label, int64_t core::TextInsets::*side,
                              std::optional<int64_t> core::BodyChanges::*change) {
        std::optional<double> value;
        // The four insets come as one optional, so either all the fields have a value or all are
        // empty.
        if (insets)
            value = double((*insets).*side);
        auto* field = makeLengthField({.value = value,
                                       .onChanged =
                                           [&f, change](double emu) {
                                               // The field works in doubles but the change holds
                                               // whole numbers, so the value is rounded to the
                                               // nearest one: 91440.6 is stored as 91441. The
                                               // member pointer is captured by value because the
                                               // parameter is gone by the time of an edit.
                                               core::BodyChanges changes;
                                               changes.*change = int64_t(std::llround(emu));
                                               (void)f.setBody(changes);
                                           },
                                       .semanticLabel = label,
                                       .min = 0.0,
                                       .onScrubStart = context.begin,
                                       .onScrubEnd = context.end},
                                      this);
        field->setObjectName(key);
        rows.push_back(new PropertyRow({.label = label}, {field}, nullptr, this));
    };
    insetRow(QStringLiteral("text-inset-left"), t->leftMargin(), &core::TextInsets::left,
             &core::BodyChanges::insetLeft);
    insetRow(QStringLiteral("text-inset-top"), t->topMargin(), &core::TextInsets::top, &core::BodyChanges::insetTop);
    insetRow(QStringLiteral("text-inset-right"), t->rightMargin(), &core::TextInsets::right,
             &core::BodyChanges::insetRight);
    insetRow(QStringLiteral("text-inset-bottom"), t->bottomMargin(), &core::TextInsets::bottom,
             &core::BodyChanges::insetBottom);

    ux::UxDropdown::Props autofit;
    // The dropdown carries plain integers. Modes are cast to int here and back in onChanged, so
    // both casts must use the same enum.
    autofit.items = {{int(AutofitMode::none), t->textAutofitNone()},
                     {int(AutofitMode::shrinkText), t->textAutofitShrinkText()},
                     {int(AutofitMode::growShape), t->textAutofitGrowShape()}};
    if (state.autofit)
        autofit.value = int(*state.autofit);
    autofit.semanticLabel = t->textAutofitLabel();
    autofit.onChanged = [&f](const QVariant& v) { (void)f.setBody({.autofit = AutofitMode(v.toInt())}); };
    auto* autofitDropdown = new ux::UxDropdown(std::move(autofit), this);
    autofitDropdown->setObjectName(QStringLiteral("text-autofit"));
    rows.push_back(new PropertyRow({.label = t->textAutofitLabel()}, {autofitDropdown}, nullptr, this));
    bare(this)->addWidget(new ux::UxInspectorSection({.title = t->textFormatBoxSection()}, std::move(rows), {}, this));
}

// The callbacks keep a pointer to the text editing, which must outlive the controls. The paragraph
// values serve only to fill the controls and are not captured.
ParagraphSection::ParagraphSection(const SectionContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paragraph-section"));
    engine::SlideTextEditing* text = &engine::SlideTextEditing::of(context.actions.controller());
    const model::ParagraphProps& paragraph = text->format().value().paragraph;
    // Asked once with an empty command. The answer decides, for as long as this section exists,
    // whether the spacing controls get a callback.
    const bool available = text->isActive(engine::FormatParagraphs{});
    const auto t = appTextsOf(parent);
    std::vector<QWidget*> rows;

    // Builds the row for one kind of paragraph spacing; the member pointer names the property that
    // an edit sets, and it must match the spacing passed for display.
    const auto spacingRow = [&](const QString& key, const QString& label,
                                const std::optional<model::TextSpacing>& spacing,
                                std::optional<model::TextSpacing> model::ParagraphProps::*field) {
        std::optional<double> value;
        // Spacing is stored in hundredths of a point, so 1250 shows as 12.5. A percentage leaves
        // the field empty, since its number would be misread as points.
        if (spacing && !spacing->isPercent() && spacing->points)
            value = double(*spacing->points) / 100.0;
        // A value the paragraphs cannot take is not offered (the field shows
        // disabled), rather than typed and dropped.
        std::function<void(double)> onChanged;
        if (available) {
            onChanged = [text, field](double points) {
                engine::FormatParagraphs command;
                // The way back from points: 12.5 becomes 1250. Rounding matters because a product
                // can fall just short of a whole number; 0.29 * 100 would be cut to 28 by a plain
                // cast.
                command.props.*field = model::TextSpacing::ofPoints(int(std::lround(points * 100)));
                text->runFormat(command);
            };
        }
        auto* widget = makePointsField({.value = value, .onChanged = std::move(onChanged), .semanticLabel = label, .max = 400},
                                       this);
        widget->setObjectName(key);
        rows.push_back(new PropertyRow({.label = label}, {widget}, nullptr, this));
    };
    spacingRow(QStringLiteral("paragraph-space-before"), t->spaceBefore(), paragraph.spaceBefore,
               &model::ParagraphProps::spaceBefore);
    spacingRow(QStringLiteral("paragraph-space-after"), t->spaceAfter(), paragraph.spaceAfter,
               &model::ParagraphProps::spaceAfter);

    ux::UxDropdown::Props lines;
    // Dividing by 100000 turns the stored percentage into a factor for the label, so 115000 is
    // listed as 1.15.
    for (const int choice : kLineSpacings)
        lines.items.push_back({choice, formatDecimal(this, choice / 100000.0)});
    // Only an exact match selects an item. A spacing of 120000 leaves the dropdown unset, which is
    // more honest than showing the nearest choice. Spacing in points is left unset as well.
    if (paragraph.lineSpacing && paragraph.lineSpacing->isPercent()) {
        const int percent = *paragraph.lineSpacing->percent;
        if (std::find(kLineSpacings.begin(), kLineSpacings.end(), percent) != kLineSpacings.end())
            lines.value = percent;
    }
    lines.semanticLabel = t->lineSpacing();
    if (available) {
        // The item's number is already in the unit of the model, so 150000 goes on unscaled,
        // unlike the points above.
        lines.onChanged = [text](const QVariant& v) {
            engine::FormatParagraphs command;
            command.props.lineSpacing = model::TextSpacing::ofPercent(v.toInt());
            text->runFormat(command);
        };
    }
    auto* lineDropdown = new ux::UxDropdown(std::move(lines), this);
    lineDropdown->setObjectName(QStringLiteral("paragraph-line-spacing"));
    rows.push_back(new PropertyRow({.label = t->lineSpacing()}, {lineDropdown}, nullptr, this));

    // The state of the button and the presence of its callback both follow whether the runs can be
    // reset. A press then resets the runs first and the paragraphs after them.
    const bool resettable = text->isActive(engine::ResetRuns{});
    auto* reset = new ux::UxButton({.label = t->textFormatResetText(),
                                    .onPressed = resettable ? std::function<void()>([text] {
                                        text->runFormat(engine::ResetRuns{});
                                        text->runFormat(engine::ResetParagraphs{});
                                    })
                                                            : std::function<void()>(),
                                    .kind = ux::UxButtonKind::secondary},
                                   this);
    reset->setObjectName(QStringLiteral("paragraph-reset"));
    reset->setEnabled(resettable);
    rows.push_back(reset);
    bare(this)->addWidget(new ux::UxInspectorSection({.title = t->textFormatParagraph()}, std::move(rows), {}, this));
}

} // namespace pellavo::desktop
