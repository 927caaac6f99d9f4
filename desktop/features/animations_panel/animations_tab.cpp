/*
 * Shows the slide's effects as a list with a toolbar above and the property editor and timeline
 * below. Control runs in a circle: rows and buttons call the shared AnimationsController, its
 * notifiers and the editor's call rebuild(), and rebuild() reads everything again and updates the
 * widgets. The list is built anew only when the row data differs; selection and hover merely
 * repaint it. The sources listened to can outlive the tab, so the destructor must take its
 * listeners off them.
 */
#include "desktop/features/animations_panel/animations_tab.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/animations_panel/animation_timeline_view.h"
#include "desktop/features/animations_panel/animations_controller.h"
#include "desktop/features/animations_panel/effect_gallery.h"
#include "desktop/features/animations_panel/effect_properties_view.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "formats/timing/pptx_timing.h"
#include "model/animation/animation_catalog.h"
#include "model/document/presentation.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/lists/ux_reorderable_list.h"
#include "ux_kit/notices/ux_notice_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

namespace pellavo::desktop {

using model::Effect;

namespace {

// Counted in QString's UTF-16 units, without the ellipsis that excerptOf() adds.
constexpr int kExcerpt = 40;
// Given to the list as its item extent and used to centre the row icon, so the two stay in step.
constexpr int kRowHeight = 40;

QString collapsed(const QString& text)
{
    // Trims the ends and turns each run of white space, line breaks included, into one space, so
    // that text of several lines fits a single-line label.
    return text.simplified();
}

QString kindLabel(const core::PellavoCoreLocalizations& texts, const AppLocalizations& app, model::ObjectType type)
{
    using model::ObjectType;
    // There is no default case, so a compiler that warns about unhandled enumerators can point at
    // a new object type. The return after the switch serves values outside the enum.
    switch (type) {
    case ObjectType::shape: return texts.objectTypeShape();
    case ObjectType::image: return app.pictureLabel();
    case ObjectType::group: return texts.objectTypeGroup();
    case ObjectType::connector: return texts.objectTypeConnector();
    case ObjectType::table: return texts.objectTypeTable();
    case ObjectType::chart: return texts.objectTypeChart();
    case ObjectType::media: return texts.objectTypeMedia();
    case ObjectType::diagram: return texts.objectTypeDiagram();
    case ObjectType::preserved: return texts.objectTypePreserved();
    }
    return texts.objectTypeShape();
}

} // namespace

QString excerptOf(const QString& text)
{
    const QString plain = collapsed(text);
    // 40 characters stay whole; 41 become the first 40 and an ellipsis.
    return plain.size() > kExcerpt ? plain.left(kExcerpt) + QStringLiteral("…") : plain;
}

QString effectTargetDescription(const QWidget* context, const model::Presentation& presentation,
                                const model::EffectTarget& target)
{
    const auto object = presentation.find<model::SlideObject>(target.objectId);
    // An effect may name an object the presentation does not hold; the raw id then still tells the
    // rows apart.
    if (!object)
        return target.objectId;
    const auto app = appTextsOf(context);
    const auto core = coreTextsOf(context);
    const auto text = object->text();
    // The label is the first of these that is not empty: the object's name, an excerpt of its
    // text, the name of its kind.
    QString part = object->base().name.trimmed();
    if (part.isEmpty() && text)
        part = excerptOf(text->plainText());
    if (part.isEmpty())
        part = kindLabel(*core, *app, object->type());
    if (!target.firstParagraphKey || !text)
        return part;
    const auto& paragraphs = text->paragraphs();
    // Targets name paragraphs by key, not by place, so the place is looked up in the present
    // order; -1 means the key is gone.
    const auto positionOf = [&paragraphs](int key) -> int {
        for (size_t i = 0; i < paragraphs.size(); ++i)
            if (paragraphs[i]->props->key == key)
                return int(i);
        return -1;
    };
    const int first = positionOf(*target.firstParagraphKey);
    // Without a last key the first one stands in, which makes last equal first and leads to the
    // single-paragraph label.
    const int last = positionOf(target.lastParagraphKey.value_or(*target.firstParagraphKey));
    // If the first paragraph is gone, the label falls back to the whole object.
    if (first < 0)
        return part;
    // Places count from 0 and labels from 1, so paragraphs at 1 and 3 read as 2 to 4. A last
    // paragraph that is gone falls through to the label of the first alone.
    if (last >= 0 && last != first)
        return app->animTargetParagraphs(part, first + 1, last + 1);
    const QString excerpt = excerptOf(paragraphs[size_t(first)]->text());
    // A blank paragraph has no excerpt, so the object's label takes its place.
    return app->animTargetParagraph(excerpt.isEmpty() ? part : excerpt, first + 1);
}

// One effect of the list: click number, indent by trigger, name and target. The
// list around it owns focus, keys and drags; a press selects and goes on to it.
class AnimationsTab::Row final : public QWidget {
public:
    Row(AnimationsTab& tab, const RowData& data) : m_tab(tab), m_data(data)
    {
        setObjectName(QStringLiteral("efeito-") + data.effect.id);
        setAccessibleName(data.label);
        setAttribute(Qt::WA_Hover);
        auto* icon = new ox::OxIcon(effectClassIcon(data.effect.effectiveClass()), 16, std::nullopt, this);
        // The icon would otherwise take presses meant for the row, and clicking on it would not
        // select the effect.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The first 28 pixels hold the click number and a gap. In a 40 pixel row the icon sits at
        // y = 12, and its x is 28, 36 or 44 depending on the trigger.
        icon->setGeometry(28 + indent(), (kRowHeight - 16) / 2, 16, 16);
    }
    [[nodiscard]] const Effect& effect() const { return m_data.effect; }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_tab.tapRow(m_data.effect.id, event->modifiers());
        // An ignored mouse event travels on to the parent widget, which is how the list gets the
        // press it needs for focus and for starting a drag.
        event->ignore();
    }
    void enterEvent(QEnterEvent*) override { m_tab.controller().hover(m_data.effect.id); }
    void leaveEvent(QEvent*) override
    {
        // Clears the hover only while it is still this row's, so a late leave event cannot wipe
        // out a hover that another row or the timeline has set since.
        if (m_tab.controller().hovered.value() == m_data.effect.id)
            m_tab.controller().hover(std::nullopt);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor tint = palette().color(QPalette::Highlight);
        const bool selected = m_tab.m_controller->selection.value().contains(m_data.effect.id);
        if (selected || m_tab.m_highlighted.contains(m_data.effect.id)) {
            // Selection wins over highlight: a row that is both gets the stronger tint, not the
            // two on top of each other.
            tint.setAlphaF(selected ? 0.18f : 0.08f);
            painter.fillRect(rect(), tint);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, 0, 20, height()), Qt::AlignRight | Qt::AlignVCenter, m_data.click);
        // Text starts after the number column, the indent, the 16 pixel icon and a gap of 6: at 50
        // for a click effect, 58 for one with the previous and 66 for one after it.
        const int x = 28 + indent() + 16 + 6;
        const QFontMetrics metrics = fontMetrics();
        painter.drawText(QRect(x, 3, width() - x - 4, height() / 2 - 3), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_data.name, Qt::ElideRight, width() - x - 4));
        // Muted, not the hint colour: the dark palette's hint is lost on a selected row's tint.
        painter.setPen(ox::OxThemePalette::of(this).textMuted.toQColor());
        painter.drawText(QRect(x, height() / 2, width() - x - 4, height() / 2 - 3), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_data.target, Qt::ElideRight, width() - x - 4));
    }

