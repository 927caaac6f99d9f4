#include "ux_kit/color/ux_hex_field.h"


#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_color_model.h"
#include "ux_kit/fields/ux_field_border.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kPaddingHx = 8;
constexpr int kGapHx = 2;
constexpr int kGlyphHx = 16;

bool allowed(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'#' || (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

UxHexField::UxHexField(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_input(new QLineEdit(this)), m_warning(new OxIcon(OxIcons::warning, kGlyphHx))
{
    setObjectName(QStringLiteral("UxColorPicker hex"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_warning->setParent(this);
    m_warning->hide();
    new UxTooltip(m_warning, QString());
    m_input->setObjectName(QStringLiteral("UxColorPicker hex"));
    m_input->setFrame(false);
    m_input->setTextMargins(0, 0, 0, 0);
    m_input->setMaxLength(kMaxLength);
    m_input->setText(uxColorHex(m_props.color));
    m_input->installEventFilter(this);
    setFocusProxy(m_input);
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Only hex digits and "#" get in, typed or pasted.
        QString kept;
        for (QChar c : typed) {
            if (allowed(c)) {
                kept += c;
            }
        }
        if (kept != typed) {
            const int cursor = m_input->cursorPosition() - static_cast<int>(typed.size() - kept.size());
            m_input->setText(kept.left(kMaxLength));
            m_input->setCursorPosition(std::max(0, cursor));
        }
        m_dirty = true;
        setError(false);
    });
    applyLook();
}

UxHexField::~UxHexField() = default;

void UxHexField::setProps(Props props)
{
    const bool digitsChanged = uxColorHex(props.color) != uxColorHex(m_props.color);
    m_props = std::move(props);
    if (!m_dirty && digitsChanged) {
        m_input->setText(uxColorHex(m_props.color));
    }
    applyLook();
}

QString UxHexField::text() const
{
    return m_input->text();
}

QSize UxHexField::sizeHint() const
{
    return {96, kHeight};
}

bool UxHexField::commit(bool fromEnter)
{
    if (!m_dirty) {
        return true;
    }
    const auto parsed = uxParseHex(m_input->text(), m_props.color.a);
    if (!parsed) {
        if (fromEnter) {
            setError(true);
        } else {
            revert();
        }
        return false;
    }
    m_dirty = false;
    setError(false);
    m_input->setText(uxColorHex(*parsed));
    if (m_props.onSubmitted) {
        m_props.onSubmitted(*parsed);
    }
    return true;
}

void UxHexField::revert()
{
    m_dirty = false;
    m_input->setText(uxColorHex(m_props.color));
    setError(false);
}

void UxHexField::setError(bool error)
{
    if (m_error != error) {
        m_error = error;
        applyLook();
    }
}

bool UxHexField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_input) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!key->isAutoRepeat()) {
                commit(true);
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && (m_dirty || m_error)) {
            revert();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        m_focused = true;
        update();
        runAfterFrame(this, [this] {
            if (m_input->hasFocus()) {
                m_input->selectAll();
            }
        });
        return false;
    case QEvent::FocusOut:
        m_focused = false;
        update();
        commit(false);
        return false;
    default:
        return false;
    }
}

bool UxHexField::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
    }
    return QWidget::event(event);
}

void UxHexField::applyLook()
{
    const auto palette = OxThemePalette::of(this);
    m_input->setEnabled(m_props.enabled);
    m_input->setFont(UxTextStyles::body(this).font);
    QPalette qp = m_input->palette();
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Text, palette.foreground.toQColor());
    m_input->setPalette(qp);
    // The warning is a live region: it is announced when it shows and when its text changes.
    const bool warned = m_warning->isVisibleTo(this);
    const QString warnedText = m_warning->accessibleName();
    if (auto* tip = UxTooltip::of(m_warning)) {
        tip->setMessage(m_props.errorText, std::nullopt);
    }
    m_warning->setAccessibleName(m_props.errorText);
    m_warning->setVisible(m_error);
    if (m_error && (!warned || warnedText != m_props.errorText)) {
        announceLiveRegion(m_warning);
    }
    setAccessibleName(m_props.label);
    layoutChildren();
    update();
}

void UxHexField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void UxHexField::layoutChildren()
{
    const int hashWidth = QFontMetrics(UxTextStyles::caption(this).font).horizontalAdvance(u'#');
    const int left = kPaddingHx + hashWidth + kGapHx;
    int right = width() - kPaddingHx;
    if (m_error) {
        m_warning->setGeometry(right - kGlyphHx, (height() - kGlyphHx) / 2, kGlyphHx, kGlyphHx);
        right -= kGlyphHx + kGapHx;
    }
    m_input->setGeometry(left, 2, std::max(0, right - left), height() - 4);
}

void UxHexField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const auto [width, border] = uxFieldBorder(palette, m_error, m_focused);
    p.setBrush(palette.surface.toQColor());
    p.setPen(QPen(border.toQColor(), width));
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
    const auto caption = UxTextStyles::caption(this);
    p.setFont(caption.font);
    p.setPen(caption.color.toQColor());
    p.drawText(QRectF(kPaddingHx, 0, this->width(), height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#"));
}

} // namespace pellavo::ux
