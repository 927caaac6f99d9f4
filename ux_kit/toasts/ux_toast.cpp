/*
 * Keeps a short list of toasts and shows them as cards in one overlay entry of a window. The
 * service owns the list, and after each change the entry compares its cards with it by id,
 * removing and adding only what differs. A card runs its own countdown and, when that ends or a
 * button is pressed, reports back through onDismiss, which takes its id off the list and so
 * removes the card. The countdown stops under the mouse and is held while the card is hidden. The
 * entry exists only while there are toasts to show and is made again when they move to another
 * overlay.
 */
#include "ux_kit/toasts/ux_toast.h"

#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_owner_call.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/theme/ux_text_styles.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <typeinfo>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kToastRadius = 8;
// Room around the column for the cards' shadow.
constexpr int kShadowMargin = 12;

// An error shows the warning icon; info, and a value outside the enumerators, falls through to the
// info icon.
OxIcons iconOf(UxToastKind kind)
{
    switch (kind) {
    case UxToastKind::success:
        return OxIcons::success;
    case UxToastKind::error:
        return OxIcons::warning;
    case UxToastKind::info:
        break;
    }
    return OxIcons::info;
}

} // namespace

UxToast::UxToast(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("UxToast"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(m_props.message);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(0);

    m_icon = new OxIcon(iconOf(m_props.kind), 16, std::nullopt, this);
    m_icon->setObjectName(QStringLiteral("UxToast icon"));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(8);

    m_message = new KitText(this);
    m_message->setObjectName(QStringLiteral("UxToast message"));
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 4, 0, 4);
    text->addWidget(m_message);
    row->addLayout(text, 1);

    // The texts are looked up once, here, so the button labels stay in the language found at
    // construction.
    const auto texts = desktopOxLocalizationsOf(parent ? parent : this);
    // Without an undo callback no button is made, and m_undo is not assigned here.
    if (m_props.onUndo) {
        UxButton::Props undo;
        undo.label = m_props.undoLabel.value_or(texts->toastUndo());
        undo.kind = UxButtonKind::text;
        undo.onPressed = [this] {
            // Undo first; the toast goes even when it fails.
            uxCallOwner("UxToast", "desfazer", m_props.onUndo);
            dismiss();
        };
        m_undo = new UxButton(std::move(undo), this);
        m_undo->setObjectName(QStringLiteral("UxToast undo"));
        row->addWidget(m_undo, 0, Qt::AlignVCenter);
    }

    UxIconButton::Props close;
    close.icon = OxIcons::close;
    close.tooltip = texts->toastClose();
    close.size = 28;
    close.onPressed = [this] { dismiss(); };
    m_close = new UxIconButton(std::move(close), this);
    m_close->setObjectName(QStringLiteral("UxToast close"));
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    applyLook();
}

UxToast::~UxToast()
{
    // The timer's callback captures `this`, so it must not outlive the toast.
    stop();
}

// Runs at construction and again on each context change, so the message follows a new theme. The
// style's ellipsis is switched off here because a message may wrap, up to kMaxLines.
void UxToast::applyLook()
{
    KitText::Props text;
    text.text = m_props.message;
    const auto style = UxTextStyles::body(this);
    text.font = style.font;
    text.color = style.color;
    text.maxLines = kMaxLines;
    text.ellipsis = false;
    m_message->setProps(std::move(text));
    update();
}

// Starts the countdown with `ms`, or with the full duration when none is given, replacing a
// countdown already running. Whether it counts at all depends on m_props.duration and not on `ms`:
// a duration of 0 keeps the toast until it is dismissed, while a remaining time of 0 still arms
// the timer.
void UxToast::start(std::optional<int64_t> ms)
{
    stop();
    // `ms` is a copy, so showEvent can pass m_paused itself and not lose the value to this reset.
    m_paused.reset();
    const int64_t wait = ms.value_or(m_props.duration.count());
    if (m_props.duration.count() > 0) {
        m_due = KitClock::shared().now() + wait;
        m_timer = KitClock::shared().singleShot(wait, this, [this] {
            // The shot has fired, so its id is cleared first; otherwise stop() inside dismiss()
            // would cancel a timer that is already spent.
            m_timer = 0;
            dismiss();
        });
    }
}

