/*
 * Edits one diagram as a draft: indented outline text is parsed into items, checked against the
 * model's limits, previewed live and recorded only when applied. DiagramEditorState holds the
 * draft, meaning kind, items, options, last error and the field's text, while the DiagramEditor
 * widget passes input to it and redraws from it. Typing, the drop-downs, the indent buttons and
 * the Tab keys all end in changed(), which runs onChanged and so refresh(). Nothing is written to
 * the document before apply() hands the draft to DiagramCommands::applyEdit. OutlineShift does the
 * text arithmetic of nesting and knows nothing of the widgets.
 */
#include "desktop/features/diagrams/diagram_editor.h"

#include "desktop/features/charts/chart_editor.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/features/charts/editor_notice.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/keep_focus_after_menu.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/view/preview_frame.h"
#include "model/diagram/diagram_kinds.h"
#include "model/diagram/diagram_limits.h"
#include "model/diagram/diagram_outline.h"
#include "model/document/document_state.h"
#include "model/edits/diagram_ops.h"
#include "model/entity/model_limits.h"
#include "model/objects/diagram_object.h"
#include "model/document/slide.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/drawlist/draw_list.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo::desktop {

namespace {

// Non-owning: the state constructed last registers itself here, and its destructor takes the
// pointer back.
DiagramEditorState* g_currentDiagramEditor = nullptr;

} // namespace

// --- Line rules ------------------------------------------------------------------------

namespace {

// A selection put in order and clamped to the text, with the start of the line it begins on. All
// three are offsets into the QString.
struct LineSpan {
    int start = 0;
    int end = 0;
    int lineStart = 0;
};

LineSpan spanOf(const OutlineShift& v)
{
    const int size = int(v.text.size());
    // The anchor may lie after the caret and offsets may overrun the text. For "ab\ncd" (size 5) a
    // selection from 9 to 4 becomes 4 to 5, with the line starting at 3.
    const int start = std::clamp(std::min(v.selectionStart, v.selectionEnd), 0, size);
    const int end = std::clamp(std::max(v.selectionStart, v.selectionEnd), 0, size);
    // Zero needs its own case: lastIndexOf with -1 searches from the end of the text and would
    // find a later line feed. When no line feed precedes the caret, -1 + 1 gives 0.
    const int lineStart = start == 0 ? 0 : int(v.text.lastIndexOf(u'\n', start - 1)) + 1;
    return {start, end, lineStart};
}

int lineEndOf(const QString& text, int end)
{
    // A line feed exactly at the end offset closes the line, so a caret at a line's end stays on
    // that line. The last line has none and ends with the text.
    const qsizetype at = text.indexOf(u'\n', end);
    return at < 0 ? int(text.size()) : int(at);
}

} // namespace

bool OutlineShift::canShift(bool indent) const
{
    const LineSpan s = spanOf(*this);
    // A selection inside a single line does not count, so Tab keeps its usual meaning there.
    const bool multiLine = s.start != s.end && text.mid(s.start, s.end - s.start).contains(u'\n');
    const bool atLineStart = s.start == s.end && text.mid(s.lineStart, s.start - s.lineStart).trimmed().isEmpty();
    if (!multiLine && !atLineStart)
        return false;
    if (indent)
        return true;
    // Outdenting with nothing to remove is refused, which leaves Shift+Tab free to move the focus.
    // A single leading space is not enough.
    const int lineEnd = lineEndOf(text, s.end);
    const QStringList lines = text.mid(s.lineStart, lineEnd - s.lineStart).split(u'\n');
    return std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(u'\t') || line.startsWith(QLatin1String("  "));
    });
}

