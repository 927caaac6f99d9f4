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

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

namespace pellavo::desktop {

using model::Effect;

namespace {

constexpr int kExcerpt = 40;
constexpr int kRowHeight = 40;

QString collapsed(const QString& text)
{
    return text.simplified();
}

QString kindLabel(const core::PellavoCoreLocalizations& texts, const AppLocalizations& app, model::ObjectType type)
{
    using model::ObjectType;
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
    return plain.size() > kExcerpt ? plain.left(kExcerpt) + QStringLiteral("…") : plain;
}

QString effectTargetDescription(const QWidget* context, const model::Presentation& presentation,
                                const model::EffectTarget& target)
{
    const auto object = presentation.find<model::SlideObject>(target.objectId);
    if (!object)
        return target.objectId;
    const auto app = appTextsOf(context);
    const auto core = coreTextsOf(context);
    const auto text = object->text();
    QString part = object->base().name.trimmed();
    if (part.isEmpty() && text)
        part = excerptOf(text->plainText());
    if (part.isEmpty())
        part = kindLabel(*core, *app, object->type());
    if (!target.firstParagraphKey || !text)
        return part;
    const auto& paragraphs = text->paragraphs();
    const auto positionOf = [&paragraphs](int key) -> int {
        for (size_t i = 0; i < paragraphs.size(); ++i)
            if (paragraphs[i]->props->key == key)
                return int(i);
        return -1;
    };
    const int first = positionOf(*target.firstParagraphKey);
    const int last = positionOf(target.lastParagraphKey.value_or(*target.firstParagraphKey));
    if (first < 0)
        return part;
    if (last >= 0 && last != first)
        return app->animTargetParagraphs(part, first + 1, last + 1);
    const QString excerpt = excerptOf(paragraphs[size_t(first)]->text());
    return app->animTargetParagraph(excerpt.isEmpty() ? part : excerpt, first + 1);
}

// One effect of the list: click number, indent by trigger, name and target.
class AnimationsTab::Row final : public QWidget {
public:
    Row(AnimationsTab& tab, QWidget* parent) : QWidget(parent), m_tab(tab)
    {
        setFixedHeight(kRowHeight);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        m_icon = new ox::OxIcon(ox::OxIcons::animation, 16, std::nullopt, this);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const Effect& effect, int index, QString click, QString name, QString target, QString label)
    {
        m_effect = effect;
        m_index = index;
        m_click = std::move(click);
        m_name = std::move(name);
        m_target = std::move(target);
        setObjectName(QStringLiteral("efeito-") + effect.id);
        setAccessibleName(label);
        m_icon->setIcon(effectClassIcon(effect.effectiveClass()));
        m_icon->setGeometry(28 + indent(), (kRowHeight - 16) / 2, 16, 16);
        update();
    }
    [[nodiscard]] const Effect& effect() const { return m_effect; }
    bool selected = false;
    bool highlighted = false;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        m_pressY = event->position().y();
        m_dragged = false;
        const QPointer<Row> alive(this);
        m_tab.tapRow(m_effect.id, event->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (std::abs(event->position().y() - m_pressY) > kRowHeight / 2)
            m_dragged = true;
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_dragged)
            return;
        const int to = std::max(0, m_index + int(std::floor((event->position().y() - m_pressY) / kRowHeight + 0.5)));
        m_tab.moveRow(m_index, to);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { m_tab.controller().select({m_effect.id}); }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            m_tab.deleteRow(m_effect.id);
        } else if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
                   && (event->modifiers() & Qt::AltModifier)) {
            m_tab.moveRow(m_index, std::max(0, m_index + (event->key() == Qt::Key_Up ? -1 : 1)));
        } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_tab.controller().select({m_effect.id});
        } else {
            QWidget::keyPressEvent(event);
        }
    }
    void enterEvent(QEnterEvent*) override { m_tab.controller().hover(m_effect.id); }
    void leaveEvent(QEvent*) override
    {
        if (m_tab.controller().hovered.value() == m_effect.id)
            m_tab.controller().hover(std::nullopt);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor tint = palette().color(QPalette::Highlight);
        if (selected || highlighted) {
            tint.setAlphaF(selected ? 0.18f : 0.08f);
            painter.fillRect(rect(), tint);
        }
        if (hasFocus()) {
            painter.setPen(palette().color(QPalette::Highlight));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(0, 0, 20, height()), Qt::AlignRight | Qt::AlignVCenter, m_click);
        const int x = 28 + indent() + 16 + 6;
        const QFontMetrics metrics = fontMetrics();
        painter.drawText(QRect(x, 3, width() - x - 4, height() / 2 - 3), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_name, Qt::ElideRight, width() - x - 4));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRect(x, height() / 2, width() - x - 4, height() / 2 - 3), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_target, Qt::ElideRight, width() - x - 4));
    }

