/*
 * Puts a modal question into the window's overlay and turns the button pressed in it into a
 * future's value. showUxDialog gathers the properties, wraps the dialog in an OverlayRoute and
 * pushes it; the route asks placeIn for the rectangle, and the future carries what the route is
 * popped with. Action callbacks reach the route through uxPopRoute, the close button through
 * dismiss. askYesNo builds on this and reduces the result to a bool for the two ready-made
 * questions. Growth of the body is reported to the route by the event filter, which finds it by
 * walking up the parents.
 */
#include "ux_kit/dialogs/ux_dialog.h"

#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_wrap_layout.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/theme/ux_theme_factory.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

// Kept free on each side of the dialog, so both width and height lose it twice (48 pixels).
constexpr int kDialogInset = 24;
constexpr double kDialogRadius = 12;

// The walk starts at the parent, so the widget itself is never the answer. A null widget, or one
// with no route above it, gives null, and the callers here then do nothing.
OverlayRoute* routeOf(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* route = qobject_cast<OverlayRoute*>(p)) {
            return route;
        }
    }
    return nullptr;
}

// Tests the widget itself and then its ancestors, because the focus may sit on a child inside a
// control. The window is still tested before the walk ends there.
bool insideInteractive(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const UxInteractive*>(w)) {
            return true;
        }
        if (w->isWindow()) {
            break;
        }
    }
    return false;
}

void setLabelStyle(QLabel* label, const UxTextStyle& style)
{
    label->setFont(style.font);
    // Starting from the label's own palette keeps every role other than WindowText as it was.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color.toQColor());
    label->setPalette(pal);
}

} // namespace

int widthOf(UxDialogSize size)
{
    switch (size) {
    case UxDialogSize::small:
        return 400;
    case UxDialogSize::medium:
        return 560;
    case UxDialogSize::large:
        return 880;
    }
    // Reached only by a value outside the enumeration; it falls back to the small width.
    return 400;
}

OxColor uxBarrierColor(const OxThemePalette& palette)
{
    return lerp(palette.surface, palette.foreground, 0.5).withAlpha(0.3);
}

std::shared_ptr<const DesktopOxLocalizations> desktopOxLocalizationsOf(const QWidget* context)
{
    // A null context takes the same path as a widget without a localizations scope.
    const auto* scope = context ? findContextValue<l10n::LocalizationsScope>(context) : nullptr;
    return DesktopOxLocalizations::of(scope);
}

UxDialog::Bounds UxDialog::boundsIn(UxDialogSize size, QSize window)
{
    // For the medium class in a window 640 wide, 560 is below 592, so minimum and maximum are both
    // 560. In a window 600 wide, 560 is not below 552, so the minimum drops to 0 and placeIn can
    // shrink the dialog to 552. The height limit never goes below 0.
    const int w = widthOf(size);
    return {w < window.width() - 2 * kDialogInset ? w : 0, w, std::max(0, window.height() - 2 * kDialogInset)};
}

UxDialog::UxDialog(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("UxDialog"));
    // Takes the keys its controls leave, but Tab never stops on the frame itself.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 16, 12, 8);
    titleRow->setSpacing(8);
    m_title = new QLabel(m_props.title, this);
    m_title->setObjectName(QStringLiteral("UxDialog title"));
    m_title->setWordWrap(true);
    // Plain text shows a title containing markup characters literally instead of interpreting it
    // as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAccessibleName(m_props.title);
    titleRow->addWidget(m_title, 1);
    if (m_props.showCloseButton) {
        UxIconButton::Props close;
        close.icon = OxIcons::close;
        close.tooltip = desktopOxLocalizationsOf(parent ? parent : this)->close();
        close.onPressed = [this] { dismiss(); };
        close.skipTraversal = true;
        m_close = new UxIconButton(std::move(close), this);
        m_close->setObjectName(QStringLiteral("UxDialog fechar"));
        titleRow->addWidget(m_close, 0, Qt::AlignTop);
    }
    column->addLayout(titleRow);

    m_body = new QScrollArea(this);
    m_body->setObjectName(QStringLiteral("UxDialog body"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->viewport()->setAutoFillBackground(false);
    m_body->setFocusPolicy(Qt::NoFocus);
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* bodyColumn = new QVBoxLayout(inner);
    // Without an action row the space below the body belongs to the frame, so
    // neither the body nor its scrollbar reaches the rounded bottom corners.
    const int below = m_props.actions.empty() ? 0 : 16;
    bodyColumn->setContentsMargins(24, 0, 24, below);
    bodyColumn->setSpacing(0);
    if (m_props.message) {
        m_message = new QLabel(*m_props.message, inner);
        m_message->setObjectName(QStringLiteral("UxDialog message"));
        m_message->setWordWrap(true);
        m_message->setTextFormat(Qt::PlainText);
        bodyColumn->addWidget(m_message);
    }
    // The gap separates message and content, so it is added only when both are present.
    if (m_props.message && m_props.content) {
        bodyColumn->addSpacing(12);
    }
    if (m_props.content) {
        // The layout belongs to inner, so adding the content reparents it there and it is deleted
        // with the dialog.
        bodyColumn->addWidget(m_props.content);
    }
    // Takes up spare height, so that short content stays at the top of the body instead of being
    // spread out.
    bodyColumn->addStretch(1);
    m_body->setWidget(inner);
    // setWidget makes it fill itself; the frame paints the background.
    inner->setAutoFillBackground(false);
    // Content that grows once shown (a report computed after the dialog came)
    // makes the dialog grow with it, up to its largest height.
    inner->installEventFilter(this);
    column->addWidget(m_body, 1);
    if (m_props.actions.empty()) {
        column->addSpacing(16);
    }

    if (!m_props.actions.empty()) {
        // Buttons whose labels do not fit side by side go on to a further line.
        auto* row = new UxWrapLayout(nullptr, 8, Qt::AlignRight);
        row->setContentsMargins(24, 8, 24, 16);
        for (const auto& action : m_props.actions) {
            // The button gets a copy of the callback, while m_props keeps its own for the Enter
            // key. Both paths therefore run the same action.
            auto* button = new UxButton({.label = action.label, .onPressed = action.onPressed, .kind = action.kind,
                                         .isDefault = action.isDefault},
                                        this);
            button->setObjectName(QStringLiteral("UxDialog action ") + action.label);
            m_buttons.push_back(button);
            row->addWidget(button);
        }
        column->addLayout(row);
    }
    // Must come after the labels are created, because applyTheme uses m_title directly.
    applyTheme();

    // Once shown, the frame takes the focus so that Enter and Escape work at once
    // and the first Tab moves to its first control.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !hasFocus()) {
            setFocus(Qt::OtherFocusReason);
        }
    });
}

