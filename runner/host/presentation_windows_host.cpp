/*
 * Reports the screens, moves the main window between them, reads memory figures and runs an
 * audience window in a child process. Requests go from answer() through call() to one method,
 * while events go out through toLibrary(). An audience is owned by m_audience while current and by
 * m_closing while its process winds down; fromAudience() and audienceGone() compare their pointer
 * with m_audience, so news from an older one is dropped. The main window must be set before a
 * presenter can be placed. Objects that are still emitting a signal are deleted one event loop
 * turn later.
 */
#include "runner/host/presentation_windows_host.h"

#include "desktop/shared/channel_json.h"
#include "engine/stage/presentation_displays.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QProcessEnvironment>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>
#include <malloc.h>
#include <xcb/xcb.h>

// A sanitizer's allocator takes the place of the C library's, whose figures then
// stay still: its own interface answers what the process has in use.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PELLAVO_SANITIZER_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

#include <cstring>


namespace pellavo::runner {

namespace {
const QString kWindows = QStringLiteral("pellavo/presentation_windows");
using Json = nlohmann::ordered_json;

// A process asked to close gets this long before it is killed.
constexpr int kCloseGraceMs = 3000;

// A missing key and a value of another type both give none, without conversion; an empty text is
// still a value.
std::optional<QString> textAt(const QVariantMap& args, const char* key)
{
    const QVariant v = args.value(QString::fromLatin1(key));
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// Tests the stored type, not convertibility: the text "12" or a bool would convert to a number in
// QVariant but is refused here.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// The key "display" is present even without a display, as null. A frame at 1920,0 of 1280 by 720
// gives "bounds" [1920, 0, 1280, 720].
Json orderOf(const char* kind, const std::optional<QString>& display, const QRect& frame)
{
    Json order{{"t", kind}};
    if (display)
        order["display"] = display->toStdString();
    else
        order["display"] = nullptr;
    order["bounds"] = Json::array({frame.x(), frame.y(), frame.width(), frame.height()});
    return order;
}
} // namespace

QString displayIdOf(const QScreen& screen)
{
    // The index is looked up anew on each call, so the id reflects the current screen list; a
    // screen no longer listed is passed with index -1.
    return engine::PresentationDisplay::fromScreen(screen, int(QGuiApplication::screens().indexOf(&screen))).id;
}

QScreen* screenOfDisplay(const std::optional<QString>& id)
{
    if (!id)
        return nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (displayIdOf(*screen) == *id)
            return screen;
    }
    return nullptr;
}

QVariantMap displaySetupMap(const QWidget* mainWindow)
{
    // Qt lists the primary screen first.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Only "y" is shifted. With the primary's top at 200, a screen whose top is 0 reports -200,
    // and the primary itself reports 0.
    const int primaryTop = screens.isEmpty() ? 0 : screens.first()->geometry().top();
    QVariantList displays;
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen& screen = *screens[i];
        const QRect g = screen.geometry();
        displays << QVariantMap{
            {QStringLiteral("id"), displayIdOf(screen)},
            {QStringLiteral("name"), screen.name()},
            {QStringLiteral("x"), double(g.x())},
            {QStringLiteral("y"), double(g.top() - primaryTop)},
            {QStringLiteral("w"), double(g.width())},
            {QStringLiteral("h"), double(g.height())},
            {QStringLiteral("scale"), screen.devicePixelRatio()},
            {QStringLiteral("hz"), qlonglong(qRound(screen.refreshRate()))},
            {QStringLiteral("primary"), i == 0},
        };
    }
    QVariantMap setup{{QStringLiteral("displays"), displays}, {QStringLiteral("separateSpaces"), false}};
    // Without a main window the "app" key is left out, not sent as null.
    if (mainWindow && mainWindow->screen())
        setup.insert(QStringLiteral("app"), displayIdOf(*mainWindow->screen()));
    return setup;
}