private:
    // Effects that start with or after the previous one stand nested under it.
    [[nodiscard]] int indent() const
    {
        return m_effect.trigger == model::EffectTrigger::withPrevious    ? 8
               : m_effect.trigger == model::EffectTrigger::afterPrevious ? 16
                                                                        : 0;
    }

    AnimationsTab& m_tab;
    ox::OxIcon* m_icon = nullptr;
    Effect m_effect;
    int m_index = 0;
    QString m_click;
    QString m_name;
    QString m_target;
    double m_pressY = 0;
    bool m_dragged = false;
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
    m_add = new QPushButton(app->animAddEffect(), m_toolbar);
    m_add->setObjectName(QStringLiteral("animacao-efeito"));
    connect(m_add, &QPushButton::clicked, this, [this] { addEffect(); });
    buttons->addWidget(m_add);
    m_preview = new QPushButton(m_toolbar);
    m_preview->setObjectName(QStringLiteral("animacao-previa"));
    connect(m_preview, &QPushButton::clicked, this, [this] { m_controller->togglePreview(); });
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    column->addWidget(m_toolbar);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("animacao-vazio"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty, 1);
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("animacao-lista"));
    m_list->setAccessibleName(app->animListLabel());
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    m_listLayout->addStretch(1); // rows stand at the top
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_list);
    scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll, 3);
    m_properties = new EffectPropertiesView(m_controller, this);
    column->addWidget(m_properties, 4);
    m_timeline = new AnimationTimelineView(m_controller, this);
    column->addWidget(m_timeline);

    engine::EditorController& editor = m_controller->editor();
    const auto listen = [this](engine::ChangeListeners& source) {
        m_listeners.emplace_back(&source, source.addListener([this] { rebuild(); }));
    };
    listen(editor.revision());
    listen(editor.selection());
    listen(editor.slideId());
    listen(editor.overlay());
    listen(m_controller->selection);
    listen(m_controller->hovered);
    listen(m_controller->preview);
    rebuild();
}

AnimationsTab::~AnimationsTab()
{
    for (auto& [source, id] : m_listeners)
        source->removeListener(id);
    if (m_controller->hovered.value())
        m_controller->hover(std::nullopt);
}

QWidget* AnimationsTab::rowOf(const QString& effectId) const
{
    for (Row* row : m_rows)
        if (row->effect().id == effectId)
            return row;
    return nullptr;
}

