#include "ux_kit/forms/ux_form_row.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/forms/ux_look_follow.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kDescriptionGap = 2;

} // namespace

// ---------------------------------------------------------------- UxFormRow

UxFormRow::UxFormRow(Props props, QWidget* child, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_child(child)
{
    setObjectName(QStringLiteral("UxFormRow"));
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("UxFormRow label"));
    m_label = new KitText(m_column);
    m_child->setParent(this);
    m_child->show();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyLook();
}

UxFormRow::~UxFormRow() = default;

void UxFormRow::setRowProps(Props props)
{
    m_props = std::move(props);
    applyLook();
}

void UxFormRow::applyLook()
{
    forget();
    auto label = uxTextProps(UxTextStyles::body(this), m_props.label);
    label.maxLines = 0;
    m_label->setProps(label);
    if (m_props.description && !m_description) {
        m_description = new KitText(m_column);
        m_description->show();
    } else if (!m_props.description && m_description) {
        delete m_description;
        m_description = nullptr;
    }
    if (m_description) {
        auto description = uxTextProps(UxTextStyles::caption(this), *m_props.description);
        description.maxLines = 0;
        m_description->setProps(description);
    }
    // One node for assistive technology: the label with its description.
    m_column->setAccessibleName(m_props.label);
    m_column->setAccessibleDescription(m_props.description.value_or(QString()));
    updateGeometry();
    arrange();
}

const UxFormRow::Placement& UxFormRow::placeAt(int width) const
{
    if (width != m_memoWidth) {
        m_memo = computePlacement(width);
        m_memoWidth = width;
    }
    return m_memo;
}

UxFormRow::Placement UxFormRow::computePlacement(int width) const
{
    Placement out;
    width = std::max(0, width);
    const int labelWidth = static_cast<int>(std::lround(m_props.labelWidth));
    // The label column's height at a width; keeps the label's own for placing.
    auto columnHeightAt = [&](int w) {
        out.labelHeight = m_label->heightForWidth(w);
        return out.labelHeight + (m_description ? kDescriptionGap + m_description->heightForWidth(w) : 0);
    };
    if (stacksAt(width)) {
        const int columnHeight = columnHeightAt(width);
        const int controlWidth = uxOwnWidth(m_child, width);
        const int controlHeight = uxHeightAt(m_child, controlWidth);
        const int content = columnHeight + kStackGap + controlHeight;
        out.height = std::max(kMinHeight, content + 2 * kVerticalPadding);
        const int top = (out.height - content) / 2;
        out.column = QRect(0, top, width, columnHeight);
        out.control = QRect(0, top + columnHeight + kStackGap, controlWidth, controlHeight);
        return out;
    }
    int columnWidth = 0;
    int controlWidth = 0;
    int controlX = 0;
    if (m_props.trailingControl) {
        controlWidth = std::min(uxOwnWidth(m_child, width - kGap), width / 2);
        columnWidth = std::max(0, width - kGap - controlWidth);
        controlX = width - controlWidth;
    } else {
        columnWidth = std::min(labelWidth, width);
        controlX = columnWidth + kGap;
        controlWidth = uxOwnWidth(m_child, width - controlX);
    }
    const int columnHeight = columnHeightAt(columnWidth);
    const int controlHeight = uxHeightAt(m_child, controlWidth);
    if (m_props.controlAtTop) {
        // The label's line is centred on the control; the description runs on below.
        const int labelDrop = std::max(0, (controlHeight - out.labelHeight) / 2);
        const int content = std::max(labelDrop + columnHeight, controlHeight);
        out.height = std::max(kMinHeight, content + 2 * kVerticalPadding);
        const int top = (out.height - content) / 2;
        out.column = QRect(0, top + labelDrop, columnWidth, columnHeight);
        out.control = QRect(controlX, top, controlWidth, controlHeight);
        return out;
    }
    const int content = std::max(columnHeight, controlHeight);
    out.height = std::max(kMinHeight, content + 2 * kVerticalPadding);
    out.column = QRect(0, (out.height - columnHeight) / 2, columnWidth, columnHeight);
    out.control = QRect(controlX, (out.height - controlHeight) / 2, controlWidth, controlHeight);
    return out;
}

