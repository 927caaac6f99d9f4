/*
 * Draws a button that shows a font family and runs the picker popover behind it. State comes in
 * through setProps, and apply turns it into size, focus, enabled state and accessible texts. A
 * left click or the Down key leads to open, which waits on showFontPicker and hands the chosen
 * text to onChanged. The button does not store the choice itself, so its owner has to send the new
 * value back through setProps. ensureFontAvailable works apart from the button.
 */
#include "desktop/features/fonts/font_picker_button.h"

#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/fonts/bundled_fonts.h"
#include "render/fonts/system_fonts.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace pellavo::desktop {

FontPickerButton::FontPickerButton(Props props, QWidget* parent) : QWidget(parent)
{
    setProps(std::move(props));
}

void FontPickerButton::setProps(Props props)
{
    m_props = std::move(props);
    apply();
}

void FontPickerButton::apply()
{
    setFixedSize(int(m_props.width), kHeight);
    if (m_props.key)
        setObjectName(*m_props.key);
    setToolTip(m_props.tooltip);
    setAccessibleName(m_props.tooltip);
    setAccessibleDescription(shownText());
    setFocusPolicy(isEnabledControl() ? Qt::StrongFocus : Qt::NoFocus);
    setEnabled(isEnabledControl());
    update();
}

// A label that is present wins even when it is an empty text; the value is shown only without one,
// and neither gives an empty text.
QString FontPickerButton::shownText() const
{
    if (m_props.label)
        return *m_props.label;
    return m_props.value.value_or(QString());
}

QSize FontPickerButton::sizeHint() const
{
    return {int(m_props.width), kHeight};
}

void FontPickerButton::open()
{
    if (!isEnabledControl())
        return;
    // Copied now, so the answer goes to the handler that was set when the picker opened, even if
    // setProps replaces it meanwhile.
    const auto onChanged = m_props.onChanged;
    // A choice that arrives after the button has gone still reaches its owner.
    showFontPicker(this, m_props.value, m_props.automaticLabel)
        .whenDone(QCoreApplication::instance(), [onChanged](const auto& done) {
            // Two layers are tested: whether there is a result at all, then whether a text was
            // chosen. An empty text passes both, as it stands for the automatic entry.
            if (const auto answer = done.value(); answer && *answer)
                onChanged(**answer);
        });
}

void FontPickerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    const bool enabled = isEnabledControl();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette.border.toQColor(), 1));
    painter.setBrush(palette.controlFill.toQColor());
    painter.drawRoundedRect(box, 4, 4);
    if (enabled && (m_hover || m_pressed)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush((m_pressed ? ox::OxThemePalette::pressedOverlay(palette)
                                    : ox::OxThemePalette::hoverOverlay(palette))
                             .toQColor());
        painter.drawRoundedRect(box, 4, 4);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette.accent.toQColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    }
    const QColor ink = (enabled ? palette.foreground : palette.textMuted).toQColor();
    // Room for the arrow stays free on the right: at a width of 132 the text has 100 px and ends
    // at 108, while the arrow spans 114 to 122.
    const QRect text = rect().adjusted(8, 0, -24, 0);
    painter.setPen(ink);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(shownText(), Qt::ElideRight, text.width()));
    const double x = width() - 14;
    const double y = height() / 2.0;
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{QPointF(x - 4, y - 2), QPointF(x, y + 2), QPointF(x + 4, y - 2)});
}

void FontPickerButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabledControl()) {
        m_pressed = true;
        update();
    }
}

void FontPickerButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the button drops the click. The pressed state is cleared before open, so
    // the button is not left drawn as pressed under the popover.
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    update();
    if (tap)
        open();
}

void FontPickerButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && isEnabledControl()) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FontPickerButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void FontPickerButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

model::Future<std::optional<QString>> showFontPicker(QWidget* context, const std::optional<QString>& current,
                                                     const std::optional<QString>& automaticLabel)
{
    const auto t = appTextsOf(context);
    FontPickerPanel::Props props{.current = current, .automaticLabel = automaticLabel, .fonts = processSystemFonts()};
    return ux::showUxPopover(
               context,
               [props](QWidget* parent) -> QWidget* {
                   // The handler needs the panel, yet has to be in the props before the panel is
                   // constructed. The shared pointer starts empty and is filled below; being a
                   // QPointer, it turns null once the panel is deleted.
                   auto shown = std::make_shared<QPointer<FontPickerPanel>>();
                   FontPickerPanel::Props withClose = props;
                   withClose.onSelected = [shown](const QString& family) {
                       if (*shown)
                           ux::uxPopRoute(*shown, QVariant(family));
                   };
                   *shown = new FontPickerPanel(withClose, parent);
                   return *shown;
               },
               t->fontPickerTitle(), 300, ux::UxPopoverOptions{.maxHeight = 440})
        .then(context, [](const ox::RouteResult& result) -> std::optional<QString> {
            // A dismissal has no text to give and becomes none, while the automatic entry arrives
            // as a present but empty text.
            if (!result || !result->canConvert<QString>())
                return std::nullopt;
            return result->toString();
        });
}

model::Future<bool> ensureFontAvailable(QWidget* context, const QString& family, ux::UxToastService* toasts)
{
    if (family.trimmed().isEmpty())
        return model::Future<bool>::ready(false);
    render::SystemFonts* fonts = processSystemFonts();
    // Built-in families need no loading, and without a font service there is nothing to ask, so
    // both answer true at once.
    if (render::BundledFonts::find(family) || !fonts)
        return model::Future<bool>::ready(true);
    model::Promise<bool> answer;
    // The load may finish after the context is deleted: the toast is then skipped, but the promise
    // is still completed.
    QPointer<QWidget> mounted = context;
    fonts->ensureLoaded(family, [answer, mounted, family, toasts](bool loaded) mutable {
        if (!loaded && mounted && toasts)
            toasts->show(mounted, ux::UxToastKind::error, appTextsOf(mounted)->fontLoadFailed(family));
        answer.complete(loaded);
    });
    return answer.future();
}

} // namespace pellavo::desktop
