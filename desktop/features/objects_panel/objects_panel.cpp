/*
 * Lists the objects of the slide in view, with their names and their hide and lock buttons, and
 * edits the alternative text of a single selected object under the list. ObjectsPanel listens to
 * the controller's revision, selection and slide; each of them runs rebuild, which reads the scene
 * afresh and gives the list new props. Edits go out through the ObjectFormatter, and the rows show
 * the result when a rebuild follows. The actions are held by reference, so they and their
 * controller must outlive the panel.
 */
#include "desktop/features/objects_panel/objects_panel.h"

#include "core/app/slide_editor_host.h"
#include "core/documents/field_text.h"
#include "core/format/object_formatter.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/properties/alt_text_dialog.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/semantics/editor_semantics.h"
#include "l10n/localizations_scope.h"
#include "model/document/document_state.h"
#include "model/objects/slide_object.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_inline_editable.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/lists/ux_reorderable_list.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pellavo::desktop {

namespace {

// Null when the widget has no localizations scope or the scope lacks these messages. Callers must
// check for it: nameOf falls back to the type's name and rowLabelOf to nameOf.
std::shared_ptr<const core::CoreEditorLabels> labelsOf(const QWidget* context)
{
    const l10n::LocalizationsScope* scope = ox::localizationsScopeOf(context);
    auto messages = scope ? core::PellavoCoreLocalizations::of(scope) : nullptr;
    return messages ? std::make_shared<const core::CoreEditorLabels>(std::move(messages)) : nullptr;
}

} // namespace

// --- Row ---------------------------------------------------------------------------

ObjectRow::ObjectRow(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    // Icons, tooltips and the muted colour are taken from the props once, here; a changed state
    // shows when the list builds the row again.
    const auto t = appTextsOf(parent);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);
    ux::UxTextStyle style = ux::UxTextStyles::body(parent);
    if (m_props.hidden)
        style.color = ox::OxThemePalette::of(parent).textMuted;
    m_name = new ux::UxInlineEditable({.text = m_props.name,
                                       .onSubmitted = m_props.onRename,
                                       .style = style,
                                       .onTap = m_props.onSelect,
                                       .semanticLabel = t->objectsPanelNameHint()},
                                      this);
    layout->addWidget(m_name, 1);
    m_hide = new ux::UxIconButton({.icon = m_props.hidden ? ox::OxIcons::eyeCross : ox::OxIcons::eyeOpen,
                                   .tooltip = m_props.hidden ? t->objectsPanelShow() : t->objectsPanelHide(),
                                   .onPressed = m_props.onToggleHidden,
                                   .selected = m_props.hidden},
                                  this);
    m_hide->setObjectName(QStringLiteral("objeto-hide"));
    layout->addWidget(m_hide);
    m_lock = new ux::UxIconButton({.icon = m_props.locked ? ox::OxIcons::lock : ox::OxIcons::lockOpen,
                                   .tooltip = m_props.locked ? t->objectsPanelUnlock() : t->objectsPanelLock(),
                                   .onPressed = m_props.onToggleLocked,
                                   .selected = m_props.locked},
                                  this);
    m_lock->setObjectName(QStringLiteral("objeto-lock"));
    layout->addWidget(m_lock);
}

void ObjectRow::paintEvent(QPaintEvent*)
{
    if (!m_props.selected)
        return;
    QPainter p(this);
    p.fillRect(rect(), ox::OxThemePalette::of(this).accent.withAlpha(0.14).toQColor());
}

// --- Alternative text ----------------------------------------------------------------

