/*
 * Lays out a notice strip and an empty-state column by hand, without a QLayout. Each class has a
 * place() that runs the same arithmetic to measure (apply false) and to move the children (apply
 * true), so the height promised to a parent matches what is drawn; uxFlowWidgets() works the same
 * way for wrapped buttons. applyLook() sets texts and colours and then lays out again, while a
 * resize or a layout request only places.
 */
#include "ux_kit/notices/ux_notice_bar.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_look_follow.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kNoticeGlyph = 16;
constexpr int kNoticeGlyphTop = 2;
constexpr int kNoticeGlyphGap = 8;
constexpr int kNoticeButtonGap = 4;
constexpr int kNoticeStackIndent = 16;
constexpr int kNoticeCloseSize = 28;

} // namespace

// Fills lines greedily and returns the height used, with no spacing after the last line and 0 for
// an empty list. With width 200 and spacing 8, widgets 90, 90 and 60 wide give a first line of
// 188; the third would make it 256, so it wraps, and the height is both line heights plus 8.
int uxFlowWidgets(const std::vector<QWidget*>& widgets, QPoint origin, int width, int spacing, bool centred,
                  bool apply)
{
    int y = 0;
    size_t i = 0;
    while (i < widgets.size()) {
        // One line: at least one widget, then as many as fit.
        size_t end = i;
        int lineWidth = 0;
        int lineHeight = 0;
        while (end < widgets.size()) {
            const QSize s = widgets[end]->sizeHint();
            const int next = lineWidth + (end > i ? spacing : 0) + s.width();
            // The first widget of a line is taken even when it is too wide. Without that test such
            // a widget would leave end at i and the outer loop would never advance.
            if (end > i && next > width) {
                break;
            }
            lineWidth = next;
            lineHeight = std::max(lineHeight, s.height());
            ++end;
        }
        if (apply) {
            // A line wider than the space starts at the left edge instead of at a negative offset.
            int x = origin.x() + (centred ? std::max(0, (width - lineWidth) / 2) : 0);
            for (size_t k = i; k < end; ++k) {
                const QSize s = widgets[k]->sizeHint();
                // A widget wider than the whole line is narrowed to fit it.
                const int w = std::min(s.width(), width);
                widgets[k]->setGeometry(x, origin.y() + y + (lineHeight - s.height()) / 2, w, s.height());
                x += w + spacing;
            }
        }
        y += lineHeight;
        i = end;
        if (i < widgets.size()) {
            y += spacing;
        }
    }
    return y;
}

// --------------------------------------------------------------- UxNoticeBar

UxNoticeBar::UxNoticeBar(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("UxNoticeBar"));
    m_icon = new OxIcon(m_props.icon, kNoticeGlyph, std::nullopt, this);
    m_message = new KitText(this);
    m_message->setObjectName(QStringLiteral("UxNoticeBar message"));
    for (const auto& action : m_props.actions) {
        UxButton::Props b;
        b.label = action.label;
        b.kind = UxButtonKind::text;
        // An action without a handler leaves the button's own handler empty instead of wrapping an
        // empty function.
        if (action.onPressed) {
            auto onPressed = action.onPressed;
            b.onPressed = [onPressed] { uxCallOwner("UxNoticeBar", "acao", onPressed); };
        }
        auto* button = new UxButton(std::move(b), this);
        if (action.key) {
            button->setObjectName(*action.key);
        }
        m_buttons.push_back(button);
    }
    if (m_props.onDismiss) {
        UxIconButton::Props close;
        close.icon = OxIcons::close;
        close.tooltip = desktopOxLocalizationsOf(parent ? parent : this)->close();
        auto onDismiss = m_props.onDismiss;
        close.onPressed = [onDismiss] { uxCallOwner("UxNoticeBar", "onDismiss", onDismiss); };
        close.size = kNoticeCloseSize;
        m_close = new UxIconButton(std::move(close), this);
        m_close->setObjectName(m_props.dismissKey.value_or(QStringLiteral("UxNoticeBar close")));
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The message wraps, so the height depends on the width; this flag makes a parent layout ask
    // heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyLook();
}