// A timer id of 0 means that no countdown runs, which makes repeated calls harmless.
void UxToast::stop()
{
    if (m_timer != 0) {
        KitClock::shared().cancel(m_timer);
        m_timer = 0;
    }
}

void UxToast::dismiss()
{
    stop();
    // The owner usually deletes this toast from inside the call.
    auto onDismiss = m_props.onDismiss;
    uxCallOwner("UxToast", "fechar", onDismiss);
}

void UxToast::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show starts the full countdown and announces the toast; later shows only resume a
    // held one. If the mouse is already over the card nothing starts yet, and leaveEvent does it.
    if (!m_started) {
        m_started = true;
        if (!underMouse()) {
            start();
        }
        announceLiveRegion(this);
    } else if (m_paused && !underMouse()) {
        start(m_paused);
    }
}

void UxToast::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hiding the entry hides its cards too, so this also runs when the service withholds the
    // toasts. A 5000 ms countdown hidden after 1500 ms leaves 3500 ms for the next show. The rest
    // is worked out before stop() and is at least 0, even when the due time has passed.
    if (isCounting()) {
        const int64_t left = std::max<int64_t>(0, m_due - KitClock::shared().now());
        stop();
        m_paused = left;
    }
}

void UxToast::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Hovering discards the time already run: leaving the card starts the full duration again, not
    // the rest.
    stop();
    m_paused.reset();
}

void UxToast::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    start();
}

bool UxToast::event(QEvent* event)
{
    if (event->type() == ContextChangedEvent::eventType()) {
        applyLook();
    }
    return QWidget::event(event);
}

void UxToast::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const double border = palette.highContrast ? 1.5 : 1.0;
    // The stroke is centred on the path, so the box is inset by half the border (0.75 px for 1.5)
    // to keep the whole line inside the widget.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kToastRadius, kToastRadius);
    p.setPen(QPen((palette.highContrast ? palette.foreground : palette.toastBorder).toQColor(), border));
    paintInBands(p, rect(), [&](const QRectF&) {
        p.fillPath(shape, palette.toastBackground.toQColor());
        p.drawPath(shape);
    });
}

// The overlay entry: a right-aligned column of the cards, newest lowest, kept
// insets + 16 px from the window's right and bottom edges. Cards are keyed by id,
// so a toast's timer and hover survive others coming and going.
class UxToastHost : public QWidget {
public:
    // The window is the parent and is also watched for resizes, because the cards are placed from
    // its right and bottom edges.
    UxToastHost(UxToastService* service, QWidget* window) : QWidget(window), m_service(service)
    {
        setObjectName(QStringLiteral("UxToastHost"));
        setAttribute(Qt::WA_NoSystemBackground);
        window->installEventFilter(this);
    }

