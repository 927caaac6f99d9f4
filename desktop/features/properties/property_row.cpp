/*
 * Lays out one labelled row and decides once, in the constructor, whether the label stands beside
 * the controls or above them. The label is measured and, when stacked, drawn in the same scaled
 * caption font. A row does not restack when the text scale changes later; it has to be built
 * again.
 */
#include "desktop/features/properties/property_row.h"

#include "desktop/features/properties/text_scale.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QFontMetricsF>
#include <QHash>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

namespace {

QFont scaledCaption(const QWidget* context)
{
    // A QFont has its size in points or in pixels and answers -1 for the other, so the one that is
    // set gets scaled. At a factor of 1.5, 9 pt becomes 13.5 pt.
    QFont font = ux::UxTextStyles::caption(context).font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * TextScale::factor());
    else if (font.pixelSize() > 0)
        font.setPixelSize(int(std::round(font.pixelSize() * TextScale::factor())));
    return font;
}

} // namespace

bool labelFits(const QWidget* context, const QString& label, double width)
{
    // Line feeds break a label too: then it is more than one line.
    if (label.contains(u'\n'))
        return false;
    // Panels rebuild their rows on every selection change: a label is measured once
    // per font. Interface thread only, as the rows are.
    static QHash<QString, double> advances;
    const QFont font = scaledCaption(context);
    // The font is part of the key, so another text scale is measured afresh; the null character
    // keeps the font's key and the label apart.
    const QString key = font.key() + QChar(0) + label;
    auto it = advances.constFind(key);
    if (it == advances.constEnd()) {
        // Emptying the whole cache bounds its memory. It happens before the insert, whose iterator
        // is the one read below.
        if (advances.size() > 4096)
            advances.clear();
        it = advances.insert(key, QFontMetricsF(font).horizontalAdvance(label));
    }
    return *it <= width;
}

PropertyRow::PropertyRow(Props props, std::vector<QWidget*> controls, QWidget* trailing, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A row without a label never stacks, and testing that first guards the dereference of the
    // label.
    m_stacked =
        props.label && (props.labelAbove || isLargeText() || !labelFits(parent, *props.label, props.labelWidth));
    if (!m_stacked) {
        column->addWidget(new ux::UxInspectorRow({.label = props.label, .labelWidth = props.labelWidth},
                                                 std::move(controls), trailing, this));
        return;
    }
    auto* label = new ox::KitText(this);
    label->setObjectName(QStringLiteral("property-row-label"));
    const ux::UxTextStyle caption = ux::UxTextStyles::caption(parent);
    ox::KitText::Props text;
    text.text = *props.label;
    text.font = scaledCaption(parent);
    text.color = caption.color;
    text.maxLines = 0;
    label->setProps(text);
    column->addWidget(label);
    column->addSpacing(2);
    column->addWidget(new ux::UxInspectorRow({.label = std::nullopt, .labelWidth = 72}, std::move(controls), trailing,
                                             this));
}

} // namespace pellavo::desktop