UxNoticeBar::~UxNoticeBar() = default;

// Needs the child widgets to exist, which is why the constructor calls it last.
void UxNoticeBar::applyLook()
{
    const auto palette = OxThemePalette::of(this);
    m_icon->setColor(palette.foreground);
    auto message = uxTextProps(UxTextStyles::body(this), m_props.message);
    message.color = palette.foreground;
    message.maxLines = 0;
    message.liveRegion = true;
    m_message->setProps(message);
    if (m_close) {
        // The current props are read back and only the tooltip is replaced, which keeps the
        // handler, icon and size set in the constructor.
        auto close = m_close->buttonProps();
        close.tooltip = desktopOxLocalizationsOf(this)->close();
        m_close->setButtonProps(close);
    }
    setAccessibleName(m_props.message);
    updateGeometry();
    // New fonts or texts can change the layout while the width stays the same, and then no resize
    // event would come to place the children.
    place(width(), true);
    update();
}

QMargins UxNoticeBar::padding() const
{
    return {12, 8, m_close ? 4 : 12, 8};
}

// Returns the full height for the width, padding included. It can be const although it may move
// widgets, because only the children change and not the bar's own fields; that lets
// heightForWidth() share it.
int UxNoticeBar::place(int width, bool apply) const
{
    const QMargins pad = padding();
    const int left = pad.left();
    // Never left of the left edge, so a very narrow bar gives widths of zero and not negative
    // ones.
    const int right = std::max(left, width - pad.right());
    const int closeWidth = m_close ? kNoticeButtonGap + kNoticeCloseSize : 0;
    if (stacksAt(width)) {
        // The message row, aligned at the top, then the buttons in a flow.
        const int messageX = left + kNoticeGlyph + kNoticeGlyphGap;
        const int messageWidth = std::max(0, right - closeWidth - messageX);
        const int messageHeight = m_message->heightForWidth(messageWidth);
        // The tallest part sets the row. A message 20 high needs 22 with its top offset, which
        // beats the glyph's 18, but a close button raises the row to 28.
        const int rowHeight = std::max({kNoticeGlyphTop + kNoticeGlyph, kNoticeGlyphTop + messageHeight, m_close ? kNoticeCloseSize : 0});
        const int top = pad.top();
        const std::vector<QWidget*> buttons(m_buttons.begin(), m_buttons.end());
        const int flowTop = top + rowHeight + kNoticeButtonGap;
        const int flowLeft = left + kNoticeStackIndent;
        const int flowHeight =
            uxFlowWidgets(buttons, QPoint(flowLeft, flowTop), std::max(0, right - flowLeft), kNoticeButtonGap, false, apply);
        if (apply) {
            m_icon->setGeometry(left, top + kNoticeGlyphTop, kNoticeGlyph, kNoticeGlyph);
            m_message->setGeometry(messageX, top + kNoticeGlyphTop, messageWidth, messageHeight);
            if (m_close) {
                m_close->move(right - kNoticeCloseSize, top);
            }
        }
        return flowTop + flowHeight + pad.bottom();
    }
    // One row, vertically centred: glyph, message, buttons, close.
    int buttonsWidth = closeWidth;
    int contentHeight = kNoticeGlyphTop + kNoticeGlyph;
    for (auto* b : m_buttons) {
        buttonsWidth += kNoticeButtonGap + b->sizeHint().width();
        contentHeight = std::max(contentHeight, b->sizeHint().height());
    }
    if (m_close) {
        contentHeight = std::max(contentHeight, kNoticeCloseSize);
    }
    const int messageX = left + kNoticeGlyph + kNoticeGlyphGap;
    // The message gets what the fixed parts leave. At width 400 with a close button and one action
    // 80 wide, right is 396, the buttons take 32 + 84 = 116 and the message starts at 36, so it is
    // 244 wide. The action then runs from 284 to 364 and the close button from 368 to 396.
    const int messageWidth = std::max(0, right - buttonsWidth - messageX);
    const int messageHeight = m_message->heightForWidth(messageWidth);
    contentHeight = std::max(contentHeight, messageHeight);
    const int top = pad.top();
    if (apply) {
        const int mid = top + contentHeight / 2;
        // The glyph is centred together with its top offset, as a block 18 high, and so sits one
        // pixel below the middle: with mid at 30 it starts at 23 and its own centre is 31.
        m_icon->setGeometry(left, mid - (kNoticeGlyph + kNoticeGlyphTop) / 2 + kNoticeGlyphTop, kNoticeGlyph, kNoticeGlyph);
        m_message->setGeometry(messageX, mid - messageHeight / 2, messageWidth, messageHeight);
        int x = messageX + messageWidth;
        for (auto* b : m_buttons) {
            const QSize s = b->sizeHint();
            x += kNoticeButtonGap;
            b->setGeometry(x, mid - s.height() / 2, s.width(), s.height());
            x += s.width();
        }
        if (m_close) {
            m_close->move(x + kNoticeButtonGap, mid - kNoticeCloseSize / 2);
        }
    }
    return top + contentHeight + pad.bottom();
}