QRect audienceFrame(const std::optional<QString>& display, const QVariant& bounds, const QWidget* mainWindow)
{
    // A real screen wins over the bounds, which are then not even looked at.
    if (QScreen* screen = screenOfDisplay(display))
        return screen->geometry();
    QScreen* base = mainWindow ? mainWindow->screen() : nullptr;
    if (!base)
        base = QGuiApplication::primaryScreen();
    // The fixed size serves only when the application has no screen at all, so callers still get a
    // usable rectangle.
    const QRect baseFrame = base ? base->geometry() : QRect(0, 0, 1280, 720);
    const QVariantList list = bounds.typeId() == QMetaType::QVariantList ? bounds.toList() : QVariantList();
    if (list.size() != 4 || !std::all_of(list.begin(), list.end(), isNumber))
        return baseFrame;
    // Bounds [100, 50, 800, 600] with an id no screen has give 800 by 600 at 100,50. Without an id
    // the same bounds give that size at the base screen's corner, and the first two numbers are
    // ignored.
    const QSize size(qRound(list[2].toDouble()), qRound(list[3].toDouble()));
    // A simulated display is a part of the desktop: its window stands where it says.
    if (display && !size.isEmpty())
        return QRect(QPoint(qRound(list[0].toDouble()), qRound(list[1].toDouble())), size);
    return QRect(baseFrame.topLeft(), size);
}

namespace {

// activateWindow() asks the window manager, and on a second X screen (which the
// manager of the first leaves alone) nobody answers: a window made anew there
// would never get the keyboard, and the presenter's keys would go nowhere. When
// the window still lacks it once it stands, the X server is told directly. The
// X library is in the process with the X11 plugin, so its calls are looked up.
void takeTheKeyboardWhenNobodyGivesIt(QWidget& window)
{
    // The window is both the timer's context and a guarded pointer, so its destruction within the
    // 300 ms is harmless. A window hidden meanwhile, or one that did get the keyboard, is left
    // alone.
    QTimer::singleShot(300, &window, [guard = QPointer<QWidget>(&window)] {
        if (!guard || !guard->isVisible() || guard->isActiveWindow())
            return;
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        // Null when the application does not run on X11, which ends the attempt below.
        auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        using SetInputFocus = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, xcb_timestamp_t);
        using Flush = int (*)(xcb_connection_t*);
        // Looked up once per process, on the first run of this timer; a null result is remembered
        // as well.
        static const auto setInputFocus = reinterpret_cast<SetInputFocus>(::dlsym(RTLD_DEFAULT, "xcb_set_input_focus"));
        static const auto flush = reinterpret_cast<Flush>(::dlsym(RTLD_DEFAULT, "xcb_flush"));
        if (!x11 || !x11->connection() || !setInputFocus || !flush)
            return;
        // XCB_INPUT_FOCUS_PARENT names where the focus falls back to if this window stops being
        // viewable: its parent.
        setInputFocus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(guard->winId()), XCB_CURRENT_TIME);
        // xcb buffers requests, so without the flush the focus request could sit unsent.
        flush(x11->connection());
    });
}

} // namespace

void placeOnScreen(QWidget& window, QScreen* screen, const QRect& frame, bool focus)
{
    // Asking for the id forces the native window into being; before that windowHandle() may be
    // null and the screen could not be compared.
    window.winId();
    QWindow* handle = window.windowHandle();
    // Virtual siblings share one desktop, where new coordinates alone carry the window across.
    // Only a screen outside that group needs the hide, setScreen, show sequence.
    if (screen && handle && handle->screen() != screen && !handle->screen()->virtualSiblings().contains(screen)) {
        const bool shown = window.isVisible();
        window.hide();
        handle->setScreen(screen);
        // The frame is set after the screen and before the show, so the window first appears at
        // its final place.
        window.setGeometry(frame);
        // A window that was hidden stays hidden, and then `focus` has no effect either.
        if (shown) {
            window.show();
            if (focus) {
                window.raise();
                window.activateWindow();
                takeTheKeyboardWhenNobodyGivesIt(window);
            }
        }
        return;
    }
    // On the same desktop the window is only moved; neither its visibility nor the keyboard is
    // touched.
    window.setGeometry(frame);
}

