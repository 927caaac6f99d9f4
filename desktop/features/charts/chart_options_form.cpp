/*
 * Builds the options tab as one column of labelled controls and wires each of them to the working
 * model. The rows are chosen and filled from the model as it is during the build, while a handler
 * reads the model again when it fires and computes a changed copy of it. Those copies go to
 * ChartEditorState::tryApply; changes typed into a text field get there through
 * ChartEditor::typing, the others directly. The colour rows need the colours the chart really
 * shows, so they resolve the working model inside a trial copy of the document. The builder
 * outlives the build, because handlers call it, and is deleted along with the form.
 */
#include "desktop/features/charts/chart_options_form.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/features/charts/chart_editor.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "engine/editor/editor_controller.h"
#include "model/chart/chart_number_format.h"
#include "model/document/document_state.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "ox_kit/theme/ox_color.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "model/base/safe_file_name.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

using model::ChartModel;
using model::ChartType;

// Shared by the labelled rows and the colour rows, so that their controls line up.
constexpr double kLabelWidth = 110;

// Text of blanks alone means no title. Other text is stored as typed, outer spaces included, so
// "Sales " keeps its space while the user goes on to the next word.
std::optional<QString> titleOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// Assembles the form in a single pass: the order of the calls in build is the order on the screen.
// Many handlers capture this, so the builder must stay alive as long as a control can fire.
class FormBuilder {
public:
    // Reads the state from the editor, which must therefore have created it before the form is
    // built.
    FormBuilder(ChartEditor& editor, engine::EditorController& controller)
        : m_editor(editor), m_state(editor.state()), m_controller(controller), m_texts(appTextsOf(&editor)),
          m_core(coreTextsOf(&editor))
    {
        // Made without a parent; build hands it out and the caller has to place it. The controls
        // are created as its children and go with it.
        m_form = new QWidget;
        m_form->setObjectName(QStringLiteral("chart-options"));
        m_layout = new QVBoxLayout(m_form);
        m_layout->setContentsMargins(0, 0, 12, 0);
        m_layout->setSpacing(8);
    }

