/*
 * Shows the speaker notes of the current slide and lets the user change their height. NotesArea
 * stacks the divider strip over a padded panel and, through showSlide, keeps at most one text
 * editor in that panel, replacing it when the slide changes. The pointer, the arrow keys and the
 * accessibility interface all change the height through the strip's NotesDivider, whose callback
 * reports it to the owner; once built, the area takes a new height only from setHeight. The
 * listener on an editor's session must come off before that editor is deleted.
 */
#include "desktop/features/notes/notes_area.h"

#include "core/app/slide_editor_host.h"
#include "core/app/workspace_tab_parts.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/language_follower.h"
#include "desktop/shared/theme_follower.h"
#include "engine/text_edit/text_body_editor.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

namespace {

// The padded panel around the notes editor. A press in the padding is the editor's,
// at the nearest point of its text, and so is the drag that follows it: a click
// anywhere under the divider puts the caret in the notes.
class NotesPanel final : public QWidget {
public:
    // The editor is asked for on each event and not kept, because showSlide deletes it and builds
    // another while this panel stays.
    explicit NotesPanel(std::function<QWidget*()> editor, QWidget* parent)
        : QWidget(parent)
        , m_editor(std::move(editor))
    {
    }

protected:
    // A press that no editor can take goes to QWidget and leaves m_pressed false, so the moves and
    // the release after it are not forwarded either.
    void mousePressEvent(QMouseEvent* event) override
    {
        m_pressed = forward(*event);
        if (!m_pressed)
            QWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_pressed)
            (void)forward(*event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (m_pressed)
            (void)forward(*event);
        m_pressed = false;
    }

private:
    bool forward(const QMouseEvent& event) const
    {
        QWidget* editor = m_editor();
        // A size of zero would put the upper clamp bound at -1, below the lower bound 0, which
        // std::clamp does not allow.
        if (!editor || editor->width() <= 0 || editor->height() <= 0)
            return false;
        // With a 300 by 96 editor at (16, 8) in the panel, a press at (5, 50) maps to (-11, 42)
        // and is moved to (0, 42), the left edge at the same height.
        const QPointF at = editor->mapFrom(this, event.position());
        const QPointF inside(std::clamp(at.x(), 0.0, double(editor->width() - 1)),
                             std::clamp(at.y(), 0.0, double(editor->height() - 1)));
        QMouseEvent moved(event.type(), inside, editor->mapToGlobal(inside), event.button(), event.buttons(),
                          event.modifiers(), event.pointingDevice());
        moved.setTimestamp(event.timestamp());
        QCoreApplication::sendEvent(editor, &moved);
        return true;
    }

    std::function<QWidget*()> m_editor;
    bool m_pressed = false;
};

// Presents the strip to assistive tools as a slider. Changes go through the strip's NotesDivider,
// so they are clamped and reported just like a drag.
class DividerAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DividerAccessible(NotesDividerStrip* strip) : QAccessibleWidget(strip, QAccessible::Slider) {}

    [[nodiscard]] NotesDividerStrip* strip() const { return static_cast<NotesDividerStrip*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return ux::desktopOxLocalizationsOf(strip())->resizePanel();
        // height() is the strip class's own, which hides QWidget::height() and gives the notes
        // height held by the rules, not the 8 pixels of the strip.
        if (t == QAccessible::Value)
            return QString::number(std::lround(strip()->height()));
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return qlonglong(std::lround(strip()->height())); }
    void setCurrentValue(const QVariant& value) override { strip()->rules().resize(value.toDouble()); }
    QVariant maximumValue() const override { return {}; }
    QVariant minimumValue() const override { return qlonglong(NotesDivider::minHeight); }
    QVariant minimumStepSize() const override { return qlonglong(NotesDivider::keyStep); }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            strip()->rules().stepBy(1);
        else if (name == decreaseAction())
            strip()->rules().stepBy(-1);
    }
};

} // namespace

// m_rules is declared before m_onChanged and so is built first. Its callback reads that member
// through this when it is called, and the NotesDivider constructor does not call it, so
// m_onChanged is set by the time a resize reports.
NotesDividerStrip::NotesDividerStrip(double height, double maxHeight, std::function<void(double)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), m_rules(height, maxHeight, [this](double h) {
          if (m_onChanged)
              m_onChanged(h);
      }),
      m_onChanged(std::move(onChanged))
{
    // The static initialiser registers the factory with the first strip made and keeps later
    // strips from registering it again.
    static const bool registered = [] {
        ox::registerKitAccessible(NotesDividerStrip::staticMetaObject, [](QObject* object) -> QAccessibleInterface* {
            return new DividerAccessible(static_cast<NotesDividerStrip*>(object));
        });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("notes-divider"));
    setFixedHeight(stripHeight);
    setCursor(Qt::SizeVerCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Building the rules again takes in both the height and its limit. No callback runs here, so a
// height that comes from the owner is not reported back to it.
void NotesDividerStrip::reset(double height, double maxHeight)
{
    m_rules = NotesDivider(height, maxHeight, [this](double h) {
        if (m_onChanged)
            m_onChanged(h);
    });
    update();
}

void NotesDividerStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    const bool focused = hasFocus();
    const double thickness = focused ? 2 : 1;
    const QColor color = focused ? palette.accent.toQColor() : palette.foreground.withAlpha(0.15).toQColor();
    p.fillRect(QRectF(0, (height() - thickness) / 2, width(), thickness), color);
}

void NotesDividerStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates are used since the strip can itself move as the notes change height;
    // positions relative to it would mix its own movement into the drag.
    m_lastY = event->globalPosition().y();
    m_rules.beginDrag();
}

void NotesDividerStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lastY)
        return;
    const double y = event->globalPosition().y();
    m_rules.dragBy(y - *m_lastY);
    m_lastY = y;
}

void NotesDividerStrip::mouseReleaseEvent(QMouseEvent*)
{
    m_lastY.reset();
    m_rules.endDrag();
}

void NotesDividerStrip::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        m_rules.stepBy(1);
    else if (event->key() == Qt::Key_Down)
        m_rules.stepBy(-1);
    else
        return QWidget::keyPressEvent(event);
}

void NotesDividerStrip::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void NotesDividerStrip::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

NotesArea::NotesArea(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("notes-area"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_divider = new NotesDividerStrip(m_props.height, m_props.maxHeight, m_props.onHeightChanged, this);
    column->addWidget(m_divider);
    m_panel = new NotesPanel([this]() -> QWidget* { return m_editor; }, this);
    auto* inner = new QVBoxLayout(m_panel);
    inner->setContentsMargins(16, 8, 16, 8);
    column->addWidget(m_panel, 1);
    // The height covers the strip as well: with 120 wanted and a limit of 300 the area is 120
    // high, of which the strip takes 8 and the panel's margins 16, leaving 96 for the editor.
    setFixedHeight(int(std::lround(NotesDivider::shownHeight(m_props.height, m_props.maxHeight))));
    if (m_props.currentSlide)
        m_currentListener = m_props.currentSlide->addListener([this] { showSlide(); });
    // The open editor keeps its text, caret and focus; only its words change.
    followLanguage(this, [this] {
        // Without an editor there is nothing to update; showSlide reads the texts and colours of
        // the moment when it builds one.
        if (!m_editor)
            return;
        const auto texts = appTextsOf(this);
        m_editor->setHint(texts->speakerNotesPlaceholder());
        m_editor->setAccessibleName(texts->speakerNotesLabel());
    });
    // Likewise its colours, for the text, the prompt and the selection.
    followTheme(this, [this] {
        if (!m_editor)
            return;
        const engine::TextBodyEditorStyle now = colorsNow();
        m_editor->setColors(now.color, now.selectionColor);
    });
    showSlide();
}

engine::TextBodyEditorStyle NotesArea::colorsNow() const
{
    const ox::OxThemePalette palette = ox::OxThemePalette::of(this);
    engine::TextBodyEditorStyle style;
    style.color = palette.foreground.toQColor();
    style.selectionColor = palette.accent.withAlpha(0.3).toQColor();
    return style;
}

// The body runs before QWidget deletes the children, so the editor's session is still there to
// take its listener off. The current slide is not owned and must still exist here.
NotesArea::~NotesArea()
{
    if (m_props.currentSlide)
        m_props.currentSlide->removeListener(m_currentListener);
    if (m_editor)
        m_editor->session().changes().removeListener(m_sessionListener);
}

void NotesArea::setHeight(double height, double maxHeight)
{
    m_props.height = height;
    m_props.maxHeight = maxHeight;
    m_divider->reset(height, maxHeight);
    setFixedHeight(int(std::lround(NotesDivider::shownHeight(height, maxHeight))));
}

void NotesArea::showSlide()
{
    const std::optional<QString> slide = m_props.currentSlide ? m_props.currentSlide->value() : std::nullopt;
    // Nothing is done when the same slide is reported again with its editor in place, or when
    // there is still no slide and no editor; rebuilding would lose the caret and an unfinished
    // composition.
    if (slide == m_shownSlide && (m_editor != nullptr) == slide.has_value())
        return;
    m_shownSlide = slide;
    if (m_editor) {
        m_editor->session().changes().removeListener(m_sessionListener);
        // Focus is read before the delete, since the pointer is dead afterwards, and then goes to
        // the panel so that the keyboard stays within the notes.
        const bool hadFocus = m_editor->hasFocus();
        delete m_editor;
        m_editor = nullptr;
        // The listener that would have reported the end of a composition is gone, so the flag is
        // cleared here; otherwise it could stay true with no editor composing.
        if (m_props.composing)
            m_props.composing->set(false);
        if (hadFocus)
            m_panel->setFocus();
    }
    // m_shownSlide is already set at this point. With a slide but no document or layouter, the
    // next report still gets past the check above, because the editor is missing, and tries again.
    if (!slide || !m_props.document || !m_props.layouter)
        return;
    const auto texts = appTextsOf(this);
    engine::TextBodyEditorStyle style = colorsNow();
    style.hint = texts->speakerNotesPlaceholder();
    m_editor = new engine::SlideTextBodyEditor(*m_props.document, *slide, *m_props.layouter, style, m_panel);
    m_editor->textKeys = core::SlideEditorHost::textKeysFor(ox::targetPlatformOf(this, false));
    m_editor->clipboard = m_props.clipboard;
    m_editor->setObjectName(QStringLiteral("notes-editor"));
    m_editor->setAccessibleName(texts->speakerNotesLabel());
    m_panel->layout()->addWidget(m_editor);
    if (m_props.focusNode)
        m_props.focusNode->attach(m_editor);
    engine::SlideTextBodyEditor* editor = m_editor;
    m_sessionListener = m_editor->session().changes().addListener([this, editor] {
        if (m_props.composing)
            m_props.composing->set(editor->session().composing());
    });
}

void NotesArea::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surface.toQColor());
}

} // namespace pellavo::desktop
