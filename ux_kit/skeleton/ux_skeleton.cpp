/*
 * Shows a loading placeholder in one of two forms, chosen once in the constructor: the subtree
 * handed in, or a column of generated rows. Both sit inside a single OxSkeleton, whose label is
 * looked up again whenever the widget is polished, shown or told of a changed context.
 */
#include "ux_kit/skeleton/ux_skeleton.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/progress/ox_progress.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// One generated row: the square bone, then the line bone at its share of the
// width left, both centred in the row's height.
class SkeletonRow : public QWidget {
public:
    SkeletonRow(double fraction, double height, QWidget* parent)
        : QWidget(parent),
          m_fraction(fraction),
          m_square(new OxSkeletonBone(UxSkeleton::kSquare, UxSkeleton::kSquare, this)),
          m_line(new OxSkeletonBone(std::nullopt, UxSkeleton::kLineHeight, this))
    {
        setObjectName(QStringLiteral("UxSkeleton row"));
        m_line->setObjectName(QStringLiteral("UxSkeleton line"));
        setFixedHeight(int(std::lround(height)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int x = UxSkeleton::kRowPad;
        m_square->setGeometry(x, (height() - UxSkeleton::kSquare) / 2, UxSkeleton::kSquare, UxSkeleton::kSquare);
        const int lineX = x + UxSkeleton::kSquare + UxSkeleton::kGap;
        // A row narrower than 40 has no free width; the line then shrinks to nothing instead of
        // getting a negative size.
        const int free = std::max(0, width() - UxSkeleton::kRowPad - lineX);
        m_line->setGeometry(lineX, (height() - UxSkeleton::kLineHeight) / 2, int(std::lround(free * m_fraction)),
                            UxSkeleton::kLineHeight);
    }

private:
    double m_fraction;
    OxSkeletonBone* m_square;
    OxSkeletonBone* m_line;
};

} // namespace

UxSkeleton::UxSkeleton(Props props, QWidget* parent) : QWidget(parent), m_props(props)
{
    setObjectName(QStringLiteral("UxSkeleton"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_skeleton = new OxSkeleton(desktopOxLocalizationsOf(parent ? parent : this)->skeletonLoading(), this);
    outer->addWidget(m_skeleton);
    auto* column = new QVBoxLayout(m_skeleton);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A given child replaces the rows: the row count and height go unused, and the size policy
    // stays at its default.
    if (m_props.child) {
        column->addWidget(m_props.child);
        return;
    }
    // A negative count makes no rows.
    for (int i = 0; i < std::max(0, m_props.rows); ++i) {
        column->addWidget(new SkeletonRow(lineFraction(i), m_props.rowHeight, m_skeleton));
    }
    // The height is that of the rows, 120 for three of 40, and is not stretched by a surrounding
    // layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

UxSkeleton::~UxSkeleton() = default;

void UxSkeleton::applyLabel()
{
    m_skeleton->setLabel(desktopOxLocalizationsOf(this)->skeletonLoading());
}

// The label is set before the base class handles the event.
bool UxSkeleton::event(QEvent* event)
{
    // Made away from its window, it found no language then. Polished before its
    // skeleton is shown, so the first announcement is already in the window's language.
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show ||
        event->type() == ContextChangedEvent::eventType()) {
        applyLabel();
    }
    return QWidget::event(event);
}

double UxSkeleton::lineFraction(int row)
{
    // Row 7 takes entry 1, a share of 0.5; a negative row counts as row 0.
    return kLineFractions[size_t(std::max(0, row) % int(kLineFractions.size()))];
}

} // namespace pellavo::ux