    // Brings the cards in line with the service's list: first the views whose id is gone are
    // removed, then views are made for new ids. The others are left untouched, so their countdowns
    // run on.
    void rebuild()
    {
        const auto& toasts = m_service->toasts();
        for (auto it = m_views.begin(); it != m_views.end();) {
            const bool kept = std::any_of(toasts.begin(), toasts.end(), [&](const UxToastData& t) { return t.id == it->first; });
            if (!kept) {
                if (it->second) {
                    it->second->hide();
                    // Deletion is deferred because this can run inside the toast's own dismiss(),
                    // called from its button or timer, and that code still has to return.
                    it->second->deleteLater();
                }
                it = m_views.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& t : toasts) {
            if (m_views.count(t.id)) {
                continue;
            }
            UxToast::Props props;
            props.message = t.message;
            props.kind = t.kind;
            props.duration = t.duration;
            props.onUndo = t.onUndo;
            props.undoLabel = t.undoLabel;
            const int id = t.id;
            // The guarded pointer turns a late dismissal into a no-op if the service has gone
            // before the toast.
            QPointer<UxToastService> service = m_service;
            props.onDismiss = [service, id] {
                if (service) {
                    service->dismiss(id);
                }
            };
            auto* view = new UxToast(std::move(props), this);
            view->setObjectName(QStringLiteral("toast-%1").arg(id));
            m_views[id] = view;
        }
        // Placing comes before showing, so a new card doesn't appear at a default position first.
        // While the entry is withheld, show() only marks the card; its showEvent, and with it the
        // countdown, waits until the entry is visible.
        place();
        for (const auto& [id, view] : m_views) {
            if (view && !view->isVisible()) {
                view->show();
            }
        }
    }

    // Measures the cards, sizes the entry around them and stacks them in list order. In a window
    // 800 px high with no insets and an edge gap of 16, `bottom` is 784; a single card 48 px high
    // then has its top at 736, and the entry begins 12 px higher, at 724, to leave room for the
    // shadow.
    void place()
    {
        QWidget* window = parentWidget();
        if (!window) {
            return;
        }
        const auto& toasts = m_service->toasts();
        std::vector<std::pair<UxToast*, int>> column;
        int height = 0;
        for (const auto& t : toasts) {
            UxToast* view = m_views.count(t.id) ? m_views[t.id].data() : nullptr;
            if (!view) {
                continue;
            }
            // heightForWidth gives -1 when the layout doesn't depend on the width, hence the fall
            // back to the size hint.
            const int h = view->heightForWidth(UxToast::kWidth) > 0 ? view->heightForWidth(UxToast::kWidth)
                                                                    : view->sizeHint().height();
            // Spacing is added before every card but the first, so none is left over below the
            // last one.
            if (!column.empty()) {
                height += UxToastService::kSpacing;
            }
            column.emplace_back(view, h);
            height += h;
        }
        const QMargins insets = m_service->insets();
        const int right = window->width() - insets.right() - UxToastService::kEdgeGap;
        const int bottom = window->height() - insets.bottom() - UxToastService::kEdgeGap;
        const QRect cards(right - UxToast::kWidth, bottom - height, UxToast::kWidth, height);
        setGeometry(cards.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin));
        int y = kShadowMargin;
        QRegion mask;
        for (const auto& [view, h] : column) {
            view->setGeometry(kShadowMargin, y, UxToast::kWidth, h);
            // width() is already the new width, since setGeometry ran above. Each card gives a
            // strip reaching 6 px above and below it: one at y 12 and 48 px high covers 6 to 66.
            // With no card the region stays empty, which Qt takes as no mask at all, so a single
            // pixel is used below.
            mask += QRect(0, y - kShadowMargin / 2, width(), h + kShadowMargin);
            y += h + UxToastService::kSpacing;
        }
        // Clicks between and beside the cards reach the window below.
        setMask(mask.isEmpty() ? QRegion(0, 0, 1, 1) : mask);
        update();
    }

    UxToast* view(int id) const
    {
        const auto it = m_views.find(id);
        return it == m_views.end() ? nullptr : it->second.data();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event is only observed and passed on, so the window still handles its own resize.
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            place();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        // A soft shadow under each card, stepped outwards from the palette's raised shadow.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = OxThemePalette::of(this);
        const std::vector<OxShadow> shadows = OxThemePalette::raisedShadows(palette);
        constexpr int steps = 6;
        // One step of one card's shadow, in the order they are laid on each other.
        struct Step {
            QPainterPath path;
            QColor color;
        };
        std::vector<Step> laid;
        QRectF reach;
        for (const auto& shadow : shadows) {
            if (shadow.color.a <= 0) {
                continue;
            }
            for (const auto& [id, view] : m_views) {
                if (!view) {
                    continue;
                }
                const QRectF card = QRectF(view->geometry()).translated(shadow.dx, shadow.dy);
                // Six rounded rectangles are laid from the largest to the smallest, each with a
                // sixth of the shadow's alpha. A blur radius of 12 gives outsets of 6, 5, 4, 3, 2
                // and 1 px: the outer rim gets one layer and the area next to the card all six,
                // which makes the fade.
                for (int i = steps; i >= 1; --i) {
                    const double grow = shadow.blurRadius / 2 * i / steps;
                    QPainterPath path;
                    path.addRoundedRect(card.adjusted(-grow, -grow, grow, grow), kToastRadius + grow, kToastRadius + grow);
                    reach |= path.boundingRect();
                    laid.push_back({std::move(path), shadow.color.withAlpha(shadow.color.a / steps).toQColor()});
                }
            }
        }
        // The steps are collected beforehand so that each band paints them in the same order, and
        // those outside the band are skipped.
        paintInBands(p, reach, [&](const QRectF& band) {
            for (const Step& step : laid) {
                if (step.path.boundingRect().intersects(band)) {
                    p.fillPath(step.path, step.color);
                }
            }
        });
    }

private:
    // Not owned and not guarded: the service drops this entry in its destructor, so the pointer
    // has to stay valid until then.
    UxToastService* m_service;
    std::map<int, QPointer<UxToast>> m_views;
};

