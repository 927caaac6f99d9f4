/*
 * Lets the user edit a chart as a data sheet and an options form with a live preview, all on a
 * draft copy of the chart's model. ChartEditorState owns the draft, the message, the selected tab
 * and the table controller; ChartEditor owns the widgets and redraws them from the state. An edit
 * turns the draft into a text grid, changes the grid, converts it back and passes through
 * tryApply, which calls the change hook and so refreshes the widgets. The document is not written
 * here: the caller commits the open cell and then takes the draft. The hooks must be cleared
 * before the widgets go away.
 */
#include "desktop/features/charts/chart_editor.h"

#include "core/charts/core_charts.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/features/charts/chart_options_form.h"
#include "desktop/features/charts/editor_notice.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/preview_frame.h"
#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/objects/chart_object.h"
#include "model/document/slide.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/drawlist/draw_list.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/grid/ux_data_table.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/tabs/ux_tab_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

// The most recently created state that is still alive, or null. It does not own the object.
ChartEditorState* g_current = nullptr;

// These two numbers fill the text of the limit message. The test itself is made by
// ChartModel::checkLimits, so the message is right as long as both agree.
constexpr int kMaxSeries = 50;
constexpr int kMaxPoints = 10000;

} // namespace

// --- State -----------------------------------------------------------------------------

ChartEditorState::ChartEditorState(engine::EditorController& editor, QString chartId,
                                   model::ChartNumberSymbols symbols, std::shared_ptr<const AppLocalizations> texts,
                                   std::shared_ptr<const core::PellavoCoreLocalizations> core,
                                   ChartClipboardReader clipboard)
    : m_editor(editor), m_chartId(std::move(chartId)), m_symbols(std::move(symbols)), m_texts(std::move(texts)),
      m_core(std::move(core)), m_clipboard(std::move(clipboard)),
      m_table(std::make_unique<ux::UxDataTableController>())
{
    // The draft is a copy of the chart's model. If the id finds no chart, the draft keeps its
    // default value. The title field is created afterwards because it takes its first text from
    // the draft.
    if (const auto chart = editor.document().current().find<model::ChartObject>(m_chartId))
        m_model = *chart->model();
    m_title = std::make_unique<ux::UxTextController>(m_model.title.value_or(QString()));
    g_current = this;
}

ChartEditorState::~ChartEditorState()
{
    *m_alive = false;
    // A newer state may have taken the slot in the meantime; destroying an older one must not
    // clear it.
    if (g_current == this)
        g_current = nullptr;
}

ChartEditorState* ChartEditorState::current()
{
    return g_current;
}

void ChartEditorState::changed()
{
    if (onChanged)
        onChanged();
}

void ChartEditorState::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    changed();
}

void ChartEditorState::dismissError()
{
    setError(std::nullopt);
}

void ChartEditorState::selectTab(int tab)
{
    // Returning on an unchanged tab avoids a needless refresh, and stops a loop should the tab bar
    // report back the index that a refresh has just set.
    if (tab == m_tab)
        return;
    m_tab = tab;
    changed();
}

// Creates the text controller for an axis field on first request and returns the same one
// afterwards. The initial text counts on that first request alone, so what the user typed survives
// a rebuild of the options form.
ux::UxTextController& ChartEditorState::axisField(const QString& key, const QString& initial)
{
    auto& slot = m_axisFields[key];
    if (!slot)
        slot = std::make_unique<ux::UxTextController>(initial);
    return *slot;
}

// Gate for changes to the draft. The new model is built and checked in a local variable and moved
// into the draft last, so a limit exception from either step leaves the draft as it was. Success
// clears the message and notifies once; failure sets the limit message, which notifies too.
// Callers may capture the draft by reference because it is not replaced until their function has
// returned.
bool ChartEditorState::tryApply(const std::function<model::ChartModel()>& next)
{
    try {
        model::ChartModel chart = next();
        model::ChartModel::checkLimits(chart);
        m_model = std::move(chart);
        m_error.reset();
    } catch (const model::ModelLimitException&) {
        setError(m_texts->chartLimits(kMaxSeries, kMaxPoints));
        return false;
    }
    changed();
    return true;
}

// Writes a number with the decimal symbol that parse also reads. The two must stay a pair, because
// values pass through the grid as text and are parsed again on the way back.
QString ChartEditorState::number(double value) const
{
    return model::ChartNumbers::plain(value, m_symbols.decimal);
}