private:
    // Effects that start with or after the previous one stand nested under it.
    [[nodiscard]] int indent() const
    {
        return m_data.effect.trigger == model::EffectTrigger::withPrevious    ? 8
               : m_data.effect.trigger == model::EffectTrigger::afterPrevious ? 16
                                                                             : 0;
    }

    AnimationsTab& m_tab;
    RowData m_data;
};

AnimationsTab::AnimationsTab(ObjectActions& actions, QWidget* parent)
    : QWidget(parent), m_actions(actions), m_controller(AnimationsController::forEditor(actions.controller()))
{
    setObjectName(QStringLiteral("animacao-painel"));
    m_controller->onRejected = [&actions](const std::exception& error) { actions.rejected(error); };
    const auto app = appTextsOf(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    m_toolbar = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_toolbar);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_add = new ux::UxButton({}, m_toolbar);
    m_add->setObjectName(QStringLiteral("animacao-efeito"));
    // Made with an empty text because rebuild() fetches it through UxTooltip::of() and uses the
    // result at once; it must exist before the first rebuild. The same holds for the preview
    // button.
    new ux::UxTooltip(m_add, QString());
    buttons->addWidget(m_add);
    m_preview = new ux::UxButton({}, m_toolbar);
    m_preview->setObjectName(QStringLiteral("animacao-previa"));
    new ux::UxTooltip(m_preview, QString());
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    column->addWidget(m_toolbar);
    m_column = column;
    m_list = new ux::UxReorderableList({}, this);
    m_list->setObjectName(QStringLiteral("animacao-lista"));
    m_list->setFrameShape(QFrame::NoFrame);
    // List and properties share the spare height 3 to 4, while the timeline has no stretch factor.
    column->addWidget(m_list, 3);
    m_properties = new EffectPropertiesView(m_controller, this);
    column->addWidget(m_properties, 4);
    m_timeline = new AnimationTimelineView(m_controller, this);
    column->addWidget(m_timeline);

    engine::EditorController& editor = m_controller->editor();
    const auto listen = [this](engine::ChangeListeners& source) {
        // The source is kept beside the id because an id can only be removed from the notifier
        // that gave it out.
        m_listeners.emplace_back(&source, source.addListener([this] { rebuild(); }));
    };
    listen(editor.revision());
    listen(editor.selection());
    listen(editor.slideId());
    listen(editor.overlay());
    listen(m_controller->selection);
    listen(m_controller->hovered);
    listen(m_controller->preview);
    // Comes last, since it touches every widget made above.
    rebuild();
}

