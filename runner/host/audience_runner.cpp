/*
 * Shows the audience window and relays messages between the presenter's wire and the library. What
 * the library sends as toMain arrives at the handler on m_runnerSide and leaves as JSON on m_wire;
 * wire messages enter through received, which acts on the two window orders and on the end of the
 * wire and forwards the rest. The constructor places the window before a wire exists, so code that
 * uses m_wire tests it for null first. Screen changes lead to screensChanged, which may set
 * m_orderedOut; from then on place still moves the window but no longer shows it.
 */
#include "runner/host/audience_runner.h"

#include "desktop/shared/channel_json.h"
#include "runner/host/presentation_windows_host.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace pellavo::runner {

namespace {
const QString kAudience = QStringLiteral("pellavo/audience");
using Json = nlohmann::ordered_json;

bool onWayland()
{
    // The prefix test also accepts variants of the platform name such as wayland-egl.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

AudienceWindow::AudienceWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Showing the window would otherwise activate it and take the keyboard from the presenter's
    // window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setWindowTitle(QStringLiteral("Pellavo"));
}

AudienceRunner::AudienceRunner(ox::BinaryMessenger* toLibrary)
    : m_library(kAudience, toLibrary), m_window(std::make_unique<AudienceWindow>())
{
    m_runnerSide.setMessageHandler(kAudience, [this](const QByteArray& bytes) {
        namespace codec = ox::standard_method_codec;
        ox::MethodCall call;
        try {
            call = codec::decodeCall(bytes);
        } catch (const ox::ChannelCodecError& e) {
            return model::Future<QByteArray>::ready(codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what())));
        }
        // The library is answered true whether or not anything was sent: a missing or closed wire,
        // a value that is no object and one that JSON cannot hold all end in the same reply.
        if (call.method == QLatin1String("toMain")) {
            if (m_wire && m_wire->isOpen()) {
                try {
                    const Json message = desktop::jsonOfChannelValue(call.arguments);
                    if (message.is_object())
                        (void)m_wire->send(message);
                } catch (const desktop::ChannelJsonError&) {
                    // the wire carries JSON objects only
                }
            }
            return model::Future<QByteArray>::ready(codec::encodeSuccess(true));
        }
        if (call.method == QLatin1String("fullScreen"))
            return model::Future<QByteArray>::ready(codec::encodeSuccess(false));
        return model::Future<QByteArray>::ready(QByteArray());
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_screenWatch.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, app, [this] {
            // The check waits for the event loop, so screenOfDisplay is asked after Qt has
            // finished removing the screen.
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { screensChanged(); });
        }));
        m_screenWatch.push_back(QObject::connect(app, &QGuiApplication::screenAdded, app, [this] { screensChanged(); }));
    }
    QScreen* primary = QGuiApplication::primaryScreen();
    place(std::nullopt, primary ? primary->geometry() : QRect(0, 0, 1280, 720));
}

AudienceRunner::~AudienceRunner()
{
    // The connections have the application as their context, not this object, so they would
    // outlive it and call into a destroyed runner.
    for (const QMetaObject::Connection& c : m_screenWatch)
        QObject::disconnect(c);
    // Members are destroyed in reverse order of declaration, so m_display would go before the wire
    // whose callback writes it. Dropping the wire here ends it while all members still stand.
    m_wire.reset();
}

bool AudienceRunner::connectTo(const QString& socketName)
{
    m_wire = engine::AudienceConnection::connectTo(socketName, [this](const Json& message) { received(message); });
    return m_wire != nullptr;
}

void AudienceRunner::received(const Json& message)
{
    if (!m_wire || !m_wire->isOpen()) { // the presenter is gone
        // The exit is queued so that this callback returns to the wire before the event loop ends.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        return;
    }
    // A missing or non-string "t" gives an empty kind, which matches neither order, so the message
    // goes on to the library.
    const std::string kind = message.contains("t") && message["t"].is_string() ? message["t"].get<std::string>() : "";
    if (kind == "moveAudience") {
        std::optional<QString> display;
        if (message.contains("display") && message["display"].is_string())
            display = QString::fromStdString(message["display"].get<std::string>());
        // The current geometry stands in when bounds are missing, are not four entries or hold
        // something other than numbers.
        QRect frame = m_window->geometry();
        if (message.contains("bounds") && message["bounds"].is_array() && message["bounds"].size() == 4) {
            const Json& b = message["bounds"];
            // The four are x, y, width and height. Fractions are cut off: a width of 1919.6
            // becomes 1919.
            if (std::all_of(b.begin(), b.end(), [](const Json& v) { return v.is_number(); }))
                frame = QRect(b[0].get<int>(), b[1].get<int>(), b[2].get<int>(), b[3].get<int>());
        }
        place(display, frame);
        return;
    }
    if (kind == "closeAudience") {
        m_window->hide();
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        return;
    }
    (void)m_library.invokeMethod(nullptr, QStringLiteral("fromMain"), desktop::channelValueOfJson(message));
}

void AudienceRunner::place(const std::optional<QString>& display, const QRect& frame)
{
    // Stored even when no screen matches, as screensChanged judges by the latest order. An order
    // without a display clears the earlier one.
    m_display = display;
    QScreen* screen = screenOfDisplay(display);
    const QRect target = screen ? screen->geometry() : frame;
    if (onWayland()) {
        // Wayland places no window by its position; full screen on the screen does.
        m_window->winId();
        // The winId call above creates the native window; a widget not yet shown has no
        // windowHandle before that. The screen is set first because showFullScreen covers the
        // screen the window belongs to.
        if (QWindow* handle = m_window->windowHandle(); handle && (screen || QGuiApplication::primaryScreen()))
            handle->setScreen(screen ? screen : QGuiApplication::primaryScreen());
        if (!m_orderedOut)
            m_window->showFullScreen();
        return;
    }
    // The audience never takes the keyboard: the presenter types into the main window.
    placeOnScreen(*m_window, screen, target, false);
    if (!m_orderedOut) // a window its display lost stays hidden until closed
        m_window->show();
}

// A window whose last placement named no display, such as the constructor's, is hidden by an added
// screen too. One whose display is still there is left alone.
void AudienceRunner::screensChanged()
{
    // With no display of its own, or its display gone, the window steps aside but stays open.
    if (!m_display || !screenOfDisplay(m_display)) {
        m_orderedOut = true;
        m_window->hide();
    }
}

} // namespace pellavo::runner
