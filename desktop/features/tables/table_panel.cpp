/*
 * Builds the Format tab's controls for a table and turns clicks and choices into edits of the
 * selected cells or the whole table. buildInto reads the table, the range and the theme swatches,
 * then puts together the rows and sections that the free functions above it return. Their
 * callbacks go through TableCells, TableTools or the editing itself and never update a control by
 * hand. Instead the constructor listens to the editing state, the revision and the selection, and
 * a change there calls rebuild(). The callbacks keep plain pointers to the ObjectActions and the
 * SlideTableEditing, so both have to outlive the widgets.
 */
#include "desktop/features/tables/table_panel.h"

#include "desktop/features/properties/color_button.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/features/tables/table_tools.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellavo::desktop {

using model::TableBorderTarget;
using model::ThemeColorRole;

namespace {

// Returns the same pointer with its own type, so a widget can be made, named and handed on within
// one expression.
template <class W>
W* named(W* widget, const QString& key)
{
    widget->setObjectName(key);
    return widget;
}

// A caption above its controls.
QWidget* labelled(QWidget& column, const QString& label, std::vector<QWidget*> controls)
{
    auto* box = new QWidget(&column);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    auto* caption = new ox::KitText(box);
    ox::KitText::Props p;
    p.text = label;
    p.font = ux::UxTextStyles::small(&column).font;
    p.color = ox::OxThemePalette::of(&column).textMuted;
    caption->setProps(p);
    layout->addWidget(caption);
    // The caption above already names the controls, so the row gets an empty first argument.
    layout->addWidget(new PropertyRow({}, std::move(controls), nullptr, box));
    return box;
}

// Buttons in one row that wraps by hand: a grid of a few per line.
QWidget* buttonRow(QWidget& column, std::vector<QWidget*> buttons, int perLine, int indent)
{
    auto* box = new QWidget(&column);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(indent, 0, indent, 0);
    grid->setSpacing(2);
    for (size_t i = 0; i < buttons.size(); ++i) {
        // iconButton makes its buttons without a parent; from here the box owns them and deletes
        // them with itself.
        buttons[i]->setParent(box);
        grid->addWidget(buttons[i], int(i) / perLine, int(i) % perLine);
    }
    // Column perLine holds no button, as the last used one is perLine - 1. It takes the spare
    // width, so the buttons stay packed together.
    grid->setColumnStretch(perLine, 1);
    return box;
}

// The tip doubles as the accessible name, since the button is given an icon and no text. onPressed
// may be empty: tableCommandRow passes nullptr for a command that can't run.
ux::UxIconButton* iconButton(const QString& key, ox::OxIcons icon, const QString& tip, std::function<void()> onPressed)
{
    auto* b = new ux::UxIconButton({.icon = icon, .tooltip = tip, .onPressed = std::move(onPressed)});
    b->setObjectName(key);
    b->setAccessibleName(tip);
    return b;
}

// Indexed by the target's integer value in borderTargetRow, so the order must follow the
// enumerators. innerHorizontal and innerVertical have no button in the panel, but their entries
// keep the indexes of the later keys right.
const char* const kTargetKeys[] = {"all", "outer", "inner", "innerHorizontal", "innerVertical",
                                   "top", "bottom", "left",  "right"};

// The built-in style and its accent colour.
QWidget* tableStyleSection(engine::SlideTableEditing& editing, QWidget& column)
{
    const auto t = appTextsOf(&column);
    engine::SlideTableEditing* e = &editing;
    // Empty for a style that is not built in; both dropdowns then get an invalid QVariant and fall
    // back to the dash.
    const auto builtIn = TableCells::builtInStyle(editing);
    std::vector<ux::UxDropdownItem> looks;
    for (model::TableLook look : kTableLooks)
        looks.push_back({QVariant(int(look)), tableLookLabel(*t, look)});
    auto* look = named(new ux::UxDropdown({.value = builtIn ? QVariant(int(builtIn->first)) : QVariant(),
                                           .items = looks,
                                           .onChanged =
                                               [e](const QVariant& v) {
                                                   // The style is read again at the moment of choice,
                                                   // so the new look is joined with the accent the
                                                   // table has now. Without a built-in style accent1
                                                   // stands in.
                                                   const auto now = TableCells::builtInStyle(*e);
                                                   (void)TableCells::setStyle(*e, model::TableLook(v.toInt()),
                                                                              now ? now->second : ThemeColorRole::accent1);
                                               },
                                           .placeholder = QStringLiteral("—"),
                                           .semanticLabel = t->tableStyle()}),
                       QStringLiteral("table-style"));
    std::vector<ux::UxDropdownItem> accents;
    // Steps through the roles by arithmetic, which needs accent1 to accent6 to be consecutive: n =
    // 3 gives accent1 + 2, the value of accent3.
    for (int n = 1; n <= 6; ++n)
        accents.push_back({QVariant(int(ThemeColorRole::accent1) + n - 1), t->tableAccent(n)});
    auto* accent = named(new ux::UxDropdown({.value = builtIn ? QVariant(int(builtIn->second)) : QVariant(),
                                             .items = accents,
                                             .onChanged =
                                                 [e](const QVariant& v) {
                                                     // The mirror of the look's handler: the look is kept
                                                     // and the accent changes, with medium standing in
                                                     // when there is no built-in style. Picking the
                                                     // second accent on a (grid, accent1) table gives
                                                     // (grid, accent2).
                                                     const auto now = TableCells::builtInStyle(*e);
                                                     (void)TableCells::setStyle(*e,
                                                                                now ? now->first : model::TableLook::medium,
                                                                                ThemeColorRole(v.toInt()));
                                                 },
                                             .placeholder = QStringLiteral("—"),
                                             .semanticLabel = t->styleColor()}),
                         QStringLiteral("table-style-color"));
    return named(new ux::UxInspectorSection(
                     {.title = t->tableSection()},
                     {labelled(column, t->tableStyle(), {look}), labelled(column, t->styleColor(), {accent})}, {},
                     &column),
                 QStringLiteral("table-section-table"));
}

// A box for each of the table's highlighted parts.
QWidget* highlightedPartsSection(engine::SlideTableEditing& editing, const model::TableBands& bands, QWidget& column)
{
    const auto t = appTextsOf(&column);
    engine::SlideTableEditing* e = &editing;
    struct Band {
        QString key;
        QString label;
        // A pointer to member lets one loop both read and write the right flag, so a further band
        // needs only another entry in the list below.
        bool model::TableBands::*flag;
    };
    const std::vector<Band> flags{
        {QStringLiteral("table-band-header"), t->headerRow(), &model::TableBands::firstRow},
        {QStringLiteral("table-band-total"), t->totalRow(), &model::TableBands::lastRow},
        {QStringLiteral("table-band-rows"), t->bandedRows(), &model::TableBands::bandRows},
        {QStringLiteral("table-band-first-column"), t->firstColumn(), &model::TableBands::firstColumn},
        {QStringLiteral("table-band-last-column"), t->lastColumn(), &model::TableBands::lastColumn},
        {QStringLiteral("table-band-columns"), t->bandedColumns(), &model::TableBands::bandColumns},
    };
    std::vector<QWidget*> boxes;
    for (const Band& band : flags) {
        // Copied out of the element because the callback outlives both band and the flags list.
        auto flag = band.flag;
        boxes.push_back(named(new ux::UxCheckbox({.value = bands.*flag,
                                                  .onChanged =
                                                      [e, bands, flag](bool on) {
                                                          // Starts from the bands as they were when the box
                                                          // was built, so the other five flags go back as they
                                                          // were: switching the total row on alters lastRow
                                                          // alone. The rebuild that follows a change renews
                                                          // this copy.
                                                          model::TableBands next = bands;
                                                          next.*flag = on;
                                                          (void)TableCells::setBands(*e, next);
                                                      },
                                                  .label = band.label}),
                              band.key));
    }
    return named(new ux::UxInspectorSection({.title = t->highlightedParts()}, std::move(boxes), {}, &column),
                 QStringLiteral("table-section-parts"));
}

// How many rows and columns the selection spans.
QWidget* selectedCellsCaption(const model::CellRange& range, QWidget& column)
{
    const auto t = appTextsOf(&column);
    auto* size = new ox::KitText(&column);
    ox::KitText::Props p;
    // Both ends of the range are inclusive, hence the + 1: rows 1 to 3 and columns 2 to 2 give 3
    // by 1.
    p.text = t->selectedCells(range.lastRow - range.firstRow + 1, range.lastColumn - range.firstColumn + 1);
    p.font = ux::UxTextStyles::small(&column).font;
    p.color = ox::OxThemePalette::of(&column).textMuted;
    size->setProps(p);
    size->setObjectName(QStringLiteral("table-selected-cells"));
    // The same side inset of 12 that tableCommandRow gives its grid.
    size->setContentsMargins(12, 0, 12, 0);
    return size;
}

// The cells' fill and the button back to the style's.
QWidget* cellFillRow(ObjectActions& actions, engine::SlideTableEditing& editing,
                          const std::vector<model::ThemeSwatch>& swatches, QWidget& column)
{
    const auto t = appTextsOf(&column);
    ObjectActions* a = &actions;
    engine::SlideTableEditing* e = &editing;
    auto* fill = makeColorButton({.icon = ox::OxIcons::fillColor, .tooltip = t->cellFill(), .palette = swatches}, nullptr);
    // Changing a copy of the props keeps what makeColorButton has filled in; setProps then
    // replaces the whole set.
    auto props = fill->props();
    props.menuTooltip = t->chooseCellFill();
    props.noneLabel = t->noFill();
    props.onPressed = [e] { (void)TableCells::setCellFill(*e, nullptr); };
    // No colour reaches setFill as null, which writes an explicit NoFill. The reset button below
    // passes null to setCellFill instead, which returns the cells to the style's fill. The
    // swatches are captured by value because buildInto's vector is gone by the time a colour is
    // picked.
    props.onChanged = [a, swatches](std::optional<ox::OxColor> picked) {
        (void)TableTools::setFill(*a, picked ? colorValueOf(picked->toQColor(), swatches) : nullptr);
    };
    fill->setProps(std::move(props));
    fill->setObjectName(QStringLiteral("table-cell-fill"));
    auto* styleFill = iconButton(QStringLiteral("table-cell-fill-reset"), ox::OxIcons::reset, t->backToStyleFill(),
                                 [e] { (void)TableCells::setCellFill(*e, nullptr); });
    return labelled(column, t->cellFill(), {fill, styleFill});
}

// A button for each edge the borders go to, and one that takes them away.
QWidget* borderTargetRow(ObjectActions& actions, QWidget& column)
{
    const auto t = appTextsOf(&column);
    ObjectActions* a = &actions;
    std::vector<QWidget*> borderButtons;
    // Seven targets and the button that removes borders make eight, which just fills one line at 8
    // per line. One more target here would push the last button onto a second line.
    for (TableBorderTarget target : {TableBorderTarget::all, TableBorderTarget::outer, TableBorderTarget::inner,
                                     TableBorderTarget::top, TableBorderTarget::bottom, TableBorderTarget::left,
                                     TableBorderTarget::right})
        borderButtons.push_back(iconButton(QStringLiteral("table-border-") + QLatin1String(kTargetKeys[int(target)]),
                                           tableBorderTargetIcon(target), tableBorderTargetLabel(*t, target),
                                           [a, target] { (void)TableTools::applyBorders(*a, target); }));
    // An empty target asks applyBorders to clear the edges and leaves the remembered target as it
    // was.
    borderButtons.push_back(iconButton(QStringLiteral("table-border-none"), tableBorderTargetIcon(std::nullopt),
                                       tableBorderTargetLabel(*t, std::nullopt),
                                       [a] { (void)TableTools::applyBorders(*a, std::nullopt); }));
    return labelled(column, t->borders(), {buttonRow(column, std::move(borderButtons), 8, 0)});
}

// The colour and width the next borders take.
QWidget* borderLookRow(ObjectActions& actions, const std::vector<model::ThemeSwatch>& swatches, QWidget& column)
{
    const auto t = appTextsOf(&column);
    ObjectActions* a = &actions;
    auto* borderColor = makeColorButton({.icon = ox::OxIcons::borderOuter,
                                         .tooltip = t->borderColor(),
                                         .palette = swatches,
                                         .onPicked = [a](const model::Ref<model::ColorValue>& c) {
                                             (void)TableTools::setBorderColor(*a, c);
                                         }},
                                        nullptr);
    auto props = borderColor->props();
    props.menuTooltip = t->borderColor();
    // Pressing the button also makes all the remembered target, so a width chosen afterwards goes
    // to all edges. Picking a colour from the menu keeps whichever target was used last.
    props.onPressed = [a] { (void)TableTools::applyBorders(*a, TableBorderTarget::all); };
    borderColor->setProps(std::move(props));
    borderColor->setObjectName(QStringLiteral("table-border-color"));
    std::vector<ux::UxDropdownItem> widths;
    for (double w : TableTools::kBorderWidths)
        widths.push_back({QVariant(w), borderWidthLabel(&column, w)});
    // A remembered width that is not in the list leaves the dropdown without a value instead of
    // showing a near match. The starting width of 1 is in the list.
    const auto offered = offeredBorderWidth(TableTools::lastBorder(actions).borderWidth);
    auto* width = named(new ux::UxDropdown({.value = offered ? QVariant(*offered) : QVariant(),
                                            .items = widths,
                                            .onChanged = [a](const QVariant& v) {
                                                (void)TableTools::setBorderWidth(*a, v.toDouble());
                                            },
                                            .semanticLabel = t->borderWidth()}),
                        QStringLiteral("table-border-width"));
    return labelled(column, t->borderColor(), {borderColor, width});
}

// Sets where the text sits vertically in the selected cells. The control starts with no segment
// chosen, whatever anchors the cells have, and serves to set one.
QWidget* cellAnchorRow(engine::SlideTableEditing& editing, QWidget& column)
{
    const auto t = appTextsOf(&column);
    engine::SlideTableEditing* e = &editing;
    std::vector<ux::UxSegment<int>> anchors;
    for (model::TextAnchor anchor : kCellAnchors)
        anchors.push_back({int(anchor), cellAnchorLabel(*t, anchor), cellAnchorIcon(anchor)});
    auto* align = named(new ux::UxSegmentedControl<int>({.segments = anchors,
                                                         .selected = {},
                                                         .onChanged =
                                                             [e](std::set<int> chosen) {
                                                                 // allowEmpty lets the choice be taken back, which
                                                                 // arrives as an empty set. begin() must not be
                                                                 // dereferenced then, and the cells keep their
                                                                 // anchor.
                                                                 if (!chosen.empty())
                                                                     (void)TableCells::setAnchor(
                                                                         *e, model::TextAnchor(*chosen.begin()));
                                                             },
                                                         .allowEmpty = true,
                                                         .label = t->alignmentInCell()}),
                        QStringLiteral("table-cell-anchor"));
    return labelled(column, t->alignmentInCell(), {align});
}

// Insert and delete rows and columns, merge and split: each enabled when it can run.
QWidget* tableCommandRow(engine::SlideTableEditing& editing, QWidget& column)
{
    const auto t = appTextsOf(&column);
    engine::SlideTableEditing* e = &editing;
    std::vector<QWidget*> commands;
    for (engine::TableCommand command : kTableCommands) {
        // Asked while building, so the answer holds until the next rebuild, which a change of the
        // editing state or the selection brings about.
        const bool can = editing.canRun(command);
        // section(u'.', 1) keeps what follows the first dot of the command's text, so a text of
        // the form a.b names the button table-command-b.
        auto* b = iconButton(QStringLiteral("table-command-") + engine::tableCommandText(command).section(u'.', 1),
                             tableCommandIcon(command), tableCommandLabel(*t, command),
                             can ? std::function<void()>([e, command] { (void)e->run(command); }) : nullptr);
        b->setEnabled(can);
        commands.push_back(b);
    }
    // Eleven commands at 6 per line take two lines, of six and five buttons.
    return buttonRow(column, std::move(commands), 6, 12);
}

} // namespace