OutlineShift OutlineShift::shifted(bool indent) const
{
    const LineSpan s = spanOf(*this);
    // The line holding the selection's end is included even when the selection stops at its first
    // character: in "A\nB" a selection from 0 to 2 shifts both lines.
    const int lineEnd = lineEndOf(text, s.end);
    QStringList lines = text.mid(s.lineStart, lineEnd - s.lineStart).split(u'\n');
    // The selection's start moves only by the first line's change, its end by the sum over all
    // lines.
    int first = 0;
    int total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        int delta = 0;
        QString& line = lines[i];
        if (indent) {
            line.prepend(u'\t');
            delta = 1;
        } else if (line.startsWith(u'\t')) {
            line.remove(0, 1);
            delta = -1;
        } else if (line.startsWith(QLatin1String("  "))) {
            line.remove(0, 2);
            delta = -2;
        }
        if (i == 0)
            first = delta;
        total += delta;
    }
    OutlineShift out;
    out.text = text.left(s.lineStart) + lines.join(u'\n') + text.mid(lineEnd);
    // Outdenting "A\n\tB" with 0 to 4 selected gives first 0 and total -1, so the selection
    // becomes 0 to 3. A caret at 2, before the tab, would move to 1 on the line above; the maximum
    // keeps it at 2.
    out.selectionStart = std::max(s.lineStart, s.start + first);
    out.selectionEnd = std::max(s.lineStart, s.end + total);
    return out;
}

// --- State -----------------------------------------------------------------------------

DiagramEditorState::DiagramEditorState(engine::EditorController& editor, QString diagramId,
                                       std::shared_ptr<const AppLocalizations> texts)
    : m_editor(editor), m_id(std::move(diagramId)), m_texts(std::move(texts))
{
    // An id that is not found as a diagram leaves kind, items and options at their empty defaults.
    if (const auto diagram = editor.document().current().find<model::DiagramObject>(m_id)) {
        m_kind = diagram->diagramKind();
        m_items = diagram->items();
        m_options = diagram->options();
    }
    // Has to follow the loading above, since the field's first text is formatted from the items.
    m_text = std::make_unique<ux::UxTextController>(model::DiagramOutline::format(m_items));
    g_currentDiagramEditor = this;
}

DiagramEditorState::~DiagramEditorState()
{
    // A newer editor may have registered meanwhile; its entry must survive this one's end.
    if (g_currentDiagramEditor == this)
        g_currentDiagramEditor = nullptr;
}

DiagramEditorState* DiagramEditorState::current()
{
    return g_currentDiagramEditor;
}

void DiagramEditorState::changed()
{
    // Empty until the widget has built its controls, and again once the widget is being destroyed.
    if (onChanged)
        onChanged();
}

// Runs on each edit of the text and again on apply. It reports through m_error and the return
// value, and notifies in both cases so that the notice can appear as well as go away.
bool DiagramEditorState::parse(const QString& text)
{
    model::DiagramItems items = model::DiagramOutline::parse(text);
    std::optional<QString> message;
    try {
        // The check throws instead of returning a result. An empty outline gets its own message;
        // any other limit gets the general one.
        model::DiagramLimits::check(items);
    } catch (const model::ModelLimitException& e) {
        message = e.key() == QLatin1String("diagramEmpty") ? m_texts->diagramEmpty()
                                                            : m_texts->diagramLimits(100, 5, 500);
    }
    m_error = message;
    // After a failed check the items of the last valid text stay, so the preview keeps showing
    // them while the field holds the invalid text.
    if (!message)
        m_items = std::move(items);
    changed();
    return !message;
}

void DiagramEditorState::setKind(const QString& kind)
{
    // An unknown kind is dropped without a notification, so the draft never holds one from here.
    if (!model::DiagramKinds::isKnown(kind))
        return;
    m_kind = kind;
    changed();
}

void DiagramEditorState::setColors(const QString& colors)
{
    // Replaces just the colour entry; the diagram's other options stay in the map and are applied
    // with it.
    m_options[model::DiagramOptionNames::colors()] = colors;
    changed();
}

void DiagramEditorState::dismissError()
{
    // Only the message goes. The text is not parsed again, so an invalid outline brings the
    // message back at the next edit or on apply.
    m_error.reset();
    changed();
}

// Does not ask canShift(): the buttons shift the caret's line wherever the caret stands in it,
// while onKey() asks first.
void DiagramEditorState::shiftLines(bool indent)
{
    const ux::UxTextValue& value = m_text->value();
    // The shifted text is worked out in full before setValue, because value is a reference into
    // the controller that is about to change.
    const OutlineShift next = OutlineShift{value.text, value.selectionStart, value.selectionEnd}.shifted(indent);
    m_text->setValue({next.text, next.selectionStart, next.selectionEnd});
    parse(next.text);
}

