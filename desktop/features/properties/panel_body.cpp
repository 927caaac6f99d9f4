#include "desktop/features/properties/panel_body.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo::desktop {

QScrollArea* panelScrollArea(QWidget* parent, QWidget* holder)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fields take the focus and the area scrolls to each; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(holder);
    return scroll;
}

PanelBody::PanelBody(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The columns come and go inside one holder that stays in the scroll area: taking
    // a widget out of a scroll area makes it a window for a moment, which walks the
    // focus chain of the whole main window (every slide thumbnail) on each rebuild.
    auto* holder = new QWidget;
    m_holder = new QVBoxLayout(holder);
    m_holder->setContentsMargins(0, 0, 0, 0);
    m_holder->setSpacing(0);
    m_scroll = panelScrollArea(this, holder);
    layout->addWidget(m_scroll);
}

PanelBody::~PanelBody() = default;

void PanelBody::rebuild()
{
    if (m_gesture) {
        m_pending = true;
        return;
    }
    m_pending = false;
    ++m_rebuilds;
    if (QWidget* old = m_column) {
        old->hide();
        m_holder->removeWidget(old);
        // Out of the holder but still in this window (a move within one window keeps
        // the focus chain as it is), so lookups by name find the new column first.
        old->setParent(this);
        old->deleteLater();
    }
    // Built while parented, so its controls find the window's texts and theme.
    m_column = new QWidget(m_scroll->widget());
    m_column->setObjectName(QStringLiteral("panel-column"));
    m_column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 0, 0, kEndSpace);
    layout->setSpacing(0);
    build(*m_column, *layout);
    layout->addStretch(1);
    m_holder->addWidget(m_column);
    m_column->show();
}

std::function<void()> PanelBody::gestureStart(std::function<void()> open)
{
    // A colour popover outlives the column that opened it, and may the tab.
    QPointer<PanelBody> self(this);
    return [self, open = std::move(open)] {
        if (!self || self->m_gesture)
            return;
        self->m_gesture = true;
        if (open)
            open();
    };
}

std::function<void()> PanelBody::gestureEnd(std::function<void()> close)
{
    QPointer<PanelBody> self(this);
    return [self, close = std::move(close)] {
        if (!self || !self->m_gesture)
            return;
        self->m_gesture = false;
        if (close)
            close();
        if (self)
            self->rebuild();
    };
}

} // namespace pellavo::desktop