AltTextEditor::AltTextEditor(ObjectActions& actions, QString id, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_id(std::move(id))
{
    setObjectName(QStringLiteral("alt-") + m_id);
    const auto t = appTextsOf(parent);
    const auto object = m_actions.controller().document().current().find<model::SlideObject>(m_id);
    const bool decorative = object && object->base().decorative;
    m_text = new ux::UxTextController(object ? object->base().altText : QString(), this);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 0, 12, 0);
    m_field = new ux::UxTextField({.controller = m_text,
                                   .semanticLabel = t->altText(),
                                   .hint = t->altTextHint(),
                                   .onSubmitted = [this](const QString&) { commit(); },
                                   .enabled = !decorative,
                                   .inputFormatters = {limitAltText},
                                   .maxLines = 3,
                                   .minLines = 2},
                                  content);
    m_field->setObjectName(QStringLiteral("texto-alternativo"));
    // The focus is held by the inner editor and not by the field widget, so the filter that
    // commits on focus loss is put there.
    m_field->editor()->installEventFilter(this);
    column->addWidget(m_field);
    m_box = new ux::UxCheckbox({.value = decorative,
                                .onChanged =
                                    [this](bool on) {
                                        // Marking the object decorative stores an empty text along
                                        // with the flag; unmarking stores what the field holds at
                                        // that moment.
                                        core::ObjectFormatter& f = m_actions.formatter();
                                        (void)f.setAltText(m_id, on ? QString() : m_text->text(), on);
                                    },
                                .label = t->decorative()},
                               this);
    m_box->setObjectName(QStringLiteral("alt-decorative"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ux::UxInspectorSection(
        {.title = t->altText()}, {content, new PropertyRow({}, {m_box}, nullptr, this)}, {}, this));
}

// Takes over what the document now says without building the controls again. The panel's rebuild
// calls it while the same object stays selected.
void AltTextEditor::sync()
{
    const auto object = m_actions.controller().document().current().find<model::SlideObject>(m_id);
    if (!object)
        return;
    const bool decorative = object->base().decorative;
    // A focused field is left alone, since a rebuild can come in the middle of typing and would
    // overwrite words not yet committed.
    if (!m_field->editor()->hasFocus() && m_text->text() != object->base().altText)
        m_text->setValue({.text = object->base().altText});
    ux::UxTextField::Props field = m_field->props();
    // The field is enabled exactly when the object is not decorative, so equal values mean it is
    // out of step: enabled true with decorative true becomes enabled false.
    if (field.enabled == decorative) {
        field.enabled = !decorative;
        m_field->setProps(field);
    }
    ux::UxCheckbox::Props box = m_box->checkboxProps();
    if (box.value != decorative) {
        box.value = decorative;
        m_box->setCheckboxProps(box);
    }
}

// Stores the typed text and keeps the decorative flag as the document has it. The object is looked
// up again because it can have been deleted while the field was open; then nothing is written.
void AltTextEditor::commit()
{
    const auto object = m_actions.controller().document().current().find<model::SlideObject>(m_id);
    if (object)
        (void)m_actions.formatter().setAltText(m_id, m_text->text(), object->base().decorative);
}

// Commits when the inner editor loses the focus, by a click elsewhere or by being hidden. The
// event is passed on, so the editor still handles its own focus loss.
bool AltTextEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched == m_field->editor())
        commit();
    return QWidget::eventFilter(watched, event);
}

// --- Panel ---------------------------------------------------------------------------