TablePanel::TablePanel(ObjectActions& actions, QWidget* parent) : PanelBody(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("table-panel"));
    engine::EditorController& controller = actions.controller();
    // Pairs each addListener with its removal, so the destructor needn't know the sources. The
    // captured source refers to the notifier itself, which is why it can still be used after
    // listen has returned; the notifier has to outlive the panel.
    const auto listen = [this](engine::ChangeListeners& source) {
        const auto id = source.addListener([this] { rebuild(); });
        m_unlisten.push_back([&source, id] { source.removeListener(id); });
    };
    listen(engine::SlideTableEditing::of(controller).state());
    listen(controller.revision());
    listen(controller.selection());
    // The listeners report later changes only, so the first fill is asked for here. In this
    // constructor's body the build override is already in effect, which it would not be in
    // PanelBody's.
    rebuild();
}

TablePanel::~TablePanel()
{
    // The listeners hold this, so they must be gone before the panel is; a later notification
    // would call rebuild() on a destroyed object.
    for (const auto& unlisten : m_unlisten)
        unlisten();
}

bool TablePanel::shows(ObjectActions& actions)
{
    return actions.isTableSelected();
}

void TablePanel::build(QWidget& column, QVBoxLayout& layout)
{
    buildInto(m_actions, column, layout);
}

