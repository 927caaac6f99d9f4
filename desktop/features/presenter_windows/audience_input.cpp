/*
 * Events of the watched window become small variant maps that go out through the send hook. Key
 * events and button presses are consumed here, while pointer moves are passed on even after they
 * were sent. The window's state is asked through the hooks at the moment of the event, so nothing
 * about the laser or the slide's place is stored. An empty hook drops its action but does not
 * change which events are consumed.
 */
#include "desktop/features/presenter_windows/audience_input.h"

#include "desktop/features/presenter_windows/audience_keys.h"
#include "ox_kit/base/modifier_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace pellavo::desktop {

// The window becomes the QObject parent and deletes this filter, so whatever the hooks capture
// must stay valid as long as the window can receive events.
AudienceInput::AudienceInput(QWidget* window, Hooks hooks) : QObject(window), m_window(window), m_hooks(std::move(hooks))
{
    m_window->setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the laser has to follow
    // a free pointer.
    m_window->setMouseTracking(true);
    m_window->installEventFilter(this);
}

AudienceInput::~AudienceInput() = default;

bool AudienceInput::eventFilter(QObject* watched, QEvent* event)
{
    const auto send = [this](QVariantMap message) {
        if (m_hooks.send)
            m_hooks.send(message);
    };
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool release = event->type() == QEvent::KeyRelease;
        // Press and release are both swallowed, so the presenter hears nothing of F11; ignoring
        // repeats keeps a held key from toggling again and again.
        if (key->key() == Qt::Key_F11) {
            if (!release && !key->isAutoRepeat() && m_hooks.fullScreen)
                m_hooks.fullScreen();
            return true;
        }
        if (release && key->isAutoRepeat())
            return true; // a held key reads as presses with the repeat phase
        const Qt::KeyboardModifiers held = key->modifiers();
        const ox::OxModifierKeys keys = ox::OxModifierKeys::of(held);
        // A key held through two repeats goes out as down, repeat, repeat, up. "primary" is
        // resolved on this side, since which modifier it means depends on the window's platform.
        QVariantMap message{
            {QStringLiteral("t"), QStringLiteral("tecla")},
            {QStringLiteral("logica"), audienceLogicalKey(key->key(), held.testFlag(Qt::KeypadModifier))},
            {QStringLiteral("fisica"), hidUsageOfXKeycode(key->nativeScanCode())},
            {QStringLiteral("fase"), release ? QStringLiteral("up")
                                     : key->isAutoRepeat() ? QStringLiteral("repeat")
                                                           : QStringLiteral("down")},
            {QStringLiteral("primary"), keys.primary(ox::targetPlatformOf(m_window, false))},
            {QStringLiteral("shift"), keys.shift},
            {QStringLiteral("alt"), keys.alt}};
        if (!release && !key->text().isEmpty())
            message.insert(QStringLiteral("char"), key->text());
        send(message);
        return true;
    }
    case QEvent::MouseButtonPress:
        // Other buttons send nothing, yet their presses are consumed too.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            send({{QStringLiteral("t"), QStringLiteral("clique")}});
        return true;
    case QEvent::MouseMove: {
        if (!m_hooks.laserOn || !m_hooks.laserOn() || !m_hooks.stageRect)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QWidget* from = qobject_cast<QWidget*>(watched);
        // A child reports positions in its own coordinates, while stageRect answers in the
        // window's, so the point is mapped before the two are compared.
        const QPointF at = from && from != m_window ? QPointF(from->mapTo(m_window, mouse->position().toPoint()))
                                                    : mouse->position();
        const QRectF rect = m_hooks.stageRect();
        // The empty check also keeps the divisions below from dividing by zero.
        if (rect.isEmpty() || !rect.contains(at))
            return false;
        // Fractions do not depend on the size of either window: with the slide at left 100 and 800
        // wide, a pointer at x 300 sends 0.25.
        send({{QStringLiteral("t"), QStringLiteral("ponteiro")},
              {QStringLiteral("x"), (at.x() - rect.left()) / rect.width()},
              {QStringLiteral("y"), (at.y() - rect.top()) / rect.height()}});
        return false;
    }
    default:
        return false;
    }
}

} // namespace pellavo::desktop
