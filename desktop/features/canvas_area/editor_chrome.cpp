/*
 * Stacks the toolbar over a body that holds the scaffold and an optional properties pane. The body
 * has no layout: placeBody() sets the geometry by hand, because the pane either takes width from
 * the scaffold or floats over it. It runs again whenever the body is resized or the
 * rightPanelVisible value changes, the latter through paneVisibility(), which also creates and
 * deletes the pane.
 */
#include "desktop/features/canvas_area/editor_chrome.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/text_scale.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace pellavo::desktop {

namespace {

constexpr int kFloatMs = 200;

// The toolbar's strip: the surface colour with a thin line under it.
class ToolbarBar : public QWidget {
public:
    explicit ToolbarBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("toolbar-bar")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto palette = ox::OxThemePalette::of(this);
        painter.fillRect(rect(), palette.surface.toQColor());
        painter.fillRect(QRect(0, height() - 1, width(), 1), palette.divider.toQColor());
    }
};

// The pane's box: the pane's own colour and a thin line on its start side.
class PaneBox : public QWidget {
public:
    explicit PaneBox(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("properties-pane")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto palette = ox::OxThemePalette::of(this);
        painter.fillRect(rect(), palette.surface.toQColor());
        painter.fillRect(QRect(0, 0, 1, height()), palette.divider.toQColor());
    }
};

} // namespace

// Text scale widens the pane only between 1.0 and 1.3: a factor of 2 gives 1.3 times kPaneWidth,
// and 0.8 gives the plain width.
double EditorChrome::paneWidth(double textScale)
{
    return kPaneWidth * std::clamp(textScale, 1.0, 1.3);
}

EditorChrome::EditorChrome(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("editor-chrome"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new ToolbarBar(this);
    auto* barLayout = new QVBoxLayout(bar);
    // The bottom pixel stays free for the divider that ToolbarBar paints; the toolbar would cover
    // it otherwise.
    barLayout->setContentsMargins(0, 0, 0, 1);
    m_toolbar = new ContextToolbar(
        {.actions = m_props.actions, .leading = m_props.leading, .trailing = m_props.trailing, .idle = m_props.idle}, bar);
    barLayout->addWidget(m_toolbar);
    column->addWidget(bar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("editor-body"));
    m_body->installEventFilter(this);
    column->addWidget(m_body, 1);
    if (m_props.scaffold)
        m_props.scaffold->setParent(m_body);
    m_visibleListener = m_props.actions->services().rightPanelVisible.addListener([this] { paneVisibility(); });
    paneVisibility();
}

EditorChrome::~EditorChrome()
{
    // The listener captures this, so it must go before the chrome does.
    m_props.actions->services().rightPanelVisible.removeListener(m_visibleListener);
}

// Hiding deletes the pane and showing builds a new one, so state held only in its widgets does not
// survive. m_pane becomes null by itself on deletion, which placeBody() relies on.
void EditorChrome::paneVisibility()
{
    const bool visible = m_props.actions->services().rightPanelVisible.value() && m_props.pane;
    if (visible && !m_pane) {
        m_pane = new PaneBox(m_body);
        auto* layout = new QVBoxLayout(m_pane);
        layout->setContentsMargins(1, 0, 0, 0);
        layout->addWidget(m_props.pane(m_pane));
        m_pane->show();
    } else if (!visible && m_pane) {
        delete m_pane.data();
    }
    placeBody();
}

void EditorChrome::placeBody()
{
    const QRect area = m_body->rect();
    QWidget* scaffold = m_props.scaffold;
    if (!m_pane) {
        // Reset so that the next pane to open in a narrow body counts as a change to floating and
        // slides in again.
        m_floating = false;
        if (scaffold)
            scaffold->setGeometry(area);
        return;
    }
    const int width = int(std::lround(paneWidth(TextScale::factor())));
    const bool floating = !paneBeside(area.width());
    // right() is the last pixel inside the rectangle, hence the + 1: a body 1000 wide with a pane
    // of 300 puts the pane's left edge at 700.
    const QRect pane(area.right() + 1 - width, area.top(), width, area.height());
    if (scaffold)
        scaffold->setGeometry(floating ? area : area.adjusted(0, 0, -width, 0));
    // Shadow and slide are set up only when the mode changes, so resizing a body that stays narrow
    // does not restart them.
    if (floating != m_floating) {
        m_floating = floating;
        if (floating) {
            auto* shadow = new QGraphicsDropShadowEffect(m_pane);
            shadow->setBlurRadius(12); // elevation 6
            shadow->setOffset(-2, 0);
            shadow->setColor(QColor(0, 0, 0, 60));
            m_pane->setGraphicsEffect(shadow);
            delete m_slide;
            m_slide = new QPropertyAnimation(m_pane, "geometry", this);
            m_slide->setDuration(kFloatMs);
            m_slide->setStartValue(pane.translated(width, 0));
            m_slide->setEndValue(pane);
            m_slide->start();
            m_pane->raise();
            // From here the animation drives the geometry; falling through would add nothing but a
            // second placement.
            return;
        }
        m_pane->setGraphicsEffect(nullptr);
        // A pane that was still sliding in stands at once beside the scaffold.
        if (m_slide)
            m_slide->stop();
    }
    // During a slide only the target moves, so a resize does not make the pane jump and it still
    // ends at the right place.
    if (m_slide && m_slide->state() == QAbstractAnimation::Running)
        m_slide->setEndValue(pane);
    else
        m_pane->setGeometry(pane);
    m_pane->raise();
}

bool EditorChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        placeBody();
    return QWidget::eventFilter(watched, event);
}

} // namespace pellavo::desktop