void AnimationsTab::rebuild()
{
    const auto app = appTextsOf(this);
    const auto core = coreTextsOf(this);
    const bool hasSlide = m_controller->slideId().has_value();
    if (hasSlide)
        m_controller->pruneSelection();
    const auto effects = m_controller->effects();
    m_toolbar->setVisible(hasSlide);
    m_list->parentWidget()->parentWidget()->setVisible(hasSlide && !effects.empty());
    m_timeline->setVisible(hasSlide && !effects.empty());
    m_empty->setVisible(!hasSlide || effects.empty());
    m_empty->setText(!hasSlide ? app->animNoSlideTitle() + u'\n' + app->animNoSlideHint()
                               : app->animEmptyTitle() + u'\n' + app->animEmptyHint());

    const bool canAdd = !m_controller->targetObjectIds().isEmpty();
    m_add->setEnabled(canAdd);
    m_add->setToolTip(canAdd ? app->animAddEffectTooltip() : app->animSelectObjectTooltip());
    const bool playing = m_controller->preview.value() && m_controller->preview.value()->playing;
    m_preview->setText(playing ? app->animStop() : app->animPlay());
    m_preview->setToolTip(playing ? app->animStopTooltip() : app->animPlayTooltip());
    m_preview->setEnabled(!effects.empty());

    // Rows are kept per effect: the one being pressed or typed on survives.
    std::map<QString, Row*> kept;
    for (Row* row : m_rows)
        kept[row->effect().id] = row;
    m_rows.clear();
    const auto placed = formats::effectSlots(effects, m_controller->catalog());
    const auto& marked = m_controller->editor().overlay().marked();
    const QStringList onMarked = m_controller->effectIdsOn(marked);
    const QStringList& selection = m_controller->selection.value();
    const auto& presentation = m_controller->presentation();
    for (size_t i = 0; i < effects.size(); ++i) {
        const Effect& effect = effects[i];
        Row* row = kept.contains(effect.id) ? kept[effect.id] : new Row(*this, m_list);
        kept.erase(effect.id);
        const int group = placed[i].group;
        const QString click =
            effect.trigger == model::EffectTrigger::onClick && group > 0 ? QString::number(group) : QString();
        const QString name = effect.effectClass == model::EffectClass::file
                                 ? core->effectFromFile()
                                 : effectDisplayName(this, effect.effectClass, effect.preset);
        const QString target = effectTargetDescription(this, presentation, effect.target);
        const QString timing = group == 0 ? app->whenSlideOpens()
                                          : app->clickStep(group) + QStringLiteral(", ")
                                                + core::effectTriggerLabel(*core, effect.trigger);
        row->set(effect, int(i), click, name, target,
                 app->animListItem(int(i) + 1, int(effects.size()), name, target, timing));
        row->selected = selection.contains(effect.id);
        row->highlighted = m_controller->hovered.value() == effect.id || onMarked.contains(effect.id);
        m_listLayout->insertWidget(int(i), row);
        row->show();
        m_rows.push_back(row);
    }
    for (auto& [id, row] : kept) {
        row->hide();
        row->deleteLater();
    }
    m_properties->setVisible(!selection.isEmpty() && !effects.empty());
    if (m_properties->isVisibleTo(this))
        m_properties->rebuild();
}

void AnimationsTab::tapRow(const QString& effectId, Qt::KeyboardModifiers modifiers)
{
    QStringList ids;
    for (const Effect& e : m_controller->effects())
        ids << e.id;
    if ((modifiers & Qt::ShiftModifier) && m_anchor) {
        const qsizetype a = ids.indexOf(*m_anchor);
        const qsizetype b = ids.indexOf(effectId);
        if (a >= 0 && b >= 0) {
            m_controller->select(ids.mid(std::min(a, b), std::abs(b - a) + 1));
            return;
        }
    }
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
    m_controller->reorder({id}, to < from ? to : to + 1);
    m_controller->select({id});
}

void AnimationsTab::addEffect()
{
    const QStringList targets = m_controller->targetObjectIds();
    const bool offer = targets.size() == 1 && m_controller->textParagraphCount(targets.front()) > 1;
    const auto controller = m_controller;
    const QPointer<AnimationsTab> alive(this);
    (void)showEffectGallery(m_add, m_controller->catalog(), appTextsOf(this)->animAddEffect(), nullptr,
                            model::EffectClass::entrance, offer)
        .then(m_add, [controller, alive](const std::optional<EffectGalleryChoice>& choice) {
            if (choice && alive)
                controller->addEffects(*choice->recipe, choice->byParagraph);
        });
}

} // namespace pellavo::desktop