UxToastService::UxToastService() = default;

UxToastService::~UxToastService()
{
    dropEntry();
}

// Adds a toast and brings up the entry that shows it. Without a context or an overlay nothing is
// queued and no signal is sent.
void UxToastService::show(QWidget* context, UxToastKind kind, const QString& message, Options options)
{
    OverlayHost* overlay = context ? OverlayHost::of(context) : nullptr;
    if (!overlay) {
        return;
    }
    m_toasts.push_back({m_nextId++, message, kind, options.duration, std::move(options.onUndo),
                        std::move(options.undoLabel)});
    if (m_toasts.size() > static_cast<size_t>(kMaxToasts)) {
        // The oldest toasts go first, since new ones are added at the end. They leave without
        // their callbacks being called; rebuild() removes their cards.
        m_toasts.erase(m_toasts.begin(), m_toasts.end() - kMaxToasts);
    }
    // A toast from another overlay moves the whole list there: the old entry is dropped, and the
    // new one makes fresh cards for all toasts, whose countdowns start over.
    if (m_entry && (m_overlay != overlay || !m_overlay)) {
        dropEntry();
    }
    if (!m_entry) {
        m_overlay = overlay;
        // A child of the window: the window's theme, scope and language reach it.
        m_entry = new UxToastHost(this, overlay->window());
        overlay->insertEntry(m_entry);
        m_entry->setVisible(!m_withheld);
    }
    m_entry->rebuild();
    emit toastsChanged();
}

// An unknown id is ignored, so a second dismissal of the same toast changes nothing and sends no
// signal. The list is changed before rebuild(), which reads it, and the signal comes last, when
// the cards already match.
void UxToastService::dismiss(int id)
{
    const auto it = std::find_if(m_toasts.begin(), m_toasts.end(), [id](const UxToastData& t) { return t.id == id; });
    if (it == m_toasts.end()) {
        return;
    }
    m_toasts.erase(it);
    if (m_toasts.empty()) {
        dropEntry();
    } else if (m_entry) {
        m_entry->rebuild();
    }
    emit toastsChanged();
}

// Removes the entry but leaves m_toasts alone, which lets show() carry the toasts over to a new
// entry. If the overlay has gone, the entry is hidden and deleted directly.
void UxToastService::dropEntry()
{
    if (m_entry) {
        if (m_overlay) {
            m_overlay->removeEntry(m_entry);
        } else {
            m_entry->hide();
            m_entry->deleteLater();
        }
    }
    m_entry = nullptr;
    m_overlay = nullptr;
}

void UxToastService::setInsets(QMargins insets)
{
    if (insets == m_insets) {
        return;
    }
    m_insets = insets;
    // Only positions change, so placing is enough and no card is remade.
    if (m_entry) {
        m_entry->place();
    }
}

void UxToastService::setWithheld(bool withheld)
{
    if (withheld == m_withheld) {
        return;
    }
    // The value is kept even without an entry, because show() applies it to the next one it makes.
    m_withheld = withheld;
    if (m_entry) {
        m_entry->setVisible(!withheld);
    }
}

QWidget* UxToastService::entry() const
{
    return m_entry.data();
}

UxToast* UxToastService::toastView(int id) const
{
    // Null when there is no entry or it has no card for the id.
    return m_entry ? m_entry->view(id) : nullptr;
}

} // namespace pellavo::ux