    // Rows that depend on a setting, such as the legend position, are decided here once. They come
    // and go only when a new form is built after the setting has changed.
    QWidget* build()
    {
        // A reference into the state, used only during the build. Handlers must not capture it,
        // since an accepted change replaces the working model.
        const ChartModel& chart = m_state.model();
        const ChartType type = chart.type;
        const bool round = colorsBySlice(type);
        const bool scatter = type == ChartType::scatter;

        std::vector<ux::UxDropdownItem> types;
        // Items carry the enumerator as an int, and the handler casts it back. The offered list
        // and the cast have to use the same enum.
        for (ChartType t : chartTypesOffered())
            types.push_back({int(t), core::chartTypeLabel(*m_core, t), chartTypeIcon(t)});
        dropdown("chart-type", m_texts->diagramType(), int(type), types, [this](const QVariant& v) {
            const auto t = ChartType(v.toInt());
            apply([t](const ChartModel& m) { return chartWithType(m, t); });
        });

        // Leaves column, bar, line and area. The grouping label also depends on the type, so one
        // grouping can read differently from chart to chart.
        if (!round && !scatter) {
            std::vector<ux::UxDropdownItem> groupings;
            for (auto g : {model::ChartGrouping::clustered, model::ChartGrouping::stacked,
                           model::ChartGrouping::percentStacked})
                groupings.push_back({int(g), core::chartGroupingLabelFor(*m_core, type, g)});
            dropdown("chart-variation", m_texts->variation(), int(chart.grouping), groupings,
                     [this](const QVariant& v) {
                         const auto g = model::ChartGrouping(v.toInt());
                         apply([g](const ChartModel& m) { return m.copyWith({.grouping = g}); });
                     });
        }

        // The state owns this text controller, so the typed text outlasts a rebuild of the form.
        // The final true marks the change as typed.
        textRow("chart-title", m_texts->titleLabel(), m_state.titleField(), m_texts->titleLabel(),
                [this](const QString& text) {
                    apply([text](const ChartModel& m) { return m.copyWith({.title = titleOf(text)}); }, true);
                });

        section(m_texts->legendLabel());
        check("chart-legend", m_texts->chartShowLegend(), chart.legendVisible, [this](bool on) {
            apply([on](const ChartModel& m) { return m.copyWith({.legendVisible = on}); });
        });
        // Hiding the legend changes only its visibility flag; the stored position stays and shows
        // again when the legend is switched back on.
        if (chart.legendVisible) {
            std::vector<ux::UxDropdownItem> positions;
            for (auto p : {model::LegendPosition::right, model::LegendPosition::left, model::LegendPosition::top,
                           model::LegendPosition::bottom})
                positions.push_back({int(p), core::legendPositionLabel(*m_core, p)});
            dropdown("chart-legend-position", m_texts->positionLabel(), int(chart.legendPosition), positions,
                     [this](const QVariant& v) {
                         const auto p = model::LegendPosition(v.toInt());
                         apply([p](const ChartModel& m) { return m.copyWith({.legendPosition = p}); });
                     },
                     m_texts->legendLabel() + QStringLiteral(": ") + m_texts->positionLabel());
        }

        section(m_texts->dataLabels());
        const model::ChartDataLabels& labels = chart.dataLabels;
        check("chart-label-value", m_texts->chartLabelValue(), labels.showValue, [this](bool on) {
            // Copies the label settings out of the current model and changes one flag, so the
            // other flags and the position are kept.
            apply([on](const ChartModel& m) { return m.copyWith({.dataLabels = m.dataLabels.copyWith({.showValue = on})}); });
        });
        // Percent and category flags are not cleared for a scatter chart, merely not offered, and
        // return with the next type that has them.
        if (!scatter) {
            check("chart-label-percent", m_texts->chartLabelPercentage(), labels.showPercent, [this](bool on) {
                apply([on](const ChartModel& m) {
                    return m.copyWith({.dataLabels = m.dataLabels.copyWith({.showPercent = on})});
                });
            });
            check("chart-label-category", m_texts->chartLabelCategory(), labels.showCategory, [this](bool on) {
                apply([on](const ChartModel& m) {
                    return m.copyWith({.dataLabels = m.dataLabels.copyWith({.showCategory = on})});
                });
            });
        }
        if (showsLabelPosition(chart)) {
            const auto offered = labelPositionsFor(type);
            std::vector<ux::UxDropdownItem> items;
            for (auto p : offered)
                items.push_back({int(p), core::dataLabelPositionLabel(*m_core, p)});
            // A position the type does not offer shows as automatic but stays stored.
            const bool known = std::find(offered.begin(), offered.end(), labels.position) != offered.end();
            // A pie chart set to insideEnd and then switched to line shows automatic here, since
            // line does not offer insideEnd. Switching back to pie shows insideEnd again, as long
            // as no other position was picked in between.
            dropdown("chart-label-position", m_texts->positionLabel(),
                     int(known ? labels.position : model::DataLabelPosition::automatic), items,
                     [this](const QVariant& v) {
                         const auto p = model::DataLabelPosition(v.toInt());
                         apply([p](const ChartModel& m) {
                             return m.copyWith({.dataLabels = m.dataLabels.copyWith({.position = p})});
                         });
                     },
                     m_texts->dataLabels() + QStringLiteral(": ") + m_texts->positionLabel());
        }

        // Pie and doughnut have no axes to edit. The last argument asks for the minimum, maximum
        // and number format rows: the value axis gets them for every type that has axes, the x
        // axis only in a scatter chart, where it carries numbers instead of categories.
        if (!round) {
            axis(QStringLiteral("y"), m_texts->chartValueAxis(), chart.valueAxis, true);
            axis(QStringLiteral("x"), scatter ? m_texts->chartXAxis() : m_texts->chartCategoryAxis(),
                 chart.categoryAxis, scatter);
        }

        section(m_texts->chartColorsHeader());
        colorRows();
        // Takes up the spare height, so the rows stay together at the top instead of spreading
        // out.
        m_layout->addStretch(1);
        return m_form;
    }

private:
    // The single way from a control to the model. The change is given the model current at the
    // time of the event, so edits made since the form was built are not lost.
    void apply(std::function<ChartModel(const ChartModel&)> change, bool typed = false)
    {
        ChartEditorState* state = &m_state;
        // Holds the state pointer and its own copy of the change, and nothing of the builder. It
        // can therefore finish even if the form, and the builder with it, is replaced while it
        // runs.
        const auto run = [state, change] { state->tryApply([state, &change] { return change(state->model()); }); };
        if (typed)
            m_editor.typing(run);
        else
            run();
    }

    void add(QWidget* widget) { m_layout->addWidget(widget); }

    void row(const QString& label, QWidget* control)
    {
        add(new PropertyRow({.label = label, .labelWidth = kLabelWidth}, {control}, nullptr, m_form));
    }

    void section(const QString& title) { add(new ux::UxSectionHeader({.title = title}, nullptr, m_form)); }