QSize UxFormRow::sizeHint() const
{
    const int labelWidth = static_cast<int>(std::lround(m_props.labelWidth));
    const int width = std::max(kWideFrom, labelWidth + kGap + m_child->sizeHint().width());
    return {width, heightForWidth(width)};
}

QSize UxFormRow::minimumSizeHint() const
{
    return {std::max(0, m_child->minimumSizeHint().width()), kMinHeight};
}

int UxFormRow::heightForWidth(int width) const
{
    return placeAt(width).height;
}

void UxFormRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxFormRow::arrange()
{
    Placement place = placeAt(width());
    // Given more height than it asks for, the row centres its content.
    const int extra = std::max(0, (height() - place.height) / 2);
    place.column.translate(0, extra);
    place.control.translate(0, extra);
    m_column->setGeometry(place.column);
    const int labelHeight = place.labelHeight;
    m_label->setGeometry(0, 0, place.column.width(), labelHeight);
    if (m_description) {
        m_description->setGeometry(0, labelHeight + kDescriptionGap, place.column.width(),
                                   place.column.height() - labelHeight - kDescriptionGap);
    }
    m_child->setGeometry(place.control);
}

bool UxFormRow::event(QEvent* event)
{
    if (uxFollowLook(event, [this] { applyLook(); })) {
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        // The control's size changed.
        forget();
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

// ----------------------------------------------------------- UxInspectorRow

UxInspectorRow::UxInspectorRow(Props props, std::vector<QWidget*> children, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_children(std::move(children)), m_trailing(trailing)
{
    setObjectName(QStringLiteral("UxInspectorRow"));
    if (m_props.label) {
        m_label = new KitText(this);
    }
    for (auto* c : m_children) {
        c->setParent(this);
        c->show();
    }
    if (m_trailing) {
        m_trailing->setParent(this);
        m_trailing->show();
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyLook();
}

UxInspectorRow::~UxInspectorRow() = default;

void UxInspectorRow::applyLook()
{
    if (m_label) {
        m_label->setProps(uxTextProps(UxTextStyles::caption(this), *m_props.label));
    }
    updateGeometry();
    arrange();
}

QSize UxInspectorRow::sizeHint() const
{
    int width = m_label ? static_cast<int>(std::lround(m_props.labelWidth)) : 0;
    int height = kMinHeight;
    for (size_t i = 0; i < m_children.size(); ++i) {
        width += m_children[i]->sizeHint().width() + (i ? kGap : 0);
        height = std::max(height, m_children[i]->sizeHint().height());
    }
    if (m_trailing) {
        width += kTrailingGap + m_trailing->sizeHint().width();
        height = std::max(height, m_trailing->sizeHint().height());
    }
    return {width, height};
}

QSize UxInspectorRow::minimumSizeHint() const
{
    return {m_label ? static_cast<int>(std::lround(m_props.labelWidth)) : 0, sizeHint().height()};
}

void UxInspectorRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxInspectorRow::arrange()
{
    const int h = height();
    int x = 0;
    if (m_label) {
        const int w = static_cast<int>(std::lround(m_props.labelWidth));
        m_label->setGeometry(0, 0, w, h);
        x = w;
    }
    int right = width();
    if (m_trailing) {
        const int w = uxOwnWidth(m_trailing, std::max(0, right - x - kTrailingGap));
        const int th = std::min(h, uxHeightAt(m_trailing, w));
        right -= w;
        m_trailing->setGeometry(right, (h - th) / 2, w, th);
        right -= kTrailingGap;
    }
    const int n = static_cast<int>(m_children.size());
    if (n == 0) {
        return;
    }
    // Equal shares whatever each child would like; the last takes the rounding.
    const int room = std::max(0, right - x - kGap * (n - 1));
    for (int i = 0; i < n; ++i) {
        const int w = i == n - 1 ? std::max(0, right - x) : room / n;
        const int ch = std::min(h, uxHeightAt(m_children[i], w));
        m_children[i]->setGeometry(x, (h - ch) / 2, w, ch);
        x += w + kGap;
    }
}

bool UxInspectorRow::event(QEvent* event)
{
    if (uxFollowLook(event, [this] { applyLook(); })) {
        return true;
    }
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
