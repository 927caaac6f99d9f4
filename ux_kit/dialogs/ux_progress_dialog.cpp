/*
 * Shows the progress of a long task and the application's about panel as modal overlay routes. For
 * progress, the caller keeps a shared controller: each change to it notifies the dialog, whose
 * sync rewrites the message, bar, percentage and cancel button from the controller's state.
 * Cancelling only marks the controller and tells the caller; the dialog stays until the
 * controller's close takes its route away. The about panel is a separate widget that paints its
 * own frame, and it closes itself through its route.
 */
#include "ux_kit/dialogs/ux_progress_dialog.h"

#include "l10n/localizations_scope.h"
#include "l10n/number_formats.h"
#include "ox_kit/base/after_frame.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/progress/ox_progress.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::ux {

namespace {

constexpr int kProgressGap = 12;
constexpr int kAboutInset = 24;

// Returns null when no route lies above the widget; the widget itself is not considered.
ox::OverlayRoute* enclosingRoute(const QWidget* w)
{
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* route = qobject_cast<ox::OverlayRoute*>(p)) {
            return route;
        }
    }
    return nullptr;
}

// Stops before the given ancestor, so the dialog itself and what lies around it never count as a
// control.
bool inSelfActivatingControl(const QWidget* w, const QWidget* stop)
{
    for (; w && w != stop; w = w->parentWidget()) {
        if (qobject_cast<const UxInteractive*>(w)) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- controller ----

void UxProgressController::update(std::optional<double> progress, std::optional<QString> message)
{
    // Progress is replaced even by an empty value, which hides the percentage. A missing message
    // means no change: update(0.5) after a message "Copying" keeps "Copying".
    m_progress = progress;
    if (message) {
        m_message = std::move(message);
    }
    notifyListeners();
}

// Only raises a flag and notifies; it neither stops the task nor closes the dialog. The task's
// owner has to react and call close when done.
void UxProgressController::cancel()
{
    // A second call returns before notifying, so listeners hear of the cancellation once.
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    notifyListeners();
}

// May be called repeatedly or after the route has ended by itself; it then returns without
// notifying.
void UxProgressController::close()
{
    // The member is cleared before the route is touched, so a nested call to close during the pop
    // finds nothing left to do. The local guarded pointer still serves the rest of this function.
    QPointer<ox::OverlayRoute> route = m_route;
    m_route = nullptr;
    if (!m_showing) {
        return;
    }
    m_showing = false;
    if (!route || route->isClosing()) {
        return;
    }
    auto* host = ox::OverlayHost::of(route);
    // Popping is right only for the topmost route. If another dialog has opened above this one,
    // the route is taken out from beneath it instead.
    if (host && host->current() == route) {
        route->pop();
    } else {
        route->remove();  // the routes above stay
    }
    notifyListeners();
}

// ---- dialog ----

QString UxProgressDialog::percentLabel(const QWidget* context, double value)
{
    // NaN is caught first because clamp would let it through and converting it to int is
    // undefined. Values outside the range are pulled in: 1.7 gives 100 and -0.2 gives 0. Inside
    // it, 0.426 becomes 42.6 and rounds to 43.
    const double f = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    const int whole = static_cast<int>(std::round(f * 100));
    const auto* scope = context ? ox::findContextValue<l10n::LocalizationsScope>(context) : nullptr;
    // The number is formatted for the scope's locale, or as English when there is no scope.
    if (scope) {
        if (auto text = l10n::formatPercent(scope->locale().name(), whole)) {
            return *text;
        }
    } else if (auto text = l10n::formatPercent(QStringLiteral("en"), whole)) {
        return *text;
    }
    // Reached when the formatter has no result for the locale; the kit's own translated text then
    // carries the number.
    return ox::ComponentOxLocalizations::of(scope)->percentLabel(whole);
}

namespace {

// Exists because the base class needs its properties before the derived constructor's body can
// run.
UxDialog::Props progressProps(const QString& title, QWidget* content, std::function<void()> cancel,
                              const QString& label)
{
    UxDialog::Props p;
    p.title = title;
    p.content = content;
    p.size = UxDialogSize::small;
    // Without a close button, the cancel button is the one control the frame offers. It is not a
    // default action, so Enter does not cancel the task.
    p.showCloseButton = false;
    p.actions = {{label, std::move(cancel), UxButtonKind::secondary, false}};
    return p;
}

} // namespace

// The base is built first, so cancelLabel is still intact when read there and is moved into the
// member only afterwards. The callback captures this before construction ends, which works because
// it runs only on a later press.
UxProgressDialog::UxProgressDialog(std::shared_ptr<UxProgressController> controller, QString title,
                                   std::function<void()> onCancel, std::optional<QString> cancelLabel, QWidget* parent)
    : UxDialog(progressProps(title, new QWidget, [this] { cancelStep(); },
                             cancelLabel.value_or(desktopOxLocalizationsOf(parent)->cancel())),
               parent),
      m_controller(std::move(controller)), m_onCancel(std::move(onCancel)), m_cancelLabel(std::move(cancelLabel))
{
    setObjectName(QStringLiteral("UxProgressDialog"));
    // The empty widget created in the initializer list, already placed in the body by the base; it
    // is filled here.
    QWidget* content = props().content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_messageText = new ox::KitText(content);
    m_messageText->setObjectName(QStringLiteral("UxProgressDialog mensagem"));
    column->addWidget(m_messageText);
    m_gap = new QWidget(content);
    m_gap->setFixedHeight(kProgressGap);
    column->addWidget(m_gap);
    auto* row = new QHBoxLayout;
    row->setSpacing(kProgressGap);
    ox::OxProgressBar::Props bar;
    bar.label = title;
    m_bar = new ox::OxProgressBar(bar, content);
    row->addWidget(m_bar, 1, Qt::AlignVCenter);
    m_percent = new ox::KitText(content);
    m_percent->setObjectName(QStringLiteral("UxProgressDialog percentagem"));
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
    column->addLayout(row);
    // The callback captures this, so the destructor must remove it by the handle kept here.
    m_listener = m_controller->addListener([this] { sync(); });
    // The first call shows what the controller already holds, since no notification has come yet.
    sync();
}

// The caller may keep the controller longer than the dialog lives; a listener left behind would
// call into a deleted object.
UxProgressDialog::~UxProgressDialog()
{
    m_controller->removeListener(m_listener);
}

// Rebuilds everything from the controller's present state and not from what changed, so it can run
// at any time and in any number. It reads the controller without changing it, so it causes no
// further notification.
void UxProgressDialog::sync()
{
    const UxProgressController& c = *m_controller;
    const bool hasMessage = c.message().has_value();
    if (hasMessage) {
        UxTextStyle style = UxTextStyles::body(this);
        style.color = ox::OxThemePalette::of(this, false).foreground;
        ox::KitText::Props p = uxTextProps(style, *c.message());
        p.maxLines = 0;
        p.liveRegion = true;
        m_messageText->setProps(p);
    }
    m_messageText->setVisible(hasMessage);
    m_gap->setVisible(hasMessage);
    // Copying the present properties keeps the label set at construction; only the value changes.
    ox::OxProgressBar::Props bar = m_bar->props();
    bar.value = c.progress();
    m_bar->setProps(bar);
    // Without a progress value the old text stays in the label, but the label is hidden below.
    if (c.progress()) {
        ox::KitText::Props p = uxTextProps(UxTextStyles::caption(this).withTabularFigures(),
                                           percentLabel(this, *c.progress()));
        p.liveRegion = true;
        m_percent->setProps(p);
    }
    m_percent->setVisible(c.progress().has_value());
    UxButton* button = cancelButton();
    // Starts from the button's present properties, so its kind is kept while label and callback
    // are replaced.
    UxButton::Props b = button->buttonProps();
    if (c.cancelled()) {
        b.label = desktopOxLocalizationsOf(this)->progressCancelling();
        // Without a callback the button is disabled, which shows that the request was taken and
        // prevents a second one.
        b.onPressed = nullptr;
    } else {
        b.label = m_cancelLabel.value_or(desktopOxLocalizationsOf(this)->cancel());
        b.onPressed = [this] { cancelStep(); };
    }
    button->setButtonProps(b);
}

// Shared by the cancel button and Escape. The early return makes the caller's callback run at most
// once, and not at all if the controller was cancelled before.
void UxProgressDialog::cancelStep()
{
    if (m_controller->cancelled()) {
        return;
    }
    // The controller is marked first, so the button is already disabled and cancelled() is true
    // when the caller's callback runs.
    m_controller->cancel();
    if (m_onCancel) {
        m_onCancel();
    }
}

void UxProgressDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape asks to cancel the task instead of closing the dialog. Repeats of a held key are
    // accepted too, so they do not travel on to the parents, but they trigger nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat()) {
            cancelStep();
        }
        return;
    }
    UxDialog::keyPressEvent(event);
}