int UxNoticeBar::heightForWidth(int width) const
{
    return place(width, false);
}

// The width is that of a single row with the message at its preferred width. The height is asked
// of heightForWidth(), so it follows whichever arrangement place() picks there.
QSize UxNoticeBar::sizeHint() const
{
    const QMargins pad = padding();
    int width = pad.left() + kNoticeGlyph + kNoticeGlyphGap + m_message->sizeHint().width() + pad.right();
    for (auto* b : m_buttons) {
        width += kNoticeButtonGap + b->sizeHint().width();
    }
    if (m_close) {
        width += kNoticeButtonGap + kNoticeCloseSize;
    }
    return {width, heightForWidth(width)};
}

// Leaves no room for message or actions: 48 by 34 without a close button, 72 wide with one. The
// height a real width needs comes from heightForWidth().
QSize UxNoticeBar::minimumSizeHint() const
{
    const QMargins pad = padding();
    return {pad.left() + kNoticeGlyph + kNoticeGlyphGap + pad.right() + (m_close ? kNoticeButtonGap + kNoticeCloseSize : 0),
            pad.top() + kNoticeGlyphTop + kNoticeGlyph + pad.bottom()};
}

void UxNoticeBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

void UxNoticeBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const double border = palette.highContrast ? 1.5 : 1;
    // The outline is drawn centred on its path, so the box is inset by half the pen, 0.75 for a
    // pen of 1.5, to keep the whole stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, palette.surfaceMuted.toQColor());
    p.setPen(QPen((palette.highContrast ? palette.foreground : palette.divider).toQColor(), border));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

bool UxNoticeBar::event(QEvent* event)
{
    if (uxFollowLook(event, [this] { applyLook(); })) {
        return true;
    }
    // With no QLayout here, a child whose size hint changed makes itself known by this event. The
    // parent is told of the new size and the children are placed again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place(width(), true);
    }
    return QWidget::event(event);
}

// -------------------------------------------------------------- UxEmptyState

namespace {

constexpr int kEmptyGlyph = 32;
constexpr int kEmptyGlyphGap = 12;
constexpr int kEmptyMessageGap = 8;
constexpr int kEmptyActionsGap = 16;
constexpr int kEmptyFlowSpacing = 8;

} // namespace

UxEmptyState::UxEmptyState(Props props, std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("UxEmptyState"));
    if (m_props.icon) {
        m_icon = new OxIcon(*m_props.icon, kEmptyGlyph, std::nullopt, this);
    }
    m_title = new KitText(this);
    m_title->setObjectName(QStringLiteral("UxEmptyState title"));
    // Created only when there is a text. applyLook() relies on this when it reads the optional
    // message after testing just the widget.
    if (m_props.message) {
        m_message = new KitText(this);
        m_message->setObjectName(QStringLiteral("UxEmptyState message"));
    }
    for (auto* a : m_actions) {
        // Changing the parent hides a widget in Qt, hence the show() after it. From here the empty
        // state owns the actions, which must not be null.
        a->setParent(this);
        a->show();
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyLook();
}

