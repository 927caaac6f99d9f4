/*
 * Loads the window layout from a key-value store, falling back to defaults, and writes changes
 * back. UxWindowPrefs turns values into texts and reports store failures through m_onError instead
 * of through the futures it returns. UxWindowLayoutController holds the live layout: sidebar
 * changes are written at once, while frame changes wait in m_pending until a timer or flushBounds
 * sends them on. It keeps the prefs by plain pointer, so they have to outlive its use of them.
 */
#include "ux_kit/window/ux_window_layout.h"

#include "model/base/text_form.h"
#include "ox_kit/base/kit_clock.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::ux {

namespace {

QString flagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Out-of-range widths are pulled to the nearest limit, not dropped: with 200 to 480, a stored 900
// gives 480 and 50 gives 200. Unparsable text, NaN and infinity give the fallback; NaN has to be
// stopped here because std::clamp would not bound it.
double widthFrom(const std::optional<QString>& text, double fallback, double low, double high)
{
    double value = 0;
    if (!model::parseDouble(text.value_or(QString()), value) || !std::isfinite(value)) {
        return fallback;
    }
    return std::clamp(value, low, high);
}

// Only the exact lower-case words count, so "TRUE", "1" or a missing entry gives the fallback.
bool flagFrom(const std::optional<QString>& text, bool fallback)
{
    if (text == QStringLiteral("true")) {
        return true;
    }
    if (text == QStringLiteral("false")) {
        return false;
    }
    return fallback;
}

} // namespace

QString UxWindowLayout::toString() const
{
    return QStringLiteral("UxWindowLayout(") + (bounds ? bounds->toString() : QStringLiteral("null")) +
           QStringLiteral(", sidebar: ") + model::doubleText(sidebarWidth) + QLatin1Char('/') +
           flagText(sidebarVisible) + QStringLiteral(", inspector: ") + model::doubleText(inspectorWidth) +
           QLatin1Char('/') + flagText(inspectorVisible) + QLatin1Char(')');
}

model::Future<std::optional<QString>> UxMemoryPrefsStorage::getString(const QString& key)
{
    auto it = values.find(key);
    return model::Future<std::optional<QString>>::ready(it == values.end() ? std::nullopt
                                                                            : std::optional<QString>(it->second));
}

model::Future<void> UxMemoryPrefsStorage::setString(const QString& key, const QString& value)
{
    values[key] = value;
    // Counts calls, not changes: writing the same text again still adds one.
    ++writes[key];
    return model::Future<void>::ready();
}

UxWindowPrefs::UxWindowPrefs(UxWindowPrefsStorage* storage, OnError onError, QObject* parent)
    : QObject(parent), m_storage(storage), m_onError(std::move(onError))
{
}

// Starts five reads without waiting between them and completes the answer when the last has ended,
// in whatever order they end. One failed read gives the defaults for the whole layout, and
// m_onError gets the first error only. A missing or malformed text affects just its own field.
model::Future<UxWindowLayout> UxWindowPrefs::load()
{
    // The order matters: finish picks the texts by position, from texts[0] to texts[4].
    static const std::array<const char*, 5> names = {"window_bounds", "sidebar_width", "inspector_width",
                                                     "sidebar_visible", "inspector_visible"};
    struct Reads {
        // Starts at the full count, so a read that ends inside the loop cannot bring it to zero
        // before the others have begun.
        size_t left = names.size();
        std::array<std::optional<QString>, 5> texts;
        std::exception_ptr error;
        model::Promise<UxWindowLayout> answer;
    };
    auto reads = std::make_shared<Reads>();
    auto finish = [this, reads]() {
        UxWindowLayout layout = defaults();
        if (!reads->error) {
            try {
                const auto& t = reads->texts;
                layout.bounds = t[0] ? UxWindowBounds::fromJsonText(*t[0]) : std::nullopt;
                layout.sidebarWidth = widthFrom(t[1], layout.sidebarWidth, kSidebarMin, kSidebarMax);
                layout.inspectorWidth = widthFrom(t[2], layout.inspectorWidth, kInspectorMin, kInspectorMax);
                layout.sidebarVisible = flagFrom(t[3], layout.sidebarVisible);
                layout.inspectorVisible = flagFrom(t[4], layout.inspectorVisible);
            } catch (...) {
                reads->error = std::current_exception();
            }
        }
        if (reads->error) {
            if (m_onError) {
                m_onError(reads->error);
            }
            layout = defaults();
        }
        reads->answer.complete(layout);
    };
    for (size_t i = 0; i < names.size(); ++i) {
        const auto read = model::Future<std::optional<QString>>::attempt(
            [&] { return m_storage->getString(keyPrefix() + QLatin1String(names[i])); });
        read.whenDone(this, [reads, i, finish](const model::Future<std::optional<QString>>& done) {
            if (auto error = done.error()) {
                if (!reads->error) {
                    reads->error = error;
                }
            } else {
                reads->texts[i] = *done.value();
            }
            if (--reads->left == 0) {
                finish();
            }
        });
    }
    return reads->answer.future();
}