std::optional<double> ChartEditorState::parse(const QString& text) const
{
    return model::ChartNumbers::parse(text, m_symbols);
}

// Derived anew from the draft on each call, so there is no second copy to keep in step. Code that
// reads many cells should call it once and reuse the result.
model::ChartGrid ChartEditorState::grid() const
{
    return model::ChartGrid::fromModel(m_model, [this](double v) { return number(v); });
}

// Sheet positions include the headings: row 0 holds series names, column 0 holds categories, and
// the corner is empty. Values are therefore shifted by one, so the cell at row 2, column 3 is the
// value of category index 1 in series index 2.
QString ChartEditorState::cellText(int row, int column) const
{
    if (row == 0 && column == 0)
        return {};
    const model::ChartGrid g = grid();
    if (row == 0)
        return size_t(column - 1) < g.seriesNames.size() ? g.seriesNames[size_t(column - 1)] : QString();
    if (column == 0)
        return size_t(row - 1) < g.categories.size() ? g.categories[size_t(row - 1)] : QString();
    const auto value = g.valueAt(row - 1, column - 1);
    return value ? number(*value) : QString();
}

// The first column counts as numeric in a scatter chart, where it holds x values; in other types
// it holds category names.
bool ChartEditorState::isNumericCell(int row, int column) const
{
    return row >= 1 && (column >= 1 || m_model.type == model::ChartType::scatter);
}

// Takes the text of one cell into the draft and returns false, with a message set, if it is
// refused. A numeric cell that does not parse is refused before the grid is touched. Blank text in
// a value cell is accepted and stored as no value, not as zero. Series and category names keep
// their surrounding spaces, since the trimmed copy is used for the number check alone. The corner
// has nothing to store and counts as accepted.
bool ChartEditorState::commitCell(int row, int column, const QString& text)
{
    if (row == 0 && column == 0)
        return true;
    const model::ChartGrid g = grid();
    const auto parse = [this](const QString& t) { return this->parse(t); };
    const model::ChartModel& from = m_model;
    if (row == 0)
        return tryApply([&] { return g.withSeriesName(column - 1, text).toModel(from, parse); });
    const QString trimmed = text.trimmed();
    std::optional<double> value;
    const bool numeric = isNumericCell(row, column);
    if (numeric && !trimmed.isEmpty()) {
        value = this->parse(trimmed);
        if (!value) {
            setError(m_texts->notANumber(text));
            return false;
        }
    }
    if (column >= 1)
        return tryApply([&] { return g.withValue(row - 1, column - 1, value).toModel(from, parse); });
    return tryApply([&] { return g.withCategory(row - 1, text).toModel(from, parse); });
}

void ChartEditorState::addRow()
{
    const model::ChartGrid g = grid();
    const auto& selected = m_table->selected();
    // The selected sheet row doubles as the insertion index of the row below it, because sheet
    // rows are one ahead of category indexes. With row 2 selected, category index 1, the new row
    // goes in at index 2. With no selection, or the heading row selected, it goes at the end.
    const int at = selected && selected->row != 0 ? selected->row : int(g.categories.size());
    // Scatter rows start with an empty x value, as a generated name would not be a number.
    // Elsewhere the number is the count plus one: with four categories the new one is numbered 5,
    // wherever it is inserted.
    const QString name = m_model.type == model::ChartType::scatter
        ? QString()
        : m_core->categoryNumbered(int(g.categories.size()) + 1);
    const model::ChartModel& from = m_model;
    tryApply([&] { return g.insertCategory(at, name).toModel(from, [this](const QString& t) { return parse(t); }); });
}

void ChartEditorState::addSeries()
{
    const model::ChartGrid g = grid();
    // Series are appended at the end regardless of the selection. With three series the new one
    // gets index 3 and the number 4.
    const int n = int(g.seriesNames.size());
    const model::ChartModel& from = m_model;
    tryApply([&] {
        return g.insertSeries(n, m_core->seriesNumbered(n + 1)).toModel(from, [this](const QString& t) {
            return parse(t);
        });
    });
}

// The heading row is not a category, so a selection there does not allow removal. The series check
// below treats the category column in the same way.
bool ChartEditorState::canRemoveRow() const
{
    return m_table->selected() && m_table->selected()->row != 0;
}

