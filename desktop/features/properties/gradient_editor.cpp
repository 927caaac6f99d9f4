/*
 * Builds the controls for one snapshot of a gradient and draws its preview bar. Each control's
 * callback passes m_props.gradient to a GradientStops function, which returns a new gradient or
 * null, and hand forwards what is not null to the owner. The snapshot is never replaced here, so
 * the controls show a new value only once the owner builds another editor. Row indexes count in
 * sorted order, the order in which the GradientStops functions count too.
 */
#include "desktop/features/properties/gradient_editor.h"

#include "desktop/features/properties/color_button.h"
#include "desktop/features/properties/gradient_stops.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

using model::GradientFill;
using model::GradientKind;
using model::Ref;

// gradient must not be null, since paintEvent dereferences it without a check.
GradientPreview::GradientPreview(Ref<GradientFill> gradient, QWidget* parent)
    : QWidget(parent), m_gradient(std::move(gradient))
{
    setObjectName(QStringLiteral("gradient-preview"));
    setFixedHeight(20);
    setAccessibleName(appTextsOf(parent)->gradientPreview());
}

QSize GradientPreview::sizeHint() const
{
    return {160, 20};
}

void GradientPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on whole pixels and keeps all of it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 4, 4);
    const std::vector<model::ColorStop> stops = GradientStops::sorted(*m_gradient);
    // With fewer than two stops there is nothing to blend, so the bar shows its outline alone.
    if (stops.size() >= 2) {
        QGradientStops qt;
        // Qt expects stop positions within 0..1 and in rising order; the clamp and the sort above
        // see to both.
        for (const model::ColorStop& stop : stops)
            qt.push_back({std::clamp(stop.position, 0.0, 1.0), GradientStops::displayColorOf(stop)});
        if (m_gradient->gradientKind == GradientKind::radial) {
            // Half the longer side as radius: a box 159 wide and 19 high gets 79.5, so the last
            // stop's colour is reached at the left and right ends.
            QRadialGradient g(box.center(), std::max(box.width(), box.height()) / 2);
            g.setStops(qt);
            p.fillPath(path, g);
        } else {
            QLinearGradient g(box.topLeft(), box.topRight());
            g.setStops(qt);
            p.fillPath(path, g);
        }
    }
    QColor border = ox::OxThemePalette::of(this).textMuted.toQColor();
    border.setAlphaF(0.4f);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