    // For settings whose values are ints. The semantic name defaults to the label; the two
    // position rows pass a longer one, because both carry the same visible label and could not be
    // told apart by a screen reader.
    void dropdown(const char* name, const QString& label, int value, std::vector<ux::UxDropdownItem> items,
                  std::function<void(const QVariant&)> changed, std::optional<QString> semantic = std::nullopt)
    {
        auto* box = new ux::UxDropdown({.value = value,
                                        .items = std::move(items),
                                        .onChanged =
                                            [changed](const QVariant& v) {
                                                // An invalid value would become 0 through toInt and
                                                // be cast to an enumerator as if the user had picked
                                                // it.
                                                if (v.isValid())
                                                    changed(v);
                                            },
                                        .semanticLabel = semantic.value_or(label)},
                                       m_form);
        box->setObjectName(QString::fromLatin1(name));
        new KeepFocusAfterMenu(box);
        row(label, box);
    }

    void check(const char* name, const QString& label, bool value, std::function<void(bool)> changed)
    {
        auto* box = new ux::UxCheckbox({.value = value, .onChanged = std::move(changed), .label = label}, m_form);
        box->setObjectName(QString::fromLatin1(name));
        add(box);
    }

    // The field works on a controller it is only lent: text and caret live in the state, not in
    // the form. Without a hint of its own the empty field reads as having no title; the axis
    // bounds pass the word for automatic instead.
    ux::UxTextField* textRow(const QString& name, const QString& label, ux::UxTextController& controller,
                             const QString& semantic, std::function<void(const QString&)> changed,
                             std::optional<QString> hint = std::nullopt)
    {
        auto* field = new ux::UxTextField({.controller = &controller,
                                           .semanticLabel = semantic,
                                           .hint = hint.value_or(m_texts->noTitle()),
                                           .onChanged = std::move(changed),
                                           .inputFormatters = {[](const ux::UxTextValue&, const ux::UxTextValue& after) {
                                               ux::UxTextValue kept = after;
                                               // The limit counts UTF-16 units, as QString does, so
                                               // a character outside the basic plane takes two of
                                               // the 255. It holds for typing and pasting alike,
                                               // since the formatter sees the text after the edit.
                                               if (kept.text.size() > 255) {
                                                   kept.text = model::cutText(kept.text, 255);
                                                   // Selection ends past the cut would point outside
                                                   // the text. If 300 units are pasted with the caret
                                                   // at 300 and the cut leaves 255, the caret moves to
                                                   // 255.
                                                   const int end = int(kept.text.size());
                                                   kept.selectionStart = std::min(kept.selectionStart, end);
                                                   kept.selectionEnd = std::min(kept.selectionEnd, end);
                                               }
                                               return kept;
                                           }}},
                                          m_form);
        field->setObjectName(name);
        row(label, field);
        return field;
    }