void TablePanel::buildInto(ObjectActions& actions, QWidget& column, QVBoxLayout& layout)
{
    const auto t = appTextsOf(&column);
    engine::SlideTableEditing& editing = TableTools::editing(actions);
    const auto table = editing.table();
    const auto range = editing.range();
    // The code below dereferences both without testing again, so a missing table or range ends
    // here with the empty state.
    if (!table || !range) {
        layout.addWidget(named(new ux::UxEmptyState({.title = t->nothingSelected(), .message = t->formatEmptyHint()},
                                                    {}, &column),
                               QStringLiteral("table-panel-empty")));
        return;
    }
    // Read once and shared, so the fill and the border colour offer the same palette.
    const std::vector<model::ThemeSwatch> swatches = themeSwatchesOf(actions.controller());
    layout.addWidget(tableStyleSection(editing, column));
    layout.addWidget(highlightedPartsSection(editing, table->model()->bands, column));
    // A braced list is evaluated from left to right, so the rows are made in the order in which
    // they are listed.
    std::vector<QWidget*> cells{selectedCellsCaption(*range, column),
                                cellFillRow(actions, editing, swatches, column),
                                borderTargetRow(actions, column),
                                borderLookRow(actions, swatches, column),
                                cellAnchorRow(editing, column),
                                tableCommandRow(editing, column)};
    layout.addWidget(named(new ux::UxInspectorSection({.title = t->tableCells()}, std::move(cells), {}, &column),
                           QStringLiteral("table-section-cells")));
}

} // namespace pellavo::desktop