UxEmptyState::~UxEmptyState() = default;

void UxEmptyState::applyLook()
{
    const auto palette = OxThemePalette::of(this);
    if (m_icon) {
        m_icon->setColor(palette.textMuted);
    }
    auto title = uxTextProps(UxTextStyles::title(this), m_props.title);
    title.maxLines = 0;
    title.alignment = Qt::AlignHCenter | Qt::AlignTop;
    m_title->setProps(title);
    if (m_message) {
        auto message = uxTextProps(UxTextStyles::body(this), *m_props.message);
        message.color = palette.textMuted;
        message.maxLines = 0;
        message.alignment = Qt::AlignHCenter | Qt::AlignTop;
        m_message->setProps(message);
    }
    updateGeometry();
    arrange();
}

// Returns the height of the column alone; callers add the padding. The gap for an icon, a message
// or actions counts only when that part is there, so an icon adds 32 + 12 = 44 and a title by
// itself adds no gap.
int UxEmptyState::place(int columnWidth, QPoint origin, bool apply) const
{
    int y = 0;
    if (m_icon) {
        if (apply) {
            m_icon->setGeometry(origin.x() + (columnWidth - kEmptyGlyph) / 2, origin.y(), kEmptyGlyph, kEmptyGlyph);
        }
        y += kEmptyGlyph + kEmptyGlyphGap;
    }
    const int titleHeight = m_title->heightForWidth(columnWidth);
    if (apply) {
        m_title->setGeometry(origin.x(), origin.y() + y, columnWidth, titleHeight);
    }
    y += titleHeight;
    if (m_message) {
        y += kEmptyMessageGap;
        const int h = m_message->heightForWidth(columnWidth);
        if (apply) {
            m_message->setGeometry(origin.x(), origin.y() + y, columnWidth, h);
        }
        y += h;
    }
    if (!m_actions.empty()) {
        y += kEmptyActionsGap;
        // The flow starts at the y reached so far, so the gap has to be added first.
        y += uxFlowWidgets(m_actions, origin + QPoint(0, y), columnWidth, kEmptyFlowSpacing, true, apply);
    }
    return y;
}

int UxEmptyState::heightForWidth(int width) const
{
    // Gives the same column width as arrange(), so the height asked for is the height used. Widths
    // beyond kMaxWidth all give the same answer, and widths below the padding give a column of 0.
    const int column = std::clamp(width - 2 * kPadding, 0, kMaxWidth - 2 * kPadding);
    return place(column, QPoint(), false) + 2 * kPadding;
}

QSize UxEmptyState::sizeHint() const
{
    return {kMaxWidth, heightForWidth(kMaxWidth)};
}

// The widget may shrink to its padding in width, but the height is the one for the full width. A
// narrower column wraps to more lines, which heightForWidth() reports.
QSize UxEmptyState::minimumSizeHint() const
{
    return {2 * kPadding, heightForWidth(kMaxWidth)};
}

void UxEmptyState::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UxEmptyState::arrange()
{
    // At most 400 wide with its padding, centred both ways in the space given.
    const int boxWidth = std::min(width(), kMaxWidth);
    const int columnWidth = std::max(0, boxWidth - 2 * kPadding);
    // Measured before anything moves, because the centred origin depends on the height.
    const int columnHeight = place(columnWidth, QPoint(), false);
    // A column of 120 in a height of 300 starts at 90, or at kPadding if that is more. One taller
    // than the widget also starts at kPadding, so it runs out at the bottom and the icon and title
    // stay in view.
    const QPoint origin((width() - columnWidth) / 2, std::max(kPadding, (height() - columnHeight) / 2));
    place(columnWidth, origin, true);
    m_column = QRect(origin, QSize(columnWidth, columnHeight));
}

bool UxEmptyState::event(QEvent* event)
{
    if (uxFollowLook(event, [this] { applyLook(); })) {
        return true;
    }
    // Sent when an action or text changes its size hint. The width may be unchanged, so the column
    // is centred again here without waiting for a resize.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
