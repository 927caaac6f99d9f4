#include "desktop/shared/keep_focus_after_menu.h"

#include "ox_kit/base/overlay_host.h"
#include "ux_kit/menu/ux_context_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QStringList>
#include <QTimer>

namespace pellavo::desktop {

namespace {

const char* const kAreaProperty = "pellavoKeepFocusArea";

template <class T>
T* ancestorOf(const QWidget* w)
{
    for (QWidget* p = const_cast<QWidget*>(w); p; p = p->parentWidget()) {
        if (auto* t = qobject_cast<T*>(p))
            return t;
    }
    return nullptr;
}

bool isMenu(const QWidget* w)
{
    return w && (ancestorOf<ux::UxMenuPanel>(w) || ancestorOf<ux::UxMenuEntryView>(w));
}

// The nearest area above `w` that keeps its focus.
const QWidget* nearestArea(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->property(kAreaProperty).toBool())
            return p;
    }
    return nullptr;
}

} // namespace

KeepFocusAfterMenu::KeepFocusAfterMenu(QWidget* area) : QObject(area), m_area(area)
{
    area->setProperty(kAreaProperty, true);
    connect(qApp, &QApplication::focusChanged, this, &KeepFocusAfterMenu::focusChanged);
    qApp->installEventFilter(this);
}

KeepFocusAfterMenu::~KeepFocusAfterMenu()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeepFocusAfterMenu::inArea(const QWidget* w) const
{
    return w && m_area && (w == m_area || m_area->isAncestorOf(w));
}

void KeepFocusAfterMenu::focusChanged(QWidget* old, QWidget* now)
{
    // A menu opened from the area counts as inside it while the area is followed.
    if (inArea(now) || (m_following && isMenu(now))) {
        m_following = true;
        record(now);
    } else if (m_following) {
        left(old, now);
    }
}

void KeepFocusAfterMenu::record(QWidget* now)
{
    if (!now)
        return;
    const bool menu = isMenu(now);
    if (!menu && nearestArea(now) == m_area)
        m_remembered = now;
    m_lastWasMenu = menu;
}

void KeepFocusAfterMenu::left(QWidget* old, QWidget* now)
{
    m_following = false;
    const bool fromMenu = m_lastWasMenu || isMenu(old);
    m_lastWasMenu = false;
    if (!m_remembered || !m_area)
        return;
    auto* areaRoute = ancestorOf<ox::OverlayRoute>(m_area);
    if (auto* host = ox::OverlayHost::of(m_area)) {
        ox::OverlayRoute* current = host->current();
        // A dialog or another page above the area keeps the focus.
        if (current && current != areaRoute && current->props().kind == ox::OverlayRoute::Kind::modal)
            return;
    }
    if (now) {
        // Moved by the user to another widget of the page, or into a popover.
        if (!fromMenu || ancestorOf<ox::OverlayRoute>(now) != areaRoute)
            return;
    }
    QPointer<QWidget> back = m_remembered;
    // After the menu's own focus handling of this turn.
    QTimer::singleShot(0, this, [this, back] {
        if (back && back->isVisible() && !inArea(QApplication::focusWidget()))
            back->setFocus(Qt::OtherFocusReason);
    });
}

bool KeepFocusAfterMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_following)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* focused = QApplication::focusWidget();
    if (!focused || focused != watched)
        return false;
    auto* row = ancestorOf<ux::UxMenuEntryView>(focused);
    if (!row || !row->canChoose() || !row->onChoose)
        return false;
    row->onChoose(row);
    return true;
}

QString localeText(const QWidget* view)
{
    const QLocale locale = view ? view->locale() : QLocale();
    // Qt's locales always name a country; the script only when it is told apart.
    QString text = QLocale::languageToCode(locale.language());
    const QStringList tags = locale.bcp47Name().split(QLatin1Char('-'));
    if (tags.size() > 1 && tags[1].size() == 4)
        text += QLatin1Char('_') + tags[1];
    if (locale.territory() != QLocale::AnyTerritory)
        text += QLatin1Char('_') + QLocale::territoryToCode(locale.territory());
    return text;
}

} // namespace pellavo::desktop
