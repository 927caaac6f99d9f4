#include "ux_kit/window/ux_window.h"

#include "model/base/text_form.h"
#include "ox_kit/channel/method_channel.h"
#include "render/pictures/picture_decoder.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtDebug>

#include <cmath>

namespace pellavo::ux {

namespace {

// The title strip that must stay reachable for the user to move the window back.
constexpr double kTitleStrip = 28;

UxWindow* g_current = nullptr;

QString rectText(const QRectF& r)
{
    return QStringLiteral("Rect.fromLTRB(%1, %2, %3, %4)")
        .arg(model::doubleText(r.left()), model::doubleText(r.top()), model::doubleText(r.right()),
             model::doubleText(r.bottom()));
}

bool isEmptyLtrb(const QRectF& r)
{
    return !(r.left() < r.right()) || !(r.top() < r.bottom());
}

// The overlap of two left-top-right-bottom rectangles; empty when they only touch.
QRectF overlap(const QRectF& a, const QRectF& b)
{
    const double l = std::max(a.left(), b.left());
    const double t = std::max(a.top(), b.top());
    const double r = std::min(a.right(), b.right());
    const double bo = std::min(a.bottom(), b.bottom());
    return QRectF(QPointF(l, t), QPointF(r, bo));
}

class QtWindowPlatform final : public QObject, public UxWindowPlatform {
public:
    explicit QtWindowPlatform(QWidget* window) : m_window(window) {}