// Returns while the dialog is up. The caller reports through the controller and must call its
// close, as neither the scrim nor Escape ends the dialog.
std::shared_ptr<UxProgressController> showUxProgressDialog(QWidget* context, std::function<void()> onCancel,
                                                           const QString& title, std::optional<QString> cancelLabel,
                                                           std::optional<QString> message)
{
    auto controller = std::make_shared<UxProgressController>();
    // Set directly, before the dialog exists: nobody is listening yet, and the dialog's
    // constructor reads it in its first sync.
    controller->m_message = std::move(message);
    auto* host = ox::OverlayHost::of(context);
    auto* dialog = new UxProgressDialog(controller, title, std::move(onCancel), std::move(cancelLabel), host->window());
    ox::OverlayRoute::Props route;
    route.kind = ox::OverlayRoute::Kind::modal;
    route.dismissible = false;
    route.scrim = uxBarrierColor(ox::OxThemePalette::of(context, false));
    route.willPop = [] { return false; };  // only the controller closes it
    route.place = [](const QRect& area, const QWidget& content) {
        return static_cast<const UxDialog&>(content).placeIn(area);
    };
    auto* r = new ox::OverlayRoute(dialog, std::move(route));
    r->setObjectName(QStringLiteral("UxProgressDialog route"));
    // Both are set before the push, so that the controller is already consistent when the route is
    // shown or finishes.
    controller->m_route = r;
    controller->m_showing = true;
    std::weak_ptr<UxProgressController> weak = controller;
    QPointer<ox::OverlayRoute> pushed = r;
    // Covers a route that ends by other means than close. The weak pointer keeps this callback
    // from prolonging the controller's life.
    host->push(r).whenDone(host, [weak, pushed](const auto&) {
        auto c = weak.lock();
        // The state is reset only if the controller still refers to this very route.
        if (c && c->m_route == pushed) {
            c->m_route = nullptr;
            c->m_showing = false;
        }
    });
    return controller;
}