    // Serves both axes. The key "y" selects the value axis and any other key the category axis,
    // and it also ends the object names and starts the keys of the text controllers, so it must
    // differ between the axes of one form.
    void axis(const QString& key, const QString& title, const model::ChartAxis& axis, bool limits)
    {
        const bool isY = key == QLatin1String("y");
        // Put and current are the write and read halves of one axis. They capture just a flag, by
        // value, so handlers can copy them freely.
        const auto put = [isY](const ChartModel& m, const model::ChartAxis& a) {
            return isY ? m.copyWith({.valueAxis = a}) : m.copyWith({.categoryAxis = a});
        };
        // Returns a copy of the axis, which the handlers change and give back to put.
        const auto current = [isY](const ChartModel& m) { return isY ? m.valueAxis : m.categoryAxis; };
        section(title);
        // The temporary string lives until the end of this statement, and check copies the name
        // into a QString before that.
        check(("chart-axis-labels-" + key.toStdString()).c_str(), m_texts->chartShowAxisLabels(), axis.visible,
              [this, put, current](bool on) {
                  apply([put, current, on](const ChartModel& m) {
                      // Starts from the axis as it is now, not as it was at the build, so a title
                      // typed a moment ago survives a click on this box.
                      return put(m, current(m).copyWith({.visible = on}));
                  });
              });
        check(("chart-gridlines-" + key.toStdString()).c_str(), m_texts->chartGridlines(), axis.gridLines,
              [this, put, current](bool on) {
                  apply([put, current, on](const ChartModel& m) {
                      return put(m, current(m).copyWith({.gridLines = on}));
                  });
              });
        const QString prefix = title + QStringLiteral(": ");
        ChartEditorState* state = &m_state;
        // The initial text counts only when the controller is first made. On a later build the
        // field keeps what the user typed, even where the model holds it differently.
        textRow(QStringLiteral("chart-axis-title-") + key, m_texts->axisTitle(),
                m_state.axisField(key + QStringLiteral(".title"), axis.title.value_or(QString())),
                prefix + m_texts->axisTitle(), [this, put, current](const QString& text) {
                    apply([put, current, text](const ChartModel& m) {
                        return put(m, current(m).copyWith({.title = titleOf(text)}));
                    },
                          true);
                });
        // A category axis ends here, with labels, grid lines and title.
        if (!limits)
            return;
        // An empty field means an automatic bound. Text that the locale's parser does not accept
        // also gives none, so the axis is automatic until the text reads as a number.
        const auto bound = [state](const QString& text) -> std::optional<double> {
            if (text.trimmed().isEmpty())
                return std::nullopt;
            return state->parse(text);
        };
        // The stored bound is written with the locale's symbols, the same ones that parse reads it
        // back with.
        textRow(QStringLiteral("chart-axis-min-") + key, m_texts->axisMinimum(),
                m_state.axisField(key + QStringLiteral(".min"), axis.minimum ? m_state.number(*axis.minimum) : QString()),
                prefix + m_texts->axisMinimum(),
                [this, put, current, bound](const QString& text) {
                    // Parsed once, before the change is built; the change then carries the number
                    // by value and does not depend on the text.
                    const auto value = bound(text);
                    apply([put, current, value](const ChartModel& m) {
                        return put(m, current(m).copyWith({.minimum = value}));
                    },
                          true);
                },
                m_texts->automatic());
        textRow(QStringLiteral("chart-axis-max-") + key, m_texts->maximum(),
                m_state.axisField(key + QStringLiteral(".max"), axis.maximum ? m_state.number(*axis.maximum) : QString()),
                prefix + m_texts->maximum(),
                [this, put, current, bound](const QString& text) {
                    const auto value = bound(text);
                    apply([put, current, value](const ChartModel& m) {
                        return put(m, current(m).copyWith({.maximum = value}));
                    },
                          true);
                },
                m_texts->automatic());
        // The general format has no code. It is listed under an empty string, which matches the
        // value chosen below for an axis without a format and is turned back into no format by the
        // handler.
        std::vector<ux::UxDropdownItem> formats{{QString(), m_texts->chartFormatGeneral()}};
        for (const char* code : {"0", "0.0", "0.00", "#,##0", "#,##0.00", "0%", "0.0%"}) {
            const QString c = QString::fromLatin1(code);
            // Each format is shown by its effect on a sample number rather than by its code. With
            // a comma for groups and a point for decimals, "#,##0.00" appears as 1,234.50.
            formats.push_back({c, model::ChartNumberFormat::format(c, m_state.symbols(), 1234.5)});
        }
        // Built by hand because the dropdown helper takes an int as its value, while these items
        // are identified by their format code.
        auto* box = new ux::UxDropdown(
            {.value = axis.numberFormat.value_or(QString()),
             .items = std::move(formats),
             .onChanged =
                 [this, put, current](const QVariant& v) {
                     // An invalid value would read as an empty string and so silently choose the
                     // general format.
                     if (!v.isValid())
                         return;
                     const QString code = v.toString();
                     const std::optional<QString> format = code.isEmpty() ? std::nullopt : std::optional(code);
                     apply([put, current, format](const ChartModel& m) {
                         return put(m, current(m).copyWith({.numberFormat = format}));
                     });
                 },
             .semanticLabel = prefix + m_texts->numberFormat()},
            m_form);
        box->setObjectName(QStringLiteral("chart-number-format-") + key);
        new KeepFocusAfterMenu(box);
        row(m_texts->numberFormat(), box);
    }