int64_t footprintBytes()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    int64_t kib = 0;
    bool any = false;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        // The colon is part of the match: it keeps "SwapPss:" from being counted as "Swap:".
        for (const char* field : {"Private_Dirty:", "Swap:"}) {
            if (!line.startsWith(field))
                continue;
            bool ok = false;
            // A line such as "Private_Dirty:   1234 kB" is cut after the field name, its spaces
            // are collapsed and the first word is read, giving 1234. The sum is kept in KiB until
            // the return, where 1234 becomes 1263616 bytes.
            const qlonglong v = line.mid(qsizetype(strlen(field))).simplified().split(' ').value(0).toLongLong(&ok);
            // One unreadable figure voids the whole reading, since a partial sum would pass for a
            // real one.
            if (!ok)
                return -1;
            kib += v;
            any = true;
        }
    }
    // Tells a true zero from a file in which neither field was found.
    return any ? kib * 1024 : -1;
}

int64_t heapBytesInUse()
{
#ifdef PELLAVO_SANITIZER_HEAP
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    // uordblks covers the blocks inside the arenas and hblkhd the large ones the allocator maps
    // separately, so both are needed. The fields of mallinfo2 are size_t, where the older mallinfo
    // has int and wraps on large heaps.
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
#endif
}

// One audience process with its end of the wire. Messages wait until the child
// connects.
struct PresentationWindowsChannel::Audience {
    engine::AudienceServer server;
    QProcess* process = nullptr; // deleted with the audience
    // Kept in sending order; flush() empties it when the child connects.
    std::vector<Json> waiting;
    bool connected = false;

    ~Audience()
    {
        if (!process)
            return;
        // Comes first so that the kill below cannot emit `finished` into a handler that holds a
        // pointer to this dying object.
        process->disconnect();
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Blocks the calling thread for up to a second, giving the killed child time to be
            // collected before its QProcess is deleted.
            process->waitForFinished(1000);
        }
        delete process;
    }

    void send(const Json& message)
    {
        // The connection is checked besides the flag because it can be null even after flush() has
        // run; such a message is queued like an early one.
        engine::AudienceConnection* connection = server.connection();
        if (!connected || !connection) {
            waiting.push_back(message);
            return;
        }
        (void)connection->send(message);
    }

    void flush()
    {
        // Must be set before the loop, or send() would put every message straight back into the
        // queue.
        connected = true;
        std::vector<Json> messages;
        // The swap leaves `waiting` empty, so a message that send() queues again does not grow the
        // vector being walked.
        messages.swap(waiting);
        for (const Json& message : messages)
            send(message);
    }
};

PresentationWindowsChannel::PresentationWindowsChannel(ox::BinaryMessenger* toLibrary, QString program)
    : m_library(kWindows, toLibrary), m_program(std::move(program))
{
}

PresentationWindowsChannel::~PresentationWindowsChannel()
{
    // The slots capture this object but are tied to screens and the application, which can outlive
    // it, so they are cut by hand.
    for (const QMetaObject::Connection& c : m_screenWatch)
        QObject::disconnect(c);
    if (m_attached)
        m_attached->setMessageHandler(kWindows, nullptr);
    // Makes audienceGone() return early while the audiences are torn down. Destroying them kills
    // any child still running, without the grace closeAudience() gives.
    m_closingAudience = true;
    m_audience.reset();
    m_closing.clear();
}

QProcess* PresentationWindowsChannel::audienceProcess() const
{
    return m_audience ? m_audience->process : nullptr;
}