// ---- about ----

UxAboutDialog::UxAboutDialog(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("UxAboutDialog"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_props.applicationName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(kAboutInset, kAboutInset, kAboutInset, 16);
    body->setSpacing(0);
    const ox::OxThemePalette palette = ox::OxThemePalette::of(parent ? parent : this, false);
    const QWidget* ctx = parent ? parent : this;
    if (m_props.icon) {
        // The dialog takes ownership of the icon and forces it to 64 by 64, whatever size it came
        // with.
        m_props.icon->setParent(this);
        m_props.icon->setFixedSize(64, 64);
        body->addWidget(m_props.icon, 0, Qt::AlignHCenter);
        body->addSpacing(12);
    }
    // Adds one centred, wrapping text to the body; the order of the calls below is the order on
    // screen.
    const auto addText = [&](const QString& text, UxTextStyle style, const char* name) {
        auto* t = new ox::KitText(this);
        t->setObjectName(QLatin1String(name));
        ox::KitText::Props p = uxTextProps(style, text);
        p.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        p.maxLines = 0;
        t->setProps(p);
        body->addWidget(t);
        return t;
    };
    addText(m_props.applicationName, UxTextStyles::sized(ctx, 20, std::nullopt, 600), "UxAboutDialog nome");
    body->addSpacing(4);
    UxTextStyle muted = UxTextStyles::body(ctx);
    muted.color = palette.textMuted;
    addText(m_props.description, muted, "UxAboutDialog descrição");
    body->addSpacing(8);
    addText(m_props.version, UxTextStyles::body(ctx).withTabularFigures(), "UxAboutDialog versão");
    body->addSpacing(12);
    addText(m_props.legalese, UxTextStyles::caption(ctx), "UxAboutDialog aviso");
    if (!m_props.links.empty()) {
        body->addSpacing(12);
        m_links = new QWidget(this);
        m_links->setObjectName(QStringLiteral("UxAboutDialog ligações"));
        auto* row = new QHBoxLayout(m_links);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        // This stretch and the one after the loop share the spare width equally, which centres the
        // links.
        row->addStretch();
        for (const UxAboutLink& link : m_props.links) {
            UxButton::Props b;
            b.label = link.label;
            b.onPressed = link.onPressed;
            b.kind = UxButtonKind::text;
            b.icon = link.icon;
            row->addWidget(new UxButton(b, m_links));
        }
        row->addStretch();
        body->addWidget(m_links);
    }
    outer->addLayout(body);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kAboutInset, 8, kAboutInset, 16);
    footer->addStretch();
    UxButton::Props close;
    close.label = desktopOxLocalizationsOf(ctx)->close();
    close.kind = UxButtonKind::secondary;
    close.isDefault = true;
    close.onPressed = [this] { dismiss(); };
    m_close = new UxButton(close, this);
    m_close->setObjectName(QStringLiteral("UxAboutDialog fechar"));
    footer->addWidget(m_close);
    outer->addLayout(footer);
    // Key presses go to the focused widget, so the panel takes the focus once shown; otherwise
    // Enter would not reach it.
    ox::runAfterFrame(this, [this] {
        if (!hasFocus()) {
            setFocus(Qt::OtherFocusReason);
        }
    });
}