ObjectsPanel::ObjectsPanel(ObjectActions& actions, QWidget* parent) : QWidget(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("objects-panel"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_list = new ux::UxReorderableList({}, this);
    m_list->setObjectName(QStringLiteral("objects-list"));
    m_layout->addWidget(m_list, 1);
    engine::EditorController& c = m_actions.controller();
    m_revisionListener = c.revision().addListener([this] { rebuild(); });
    m_selectionListener = c.selection().addListener([this] { rebuild(); });
    m_slideListener = c.slideId().addListener([this] { rebuild(); });
    rebuild();
}

// The callbacks capture this, so all three must come off before the panel is gone.
ObjectsPanel::~ObjectsPanel()
{
    engine::EditorController& c = m_actions.controller();
    c.revision().removeListener(m_revisionListener);
    c.selection().removeListener(m_selectionListener);
    c.slideId().removeListener(m_slideListener);
}

std::optional<engine::EditorObjectInfo> ObjectsPanel::objectInfo(const engine::EditorScene& scene, const QString& id,
                                                                 int index, int count)
{
    return engine::EditorSemantics::objectInfo(scene, id, index + 1, count);
}

// The row must lie within m_rowIds, and m_scene must come from the same rebuild as that list. An
// object without a name gets the label of its kind, or its type's name without localizations; one
// the scene gives no info for gets an empty name.
QString ObjectsPanel::nameOf(int row) const
{
    const std::optional<engine::EditorObjectInfo> info = objectInfo(*m_scene, m_rowIds.at(row), row, m_rowIds.size());
    if (!info)
        return QString();
    if (!info->name.isEmpty())
        return info->name;
    const auto labels = labelsOf(this);
    return labels ? labels->kindLabel(*info) : model::objectTypeName(info->type);
}

QString ObjectsPanel::rowLabelOf(int row) const
{
    const std::optional<engine::EditorObjectInfo> info = objectInfo(*m_scene, m_rowIds.at(row), row, m_rowIds.size());
    const auto labels = labelsOf(this);
    return info && labels ? labels->rowLabel(*info) : nameOf(row);
}

// The check is made on a cleaned and trimmed copy, so a name of spaces alone is ignored; otherwise
// the formatter gets the text as it was typed.
void ObjectsPanel::rename(const QString& id, const QString& text)
{
    // The formatter takes an empty name; the panel never asks for one.
    if (core::FieldText::clean(text).trimmed().isEmpty())
        return;
    (void)m_actions.formatter().rename(id, text);
}

void ObjectsPanel::rebuild()
{
    engine::EditorController& c = m_actions.controller();
    if (c.disposed())
        return;
    m_scene = c.scene();
    m_rowIds.clear();
    // Children are walked from the last to the first, so children A, B, C become rows C, B, A.
    // onReorder turns positions back by the same rule.
    if (m_scene->container()) {
        const QStringList children = m_scene->childIds(std::nullopt);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            m_rowIds.push_back(*it);
    }
    // Without a container the whole panel is hidden; a container with no children keeps the panel
    // and shows the empty state in place of the list.
    const bool shown = m_scene->container() != nullptr;
    setVisible(shown);
    if (m_empty) {
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    const auto t = appTextsOf(this);
    if (shown && m_rowIds.isEmpty()) {
        m_empty = new ux::UxEmptyState({.title = t->objectsPanelEmptyTitle(), .message = t->objectsPanelEmptyMessage()},
                                       {}, this);
        m_empty->setObjectName(QStringLiteral("objects-empty"));
        m_layout->insertWidget(0, m_empty, 1);
    }
    m_list->setVisible(!m_rowIds.isEmpty());

    const QStringList selected = c.selection().value().ids;
    // The list's callbacks capture this copy and the shared scene, so a later call finds ids and
    // objects that match each other, and the scene lives as long as the builder does.
    const QStringList ids = m_rowIds;
    const std::shared_ptr<const engine::EditorScene> scene = m_scene;
    ux::UxReorderableList::Props props;
    props.itemCount = int(ids.size());
    props.itemExtent = kRowHeight;
    props.semanticLabel = t->objectsPanelListLabel();
    props.itemBuilder = [this, ids, selected, scene](QWidget& context, int index, ux::UxReorderableItemState) {
        const QString id = ids.at(index);
        const model::Ref<engine::SceneObject> object = scene->objectFor(id);
        // The toggle callbacks carry the state the row was built with and ask for its opposite: on
        // a row built as hidden, the button sends false.
        const bool hidden = object && object->hidden();
        const bool locked = object && object->locked();
        core::ObjectFormatter* f = &m_actions.formatter();
        engine::EditorController* controller = &m_actions.controller();
        auto* row = new ObjectRow({.name = nameOf(index),
                                   .selected = selected.contains(id),
                                   .hidden = hidden,
                                   .locked = locked,
                                   .onSelect = [controller, id] { controller->selectIds({id}); },
                                   .onRename = [this, id](const QString& text) { rename(id, text); },
                                   .onToggleHidden = [f, id, hidden] { (void)f->setHidden({id}, !hidden); },
                                   .onToggleLocked = [f, id, locked] { (void)f->setLocked({id}, !locked); }},
                                  &context);
        row->setObjectName(QStringLiteral("objeto-") + id);
        return row;
    };
    props.onActivate = [this, ids](int index) { m_actions.controller().selectIds({ids.at(index)}); };
    // Rows run against the child order, so the target is counted from the end: with 4 objects, a
    // drop at row 0 goes to index 3 and a drop at row 3 to index 0.
    props.onReorder = [this, ids](int from, int to) {
        (void)m_actions.formatter().reorder(ids.at(from), int(ids.size()) - 1 - to);
    };
    props.itemLabel = [this](int index) { return rowLabelOf(index); };
    m_list->setProps(std::move(props));

    // No selected id, or two and more, give no single object. An id that the document does not
    // hold as a SlideObject gets no text editor either.
    const std::optional<QString> single = selected.size() == 1 ? std::optional<QString>(selected.front()) : std::nullopt;
    const bool wanted = single && c.document().current().find<model::SlideObject>(*single) != nullptr;
    // The editor is replaced and not reused for another object: its commit writes to its own id,
    // so text being typed goes to the object it was typed for.
    if (m_alt && (!wanted || m_alt->objectId() != *single)) {
        // Hiding commits a text being typed, which rebuilds again: forget it first.
        AltTextEditor* old = m_alt;
        m_alt = nullptr;
        old->hide();
        old->deleteLater();
    }
    // m_alt is tested afresh because hide() can run a nested rebuild that has already made the
    // editor for this selection; it is then only synced and no second one is added.
    if (wanted && !m_alt) {
        m_alt = new AltTextEditor(m_actions, *single, this);
        m_layout->addWidget(m_alt);
    } else if (m_alt) {
        m_alt->sync();
    }
}

} // namespace pellavo::desktop