bool ChartEditorState::canRemoveSeries() const
{
    return m_table->selected() && m_table->selected()->column != 0;
}

void ChartEditorState::removeRow()
{
    if (!canRemoveRow())
        return;
    const model::ChartGrid g = grid();
    const int row = m_table->selected()->row;
    const model::ChartModel& from = m_model;
    tryApply([&] { return g.removeCategoryAt(row - 1).toModel(from, [this](const QString& t) { return parse(t); }); });
}

void ChartEditorState::removeSeries()
{
    if (!canRemoveSeries())
        return;
    const model::ChartGrid g = grid();
    const int column = m_table->selected()->column;
    const model::ChartModel& from = m_model;
    tryApply([&] { return g.removeSeriesAt(column - 1).toModel(from, [this](const QString& t) { return parse(t); }); });
}

void ChartEditorState::pasteFromClipboard()
{
    if (!m_clipboard)
        return;
    // The clipboard may answer after the dialog has closed. The weak pointer shows whether the
    // state still exists without extending its life, and nothing of the state may be used before
    // that check has passed.
    std::weak_ptr<bool> alive = m_alive;
    m_clipboard([this, alive](std::optional<QString> text) {
        const auto held = alive.lock();
        if (!held || !*held)
            return; // the editor closed while the clipboard answered
        pasteText(text);
    });
}

void ChartEditorState::pasteText(const std::optional<QString>& text)
{
    const model::ChartGrid::Block block = text ? model::ChartPaste::parse(*text) : model::ChartGrid::Block{};
    // A missing text and a text without cells end the same way: a message is shown and the draft
    // stays untouched.
    if (block.empty()) {
        setError(m_texts->chartClipboardNoCells());
        return;
    }
    // With no cell selected the block is laid down from the corner, so its first row falls on the
    // series names and its first column on the categories.
    const ux::UxCellPosition anchor = m_table->selected().value_or(ux::UxCellPosition{0, 0});
    const model::ChartGrid g = grid();
    const auto parse = [this](const QString& t) { return this->parse(t); };
    const auto categoryNamer = [this](int count) { return m_core->categoryNumbered(count + 1); };
    const auto seriesNamer = [this](int count) { return m_core->seriesNumbered(count + 1); };
    const model::ChartModel& from = m_model;
    const bool accepted = tryApply([&] {
        return g.paste(anchor.row, anchor.column, block, categoryNamer, seriesNamer, parse).toModel(from, parse);
    });
    if (!accepted)
        return;
    // The paste has been accepted by now; this pass just looks for the first value cell that is
    // not a number and reports it. It has to come after tryApply, which clears the message. Cells
    // falling on the heading row or first column are skipped: a 2 by 2 block at the corner has
    // just its last cell checked.
    for (size_t i = 0; i < block.size(); ++i) {
        for (size_t j = 0; j < block[i].size(); ++j) {
            if (anchor.row + int(i) == 0 || anchor.column + int(j) == 0)
                continue;
            const QString trimmed = block[i][j].trimmed();
            if (!trimmed.isEmpty() && !this->parse(trimmed)) {
                setError(m_texts->notANumber(block[i][j]));
                return;
            }
        }
    }
}

// Called before the draft is taken, so that text still being typed is not lost. With no open edit
// it succeeds at once, even if an earlier message is showing.
bool ChartEditorState::commitPendingEdit()
{
    const auto editing = m_table->editing();
    if (!editing)
        return true;
    // The result at the end is read from the message, so an old one must go first. Otherwise a
    // message left by an earlier paste could turn into a refusal when there is no typed text to
    // commit.
    m_error.reset();
    // The table ends an edit without submitting it: the open cell's text goes
    // through the cell commit first, and a refusal keeps the edit open.
    if (const std::optional<QString> typed = pendingText ? pendingText() : std::nullopt) {
        if (!commitCell(editing->row, editing->column, *typed))
            return false;
    }
    m_table->endEdit(ux::UxCellExit::commit);
    return !m_error;
}

// --- Preview box ----------------------------------------------------------------------