AnimationsTab::~AnimationsTab()
{
    // The callbacks capture this, and the controller is shared through the editor, so a listener
    // left behind would call into a destroyed tab.
    for (auto& [source, id] : m_listeners)
        source->removeListener(id);
    // Done after the listeners are gone, so clearing the hover and its overlay mark no longer
    // calls rebuild() on a tab being torn down.
    if (m_controller->hovered.value())
        m_controller->hover(std::nullopt);
}

QWidget* AnimationsTab::rowOf(const QString& effectId) const
{
    for (size_t i = 0; i < m_rowData.size(); ++i)
        if (m_rowData[i].effect.id == effectId)
            if (auto* row = m_list->row(int(i)))
                return row->content;
    return nullptr;
}

void AnimationsTab::showEmptyState(std::optional<bool> noSlide)
{
    // noSlide has three states: true for no slide, false for a slide without effects, and none
    // when there are effects to list. rebuild() runs at each hover change, so an unchanged state
    // keeps its widget.
    if (noSlide == m_emptyForNoSlide && (m_empty != nullptr) == noSlide.has_value())
        return;
    m_emptyForNoSlide = noSlide;
    delete m_empty;
    m_empty = nullptr;
    if (!noSlide)
        return;
    const auto app = appTextsOf(this);
    m_empty = new ux::UxEmptyState({*noSlide ? app->animNoSlideTitle() : app->animEmptyTitle(),
                                    *noSlide ? app->animNoSlideHint() : app->animEmptyHint(),
                                    ox::OxIcons::animation},
                                   {}, this);
    m_empty->setObjectName(QStringLiteral("animacao-vazio"));
    // Under the toolbar, filling the rest.
    m_column->insertWidget(1, m_empty, 1);
}