bool DiagramEditorState::onKey(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab))
        return false;
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both mean
    // outdent.
    const bool indent = event.key() == Qt::Key_Tab && !(event.modifiers() & Qt::ShiftModifier);
    const ux::UxTextValue& value = m_text->value();
    // False leaves the key unhandled, and the event filter then passes it on for the normal focus
    // move.
    if (!OutlineShift{value.text, value.selectionStart, value.selectionEnd}.canShift(indent))
        return false;
    shiftLines(indent);
    return true;
}

bool DiagramEditorState::outlineValid()
{
    // More than a query: it can replace the items, sets or clears the error, and triggers a
    // refresh.
    return parse(m_text->text());
}

bool DiagramEditorState::apply()
{
    // m_items may be older than the text, as a failed parse keeps the previous items. Without this
    // check, apply would record an outline the field no longer shows.
    if (!outlineValid())
        return false;
    try {
        // A limit the model itself enforces while recording ends as false too, the same answer as
        // for an edit that was not recorded.
        return DiagramCommands::applyEdit(m_editor, m_id, m_items, m_kind, m_options);
    } catch (const model::ModelLimitException&) {
        return false;
    }
}

// --- Dialog content -------------------------------------------------------------------

DiagramEditor::DiagramEditor(engine::EditorController& editor, render::SlideRenderer& renderer,
                             const QString& diagramId, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_renderer(renderer)
{
    setObjectName(QStringLiteral("diagram-editor"));
    const auto texts = appTextsOf(parent);
    const auto core = coreTextsOf(parent);
    m_state = std::make_unique<DiagramEditorState>(editor, diagramId, texts);
    // The callbacks below capture this plain pointer; m_state owns the object and is not
    // reassigned later.
    DiagramEditorState* state = m_state.get();
    setFixedHeight(480);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    auto* panes = new QHBoxLayout;
    panes->setSpacing(12);
    m_column->addLayout(panes, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    std::vector<ux::UxDropdownItem> kinds;
    for (const QString& kind : model::DiagramKinds::known())
        kinds.push_back({kind, diagramKindLabel(*core, kind), diagramKindIcon(kind)});
    m_kind = new ux::UxDropdown({.value = state->kind(),
                                 .items = std::move(kinds),
                                 .onChanged = [state](const QVariant& v) { state->setKind(v.toString()); },
                                 .semanticLabel = texts->diagramType()},
                                this);
    m_kind->setObjectName(QStringLiteral("diagram-kind"));
    new KeepFocusAfterMenu(m_kind);
    left->addWidget(new PropertyRow({.label = texts->diagramType(), .labelWidth = 110}, {m_kind}, nullptr, this));
    std::vector<ux::UxDropdownItem> palettes;
    for (const QString& colors : model::diagramColorSettings())
        palettes.push_back({colors, diagramColorsLabel(*core, colors)});
    m_colors = new ux::UxDropdown({.value = model::DiagramOps::colorsOption(state->options()),
                                   .items = std::move(palettes),
                                   .onChanged = [state](const QVariant& v) { state->setColors(v.toString()); },
                                   .semanticLabel = texts->diagramColors()},
                                  this);
    m_colors->setObjectName(QStringLiteral("diagram-colors"));
    new KeepFocusAfterMenu(m_colors);
    left->addWidget(new PropertyRow({.label = texts->diagramColors(), .labelWidth = 110}, {m_colors}, nullptr, this));
    left->addSpacing(8);

    auto* outdent = new ux::UxIconButton(
        {.icon = ox::OxIcons::indentDecrease, .tooltip = texts->diagramLevelUp(), .onPressed = [state] {
             state->shiftLines(false);
         }},
        this);
    outdent->setObjectName(QStringLiteral("diagram-outdent"));
    auto* indent = new ux::UxIconButton(
        {.icon = ox::OxIcons::indentIncrease, .tooltip = texts->diagramLevelDown(), .onPressed = [state] {
             state->shiftLines(true);
         }},
        this);
    indent->setObjectName(QStringLiteral("diagram-indent"));
    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(outdent);
    buttonRow->addWidget(indent);
    left->addWidget(new ux::UxSectionHeader({.title = texts->itemsLabel()}, buttons, this));

    auto* help = mutedHelpText(this, texts->diagramEditorHelp());
    // Four lines plus 4 pixels at most, so a long help text cannot crowd the field out of the
    // fixed height: with a line spacing of 16 the cap is 68.
    help->setMaximumHeight(help->fontMetrics().lineSpacing() * 4 + 4);
    left->addWidget(help);
    left->addSpacing(4);

    m_field = new ux::UxTextField({.controller = &state->text(),
                                   .semanticLabel = texts->itemsLabel(),
                                   .onChanged = [state](const QString& text) { state->parse(text); },
                                   .autofocus = true,
                                   .maxLines = std::nullopt,
                                   .minLines = isLargeText() ? 2 : 8},
                                  this);
    m_field->setObjectName(QStringLiteral("diagram-items"));
    // Key events go to the inner editor that has the focus, not to the field around it, so the
    // filter has to sit there.
    if (QWidget* editorWidget = m_field->editor())
        editorWidget->installEventFilter(this);
    left->addWidget(m_field);
    // What the field does not take stays below it, not between the rows.
    left->addStretch(1);
    panes->addLayout(left, 3);

    m_preview = new engine::PreviewFrame(this);
    m_preview->setObjectName(QStringLiteral("diagram-preview"));
    m_preview->setAccessibleName(texts->diagramPreviewLabel());
    auto* right = new QVBoxLayout;
    right->addWidget(m_preview);
    right->addStretch(1);
    panes->addLayout(right, 2);

    // Hooked up last, because refresh() uses the drop-downs, the preview and the column. The
    // explicit call then fills the preview for the first time.
    state->onChanged = [this] { refresh(); };
    refresh();
}

DiagramEditor::~DiagramEditor()
{
    // Cut before the members are destroyed, so that a late change in the state cannot call
    // refresh() on a widget being torn down.
    m_state->onChanged = nullptr;
}

bool DiagramEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Before Qt's focus chain sees Tab: at a line start it changes the nesting.
    if (event->type() == QEvent::KeyPress && m_field && watched == m_field->editor()
        && m_state->onKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Also writes the state's values back into the drop-downs, so a kind or colour set through state()
// instead of the menus shows as well.
void DiagramEditor::refresh()
{
    ux::UxDropdown::Props kind = m_kind->dropdownProps();
    kind.value = m_state->kind();
    m_kind->setDropdownProps(kind);
    ux::UxDropdown::Props colors = m_colors->dropdownProps();
    colors.value = model::DiagramOps::colorsOption(m_state->options());
    m_colors->setDropdownProps(colors);
    refreshPreview();
    refreshNotice();
}

void DiagramEditor::refreshPreview()
{
    const model::Presentation& document = m_editor.document().current();
    const QString& id = m_state->diagramId();
    // Builds a separate presentation with the draft in it; the editor's document is only read.
    const model::Presentation shown =
        model::DiagramOps::preview(document, id, m_state->items(), m_state->kind(), m_state->options());
    if (!shown.find<model::DiagramObject>(id)) {
        m_preview->clearPreview();
        return;
    }
    std::optional<uint32_t> background;
    // The background is taken from the unedited document's slide, and stays empty when the
    // diagram's owner is not a slide.
    if (const auto slide = model::entityCast<model::Slide>(document.ownerOf(id)))
        background = m_renderer.renderSlide(document, slide->id())->background;
    m_preview->setPreview(m_renderer.drawObject(shown, id), objectPointBox(shown, id), background);
}

void DiagramEditor::refreshNotice()
{
    DiagramEditorState* state = m_state.get();
    // Closing the notice calls dismissError(), whose notification leads back here with no error
    // left.
    syncEditorNotice(this, m_column, m_notice, state->error(), [state] { state->dismissError(); },
                     QStringLiteral("diagram-error"));
}

} // namespace pellavo::desktop