model::Box objectPointBox(const model::Presentation& document, const QString& objectId)
{
    model::Resolver resolver(document);
    const auto resolved = resolver.resolveObject(objectId);
    if (!resolved)
        return {};
    // Frames are in EMU and the preview works in points, at 12700 EMU per point: a width of
    // 6350000 becomes 500. An object that cannot be resolved gives an empty box.
    const model::EmuFrame& f = resolved->frame;
    return {double(f.x()) / 12700.0, double(f.y()) / 12700.0, double(f.width()) / 12700.0, double(f.height()) / 12700.0};
}

// --- Dialog content -------------------------------------------------------------------

ChartEditor::ChartEditor(engine::EditorController& editor, render::SlideRenderer& renderer, const QString& chartId,
                         ChartClipboardReader clipboard, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_renderer(renderer)
{
    setObjectName(QStringLiteral("chart-editor"));
    const auto texts = appTextsOf(parent);
    m_state = std::make_unique<ChartEditorState>(editor, chartId,
                                                 core::CoreChartNumbers::symbolsFor(appLocaleNameOf(parent)), texts,
                                                 coreTextsOf(parent), std::move(clipboard));
    setFixedHeight(520);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_column->addLayout(row, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    m_tabs = new ux::UxTabBar({.tabs = {{texts->chartTabData(), ox::OxIcons::editData},
                                        {texts->chartTabChart(), ox::OxIcons::barChart}},
                               .selectedIndex = 0,
                               .onChanged = [this](int index) { m_state->selectTab(index); }},
                              this);
    m_tabs->setObjectName(QStringLiteral("chart-tabs"));
    left->addWidget(m_tabs);
    m_pages = new QStackedWidget(this);
    left->addWidget(m_pages, 1);
    row->addLayout(left, 3);

    m_preview = new engine::PreviewFrame(this);
    m_preview->setObjectName(QStringLiteral("chart-preview"));
    m_preview->setAccessibleName(texts->chartPreview());
    auto* right = new QVBoxLayout;
    right->addWidget(m_preview);
    right->addStretch(1);
    row->addLayout(right, 2);

    buildDataTab();
    m_optionsHost = new QScrollArea(this);
    static_cast<QScrollArea*>(m_optionsHost)->setWidgetResizable(true);
    static_cast<QScrollArea*>(m_optionsHost)->setFrameShape(QFrame::NoFrame);
    // Tab goes from option to option; the column scrolls to each itself.
    m_optionsHost->setFocusPolicy(Qt::NoFocus);
    // The order of the pages must match the tabs, because refresh uses the tab index as the page
    // index and takes index 1 to be the options.
    m_pages->addWidget(m_dataPage);
    m_pages->addWidget(m_optionsHost);

    // The hooks are set once the widgets exist, because a refresh touches the tabs, the table, the
    // preview and the notice. The first refresh at the end of the constructor fills them.
    m_state->onChanged = [this] { refresh(); };
    // Gives the state the text of the open cell, which lives in a widget the state does not know.
    // No text is returned when no cell is being edited or its line edit cannot be found; the
    // pending edit is then ended without a commit.
    m_state->pendingText = [this]() -> std::optional<QString> {
        const auto editing = m_state->table().editing();
        auto* cell = editing && m_dataTable
            ? qobject_cast<ux::UxDataCellTextEditor*>(m_dataTable->cellWidget(*editing))
            : nullptr;
        if (!cell) {
            // The table may hold the editor inside its cell.
            if (QWidget* holder = editing && m_dataTable ? m_dataTable->cellWidget(*editing) : nullptr)
                cell = holder->findChild<ux::UxDataCellTextEditor*>();
        }
        if (!cell || !cell->lineEdit())
            return std::nullopt;
        return cell->lineEdit()->text();
    };
    refresh();
}

ChartEditor::~ChartEditor()
{
    // The child widgets are destroyed by the QWidget base after the members of this class,
    // including the state and its table controller. The table must therefore let go of the
    // controller here, and the cleared hooks keep late notifications from reaching a
    // half-destroyed editor.
    m_state->onChanged = nullptr;
    m_state->pendingText = nullptr;
    if (m_dataTable)
        m_dataTable->setProps({.controller = nullptr});
}

void ChartEditor::buildDataTab()
{
    const auto texts = appTextsOf(this);
    m_dataPage = new QWidget(this);
    auto* page = new QVBoxLayout(m_dataPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    ChartEditorState* state = m_state.get();
    // The order matters beyond the layout: the refresh code addresses these buttons by position,
    // with 2 and 3 for the two remove buttons and 4 for paste. A new button in between would shift
    // them.
    const std::vector<std::tuple<QString, ox::OxIcons, std::function<void()>, QString>> specs{
        {texts->chartAddCategory(), ox::OxIcons::plus, [state] { state->addRow(); }, "chart-add-category"},
        {texts->chartAddSeries(), ox::OxIcons::addCategory, [state] { state->addSeries(); }, "chart-add-series"},
        {texts->chartRemoveCategory(), ox::OxIcons::minus, [state] { state->removeRow(); }, "chart-remove-category"},
        {texts->chartRemoveSeries(), ox::OxIcons::removeCategory, [state] { state->removeSeries(); },
         "chart-remove-series"},
        {texts->chartPasteFromSpreadsheet(), ox::OxIcons::paste, [state] { state->pasteFromClipboard(); },
         "chart-paste"},
    };
    for (const auto& [tip, icon, action, name] : specs) {
        auto* button = new ux::UxIconButton({.icon = icon, .tooltip = tip, .onPressed = action}, m_dataPage);
        button->setObjectName(name);
        buttons->addWidget(button);
        m_dataButtons.push_back(button);
    }
    buttons->addStretch(1);
    page->addLayout(buttons);
    m_dataHelp = mutedHelpText(m_dataPage);
    page->addWidget(m_dataHelp);
    m_dataTable = new ux::UxDataTable({.controller = &m_state->table()}, m_dataPage);
    m_dataTable->setObjectName(QStringLiteral("chart-grid"));
    page->addWidget(m_dataTable, 1);
}

void ChartEditor::refreshDataTab()
{
    const auto texts = appTextsOf(this);
    ChartEditorState* state = m_state.get();
    const model::ChartModel& chart = state->model();
    const bool scatter = chart.type == model::ChartType::scatter;
    static_cast<QLabel*>(m_dataHelp)
        ->setText(scatter ? texts->chartGridHelpScatter() : texts->chartGridHelpCategories());
    m_dataButtons[2]->setEnabled(state->canRemoveRow());
    m_dataButtons[3]->setEnabled(state->canRemoveSeries());
    m_dataButtons[4]->setEnabled(state->hasClipboard());

    const model::ChartGrid grid = state->grid();
    ux::UxDataTable::Props props;
    props.controller = &state->table();
    props.semanticLabel = texts->chartDataSheet();
    // One row more than there are categories, for the series names, which are ordinary editable
    // cells in row 0. The column titles above them are separate.
    props.rowCount = int(grid.categories.size()) + 1;
    props.rowHeight = 36;
    props.pinnedColumnCount = 1;
    props.columns.push_back({.id = QStringLiteral("cat"),
                             .title = scatter ? texts->chartXColumn() : texts->chartCategoriesColumn(),
                             .width = scaledWidth(150)});
    // The first series, index 0, asks for the name of column 2 because the category column comes
    // before it.
    for (size_t j = 0; j < grid.seriesNames.size(); ++j)
        props.columns.push_back({.id = QStringLiteral("s%1").arg(j),
                                 .title = model::ChartGrid::columnName(int(j) + 2),
                                 .width = scaledWidth(104)});
    // The cell builder outlives this call, so it shares one fixed copy of the grid. Row and column
    // counts come from the same grid, which keeps the checked index lookups in range until the
    // next refresh replaces both together.
    const auto cellTexts = std::make_shared<const model::ChartGrid>(grid);
    props.cellBuilder = [state, texts, cellTexts](const QWidget&, ux::UxCellPosition at,
                                                  ux::UxDataCellState cell) -> ux::UxDataCellContent {
        const Qt::Alignment align = state->isNumericCell(at.row, at.column) ? Qt::AlignRight : Qt::AlignLeft;
        QString text;
        if (at.row == 0 && at.column > 0)
            text = cellTexts->seriesNames.at(size_t(at.column - 1));
        else if (at.row > 0 && at.column == 0)
            text = cellTexts->categories.at(size_t(at.row - 1));
        else if (at.row > 0) {
            const auto value = cellTexts->valueAt(at.row - 1, at.column - 1);
            text = value ? state->number(*value) : QString();
        }
        if (cell.editing) {
            const int row = at.row;
            const int column = at.column;
            auto* editor = new ux::UxDataCellTextEditor(
                {.text = text,
                 .onSubmit = [state, row, column](const QString& typed,
                                                  ux::UxCellExit) { return state->commitCell(row, column, typed); },
                 .textAlign = align,
                 .maxLength = 255,
                 .semanticLabel = texts->cellPosition(row + 1, column + 1)});
            return {.widget = editor};
        }
        return {.text = text, .alignment = align | Qt::AlignVCenter};
    };
    props.onCellActivated = [state, this](ux::UxCellPosition at, ux::UxCellActivation how, QRect) {
        // A plain click does not open a cell for editing, and the corner never opens. The check
        // below leaves a cell that is already selected and open alone, so activating it again does
        // not restart the edit and drop what was typed.
        if ((at.row == 0 && at.column == 0) || how == ux::UxCellActivation::click)
            return;
        ux::UxDataTableController& table = state->table();
        if (table.selected() == at && table.editing() == at)
            return;
        table.select(at);
        table.beginEdit(at);
        if (m_dataTable)
            m_dataTable->revealCell(at);
    };
    // A selection change affects the remove buttons and nothing else shown here, so they are
    // updated directly instead of rebuilding the table and preview.
    props.onSelectionChanged = [this](std::optional<ux::UxCellPosition>) {
        m_dataButtons[2]->setEnabled(m_state->canRemoveRow());
        m_dataButtons[3]->setEnabled(m_state->canRemoveSeries());
    };
    m_dataTable->setProps(std::move(props));
}

void ChartEditor::buildOptionsTab()
{
    // The rebuild can be set off by a control inside the old form, so that form is deleted once
    // control is back in the event loop. It also has to be taken out of the scroll area first,
    // because QScrollArea deletes its previous widget at once when given a new one.
    if (m_options)
        m_options->deleteLater();
    m_options = buildChartOptionsForm(*this, m_editor);
    static_cast<QScrollArea*>(m_optionsHost)->takeWidget();
    static_cast<QScrollArea*>(m_optionsHost)->setWidget(m_options);
}

// Runs a change that comes from a text field of the options form. The change normally ends in a
// refresh, which sees the flag and leaves the form standing while still updating the preview and
// the notice.
void ChartEditor::typing(const std::function<void()>& change)
{
    // A text field keeps its focus: the form is not rebuilt under it.
    m_typing = true;
    change();
    m_typing = false;
}

void ChartEditor::refreshNotice()
{
    ChartEditorState* state = m_state.get();
    syncEditorNotice(this, m_column, m_notice, state->error(), [state] { state->dismissError(); },
                     QStringLiteral("chart-error"));
}

void ChartEditor::refreshPreview()
{
    const model::Presentation& document = m_editor.document().current();
    // The draft is applied to a separate document value for drawing, so the preview shows unsaved
    // edits while the editor's document stays unchanged. If the chart is no longer in it, the
    // preview is emptied.
    const model::Presentation shown = applyChartEdit(document, m_state->chartId(), m_state->model());
    if (!shown.find<model::ChartObject>(m_state->chartId())) {
        m_preview->clearPreview();
        return;
    }
    const auto list = m_renderer.drawObject(shown, m_state->chartId());
    std::optional<uint32_t> background;
    const auto owner = document.ownerOf(m_state->chartId());
    // The slide's background colour is passed along so that the chart is previewed on it. When the
    // owner is not a slide, no background is given.
    if (const auto slide = model::entityCast<model::Slide>(owner))
        background = m_renderer.renderSlide(document, slide->id())->background;
    m_preview->setPreview(list, objectPointBox(shown, m_state->chartId()), background);
}

// Brings the widgets in line with the state after any change. The tab bar is set just when its
// index differs, and the options form is built while its tab is showing: returning to that tab
// refreshes again and so picks up edits made in the data sheet.
void ChartEditor::refresh()
{
    const int tab = m_state->selectedTab();
    ux::UxTabBar::Props bar = m_tabs->barProps();
    if (bar.selectedIndex != tab) {
        bar.selectedIndex = tab;
        m_tabs->setBarProps(bar);
    }
    m_pages->setCurrentIndex(tab);
    refreshDataTab();
    if (tab == 1 && (!m_options || !m_typing))
        buildOptionsTab();
    refreshPreview();
    refreshNotice();
}

} // namespace pellavo::desktop