UxDialog::~UxDialog() = default;

// Computes the rectangle afresh from the area and the current layout, so it can be called again
// whenever either changes. The width is settled first, because the height of wrapped text and
// wrapped buttons depends on it.
QRect UxDialog::placeIn(const QRect& area) const
{
    const Bounds b = boundsIn(m_props.size, area.size());
    const int room = std::max(0, area.width() - 2 * kDialogInset);
    const int width = std::max(b.minWidth, std::min(b.maxWidth, room));
    const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    // The body's content may be taller than the body shows: ask it directly.
    int height = wanted;
    if (auto* inner = m_body->widget()) {
        const int innerHeight = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
        // Replaces the scroll area's own hint by the real height of its content. With a wanted
        // height of 300, a body hint of 200 and content of 350, the result is 300 - 200 + 350 =
        // 450. Shorter content never reduces the wanted height.
        height = std::max(height, wanted - m_body->sizeHint().height() + innerHeight);
    }
    // Beyond this limit the dialog stops growing and the body scrolls instead, so the title and
    // the buttons stay in view.
    height = std::min(height, b.maxHeight);
    return {area.center().x() - width / 2, area.center().y() - height / 2, width, height};
}

// Runs at construction and again on each context change. The fonts and colours are copied into the
// labels, so they would keep the old theme without the second call.
void UxDialog::applyTheme()
{
    const auto palette = OxThemePalette::of(this);
    setLabelStyle(m_title, UxTextStyles::title(this));
    if (m_message) {
        auto style = UxTextStyles::body(this);
        style.color = palette.foreground;
        setLabelStyle(m_message, style);
    }
    update();
}

void UxDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    OxColor background = palette.surface;
    // The theme's dialog background wins when a theme is found; the palette's surface is the
    // fallback.
    if (const auto* theme = findContextValue<UxThemeData>(this)) {
        background = theme->dialog.background;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kDialogRadius, kDialogRadius);
    p.fillPath(shape, background.toQColor());
}

void UxDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeat is refused so that holding Enter cannot run the action several times. Ignored
    // keys go on to the parent widget.
    if (!enter || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    const auto it = std::find_if(m_props.actions.begin(), m_props.actions.end(),
                                 [](const UxDialogAction& a) { return a.isDefault; });
    // Only the first default action counts. If it has no callback, a later default action is not
    // tried.
    if (it == m_props.actions.end() || !it->onPressed) {
        event->ignore();
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus)) {
        // A focused text field is judged by its line count alone: a single-line one lets Enter run
        // the default action, a multi-line one keeps the key. For any other focus inside the
        // dialog, a surrounding kit control decides.
        if (UxTextFocus::hasTextFocus(focus) ? !UxTextFocus::isSingleLine(focus) : insideInteractive(focus)) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // The action may close and delete the dialog, and m_props with it. Calling a local copy keeps
    // the running function alive until it returns.
    auto onPressed = it->onPressed;
    onPressed();
}

