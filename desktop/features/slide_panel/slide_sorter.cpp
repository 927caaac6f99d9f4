/*
 * Shows the deck as a thumbnail grid under a titled header and hands control back through
 * m_onClose. The close button, Escape and open() all end in that callback; open() first makes the
 * chosen slide current. The sorter does not hide itself, so without a callback it stays where it
 * is.
 */
#include "desktop/features/slide_panel/slide_sorter.h"

#include "desktop/features/slide_panel/slide_menus.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/heading_label.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo::desktop {

SlideSorter::SlideSorter(SlideViewParts parts, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_parts(parts), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("slide-sorter"));
    const auto texts = appTextsOf(parent);
    const SlideViewColumn frame = buildSlideViewColumn(this, 12);
    frame.title->setFullText(texts->allSlidesTitle());
    QHBoxLayout* row = frame.header;
    QWidget* header = row->parentWidget();
    auto* close = new ux::UxButton(
        {.label = texts->slideSorterBackToSlide(),
         .onPressed = [this] {
             if (m_onClose)
                 m_onClose();
         },
         .kind = ux::UxButtonKind::secondary},
        header);
    close->setObjectName(QStringLiteral("slide-sorter-close"));
    row->addWidget(close);
    m_list = buildSlideCollection(m_parts, SlideCollectionLayout::grid, this);
    m_list->onOpen = [this](const QString& id) { open(id); };
    if (m_parts.menus)
        m_list->onKeepOne = [menus = m_parts.menus] { menus->keepOneNotice(); };
    frame.column->addWidget(m_list, 1);
    // The grid's keys work at once.
    QPointer<SlideCollectionView> list = m_list;
    // Runs on the next pass of the event loop, after this constructor and its caller's current
    // work. Passing this as context drops the call if the sorter is destroyed first, and the
    // QPointer covers a list that goes earlier.
    QTimer::singleShot(0, this, [list] {
        if (list)
            list->setFocus(Qt::OtherFocusReason);
    });
}

void SlideSorter::open(const QString& slideId)
{
    // Comes before the callback, so the slide is already current when the view switches.
    m_parts.controller->goTo(slideId);
    if (m_onClose)
        m_onClose();
}

void SlideSorter::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Escape counts, and only with a callback set; other keys go to QWidget, which
    // leaves them to the parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_onClose) {
        m_onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SlideSorter::paintEvent(QPaintEvent*)
{
    // The palette is read at each paint, so a changed theme shows with the next repaint.
    QPainter(this).fillRect(rect(), ox::OxThemePalette::of(this).surfaceMuted.toQColor());
}

} // namespace pellavo::desktop
