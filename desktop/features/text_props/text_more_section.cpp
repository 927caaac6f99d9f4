/*
 * Builds a collapsible section with further text options and creates its rows only while it is
 * open. Whether it is open lives in one notifier shared by all instances, which the section's
 * toggle flips. Letter spacing and capitals go to the text editing as run commands; columns, their
 * gap and the text direction go to the object formatter as body changes. The constructor reads the
 * notifier once and does not subscribe to it, so the rows follow a toggle when the section is next
 * constructed.
 */
#include "desktop/features/text_props/text_more_section.h"

#include "core/format/object_formatter.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_fields.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_format_commands.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/values/ux_number_expression.h"
#include "ux_kit/values/ux_number_field.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

using model::TextCaps;
using model::TextVertical;

// The static is created on the first call, closed, and lasts until the program ends. The choice
// thus survives the destruction of a section and holds for the next one built.
engine::Notifier<bool>& TextMoreSection::open()
{
    static engine::Notifier<bool> shared{false};
    return shared;
}

TextMoreSection::TextMoreSection(const SectionContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("text-more-section"));
    const auto t = appTextsOf(parent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool isOpen = open().value();
    std::vector<QWidget*> rows;
    // While closed, neither the format nor the object state is read, and the section gets an empty
    // list of rows.
    if (isOpen) {
        const core::ObjectFormatState& state = context.actions.state().value();
        core::ObjectFormatter& f = context.actions.formatter();
        engine::SlideTextEditing* text = &engine::SlideTextEditing::of(context.actions.controller());
        const engine::TextFormat& format = text->format().value();
        // Decides whether the two character controls below get callbacks. The rows that write to
        // the shape's body do not depend on it.
        const bool characters = text->isActive(engine::FormatRuns{});
        // Holds the text editing by pointer and is copied into each callback, so it works after
        // the constructor has returned. Callers pass fresh run properties with a single member
        // set.
        const auto applyRuns = [text](const model::RunProps& props) { text->runFormat(engine::FormatRuns{props}); };

        ux::UxNumberField::Props letters;
        // Stored in hundredths of a point: 150 shows as 1.5, and an edit to 1.5 is rounded back to
        // 150. A missing value leaves the field empty.
        if (format.run.letterSpacing)
            letters.value = *format.run.letterSpacing / 100.0;
        if (characters) {
            letters.onChanged = [applyRuns](double points) {
                model::RunProps props;
                props.letterSpacing = int(std::lround(points * 100));
                applyRuns(props);
            };
            // With no value to start from, a change is worked out from 0. The result is clamped
            // here before it is stored: if it comes to 2000, 1584 is taken and 158400 written. The
            // bounds must stay equal to the field's min and max below.
            if (!letters.value) {
                letters.onNumberChange = [applyRuns](const ux::UxNumberChange& change) {
                    model::RunProps props;
                    props.letterSpacing = int(std::lround(std::clamp(change.apply(0), -100.0, 1584.0) * 100));
                    applyRuns(props);
                };
            }
        }
        letters.unit = t->pointsUnit();
        letters.min = -100;
        letters.max = 1584;
        letters.step = 0.5;
        letters.largeStep = 5;
        letters.fineStep = 0.1;
        letters.decimals = 1;
        letters.semanticLabel = t->spacingBetweenLetters();
        auto* letterField = new ux::UxNumberField(std::move(letters), this);
        letterField->setObjectName(QStringLiteral("text-more-letter-spacing"));
        rows.push_back(new PropertyRow({.label = t->letterSpacing()}, {letterField}, nullptr, this));

        ux::UxDropdown::Props caps;
        caps.items = {{int(TextCaps::none), t->normalCaps()},
                      {int(TextCaps::all), t->allCaps()},
                      {int(TextCaps::small), t->smallCaps()}};
        // With no value for the capitals, no item is selected, so the dropdown does not claim a
        // setting the text may lack.
        if (format.run.caps)
            caps.value = int(*format.run.caps);
        caps.semanticLabel = t->capitals();
        if (characters) {
            caps.onChanged = [applyRuns](const QVariant& v) {
                model::RunProps props;
                props.caps = TextCaps(v.toInt());
                applyRuns(props);
            };
        }
        auto* capsDropdown = new ux::UxDropdown(std::move(caps), this);
        capsDropdown->setObjectName(QStringLiteral("text-more-caps"));
        rows.push_back(new PropertyRow({.label = t->capitals()}, {capsDropdown}, nullptr, this));

        ux::UxNumberField::Props columns;
        if (state.columns)
            columns.value = *state.columns;
        columns.onChanged = [&f](double v) { (void)f.setBody({.columns = int(std::lround(v))}); };
        // A missing count is treated as 1 when a change is applied to it. The result is held
        // between 1 and 16, so 20 is stored as 16 and 0 as 1; these bounds match the field's min
        // and max.
        if (!state.columns) {
            columns.onNumberChange = [&f](const ux::UxNumberChange& change) {
                (void)f.setBody({.columns = int(std::lround(std::clamp(change.apply(1), 1.0, 16.0)))});
            };
        }
        columns.min = 1;
        columns.max = 16;
        columns.step = 1;
        columns.largeStep = 1;
        columns.fineStep = 1;
        columns.decimals = 0;
        columns.semanticLabel = t->textColumns();
        auto* columnField = new ux::UxNumberField(std::move(columns), this);
        columnField->setObjectName(QStringLiteral("text-more-columns"));
        rows.push_back(new PropertyRow({.label = t->textColumns()}, {columnField}, nullptr, this));

        // A gap only has meaning between columns, so the row is left out when the count is exactly
        // 1. It is kept when the count is missing, as nothing then says that there is just one
        // column.
        if (!state.columns || *state.columns > 1) {
            std::optional<double> spacing;
            if (state.columnSpacing)
                spacing = double(*state.columnSpacing);
            auto* spacingField = makeLengthField({.value = spacing,
                                                  .onChanged =
                                                      [&f](double emu) {
                                                          (void)f.setBody({.columnSpacing = std::llround(emu)});
                                                      },
                                                  .semanticLabel = t->spacingBetweenColumns(),
                                                  .min = 0.0,
                                                  .max = 3600000.0,
                                                  .onScrubStart = context.begin,
                                                  .onScrubEnd = context.end},
                                                 this);
            spacingField->setObjectName(QStringLiteral("text-more-column-spacing"));
            rows.push_back(new PropertyRow({.label = t->columnGap()}, {spacingField}, nullptr, this));
        }

        ux::UxDropdown::Props direction;
        direction.items = {{int(TextVertical::horizontal), t->textHorizontal()},
                           {int(TextVertical::rotated90), t->textRotated90()},
                           {int(TextVertical::rotated270), t->textRotated270()},
                           {int(TextVertical::eastAsian), t->textVerticalEastAsian()}};
        // Stacked text is not offered as a new choice, but it is listed when it is the current
        // direction; otherwise the dropdown would have no item for its value. An absent direction
        // compares unequal, so it adds nothing.
        if (state.vertical == TextVertical::stacked)
            direction.items.push_back({int(TextVertical::stacked), t->textStacked()});
        if (state.vertical)
            direction.value = int(*state.vertical);
        direction.semanticLabel = t->textDirection();
        direction.onChanged = [&f](const QVariant& v) { (void)f.setBody({.vertical = TextVertical(v.toInt())}); };
        auto* directionDropdown = new ux::UxDropdown(std::move(direction), this);
        directionDropdown->setObjectName(QStringLiteral("text-more-direction"));
        rows.push_back(new PropertyRow({.label = t->textDirection()}, {directionDropdown}, nullptr, this));
    }
    // The toggle captures nothing from this object and touches only the shared notifier, so it
    // does not depend on the section's lifetime. The collapsed flag uses the value read at the
    // start, which keeps it in step with the rows that were built.
    auto* section = new ux::UxInspectorSection(
        {.title = t->moreTextOptions(), .collapsed = !isOpen, .onToggle = [] { open().set(!open().value()); }},
        std::move(rows), {}, this);
    section->setObjectName(QStringLiteral("text-more"));
    layout->addWidget(section);
}

} // namespace pellavo::desktop