void AnimationsTab::rebuild()
{
    const auto app = appTextsOf(this);
    const auto core = coreTextsOf(this);
    const bool hasSlide = m_controller->slideId().has_value();
    // Without a slide, effects() is empty and pruning would discard the whole selection. With one,
    // pruning comes first so that the rest of this pass reads a selection without stale ids.
    if (hasSlide)
        m_controller->pruneSelection();
    const auto effects = m_controller->effects();
    m_toolbar->setVisible(hasSlide);
    m_list->setVisible(hasSlide && !effects.empty());
    m_timeline->setVisible(hasSlide && !effects.empty());
    showEmptyState(!hasSlide ? std::optional<bool>(true) : effects.empty() ? std::optional<bool>(false) : std::nullopt);

    const bool canAdd = !m_controller->targetObjectIds().isEmpty();
    ux::UxButton::Props add{app->animAddEffect(), {}, ux::UxButtonKind::primary, false, ox::OxIcons::plus};
    // onPressed stays empty while no selected object on the slide can take an effect, and the
    // tooltip then asks for an object instead.
    if (canAdd)
        add.onPressed = [this] { addEffect(); };
    m_add->setButtonProps(std::move(add));
    ux::UxTooltip::of(m_add)->setMessage(canAdd ? app->animAddEffectTooltip() : app->animSelectObjectTooltip(),
                                         std::nullopt);
    const bool playing = m_controller->preview.value() && m_controller->preview.value()->playing;
    ux::UxButton::Props preview{playing ? app->animStop() : app->animPlay(), {}, ux::UxButtonKind::secondary, false,
                                playing ? ox::OxIcons::stop : ox::OxIcons::play};
    if (!effects.empty())
        preview.onPressed = [this] { m_controller->togglePreview(); };
    m_preview->setButtonProps(std::move(preview));
    ux::UxTooltip::of(m_preview)->setMessage(playing ? app->animStopTooltip() : app->animPlayTooltip(), std::nullopt);

    // The slots are read by the same index as the effects. Group 0 holds what starts as the slide
    // opens; groups from 1 are click steps.
    const auto placed = formats::effectSlots(effects, m_controller->catalog());
    const auto& marked = m_controller->editor().overlay().marked();
    const QStringList onMarked = m_controller->effectIdsOn(marked);
    const QStringList& selection = m_controller->selection.value();
    const auto& presentation = m_controller->presentation();
    std::vector<RowData> rows;
    m_highlighted.clear();
    for (size_t i = 0; i < effects.size(); ++i) {
        const Effect& effect = effects[i];
        const int group = placed[i].group;
        RowData row{effect};
        // Only the effect that waits for the click shows the number; those running with or after
        // it leave the column blank.
        row.click = effect.trigger == model::EffectTrigger::onClick && group > 0 ? QString::number(group) : QString();
        row.name = effect.effectClass == model::EffectClass::file
                       ? core->effectFromFile()
                       : effectDisplayName(this, effect.effectClass, effect.preset);
        row.target = effectTargetDescription(this, presentation, effect.target);
        const QString timing = group == 0 ? app->whenSlideOpens()
                                          : app->clickStep(group) + QStringLiteral(", ")
                                                + core::effectTriggerLabel(*core, effect.trigger);
        row.label = app->animListItem(int(i) + 1, int(effects.size()), row.name, row.target, timing);
        // Highlighting works both ways: from the hovered effect, and from the object marked on the
        // canvas to the effects that target it.
        if (m_controller->hovered.value() == effect.id || onMarked.contains(effect.id))
            m_highlighted.insert(effect.id);
        rows.push_back(std::move(row));
    }
    // Selection and hover only repaint: the row under the pointer stays while it is pressed.
    if (rows == m_rowData && m_listBuilt) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (auto* row = m_list->row(int(i)); row && row->content)
                row->content->update();
    } else {
        // Stored before setProps(), because the callbacks below look rows up in m_rowData by index
        // while the list builds itself.
        m_rowData = std::move(rows);
        // Without this flag, a first pass with no effects would find two empty lists equal and
        // leave the list without its callbacks.
        m_listBuilt = true;
        ux::UxReorderableList::Props list;
        list.itemCount = int(m_rowData.size());
        list.itemExtent = kRowHeight;
        list.itemBuilder = [this](QWidget&, int index, ux::UxReorderableItemState) -> QWidget* {
            return new Row(*this, m_rowData.at(size_t(index)));
        };
        list.itemLabel = [this](int index) { return m_rowData.at(size_t(index)).label; };
        list.onReorder = [this](int from, int to) { moveRow(from, to); };
        list.onActivate = [this](int index) { m_controller->select({m_rowData.at(size_t(index)).effect.id}); };
        list.onDelete = [this](int index) { deleteRow(m_rowData.at(size_t(index)).effect.id); };
        list.semanticLabel = app->animListLabel();
        m_list->setProps(std::move(list));
    }
    m_properties->setVisible(!selection.isEmpty() && !effects.empty());
    // isVisibleTo() asks whether the view would show if the tab did, so the properties are kept up
    // to date even while the tab itself is hidden.
    if (m_properties->isVisibleTo(this))
        m_properties->rebuild();
}

