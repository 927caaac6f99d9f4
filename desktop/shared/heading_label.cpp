/*
 * Shows a bold title that shortens itself to its width while screen readers still get all of it.
 * The full text is kept apart from the label's own, and both setting it and resizing cut it anew
 * from there, so a widened label regains its words.
 */
#include "desktop/shared/heading_label.h"

#include "ox_kit/base/kit_accessibility.h"

#include <QAccessibleWidget>

namespace pellavo::desktop {

namespace {

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(HeadingLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? static_cast<HeadingLabel*>(widget())->fullText() : QAccessibleWidget::text(t);
    }
};

} // namespace

HeadingLabel::HeadingLabel(QWidget* parent) : QLabel(parent)
{
    // The static runs the registration once, when the first label is made.
    static const bool registered = [] {
        ox::registerKitAccessible(HeadingLabel::staticMetaObject, [](QObject* object) -> QAccessibleInterface* {
            return new HeadingAccessible(static_cast<HeadingLabel*>(object));
        });
        return true;
    }();
    (void)registered;
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    setFont(bold);
    // An ignored width lets a layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void HeadingLabel::setFullText(const QString& text)
{
    m_full = text;
    elide();
}

void HeadingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void HeadingLabel::elide()
{
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
}

} // namespace pellavo::desktop