void PresentationWindowsChannel::attach(ox::BinaryMessenger& runnerSide)
{
    m_attached = &runnerSide;
    runnerSide.setMessageHandler(kWindows, [this](const QByteArray& call) {
        return model::Future<QByteArray>::ready(answer(call));
    });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application the channel is still served, but no screen changes are reported.
    if (!app)
        return;
    // Each screen is the context of its own connection, so a removed screen takes its watch with
    // it.
    auto watch = [this](QScreen* screen) {
        m_screenWatch.push_back(
            QObject::connect(screen, &QScreen::geometryChanged, screen, [this] { screensChanged(); }));
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // A new screen is watched before the library hears of it, so its later geometry changes are
    // reported too.
    m_screenWatch.push_back(QObject::connect(app, &QGuiApplication::screenAdded, app, [this, watch](QScreen* s) {
        watch(s);
        screensChanged();
    }));
    // The list no longer holds the removed screen once the event loop turns.
    m_screenWatch.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, app, [this] {
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { screensChanged(); });
    }));
    m_screenWatch.push_back(
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [this] { screensChanged(); }));
}

QByteArray PresentationWindowsChannel::answer(const QByteArray& bytes)
{
    namespace codec = ox::standard_method_codec;
    ox::MethodCall decoded;
    // Only two failures become replies: undecodable bytes give an error envelope, and the
    // exception call() throws for an unknown method gives an empty reply.
    try {
        decoded = codec::decodeCall(bytes);
    } catch (const ox::ChannelCodecError& e) {
        return codec::encodeError(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
    try {
        return codec::encodeSuccess(call(decoded));
    } catch (const ox::ChannelNotImplemented&) {
        return QByteArray();
    }
}

QVariant PresentationWindowsChannel::call(const ox::MethodCall& call)
{
    const QString& m = call.method;
    // Arguments of another type count as an empty map, so each method below sees its values as
    // absent and applies its own default or refusal.
    const QVariantMap args =
        call.arguments.typeId() == QMetaType::QVariantMap ? call.arguments.toMap() : QVariantMap();
    if (m == QLatin1String("displays"))
        return displaySetupMap(m_mainWindow);
    if (m == QLatin1String("placePresenter"))
        return placePresenter(args.value(QStringLiteral("display")), args.value(QStringLiteral("bounds")));
    if (m == QLatin1String("restorePresenter")) {
        restorePresenter();
        return {};
    }
    if (m == QLatin1String("memory"))
        return qlonglong(footprintBytes());
    if (m == QLatin1String("mallocInUse"))
        return qlonglong(heapBytesInUse());
    if (m == QLatin1String("openAudience"))
        return openAudience(args);
    if (m == QLatin1String("moveAudience"))
        return moveAudience(args);
    // Gets the raw arguments, not `args`: the whole value is the message, and one that is no
    // object must be refused, not sent as an empty map.
    if (m == QLatin1String("sendToAudience"))
        return sendToAudience(call.arguments);
    if (m == QLatin1String("closeAudience")) {
        closeAudience();
        return {};
    }
    throw ox::ChannelNotImplemented(m);
}

bool PresentationWindowsChannel::placePresenter(const QVariant& display, const QVariant& bounds)
{
    QWidget* window = m_mainWindow;
    // A full screen window is left alone, and nothing is saved for a later restore.
    if (!window || window->isFullScreen())
        return false;
    const std::optional<QString> id =
        display.typeId() == QMetaType::QString ? std::optional<QString>(display.toString()) : std::nullopt;
    QScreen* screen = screenOfDisplay(id);
    const QVariantList list = bounds.typeId() == QMetaType::QVariantList ? bounds.toList() : QVariantList();
    // Stricter than audienceFrame(), which always finds some frame: here an unknown id needs four
    // numbers with width and height of at least 1. A width of 0.6 is refused although it would
    // round to 1.
    const bool simulated = !screen && id && list.size() == 4 && std::all_of(list.begin(), list.end(), isNumber) &&
                           list[2].toDouble() >= 1 && list[3].toDouble() >= 1;
    if (!screen && !simulated)
        return false;
    // After placements on a second and then a third display, a restore still leads back to where
    // the window stood before the first.
    if (!m_savedPresenterFrame) { // only the first placement is remembered
        m_savedPresenterFrame = window->geometry();
        m_savedPresenterScreen = window->screen();
    }
    // The presenter gets the available area, leaving panels and docks visible, while the audience
    // covers the full geometry. For a simulated display `screen` is null, so placeOnScreen() only
    // sets the frame.
    placeOnScreen(*window, screen, screen ? screen->availableGeometry() : audienceFrame(id, bounds, window), true);
    return true;
}

void PresentationWindowsChannel::restorePresenter()
{
    QWidget* window = m_mainWindow;
    if (!window || !m_savedPresenterFrame)
        return;
    const QRect saved = *m_savedPresenterFrame;
    // Forgotten even if the window is now full screen and stays put, so the next placement saves a
    // fresh position.
    m_savedPresenterFrame.reset();
    // If the saved screen was unplugged its pointer is null by now, and only the geometry is
    // restored.
    if (!window->isFullScreen())
        placeOnScreen(*window, m_savedPresenterScreen, saved, true);
    m_savedPresenterScreen.clear();
}

bool PresentationWindowsChannel::openAudience(const QVariantMap& args)
{
    // The previous audience moves to m_closing and may still be running while the new one starts.
    if (m_audience)
        closeAudience();
    QStringList arguments;
    for (const QVariant& item : args.value(QStringLiteral("arguments")).toList()) {
        if (item.typeId() == QMetaType::QString)
            arguments << item.toString();
    }
    const std::optional<QString> display = textAt(args, "display");

    auto audience = std::make_unique<Audience>();
    Audience* raw = audience.get();
    // The process id and a launch counter keep the names apart, even from an audience still
    // closing: the second launch of process 4242 listens on "pellavo-publico-4242-2".
    const QString name = QStringLiteral("pellavo-publico-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_launches);
    QLocalServer::removeServer(name); // a stale socket of an earlier run
    // The server listens before the child starts, so the child finds the socket at once. The
    // callbacks may hold the raw pointer because the server is a member of the object it points
    // to.
    const bool listening = audience->server.listen(
        name, [this, raw](const Json& message) { fromAudience(raw, message); }, [raw] { raw->flush(); });
    if (!listening)
        return false;

    auto* process = new QProcess();
    audience->process = process;
    process->setProgram(m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program);
    process->setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the whole environment plus this one variable, by which it finds the
    // socket.
    environment.insert(QString::fromLatin1(kAudienceSocketVariable), audience->server.fullName());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Connected before start() so that an early exit is not missed. Until m_audience is set below,
    // audienceGone() ignores it.
    QObject::connect(process, &QProcess::finished, process, [this, raw] { audienceGone(raw); });
    process->start();
    // Blocks the interface thread until the child has started, for five seconds at most.
    if (!process->waitForStarted(5000))
        return false; // the audience and its server go with it

    // Ownership passes only after a successful start, so a failed launch leaves no current
    // audience. The frame sent next waits in the queue if the child has not connected yet.
    m_audience = std::move(audience);
    m_audienceDisplay = display;
    // The child covers the primary screen until it gets its frame.
    m_audience->send(orderOf("moveAudience", display, audienceFrame(display, args.value(QStringLiteral("bounds")),
                                                                    m_mainWindow)));
    return true;
}

bool PresentationWindowsChannel::moveAudience(const QVariantMap& args)
{
    if (!m_audience)
        return false;
    // A missing or non-text display is stored as none and sent as null, replacing any earlier one.
    m_audienceDisplay = textAt(args, "display");
    m_audience->send(orderOf("moveAudience", m_audienceDisplay,
                             audienceFrame(m_audienceDisplay, args.value(QStringLiteral("bounds")), m_mainWindow)));
    return true;
}

bool PresentationWindowsChannel::sendToAudience(const QVariant& message)
{
    if (!m_audience)
        return false;
    Json json;
    try {
        json = desktop::jsonOfChannelValue(message);
    } catch (const desktop::ChannelJsonError&) {
        return false; // the wire carries JSON objects only
    }
    if (!json.is_object())
        return false;
    // The true returned after this means sent or queued, not that the child has received the
    // message.
    m_audience->send(json);
    return true;
}

void PresentationWindowsChannel::closeAudience()
{
    if (!m_audience)
        return;
    // Keeps audienceGone() from reporting a close that was asked for as a loss.
    m_closingAudience = true;
    std::unique_ptr<Audience> audience = std::move(m_audience);
    m_audienceDisplay.reset();
    QProcess* process = audience->process;
    // Removes the handler set in openAudience(); it must precede the connection made below, which
    // it would otherwise remove too.
    process->disconnect();
    if (process->state() == QProcess::NotRunning) {
        audience.reset();
        m_closingAudience = false;
        return;
    }
    // If the child never connected the order only joins the queue, and the timer below ends the
    // process.
    audience->send(Json{{"t", "closeAudience"}});
    // Kept until its process ends (or is killed), so the order is written out.
    Audience* raw = audience.get();
    m_closing.push_back(std::move(audience));
    QObject::connect(process, &QProcess::finished, process, [this, raw] {
        // The erase deletes the QProcess that is emitting `finished`, so it waits for the next
        // turn of the event loop.
        QTimer::singleShot(0, QCoreApplication::instance(), [this, raw] {
            m_closing.remove_if([raw](const std::unique_ptr<Audience>& a) { return a.get() == raw; });
        });
    });
    // With the process as context the timer dies with it: a child that ends in time is not killed
    // afterwards.
    QTimer::singleShot(kCloseGraceMs, process, [process] { process->kill(); });
    m_closingAudience = false;
}

void PresentationWindowsChannel::fromAudience(Audience* which, const Json& message)
{
    // Late messages from an audience that is closing or replaced stop here.
    if (which != m_audience.get())
        return;
    engine::AudienceConnection* connection = which->server.connection();
    // A closed connection means the message marks the end of the wire, so it is not forwarded as
    // the child's own.
    if (connection && !connection->isOpen()) { // the wire's own word for its end
        audienceGone(which);
        return;
    }
    toLibrary(QStringLiteral("fromAudience"), desktop::channelValueOfJson(message));
}

void PresentationWindowsChannel::audienceGone(Audience* which)
{
    // A broken wire and the process's end can both report the same loss. The first report empties
    // m_audience, so the second fails this comparison and the library is told once.
    if (m_closingAudience || !which || which != m_audience.get())
        return;
    // Deleted after this turn: the wire or the process that told us is still on the stack.
    Audience* gone = m_audience.release();
    // If only the wire broke, the child is still running; the deferred delete kills it through the
    // destructor, and its end is not reported again.
    gone->process->disconnect();
    QTimer::singleShot(0, QCoreApplication::instance(), [gone] { delete gone; });
    m_audienceDisplay.reset();
    // Sent last, when audienceOpen() is already false and the display is cleared, so the library
    // can ask for a new audience in response.
    toLibrary(QStringLiteral("fromAudience"), QVariantMap{{QStringLiteral("t"), QStringLiteral("fechou")}});
}

void PresentationWindowsChannel::screensChanged()
{
    // An audience whose display went hides itself; it stays open.
    toLibrary(QStringLiteral("displaysChanged"), displaySetupMap(m_mainWindow));
}

void PresentationWindowsChannel::toLibrary(const QString& method, const QVariant& arguments)
{
    (void)m_library.invokeMethod(nullptr, method, arguments);
}

} // namespace pellavo::runner