    // One row for each slice of a pie or doughnut chart, otherwise one for each series, with a
    // colour button and a reset.
    void colorRows()
    {
        const ChartModel& chart = m_state.model();
        const model::Presentation& document = m_controller.document().current();
        // Resolving gives the colour in effect for a row, including the one the theme supplies
        // when the item has none of its own.
        const model::ResolvedChart resolved = resolvedChartFor(document, m_state.chartId(), chart);
        // The same swatches fill the palette and go to colorValueOf when a colour is picked, so
        // the two must not come from different themes.
        const auto swatches = themeSwatchesOf(m_controller);
        std::vector<ox::OxColor> palette;
        for (const QColor& c : swatchColors(swatches))
            palette.push_back(ox::OxColor::fromArgb(c.rgba()));
        const bool round = colorsBySlice(chart.type);
        // Slices are counted by category, since chartWithSliceColor indexes its list that way.
        const size_t rows = round ? chart.categories.size() : chart.series.size();
        ChartEditorState* state = &m_state;
        for (size_t i = 0; i < rows; ++i) {
            const QString name = round ? chart.categories[i] : chart.series[i].name;
            // An item without a name is labelled with its position counted from one: an unnamed
            // third series reads "3".
            const QString label = name.isEmpty() ? QString::number(i + 1) : name;
            model::Ref<model::FixedColor> shown;
            // The resolved lists can be shorter than the rows, for example when the trial edit was
            // refused and the document's own chart was resolved. Such a row shows no colour.
            if (round)
                shown = i < resolved.pointColors.size() ? resolved.pointColors[i] : nullptr;
            else
                shown = i < resolved.seriesColors.size() ? resolved.seriesColors[i] : nullptr;
            const int index = int(i);
            // Captures values and the state pointer, not the builder or the model, and reads the
            // model when called. Both the picker and the reset use it; a null colour clears the
            // item's own one.
            const auto put = [state, round, index](model::Ref<model::ColorValue> color) {
                state->tryApply([state, round, index, color] {
                    return round ? chartWithSliceColor(state->model(), index, color)
                                 : chartWithSeriesColor(state->model(), index, color);
                });
            };
            std::optional<ox::OxColor> current;
            if (shown)
                current = ox::OxColor::fromArgb(displayColorOf(*shown).rgba());
            auto* button = new ux::UxToolbarColorButton(
                {.icon = ox::OxIcons::fillColor,
                 .tooltip = m_texts->chartItemColor(label),
                 .color = current,
                 .onChanged =
                     [put, swatches](std::optional<ox::OxColor> picked) {
                         // An empty pick changes nothing; clearing is left to the reset button.
                         if (picked)
                             put(colorValueOf(picked->toQColor(), swatches));
                     },
                 .swatches = palette},
                m_form);
            button->setObjectName(QStringLiteral("chart-color-%1").arg(i));
            auto* reset = new ux::UxIconButton(
                {.icon = ox::OxIcons::undo, .tooltip = m_texts->chartThemeColorInOrder(), .onPressed = [put] {
                     // Without its own colour the item takes the theme's colour for its place in
                     // the order. On a slice, clearing the last own colour also drops the whole
                     // list.
                     put(nullptr);
                 }},
                m_form);
            reset->setObjectName(QStringLiteral("chart-color-reset-%1").arg(i));
            add(new PropertyRow({.label = label, .labelWidth = kLabelWidth}, {button}, reset, m_form));
        }
    }

    // Editor, state and controller are borrowed and have to outlive the form, because handlers use
    // them until it is destroyed.
    ChartEditor& m_editor;
    ChartEditorState& m_state;
    engine::EditorController& m_controller;
    // Shared ownership keeps both text sets alive for as long as handlers may need them.
    std::shared_ptr<const AppLocalizations> m_texts;
    std::shared_ptr<const core::PellavoCoreLocalizations> m_core;
    QWidget* m_form = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace

QWidget* buildChartOptionsForm(ChartEditor& editor, engine::EditorController& controller)
{
    // The controls' handlers call back into the builder: it lives as long as the form.
    auto* builder = new FormBuilder(editor, controller);
    QWidget* form = builder->build();
    // A QWidget deletes its child widgets before QObject emits destroyed, so the controls whose
    // handlers point to the builder are gone by the time it is deleted.
    QObject::connect(form, &QObject::destroyed, [builder] { delete builder; });
    return form;
}

model::ResolvedChart resolvedChartFor(const model::Presentation& document, const QString& chartId,
                                      const model::ChartModel& chart)
{
    // For a model past the limits this is the unchanged document, and the result then describes
    // the chart as stored there.
    const model::Presentation shown = applyChartEdit(document, chartId, chart);
    model::Resolver resolver(shown);
    // Resolving within the document takes in its theme and the chart's place in it. The content is
    // returned by value, as the resolver and the trial document end with this function.
    if (const auto resolved = resolver.resolveObject(chartId))
        if (const auto content = resolved->chart())
            return *content;
    // Reached when the id resolves to no object or to one without chart content; the model is then
    // resolved by itself, outside any document.
    return model::ResolvedChart::standalone(model::makeRef<model::ChartModel>(chart));
}

} // namespace pellavo::desktop