// props is moved into m_props first, so the body must read m_props. The gradient must be set; the
// palette and the callbacks may be left empty.
GradientEditor::GradientEditor(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("gradient-editor"));
    const auto t = appTextsOf(parent);
    const GradientFill& gradient = *m_props.gradient;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new GradientPreview(m_props.gradient, this));
    layout->addSpacing(8);

    ux::UxSegmentedControl<GradientKind>::Props kinds;
    kinds.segments = {{GradientKind::linear, t->gradientLinear(), ox::OxIcons::gradientLinear, true},
                      {GradientKind::radial, t->gradientRadial(), ox::OxIcons::gradientRadial, true}};
    kinds.selected = {gradient.gradientKind};
    kinds.label = t->typeLabel();
    // The pane's whole width, shared out: the icons go before a label would be cut.
    kinds.expanded = true;
    // The control reports a set; an empty one is ignored, as begin() of it must not be
    // dereferenced.
    kinds.onChanged = [this](std::set<GradientKind> chosen) {
        if (!chosen.empty())
            hand(GradientStops::withKind(*m_props.gradient, *chosen.begin()));
    };
    auto* kindControl = new ux::UxSegmentedControl<GradientKind>(std::move(kinds), this);
    kindControl->setObjectName(QStringLiteral("gradient-kind"));
    layout->addWidget(new PropertyRow({.label = t->typeLabel(), .labelAbove = true}, {kindControl}, nullptr, this));

    // A radial gradient gets no angle row, but withKind carries the angle along, so switching back
    // to linear shows the former value.
    if (gradient.gradientKind == GradientKind::linear) {
        ux::UxNumberField::Props angle;
        angle.value = gradient.angle;
        angle.onChanged = [this](double degrees) { hand(GradientStops::withAngle(*m_props.gradient, degrees)); };
        // The owner's start and end callbacks go to the field unchanged, so the owner itself
        // learns where a scrub begins and ends.
        angle.onScrubStart = m_props.onStart;
        angle.onScrubEnd = m_props.onEnd;
        angle.unit = QStringLiteral("°");
        angle.min = 0;
        angle.max = 359;
        angle.step = 15;
        angle.largeStep = 45;
        angle.fineStep = 1;
        angle.decimals = 0;
        angle.semanticLabel = t->angle();
        auto* field = new ux::UxNumberField(std::move(angle), this);
        field->setObjectName(QStringLiteral("gradient-angle"));
        layout->addWidget(new PropertyRow({.label = t->angle()}, {field}, nullptr, this));
    }

    // The edits below sort m_props.gradient again. The sort is stable, so i names the same stop
    // there as here, even when two stops share a position.
    const std::vector<model::ColorStop> stops = GradientStops::sorted(gradient);
    const bool removable = GradientStops::canRemove(gradient);
    for (int i = 0; i < int(stops.size()); ++i) {
        // Labels and object names count from 1, while the edits take i, which counts from 0.
        const int number = i + 1;
        const QString key = QStringLiteral("gradient-stop-%1").arg(number);
        auto* color = makeColorButton({.icon = ox::OxIcons::fillSolid,
                                       .tooltip = t->stopColor(number),
                                       .color = GradientStops::displayColorOf(stops[i]),
                                       .palette = m_props.palette,
                                       .onPicked =
                                           [this, i](const Ref<model::ColorValue>& c) {
                                               // i is captured by value because the callback runs
                                               // long after the loop has ended.
                                               hand(GradientStops::withStopColor(*m_props.gradient, i, c));
                                           },
                                       .onStart = m_props.onStart,
                                       .onEnd = m_props.onEnd},
                                      this);
        color->setObjectName(key + QStringLiteral("-color"));
        ux::UxNumberField::Props position;
        // The model holds 0..1 and the field shows whole percent: 0.333 reads 33, and the stored
        // 0.333 stays until the field is edited.
        position.value = std::round(stops[i].position * 100);
        // Every call in a scrub starts from the same snapshot, so i still means the same stop
        // after it has been dragged past a neighbour.
        position.onChanged = [this, i](double percent) {
            hand(GradientStops::withStopPosition(*m_props.gradient, i, percent));
        };
        position.onScrubStart = m_props.onStart;
        position.onScrubEnd = m_props.onEnd;
        position.unit = QStringLiteral("%");
        position.min = 0;
        position.max = 100;
        position.step = 1;
        position.largeStep = 10;
        position.fineStep = 0.1;
        position.decimals = 0;
        position.semanticLabel = t->gradientStopPosition(number);
        auto* field = new ux::UxNumberField(std::move(position), this);
        field->setObjectName(key + QStringLiteral("-position"));
        // At the minimum number of stops the button gets an empty callback and is disabled as
        // well.
        auto* remove = new ux::UxIconButton(
            {.icon = ox::OxIcons::minus,
             .tooltip = t->gradientRemoveStop(number),
             .onPressed = removable ? std::function<void()>([this, i] {
                 hand(GradientStops::withStopRemoved(*m_props.gradient, i));
             })
                                    : std::function<void()>()},
            this);
        remove->setObjectName(key + QStringLiteral("-remove"));
        remove->setEnabled(removable);
        auto* row = new PropertyRow({.label = t->gradientStopLabel(number), .labelWidth = 64}, {color, field}, remove,
                                    this);
        row->setObjectName(key);
        layout->addWidget(row);
    }

    // Handled like removal: at ten stops the button stays visible, but without a callback and
    // disabled.
    const bool addable = GradientStops::canAdd(gradient);
    auto* add = new ux::UxButton(
        {.label = t->gradientAddStop(),
         .onPressed = addable ? std::function<void()>([this] { hand(GradientStops::withStopAdded(*m_props.gradient)); })
                              : std::function<void()>(),
         .kind = ux::UxButtonKind::secondary},
        this);
    add->setObjectName(QStringLiteral("gradient-add"));
    add->setEnabled(addable);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch(1);
    layout->addLayout(addRow);
}

// The one way out for edits. GradientStops answers null for an edit it refuses, such as a bad
// index or a position that is not a number; that ends here, so the owner never receives a null
// gradient.
void GradientEditor::hand(const Ref<GradientFill>& gradient) const
{
    if (gradient && m_props.onChanged)
        m_props.onChanged(gradient);
}

} // namespace pellavo::desktop