bool UxDialog::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyTheme();
        return true;
    }
    return QWidget::event(event);
}

bool UxDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the request before the inner widget has handled it, so the route is not
    // placed here but on a later turn of the event loop, when the new size hints are known.
    if (event->type() == QEvent::LayoutRequest && m_body && watched == m_body->widget()) {
        if (auto* route = routeOf(this)) {
            // The route is both the timer's context and a guarded pointer, so nothing runs once it
            // is deleted; a route already closing is left where it is.
            QTimer::singleShot(0, route, [route = QPointer<OverlayRoute>(route)] {
                if (route && !route->isClosing()) {
                    route->placeContent();
                }
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Does nothing when the dialog is shown outside a route.
void UxDialog::dismiss()
{
    if (auto* route = routeOf(this)) {
        route->maybePop();
    }
}

// Returns at once; the answer arrives later through the future. The dialog takes over the content
// widget and the actions.
model::Future<RouteResult> showUxDialog(QWidget* context, const QString& title, std::vector<UxDialogAction> actions,
                                        std::optional<QString> message, QWidget* content, UxDialogSize size,
                                        bool barrierDismissible)
{
    UxDialog::Props props;
    props.title = title;
    props.message = std::move(message);
    props.content = content;
    props.actions = std::move(actions);
    props.size = size;
    props.showCloseButton = true;
    auto* host = OverlayHost::of(context);
    auto* dialog = new UxDialog(std::move(props), host->window());
    OverlayRoute::Props route;
    route.kind = OverlayRoute::Kind::modal;
    route.dismissible = barrierDismissible;
    route.scrim = uxBarrierColor(OxThemePalette::of(context, false));
    route.fadeMs = 150;
    // The cast relies on the route's content being the UxDialog created above.
    route.place = [](const QRect& area, const QWidget& content) {
        return static_cast<const UxDialog&>(content).placeIn(area);
    };
    auto* r = new OverlayRoute(dialog, std::move(route));
    r->setObjectName(QStringLiteral("UxDialog route"));
    return host->push(r);
}

// Acts on whichever route is on top, not on the one holding the context, so a caller must act
// while its own dialog is the topmost. With no route open it does nothing.
void uxPopRoute(QWidget* context, RouteResult result)
{
    if (auto* route = OverlayHost::of(context)->current()) {
        route->pop(std::move(result));
    }
}

// The guarded pointer is what makes a late press harmless after the content is deleted. A null
// content gives a button that does nothing.
UxDialogAction uxCancelAction(const QWidget* context, QWidget* content)
{
    QPointer<QWidget> shown = content;
    return {desktopOxLocalizationsOf(context)->cancel(),
            [shown] {
                if (shown)
                    uxPopRoute(shown, std::nullopt);
            },
            UxButtonKind::secondary, false};
}

namespace {

// Two actions, each closing the dialog with its own answer; any other close is false.
model::Future<bool> askYesNo(QWidget* context, const QString& title, const QString& message,
                             std::vector<std::pair<UxDialogAction, bool>> answers)
{
    QPointer<QWidget> where(context);
    std::vector<UxDialogAction> actions;
    for (auto& [action, value] : answers) {
        // Overwrites whatever callback the caller passed, which is why the questions below leave
        // it empty. The answer is copied into the callback, since the loop variable refers to a
        // local vector.
        action.onPressed = [where, value = value] {
            if (where) {
                uxPopRoute(where, QVariant(value));
            }
        };
        actions.push_back(std::move(action));
    }
    // An empty result, as after Escape, becomes false, the same as an explicit false; a caller
    // cannot tell the two apart.
    return showUxDialog(context, title, std::move(actions), message)
        .then(context, [](const RouteResult& r) { return r && r->toBool(); });
}

} // namespace

// The order of the pairs is the order of the buttons, so the confirming one comes last. The bool
// beside each action is the answer it gives.
model::Future<bool> UxConfirmDialog::show(QWidget* context, const QString& title, const QString& message,
                                          const QString& confirmLabel)
{
    const auto texts = desktopOxLocalizationsOf(context);
    return askYesNo(context, title, message,
                    {{{texts->cancel(), {}, UxButtonKind::secondary, false}, false},
                     {{confirmLabel, {}, UxButtonKind::primary, true}, true}});
}

// Here true means leaving and losing the changes. The default sits on the false answer, so Enter,
// Escape and the scrim all keep the user editing.
model::Future<bool> UxDiscardChangesDialog::show(QWidget* context)
{
    const auto texts = desktopOxLocalizationsOf(context);
    return askYesNo(context, texts->leaveGuardTitle(), texts->leaveGuardMessage(),
                    {{{texts->leaveGuardLeave(), {}, UxButtonKind::secondary, false}, true},
                     {{texts->leaveGuardKeepEditing(), {}, UxButtonKind::primary, true}, false}});
}

} // namespace pellavo::ux