QRect UxAboutDialog::placeIn(const QRect& area) const
{
    const int maxWidth = 400;
    // An area 500 wide leaves 452, so the width is fixed at 400. An area 430 wide leaves 382, so
    // the minimum drops to 0 and the panel becomes 382 wide.
    const int minWidth = area.width() - 2 * kAboutInset > 400 ? 400 : 0;
    const int room = std::max(0, area.width() - 2 * kAboutInset);
    const int width = std::max(minWidth, std::min(maxWidth, room));
    // A layout without height-for-width reports a negative total, in which case the size hint is
    // used. Either height is capped at the area less 48.
    const int height = std::min(layout()->totalHeightForWidth(width) > 0 ? layout()->totalHeightForWidth(width)
                                                                          : sizeHint().height(),
                                std::max(0, area.height() - 2 * kAboutInset));
    return {area.center().x() - width / 2, area.center().y() - height / 2, width, height};
}

void UxAboutDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, ox::OxThemePalette::of(this).surface.toQColor());
}

void UxAboutDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    // With the focus on the panel itself or on nothing that activates itself, Enter closes the
    // panel.
    if (focus && focus != this && isAncestorOf(focus) && inSelfActivatingControl(focus, this)) {
        event->ignore();  // a link button activates itself
        return;
    }
    event->accept();
    dismiss();
}

// Does nothing while the panel is not inside a route.
void UxAboutDialog::dismiss()
{
    if (auto* route = enclosingRoute(this)) {
        route->maybePop();
    }
}

// The icon may be null, and then no space is reserved for it. When given, it passes to the dialog.
model::Future<void> showUxAboutDialog(QWidget* context, const QString& legalese, QWidget* icon,
                                      std::vector<UxAboutLink> links, const QString& description,
                                      const QString& version)
{
    auto* host = ox::OverlayHost::of(context);
    UxAboutDialog::Props props;
    props.icon = icon;
    props.applicationName = QStringLiteral("Pellavo");
    props.version = version;
    props.description = description;
    props.legalese = legalese;
    props.links = std::move(links);
    auto* dialog = new UxAboutDialog(std::move(props), host->window());
    ox::OverlayRoute::Props route;
    route.kind = ox::OverlayRoute::Kind::modal;
    route.dismissible = true;
    route.scrim = uxBarrierColor(ox::OxThemePalette::of(context, false));
    route.place = [](const QRect& area, const QWidget& content) {
        return static_cast<const UxAboutDialog&>(content).placeIn(area);
    };
    auto* r = new ox::OverlayRoute(dialog, std::move(route));
    r->setObjectName(QStringLiteral("UxAboutDialog route"));
    // The panel has no answer to give, so the route's result is dropped and the future only tells
    // that it has closed.
    return host->push(r).then(host, [](const ox::RouteResult&) {});
}

} // namespace pellavo::ux
