#include "ux_kit/fields/ux_inline_editable.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

// The edit field's frame: the accent border (foreground in high contrast).
class UxInlineEditable::Box : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = OxThemePalette::of(this);
        const double w = kFieldBorder;
        p.setPen(QPen((palette.highContrast ? palette.foreground : palette.accent).toQColor(), w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), kDisplayRadius - w / 2,
                          kDisplayRadius - w / 2);
    }
};

UxInlineEditable::UxInlineEditable(Props props, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UxInlineEditable"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_display = new UxInteractive(this);
    m_display->setObjectName(QStringLiteral("UxInlineEditable"));
    m_display->installEventFilter(this);
    layout->addWidget(m_display);

    m_box = new Box(this);
    m_box->setObjectName(QStringLiteral("UxInlineEditable box"));
    auto* boxLayout = new QHBoxLayout(m_box);
    const int side = kFieldPad + int(std::ceil(kFieldBorder));
    boxLayout->setContentsMargins(side, 2, side, 2);
    m_field = new QLineEdit(m_box);
    m_field->setObjectName(QStringLiteral("UxInlineEditable campo"));
    m_field->setFrame(false);
    m_field->setTextMargins(0, 0, 0, 0);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    boxLayout->addWidget(m_field);
    m_box->hide();
    layout->addWidget(m_box);

    setProps(std::move(props));
}

UxInlineEditable::~UxInlineEditable()
{
    // Focus leaving the field as the widgets go is no edit to commit.
    m_editing = false;
}

UxTextStyle UxInlineEditable::style() const
{
    return m_props.style.value_or(UxTextStyles::body(this));
}

void UxInlineEditable::setProps(Props props)
{
    m_props = std::move(props);
    UxInteractive::Props surface;
    surface.paint = [this](QPainter& p, const UxInteractive& self, UxStates s) {
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = OxThemePalette::of(this);
        const QRectF r(self.rect());
        if (s.hovered) {
            QPainterPath shape;
            shape.addRoundedRect(r, kDisplayRadius, kDisplayRadius);
            p.fillPath(shape, OxThemePalette::hoverOverlay(palette).toQColor());
        }
        auto st = style();
        const bool blank = m_props.text.trimmed().isEmpty();
        p.setFont(st.font);
        p.setPen((blank ? palette.textMuted : st.color).toQColor());
        const QRectF text = r.adjusted(kDisplayPad, 0, -kDisplayPad, 0);
        p.drawText(text, Qt::AlignLeading | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(blank ? QString() : m_props.text, Qt::ElideRight, int(text.width())));
        if (s.focused) {
            paintUxFocusRing(p, r, uxFocusRingDecoration(this, kDisplayRadius));
        }
    };
    // The name takes the focus and double clicks even when a click does nothing.
    surface.onPressed = [this] { uxGuardedCall("UxInlineEditable", "onTap", m_props.onTap); };
    surface.onDoubleTap = [this] { startEditing(); };
    surface.focusOnTap = true;
    surface.semanticLabel = m_props.semanticLabel;
    surface.isButton = true;
    surface.isContainer = true;
    m_display->setProps(std::move(surface));
    applyLook();
}

void UxInlineEditable::applyLook()
{
    const auto st = style();
    m_field->setFont(st.font);
    QPalette qp = m_field->palette();
    qp.setColor(QPalette::Text, st.color.toQColor());
    qp.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    m_field->setPalette(qp);
    m_display->setAccessibleDescription(desktopOxLocalizationsOf(this)->inlineRenameHint());
    // The name and the field are one height, so starting an edit moves nothing.
    const int height = m_field->sizeHint().height() + 4;
    m_display->setFixedHeight(height);
    m_box->setFixedHeight(height);
    m_display->update();
    m_box->update();
    updateGeometry();
}

QSize UxInlineEditable::sizeHint() const
{
    const QFontMetrics fm(style().font);
    int width = fm.horizontalAdvance(m_props.text) + 2 * kDisplayPad + 1;
    if (m_editing) {
        // Room for what is typed and the caret.
        const int side = kFieldPad + int(std::ceil(kFieldBorder));
        width = std::max(width, fm.horizontalAdvance(m_field->text()) + 2 * side + 8);
    }
    return {width, m_display->height()};
}

void UxInlineEditable::startEditing()
{
    if (m_editing) {
        return;
    }
    m_field->setText(m_props.text);
    m_field->selectAll();
    m_editing = true;
    updateGeometry();
    m_box->show();
    m_field->setFocus(Qt::OtherFocusReason);
    m_display->hide();
}

void UxInlineEditable::finish(bool commit, bool refocus)
{
    if (!m_editing) {
        return;
    }
    const QString edited = m_field->text().trimmed();
    m_editing = false;
    m_display->show();
    if (refocus) {
        m_display->setFocus(Qt::OtherFocusReason);
    }
    m_box->hide();
    updateGeometry();
    if (commit && edited != m_props.text.trimmed()) {
        uxGuardedCall("UxInlineEditable", "onSubmitted", m_props.onSubmitted, edited);
    }
}

bool UxInlineEditable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && uxAnswerEnterKeyQuery(m_field, event, Qt::EnterKeyDone)) {
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int k = key->key();
        if (watched == m_display && k == Qt::Key_F2) {
            if (!key->isAutoRepeat()) {
                startEditing();
            }
            return true;
        }
        if (watched == m_field && m_editing) {
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                if (!key->isAutoRepeat()) {
                    finish(true);
                }
                return true;
            }
            if (k == Qt::Key_Escape) {
                if (!key->isAutoRepeat()) {
                    finish(false);
                }
                return true;
            }
        }
        return false;
    }
    if (watched == m_field && event->type() == QEvent::FocusOut && m_editing) {
        // The field's own context menu and a window switch leave the edit open.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            finish(true, false);
        }
    }
    return false;
}

void UxInlineEditable::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Made outside its window, it found no theme or language then: it is in it now.
    applyLook();
}

bool UxInlineEditable::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
    }
    return QWidget::event(event);
}

} // namespace pellavo::ux
