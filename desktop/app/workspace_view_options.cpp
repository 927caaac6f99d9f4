/*
 * Holds the view settings of the document area and announces their changes through one signal,
 * `changed`. Notes visibility and height live here and are written to the prefs when they change,
 * while focus mode stays in memory only. The slide panel's state belongs to the window layout:
 * reads and writes pass through to it, and its own signal is forwarded. With prefs given, the
 * stored notes settings are waited for, so the defaults answer until `loaded()` is true.
 */
#include "desktop/app/workspace_view_options.h"

#include "model/base/future.h"
#include "ux_kit/window/ux_window_layout.h"

#include <cmath>

namespace pellavo::desktop {

namespace {
const QString kNotesVisible = QStringLiteral("notes_visible");
const QString kNotesHeight = QStringLiteral("notes_height");
} // namespace

WorkspaceViewOptions::WorkspaceViewOptions(ux::UxWindowLayoutController* layout, ux::UxWindowPrefs* prefs,
                                           QObject* parent)
    : QObject(parent)
    , m_layout(layout)
    , m_prefs(prefs)
{
    // The slide panel setters emit nothing themselves; this connection is how their effect reaches
    // the listeners of `changed`.
    if (m_layout)
        connect(m_layout, &ux::UxWindowLayoutController::changed, this, &WorkspaceViewOptions::changed);
    load();
}

bool WorkspaceViewOptions::slidePanelVisible() const
{
    return m_layout ? m_layout->layout().sidebarVisible : ux::UxWindowPrefs::defaults().sidebarVisible;
}

double WorkspaceViewOptions::slidePanelWidth() const
{
    return m_layout ? m_layout->layout().sidebarWidth : ux::UxWindowPrefs::defaults().sidebarWidth;
}

void WorkspaceViewOptions::load()
{
    // With nothing to read, the defaults count as loaded. No signal is needed, since this runs
    // inside the constructor, before anyone could connect.
    if (!m_prefs) {
        m_loaded = true;
        return;
    }
    auto visible = m_prefs->readString(kNotesVisible);
    auto height = m_prefs->readString(kNotesHeight);
    // Both reads are already under way, so nesting the waits costs no time and lets both values
    // arrive under a single `changed`.
    visible.whenDone(this, [this, height](const model::Future<std::optional<QString>>& v) {
        height.whenDone(this, [this, v](const model::Future<std::optional<QString>>& h) {
            // The prefs report a failed read and answer nothing for it.
            if (auto text = v.value().value_or(std::nullopt))
                m_notesVisible = *text != QLatin1String("false");
            if (auto text = h.value().value_or(std::nullopt)) {
                bool ok = false;
                const double parsed = text->trimmed().toDouble(&ok);
                if (ok && std::isfinite(parsed))
                    m_notesHeight = parsed;
            }
            m_loaded = true;
            emit changed();
        });
    });
}

void WorkspaceViewOptions::setNotesHeight(double height)
{
    if (height == m_notesHeight)
        return;
    m_notesHeight = height;
    // Memory keeps the exact height and the prefs a whole number: 120.6 is stored as "121".
    if (m_prefs)
        (void)m_prefs->writeString(kNotesHeight, QString::number(std::llround(height)));
    emit changed();
}

void WorkspaceViewOptions::toggleNotes()
{
    m_notesVisible = !m_notesVisible;
    if (m_prefs)
        (void)m_prefs->writeString(kNotesVisible, m_notesVisible ? QStringLiteral("true") : QStringLiteral("false"));
    emit changed();
}

void WorkspaceViewOptions::toggleFocusMode()
{
    m_focusMode = !m_focusMode;
    emit changed();
}

void WorkspaceViewOptions::setSlidePanelVisible(bool visible)
{
    if (m_layout)
        m_layout->setSidebarVisible(visible);
}

void WorkspaceViewOptions::setSlidePanelWidth(double width)
{
    if (m_layout)
        m_layout->setSidebarWidth(width);
}

void WorkspaceViewOptions::toggleSlidePanel()
{
    setSlidePanelVisible(!slidePanelVisible());
}

} // namespace pellavo::desktop