// A failed read and a missing key both come back as none; only the call to m_onError tells them
// apart.
model::Future<std::optional<QString>> UxWindowPrefs::readString(const QString& name)
{
    const auto read =
        model::Future<std::optional<QString>>::attempt([&] { return m_storage->getString(keyPrefix() + name); });
    model::Promise<std::optional<QString>> answer;
    read.whenDone(this, [this, answer](const model::Future<std::optional<QString>>& done) mutable {
        if (auto error = done.error()) {
            if (m_onError) {
                m_onError(error);
            }
            answer.complete(std::nullopt);
            return;
        }
        answer.complete(*done.value());
    });
    return answer.future();
}

// The future completes even when the write failed, so a caller waiting on it learns only that the
// attempt has ended.
model::Future<void> UxWindowPrefs::writeString(const QString& name, const QString& text)
{
    const model::Future<void> write =
        model::Future<void>::attempt([&] { return m_storage->setString(keyPrefix() + name, text); });
    model::Promise<void> answer;
    write.whenDone(this, [this, answer](const model::Future<void>& done) mutable {
        if (auto error = done.error(); error && m_onError) {
            m_onError(error);
        }
        answer.complete();
    });
    return answer.future();
}

model::Future<void> UxWindowPrefs::saveBounds(const UxWindowBounds& bounds)
{
    return writeString(QStringLiteral("window_bounds"), bounds.toJsonText());
}

model::Future<void> UxWindowPrefs::saveSidebarWidth(double width)
{
    return writeString(QStringLiteral("sidebar_width"), model::doubleText(width));
}

model::Future<void> UxWindowPrefs::saveSidebarVisible(bool visible)
{
    return writeString(QStringLiteral("sidebar_visible"), flagText(visible));
}

UxWindowLayoutController::UxWindowLayoutController(UxWindowLayout layout, UxWindowPrefs* prefs, UxWindow* window,
                                                   QObject* parent)
    : QObject(parent), m_layout(std::move(layout)), m_prefs(prefs)
{
    if (window) {
        connect(window, &UxWindow::boundsChanged, this, &UxWindowLayoutController::onBounds);
    }
}

UxWindowLayoutController::~UxWindowLayoutController()
{
    // A frame still pending is dropped here, not written; flushBounds has to run first to keep it.
    cancelTimer();
}

// Each frame updates the layout at once but restarts the 500 ms wait: frames at 0, 200 and 400 ms
// give one write at about 900 ms, holding the third frame. No changed signal is sent for frames.
void UxWindowLayoutController::onBounds(const UxWindowBounds& bounds)
{
    m_pending = bounds;
    m_layout.bounds = bounds;
    cancelTimer();
    m_timer = ox::KitClock::shared().singleShot(kWriteDelayMs, this, [this] {
        m_timer = 0;
        flushBounds();
    });
}

void UxWindowLayoutController::cancelTimer()
{
    if (m_timer) {
        ox::KitClock::shared().cancel(m_timer);
        m_timer = 0;
    }
}

model::Future<void> UxWindowLayoutController::flushBounds()
{
    cancelTimer();
    // Emptying m_pending before the write makes a second flush return at once, and a frame that
    // arrives while the write is under way becomes a new pending one.
    const auto pending = std::exchange(m_pending, std::nullopt);
    if (!pending) {
        return model::Future<void>::ready();
    }
    return m_prefs->saveBounds(*pending);
}

void UxWindowLayoutController::setSidebarWidth(double width)
{
    if (width == m_layout.sidebarWidth) {
        return;
    }
    // Stored before the signal, so slots connected to changed read the new width from layout().
    // The write's future can be dropped because writeString reports failures itself.
    m_layout.sidebarWidth = width;
    emit changed();
    (void)m_prefs->saveSidebarWidth(width);
}

void UxWindowLayoutController::setSidebarVisible(bool visible)
{
    if (visible == m_layout.sidebarVisible) {
        return;
    }
    m_layout.sidebarVisible = visible;
    emit changed();
    (void)m_prefs->saveSidebarVisible(visible);
}

} // namespace pellavo::ux