    bool hasWindow() const override { return m_window != nullptr; }
    bool placesWindows() const override
    {
        return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    }
    void setTitle(const QString& title) override { m_window->setWindowTitle(title); }
    QString title() const override { return m_window->windowTitle(); }
    void setMinimumSize(QSizeF size) override
    {
        m_window->setMinimumSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    }
    void setSize(QSizeF size) override { m_window->resize(int(std::round(size.width())), int(std::round(size.height()))); }
    void center() override
    {
        QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (!screen || !placesWindows()) {
            return;
        }
        QRect r = m_window->geometry();
        r.moveCenter(screen->availableGeometry().center());
        m_window->move(r.topLeft());
    }
    void setFrame(const QRectF& frame) override
    {
        const QRect r = frame.toRect();
        if (placesWindows()) {
            m_window->setGeometry(r);
        } else {
            m_window->resize(r.size());
        }
    }
    QRectF frame() const override { return QRectF(m_window->geometry()); }
    void maximize() override { m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized); }
    void unmaximize() override { m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized); }
    bool isMaximized() const override { return m_window->isMaximized(); }
    bool isFullScreen() const override { return m_window->isFullScreen(); }
    void setFullScreen(bool on) override
    {
        m_window->setWindowState(on ? m_window->windowState() | Qt::WindowFullScreen
                                    : m_window->windowState() & ~Qt::WindowFullScreen);
    }
    bool isVisible() const override { return m_window->isVisible(); }
    void show() override { m_window->show(); }
    void focus() override
    {
        m_window->raise();
        m_window->activateWindow();
    }
    void close() override { m_window->close(); }
    void startDrag() override
    {
        if (auto* handle = m_window->windowHandle()) {
            handle->startSystemMove();
        }
    }
    void titleBarDoubleClick() override
    {
        if (isMaximized()) {
            unmaximize();
        } else {
            maximize();
        }
    }
    std::vector<QRectF> workAreas() const override
    {
        std::vector<QRectF> out;
        for (QScreen* s : QGuiApplication::screens()) {
            out.push_back(QRectF(s->availableGeometry()));
        }
        return out;
    }
    void setListener(Listener listener) override
    {
        m_listener = std::move(listener);
        if (!m_filtering) {
            m_filtering = true;
            m_window->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window) {
            return false;
        }
        switch (event->type()) {
        case QEvent::Close:
            return closeRequested(event);
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::WindowStateChange:
            if (m_listener.frameChanged) {
                m_listener.frameChanged();
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool closeRequested(QEvent* event)
    {
        if (m_letClose || !m_listener.closeRequested) {
            m_letClose = false;
            return false;
        }
        auto asked = m_listener.closeRequested();
        if (asked.isDone() && !asked.isFailed()) {
            // Answered at once (no guard, or already approved): Qt may act now.
            m_letClose = false;
            if (asked.value().value_or(false)) {
                return false;
            }
            event->ignore();
            return true;
        }
        event->ignore();
        QPointer<QWidget> window = m_window;
        asked.whenDone(this, [this, window](const model::Future<bool>& answer) {
            if (window && !answer.error() && answer.value().value_or(false)) {
                m_letClose = true;
                window->close();
            }
        });
        return true;
    }

    QPointer<QWidget> m_window;
    Listener m_listener;
    bool m_filtering = false;
    bool m_letClose = false;
};

} // namespace

QString UxWindowBounds::toString() const
{
    return QStringLiteral("UxWindowBounds(") + rectText(rect) + QStringLiteral(", maximized: ") +
           (maximized ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

QString UxWindowBounds::toJsonText() const
{
    // Written by hand: QJsonDocument writes 100.0 as 100, and the stored form keeps
    // the numbers' floating-point form.
    return QStringLiteral("{\"x\":%1,\"y\":%2,\"width\":%3,\"height\":%4,\"maximized\":%5}")
        .arg(model::doubleText(rect.left()), model::doubleText(rect.top()),
             model::doubleText(rect.right() - rect.left()), model::doubleText(rect.bottom() - rect.top()),
             maximized ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<UxWindowBounds> UxWindowBounds::fromJsonText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    for (const char* key : {"x", "y", "width", "height"}) {
        if (!o.value(QLatin1String(key)).isDouble()) {
            return std::nullopt;
        }
    }
    const double x = o.value(QLatin1String("x")).toDouble();
    const double y = o.value(QLatin1String("y")).toDouble();
    const double w = o.value(QLatin1String("width")).toDouble();
    const double h = o.value(QLatin1String("height")).toDouble();
    if (!(w > 0) || !(h > 0)) {
        return std::nullopt;
    }
    const QJsonValue m = o.value(QLatin1String("maximized"));
    return UxWindowBounds{QRectF(QPointF(x, y), QPointF(x + w, y + h)), m.isBool() && m.toBool()};
}

bool UxWindowBounds::isVisibleOn(const std::vector<QRectF>& workAreas) const
{
    if (isEmptyLtrb(rect) || workAreas.empty()) {
        return false;
    }
    const double area = rect.width() * rect.height();
    const QRectF strip(rect.topLeft(), QPointF(rect.right(), rect.top() + kTitleStrip));
    bool enoughArea = false;
    bool stripShows = false;
    for (const QRectF& screen : workAreas) {
        const QRectF body = overlap(screen, rect);
        if (!isEmptyLtrb(body) && body.width() * body.height() >= 0.25 * area) {
            enoughArea = true;
        }
        if (!isEmptyLtrb(overlap(screen, strip))) {
            stripShows = true;
        }
    }
    return enoughArea && stripShows;
}

std::unique_ptr<UxWindowPlatform> uxQtWindowPlatform(QWidget* window)
{
    return std::make_unique<QtWindowPlatform>(window);
}

UxWindow::UxWindow(std::unique_ptr<UxWindowPlatform> platform, ox::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)),
      m_channel(std::make_unique<ox::MethodChannel>(QStringLiteral("desktop_ox/window"), messenger))
{
}

UxWindow::~UxWindow()
{
    if (g_current == this) {
        g_current = nullptr;
    }
    if (m_attached) {
        m_channel->setMethodCallHandler(nullptr);
    }
}

UxWindow* UxWindow::current()
{
    return g_current;
}

void UxWindow::attach(const std::optional<UxWindowBounds>& restored, QSizeF defaultSize, QSizeF minimumSize,
                      const QString& title)
{
    if (!m_platform || !m_platform->hasWindow()) {
        return;
    }
    m_platform->setTitle(title);
    m_platform->setMinimumSize(minimumSize);
    // Where positions are unknown only the size and the maximised state come back.
    const bool places = m_platform->placesWindows();
    if (!restored || (places && !restored->isVisibleOn(screens()))) {
        m_platform->setSize(defaultSize);
        m_platform->center();
    } else {
        m_platform->setFrame(QRectF(restored->rect.left(), restored->rect.top(), restored->rect.width(),
                                    restored->rect.height()));
        if (restored->maximized) {
            m_platform->maximize();
        }
    }
    if (!m_listening) {
        m_listening = true;
        UxWindowPlatform::Listener listener;
        listener.closeRequested = [this]() {
            return m_onCloseRequested ? m_onCloseRequested() : model::Future<bool>::ready(true);
        };
        listener.frameChanged = [this]() {
            if (auto b = currentBounds()) {
                emit boundsChanged(*b);
            }
        };
        m_platform->setListener(std::move(listener));
    }
    installChannel();
    m_platform->show();
    m_platform->focus();
    m_attached = true;
    g_current = this;
}

void UxWindow::installChannel()
{
    m_channel->setMethodCallHandler([this](const ox::MethodCall& call) -> model::Future<QVariant> {
        if (call.method == QLatin1String("exitRequested")) {
            return exitRequested();
        }
        if (call.method == QLatin1String("reopen")) {
            emit reopenRequested();
        }
        return model::Future<QVariant>::ready(QVariant());
    });
}

model::Future<QVariant> UxWindow::exitRequested()
{
    if (!m_canExit) {
        return model::Future<QVariant>::ready(QStringLiteral("exit"));
    }
    const model::Future<bool> asked = model::Future<bool>::attempt([&] { return m_canExit(); });
    model::Promise<QVariant> reply;
    asked.whenDone(this, [reply](const model::Future<bool>& done) mutable {
        if (auto error = done.error()) {
            // Quitting on a failure could lose unsaved work: stay open.
            qWarning().noquote() << QStringLiteral("UxWindow: pedido de sair (") +
                                        render::PictureDecoder::errorTypeName(error) + QLatin1Char(')');
            reply.complete(QStringLiteral("cancel"));
            return;
        }
        reply.complete(done.value().value_or(false) ? QStringLiteral("exit") : QStringLiteral("cancel"));
    });
    return reply.future();
}

std::optional<UxWindowBounds> UxWindow::currentBounds() const
{
    if (!m_platform || !m_platform->hasWindow()) {
        return std::nullopt;
    }
    const QRectF f = m_platform->frame();
    return UxWindowBounds{QRectF(QPointF(f.x(), f.y()), QPointF(f.x() + f.width(), f.y() + f.height())),
                          m_platform->isMaximized()};
}

bool UxWindow::isFullScreen() const
{
    return m_platform && m_platform->hasWindow() && m_platform->isFullScreen();
}

void UxWindow::toggleFullScreen()
{
    if (m_platform && m_platform->hasWindow()) {
        m_platform->setFullScreen(!m_platform->isFullScreen());
    }
}

void UxWindow::toggleMaximized()
{
    if (!m_platform || !m_platform->hasWindow()) {
        return;
    }
    if (m_platform->isMaximized()) {
        m_platform->unmaximize();
    } else {
        m_platform->maximize();
    }
}

bool UxWindow::isVisible() const
{
    return m_platform && m_platform->hasWindow() && m_platform->isVisible();
}

QString UxWindow::title() const
{
    return m_platform && m_platform->hasWindow() ? m_platform->title() : QString();
}

void UxWindow::close()
{
    if (m_platform && m_platform->hasWindow()) {
        m_platform->close();
    }
}

void UxWindow::bringToFront()
{
    if (!m_platform || !m_platform->hasWindow()) {
        return;
    }
    const bool wasVisible = m_platform->isVisible();
    m_platform->show();
    m_platform->focus();
    if (!wasVisible) {
        emit shownChanged(true);
    }
}

void UxWindow::startDragging()
{
    if (m_platform && m_platform->hasWindow()) {
        m_platform->startDrag();
    }
}

void UxWindow::performTitleBarDoubleClick()
{
    if (m_platform && m_platform->hasWindow()) {
        m_platform->titleBarDoubleClick();
    }
}

std::vector<QRectF> UxWindow::screens() const
{
    try {
        std::vector<QRectF> out;
        for (const QRectF& a : m_platform->workAreas()) {
            out.push_back(QRectF(QPointF(a.x(), a.y()), QPointF(a.x() + a.width(), a.y() + a.height())));
        }
        return out;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("UxWindow: telas indisponíveis (") +
                                    render::PictureDecoder::errorTypeName(std::current_exception()) +
                                    QLatin1Char(')');
        return {QRectF(QPointF(-1e9, -1e9), QPointF(1e9, 1e9))};
    }
}

} // namespace pellavo::ux