void AnimationsTab::tapRow(const QString& effectId, Qt::KeyboardModifiers modifiers)
{
    QStringList ids;
    for (const Effect& e : m_controller->effects())
        ids << e.id;
    // A range runs from the anchor, the row last pressed without extending a range, and leaves the
    // anchor in place so that the next Shift press measures from the same row.
    if ((modifiers & Qt::ShiftModifier) && m_anchor) {
        const qsizetype a = ids.indexOf(*m_anchor);
        const qsizetype b = ids.indexOf(effectId);
        // An anchor that has been removed or lies on another slide gives -1, and the press is then
        // treated as if Shift were not held.
        if (a >= 0 && b >= 0) {
            // Works in both directions: anchor at 4 and press at 1 give mid(1, 4), the rows 1 to
            // 4.
            m_controller->select(ids.mid(std::min(a, b), std::abs(b - a) + 1));
            return;
        }
    }
    // Qt reports the Command key on macOS as Control and the Control key as Meta, so both are
    // accepted.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        QStringList selection = m_controller->selection.value();
        if (selection.contains(effectId))
            selection.removeAll(effectId);
        else
            selection << effectId;
        m_anchor = effectId;
        m_controller->select(selection);
        return;
    }
    m_anchor = effectId;
    m_controller->select({effectId});
}

void AnimationsTab::deleteRow(const QString& effectId)
{
    // Deleting a row that belongs to the selection deletes the whole selection; any other row goes
    // alone and the selection stays.
    if (m_controller->selection.value().contains(effectId))
        m_controller->removeEffects();
    else
        m_controller->removeEffects(QSet<QString>{effectId});
}

void AnimationsTab::moveRow(int from, int to)
{
    const auto effects = m_controller->effects();
    if (from < 0 || size_t(from) >= effects.size() || from == to)
        return;
    const QString id = effects[size_t(from)].id;
    // to is the row's place after the move, whereas reorder() counts places before it. Moving B in
    // A, B, C, D from 1 to 2 therefore passes 3, the place before D, and gives A, C, B, D; upward
    // moves need no shift.
    m_controller->reorder({id}, to < from ? to : to + 1);
    m_controller->select({id});
}

void AnimationsTab::addEffect()
{
    const QStringList targets = m_controller->targetObjectIds();
    // The choice by paragraph is offered only for a single object with at least two paragraphs
    // that are not blank.
    const bool offer = targets.size() == 1 && m_controller->textParagraphCount(targets.front()) > 1;
    // The gallery answers later, so the callback holds its own share of the controller and a
    // guarded pointer that turns null if the tab is destroyed meanwhile.
    const auto controller = m_controller;
    const QPointer<AnimationsTab> alive(this);
    (void)showEffectGallery(m_add, m_controller->catalog(), appTextsOf(this)->animAddEffect(), nullptr,
                            model::EffectClass::entrance, offer)
        .then(m_add, [controller, alive](const std::optional<EffectGalleryChoice>& choice) {
            // An empty choice means nothing was picked. The targets are read again inside
            // addEffects(), so the effects go to the objects selected when the answer arrives.
            if (choice && alive)
                controller->addEffects(*choice->recipe, choice->byParagraph);
        });
}

} // namespace pellavo::desktop
